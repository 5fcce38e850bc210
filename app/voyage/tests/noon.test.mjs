// The noon report through the real page, as a chief engineer uses it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { launch, openApp, readAlert, storageDump } from "../../../tools/test/browser.mjs";
import { type } from "./keys.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const SETUP = "zefra_engine_noon_setup_v1", LOG = "zefra_engine_noon_log_v1";
const cell = (key) => `#noon input[data-key="${key}"]`;
const status = (page) => page.textContent("#nrMsg");

test("the sample day through the page to the saved log, the next report and the CSV", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "noon" });
  await page.click("#noon .sample-btn");
  await page.waitForFunction(() => /12\.53 kn/.test(document.querySelector("#nrKpis").textContent));
  const kpis = await page.textContent("#nrKpis");
  for (const shown of ["12.53 kn", "300.7 NM in 24.0 h", "8.8 %", "27.850 MT", "SFOC 174 g/kWh", "582.200 / 84.000 MT", "Within CP"])
    assert.ok(kpis.includes(shown), shown + " in " + kpis);
  assert.equal(await page.inputValue("#nrDist"), "300.7");
  assert.match(await page.inputValue("#nrOut"), /^NOON REPORT — MV SAMPLE STAR \(IMO 9123456\)\n/);
  assert.equal(await page.textContent('[data-out="fuel|VLSFO|rob"]'), "582.200");

  // A consumption typed with a decimal comma is read as typed.
  await type(page, cell("fuel|VLSFO|me"), "27,85");
  assert.match(await page.textContent("#nrKpis"), /27\.850 MT/);
  // A unit after the number is refused, naming the field; the save is refused with it.
  await type(page, cell("fuel|VLSFO|me"), "27.85 MT");
  assert.match(await page.textContent("#nrChecks"), /VLSFO ME cons \(MT\): "27\.85 MT" is not a number/);
  assert.equal(await page.getAttribute(cell("fuel|VLSFO|me"), "class"), "nr-bad");
  await page.click("#nrSave");
  assert.match(await status(page), /VLSFO ME cons \(MT\)/);
  await type(page, cell("fuel|VLSFO|me"), "27.85");

  await page.click("#nrShare");  // no share sheet in this browser: copied instead
  assert.equal(await status(page), "Sharing not supported here — report copied instead.");
  await page.click("#nrSave");
  assert.equal(await status(page), "Report saved. Next report will start from these ROB figures.");
  assert.equal(await page.textContent("#nrHistCount"), "2 saved");
  const log = JSON.parse((await storageDump(page))[LOG]);
  assert.deepEqual(log.map((r) => r.voy), ["SAMPLE-01", "SAMPLE-01"]);
  assert.equal(log[1].rob.VLSFO, 582.2);
  assert.equal(log[1].dist, 300.7);
  assert.equal(log[1].sample, false);
  assert.match(log[1].text, /^NOON REPORT — MV SAMPLE STAR/);

  // The next report starts from the saved one; the voyage is kept.
  assert.equal(await page.inputValue("#nrVoy"), "SAMPLE-01");
  assert.equal(await page.inputValue(cell("fuel|VLSFO|last")), "582.2");
  assert.equal(await page.inputValue(cell("lo|cyl|last")), "12180");

  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#nrCsv")]);
  assert.equal(download.suggestedFilename(), "Noon-Reports-MV-SAMPLE-STAR.csv");
  const rows = (await readFile(await download.path(), "utf8")).split("\r\n");
  assert.equal(rows.length, 4);  // header, two reports, the empty end
  assert.match(rows[2], /^"\d\d-[A-Z]{3}-\d{4} 1200","8","NOON REPORT","SAMPLE-01","10-15\.4N 115-55\.0E","24\.0","300\.7","12\.53","8\.8","27\.850","30\.500","582\.200","84\.000","185\.0","12180"$/);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("the setup typed key by key is kept after a reload; a refused write says so and keeps it for the session", async () => {
  const { page, errors } = await openApp(browser, { hash: "noon" });
  await type(page, "#nrShip", "MV OCEAN STAR");
  await type(page, "#nrPitch", "5,4");
  await type(page, "#nrMcr", "9960");
  await type(page, "#nrUtc", "\u22125");  // a PDF minus sign
  await type(page, "#nrCpSpd", "12.5 kn");
  await page.click("#nrSetupSave");
  assert.match(await status(page), /Warranted speed \(kn\): "12\.5 kn" is not a number/);
  assert.equal((await storageDump(page))[SETUP], undefined, "nothing stored while a figure is refused");
  await type(page, "#nrCpSpd", "12.5");
  await page.click("#nrSetupSave");
  assert.equal(await page.textContent("#zfToast"), "Setup saved.");
  await page.reload();
  assert.equal(await page.textContent("#nrSetupSum"), "MV OCEAN STAR · VLSFO / LSMGO · CP 12.5 kn / - MT");
  assert.equal(await page.inputValue("#nrPitch"), "5,4");
  assert.match(await page.inputValue("#nrOut"), /^NOON REPORT — MV OCEAN STAR\n.*\nDATE\/TIME: .* LT \(UTC−5\) \//);

  await page.evaluate(() => { Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); }; });
  await page.click("#nrSetupToggle");
  await type(page, "#nrShip", "MV NEW NAME");
  await page.click("#nrSetupSave");
  assert.equal(await status(page), "Could not save setup — storage full.");
  assert.equal(await page.getAttribute("#nrMsg", "class"), "vp-status err");
  assert.equal(await page.locator("#zfToast").count(), 0, "no success notice after the refused write");
  assert.match(await page.inputValue("#nrOut"), /^NOON REPORT — MV NEW NAME/, "the setup is used for the session");
  assert.deepEqual(errors, []);
});

test("hostile ship and voyage names stay text in the page, the log and the CSV", async () => {
  const evil = '<img src=x onerror="window.hit=1">';
  const { page, errors } = await openApp(browser, {
    hash: "noon",
    storage: { [SETUP]: JSON.stringify({ ship: evil, grades: ["VLSFO"], utc: "0" }) },
  });
  await type(page, "#nrVoy", "=cmd|'/c calc'!A1");
  await type(page, "#nrLatD", "0");  // latitude 0 is a position
  await type(page, "#nrLonD", "5");
  await type(page, cell("fuel|VLSFO|last"), "100");
  await type(page, cell("fuel|VLSFO|me"), "20");
  await type(page, "#nrStop", "30");  // longer than any elapsed time: guarded, hours never below 0
  await page.click("#nrSave");
  assert.equal(await status(page), "Report saved. Next report will start from these ROB figures.");
  assert.equal(await page.$$eval("#noon img", (l) => l.length), 0);
  assert.equal(await page.evaluate(() => window.hit), undefined);
  assert.match(await page.textContent("#nrHist"), /Voy =cmd\|'\/c calc'!A1 · 00-00\.0N 005-00\.0E/);
  assert.match(await page.inputValue("#nrOut"), /^NOON REPORT — <IMG SRC=X ONERROR="WINDOW.HIT=1">/);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#nrCsv")]);
  assert.equal(download.suggestedFilename(), "Noon-Reports--img-src-x-onerror-window-hit-1-.csv");
  const rows = (await readFile(await download.path(), "utf8")).split("\r\n");
  assert.match(rows[1], /,"'=cmd\|'\/c calc'!A1","00-00\.0N 005-00\.0E",/);

  // The next report: the great-circle from 0°N is offered; 30 h stoppage leaves 0 h, not less.
  await page.fill("#nrDt", "2030-01-02T12:00");
  await page.dispatchEvent("#nrDt", "input");
  await type(page, "#nrLatD", "1");
  await type(page, "#nrLonD", "5");
  assert.match(await page.textContent("#nrGcHint"), /^Great-circle from last position: [\d,]+\.\d NM$/);
  await type(page, "#nrStop", "99999");
  assert.equal(await page.inputValue("#nrHrs"), "0");
  assert.deepEqual(errors, []);
});

// A saved report as the page stores it, `days` before today's noon at UTC+8, with its form.
function report(id, days, voy, rob, extra = {}) {
  const d = new Date(Date.now() - days * 86400000);  // the local date, as the page's new report takes it
  const ymd = [d.getFullYear(), String(d.getMonth() + 1).padStart(2, "0"), String(d.getDate()).padStart(2, "0")].join("-");
  const utc = Date.parse(ymd + "T04:00:00Z");  // 12:00 at UTC+8
  return Object.assign({ id, type: "noon", voy, utc, off: 8, pos: "10-00.0N 115-00.0E", lat: 10, lon: 115, dist: 290, hrs: 24, spd: 12.08,
    slip: 9.1, meDay: 27.4, fuel: 30, rev: null, rob: { VLSFO: rob }, lo: { cyl: 1000, mes: 2000, aes: 3000 }, fw: 100, text: "R " + id,
    form: { type: "noon", v: { nrVoy: voy, nrDt: ymd + "T12:00", nrLatD: "10", nrLatH: "N", nrLonD: "115", nrLonH: "E", nrBf: "4", nrSea: "3" },
      tb: { "fuel|VLSFO|me": "20" }, hrsT: "", lastT: {} }, sample: false, saved: utc }, extra);
}
const ONE_GRADE = JSON.stringify({ ship: "MV TEST", grades: ["VLSFO"], utc: "8", cpBf: "4", cpTol: "5" });

test("the history shows the newest 60 reports and adds older ones 60 at a time", async () => {
  const log = Array.from({ length: 125 }, (_, i) => report("n" + i, 200 - i, "V1", 1000 - i));
  const { page, errors } = await openApp(browser, { hash: "noon", storage: { [SETUP]: ONE_GRADE, [LOG]: JSON.stringify(log) } });
  const rows = () => page.locator("#nrHist .zf-rec").count();
  assert.equal(await page.textContent("#nrHistCount"), "125 saved");
  assert.equal(await rows(), 60);
  assert.equal(await page.getAttribute("#nrHist .zf-rec >> nth=0", "data-id"), "n124");
  await page.click("#nrHist .zf-rec-more");
  assert.equal(await rows(), 120);
  assert.equal(await page.textContent("#nrHist .zf-rec-more"), "Show older reports (5 more)");
  await page.click("#nrHist .zf-rec-more");
  assert.equal(await rows(), 125);
  assert.equal(await page.getAttribute("#nrHist .zf-rec >> nth=-1", "data-id"), "n0");
  assert.equal(await page.locator("#nrHist .zf-rec-more").count(), 0);
  assert.deepEqual(errors, []);
});

test("an older report opened for editing starts from the report before it and is saved in its place", async () => {
  const log = [report("na", 3, "V1", 900), report("nb", 2, "V1", 880), report("nc", 1, "V1", 860)];
  const { page, errors } = await openApp(browser, { hash: "noon", storage: { [SETUP]: ONE_GRADE, [LOG]: JSON.stringify(log) } });
  assert.equal(await page.inputValue(cell("fuel|VLSFO|last")), "860", "a new report starts from the newest");
  await page.click('#nrHist .zf-rec[data-id="nb"] .zf-rec-open');
  assert.equal(await page.inputValue(cell("fuel|VLSFO|last")), "900", "the report before it, not the newest, nor itself");
  assert.match(await page.textContent("#nrPrevInfo"), /^Last report: .* LT · 10-00\.0N 115-00\.0E — ROB carried forward$/);
  await type(page, cell("fuel|VLSFO|me"), "19,5");
  assert.equal(await page.textContent('[data-out="fuel|VLSFO|rob"]'), "880.500");
  await page.click("#nrSave");
  assert.equal(await status(page), "Report updated. Next report will start from these ROB figures.");
  const stored = JSON.parse((await storageDump(page))[LOG]);
  assert.deepEqual(stored.map((r) => r.id), ["na", "nb", "nc"]);
  assert.equal(stored[1].rob.VLSFO, 880.5);
  assert.equal(stored[1].form.tb["fuel|VLSFO|me"], "19,5");
  // A new report after the update starts from the newest again.
  assert.equal(await page.inputValue(cell("fuel|VLSFO|last")), "860");
  assert.deepEqual(errors, []);
});

test("an in-port day: no sea fields, consumption per day over the elapsed time, stored with no distance or hours", async () => {
  const log = [report("na", 1, "V1", 900)];
  const { page, errors } = await openApp(browser, { hash: "noon", storage: { [SETUP]: ONE_GRADE, [LOG]: JSON.stringify(log) } });
  await page.click('#nrTypes [data-t="port"]');
  assert.equal(await page.isHidden("#nrEngineCard"), true);
  assert.equal(await page.isHidden("#nrDist"), true);
  await type(page, cell("fuel|VLSFO|ae"), "3,6");
  assert.match(await page.textContent("#nrKpis"), /Cons \/ day3\.600 MT3\.600 MT since last report/);
  const text = await page.inputValue("#nrOut");
  assert.match(text, /^PORT REPORT — MV TEST\n/);
  for (const block of ["-- NAVIGATION --", "-- MAIN ENGINE --", "-- WEATHER --"]) assert.ok(!text.includes(block), block);
  await page.click("#nrSave");
  const saved = JSON.parse((await storageDump(page))[LOG])[1];
  assert.deepEqual([saved.type, saved.dist, saved.hrs, saved.fuel, saved.rob.VLSFO], ["port", 0, 0, 3.6, 896.4]);
  assert.equal(await page.getAttribute('#nrTypes [data-t="port"]', "class"), "on", "the next report keeps the type");
  assert.deepEqual(errors, []);
});

test("LSMGO in litres: refused without a density, then the entered tonnes become litres and back", async () => {
  const setup = JSON.stringify({ ship: "MV TEST", grades: ["VLSFO", "LSMGO"], utc: "8", cpBf: "4", cpTol: "5" });
  const { page, errors } = await openApp(browser, { hash: "noon", storage: { [SETUP]: setup } });
  await type(page, cell("fuel|LSMGO|last"), "84,2");
  await type(page, cell("fuel|LSMGO|ae"), "2.5");
  await page.click("#nrSetupToggle");
  await page.selectOption("#nrDU", "L");
  await page.click("#nrSetupSave");
  assert.equal((await readAlert(page)).text, "To enter LSMGO / MDO in litres, type the diesel density from the BDN (kg/m³, e.g. 850).");
  assert.equal(await status(page), "To enter LSMGO / MDO in litres, type the diesel density from the BDN (kg/m³, e.g. 850). Using MT for now.");
  assert.equal(await page.inputValue("#nrDU"), "MT");
  assert.equal(await page.inputValue(cell("fuel|LSMGO|ae")), "2.5");

  await page.selectOption("#nrDU", "L");
  await type(page, "#nrDD", "850,0");
  await page.click("#nrSetupSave");
  assert.equal(await page.textContent("#zfToast"), "Setup saved.");
  assert.match(await page.textContent("#nrFuel tr >> nth=0"), /LSMGO litres/);
  // tonnes ÷ (850 − 1.1) / 1,000,000 t per litre, whole litres
  assert.equal(await page.inputValue(cell("fuel|LSMGO|ae")), "2945");
  assert.equal(await page.inputValue(cell("fuel|LSMGO|last")), "99187");
  assert.equal(await page.textContent('[data-out="fuel|LSMGO|rob"]'), "96,242");
  assert.match(await page.inputValue("#nrOut"), /-- FUEL OIL \(MT; LSMGO IN LITRES\) --/);
  assert.match(await page.inputValue("#nrOut"), / — LITRES CONVERTED AT 850\.0 KG\/M3/);

  await page.selectOption("#nrDU", "MT");
  await page.click("#nrSetupSave");
  assert.equal(await page.inputValue(cell("fuel|LSMGO|ae")), "2.5");
  assert.equal(await page.inputValue(cell("fuel|LSMGO|last")), "84.2");
  assert.equal(JSON.parse((await storageDump(page))[SETUP]).dU, "MT");
  assert.deepEqual(errors, []);
});

test("e-mail, print and delete all", async () => {
  const { page, errors } = await openApp(browser, { hash: "noon" });
  await page.click("#noon .sample-btn >> nth=0");
  await page.waitForFunction(() => /12\.53 kn/.test(document.querySelector("#nrKpis").textContent));
  await page.click("#nrSetupToggle");
  await type(page, "#nrMail", "ops@owner.example, chief@ship.example");
  await page.click("#nrSetupSave");
  await page.evaluate(() => {
    window.zfTestMail = [];
    document.addEventListener("click", (e) => {
      const a = e.target.closest && e.target.closest('a[href^="mailto:"]');
      if (a) { window.zfTestMail.push(a.href); e.preventDefault(); }
    }, true);
  });
  const mailed = async () => {
    await page.click("#nrMailBtn");
    const href = await page.evaluate(() => window.zfTestMail.pop());
    const url = new URL(href);
    return { to: decodeURIComponent(url.pathname), subject: url.searchParams.get("subject"), body: url.searchParams.get("body"), href };
  };
  let m = await mailed();
  assert.match(m.href, /^mailto:ops@owner\.example,%20chief@ship\.example\?subject=/);
  assert.match(m.subject, /^MV SAMPLE STAR — NOON REPORT \d\d-[A-Z]{3}-\d{4} 1200 LT$/);
  assert.equal(m.body, await page.inputValue("#nrOut"));

  // A text too long for a mail link is copied; the mail asks for it to be pasted.
  await page.click("#nrRem");
  await page.keyboard.press("End");
  await page.keyboard.insertText(" " + "Purifier No.2 overhauled, bowl cleaned, seals renewed. ".repeat(9));
  assert.ok((await page.inputValue("#nrOut")).length > 1800);
  m = await mailed();
  assert.equal(m.body, "(Report copied to clipboard — please paste here.)");
  assert.equal(await status(page), "Report copied — paste it into the e-mail body.");

  // The report window prints the text as it stands in the box, edits included.
  await page.click("#nrOut");
  await page.keyboard.press("ControlOrMeta+Home");
  await page.keyboard.type("<b>EDITED</b> ");
  await page.click("#nrPrint");
  const frame = page.frameLocator("#rpFrame");
  await frame.locator("pre").waitFor();
  assert.match(await frame.locator("pre").textContent(), /^<b>EDITED<\/b> NOON REPORT — MV SAMPLE STAR \(IMO 9123456\)\n/);
  assert.equal(await frame.locator("pre *").count(), 0, "the typed markup stays text");
  await page.click("#rpClose");

  await page.click("#nrSave");
  assert.equal(await page.textContent("#nrHistCount"), "2 saved");
  await page.click("#nrClear");
  assert.equal(await page.textContent("#cfB"), "Delete ALL saved noon reports on this device?");
  await page.click("#cfNo");
  assert.equal(JSON.parse((await storageDump(page))[LOG]).length, 2);
  await page.click("#nrClear");
  await page.click("#cfOk");
  await page.waitForFunction(() => document.getElementById("nrHistCount").textContent === "");
  assert.deepEqual(JSON.parse((await storageDump(page))[LOG]), []);
  assert.equal(await page.textContent("#nrHist"), "No saved reports yet. Saved reports carry ROB forward to the next report.");
  assert.match(await page.textContent("#nrPrevInfo"), /^First report/);
  assert.deepEqual(errors, []);
});

test("a setup saved in another window: the tables follow and the figures typed here stay", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "noon", storage: { [SETUP]: ONE_GRADE } });
  await type(page, cell("fuel|VLSFO|me"), "20,5");
  const other = await context.newPage();
  await other.goto(page.url(), { waitUntil: "load" });
  await other.click("#nrSetupToggle");
  await other.click('#nrGrades input[value="MDO"]');
  await type(other, "#nrShip", "MV OTHER WINDOW");
  await other.click("#nrSetupSave");
  await page.waitForFunction(() => document.getElementById("nrSetupSum").textContent.startsWith("MV OTHER WINDOW"));
  assert.equal(await page.locator(cell("fuel|MDO|me")).count(), 1);
  assert.equal(await page.inputValue(cell("fuel|VLSFO|me")), "20,5");
  assert.match(await page.inputValue("#nrOut"), /^NOON REPORT — MV OTHER WINDOW\n/);
  assert.deepEqual(errors, []);
});
