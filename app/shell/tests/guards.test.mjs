// Input guards on the real page, with small cards that use the guarded element ids.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert, typeKeys } from "../../../tools/test/browser.mjs";

let browser, page, errors;
before(async () => {
  browser = await launch();
  ({ page, errors } = await openApp(browser));
  await page.evaluate(() => {
    window.ran = [];
    // The cards below stand in for the modules' own: their ids are taken away from the real pages.
    for (const id of ["bqDens", "bqVol", "psPitch", "pumpEff", "tsList", "nrDt", "nrHrsHint", "nrHrs", "nrStop", "nrFo"]) {
      document.querySelectorAll("#" + id).forEach((el) => el.removeAttribute("id"));
    }
    const fuel = document.createElement("section");
    fuel.className = "page";
    fuel.id = "zfGuardTest";
    fuel.innerHTML = `
      <article class="card" id="gBunker"><div class="field"><label for="bqDens">Density</label><input id="bqDens" inputmode="decimal"></div>
        <div class="field"><label>Volume <input id="bqVol" type="number" min="0"></label></div>
        <div class="actions"><button type="button" id="gCalc" onclick="ran.push('calc')">Calculate</button>
        <button type="button" id="gClear" onclick="ran.push('clear'); document.getElementById('bqDens').value=''">Clear</button>
        <button type="button" id="gEx" data-pex="fuel" onclick="document.getElementById('bqDens').value='991.0'">Example</button>
        <button type="button" id="gAlt" class="alt" onclick="ran.push('alt')">Copy</button></div></article>
      <article class="card"><input id="psPitch" inputmode="decimal"><button type="button" id="gPitch" onclick="ran.push('pitch')">Slip</button></article>
      <div><input id="pumpEff"><button type="button" id="gLoose" onclick="ran.push('loose')">Outside a card</button></div>`;
    document.querySelector("main, #zfMain")?.appendChild(fuel) ?? document.body.appendChild(fuel);
    document.getElementById("tanks").innerHTML = `<div class="ts-card"><div class="ts-pair"><input id="tsList" inputmode="decimal"><select><option>to port</option></select></div>
      <input data-f="t" data-guard="tank-t" class="rowT"><input data-f="s" class="rowS"><button type="button" id="gSave" onclick="ran.push('save')">Save</button></div>`;
    document.getElementById("noon").innerHTML = `<article class="card"><input id="nrDt" type="datetime-local"><span id="nrHrsHint"></span>
      <input id="nrHrs" inputmode="decimal"><input id="nrStop" inputmode="decimal" data-bound="nrHrs" data-bound-hint="nrHrsHint"><input id="nrFo" data-guard="noon-qty" inputmode="decimal"></article>`;
    // The noon page writes its hint in its own handler, after the guard's.
    document.getElementById("nrDt").addEventListener("change", () => { document.getElementById("nrHrsHint").textContent = "Time since last report: 25.5 h"; });
    ZF_NAMES.zfGuardTest = "Guard test";
    go("zfGuardTest");
  });
});
after(async () => { await browser?.close(); });

const state = (id) => page.evaluate((i) => {
  const el = document.getElementById(i);
  const card = el.closest(".card, article, .ts-card");
  const warn = [...(card || document).querySelectorAll("small.zf-rangewarn")].map((w) => w.textContent);
  return { bad: el.classList.contains("zf-bad"), cardBad: !!card?.classList.contains("zf-card-bad"), warn };
}, id);

async function type(id, text) {
  await page.fill("#" + id, "");
  await page.locator("#" + id).pressSequentially(text);
}

test("a density typed in t/m³ is marked and stops the card's calculation; an extrapolation only warns", async () => {
  await type("bqDens", "0.991");
  assert.deepEqual(await state("bqDens"), { bad: true, cardBad: true, warn: ["⚠ Enter density in kg/m³ — e.g. 991.0, not 0.991."] });
  assert.equal(await page.evaluate(() => document.getElementById("bqDens").nextElementSibling.className), "zf-rangewarn",
    "the warning sits right after the input");
  await page.click("#gCalc");
  const shown = await readAlert(page);
  assert.equal(shown.text, "Please check the value in red before calculating:\n\nEnter density in kg/m³ — e.g. 991.0, not 0.991.");
  assert.equal(await page.evaluate(() => document.activeElement.id), "bqDens");
  assert.deepEqual(await page.evaluate(() => ran), []);

  // Secondary and clear buttons still work on a marked card.
  await page.click("#gAlt");
  await page.click("#gClear");
  assert.deepEqual(await page.evaluate(() => ran.splice(0)), ["alt", "clear"]);
  await page.waitForTimeout(1000);
  assert.deepEqual(await state("bqDens"), { bad: false, cardBad: false, warn: [] }, "the mark goes once the field is cleared");

  await type("bqDens", "1080");
  assert.deepEqual(await state("bqDens"), { bad: true, cardBad: false, warn: ["⚠ Outside the ASTM Table 54B range (653–1075 kg/m³) — result is an extrapolation."] });
  await page.click("#gCalc");
  assert.deepEqual(await page.evaluate(() => ran.splice(0)), ["calc"]);

  // The example fills by code; 900 ms later the stale mark has gone.
  await type("bqDens", "5");
  await page.click("#gEx");
  assert.equal((await state("bqDens")).bad, true);
  await page.waitForTimeout(1000);
  assert.deepEqual(await state("bqDens"), { bad: false, cardBad: false, warn: [] });
});

test("comma decimals, empty fields, the non-negative fallback and buttons outside cards", async () => {
  await type("psPitch", "1,5");
  assert.equal((await state("psPitch")).bad, false);
  await type("psPitch", "5400");
  assert.deepEqual((await state("psPitch")).warn, ["⚠ Propeller pitch is in metres (e.g. 5.40, not 5400)."]);
  await page.fill("#psPitch", "");
  assert.equal((await state("psPitch")).bad, false, "an empty field is never marked");
  await page.click("#gPitch");
  assert.deepEqual(await page.evaluate(() => ran.splice(0)), ["pitch"]);

  await type("bqVol", "-3");
  assert.deepEqual((await state("bqVol")).warn, ["⚠ This value cannot be negative."]);
  await page.fill("#bqVol", "");

  await type("pumpEff", "0.75");
  assert.equal((await state("pumpEff")).bad, true);
  await page.click("#gLoose");
  assert.deepEqual(await page.evaluate(() => ran.splice(0)), ["loose"], "a button outside a card is not guarded");

  // A value set by code is checked when the module asks.
  assert.equal(await page.evaluate(() => { const el = document.getElementById("psPitch"); el.value = "0.2"; return zfGuardCheck(el); }), "Propeller pitch is in metres (e.g. 5.40, not 5400).");
  assert.equal(await page.evaluate(() => { const el = document.getElementById("psPitch"); el.disabled = true; const m = zfGuardCheck(el); el.disabled = false; return m + "|" + el.classList.contains("zf-bad"); }), "|false");
});

test("a red value in a field the card's mode hides does not hold the card back; shown again, it does", async () => {
  const { context, page: fuel, errors } = await openApp(browser, { hash: "fuel" });
  await fuel.selectOption("#consRU", "L");
  await typeKeys(fuel, "#consDens", "0,991");
  assert.equal(await fuel.evaluate(() => document.getElementById("consDens").classList.contains("zf-bad")), true);
  await fuel.selectOption("#consRU", "kg");
  await typeKeys(fuel, "#consRate", "1200");
  await fuel.click("#cardDaily .actions button");
  assert.equal(await fuel.isVisible("#zfAlert"), false);
  assert.match(await fuel.textContent("#dailyResult"), /28[.,]8/);
  await fuel.selectOption("#consRU", "L");
  await fuel.click("#cardDaily .actions button");
  assert.match((await readAlert(fuel)).text, /^Please check the value in red before calculating/);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the tank sheet: a list with a minus sign is marked after its pair, row temperatures by their data attribute", async () => {
  await page.evaluate(() => go("tanks"));
  await type("tsList", "-1.5");
  const warnAfterPair = await page.evaluate(() => document.querySelector(".ts-pair").nextElementSibling.textContent);
  assert.equal(warnAfterPair, "⚠ Enter the size of the list (0–30°) and pick \"to port\" / \"to stbd\" — no minus sign.");
  assert.equal((await state("tsList")).cardBad, true);
  await page.click("#gSave");
  await readAlert(page);
  await type("tsList", "1.5");
  assert.deepEqual(await state("tsList"), { bad: false, cardBad: false, warn: [] });
  const rows = await page.evaluate(() => {
    const t = document.querySelector(".rowT"), s = document.querySelector(".rowS");
    t.value = "200"; s.value = "200";
    return [zfGuardCheck(t).slice(0, 16), zfGuardCheck(s)];
  });
  assert.deepEqual(rows, ["Fuel temperature", ""]);
  await page.evaluate(() => { document.querySelector(".rowT").value = ""; zfGuardCheck(document.querySelector(".rowT")); });
});

test("stoppage is bound by the steaming hours, then the hint, then 48 h", async () => {
  await page.evaluate(() => go("noon"));
  const stopBad = async () => (await state("nrStop")).bad;
  await type("nrHrs", "24");
  await type("nrStop", "30");
  assert.equal(await stopBad(), true);
  await type("nrHrs", "36");
  await page.waitForTimeout(50);
  assert.equal(await stopBad(), false, "re-checked when the steaming hours change");
  await page.fill("#nrHrs", "");
  await type("nrStop", "49");
  await page.waitForTimeout(50);
  assert.equal(await stopBad(), true, "no hours and no hint: 48 h");
  await type("nrStop", "26");
  assert.equal(await stopBad(), false);
  await page.fill("#nrDt", "2026-03-01T12:00");
  await page.waitForTimeout(50);
  assert.equal(await stopBad(), true, "the hint written after the date changed reads 25.5 h");
  assert.deepEqual((await state("nrStop")).warn, ["⚠ Stoppage cannot be longer than the time since the last report."]);

  await type("nrFo", "-2");
  assert.ok((await state("nrFo")).warn.includes("⚠ Cannot be negative — enter consumption and ROB as positive numbers."));
  assert.deepEqual(errors, []);
});
