// Samples through the real page: every page's sample sets the user's own data aside and Clear
// brings it back as it was; the history keeps no trace of a sample; a backup taken with samples
// on screen carries none of them; Settings "Remove sample data" and its refused write.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert, storageDump, typeInto } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const HISTORY = "zefra_engine_history";
const OWN_HISTORY = JSON.stringify([{ date: "18/12/2026, 08:00:00", name: "Shaft power", value: "119.38 kW" }]);

// Answers every dialog the page shows until none comes within a short while; their titles.
// texts, when given, gets each dialog's [title, text, button].
async function answerAll(page, quiet = 900, texts = null) {
  const titles = [];
  for (;;) {
    try { await page.locator(".cf-ov:not([hidden])").waitFor({ timeout: quiet }); } catch { return titles; }
    titles.push(await page.textContent("#cfT"));
    if (texts) texts.push([titles.at(-1), await page.textContent("#cfB"), await page.evaluate(() => $("cfOk").textContent + ($("cfOk").className === "danger" ? " (danger)" : ""))]);
    await page.click("#cfOk");
    await page.locator(".cf-ov:not([hidden])").waitFor({ state: "hidden" });
  }
}
// After Clear the page restores in place or reloads: either way, wait for the notice.
async function cleared(page) {
  await page.waitForFunction(() => {
    const t = document.querySelector("#zfToast, .zf-toast, .toast");
    return t && /removed|[Cc]leared/.test(t.textContent);
  }, null, { timeout: 8000 });
}
const json = (t) => (t == null ? null : JSON.parse(t));
// The values of a page's fields by id.
const fieldValues = (page, id) => page.evaluate((pid) => Object.fromEntries(
  [...document.querySelectorAll(`#${pid} input[id], #${pid} select[id]`)].map((el) => [el.id, el.value])), id);

// Each page with a sample: the user's own stored data, how the sample is loaded and cleared
// (the page's own buttons where it has them), and which keys come back byte for byte ("same") or
// as equal values ("equal": records the core rewrites in its member order).
const OWN_NOON = JSON.stringify({ ship: "MV NORDIC TERN", imo: "9700001" });
const OWN_NOON_LOG = JSON.stringify([{ id: "nown1", ship: "MV NORDIC TERN", utc: "2026-12-18T12:00", type: "noon" }]);
const OWN_ORB = JSON.stringify({ ship: "MV NORDIC TERN", imo: "9700001" });
const OWN_BUNKER = JSON.stringify({ tanks: [{ n: "No.4 FO Tk (C)", cap: "300", cur: "120", use: true }], rec: [], plan: {}, recv: {}, ch: {} });
const OWN_MAINT = JSON.stringify({ equipment: [{ id: "eown", name: "Boiler feed pump", tag: "BFP-1", location: "ER", hours: 1200 }],
  tasks: [], spares: [], history: [], readings: [] });
const OWN_TANKS = JSON.stringify({ tanks: [{ id: "town", name: "No.5 DO Tk", contents: "DO", tables: [] }], snaps: [], sheet: { vals: {} }, set: {} });
const OWN_READINGS = JSON.stringify([{ id: "rown", date: "2026-12-18T08:00", category: "Main engine", equipment: "Main engine",
  parameter: "Exhaust temperature cyl. 1", unit: "°C", value: 352, min: 300, max: 420, notes: "" }]);
const ROWS = [
  { page: "noon", storage: { zefra_engine_noon_setup_v1: OWN_NOON, zefra_engine_noon_log_v1: OWN_NOON_LOG },
    load: "#noon .sample-btn >> nth=0", clear: "#noon .sample-btn >> nth=1",
    same: ["zefra_engine_noon_setup_v1", "zefra_engine_noon_log_v1", "zefra_engine_noon_draft_v1"] },
  { page: "orb", storage: { zefra_engine_orb_setup_v1: OWN_ORB },
    load: "#orb .sample-btn >> nth=0", clear: "#orb .sample-btn >> nth=1", same: ["zefra_engine_orb_setup_v1", "zefra_engine_orb_log_v1"] },
  { page: "fuelan", storage: {}, load: "#faSampleBtn", clear: "#faClearBtn", same: ["zefra_engine_fuelan_draft_v1", "zefra_engine_fuelan_v1"] },
  { page: "lubean", storage: {}, load: "#loSampleBtn", clear: "#loClearBtn", same: ["zefra_engine_lubean_draft_v1", "zefra_engine_lubean_v1"] },
  { page: "fuel", storage: { zefra_engine_bunker_v1: OWN_BUNKER }, same: ["zefra_engine_bunker_v1"] },
  { page: "maintenance", storage: { zefra_engine_maintenance_v1: OWN_MAINT },
    load: "#maintenance .sample-btn >> nth=0", clear: "#maintenance .sample-btn >> nth=1", equal: ["zefra_engine_maintenance_v1"],
    asks: [["Remove the sample records?", "9 sample item(s) marked [Sample] are removed from equipment, PMS jobs and spares. Your own records are kept.", "Remove sample (danger)"]] },
  { page: "readings", storage: { zefra_engine_readings_v1: OWN_READINGS },
    load: "#readings .sample-btn >> nth=0", clear: "#readings .sample-btn >> nth=1", equal: ["zefra_engine_readings_v1"] },
  { page: "tanks", storage: { zefra_engine_tanks_v1: OWN_TANKS }, load: "#tanks .sample-btn", list: ["zefra_engine_tanks_v1", "tanks"],
    asks: [["Clear the sounding sheet?", "Sample tank, soundings, temperatures, densities, trim and list are cleared. Your own tank tables and saved soundings are kept.", "Clear sheet (danger)"]] },
  { page: "refrig", load: "#refrig .sample-btn" },
  { page: "cii", load: "#cii .sample-btn" },
  { page: "discharge", load: "#discharge .sample-btn" },
  { page: "perf", load: "#perf .sample-btn" },
  { page: "ffind", load: "#ffind .sample-btn" },
  { page: "trouble", load: "#trouble .sample-btn" },
  { page: "dictionary", load: "#dictionary .sample-btn" },
  { page: "alarms", load: "#alarms .sample-btn" },
  { page: "technical", load: "#technical .sample-btn" },
  { page: "makerlib", load: "#makerlib .sample-btn" },
  // The voyage draft and the report draft hold what the user typed before the sample.
  { page: "voyage", prep: (page) => typeInto(page, "vpName", "MV NORDIC TERN Manila–Busan"),
    load: "#voyage .page-ex [data-pex]", clear: "#voyage .page-ex [data-pclr]",
    same: ["zefra_engine_voyage_draft_v1"], kept: ["zefra_engine_voyages_v1"] },
  { page: "reports", prep: (page) => typeInto(page, "rgVessel", "MV NORDIC TERN"),
    load: "#reports .page-ex [data-pex]", clear: "#reports .page-ex [data-pclr]", same: ["zefra_engine_report_draft_v1"] },
  { page: "tools", storage: { zefra_engine_tools_learned_v1: JSON.stringify({ "Outside micrometer": 1 }) },
    load: "#tools .page-ex [data-pex]", clear: "#tools .page-ex [data-pclr]", kept: ["zefra_engine_tools_learned_v1"] },
  { page: "water", load: "#water .page-ex [data-pex]", clear: "#water .page-ex [data-pclr]", kept: ["zefra_engine_water_v1"] },
  // The calculator pages: every card of the page's sample filled and calculated, every card
  // emptied by Clear all.
  ...["engine", "pumps", "units", "machinery"].map((id) => ({ page: id, load: `#${id} .page-ex [data-pex]`,
    clear: `#${id} .page-ex [data-pclr]`, cards: true })),
];

for (const row of ROWS) {
  test(`${row.page}: sample, then Clear, gives back the user's own data`, async () => {
    const storage = { ...(row.storage || {}), [HISTORY]: OWN_HISTORY };
    const { page, errors, requests } = await openApp(browser, { hash: row.page, storage });
    if (row.prep) await row.prep(page);
    const start = await storageDump(page);
    const defaults = row.cards ? await fieldValues(page, row.page) : null;
    if (row.load) await page.click(row.load); else await page.evaluate((id) => { zfSample(id); }, row.page);
    await answerAll(page);
    await page.waitForFunction(() => /Sample loaded/.test(document.body.textContent), null, { timeout: 5000 });
    const shown = await storageDump(page);
    assert.equal(shown[HISTORY], OWN_HISTORY, "the sample leaves no history record");
    for (const k of row.same || []) {
      if (start[k] != null) assert.notEqual(shown[k], start[k], `${k} shows the sample`);
    }
    for (const k of row.kept || []) assert.equal(shown[k], start[k], `${k} is not touched by the sample`);
    if (row.cards) {
      const filled = await page.evaluate((id) => {
        // the sample's times are this minute's: the one now or, when a minute has turned since
        // the sample was loaded, the one before
        const at = (ms) => zfCore.call("sampleCards", { today: zfLocalDate(ms), now: zfLocalDate(ms, 16) }).fills[id];
        const now = Date.now(), fills = at(now), before = at(now - 60000);
        return fills.map((values, n) => {
          const card = document.getElementById(Object.keys(values)[0]).closest("article.card");
          const box = card.querySelector(".result");
          const wrongOf = (v) => Object.keys(v).filter((k) => document.getElementById(k)?.value !== v[k]);
          const wrong = wrongOf(values).length ? wrongOf(before[n]) : [];
          return { card: card.id, wrong,
            shown: box.style.display !== "none" && box.textContent.trim() !== "" && !/Check your input/.test(box.textContent) };
        });
      }, row.page);
      assert.ok(filled.length >= 2);
      for (const f of filled) assert.deepEqual(f, { card: f.card, wrong: [], shown: true }, `${f.card} is filled and calculated`);
    }
    const backup = await page.evaluate(() => zfRealData(zfBackupData()).data);
    for (const [k, text] of Object.entries(backup)) {
      assert.doesNotMatch(text, /\[Sample\]|SAMPLE STAR|SAMPLE-01|SAMPLE —|Sample Supply|"sample":true/, `a backup with the sample on screen carries none of it (${k})`);
    }

    if (row.clear) await page.click(row.clear); else await page.evaluate((id) => { zfPageClear(id); }, row.page);
    const asked = [];
    await answerAll(page, 900, asked);
    if (row.asks) assert.deepEqual(asked, row.asks, "the Clear dialog's words");
    if (row.same || row.equal) await cleared(page);
    await page.waitForLoadState("load");
    await page.waitForTimeout(400);
    const end = await storageDump(page);
    for (const k of row.same || []) assert.equal(end[k], start[k], `${k} is back byte for byte`);
    for (const k of row.kept || []) assert.equal(end[k], start[k], `${k} is not touched by Clear`);
    if (row.cards) {
      assert.deepEqual(await fieldValues(page, row.page), defaults, "Clear all puts every field back");
      assert.equal(await page.locator(`#${row.page} .result:visible`).count(), 0, "and hides every result");
    }
    for (const k of row.equal || []) assert.deepEqual(json(end[k]), json(start[k]), `${k} holds the user's records again`);
    if (row.list) assert.deepEqual(json(end[row.list[0]])[row.list[1]], json(start[row.list[0]])[row.list[1]]);
    assert.equal(end[HISTORY], OWN_HISTORY);
    assert.equal(end.zefra_engine_presample_v1, undefined, "no snapshot is left behind");
    assert.deepEqual(errors, []);
    assert.deepEqual(requests, []);
  });
}

test("the history page's sample enters every engine calculation in the history, after the user's own", async () => {
  const { page, errors } = await openApp(browser, { hash: "history", storage: { [HISTORY]: OWN_HISTORY } });
  await page.click("#history .page-ex [data-pex]");
  await page.waitForFunction(() => /Sample loaded/.test(document.body.textContent), null, { timeout: 5000 });
  assert.equal(await page.evaluate(() => zfCurrentPage()), "history");
  const hist = json((await storageDump(page))[HISTORY]);
  assert.equal(hist.length, 7);
  assert.deepEqual(hist.slice(6), json(OWN_HISTORY));
  assert.match(hist.map((h) => h.value).join(" | "), /187\.50 g\/kWh/);
  assert.equal(await page.locator("#historyRows tr").count(), 7);
  assert.deepEqual(errors, []);
});

// The bar under each page's head: its label, its line and its buttons; a page without a sample
// has none.
const BARS = [
  ["engine", "Try it with sample numbers Every calculator on this page", ["Fill all", "Clear all"]],
  ["fuel", "Try it with sample numbers Bunkering tools and every calculator", ["Fill all", "Clear all"]],
  ["units", "Try it with sample numbers Every converter on this page", ["Fill all", "Clear all"]],
  ["noon", "Try it with sample numbers A full noon report with sample ship", ["Example", "Clear"]],
  ["cii", "Try it with sample numbers 62,000 DWT bulk carrier, one year", ["Example", "Clear"]],
  ["trouble", "Try a sample search Searches “black smoke”", ["Example", "Clear"]],
  ["tools", "See an example Opens the measuring tools group", ["Example", "Clear"]],
  ["history", "Try it with sample numbers Every engine calculator, entered in the history", ["Example"]],
  ["sim", null, []],
];
test("every page head's sample buttons are in the page's example bar, with its words", async () => {
  const { page, errors } = await openApp(browser);
  const seen = await page.evaluate((ids) => ids.map((id) => {
    const bar = document.querySelector(`#${id} > .page-ex`);
    return [id, bar ? bar.querySelector("span").textContent : null, bar ? [...bar.querySelectorAll("button")].map((b) => b.textContent) : []];
  }), BARS.map((b) => b[0]));
  assert.deepEqual(seen, BARS);
  const left = await page.evaluate(() => [...document.querySelectorAll(".sectionhead .sample-row button")]
    .filter((b) => !b.classList.contains("howto-btn")).map((b) => b.closest("section").id));
  assert.deepEqual(left, [], "no sample button is left in a page head");
  await page.evaluate(() => { go("sim"); zfSample("sim"); });
  await page.waitForFunction(() => /This page has no sample yet\./.test(document.body.textContent));
  assert.deepEqual(errors, []);
});

test("fuel: Clear all without a sample asks, then empties the calculators and the bunker entries and keeps the tank list", async () => {
  const own = JSON.stringify({ tanks: [{ n: "No.4 FO Tk (C)", cap: "300", cur: "120", use: true }],
    rec: [{ n: "No.4 FO Tk (C)", bv: "120", bt: "38", bd: "", av: "280", at: "40" }], plan: {}, recv: {}, ch: {} });
  const { page, errors } = await openApp(browser, { hash: "fuel", storage: { zefra_engine_bunker_v1: own } });
  await typeInto(page, "volume", "100,5");
  await typeInto(page, "density", "991");
  await page.click("#fuel .page-ex [data-pclr]");
  const asked = [];
  await answerAll(page, 900, asked);
  assert.deepEqual(asked, [["Clear this page?", "Bunker plan, receipt check, changeover and calculator inputs are cleared. Your saved tank list is kept.", "Clear"]]);
  await page.waitForFunction(() => /Cleared\./.test(document.body.textContent));
  assert.deepEqual(await page.evaluate(() => [$("volume").value, $("density").value]), ["", ""]);
  const stored = json((await storageDump(page)).zefra_engine_bunker_v1);
  assert.deepEqual(stored.tanks, json(own).tanks);
  assert.deepEqual(stored.rec, []);
  assert.deepEqual(errors, []);
});

test("noon: a report saved on top of the sample survives Clear; loading twice keeps the first snapshot", async () => {
  const storage = { zefra_engine_noon_setup_v1: OWN_NOON, zefra_engine_noon_log_v1: OWN_NOON_LOG };
  const { page, errors } = await openApp(browser, { hash: "noon", storage });
  for (let i = 0; i < 2; i++) {
    await page.click("#noon .sample-btn >> nth=0");
    await answerAll(page);
  }
  const mine = { id: "nown2", ship: "MV NORDIC TERN", utc: "2026-12-19T12:00", type: "noon" };
  await page.evaluate((m) => {
    const log = JSON.parse(localStorage.getItem("zefra_engine_noon_log_v1"));
    log.unshift(m);
    localStorage.setItem("zefra_engine_noon_log_v1", JSON.stringify(log));
  }, mine);
  await page.click("#noon .sample-btn >> nth=1");
  const [title] = await answerAll(page);
  assert.equal(title, "Remove the sample?");
  await cleared(page);
  const end = await storageDump(page);
  assert.equal(end.zefra_engine_noon_setup_v1, OWN_NOON);
  assert.deepEqual(json(end.zefra_engine_noon_log_v1), [mine, ...json(OWN_NOON_LOG)]);
  assert.deepEqual(errors, []);
});

test("a refused write on Clear keeps the sample and says so; Remove sample data refused changes nothing", async () => {
  const storage = { zefra_engine_noon_setup_v1: OWN_NOON, zefra_engine_noon_log_v1: OWN_NOON_LOG,
    zefra_engine_readings_v1: JSON.stringify([{ id: "r1", equipment: "[Sample] Boiler", value: 1 }, { id: "r2", equipment: "Boiler", value: 2 }]) };
  const { page } = await openApp(browser, { hash: "noon", storage });
  await page.click("#noon .sample-btn >> nth=0");
  await answerAll(page);
  const shown = await storageDump(page);
  await page.evaluate(() => {
    const real = Storage.prototype.setItem;
    window.zfRestoreSetItem = () => { Storage.prototype.setItem = real; };
    Storage.prototype.setItem = function (k, v) {
      if (k === "zefra_engine_noon_setup_v1" || k === "zefra_engine_readings_v1") throw new DOMException("full", "QuotaExceededError");
      return real.call(this, k, v);
    };
  });
  await page.click("#noon .sample-btn >> nth=1");
  await answerAll(page);
  const refused = await readAlert(page);
  assert.match(refused.text, /storage/i);
  const after = await storageDump(page);
  for (const k of ["zefra_engine_noon_setup_v1", "zefra_engine_noon_log_v1", "zefra_engine_presample_v1"]) assert.equal(after[k], shown[k], k);

  await page.evaluate(() => { zfRemoveSamples(); });
  await answerAll(page);
  assert.equal((await readAlert(page)).text, "Could not remove the sample data — storage refused the change.");
  await page.waitForTimeout(900);
  const still = await storageDump(page);
  assert.deepEqual(still, after, "nothing changed and no reload");

  await page.evaluate(() => window.zfRestoreSetItem());
  await page.evaluate(() => { zfRemoveSamples(); });
  await answerAll(page);
  await page.waitForFunction(() => !window.zfRestoreSetItem, null, { timeout: 8000 });  // reloaded
  await page.waitForLoadState("load");
  const end = await storageDump(page);
  assert.deepEqual(json(end.zefra_engine_readings_v1).map((r) => r.id), ["r2"]);
  assert.deepEqual(json(end.zefra_engine_noon_log_v1), json(OWN_NOON_LOG));
});

test("a real calculation right after a sample keeps its history entry", async () => {
  const { page, errors } = await openApp(browser, { hash: "cii", storage: { [HISTORY]: OWN_HISTORY } });
  await page.click("#cii .sample-btn");
  await page.locator("#ciiResCard").waitFor({ state: "visible" });
  await page.locator("#ciiShip").fill("");
  await page.locator("#ciiShip").pressSequentially("MV NORDIC TERN");
  await page.click("#ciiCalc");
  await page.waitForTimeout(1200);
  const names = json((await storageDump(page))[HISTORY]).map((h) => h.name);
  assert.equal(names.length, 2);
  assert.match(names[0], /MV NORDIC TERN/);
  assert.deepEqual(errors, []);
});

test("card examples fill and press without a history record; a real calculation between them keeps its entry; Clear empties the card", async () => {
  const { page, errors } = await openApp(browser, { hash: "engine", storage: { [HISTORY]: OWN_HISTORY } });
  for (let i = 0; i < 5; i++) await page.click("#cardPower .ex-bar [data-ex]");
  assert.match(await page.textContent("#powerResult"), /kW/);
  // A real SFOC typed and calculated while the examples are still fresh.
  await page.locator("#fuelRate").pressSequentially("1500");
  await page.locator("#enginePower").pressSequentially("8000");
  await page.click("#cardSfoc .actions button");
  await page.click("#cardLoad .ex-bar [data-ex]");
  await page.waitForTimeout(1200);
  const hist = json((await storageDump(page))[HISTORY]);
  assert.equal(hist.length, 2);
  assert.match(hist[0].name + " " + hist[0].value, /SFOC.*187\.5/);
  assert.deepEqual(hist.slice(1), json(OWN_HISTORY));

  await page.click("#cardPower .ex-bar [data-clr]");
  assert.deepEqual(await page.evaluate(() => [$("torque").value, $("rpm").value, $("powerResult").style.display, document.activeElement.id]),
    ["", "", "none", "torque"]);
  assert.deepEqual(errors, []);
});

test("the deflection card's example fills every unit's readings; Clear puts the table back", async () => {
  const { page, errors } = await openApp(browser, { hash: "machinery" });
  await page.click("#cardDeflection .ex-bar [data-ex]");
  assert.equal(await page.inputValue("#cdBS2"), "-5");
  assert.notEqual(await page.textContent("#cdV5"), "—");
  await page.click("#cardDeflection .ex-bar [data-clr]");
  assert.deepEqual(await page.evaluate(() => [$("cdBS2").value, $("cdV5").textContent, $("cdV5").className, $("cdUnits").value]), ["", "—", "cd-o", "6"]);
  assert.deepEqual(errors, []);
});
