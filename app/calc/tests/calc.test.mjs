// The calculator pages as a user works them: type, press, read the result box and the history.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { launch, openApp, readAlert } from "../../../tools/test/browser.mjs";

const CORE = path.resolve(process.env.ZEFRA_CORE || "build/zefra-core");

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

async function fill(page, values) {
  for (const [id, v] of Object.entries(values)) await page.fill("#" + id, String(v));
}
async function press(page, card, text) {
  await page.click(`#${card} .actions button${text ? `:text-is("${text}")` : ""}`);
}
async function box(page, id) {
  return page.evaluate((id) => {
    const el = document.getElementById(id);
    const value = el.querySelector(".value");
    const note = el.querySelector("small");
    return { shown: getComputedStyle(el).display !== "none", value: value ? value.textContent : "", note: note ? note.textContent : "", text: el.textContent };
  }, id);
}
async function history(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem(ZF_KEY_HISTORY) || "[]").map((h) => [h.name, h.value]));
}
function core(lines) {
  const input = lines.map((l) => JSON.stringify(l)).join("\n") + "\n";
  return execFileSync(CORE, [], { input, encoding: "utf8" }).trim().split("\n").map((l) => JSON.parse(l));
}

test("engine: shaft power shown and logged; a zero reference power is refused and changes nothing", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "engine" });
  await fill(page, { torque: 12000, rpm: 95 });
  await press(page, "cardPower");
  const shown = await box(page, "powerResult");
  assert.ok(shown.shown);
  assert.equal(shown.value, "119.38 kW");
  assert.equal(shown.note, "P = 2πNT / 60,000");
  assert.ok(shown.text.startsWith("Calculated shaft power"));
  assert.deepEqual(await history(page), [["Shaft power", "119.38 kW"]]);

  await fill(page, { actualPower: 7500, ratedPower: 10000 });
  await press(page, "cardLoad");
  assert.equal((await box(page, "loadResult")).value, "75.00 %");
  await fill(page, { ratedPower: 0 });
  await press(page, "cardLoad");
  assert.deepEqual(await readAlert(page), { title: "Check your input", text: "Enter valid power values; reference power must be greater than zero." });
  assert.equal((await box(page, "loadResult")).value, "75.00 %", "the result box keeps what it showed");
  assert.equal((await history(page)).length, 2, "no history entry for a refusal");
  assert.equal(await page.inputValue("#ratedPower"), "0", "the input stays as typed");

  await fill(page, { runStart: "2025-01-01T08:00", runEnd: "2025-01-02T10:30" });
  await press(page, "cardHours");
  assert.equal((await box(page, "hoursResult")).value, "26.50 hours");
  assert.deepEqual(errors, []);
  await context.close();
});

test("fuel: the worked bunker, hydrometer and flowmeter figures, the same from the page and from zefra-core", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "fuel" });
  const cards = [
    ["cardBunkerQty", "bqOut", "calcBunkerQty", { bqVol: 850, bqTemp: 45, bqDens: 988.5 }, "822.001 MT",
      "VCF 0.9794 · V15 832.490 m³ · WCF 0.9874 · mass in vacuum 822.916 MT"],
    ["cardDens15", "d15Out", "calcDens15", { d15Obs: 960.4, d15T: 50 }, "984.2 kg/m³",
      "VCF 0.9758 at 50 °C. Hydrometer glass correction not included — follow the hydrometer instructions."],
    ["cardFlowmeter", "fmOut", "calcFlowmeter", { fmStart: 0, fmEnd: 12, fmTemp: 40, fmDens: 975, fmHours: 24 }, "11.482 MT",
      "Volume 12.000 m³ · VCF 0.9825 · V15 11.790 m³ · 11.482 MT/day · 478.4 kg/h"],
  ];
  const answers = core(cards.map(([, , cmd, args]) => ({ cmd, args: { ...args, fmUnit: "1" } })));
  for (const [i, [card, out, , values, value, note]] of cards.entries()) {
    await fill(page, values);
    await press(page, card);
    const shown = await box(page, out);
    assert.equal(shown.value, value, card);
    assert.equal(shown.note, note, card);
    assert.equal(answers[i].value + " " + answers[i].unit, value, "zefra-core " + card);
    assert.equal(answers[i].note, note, "zefra-core " + card);
  }
  // A density in g/ml gives the same tonnes in the core; on the page the input guard asks for
  // kg/m³ before anything is computed.
  const [gml] = core([{ cmd: "calcFlowmeter", args: { fmStart: 0, fmEnd: 12, fmTemp: 40, fmDens: 0.975, fmHours: 24, fmUnit: "1" } }]);
  assert.equal(gml.value + " " + gml.unit, "11.482 MT");
  await fill(page, { fmDens: 0.975 });
  await press(page, "cardFlowmeter");
  assert.match((await readAlert(page)).text, /Enter density in kg\/m³ — e\.g\. 975\.0, not 0\.975\./);
  await fill(page, { fmDens: 975 });
  assert.deepEqual((await history(page))[2], ["Bunker quantity (54B)", "822.001 MT in air (850.000 m³ @ 45 °C, ρ15 988.5)"]);

  // Out of range: the page's input guard stops the press first; the card's own check answers the
  // same value from the command line.
  await fill(page, { bqTemp: 151 });
  await press(page, "cardBunkerQty");
  assert.equal((await readAlert(page)).text,
    "Please check the value in red before calculating:\n\nFuel temperature must be between −10 and 150 °C (range of the ASTM 54B / 54D tables).");
  const [hot] = core([{ cmd: "calcBunkerQty", args: { bqVol: 850, bqTemp: 151, bqDens: 988.5 } }]);
  assert.equal(hot.message, "Temperature is outside the normal range for fuel tanks (−10 to 150 °C). Check the reading.");
  await fill(page, { bqTemp: 45 });

  // The listeners: density only for litres/h; the ROB labels follow the unit.
  assert.equal(await page.isVisible("#consDF"), false);
  await page.selectOption("#consRU", "L");
  assert.equal(await page.isVisible("#consDF"), true);
  await fill(page, { consRate: 100, consDens: 599 });
  await press(page, "cardDaily");
  assert.equal((await readAlert(page)).text, "Enter the fuel density (kg/m³) from the BDN to convert litres to tonnes.");
  await page.selectOption("#robU", "L");
  assert.equal(await page.textContent('label[for="startRob"]'), "Starting ROB (litres)");
  assert.equal(await page.textContent('label[for="robRate"]'), "Consumption (litres/day)");
  await fill(page, { startRob: 12345.6, robRate: 1000, robDays: 2 });
  await press(page, "cardRob");
  assert.equal((await box(page, "robResult")).value, "10,346 litres");
  assert.deepEqual(errors, []);
  await context.close();
});

test("fuel: vcf54B and densOk for other modules; the direct path gives what the command gives", async () => {
  const { context, page } = await openApp(browser, { hash: "fuel" });
  const out = await page.evaluate(() => {
    const cases = [[988.5, 45], [0.9885, 45], [990.3, 34], [800, -20], [710, -40], [838.3127, 60], [838.3126, 60], [770.352, 30], [0, 30], ["", 30]];
    return {
      rows: cases.map(([d, t]) => {
        const direct = vcf54B(d, t);
        const json = zfCore.call("vcf54B", { density: Number(d) || null, temperature: t });
        return { d, t, direct, json };
      }),
      dens: [0.975, 975, 609, 1101, "0.9", "", null, NaN].map(densOk),
    };
  });
  assert.deepEqual(out.rows[0].direct, { rho: 988.5, vcf: 0.9794, alpha: out.rows[0].direct.alpha });
  assert.ok(Math.abs(out.rows[0].direct.alpha - 6.832e-4) < 5e-8);
  assert.equal(out.rows[1].direct.rho, 988.5);
  assert.deepEqual(out.rows.slice(2, 5).map((r) => r.direct.vcf), [0.987, 1.0322, 1.07]);
  for (const r of out.rows.slice(0, 8)) assert.deepEqual(r.direct, { rho: r.json.rho, vcf: r.json.vcf, alpha: r.json.alpha }, `${r.d} @ ${r.t}`);
  assert.equal(out.rows[8].direct.alpha, Infinity, "a zero density gives no finite α");
  assert.equal(out.rows[8].json.alpha, null, "… which the command writes as null");
  assert.deepEqual(out.dens, [true, true, false, false, true, false, false, false]);
  await context.close();
});

test("pumps: head and hydraulic power; an efficiency of 0 is refused", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "pumps" });
  await fill(page, { pressure: 500 });
  await press(page, "cardHead");
  assert.equal((await box(page, "headResult")).value, "50.986 m");
  await fill(page, { pumpPressure: 400, flowRate: 36 });
  await press(page, "cardHydraulic");
  assert.equal((await box(page, "hydraulicResult")).value, "4.00 / 5.33 kW");
  assert.deepEqual((await history(page))[0], ["Pump power", "4.00 / 5.33 kW"]);
  await page.evaluate(() => { document.getElementById("pumpEff").value = "0"; });
  await page.evaluate(() => calcHydraulic());
  assert.equal((await readAlert(page)).text, "Enter valid pressure, flow and efficiency (0–100%).");
  assert.deepEqual(errors, []);
  await context.close();
});

test("units: a vacuum converts, a pressure below it and a temperature below absolute zero are refused", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "units" });
  await fill(page, { pValue: -1 });
  await page.selectOption("#pFrom", "bar");
  await press(page, "cardPressure");
  const p = await box(page, "pResult");
  assert.equal(p.value, "-100 kPa");
  assert.equal(p.note, "-1 bar = -100 kPa");
  assert.deepEqual((await history(page))[0], ["Unit conversion", "-1 bar → -100 kPa"]);
  await fill(page, { pValue: -1.1 });
  await press(page, "cardPressure");
  assert.match((await readAlert(page)).text, /^Below −1\.013 bar/);

  await fill(page, { tempValue: 0 });
  await page.selectOption("#tempFrom", "K");
  await press(page, "cardTemp");
  assert.equal((await box(page, "tempResult")).value, "-273.150 °C");
  await fill(page, { tempValue: -460 });
  await page.selectOption("#tempFrom", "F");
  await press(page, "cardTemp");
  assert.equal((await readAlert(page)).text, "Temperature is below absolute zero (−273.15 °C).");
  assert.deepEqual(errors, []);
  await context.close();
});

test("machinery: deflection rows follow the cylinder count, readings are graded and cleared; three-phase current", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "machinery" });
  const visibleRows = () => page.locator("#cdTable tbody tr:visible").count();
  assert.equal(await visibleRows(), 6);
  await fill(page, { cdUnits: 20 });
  assert.equal(await visibleRows(), 12);
  await fill(page, { cdUnits: 0 });
  assert.equal(await visibleRows(), 6);
  await fill(page, { cdUnits: 3, cdLimit: 10, cdLimit2: 20, cdDraft: 8.5,
    cdT1: 5, cdP1: -3, cdS1: 2, cdBP1: -10, cdBS1: -12, cdT2: 1, cdP2: 25, cdS2: 1, cdBP2: 1, cdBS2: 2, cdT3: 1, cdP3: 2 });
  assert.equal(await visibleRows(), 3);
  await press(page, "cardDeflection", "Check deflections");
  const cells = await page.evaluate(() => [1, 2, 3].map((i) => ["cdV" + i, "cdH" + i].map((id) => {
    const el = document.getElementById(id);
    return el.textContent + (el.className.match(/cd-(bad|warn|good)/) || ["", ""])[1].replace(/^/, ":");
  })));
  assert.deepEqual(cells, [["+16.0:warn", "-5.0:good"], ["-0.5:good", "+24.0:bad"], ["—:", "—:"]]);
  assert.equal((await box(page, "cdOut")).value, "24.0 × 0.01 mm");
  assert.deepEqual((await history(page))[0], ["Crankshaft deflection", "#1 V 16.0 H -5.0; #2 V -0.5 H 24.0 @ draught 8.5 m"]);
  await press(page, "cardDeflection", "Clear");
  assert.equal(await page.inputValue("#cdT1"), "");
  assert.equal(await page.textContent("#cdH2"), "—");
  assert.equal(await page.getAttribute("#cdH2", "class"), "cd-o");
  assert.equal((await box(page, "cdOut")).shown, false);
  await press(page, "cardDeflection", "Check deflections");
  assert.equal((await readAlert(page)).text, "Enter all five readings (T, P, S, BP, BS) for at least one unit.");

  await fill(page, { epKw: 75 });
  await press(page, "cardThreePhase");
  assert.equal((await box(page, "epOut")).value, "115.8 A");
  await fill(page, { torqVal: 1 });
  await page.selectOption("#torqFrom", "kN·m");
  await press(page, "cardTorque");
  assert.equal((await box(page, "torqOut")).value, "1,000 N·m");
  assert.deepEqual((await history(page))[0], ["Engineering unit conversion", "1 kN·m → 1,000 N·m"]);
  assert.deepEqual(errors, []);
  await context.close();
});

test("an input guard stops a calculator while its card holds an implausible value", async (t) => {
  const { context, page } = await openApp(browser, { hash: "fuel" });
  if (!(await page.evaluate(() => typeof zfGuardCheck === "function"))) { t.skip("input guards not in this build"); await context.close(); return; }
  await fill(page, { bqVol: 850, bqTemp: 45, bqDens: 0.991 });
  await press(page, "cardBunkerQty");
  const shown = await readAlert(page);
  assert.match(shown.text, /^Please check the value in red before calculating:/);
  assert.match(shown.text, /991\.0/);
  assert.equal((await box(page, "bqOut")).shown, false);
  assert.deepEqual(await history(page), []);
  await context.close();
});
