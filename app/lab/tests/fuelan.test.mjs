// The fuel analysis page as a user works it: sample, typing, saving, reopening, the notice.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert, storageDump } from "../../../tools/test/browser.mjs";

const SAVED = "zefra_engine_fuelan_v1";
let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

async function typeResult(page, key, text) {
  await page.fill(`#faGrid input[data-k="${key}"]`, text);
}
async function savedList(page) {
  return JSON.parse((await storageDump(page))[SAVED] || "[]");
}
async function confirmYes(page) {
  await page.locator(".cf-ov:not([hidden]) #cfOk").click();
}

test("the sample shows the worked figures, verdict and advice, without errors or requests", async () => {
  const { context, page, errors, requests } = await openApp(browser, {
    hash: "fuelan", storage: { zefra_engine_noon_setup_v1: JSON.stringify({ ship: "MV Real Ship" }) },
    permissions: ["clipboard-read", "clipboard-write"],
  });
  assert.equal(await page.getAttribute("#faShip", "placeholder"), "MV Real Ship");
  await page.click("#faSampleBtn");
  assert.equal(await page.textContent("#faVerdict b"), "ON-SPEC WITH REMARKS");
  const kpis = await page.locator("#faKpis .fa-kpi b").allTextContents();
  assert.deepEqual(kpis, ["849", "40.97 MJ/kg", "125 °C", "31 °C"]);
  assert.equal(await page.getAttribute('#faGrid input[data-k="ccai"]', "placeholder"), "≈ 849");
  assert.equal(await page.textContent('#faGrid [data-row="s"] .fa-mk'), "≈");
  const advice = await page.locator("#faAdvice .fa-a > b").allTextContents();
  assert.equal(advice[0], "Note — Sulphur slightly above 0.50 % but within the 95 % test margin");
  assert.equal(advice.length, 7);
  assert.equal(await page.isVisible("#faNotice"), false);
  await page.click("#faCopy");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^FUEL ANALYSIS CHECK — RMG 380\nVessel: MV SAMPLE STAR\nPort\/date: Singapore \d{4}-\d\d-\d\d\n/);
  assert.match(copied, /\nCCAI 849 · NSE 40\.97 MJ\/kg · ~125 °C for 13 cSt\n/);
  // The draft survives a reload of the document, and an in-place reload from storage.
  await page.reload();
  assert.equal(await page.inputValue('#faGrid input[data-k="kv50"]'), "312.5");
  assert.equal(await page.textContent("#faVerdict b"), "ON-SPEC WITH REMARKS");
  await page.evaluate(() => {
    localStorage.setItem("zefra_engine_fuelan_draft_v1", JSON.stringify({ g: "DMA", sl: "0.10", se: "w", v: { kv40: "1.5" }, m: { faPort: "Kiel" } }));
    zfFuelAnReload();
  });
  assert.equal(await page.inputValue("#faGrade"), "DMA");
  assert.equal(await page.inputValue("#faPort"), "Kiel");
  assert.equal(await page.inputValue('#faGrid input[data-k="kv40"]'), "1.5");
  assert.equal(await page.textContent("#faVerdict b"), "OFF-SPEC");
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
  await context.close();
});

test("a typed analysis is saved, reopened, saved again under its id and deleted; the sample never overwrites it", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "fuelan" });
  await page.click("#faSave");
  assert.equal((await readAlert(page)).text, "Enter at least one lab result before saving.");

  await page.click("#faDetails summary");
  await page.fill("#faPort", "Rotterdam");
  await page.fill("#faSupplier", "North Sea Bunkers");
  await typeResult(page, "dens", "0,9712");
  await typeResult(page, "kv50", "180");
  await page.click("#faSave");
  let list = await savedList(page);
  assert.equal(list.length, 1);
  assert.match(list[0].id, /^f[0-9a-z]+$/);
  assert.equal(list[0].v.dens, "0,9712");
  assert.equal(list[0].vt, "ON-SPEC");
  const id = list[0].id;

  // A second save of the open analysis replaces it.
  await typeResult(page, "water", "0.6");
  await page.click("#faSave");
  list = await savedList(page);
  assert.equal(list.length, 1);
  assert.equal(list[0].id, id);
  assert.equal(list[0].vt, "OFF-SPEC");

  // Sample loaded while it is open, then saved: a new record, the first is untouched.
  await page.click("#faSampleBtn");
  await page.click("#faSave");
  list = await savedList(page);
  assert.equal(list.length, 2);
  assert.equal(list[0].id, id);
  assert.equal(list[0].m.faPort, "Rotterdam");
  assert.notEqual(list[1].id, id);

  // Clear removes the sample with the analysis saved from it: the page is back as it was before
  // the sample, the user's own analysis open with its figures.
  await page.click("#faClearBtn");
  assert.equal(await page.textContent("#cfT"), "Remove the sample?");
  assert.match(await page.textContent("#cfB"), /1 saved fuel analysis still marked as sample will also be deleted/);
  await confirmYes(page);
  const rows = page.locator("#faSaved .fa-sv");
  await page.waitForFunction(() => document.querySelectorAll("#faSaved .fa-sv").length === 1);
  assert.equal(await page.inputValue('#faGrid input[data-k="dens"]'), "0,9712");
  assert.deepEqual((await savedList(page)).map((x) => x.id), [id]);

  // Clear again empties the form; the saved analysis opens with its figures and is deleted.
  await page.click("#faClearBtn");
  await confirmYes(page);
  assert.equal(await page.inputValue('#faGrid input[data-k="dens"]'), "");
  assert.match(await rows.nth(0).textContent(), /RMG 380 · Rotterdam/);
  await rows.nth(0).locator(".zf-rec-open").click();
  assert.equal(await page.inputValue('#faGrid input[data-k="water"]'), "0.6");
  assert.equal(await page.textContent("#faVerdict b"), "OFF-SPEC");
  await rows.nth(0).locator(".zf-rec-del").click();
  assert.equal(await page.textContent("#cfT"), "Delete this analysis?");
  await confirmYes(page);
  assert.deepEqual(await savedList(page), []);
  // The open analysis was deleted: saving now makes a new one.
  await page.click("#faSave");
  assert.equal((await savedList(page)).length, 1);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a refused write tells the user and keeps the saved list", async () => {
  const { context, page } = await openApp(browser, { hash: "fuelan" });
  await typeResult(page, "flash", "65");
  await page.evaluate(() => { Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); }; });
  await page.click("#faSave");
  assert.equal((await readAlert(page)).text, "Could not save — device storage is full.");
  assert.equal((await savedList(page)).length, 0);
  await context.close();
});

test("an off-spec result gives the dispute notice; record texts are escaped in the list, report and notice", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "fuelan" });
  const evil = '<img src=x onerror="window.__hit=1">';
  await page.click("#faDetails summary");
  for (const id of ["faShip", "faPort", "faSupplier", "faLab", "faSeal"]) await page.fill("#" + id, evil + id);
  await typeResult(page, "flash", "58");
  assert.equal(await page.textContent("#faVerdict b"), "SAFETY ALERT");
  assert.equal(await page.textContent('#faGrid [data-row="flash"] .fa-mk'), "⚠");
  assert.equal(await page.isVisible("#faNotice"), true);

  await page.click("#faNotice");
  const notice = await page.frameLocator("#rpFrame").locator("pre").textContent();
  assert.match(notice, /^NOTICE OF FUEL QUALITY DISPUTE\n\nTo: <img src=x onerror="window.__hit=1">faSupplier\n/);
  assert.match(notice, /- Flash point: 58\.0 °C \(limit min 60\.0\)/);
  await page.click("#rpClose");

  await page.click("#faReport");
  const frame = page.frameLocator("#rpFrame");
  assert.equal(await frame.locator("img").count(), 0);
  assert.match(await frame.locator("body").textContent(), /<img src=x onerror="window.__hit=1">faSeal/);
  assert.equal(await frame.locator("td", { hasText: "OFF-SPEC (safety)" }).count(), 1);
  await page.click("#rpClose");

  await page.click("#faSave");
  assert.equal(await page.locator("#faSaved img").count(), 0);
  assert.match(await page.textContent("#faSaved"), /<img src=x onerror="window.__hit=1">faPort/);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  assert.deepEqual(errors, []);
  await context.close();
});

test("switching between residual and distillate clears the results and moves the sulphur limit until the user picks one", async () => {
  const { context, page } = await openApp(browser, { hash: "fuelan" });
  await typeResult(page, "dens", "986");
  await page.selectOption("#faGrade", "RMK500");
  assert.equal(await page.inputValue('#faGrid input[data-k="dens"]'), "986");
  await page.selectOption("#faGrade", "DMA");
  assert.equal(await page.textContent("#zfToast"), "Results cleared — residual and distillate fuels use different tests.");
  assert.equal(await page.inputValue('#faGrid input[data-k="dens"]'), "");
  assert.equal(await page.locator('#faGrid input[data-k="kv40"]').count(), 1);
  assert.equal(await page.inputValue("#faSlim"), "0.10");
  await page.selectOption("#faGrade", "RMG380");
  assert.equal(await page.inputValue("#faSlim"), "0.50");
  await page.selectOption("#faSlim", "3.50");
  await page.selectOption("#faGrade", "DMB");
  assert.equal(await page.inputValue("#faSlim"), "3.50");
  await context.close();
});

test("an edited limit is used for its grade only and can be reset", async () => {
  const { context, page } = await openApp(browser, { hash: "fuelan" });
  await typeResult(page, "v", "400");
  assert.equal(await page.textContent("#faVerdict b"), "OFF-SPEC");
  await page.click("#faEditLim");
  await page.fill('#faGrid input[data-lim="v"]', "450");
  assert.equal(await page.textContent("#faVerdict b"), "ON-SPEC");
  await page.click("#faEditLim");
  assert.equal(await page.textContent("#faLimNote"), "1 limit edited for RMG 380 — differs from ISO 8217:2017. Reset");
  assert.equal(await page.getAttribute('#faGrid [data-row="v"] .fa-lt', "title"), "Edited limit");
  await page.selectOption("#faGrade", "RMA10");
  assert.equal(await page.textContent('#faGrid [data-row="v"] .fa-lt'), "max 50");
  assert.equal(await page.isVisible("#faLimNote"), false);
  await page.selectOption("#faGrade", "RMG380");
  await page.click("#faResetLim");
  await confirmYes(page);
  assert.equal(await page.textContent("#faVerdict b"), "OFF-SPEC");
  assert.equal((await storageDump(page)).zefra_engine_fuelan_limits_v1, "{}");
  await context.close();
});
