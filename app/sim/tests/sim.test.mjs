// The simulator page as a trainee uses it: reset, speed, telegraph and operations by click, the
// live readings from the core, and the loop that runs only while the page is shown.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const text = (page, sel) => page.textContent(sel);
const plantTime = (page) => page.evaluate(() => zfCore.call("simState", {}).t);

test("ready to start: SLOW AHEAD starts the engine on air and it settles at 45 rpm", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="ready"]');
  assert.equal(await text(page, "#simMsg"), "Reset: Ready to start");
  assert.equal(await text(page, "#simStatus"), "STOPPED");
  await page.click('[data-sim-speed="10"]');
  await page.click('[data-sim-tel="2"]');
  assert.equal(await text(page, "#simMsg"), "Telegraph SLOW AHEAD.");
  await page.waitForFunction(() => document.getElementById("simStatus").textContent === "RUNNING AHEAD", null, { timeout: 30000 });
  await page.waitForFunction(() => document.getElementById("simRpm").textContent === "45.0", null, { timeout: 60000 });
  assert.equal(await text(page, "#simDir"), "rpm AHEAD");
  assert.equal(await text(page, "#simTelLine"), "Handle SLOW AHEAD · Bridge order SLOW AHEAD");
  assert.match(await text(page, "#simMsb"), /^MSB 440 V 60\.0 Hz · \d+ \/ 1800 kW \(\d+ %\)$/);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("a blocked start names its reason; stopping a pump while turning asks for a second tap", async () => {
  const { page, errors } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="cold"]');
  await page.click('[data-sim-tel="2"]');
  await page.waitForFunction(() => document.getElementById("simBlock").textContent !== "", null, { timeout: 10000 });
  assert.equal(await text(page, "#simBlock"), "Turning gear is engaged — disengage it.");
  await page.waitForFunction(() => /Start blocked: Turning gear is engaged/.test(document.getElementById("simLog").textContent), null, { timeout: 10000 });
  await page.click('[data-sim-act="tg"]');
  assert.equal(await text(page, "#simMsg"), "Turning gear disengaged.");
  await page.click('[data-sim-act="tg"]');  // engaging it needs the handle at STOP
  assert.equal(await text(page, "#simMsg"), "Set the telegraph to STOP first.");

  await page.click('[data-sim-reset="sea"]');
  await page.click('[data-sim-act="lo"]');
  assert.equal(await text(page, "#simMsg"), "Engine turning — tap Stop again within 4 s to confirm stopping LO pump 1.");
  await page.click('[data-sim-act="lo"]');
  assert.equal(await text(page, "#simMsg"), "LO pump 1 stopped.");
  assert.deepEqual(errors, []);
});

test("the plant runs only while its page is shown", async () => {
  const { page, errors } = await openApp(browser, { hash: "sim" });
  await page.click('[data-sim-reset="sea"]');
  await page.waitForFunction(() => zfCore.call("simState", {}).t > 0.5, null, { timeout: 10000 });
  await page.evaluate(() => go("home"));
  const t0 = await plantTime(page);
  await page.waitForTimeout(800);
  assert.equal(await plantTime(page), t0);
  await page.evaluate(() => go("sim"));
  await page.waitForFunction((t) => zfCore.call("simState", {}).t > t, t0, { timeout: 10000 });
  // paused: the clock stands
  await page.click('[data-sim-speed="0"]');
  const t1 = await plantTime(page);
  await page.waitForTimeout(500);
  assert.equal(await plantTime(page), t1);
  assert.deepEqual(errors, []);
});
