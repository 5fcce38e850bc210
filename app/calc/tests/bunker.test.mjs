// Bunkering as the chief engineer does it: soundings before and after on the tank page, the
// receipt check on the fuel page that finds a short delivery, the printed report and the letter
// of protest; then the plan from the saved sounding and the stored state across a reload.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const SAMPLE_TANK = "[Sample] No.3 U.S.F.O.T. (P)";
const reading = (page, f) => `.ts-row[data-id="tsample"] input[data-f="${f}"]`;
const toast = (page) => page.textContent("#zfToast");
// A copy shows its notice once the clipboard has taken the text, a moment after the click.
const copiedToast = async (page, text) => {
  await page.waitForFunction((t) => document.getElementById("zfToast")?.textContent === t, text, { timeout: 5000 }).catch(() => {});
  return toast(page);
};
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("zefra_engine_bunker_v1") || "null"));

async function saveSounding(page, kind) {
  await page.selectOption("#tsKind", kind);
  await page.click("#tsSave");
  await page.waitForSelector(".cf-ov:not([hidden])");
  await page.click("#cfOk");
}
async function checks(page, box) {
  return page.$$eval(`#${box} .bk-ck`, (els) => els.map((e) => e.textContent));
}
async function tiles(page, box) {
  return page.$$eval(`#${box} .bk-kpi`, (els) => els.map((e) => [...e.children].map((c) => c.textContent)));
}

test("from soundings to a short delivery: receipt check, report and letter of protest", async () => {
  const { context, page, errors, requests } = await openApp(browser, {
    storage: { zefra_engine_noon_setup_v1: JSON.stringify({ ship: "MV Test Vessel" }) },
    permissions: ["clipboard-read", "clipboard-write"],
  });
  // Tank Sounding from the drawer; the sample tank read before bunkering.
  await page.click("#zfBurger");
  await page.click('#zfDrawer .zf-link[data-page="tanks"]');
  assert.match(page.url(), /#tanks$/);
  await page.click("#tanks .sample-btn");
  await page.fill(reading(page, "r"), "810.0");
  await page.fill(reading(page, "t"), "38");
  await saveSounding(page, "before");
  // After the delivery: the same tank sounded again.
  await page.fill(reading(page, "r"), "856.0");
  await page.fill(reading(page, "t"), "44");
  await saveSounding(page, "after");
  assert.equal(await toast(page), "Saved as “After bunkering”. Use it in Fuel & Bunker › Receipt check.");
  const snaps = await page.evaluate(() => zfTankSnaps().map((s) => ({ kind: s.kind, mt: s.rows[0].mt, vol: s.rows[0].vol })));
  assert.deepEqual(snaps.map((s) => s.kind), ["after", "before"]);
  const received = snaps[0].mt - snaps[1].mt;

  // Fuel & Bunker: the delivery note says 2 MT more than the ship received.
  await page.evaluate(() => go("fuel"));
  await page.fill("#brDens", "975.0");
  await page.fill("#brBdn", (received + 2).toFixed(3));
  await page.fill("#brGrade", "VLSFO RMG 380");
  await page.fill("#brPort", "Rotterdam");
  await page.fill("#brBarge", "Barge <Alpha>");
  await page.click("#brLoad");
  assert.match(await toast(page), /^Loaded 1 tanks: before \d{4}-\d\d-\d\d \d\d:\d\d, after \d{4}-\d\d-\d\d \d\d:\d\d\.$/);
  assert.deepEqual(await page.$$eval("#brTanks tbody input", (els) => els.map((e) => e.value)),
    [SAMPLE_TANK, snaps[1].vol.toFixed(3), "38", "", snaps[0].vol.toFixed(3), "44"]);
  await page.click("#brCalc");
  const lines = await checks(page, "brOut");
  assert.match(lines[0], /^✕SHORT DELIVERY: ship received 2\.00\d MT \(\d\.\d\d%\) less than the BDN — above your 0\.5% limit\./);
  const t = await tiles(page, "brOut");
  const figure = Number(t[0][1].replace(/[, MT]/g, ""));
  assert.ok(Math.abs(figure - received) < 0.002, `ship's figure ${figure} is the difference of the soundings ${received}`);
  assert.equal(t[2][0], "Difference");
  assert.match(t[2][1], /^−2\.00\d MT$/);
  assert.ok(await page.locator("#brOut .bk-kpi.bk-bad").count() === 1);
  assert.ok(await page.isVisible("#brProtest"));

  // The printable report: receipt section, both soundings, the vessel from the noon setup.
  await page.click("#brReport");
  const frame = page.frameLocator("#rpFrame");
  assert.equal(await frame.locator("h1").textContent(), "Bunkering Report");
  assert.equal(await frame.locator(".rp-h small").textContent(), "MV Test Vessel · Rotterdam · VLSFO RMG 380");
  assert.deepEqual(await frame.locator("h2").allTextContents(),
    ["Bunkering details", "Receipt check — ship's figure vs BDN", "Soundings before bunkering", "Soundings after bunkering"]);
  assert.match(await frame.locator("body").textContent(), /Barge <Alpha>/);
  assert.match(await frame.locator("p.bad").textContent(), /Shortage exceeds the agreed limit of 0\.5% — Letter of Protest/);
  assert.match(await frame.locator("body").textContent(), /856\.0/);
  await page.keyboard.press("Escape");

  // The letter of protest on the clipboard.
  await page.click("#brProtest");
  assert.equal(await copiedToast(page, "Letter of Protest copied — fill in the vessel name before printing."), "Letter of Protest copied — fill in the vessel name before printing.");
  const letter = await page.evaluate(() => navigator.clipboard.readText());
  const today = await page.evaluate(() => zfLocalDate());
  assert.match(letter, new RegExp("^LETTER OF PROTEST\\n\\nTo: Barge <Alpha>\\nPort: Rotterdam    Date: " + today + "\\nVessel: \\[ship name\\]\\n\\nGrade: VLSFO RMG 380\\n"));
  assert.match(letter, /Difference: -2\.00\d MT \(-\d\.\d\d%\)\n\nWe hereby protest/);
  assert.match(letter, /Received by supplier: _{22}$/);

  // The entries stay on the device, and the check is in the history.
  const s = await stored(page);
  assert.equal(s.rec.length, 1);
  assert.equal(s.recv.brPort, "Rotterdam");
  const hist = await page.evaluate(() => JSON.parse(localStorage.getItem(ZF_KEY_HISTORY) || "[]").map((h) => h.name));
  assert.equal(hist[0], "Bunker receipt check");
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
  await context.close();
});

test("the plan from the saved sounding, its copy, refusals, and the stored state after a reload", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "tanks", permissions: ["clipboard-read", "clipboard-write"] });
  await page.click("#tanks .sample-btn");
  await saveSounding(page, "rob");
  await page.evaluate(() => go("fuel"));

  // Nothing typed yet: no report, the plan asks for the density, the receipt check for a tank.
  await page.click("#bpReport");
  assert.equal((await readAlert(page)).text, "Make the bunker plan or the receipt check first, then print the report.");
  await page.click("#bpCalc");
  assert.equal((await readAlert(page)).text, "Enter the density at 15 °C in kg/m³ (e.g. 975.0).");
  await page.fill("#brDens", "975");
  await page.click("#brCalc");
  assert.equal((await readAlert(page)).text, "Enter at least one tank with volumes before and after bunkering.");
  await page.click("#brLoad");
  assert.equal((await readAlert(page)).text, "No “Before bunkering” or “After bunkering” sounding saved yet. Save them in Tank Sounding first.");

  await page.click("#bpLoad");
  assert.match(await toast(page), /^Present volumes loaded from the sounding of \d{4}-\d\d-\d\d \d\d:\d\d\.$/);
  assert.deepEqual(await page.$$eval("#bpTanks tbody input:not([type=checkbox])", (els) => els.map((e) => e.value)),
    [SAMPLE_TANK, "556.31", "521.632"]);
  await page.fill("#bpDens", "975.0");
  await page.fill("#bpTemp", "40");
  await page.fill("#bpNom", "400");
  await page.click("#bpAdd");
  await page.keyboard.type("No.2 FO Tk (C)");
  await page.fill('#bpTanks tbody tr:nth-child(2) [data-f="cap"]', "380");
  await page.click("#bpCalc");
  const lines = await checks(page, "bpOut");
  assert.equal(lines[0], "✕Nomination 400.000 MT does NOT fit. Space at 90% is 327.245 MT — short by 72.755 MT. Reduce the nomination or free up tanks.");
  assert.ok(lines.includes(`!${SAMPLE_TANK} is already above 90% (93.8%).`));
  await page.click("#bpCopy");
  assert.equal(await copiedToast(page, "Bunker plan copied."), "Bunker plan copied.");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^BUNKER PLAN — fuel\nDensity 15°C: 975\.0 kg\/m3 · bunker temp 40 °C · max fill 90%\nNomination: 400\.000 MT — DOES NOT FIT\n- No\.2 FO Tk \(C\): load 327\.245 MT → 90\.0%\n/);

  // The changeover with an ECA entry time on the wall clock.
  for (const [id, v] of Object.entries({ chVol: "4.5", chCons: "32", chS0: "0.48", chS1: "0.05", chT0: "", chT1: "" })) await page.fill("#" + id, v);
  await page.fill("#chEca", "2027-01-01T02:00");
  await page.click("#chCalc");
  const ch = await tiles(page, "chOut");
  assert.deepEqual(ch[1], ["Start changeover", "31-DEC-2026 1828", "ship's time · incl. 1 h margin"]);

  // After a reload the fields and both tables come back from the stored record.
  await page.reload({ waitUntil: "load" });
  await page.evaluate(() => go("fuel"));
  assert.equal(await page.inputValue("#bpNom"), "400");
  assert.equal(await page.inputValue("#chEca"), "2027-01-01T02:00");
  assert.equal(await page.locator("#bpTanks tbody tr").count(), 2);
  assert.equal(await page.isVisible("#bpOut"), false);

  // Clear keeps the plan tanks and puts the defaults back; a damaged record starts empty.
  await page.evaluate(() => zfBunkerClear());
  assert.equal(await page.inputValue("#bpFill"), "90");
  assert.equal(await page.inputValue("#bpNom"), "");
  assert.equal(await page.locator("#bpTanks tbody tr").count(), 2);
  await page.evaluate(() => { localStorage.setItem("zefra_engine_bunker_v1", "[1,2"); zfBunkerReload(); });
  assert.equal(await page.locator("#bpTanks tbody tr").count(), 0);
  assert.equal(await page.inputValue("#brTol"), "0.5");
  assert.deepEqual(errors, []);
  await context.close();
});
