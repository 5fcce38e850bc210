// The water test log as the engineer on watch uses it: the sample, typed results, saving,
// the history and trend, the limits, the exports and a refused write.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, storageDump, typeKeys } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = "zefra_engine_water_v1";
const stored = async (page) => JSON.parse((await storageDump(page))[KEY] || "null");
const field = (key) => `#wtParams input[data-p="${key}"]`;
async function dialog(page) {
  await page.locator(".cf-ov:not([hidden])").waitFor();
  const r = [await page.textContent("#cfT"), await page.textContent("#cfB")];
  await page.click("#cfNo");
  return r;
}
async function typeTest(page, unit, vals) {
  await typeKeys(page, "#wtUnit", unit);
  for (const [k, v] of Object.entries(vals)) await typeKeys(page, field(k), v);
}

test("the sample shows low nitrite as an error with its advice and cannot be saved", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "water" });
  await page.evaluate(() => zfSample("water"));
  assert.equal(await page.textContent("#wtVerdict .orb-ck.err b"), "Nitrite 620 ppm NO₂ — LOW");
  assert.match(await page.textContent("#wtVerdict"), /Nitrite low — corrosion protection is reduced\./);
  assert.equal(await page.textContent('#wtParams [data-row="no2"] .wt-mark'), "LOW");
  await page.click("#wtSave");
  assert.deepEqual(await dialog(page), ["Check the test", "This is sample data. Type your own engine or system name before saving."]);
  await page.evaluate(() => zfPageClear("water"));
  assert.equal(await page.inputValue("#wtUnit"), "");
  assert.equal(await stored(page), null);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("typed tests are saved, kept over a reload and drawn with their trend; unreadable text is refused", async () => {
  const { page, errors } = await openApp(browser, { hash: "water" });
  await page.fill("#wtDate", "2026-01-10");
  await typeTest(page, "ME jacket water", { no2: "1,200", ph: "8,9" });
  assert.equal(await page.textContent('#wtParams [data-row="no2"] small.zf-fieldmsg'),
    'Nitrite (ppm NO₂): "1,200" could be read as 1.2 or as 1200. Type 1.2 or 1200.');
  await page.click("#wtSave");
  assert.deepEqual(await dialog(page), ["Check the test", 'Nitrite (ppm NO₂): "1,200" could be read as 1.2 or as 1200. Type 1.2 or 1200.']);
  await typeKeys(page, field("no2"), "1200");
  await page.click("#wtSave");
  await page.waitForFunction(() => document.getElementById("wtCount").textContent === "1 test");
  assert.equal(await page.inputValue(field("no2")), "", "the results are emptied after saving");

  await page.fill("#wtDate", "");  // an empty date is today's
  await typeKeys(page, field("ph"), "9,0");
  await typeKeys(page, field("cl"), "\u22121");
  await page.click("#wtSave");
  await page.waitForFunction(() => document.getElementById("wtCount").textContent === "2 tests");
  const s = await stored(page);
  assert.equal(s.log.length, 2);
  assert.match(s.log[1].date, /^\d{4}-\d\d-\d\d$/);
  assert.deepEqual(s.log[0].vals, { no2: 1200, ph: 8.9 });

  await page.reload();
  await page.selectOption("#wtHPar", "ph");
  assert.equal(await page.textContent("#wtChart .wt-ch span"), "— · last 9 (+0.1 since previous)");
  assert.equal(await page.locator("#wtChart circle").count(), 2);
  const firstRow = await page.$$eval("#wtHist tr:nth-child(2) td", (tds) => tds.map((t) => t.textContent));
  assert.deepEqual(firstRow.slice(1, 4), ["—", "9", "-1"]);
  assert.deepEqual(errors, []);
});

test("limits: a minimum above the maximum is refused, an own limit makes the preset Custom", async () => {
  const { page } = await openApp(browser, { hash: "water" });
  const minNo2 = '#wtLims input[data-lim="no2"][data-side="min"]';
  await typeKeys(page, minNo2, "2500");
  await page.locator(minNo2).press("Tab");
  assert.deepEqual(await dialog(page), ["Check the limits", "Minimum is larger than maximum."]);
  assert.equal(await page.inputValue(minNo2), "700", "the limit in force is shown again");
  assert.equal(await page.inputValue("#wtPreset"), "kit309");
  await typeKeys(page, minNo2, "1000");
  await page.locator(minNo2).press("Tab");
  await page.waitForFunction(() => document.getElementById("wtPreset").value === "custom");
  await typeKeys(page, field("no2"), "900");
  assert.equal(await page.textContent('#wtParams [data-row="no2"] .wt-mark'), "LOW");
  assert.equal((await stored(page)).lim.cool.v.no2[0], 1000);
});

test("boiler water, the report with escaped names and the CSV", async () => {
  const { page, context } = await openApp(browser, { hash: "water" });
  await page.click('#wtTabs [data-sys="boil"]');
  await typeTest(page, "Aux boiler <b>1</b>", { palk: "140", hw: "85", po4: "30" });
  assert.equal(await page.textContent('#wtParams [data-row="po4"] .wt-mark'), "—");
  await page.click("#wtSave");
  await page.waitForFunction(() => document.getElementById("wtCount").textContent === "1 test");
  await page.click("#wtReport");
  const doc = await page.locator("#rpFrame").evaluate((f) => f.srcdoc);
  assert.ok(doc.includes("<h2>Aux boiler &lt;b&gt;1&lt;/b&gt;</h2>"));
  assert.ok(doc.includes('<td class="n bad">140 LOW</td>'));
  await page.click("#rpClose");
  const [dl] = await Promise.all([page.waitForEvent("download"), page.click("#wtCsv")]);
  const csv = Buffer.concat(await (await dl.createReadStream()).toArray()).toString("utf8");
  assert.match(csv, /\r\n"Boiler water","Aux boiler <b>1<\/b>","\d{4}-\d\d-\d\d","","","140","","","85","30","",""$/);
  await context.close();
});

test("a refused write is told and nothing is kept, so Save again cannot add the test twice", async () => {
  const { page } = await openApp(browser, { hash: "water" });
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    window.refuse = true;
    Storage.prototype.setItem = function (k, v) {
      if (k === "zefra_engine_water_v1" && window.refuse) throw new DOMException("full", "QuotaExceededError");
      return set.call(this, k, v);
    };
  });
  await typeTest(page, "ME jacket water", { no2: "1200" });
  await page.click("#wtSave");
  assert.deepEqual(await dialog(page), ["Could not save", "Device storage is full or disabled."]);
  await page.evaluate(() => { window.refuse = false; });
  await page.click("#wtSave");
  await page.waitForFunction(() => document.getElementById("wtCount").textContent === "1 test");
  assert.equal((await stored(page)).log.length, 1);
});

test("a saved test is deleted with two taps; one tap alone is undone after a while", async () => {
  const seed = { sys: "cool", log: [
    { id: "w1", sys: "cool", unit: "ME jacket water", date: "2026-12-01", vals: { no2: 900 }, created: 1 },
    { id: "w2", sys: "cool", unit: "me jacket water", date: "2026-12-02", vals: { no2: 950 }, created: 2 }] };
  const { page } = await openApp(browser, { hash: "water", storage: { [KEY]: JSON.stringify(seed) } });
  // Another letter case is another system name.
  assert.deepEqual(await page.$$eval("#wtHUnit option", (o) => o.map((x) => x.value)), ["ME jacket water", "me jacket water"]);
  const del = page.locator("#wtHist .wt-del");
  await del.click();
  assert.equal(await del.textContent(), "Delete?");
  assert.equal((await stored(page)).log.length, 2, "one tap deletes nothing");
  await del.click();
  await page.waitForFunction(() => document.getElementById("wtCount").textContent === "1 test");
  assert.deepEqual((await stored(page)).log.map((t) => t.id), ["w2"]);
});
