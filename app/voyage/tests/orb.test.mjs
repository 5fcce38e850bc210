// The oil record book through the real page, as the second engineer uses it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert, storageDump } from "../../../tools/test/browser.mjs";
import { type } from "./keys.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const SETUP = "zefra_engine_orb_setup_v1";
const LOG = "zefra_engine_orb_log_v1";
const PRESAMPLE = "zefra_engine_presample_v1";
const SAMPLE = "#orb .sample-btn >> nth=0", CLEAR = "#orb .sample-btn >> nth=1";

async function previewLines(page) {
  return page.$$eval("#orbPreview tbody tr", (rows) => rows.map((r) => Array.from(r.cells).map((c) => c.textContent).join("|")));
}

test("the sample incinerator entry: preview, save, tank status and the log's page", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "orb" });
  await page.click(SAMPLE);
  await page.locator("#orbCheckCard").waitFor({ state: "visible" });
  assert.equal(await page.inputValue("#orbF_ret"), "3.8");
  const date = await page.inputValue("#orbF_date");
  const [y, m, d] = date.split("-");
  const book = `${d}-${["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"][Number(m) - 1]}-${y}`;
  assert.deepEqual(await previewLines(page), [
    `${book}|C|12.3|2.4 m3 sludge from Sludge Tank (P), 3.8 m3 retained`,
    "|||incinerated for 6 hours",
    `|||signed: (J. Sample, 2nd Engineer) ${book}`,
  ]);

  // The quantity typed with a decimal comma recomputes the retained quantity.
  await type(page, "#orbF_qty", "2,5");
  assert.equal(await page.inputValue("#orbF_ret"), "3.7");
  await type(page, "#orbF_qty", "2.4");

  await page.click("#orbSave");
  assert.equal(await page.textContent("#orbSaved"),
    "Saved: C · Sludge burned in incineratorTank status updated — Sludge Tank (P) 3.8 m3The form is cleared. Choose the next operation.");
  assert.equal(await page.isHidden("#orbFormCard"), true);
  assert.equal(await page.textContent("#orbLogCount"), "1 entries · up to page 1");
  assert.match(await page.textContent("#orbStatus"), /Sludge Tank \(P\) 3\.8 \/ 15 m3/);
  const stored = await storageDump(page);
  assert.equal(JSON.parse(stored[SETUP]).s31[0].cur, 3.8);
  assert.equal(JSON.parse(stored[LOG]).length, 1);
  assert.match(await page.textContent("#orbLog"), /Page 1/);

  // A typed quantity that is not a number is refused naming the field, never read as another.
  await page.click('#orbOps [data-op="c123"]');
  await type(page, "#orbF_qty", "2.4 m3");
  assert.match(await page.textContent("#orbMsg"), /Quantity incinerated \(m3\)/);
  assert.match(await page.textContent("#orbChecks"), /Quantity incinerated \(m3\): "2\.4 m3" is not a number/);
  assert.equal(await page.locator("#orbPreview tr").count(), 0);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

function item(id, date, n) {
  const lines = Array.from({ length: n }, (_, i) => [i ? "" : "12.3", "line " + (i + 1)]);
  return { id, date, op: "c123", title: "Sludge burned in incinerator", entries: [{ date, code: "C", lines }], sign: "signed: (A, B) " + date, created: 1 };
}

test("a back-dated entry written below its I entry keeps the pages already copied", async () => {
  const setup = { ship: "MV TEST", imo: "", officer: "A", rank: "2nd Engineer", p0: 12, lpp: 10, s31: [{ n: "Sludge Tank (P)", cap: 15, cur: 5 }], b33: [], fo: [], lo: [] };
  const log = [item("a", "2026-12-18", 6), item("b", "2026-12-20", 2)];
  const { page, errors } = await openApp(browser, { hash: "orb", storage: { [SETUP]: JSON.stringify(setup), [LOG]: JSON.stringify(log) } });
  assert.equal(await page.textContent("#orbLogCount"), "2 entries · up to page 12");
  await page.click('#orbOps [data-op="c121"]');
  await page.fill("#orbF_date", "2026-12-01");
  await type(page, "#orbF_qty", "1");
  await page.click("#orbSave");
  const stored = JSON.parse((await storageDump(page))[LOG]);
  assert.deepEqual(stored.map((x) => x.date), ["2026-12-18", "2026-12-20", "2026-12-01"]);
  const pages = await page.$$eval("#orbLog .orb-item", (els) => els.map((e) => e.getAttribute("data-id").slice(0, 1) + " " + e.querySelector(".orb-pg").textContent));
  assert.deepEqual(pages.slice(1), ["b Page 12", "a Page 12"]);
  assert.equal(pages[0], "o Page 13");  // page 12 was full: the late entry starts page 13
  assert.deepEqual(errors, []);
});

test("a refused tank status write is said so and tried again on the next save", async () => {
  const { page, errors } = await openApp(browser, { hash: "orb" });
  await page.click(SAMPLE);
  await page.locator("#orbCheckCard").waitFor({ state: "visible" });
  await page.evaluate(() => {
    const real = Storage.prototype.setItem;
    window.__orbRefuse = true;
    Storage.prototype.setItem = function (k, v) {
      if (window.__orbRefuse && k === "zefra_engine_orb_setup_v1") throw new DOMException("full", "QuotaExceededError");
      return real.call(this, k, v);
    };
  });
  await page.click("#orbSave");
  const banner = await page.textContent("#orbSaved");
  assert.match(banner, /Entry saved, but tank status could NOT be stored/);
  assert.doesNotMatch(banner, /Tank status updated/);
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).s31[0].cur, 6.2);

  await page.evaluate(() => { window.__orbRefuse = false; });
  await page.click('#orbOps [data-op="irem"]');
  await type(page, "#orbF_txt", "15 ppm bilge alarm calibration checked");
  await page.click("#orbSave");
  assert.match(await page.textContent("#orbSaved"), /Tank status updated — |Saved: I/);
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).s31[0].cur, 3.8);
  assert.deepEqual(errors, []);
});

test("hostile names stay text in the preview, the log and the print; CSV cells are safe", async () => {
  const evil = '<img src=x onerror="window.__x=1">';
  const setup = { ship: "MV " + evil, imo: "1", officer: evil, rank: "2nd Engineer", p0: 1, lpp: 30, s31: [{ n: "S " + evil, cap: 15, cur: 5 }], b33: [], fo: [], lo: [] };
  const { page, errors } = await openApp(browser, { hash: "orb", storage: { [SETUP]: JSON.stringify(setup) } });
  await page.click('#orbOps [data-op="c121"]');
  await type(page, "#orbF_qty", "1");
  await type(page, "#orbF_rec", "=cmd|' /C calc'!A0");
  await type(page, "#orbF_port", evil);
  assert.match(await page.textContent("#orbPreview"), /S <img src=x/);
  await page.click("#orbSave");
  assert.match(await page.textContent("#orbLog"), /in port of <img src=x/);
  assert.equal(await page.locator("#orb img").count(), 0);

  await page.click("#orbPrint");
  const frame = page.frameLocator("#rpFrame");
  await frame.locator("table").first().waitFor();
  assert.equal(await frame.locator("img").count(), 0);
  assert.match(await frame.locator("body").textContent(), /Name of ship: MV <img src=x/);

  await page.click("#rpClose");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#orbCsv")]);
  const fs = await import("node:fs/promises");
  const csv = await fs.readFile(await download.path(), "utf8");
  assert.match(download.suggestedFilename(), /^ORB-Part-I-MV-img-src-x-onerror-window-__x-1--\d{4}-\d{2}-\d{2}\.csv$/);
  assert.match(csv, /"1","","","","to =cmd\|' \/C calc'!A0 in port of <img/);
  assert.equal(await page.evaluate(() => window.__x), undefined);
  assert.deepEqual(errors, []);
});

test("a red warning needs a second tap to save", async () => {
  const { page, errors } = await openApp(browser, { hash: "orb" });
  await page.click(SAMPLE);
  await page.locator("#orbCheckCard").waitFor({ state: "visible" });
  await type(page, "#orbF_ret", "16");
  assert.match(await page.textContent("#orbChecks"), /Sludge Tank \(P\): retained 16 m3 is more than capacity 15 m3\./);
  await page.click("#orbSave");
  assert.equal(await page.textContent("#orbSave"), "Red warning — tap again to save anyway");
  assert.equal(await page.textContent("#orbMsg"), "Check the red warning first. Tap the button again only if the entry is correct.");
  assert.equal(await page.textContent("#orbLogCount"), "No entries yet. Saved entries appear here in the order they were written.");
  await page.click("#orbSave");
  assert.equal(await page.textContent("#orbLogCount"), "1 entries · up to page 1");
  assert.deepEqual(errors, []);
});

test("the sample asks before it replaces the user's own ship and tanks", async () => {
  const own = { ship: "MV OWN", imo: "", officer: "B", rank: "Chief Engineer", p0: 3, lpp: 30, s31: [{ n: "Own Sludge", cap: 10, cur: 2 }], b33: [], fo: [], lo: [] };
  const { page, errors } = await openApp(browser, { hash: "orb", storage: { [SETUP]: JSON.stringify(own) } });
  await page.click(SAMPLE);
  await page.locator(".cf-ov:not([hidden])").waitFor();
  assert.equal(await page.textContent("#cfB"), "Replace your saved ship & tanks with the sample ship?");
  await page.click("#cfNo");
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).ship, "MV OWN");
  assert.equal(await page.isHidden("#orbFormCard"), true);
  // The caller learns that the user kept the own ship (the sample machinery keeps no snapshot then).
  const declined = page.evaluate(() => zfOrbSample());
  await page.click("#cfNo");
  assert.equal(await declined, false);
  await page.click(SAMPLE);
  await page.click("#cfOk");
  await page.locator("#orbCheckCard").waitFor({ state: "visible" });
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).ship, "MV SAMPLE STAR");
  assert.deepEqual(errors, []);
});

const warnOf = (page, sel) => page.locator(sel).evaluate((el) => (el.zfGuardWarn ? el.zfGuardWarn.textContent : ""));

test("quantities are guarded while typed: a negative figure or a density in g/ml is marked, the tank row can still be removed", async () => {
  const { page, errors } = await openApp(browser, { hash: "orb" });
  await page.click(SAMPLE);
  await page.locator("#orbCheckCard").waitFor({ state: "visible" });
  await type(page, "#orbF_qty", "\u22122,4");  // a PDF minus sign, a decimal comma
  assert.equal(await warnOf(page, "#orbF_qty"), "⚠ This value cannot be negative.");
  await type(page, "#orbF_qty", "2,4");
  assert.equal(await warnOf(page, "#orbF_qty"), "");
  assert.equal(await page.inputValue("#orbF_ret"), "3.8");

  await page.click('#orbOps [data-op="h263"]');
  await type(page, "#orbF_rho", "0,975");
  assert.equal(await warnOf(page, "#orbF_rho"), "⚠ Enter density in kg/m³ — e.g. 975.0, not 0,975.");
  await type(page, "#orbF_sul", "4.8 %");  // not a number: no mark, the form says what it cannot read
  assert.equal(await warnOf(page, "#orbF_sul"), "");
  assert.match(await page.textContent("#orbChecks"), /"4\.8 %" is not a number/);
  await type(page, "#orbF_sul", "4,8");
  assert.equal(await warnOf(page, "#orbF_sul"), "⚠ Sulphur must be between 0 and 4.5 % m/m.");
  await type(page, "#orb .orb-rows >> nth=0 >> .orb-ra", "-1");
  assert.equal(await warnOf(page, "#orb .orb-rows >> nth=0 >> .orb-ra"), "⚠ This value cannot be negative.");

  // In the register a negative capacity holds "Save ship & tanks"; the row's × still removes it.
  await page.click("#orbSetupToggle");
  await page.click('#orbTanks .orb-add[data-k="b33"]');
  await page.keyboard.type("New Bilge Tank");
  const row = '#orbTanks .orb-tg[data-g="b33"] .orb-trow[data-k] >> nth=-1';
  await type(page, row + " >> .orb-tc", "\u22125");
  await page.click("#orbSetupSave");
  assert.match((await readAlert(page)).text, /This value cannot be negative\./);
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).b33.length, 1);
  await page.click(row + " >> .orb-trm");
  await page.click("#orbSetupSave");
  assert.equal(await page.textContent("#zfToast"), "Ship & tanks saved.");
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).b33.length, 1);
  assert.deepEqual(errors, []);
});

test("a damaged stored log and register: what fits is shown with a notice, nothing is written back until the user saves", async () => {
  const good = item("o1", "2026-12-18", 2);
  const log = JSON.stringify([good, 7, { id: "x", date: "2026-12-19", entries: "C 12.3" }]);
  const setup = JSON.stringify({ ship: "MV TEST", officer: "A", p0: 1, lpp: 30, s31: [{ n: "Sludge Tank (P)", cap: "fifteen", cur: 5 }], b33: [], fo: [], lo: [] });
  const { page, errors } = await openApp(browser, { hash: "orb", storage: { [LOG]: log, [SETUP]: setup } });
  assert.equal(await page.textContent("#orbLoadNote"),
    "2 saved entries of the oil record book could not be read and were left out; the book pages after them may differ from your book. " +
    "1 saved value of the ship & tanks could not be read and was left out: Sludge tank “Sludge Tank (P)”: capacity. " +
    "Nothing is written over what is stored until you save, delete or clear.");
  assert.equal(await page.textContent("#orbLogCount"), "1 entries · up to page 1");
  assert.match(await page.textContent("#orbStatus"), /Sludge Tank \(P\) 5 \/ — m3/);
  await page.click('#orbOps [data-op="irem"]');
  await type(page, "#orbF_txt", "15 ppm bilge alarm calibration checked");
  let stored = await storageDump(page);
  assert.equal(stored[LOG], log, "nothing written back before the user saves");
  assert.equal(stored[SETUP], setup);

  await page.click("#orbSave");
  assert.equal(await page.isHidden("#orbLoadNote"), true);
  stored = JSON.parse((await storageDump(page))[LOG]);
  assert.deepEqual(stored.map((x) => x.op), ["c123", "irem"], "the damaged items are dropped with the user's first save");
  assert.equal(stored[0].id, "o1");
  assert.equal(await page.textContent("#orbLogCount"), "2 entries · up to page 1");

  // A log that is not a list at all: an empty log and the notice; the page works.
  await page.evaluate(([k]) => localStorage.setItem(k, '{"entries": 3}'), [LOG]);
  await page.reload();
  assert.match(await page.textContent("#orbLoadNote"), /^The saved oil record book log could not be read and was left out; the page starts with an empty log\./);
  assert.equal(await page.textContent("#orbLogCount"), "No entries yet. Saved entries appear here in the order they were written.");
  assert.deepEqual(errors.filter((e) => !/kept aside/.test(e)), []);
});

test("Clear after the sample: the sample's entries are listed and removed and the own register comes back", async () => {
  const own = { ship: "MV OWN", imo: "", officer: "B", rank: "Chief Engineer", p0: 3, lpp: 30, s31: [{ n: "Own Sludge", cap: 10, cur: 2 }], b33: [], fo: [], lo: [] };
  const ownLog = [item("o1", "2026-12-01", 2)];
  const { page, errors } = await openApp(browser, { hash: "orb", storage: { [SETUP]: JSON.stringify(own), [LOG]: JSON.stringify(ownLog) } });
  const ownText = (await storageDump(page))[SETUP];

  // Clear without a sample only closes the form.
  await page.click('#orbOps [data-op="c11"]');
  await page.click(CLEAR);
  assert.equal(await page.isHidden("#orbFormCard"), true);
  assert.equal(await page.locator(".cf-ov:not([hidden])").count(), 0);

  await page.click(SAMPLE);
  await page.click("#cfOk");  // replace the own ship & tanks
  await page.locator("#orbCheckCard").waitFor({ state: "visible" });
  await page.click("#orbSave");
  assert.equal(await page.textContent("#orbLogCount"), "2 entries · up to page 1");
  const saved = JSON.parse((await storageDump(page))[LOG])[1];
  assert.equal(saved.sample, true);

  await page.click(CLEAR);
  await page.locator(".cf-ov:not([hidden])").waitFor();
  assert.equal(await page.textContent("#cfT"), "Remove the sample?");
  assert.equal(await page.textContent("#cfB"),
    "All sample data on this page is removed and the page goes back to exactly how it was before you tapped Example. Anything typed on top of the sample is removed too. " +
    `1 ORB log entry still marked as sample will also be deleted:\n• ${saved.date} Sludge burned in incinerator`);
  await page.click("#cfNo");
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).ship, "MV SAMPLE STAR", "nothing removed on Cancel");

  await page.click(CLEAR);
  await page.click("#cfOk");
  await page.waitForFunction(() => document.getElementById("zfToast")?.textContent === "Sample removed — page restored.");
  const stored = await storageDump(page);
  assert.equal(stored[SETUP], ownText);
  assert.deepEqual(JSON.parse(stored[LOG]), ownLog);
  assert.equal(stored[PRESAMPLE], undefined);
  assert.equal(await page.inputValue("#orbShip"), "MV OWN");
  assert.equal(await page.textContent("#orbLogCount"), "1 entries · up to page 3");
  assert.deepEqual(errors, []);
});

test("the sample on a new device: Clear leaves no register behind; the page's guide says how the book is kept", async () => {
  const { page, errors } = await openApp(browser, { hash: "orb" });
  assert.match(await page.textContent("#orb .module-guide"), /sludge \(IOPP 3\.1\) and bilge holding \(3\.3\) tanks once/);
  await page.click(SAMPLE);
  await page.locator("#orbCheckCard").waitFor({ state: "visible" });
  await page.click(CLEAR);
  await page.click("#cfOk");
  await page.waitForFunction(() => document.getElementById("zfToast")?.textContent === "Sample removed — page restored.");
  const stored = await storageDump(page);
  assert.equal(stored[SETUP], undefined);
  assert.equal(stored[PRESAMPLE], undefined);
  assert.equal(await page.textContent("#orbSetupSum"), "0 sludge, 0 bilge, 0 fuel, 0 lube oil tanks");
  assert.equal(await page.isHidden("#orbFormCard"), true);
  assert.deepEqual(errors, []);
});

test("an entry saved in another window: the tank status, the log and the open form's retained quantity follow", async () => {
  const setup = { ship: "MV TEST", imo: "", officer: "A", rank: "2nd Engineer", p0: 1, lpp: 30, s31: [{ n: "Sludge Tank (P)", cap: 15, cur: 6.2 }], b33: [], fo: [], lo: [] };
  const { context, page, errors } = await openApp(browser, { hash: "orb", storage: { [SETUP]: JSON.stringify(setup) } });
  await page.click('#orbOps [data-op="c123"]');
  await type(page, "#orbF_qty", "2,4");
  assert.equal(await page.inputValue("#orbF_ret"), "3.8");

  const other = await context.newPage();
  await other.goto(page.url(), { waitUntil: "load" });
  await other.click('#orbOps [data-op="c123"]');
  await type(other, "#orbF_qty", "1");
  await other.click("#orbSave");
  assert.equal(JSON.parse((await storageDump(other))[SETUP]).s31[0].cur, 5.2);

  await page.waitForFunction(() => document.getElementById("orbF_ret").value === "2.8");
  assert.match(await page.textContent("#orbStatus"), /Sludge Tank \(P\) 5\.2 \/ 15 m3/);
  assert.equal(await page.textContent("#orbLogCount"), "1 entries · up to page 1");
  assert.equal(await page.inputValue("#orbF_qty"), "2,4");
  await page.click("#orbSave");
  const stored = await storageDump(page);
  assert.equal(JSON.parse(stored[SETUP]).s31[0].cur, 2.8);
  assert.equal(JSON.parse(stored[LOG]).length, 2);
  assert.deepEqual(errors, []);
});
