// Two windows of the app on one profile (the launcher started twice, or a second tab): saves in
// both keep both records, each window follows the other's saves without losing the field being
// typed in, and a restore in one is not undone by the other.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, readAlert, typeKeys, PAGE_URL } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const type = typeKeys;
async function secondWindow(context, hash) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(PAGE_URL + "#" + hash, { waitUntil: "load" });
  return { page, errors };
}
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || "null"), key);

test("a write over a value another window changed since it was read merges the two", async () => {
  const { context, page, errors } = await openApp(browser);
  // The other window's write is made straight to storage (a page gets no storage event for its
  // own writes, so the merge alone is at work here).
  const rows = await page.evaluate(() => {
    const KEY = "zefra_engine_probe_v1";
    const cases = [
      ["records by id: both added one", [{ id: "a" }], [{ id: "a" }, { id: "m" }], [{ id: "a" }, { id: "t" }], [{ id: "a" }, { id: "t" }, { id: "m" }]],
      ["records by id: one removed there, one added here", [{ id: "a" }, { id: "b" }], [{ id: "a" }, { id: "b" }, { id: "c" }], [{ id: "a" }], [{ id: "a" }, { id: "c" }]],
      ["records by id: edited in both, other fields", [{ id: "a", x: 1, y: 1 }], [{ id: "a", x: 2, y: 1 }], [{ id: "a", x: 1, y: 3 }], [{ id: "a", x: 2, y: 3 }]],
      ["records by id: removed here, edited there", [{ id: "a", x: 1 }], [], [{ id: "a", x: 2 }], [{ id: "a", x: 2 }]],
      ["newest-first records without ids", [{ n: "old" }], [{ n: "mine" }, { n: "old" }], [{ n: "theirs" }, { n: "old" }], [{ n: "theirs" }, { n: "mine" }, { n: "old" }]],
      ["two equal records stay two", [{ n: "x" }], [{ n: "x" }, { n: "x" }], [{ n: "x" }, { n: "y" }], [{ n: "x" }, { n: "y" }, { n: "x" }]],
      ["a table edited in two cells", [[1, 2], [3, 4]], [[1, 9], [3, 4]], [[1, 2], [3, 8]], [[1, 9], [3, 8]]],
      ["members of a state", { a: 1, b: 1, c: 1 }, { a: 2, b: 1 }, { a: 1, b: 3, c: 1, d: 4 }, { a: 2, b: 3, d: 4 }],
      ["one field changed in both: this write wins", { x: 1 }, { x: 2 }, { x: 3 }, { x: 2 }],
      ["unchanged here, changed there", { x: 1, l: [1] }, { x: 1, l: [1] }, { x: 5, l: [1, 2] }, { x: 5, l: [1, 2] }],
    ];
    let fired = 0;
    zfStoreWatch(KEY, () => { fired++; });
    const out = [];
    for (const [what, base, mine, theirs] of cases) {
      localStorage.setItem(KEY, JSON.stringify(base));
      zfStoreGet(KEY, null);
      localStorage.setItem(KEY, JSON.stringify(theirs));
      const ok = zfStoreSet(KEY, mine);
      out.push({ what, ok, got: JSON.parse(localStorage.getItem(KEY)) });
      // The module reloads (its watcher) before its next write.
      zfStoreGet(KEY, null);
    }
    // Nobody else wrote: the write is the value as given.
    localStorage.setItem(KEY, '{"a":1}');
    zfStoreGet(KEY, null);
    zfStoreSet(KEY, { a: 2, b: [] });
    out.push({ what: "no other write", ok: true, got: JSON.parse(localStorage.getItem(KEY)) });
    return new Promise((resolve) => setTimeout(() => resolve({ out, fired }), 50));
  });
  const expected = [
    [{ id: "a" }, { id: "t" }, { id: "m" }], [{ id: "a" }, { id: "c" }], [{ id: "a", x: 2, y: 3 }], [{ id: "a", x: 2 }],
    [{ n: "theirs" }, { n: "mine" }, { n: "old" }], [{ n: "x" }, { n: "y" }, { n: "x" }], [[1, 9], [3, 8]],
    { a: 2, b: 3, d: 4 }, { x: 2 }, { x: 5, l: [1, 2] }, { a: 2, b: [] },
  ];
  rows.out.forEach((r, i) => assert.deepEqual({ ok: r.ok, got: r.got }, { ok: true, got: expected[i] }, r.what));
  assert.ok(rows.fired >= 1, "the watcher reloads after a merged write");
  assert.deepEqual(errors, []);
  await context.close();
});

test("two windows: each follows the other's saves, keeps the field being typed, and both analyses are kept", async () => {
  const { context, page: a, errors } = await openApp(browser, { hash: "fuelan" });
  const { page: b, errors: errorsB } = await secondWindow(context, "fuelan");

  await type(a, '#faGrid input[data-k="dens"]', "0,9712");
  await a.click("#faSave");
  // Window B shows A's analysis without a reload.
  await b.waitForFunction(() => document.querySelectorAll("#faSaved .fa-sv").length === 1);

  // B types its own analysis while A saves a second one: B's field keeps what is being typed.
  await type(b, '#faGrid input[data-k="dens"]', "0,98");
  await type(a, '#faGrid input[data-k="water"]', "0.6");
  await a.click("#faClearBtn");
  await a.click("#cfOk");
  await type(a, '#faGrid input[data-k="kv50"]', "180");
  await a.click("#faSave");
  await b.waitForFunction(() => document.querySelectorAll("#faSaved .fa-sv").length === 2);
  assert.equal(await b.inputValue('#faGrid input[data-k="dens"]'), "0,98");
  assert.equal(await b.evaluate(() => document.activeElement.getAttribute("data-k")), "dens");
  await b.locator('#faGrid input[data-k="dens"]').pressSequentially("7");
  await b.click("#faSave");
  await a.waitForFunction(() => document.querySelectorAll("#faSaved .fa-sv").length === 3);
  const list = await stored(a, "zefra_engine_fuelan_v1");
  assert.deepEqual(list.map((r) => [r.v.dens || "", r.v.kv50 || ""]), [["0,9712", ""], ["", "180"], ["0,987", ""]]);
  assert.deepEqual([...errors, ...errorsB], []);
  await context.close();
});

test("two windows: a stale state in one never replaces the other's sounding; a CII field being typed survives", async () => {
  const { context, page: a } = await openApp(browser, { hash: "tanks" });
  await a.click("#tanks .sample-btn");
  const { page: b } = await secondWindow(context, "tanks");
  // Window B misses the storage events (as when both write at once): its state stays old.
  await b.evaluate(() => window.addEventListener("storage", (ev) => ev.stopImmediatePropagation(), true));
  await a.selectOption("#tsKind", "before");
  await a.click("#tsSave");
  await a.click("#cfOk");
  await b.selectOption("#tsKind", "after");
  await b.click("#tsSave");
  await b.click("#cfOk");
  const s = await stored(a, "zefra_engine_tanks_v1");
  assert.deepEqual(s.snaps.map((x) => x.kind).sort(), ["after", "before"], "both soundings kept");
  assert.equal(s.tanks.length, 1);
  await b.waitForFunction(() => zfTankSnaps().length === 2);

  // CII saves when a field is left: A commits the deadweight while B is typing the distance.
  await a.evaluate(() => go("cii"));
  await b.evaluate(() => go("cii"));
  await b.reload();
  await b.evaluate(() => go("cii"));
  await type(b, "#ciiDist", "60,04");
  await type(a, "#ciiDwt", "62,000");
  await a.locator("#ciiDwt").press("Tab");
  await b.waitForFunction(() => document.getElementById("ciiDwt").value === "62,000");
  assert.equal(await b.inputValue("#ciiDist"), "60,04");
  assert.equal(await b.evaluate(() => document.activeElement.id), "ciiDist");
  await b.locator("#ciiDist").pressSequentially("5");
  await b.locator("#ciiDist").press("Tab");
  const cii = await stored(b, "zefra_engine_cii_v1");
  assert.deepEqual([cii.dwt, cii.dist], ["62,000", "60,045"]);
  await context.close();
});

test("two windows: a sounding deleted after the other window saved is the one chosen; one already gone is reported", async () => {
  const { context, page: a } = await openApp(browser, { hash: "tanks" });
  await a.click("#tanks .sample-btn");
  await a.selectOption("#tsKind", "before");
  await a.click("#tsSave");
  await a.click("#cfOk");
  const { page: b } = await secondWindow(context, "tanks");
  const kinds = async (p) => (await stored(p, "zefra_engine_tanks_v1")).snaps.map((x) => x.kind);
  // A asks to delete its "before" sounding; while the question is open B saves another one, and A
  // reads the list again.
  await a.click('#tsSaved [data-del="0"]');
  await b.selectOption("#tsKind", "after");
  await b.click("#tsSave");
  await b.click("#cfOk");
  await a.waitForFunction(() => zfTankSnaps().length === 2);
  await a.click("#cfOk");
  assert.deepEqual(await kinds(a), ["after"], "the chosen sounding deleted, the other window's kept");
  // A asks again, for the one left; B deletes it first.
  await a.click('#tsSaved [data-del="0"]');
  await b.click('#tsSaved [data-del="0"]');
  await b.click("#cfOk");
  await a.waitForFunction(() => zfTankSnaps().length === 0);
  await a.click("#cfOk");
  assert.equal((await readAlert(a)).text, "This sounding is no longer in the list: another window changed or deleted it. Nothing was deleted.");
  assert.deepEqual(await kinds(a), []);
  await context.close();
});

test("a restore in one window is not undone by a save in the other", async () => {
  const old = [{ id: "fold", g: "RMG380", v: { dens: "990" }, m: {} }];
  const { context, page: a } = await openApp(browser, { hash: "settings", storage: { zefra_engine_fuelan_v1: JSON.stringify(old) } });
  const { page: b } = await secondWindow(context, "fuelan");
  const restored = [{ id: "fr1", g: "RMG380", v: { dens: "985" }, m: {} }, { id: "fr2", g: "DMA", v: { dens: "850" }, m: {} }];
  const file = { app: "ZEFRA ENGINE", type: "full-backup", version: "1.1.0", exported: "2026-12-01T00:00:00.000Z", data: { zefra_engine_fuelan_v1: JSON.stringify(restored) } };
  await a.setInputFiles("#setImportFile", { name: "b.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(file)) });
  await a.locator(".cf-ov:not([hidden])").waitFor();
  await Promise.all([a.waitForEvent("load"), a.click("#cfOk")]);
  await b.waitForFunction(() => document.querySelectorAll("#faSaved .fa-sv").length === 2);
  await type(b, '#faGrid input[data-k="dens"]', "0,9712");
  await b.click("#faSave");
  const list = await stored(b, "zefra_engine_fuelan_v1");
  assert.deepEqual(list.map((r) => r.id).slice(0, 2), ["fr1", "fr2"]);
  assert.equal(list.length, 3, "the restored analyses and the new one; the old one stays gone");
  await context.close();
});

test("a damaged tank register is kept aside and announced once, never overwritten silently", async () => {
  const damaged = '{"tanks":[{"id":"t1","name":"No.3 F.O.T. (P)","rows":[[800,512.3],[802';
  const { context, page, errors } = await openApp(browser, { hash: "tanks", storage: { zefra_engine_tanks_v1: damaged } });
  // The tank page reads the text itself; the first edit keeps the unreadable text aside and says
  // so before it replaces it.
  await page.click("#tanks .sample-btn");
  const alert = await readAlert(page);
  assert.deepEqual(alert, { title: "Record kept aside", text: "Your tank register and soundings could not be read; it was kept aside — export a backup and contact support." });
  const aside = await stored(page, "zefra_engine_kept_aside_v1");
  assert.deepEqual(aside.zefra_engine_tanks_v1.map((e) => e.text), [damaged]);
  assert.equal((await stored(page, "zefra_engine_tanks_v1")).tanks.length, 1);
  // The kept text travels with a backup.
  assert.equal(await page.evaluate(() => JSON.parse(zfBackupData().zefra_engine_kept_aside_v1).zefra_engine_tanks_v1[0].text), damaged);

  // The same text read again (another start before any edit) is not kept or announced twice;
  // a list stored where an object belongs is kept aside and announced too.
  const again = await page.evaluate((text) => {
    localStorage.setItem("zefra_engine_tanks_v1", text);
    zfStoreGet("zefra_engine_tanks_v1", null);
    localStorage.setItem("zefra_engine_cii_v1", "[1,2]");
    const cii = zfStoreGet("zefra_engine_cii_v1", {});
    return new Promise((r) => setTimeout(() => r({ cii, kept: JSON.parse(localStorage.getItem("zefra_engine_kept_aside_v1")) }), 50));
  }, damaged);
  assert.deepEqual(again.cii, [1, 2], "handed on for the module's own check");
  assert.equal(again.kept.zefra_engine_tanks_v1.length, 1);
  assert.deepEqual(again.kept.zefra_engine_cii_v1.map((e) => e.text), ["[1,2]"]);
  assert.equal((await readAlert(page)).text, "Your CII calculator could not be read; it was kept aside — export a backup and contact support.");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a damaged record that cannot be kept aside (storage full) is left as it was", async () => {
  const { context, page } = await openApp(browser);
  const r = await page.evaluate(() => {
    localStorage.removeItem("zefra_engine_kept_aside_v1");
    localStorage.setItem("zefra_engine_discharge_v1", "{broken");
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) { if (k === "zefra_engine_kept_aside_v1") throw new DOMException("full", "QuotaExceededError"); return real.call(this, k, v); };
    zfStoreGet("zefra_engine_discharge_v1", {});
    const refused = zfStoreSet("zefra_engine_discharge_v1", { type: "oil" });
    const textThen = localStorage.getItem("zefra_engine_discharge_v1");
    Storage.prototype.setItem = real;
    const laterOk = zfStoreSet("zefra_engine_discharge_v1", { type: "oil" });
    return { refused, textThen, laterOk, kept: JSON.parse(localStorage.getItem("zefra_engine_kept_aside_v1")).zefra_engine_discharge_v1[0].text };
  });
  assert.deepEqual(r, { refused: false, textThen: "{broken", laterOk: true, kept: "{broken" });
  const alert = await readAlert(page);
  assert.equal(alert.title, "Record could not be read");
  assert.match(alert.text, /^Your discharge checker could not be read, and there was no room to keep it aside/);
  await context.close();
});
