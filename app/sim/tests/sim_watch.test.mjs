// The simulator page's alarm, fault, maintenance and watchkeeping panels as a trainee and an
// instructor use them: clicks and holds on the real page, the plant advanced through the core
// where minutes of plant time are needed, the logbook and settings kept on the device.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { launch, openApp, readAlert } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const text = (page, sel) => page.textContent(sel);
const waitText = (page, sel, re, timeout = 10000) =>
  page.waitForFunction(([s, src]) => new RegExp(src).test(document.querySelector(s).textContent), [sel, re.source], { timeout });
// Plant time moved on through the core (the page shows it on its next refresh).
const advance = (page, seconds) => page.evaluate((s) => zfCore.call("simStep", { seconds: s }), seconds);

test("LO filter choked with the stand-by off: the banner counts down, the shutdown names its reason", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="sea"]');
  await page.click('[data-sim-speed="0"]');  // paused: the plant moves only as the test says
  await page.evaluate(() => zfCore.call("simAct", { action: "lostby" }));
  await page.click('[data-sim-fault="lofilt"]');
  assert.equal(await text(page, "#simMaintMsg"), "Fault injected: LO filter clogging.");
  await waitText(page, "#simFaultSub", /^Free play — 1 active$/);
  await advance(page, 275);
  await waitText(page, "#simBanner", /^SLOWDOWN IN \d+ s — LO inlet pressure low$/);
  await advance(page, 60);
  await waitText(page, "#simBanner", /^SHUTDOWN — LO inlet pressure low-low$/);
  const rows = await page.$$eval("#simAlarmList tr", (trs) => trs.map((tr) => [...tr.cells].slice(0, 4).map((c) => c.textContent)));
  assert.deepEqual(rows.find((r) => r[2] === "LO-P-SHD").slice(0, 1), ["UNACK"]);
  assert.ok(rows.some((r) => r[2] === "LO-FLT-DP" && r[3] === "LO filter Δp high — change over filter"));
  await page.click('[data-sim-safe="safreset"]');
  assert.equal(await text(page, "#simAlarmMsg"), "Set the telegraph to STOP before resetting the shutdown.");
  assert.match(await text(page, "#simLog"), /INFO Slowdown executed: LO inlet pressure low/);
  await page.click('[data-sim-safe="ack"]');
  assert.equal(await text(page, "#simAlarmMsg"), "Acknowledged.");
  const states = await page.$$eval("#simAlarmList tr td:first-child", (tds) => tds.map((td) => td.textContent));
  assert.ok(states.every((s) => s === "ACTIVE"), states.join());
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("emergency stop: a tap asks, a second tap fires; holding it fires at once; the reset needs STOP", async () => {
  const { page, errors } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="sea"]');
  await page.click("#simEsd");
  assert.equal(await text(page, "#simAlarmMsg"), "Emergency stop: press and hold, or tap again within 3 s to confirm.");
  await page.click("#simEsd");
  assert.equal(await text(page, "#simAlarmMsg"), "EMERGENCY STOP activated.");
  await page.click("#simEsd");
  assert.equal(await text(page, "#simAlarmMsg"), "Emergency stop is already active.");
  await waitText(page, "#simStatus", /^EMERGENCY STOP$/);
  await waitText(page, "#simAlarmList", /Emergency stop activated/);
  await page.click('[data-sim-tel="0"]');
  await page.click('[data-sim-safe="safreset"]');
  assert.equal(await text(page, "#simAlarmMsg"), "Safety system reset.");

  await page.click('[data-sim-reset="sea"]');
  await page.hover("#simEsd");
  await page.mouse.down();
  await page.waitForTimeout(800);
  await page.mouse.up();
  assert.equal(await text(page, "#simAlarmMsg"), "EMERGENCY STOP activated.");
  // the emergency run asks for a second tap too
  await page.click('[data-sim-reset="sea"]');
  await page.click("#simOvr");
  assert.equal(await text(page, "#simAlarmMsg"), "Tap again within 4 s to confirm EMERGENCY RUN.");
  await page.click("#simOvr");
  assert.equal(await text(page, "#simAlarmMsg"), "EMERGENCY RUN — cancellable slowdowns overridden. Shutdowns still active.");
  await waitText(page, "#simBanner", /^EMERGENCY RUN/);
  assert.deepEqual(errors, []);
});

test("maintenance: the fuel valve of the wrong unit, then the right one, each a jump of 45 minutes", async () => {
  const { page, errors } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="ready"]');
  await page.click('[data-sim-speed="0"]');
  await page.click('[data-sim-fault="fv"]');
  assert.equal(await text(page, "#simMaintMsg"), "Fault injected: Fuel valve fault (unit 3).");
  await page.click('[data-sim-job="mfv"]');
  assert.equal(await text(page, "#simMaintMsg"), "Engage the turning gear first (engine immobilised).");
  await page.click('[data-sim-act="tg"]');
  await page.click('[data-sim-act="airvalves"]');
  await page.selectOption("#simUnit", "4");
  await waitText(page, "#simJobList", /Change fuel valve — unit 4/);
  await page.click('[data-sim-job="mfv"]');
  assert.equal(await text(page, "#simMaintMsg"), "Change fuel valve: no defect found. Time used 45:00.");
  assert.equal(await text(page, "#simClock"), "45:00");
  await page.selectOption("#simUnit", "3");
  await page.click('[data-sim-job="mfv"]');
  assert.equal(await text(page, "#simMaintMsg"), "Change fuel valve: defect found and repaired. Time used 45:00.");
  assert.equal(await text(page, "#simClock"), "1:30:00");
  assert.equal(await text(page, "#simFaultSub"), "Free play — 0 active");
  // a timed job at sea: the Start buttons wait until it is done
  await page.click('[data-sim-fault="cyllub"]');
  await page.click('[data-sim-job="mlub"]');
  assert.equal(await text(page, "#simMaintMsg"), "Job started: Repair cylinder lubricator (15:00).");
  await waitText(page, "#simJobLine", /^Repair cylinder lubricator — 15:00 left$/);
  assert.equal(await page.locator('[data-sim-job="mfv"]').isDisabled(), true);
  assert.deepEqual(errors, []);
});

test("a checklist recorded in the logbook, a manual reading, the log exported as CSV", async () => {
  const { page, errors } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="ready"]');
  await page.click('[data-sim-wk="chk"]');
  await page.click('[data-sim-chk="dep"]');
  await waitText(page, "#simChkSummary", /^14 \/ 15 Departure standby — items open$/);
  await page.click("#simChkRec");
  assert.equal(await text(page, "#simWkMsg"), "Departure standby checklist recorded with 1 item(s) open: Control handed to the bridge.");
  await page.click('[data-sim-wk="log"]');
  await waitText(page, "#simElogBody", /Departure standby checklist recorded/);
  const first = await page.$$eval("#simElogBody tr:first-child td", (tds) => tds.map((td) => td.textContent));
  assert.equal(first[2], "event");
  assert.equal(first[13], "Departure standby checklist recorded with 1 item(s) open: Control handed to the bridge");
  await page.click("#simLogRead");
  assert.equal(await text(page, "#simWkMsg"), "Reading recorded.");

  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#simLogCsv")]);
  assert.equal(download.suggestedFilename(), "zefra-sim-engine-log.csv");
  const csv = readFileSync(await download.path(), "utf8");
  assert.ok(csv.startsWith("\uFEFF\"Day\",\"Time\",\"Type\",\"rpm\",\"Load %\",\"Exh °C\",\"Scav bar\""), csv.slice(0, 80));
  assert.equal(csv.split("\n").length, 4);
  assert.equal(await text(page, "#simWkMsg"), "Engine log exported (3 entries).");
  assert.deepEqual(errors, []);
});

test("the logbook is kept on the device and read back after a reload; its export neutralises hostile remarks", async () => {
  const old = JSON.stringify([
    { t: 10, day: 1, clk: "08:00", type: "entry", txt: "=HYPERLINK(\"http://x\",\"y\")", rpm: -35.04, fuel: "HFO" },
    { t: 11, day: 1, clk: "08:00", type: "entry", txt: "a,b\rc" },
    { nonsense: true },
    "text",
  ]);
  const { page, errors } = await openApp(browser, { hash: "sim", storage: { zefra_engine_sim_log: old, zefra_engine_sim_v1: "{\"wk\":\"log\",\"chk\":\"zzz\",\"mute\":\"yes\",\"prof\":7}" } });
  await waitText(page, "#simElogBody", /New log session — page loaded, sea passage/);
  assert.equal(await page.locator("#simWkLog").isVisible(), true, "the stored tab, the damaged settings at their defaults");
  assert.equal(await text(page, "#simMute"), "Horn on (tap)");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#simLogCsv")]);
  const csv = readFileSync(await download.path(), "utf8");
  assert.ok(csv.includes("\"1\",\"08:00\",\"entry\",\"-35.0\""), csv);
  assert.ok(csv.includes(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"\n"), csv);
  assert.ok(csv.includes(",\"a,b\rc\"\n"), csv);
  await page.click("#simMute");
  assert.equal(await text(page, "#simMute"), "Horn muted");
  // written back 1.5 s after the change, and found again after a reload
  await page.click("#simLogRead");
  await page.waitForFunction(() => /Manual reading/.test(localStorage.getItem("zefra_engine_sim_log") || ""), null, { timeout: 10000 });
  await page.reload();
  await page.click('[data-sim-wk="log"]');
  await waitText(page, "#simElogBody", /Manual reading/);
  const remarks = await page.$$eval("#simElogBody tr td:last-child", (tds) => tds.map((td) => td.textContent));
  assert.equal(remarks[0], "New log session — page loaded, sea passage");
  assert.equal(remarks.filter((r) => r.startsWith("New log session")).length, 2);
  assert.equal(await text(page, "#simMute"), "Horn muted", "the setting kept");
  assert.deepEqual(errors, []);
});

test("copying the logbook: a refused clipboard says it could not copy and shows the text", async () => {
  const { page, errors } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-wk="log"]');
  // the clipboard and the browser's copy command both refuse
  await page.evaluate(() => {
    Object.defineProperty(navigator, "clipboard", { value: { writeText: () => Promise.reject(new Error("denied")) }, configurable: true });
    document.execCommand = () => false;
  });
  await page.click("#simLogCopy");
  const a = await readAlert(page);
  assert.match(a.title, /^Could not copy — /);
  assert.match(a.text, /^Day 1 08:00  EVENT  100\.0 rpm/);

  const granted = await openApp(browser, { hash: "sim", permissions: ["clipboard-read", "clipboard-write"] });
  await granted.page.click('[data-sim-wk="log"]');
  await granted.page.click("#simLogCopy");
  await granted.page.waitForFunction(() => /Logbook copied \(1 entries\)\./.test(document.body.textContent), null, { timeout: 5000 });
  assert.match(await granted.page.evaluate(() => navigator.clipboard.readText()), /New log session/);
  assert.deepEqual(errors, []);
  assert.deepEqual(granted.errors, []);
});

test("buttons in the fault and alarm lists stay in place while the severities and values change", async () => {
  const { page, errors } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="sea"]');
  await page.click('[data-sim-fault="fv"]');
  await advance(page, 80);
  await page.click('[data-sim-speed="10"]');
  await waitText(page, "#simAlarmList", /Exhaust temp deviation unit 3/);
  const clear = await page.$('[data-sim-fault="fv"]');
  const ack = await page.$('[data-sim-ack="EXH-DEV-3"]');
  const sev0 = await page.$eval('[data-sim-sevt="fv"]', (e) => e.textContent);
  const val0 = await page.$eval("#simAlarmList tr:first-child td:nth-child(5)", (e) => e.textContent);
  await page.waitForFunction(([s]) => document.querySelector('[data-sim-sevt="fv"]').textContent !== s, [sev0], { timeout: 10000 });
  await page.waitForFunction(([v]) => document.querySelector("#simAlarmList tr:first-child td:nth-child(5)").textContent !== v, [val0], { timeout: 10000 });
  assert.equal(await clear.evaluate((b) => b.isConnected), true);
  assert.equal(await ack.evaluate((b) => b.isConnected), true);
  await ack.click();
  assert.equal(await text(page, "#simAlarmMsg"), "Acknowledged.");
  await clear.click();
  assert.equal(await text(page, "#simMaintMsg"), "Fault cleared: Fuel valve fault.");
  assert.deepEqual(errors, []);
});
