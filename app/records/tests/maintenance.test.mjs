// The maintenance page as an engineer uses it: the sample, typed equipment, jobs and spares,
// completion, the exports, a reload, a refused write and damaged stored data.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert, storageDump, typeKeys } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = "zefra_engine_maintenance_v1";
const HISTORY_KEY = "zefra_engine_maintenance_history_v1";
// The state as stored: the history laid over it once it is stored on its own.
const stored = async (page) => {
  const all = await storageDump(page), s = JSON.parse(all[KEY] || "null");
  if (all[HISTORY_KEY] != null) s.history = JSON.parse(all[HISTORY_KEY]);
  return s;
};
const cells = (page, body) => page.$$eval(`#${body} tr`, (rows) => rows.map((r) => [...r.cells].map((c) => c.innerText.trim())));
async function yes(page) {
  await page.locator(".cf-ov:not([hidden])").waitFor();
  const text = await page.textContent("#cfB");
  await page.click("#cfOk");
  return text;
}
async function saveEquipment(page, name, hours, tag = "") {
  await typeKeys(page, "#maintEqName", name);
  await typeKeys(page, "#maintEqTag", tag);
  await typeKeys(page, "#maintEqHours", hours);
  await page.click("text=Save equipment");
}

test("the sample goes through the page's own forms: one overdue job, two low spares, the CSV", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "maintenance" });
  await page.evaluate(() => zfSample("maintenance"));
  assert.match(await yes(page), /^Add sample records to Maintenance\? They are marked \[Sample\]/);
  await page.locator("#maintTaskRows tr:nth-child(4)").waitFor();
  assert.deepEqual([await page.textContent("#maintEquipmentCount"), await page.textContent("#maintDueCount"),
    await page.textContent("#maintSpareLowCount")], ["3", "1", "2"]);
  const tasks = await cells(page, "maintTaskRows");
  assert.deepEqual(tasks.map((t) => t[3]), ["NOT DUE", "OVERDUE", "NOT DUE", "NOT DUE"]);
  assert.deepEqual(tasks[1].slice(0, 3), ["A/E No.1 major overhaul [Sample]\nA/E No.1 [Sample] · 2/E", "24,000", "—"]);
  const s = await stored(page);
  assert.equal(s.equipment.length, 3);
  assert.equal(s.tasks[1].equipmentId, s.equipment[1].id);

  const [dl] = await Promise.all([page.waitForEvent("download"), page.click("text=Export maintenance CSV")]);
  assert.equal(dl.suggestedFilename(), "ZEFRA-ENGINE-Maintenance.csv");
  const csv = await (await dl.createReadStream()).toArray().then((b) => Buffer.concat(b).toString("utf8"));
  assert.equal(csv.split("\r\n").length, 1 + 3 + 4 + 2);
  assert.equal(csv.split("\r\n")[5], '"PMS task","","A/E No.1 major overhaul [Sample]","A/E No.1 [Sample]","0","24000","","2/E"');

  // Completing the overdue job: history entry at the counter, next due 24,310 + 24,000.
  await typeKeys(page, "#maintCompleteRemarks", "Overhauled <i>fully</i>");
  await page.click("#maintTaskRows tr:nth-child(2) button[data-act=complete]");
  await yes(page);
  await page.waitForFunction(() => document.getElementById("maintDueCount").textContent === "0");
  assert.deepEqual((await cells(page, "maintHistoryRows"))[0].slice(1),
    ["A/E No.1 major overhaul [Sample]\nA/E No.1 [Sample]", "24,310", "Overhauled <i>fully</i>"]);
  assert.equal((await cells(page, "maintTaskRows"))[1][1], "48,310");

  // Clear removes the sample records (the completed sample job's history too) and nothing else.
  await saveEquipment(page, "Boiler", "100");
  await page.evaluate(() => zfPageClear("maintenance"));
  assert.match(await yes(page), /^10 sample item\(s\) marked \[Sample\]/);
  await page.waitForFunction(() => document.getElementById("maintEquipmentCount").textContent === "1");
  const left = await stored(page);
  assert.deepEqual([left.equipment.map((e) => e.name), left.tasks, left.history, left.spares], [["Boiler"], [], [], []]);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("typed figures key by key: grouped hours read, a decimal comma or a unit refused naming the field", async () => {
  const { page, errors } = await openApp(browser, { hash: "maintenance" });
  const rows = [
    { hours: "9000,5", msg: 'Current running hours: "9000,5" is not a number. Write decimals with a point (for example 9000.5); a comma may only separate thousands, as in 60,045.' },
    { hours: "9000 h", msg: 'Current running hours: "9000 h" is not a number. Type the number alone, for example 61250.' },
    { hours: "\u22125", msg: "Enter equipment name and a valid cumulative running-hour reading." },
    { hours: " ", msg: "Enter equipment name and a valid cumulative running-hour reading." },
  ];
  for (const row of rows) {
    await saveEquipment(page, "Main Engine", row.hours);
    assert.equal((await readAlert(page)).text, row.msg, row.hours);
  }
  assert.equal(await stored(page), null, "nothing stored after refusals");
  await saveEquipment(page, "Main <b>Engine</b>", "61,250", "ME");
  await page.waitForFunction(() => document.getElementById("maintEquipmentCount").textContent === "1");
  assert.deepEqual((await cells(page, "maintEquipmentRows"))[0].slice(0, 3), ["Main <b>Engine</b>", "ME", "61,250"]);
  assert.equal(await page.inputValue("#maintEqName"), "", "the form is emptied");

  // A job due by calendar, saved and shown after a reload.
  await page.selectOption("#maintTaskEquipment", { index: 0 });
  await typeKeys(page, "#maintTaskName", "Crankcase inspection");
  await page.fill("#maintTaskDueDate", "2020-01-31");
  await page.selectOption("#maintTaskRepeat", "6");
  await page.click("text=Save PMS task");
  await page.reload();
  assert.deepEqual((await cells(page, "maintTaskRows"))[0].slice(1, 4), ["—", "2020-01-31", "OVERDUE"]);
  assert.equal(await page.textContent("#maintDueCount"), "1");

  // A lower meter reading asks first; the counter follows after yes.
  await page.selectOption("#maintRunEquipment", { index: 0 });
  await typeKeys(page, "#maintRunHours", "100");
  await page.click("text=Record reading");
  assert.match(await yes(page), /lower than the saved counter/);
  await page.waitForFunction(() => /100/.test(document.querySelector("#maintEquipmentRows td.n").textContent));
  assert.equal((await stored(page)).readings[0].hours, 100);
  assert.deepEqual(errors, []);
});

test("deleting the equipment being edited ends edit mode: the next save adds", async () => {
  const { page } = await openApp(browser, { hash: "maintenance" });
  await saveEquipment(page, "Boiler", "100");
  await page.click("#maintEquipmentRows button[data-act=edit]");
  assert.equal(await page.inputValue("#maintEqName"), "Boiler");
  await page.click("#maintEquipmentRows button[data-act=delEq]");
  await yes(page);
  await page.waitForFunction(() => document.getElementById("maintEquipmentCount").textContent === "0");
  await page.click("text=Save equipment");
  await page.waitForFunction(() => document.getElementById("maintEquipmentCount").textContent === "1");
  assert.equal((await stored(page)).equipment[0].name, "Boiler");
});

test("spares: never below 0, a negative count refused, low stock marked", async () => {
  const { page } = await openApp(browser, { hash: "maintenance" });
  await typeKeys(page, "#maintSpareName", "Seal ring");
  await typeKeys(page, "#maintSpareMin", "\u22121");
  await page.click("text=Save spare");
  assert.match((await readAlert(page)).text, /^Quantities cannot be below 0/);
  await typeKeys(page, "#maintSpareMin", "1");
  await page.click("text=Save spare");
  await page.waitForFunction(() => document.getElementById("maintSpareLowCount").textContent === "1");
  assert.deepEqual([await page.inputValue("#maintSpareQty"), await page.inputValue("#maintSpareMin")], ["0", "1"]);
  await page.click("#maintSpareRows button[data-act=dec]");
  await page.click("#maintSpareRows button[data-act=inc]");
  await page.click("#maintSpareRows button[data-act=inc]");
  await page.waitForFunction(() => document.querySelector("#maintSpareRows .mt-badge").textContent === "2");
  assert.equal(await page.getAttribute("#maintSpareRows .mt-badge", "class"), "mt-badge ok");
  assert.equal((await stored(page)).spares[0].qty, 2);
});

test("stored lists that are not arrays read as empty and the page works on", async () => {
  const seed = { tasks: null, equipment: { id: "x" }, history: "x", spares: [{ id: "s1", name: "<img src=x onerror=alert(1)>", qty: 1, min: 2 }] };
  const { page, errors } = await openApp(browser, { hash: "maintenance", storage: { [KEY]: JSON.stringify(seed) } });
  assert.equal(await page.textContent("#maintSpareLowCount"), "1");
  assert.equal((await cells(page, "maintSpareRows"))[0][0], "<img src=x onerror=alert(1)>");
  assert.match(await page.textContent("#maintLoadNote"), /^2 saved maintenance entries could not be read/);
  assert.equal((await storageDump(page))[KEY], JSON.stringify(seed), "nothing written back on load");
  await saveEquipment(page, "ME", "10");
  await page.waitForFunction(() => document.getElementById("maintEquipmentCount").textContent === "1");
  const s = await stored(page);
  assert.deepEqual([s.tasks, s.history, s.equipment.length], [[], [], 1]);
  assert.deepEqual(errors, []);
});

test("a refused write is told and the change stays on screen", async () => {
  const { page } = await openApp(browser, { hash: "maintenance" });
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === "zefra_engine_maintenance_v1") throw new DOMException("full", "QuotaExceededError");
      return set.call(this, k, v);
    };
  });
  await saveEquipment(page, "ME", "10");
  const a = await readAlert(page);
  assert.equal(a.text, "Unable to save locally. Browser storage may be full or disabled. Export your data and check device storage.");
  assert.equal(await page.textContent("#maintEquipmentCount"), "1");
});

test("the history is stored on its own once it has entries: a spare's change leaves it unwritten; a refused second write takes the first back", async () => {
  const history = [1, 2, 3].map((i) => ({ date: "2026-0" + i + "-10", task: "Purifier bowl", equipment: "Purifier", hours: 100 * i, remarks: "Done " + i }));
  const seed = { equipment: [{ id: "e1", name: "Purifier", tag: "", location: "ER", hours: 1000 }],
    tasks: [{ id: "t1", name: "Purifier bowl", equipmentId: "e1", interval: 500, lastHours: 300, dueDate: "", months: 0, responsible: "3/E" }],
    spares: [{ id: "s1", name: "Bowl seal", equipment: "Purifier", qty: 2, min: 1, location: "Store" }], history, readings: [], own: "kept" };
  const { page, errors } = await openApp(browser, { hash: "maintenance", storage: { [KEY]: JSON.stringify(seed) } });
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    window.zfWrites = [];
    window.zfRefuse = "";
    Storage.prototype.setItem = function (k, v) {
      if (k.indexOf("zefra_engine_maintenance") === 0) zfWrites.push(k);
      if (k === zfRefuse) throw new DOMException("full", "QuotaExceededError");
      return set.call(this, k, v);
    };
  });
  const writes = () => page.evaluate(() => zfWrites.splice(0));
  const inc = "#maintSpareRows button[data-act=inc]";

  // The state stored with its history: the history moves to its own key at the first change.
  await page.click(inc);
  assert.deepEqual(await writes(), [HISTORY_KEY, KEY]);
  let all = await storageDump(page);
  assert.deepEqual(JSON.parse(all[HISTORY_KEY]), history);
  assert.deepEqual(Object.keys(JSON.parse(all[KEY])).sort(), ["equipment", "own", "readings", "spares", "tasks"]);
  await page.click(inc);
  assert.deepEqual(await writes(), [KEY], "a spare's change writes no history");

  // Completing a job writes the history and the jobs; the jobs refused, the history goes back.
  const before = await storageDump(page);
  await page.evaluate(() => { zfRefuse = "zefra_engine_maintenance_v1"; });
  await page.click("#maintTaskRows button[data-act=complete]");
  await yes(page);
  assert.equal((await readAlert(page)).text, "Unable to save locally. Browser storage may be full or disabled. Export your data and check device storage.");
  assert.deepEqual(await storageDump(page), before, "nothing of the refused change is stored");

  await page.evaluate(() => { zfRefuse = ""; });
  await page.reload();
  assert.equal((await cells(page, "maintSpareRows"))[0][2], "4");
  assert.equal((await cells(page, "maintHistoryRows")).length, 3);
  await page.click("#maintTaskRows button[data-act=complete]");
  await yes(page);
  await page.waitForFunction(() => document.querySelectorAll("#maintHistoryRows tr").length === 4);
  const s = await stored(page);
  assert.equal(s.history.length, 4);
  assert.equal(s.own, "kept");
  assert.equal(s.tasks[0].lastHours, 1000);
  assert.deepEqual(errors, []);
});
