// The CII calculator through the real page, as a chief engineer uses it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, storageDump } from "../../../tools/test/browser.mjs";
import { type } from "./keys.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = "zefra_engine_cii_v1";

const fuelCell = (id) => `#ciiFuels input[data-fuel="${id}"]`;
async function fuel(page, id, value) { await type(page, fuelCell(id), value); }

test("the sample rates D in 2026 and is kept out of the stored setup and the history", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "cii" });
  await page.click("#cii .sample-btn");
  await page.locator("#ciiResCard").waitFor({ state: "visible" });
  assert.equal(await page.textContent("#ciiHero .cii-letter"), "D");
  assert.match(await page.textContent("#ciiHero"), /Attained 4\.687 vs required 4\.413 g CO₂\/dwt·nm · ratio 1\.062/);
  assert.equal(await page.textContent("#ciiYearTag"), "Bulk carrier · 2026");
  const years = await page.$$eval("#ciiYears tr", (rows) => rows.slice(1).map((r) => r.cells[0].textContent + " " + r.cells[4].textContent));
  assert.deepEqual(years, ["2023 C", "2024 C", "2025 C", "2026 D", "2027 D", "2028 D", "2029 D", "2030 E"]);
  assert.match(await page.textContent("#ciiKpis"), /To get back to C−0\.2% CO₂/);
  const stored = await storageDump(page);
  assert.equal(stored[KEY], undefined, "sample inputs are not stored");
  assert.equal(stored.zefra_engine_history, undefined, "a sample leaves no history record");

  // Changing the year re-rates at once.
  await page.selectOption("#ciiYear", "2030");
  assert.equal(await page.textContent("#ciiHero .cii-letter"), "E");

  // Clearing empties the sample's ship name, distance and fuels and hides the result.
  await page.evaluate(() => zfPageClear("cii"));
  assert.equal(await page.isHidden("#ciiResCard"), true);
  assert.deepEqual([await page.inputValue("#ciiShip"), await page.inputValue("#ciiDist"), await page.inputValue('#ciiFuels input[data-fuel="hfo"]')], ["", "", ""]);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("typed texts key by key: read as typed or refused with the field's message", async () => {
  const { page, errors } = await openApp(browser, { hash: "cii" });
  const comma = "; a comma may only separate thousands, as in 60,045.";
  const rows = [
    { set: { mgo: "488,5" }, msg: '• Diesel / gas oil (MGO, MDO) (MT): "488,5" is not a number. Write decimals with a point (for example 488.5)' + comma },
    { set: { "#ciiDist": "60045,0" }, msg: '• Distance travelled (NM): "60045,0" is not a number. Write decimals with a point (for example 60045)' + comma },
    { set: { hfo: "420 MT" }, msg: '• Heavy fuel oil (HFO) (MT): "420 MT" is not a number. Type the number alone, for example 488.5.' },
    { set: { hfo: "4 900" }, msg: '• Heavy fuel oil (HFO) (MT): "4 900" is not a number. Type the number alone, for example 488.5.' },
    { set: { "#ciiDwt": "62000 t" }, msg: '• Deadweight (DWT): "62000 t" is not a number. Type the number alone, for example 62000.' },
    { set: { "#ciiDist": "" }, msg: "• Enter the distance travelled (NM)." },
    { set: { "#ciiDist": "\u221260,045" }, msg: "• Distance travelled (NM) cannot be negative." },
    { set: { hfo: "1" + "0".repeat(308) }, msg: "• The CII cannot be computed from these figures (a result is not a finite number) — check the capacity, the distance and the fuel quantities (MT)." },
    { set: {}, hero: /Attained 4\.687 vs required 4\.413 g CO₂\/dwt·nm · ratio 1\.062/ },  // "60,045", "5,100" read
  ];
  for (const row of rows) {
    const typed = { "#ciiDwt": "62,000", "#ciiDist": "60,045", hfo: "5,100", mgo: "488.5", ...row.set };
    for (const [field, text] of Object.entries(typed)) await type(page, field.startsWith("#") ? field : fuelCell(field), text);
    await page.click("#ciiCalc");
    if (row.hero) {
      await page.locator("#ciiResCard").waitFor({ state: "visible" });
      assert.match(await page.textContent("#ciiHero"), row.hero);
      assert.equal(await page.textContent("#ciiHero .cii-letter"), "D");
      continue;
    }
    await page.locator(".cf-ov:not([hidden])").waitFor();
    assert.equal(await page.textContent("#cfT"), "Check the inputs");
    assert.equal(await page.textContent("#cfB"), row.msg, JSON.stringify(row.set));
    assert.equal(await page.isHidden("#ciiResCard"), true);
    await page.click("#cfNo");
  }
  assert.deepEqual(errors, []);
});

test("missing inputs are listed together and nothing is drawn", async () => {
  const { page } = await openApp(browser, { hash: "cii" });
  await page.selectOption("#ciiType", "roro");
  await page.click("#ciiCalc");
  await page.locator(".cf-ov:not([hidden])").waitFor();
  assert.equal(await page.textContent("#cfB"),
    "• Enter the gross tonnage (GT).\n• Enter the distance travelled (NM).\n• Enter the fuel consumed for at least one fuel type (MT).");
  assert.equal(await page.isHidden("#ciiResCard"), true);
});

test("the ship setup is kept for next time and the capacity note follows the type", async () => {
  const { page, context } = await openApp(browser, { hash: "cii" });
  await page.selectOption("#ciiType", "rorovc");
  assert.equal(await page.textContent("#ciiCapNote"),
    "Capacity for a ro-ro cargo ship (vehicle carrier) is its gross tonnage. CII applies to ships of 5,000 GT and above.");
  assert.equal(await page.getAttribute("#ciiDwtF", "class"), "field cii-dim");
  await type(page, "#ciiGt", "60,000");
  await type(page, "#ciiShip", "MV <b>Star</b>");
  await page.locator("#ciiShip").press("Tab");
  const again = await context.newPage();
  await again.goto(page.url());
  assert.equal(await again.inputValue("#ciiType"), "rorovc");
  assert.equal(await again.inputValue("#ciiGt"), "60,000");
  assert.equal(await again.inputValue("#ciiShip"), "MV <b>Star</b>");
});

test("copy text and printable report of the last result", async () => {
  const { page, context, errors } = await openApp(browser, { hash: "cii", permissions: ["clipboard-read", "clipboard-write"] });
  await type(page, "#ciiDwt", "62000");
  await type(page, "#ciiShip", "MV <i>Star</i>");
  await page.selectOption("#ciiYear", "2026");
  await type(page, "#ciiDist", "60045");
  await fuel(page, "hfo", "5100");
  await fuel(page, "mgo", "488.5");
  await page.click("#ciiCalc");
  await page.click("#ciiCopy");
  // The notice follows once the clipboard has taken the text.
  await page.waitForFunction(() => document.getElementById("zfToast")?.textContent === "Summary copied.", null, { timeout: 5000 }).catch(() => {});
  assert.equal(await page.textContent("#zfToast"), "Summary copied.");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
    "CII 2026 — MV <i>Star</i>\nBulk carrier, 62,000 DWT\nDistance 60,045.0 NM · fuel 5,588.500 MT · CO2 17,447.5 t\n" +
    "Attained CII 4.687 · required 4.413 (Z 11%) · ratio 1.062\nRating: D\n(Uncorrected, IMO G1–G4. Planning aid — ZEFRA ENGINE)");

  await page.click("#ciiReport");
  await page.locator(".rp-ov:not([hidden])").waitFor();
  assert.equal(await page.textContent("#rpTitle"), "CII Rating — 2026");
  const doc = await page.getAttribute("#rpFrame", "srcdoc");
  assert.match(doc, /MV &lt;i&gt;Star&lt;\/i&gt; · Bulk carrier · 62,000 DWT/);
  assert.match(doc, /<h2>Rating boundaries 2026<\/h2>/);
  assert.match(doc, /<td><b>D<\/b><\/td><td><b>4\.678 – 5\.208<\/b><\/td>/);
  assert.match(doc, /Chief Engineer.*Master/s);
  const download = page.waitForEvent("download");
  await page.click("#rpDl");
  assert.equal((await download).suggestedFilename(), "CII-2026-MV-i-Star-i-.html");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a refused save is told on Calculate and on Check discharges, and the result still shows", async () => {
  const { page } = await openApp(browser, { hash: "cii" });
  await page.evaluate(() => { Storage.prototype.setItem = () => { throw new DOMException("full", "QuotaExceededError"); }; });
  await type(page, "#ciiDwt", "62000");
  await type(page, "#ciiDist", "60045");
  await fuel(page, "hfo", "5100");
  await page.click("#ciiCalc");
  await page.locator("#ciiResCard").waitFor({ state: "visible" });
  assert.match(await page.textContent("#zfToast"), /^Not saved — /);
  await page.evaluate(() => { document.getElementById("zfToast").textContent = ""; go("discharge"); });
  await type(page, "#disLand", "20");
  await type(page, "#disGt", "5000");
  await page.click("#disCheck");
  await page.locator("#disResCard").waitFor({ state: "visible" });
  assert.match(await page.textContent("#zfToast"), /^Not saved — /);
});

test("the form is stored at every keystroke; a damaged stored form is read member by member and left as it was", async () => {
  const damaged = JSON.stringify({ type: 3, dwt: { t: 62000 }, ship: "MV A", year: "2026", dist: "60,045", fuel: { hfo: "5,100", mgo: [488.5] } });
  const { page, context, errors } = await openApp(browser, { hash: "cii", storage: { [KEY]: damaged } });
  assert.equal(await page.textContent("#ciiLoadNote"),
    "3 saved entries of the CII form could not be read and were left out: Ship type, Deadweight (DWT), Diesel / gas oil (MGO, MDO). Nothing is saved over it until you change the form.");
  assert.deepEqual([await page.inputValue("#ciiType"), await page.inputValue("#ciiDwt"), await page.inputValue("#ciiShip"), await page.inputValue(fuelCell("hfo")), await page.inputValue(fuelCell("mgo"))],
    ["bulk", "", "MV A", "5,100", ""]);
  await page.click("#ciiCalc");
  await page.locator(".cf-ov:not([hidden])").waitFor();
  assert.equal(await page.textContent("#cfB"), "• Enter the deadweight (DWT).");
  await page.click("#cfNo");
  assert.equal((await storageDump(page))[KEY], damaged, "nothing written back before the user changes the form");

  await type(page, "#ciiDwt", "62,00");  // no Tab
  assert.equal(JSON.parse((await storageDump(page))[KEY]).dwt, "62,00");
  await type(page, "#ciiDwt", "62,000");
  assert.deepEqual(JSON.parse((await storageDump(page))[KEY]).fuel, { hfo: "5,100", lfo: "", mgo: "", lng: "", lpgp: "", lpgb: "", eth: "", meoh: "", etoh: "" });
  assert.equal(await page.isHidden("#ciiLoadNote"), true);
  await page.click("#ciiCalc");
  await page.locator("#ciiResCard").waitFor({ state: "visible" });

  // A stored record that is not a form at all: an empty form and the notice, the page works.
  await page.evaluate(([k]) => localStorage.setItem(k, "[null, 1]"), [KEY]);
  await page.reload();
  const again = page;
  assert.equal(await again.textContent("#ciiLoadNote"),
    "The saved CII form could not be read and was left out; the page starts with an empty form. Nothing is saved over it until you change the form.");
  assert.equal(await again.inputValue("#ciiDwt"), "");
  assert.equal(await again.evaluate(([k]) => localStorage.getItem(k), [KEY]), "[null, 1]");
  assert.deepEqual(errors, []);
  await context.close();
});
