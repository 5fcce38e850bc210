// The reading log as an engineer keeps it: the sample and its trend, typed readings, search,
// edit, the exports, a reload, a refused save and damaged stored records.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert, storageDump, typeKeys } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = "zefra_engine_readings_v1";
const stored = async (page) => JSON.parse((await storageDump(page))[KEY] || "null");
const rows = (page) => page.$$eval("#readingTableBody tr", (trs) => trs.map((r) => [...r.cells].slice(0, 6).map((c) => c.innerText.trim())));
async function yes(page) {
  await page.locator(".cf-ov:not([hidden])").waitFor();
  const text = await page.textContent("#cfB");
  await page.click("#cfOk");
  return text;
}
async function typeReading(page, r) {
  for (const [id, text] of Object.entries(r)) await typeKeys(page, "#" + id, text);
}

test("the sample: six readings through the form, the trend figures, the CSV and its removal", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "readings" });
  await page.evaluate(() => zfSample("readings"));
  assert.match(await yes(page), /^Add sample records to Reading Log\?/);
  await page.waitForFunction(() => document.getElementById("readingCount").textContent === "6");
  assert.deepEqual([await page.textContent("#readingLatest"), await page.textContent("#readingRange")], ["415 °C", "388–415"]);
  assert.match(await page.textContent("#readingChartCaption"), /^Main Engine \[Sample\] · Exhaust gas T\/C inlet · 6 points\./);
  const list = await rows(page);
  assert.equal(list.length, 6);
  assert.deepEqual(list[0].slice(1), ["Main Engine [Sample]\nMain Engine", "Exhaust gas T/C inlet", "415 °C", "300 to 430", "Rising trend — check T/C and air cooler"]);
  assert.equal((await stored(page)).length, 6);

  const [dl] = await Promise.all([page.waitForEvent("download"), page.click("#readingExportBtn")]);
  const csv = Buffer.concat(await (await dl.createReadStream()).toArray()).toString("utf8");
  assert.equal(dl.suggestedFilename(), "ZEFRA-ENGINE-Machinery-Readings.csv");
  assert.ok(csv.startsWith("\ufeffdate,category,equipment,parameter,value,unit,min,max,notes\r\n"));
  assert.equal(csv.split("\r\n").length, 7);

  await page.evaluate(() => zfPageClear("readings"));
  assert.equal(await yes(page), "6 sample reading(s) marked [Sample] are removed. Your own readings are kept.");
  await page.waitForFunction(() => document.querySelectorAll("#readingTableBody tr td.mt-none").length === 1);
  assert.deepEqual(await stored(page), []);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("typed readings key by key: a decimal comma read, a unit or an ambiguous comma refused naming the field", async () => {
  const { page, errors } = await openApp(browser, { hash: "readings" });
  const cases = [
    { readingValue: "4,6", want: "4.6 bar" },
    { readingValue: "\u22120,5", want: "-0.5 bar" },
    { readingValue: "4.6 bar", msg: 'Measured value: "4.6 bar" is not a number. Type the number alone, for example 415.' },
    { readingValue: "1,200", msg: 'Measured value: "1,200" could be read as 1.2 or as 1200. Type 1.2 or 1200.' },
    { readingValue: " ", msg: "Complete the date, equipment, parameter, numeric value and unit." },
    { readingValue: "4", readingMin: "5", readingMax: "3", msg: "Reference minimum cannot be greater than reference maximum." },
  ];
  let saved = 0;
  for (const c of cases) {
    const { want, msg, ...typed } = c;
    await typeReading(page, { readingEquipment: "A/E <b>1</b>", readingParameter: "LO pressure", readingUnit: "bar", readingMin: "", readingMax: "", ...typed });
    await page.click("#readingSaveBtn");
    if (msg) {
      assert.equal((await readAlert(page)).text, msg, c.readingValue);
      assert.equal(await page.inputValue("#readingValue"), c.readingValue, "the form keeps what was typed");
      continue;
    }
    saved++;
    await page.waitForFunction((n) => document.querySelectorAll("#readingTableBody tr").length === n, saved);
    assert.ok((await rows(page)).some((r) => r[3] === want), want);
  }
  assert.equal((await rows(page))[0][1], "A/E <b>1</b>\nMain Engine");
  await page.reload();
  assert.equal((await rows(page)).length, 2);
  assert.deepEqual(errors, []);
});

test("editing keeps the id and the stored place; search filters the list, not the chart", async () => {
  const seed = [
    { id: "r1", date: "2026-12-01T08:00", category: "Purifier", equipment: "FO purifier", parameter: "Bowl speed", value: 9800, unit: "rpm", min: null, max: null, notes: "" },
    { id: "r2", date: "2026-12-02T08:00", category: "Main Engine", equipment: "ME", parameter: "Scav air", value: 2.1, unit: "bar", min: null, max: null, notes: "" },
  ];
  const { page } = await openApp(browser, { hash: "readings", storage: { [KEY]: JSON.stringify(seed) } });
  await page.click("#readingTableBody tr:nth-child(2) button[data-act=edit]");
  assert.equal(await page.textContent("#readingFormTitle"), "Edit machinery reading");
  await typeKeys(page, "#readingValue", "9750");
  await page.fill("#readingDate", "2026-12-05T08:00");
  await page.click("#readingSaveBtn");
  await page.waitForFunction(() => document.getElementById("readingSaveBtn").textContent === "Save reading");
  const s = await stored(page);
  assert.deepEqual(s.map((r) => [r.id, r.value]), [["r1", 9750], ["r2", 2.1]]);
  assert.equal((await rows(page))[0][3], "9750 rpm", "the table follows the date");

  await page.selectOption("#readingEquipmentFilter", "ME");
  await page.selectOption("#readingParameterFilter", "Scav air");
  await typeKeys(page, "#readingSearch", "PURIFIER");
  assert.equal((await rows(page)).length, 1);
  assert.equal(await page.textContent("#readingCount"), "1");
  await typeKeys(page, "#readingSearch", "nothing like it");
  await page.click("#readingExportBtn");
  assert.equal((await readAlert(page)).text, "No readings to export.");
});

test("a refused save is told, changes nothing, and pressing Save again cannot add it twice", async () => {
  const { page } = await openApp(browser, { hash: "readings" });
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    window.refuse = true;
    Storage.prototype.setItem = function (k, v) {
      if (k === "zefra_engine_readings_v1" && window.refuse) throw new DOMException("full", "QuotaExceededError");
      return set.call(this, k, v);
    };
  });
  await typeReading(page, { readingEquipment: "ME", readingParameter: "Exh", readingValue: "415", readingUnit: "°C" });
  await page.click("#readingSaveBtn");
  assert.equal((await readAlert(page)).text, "Unable to save. Browser storage may be full or disabled. Export existing data and check browser storage settings.");
  await page.evaluate(() => { window.refuse = false; });
  await page.click("#readingSaveBtn");
  await page.waitForFunction(() => document.querySelectorAll("#readingTableBody button[data-act=edit]").length === 1);
  assert.equal((await stored(page)).length, 1);
  assert.equal(await page.evaluate(() => zfReadingRecords().length), 1);
});

test("damaged stored records are left out and told; the rest work", async () => {
  const seed = [{ id: "ok", date: "2026-12-01T08:00", equipment: "ME", parameter: "Exh", value: 400, unit: "°C" }, { id: "bad", date: "2026-12-01T08:00", value: "x" }, null];
  const { page, errors } = await openApp(browser, { hash: "readings", storage: { [KEY]: JSON.stringify(seed) } });
  assert.match(await page.textContent("#readingLoadNote"), /^2 saved readings could not be read/);
  assert.equal((await rows(page)).length, 1);
  assert.deepEqual(errors, []);
});

test("a long log shows its newest hundred readings until Show all is pressed", async () => {
  const seed = [];
  for (let i = 0; i < 130; i++) seed.push({ id: "r" + i, date: `2026-${String(1 + Math.floor(i / 28)).padStart(2, "0")}-${String(1 + (i % 28)).padStart(2, "0")}T08:00`, equipment: "ME", parameter: "Exh", value: 300 + i, unit: "°C" });
  const { page } = await openApp(browser, { hash: "readings", storage: { [KEY]: JSON.stringify(seed) } });
  assert.equal((await rows(page)).length, 100);
  assert.equal(await page.textContent("#readingMore span"), "Showing the newest 100 of 130 readings; the CSV export has them all.");
  assert.equal((await rows(page))[0][3], "429 °C");
  await page.click("#readingMore button");
  assert.equal((await rows(page)).length, 130);
  assert.equal(await page.isHidden("#readingMore"), true);
});
