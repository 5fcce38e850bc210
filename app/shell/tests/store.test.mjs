// The record store and the calculation history, through the real page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { launch, openApp } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test("a refused write is recognised under every browser's name and never costs the value stored before", async () => {
  const { page, errors } = await openApp(browser, { storage: { zefra_engine_cii_v1: '{"year":2025}' } });
  const rows = await page.evaluate(() => {
    const real = Storage.prototype.setItem;
    const refusals = [
      ["QuotaExceededError", () => new DOMException("full", "QuotaExceededError"), "full"],
      ["old Firefox", () => Object.assign(new Error("quota"), { name: "NS_ERROR_DOM_QUOTA_REACHED", code: 1014 }), "full"],
      ["old WebKit code 22", () => Object.assign(new Error("error"), { code: 22 }), "full"],
      ["storage blocked", () => new DOMException("denied", "SecurityError"), "blocked"],
      ["anything else", () => new TypeError("odd"), "refused"],
    ];
    const out = [];
    for (const [what, make, kind] of refusals) {
      // A browser that damages the value once and then throws.
      let damage = true;
      Storage.prototype.setItem = function (k, v) {
        if (!damage) return real.call(this, k, v);
        damage = false;
        real.call(this, k, String(v).slice(0, 3));
        throw make();
      };
      const ok = zfStoreSet("zefra_engine_cii_v1", { year: 2026, big: "x".repeat(100) });
      damage = true;
      const okText = zfStoreSetText("zefra_engine_new_v1", "text");
      Storage.prototype.setItem = real;
      out.push({ what, ok, okText, kind: zfStoreLastRefusal, kept: localStorage.getItem("zefra_engine_cii_v1"),
        absent: localStorage.getItem("zefra_engine_new_v1"), says: zfStoreRefusedText().slice(0, 10) });
    }
    return out;
  });
  for (const r of rows) {
    assert.deepEqual({ ok: r.ok, okText: r.okText, kept: r.kept, absent: r.absent, says: r.says },
      { ok: false, okText: false, kept: '{"year":2025}', absent: null, says: "Not saved " }, r.what);
  }
  assert.deepEqual(rows.map((r) => r.kind), ["full", "full", "full", "blocked", "refused"]);
  // Reads fall back on damaged or missing JSON; a write that works says so.
  const reads = await page.evaluate(() => {
    localStorage.setItem("zefra_engine_x_v1", "{damaged");
    return [zfStoreGet("zefra_engine_x_v1", []), zfStoreGet("zefra_engine_none_v1", "d"), zfStoreSet("zefra_engine_x_v1", { a: 1 }), localStorage.getItem("zefra_engine_x_v1")];
  });
  assert.deepEqual(reads, [[], "d", true, '{"a":1}']);
  assert.deepEqual(errors, []);
});

test("history keeps the newest 200, shows them escaped and exports them as CSV", async () => {
  const { page, errors } = await openApp(browser, { hash: "history" });
  assert.equal(await page.textContent("#historyRows"), "No saved calculations yet.");
  await page.evaluate(() => {
    for (let i = 1; i <= 199; i++) store("Calc " + i, i + " kW");
    store("=HYPERLINK(\"x\")", "1 \"big\" <b>bold</b>");
    store("Power", "12,000 kW");
  });
  const list = await page.evaluate(() => histLoad());
  assert.equal(list.length, 200);
  assert.deepEqual(Object.keys(list[0]).sort(), ["date", "name", "value"]);
  assert.equal(list[0].name, "Power");
  assert.equal(list[199].name, "Calc 2", "the oldest record was pushed out");
  await page.evaluate(() => go("home"));
  await page.evaluate(() => go("history"));
  assert.equal(await page.locator("#historyRows tr").count(), 200);
  assert.equal(await page.locator("#historyRows tr").nth(1).locator("td").nth(2).textContent(), '1 "big" <b>bold</b>');

  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#history button:has-text(\"Export CSV\")")]);
  assert.equal(download.suggestedFilename(), "ZEFRA-ENGINE-history.csv");
  const csv = await readFile(await download.path(), "utf8");
  const lines = csv.split("\n");
  assert.equal(lines.length, 201);
  assert.equal(lines[0], "Date,Calculation,Result");
  assert.notEqual(csv.charCodeAt(0), 0xfeff);
  assert.ok(!csv.endsWith("\n"));
  assert.match(lines[1], /^"[^"]+","Power","12,000 kW"$/);
  assert.match(lines[2], /,"'=HYPERLINK\(""x""\)","1 ""big"" <b>bold<\/b>"$/);

  // Clear asks first; No keeps everything, Yes removes the key.
  await page.click("#history button:has-text(\"Clear history\")");
  await page.click("#cfNo");
  assert.equal(await page.evaluate(() => histLoad().length), 200);
  await page.click("#history button:has-text(\"Clear history\")");
  await page.click("#cfOk");
  assert.equal(await page.evaluate(() => localStorage.getItem("zefra_engine_history")), null);
  assert.equal(await page.textContent("#historyRows"), "No saved calculations yet.");
  assert.equal(await page.evaluate(() => zfHistoryCsv()), "Date,Calculation,Result");
  assert.deepEqual(errors, []);
});

test("damaged history reads as empty, and a calculation is still recorded over it", async () => {
  const { page, errors } = await openApp(browser, { hash: "history", storage: { zefra_engine_history: '{"not":"a list"}' } });
  assert.equal(await page.textContent("#historyRows"), "No saved calculations yet.");
  await page.evaluate(() => store("SFOC", "187.50 g/kWh"));
  assert.deepEqual(await page.evaluate(() => histLoad().map((r) => [r.name, r.value])), [["SFOC", "187.50 g/kWh"]]);
  assert.deepEqual(errors, []);
});
