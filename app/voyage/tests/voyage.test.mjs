// The voyage planner through the real page: a route typed and tapped as an officer builds it, the
// estimate, saved voyages across a reload and their backup file.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync, readFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launch, openApp, storageDump } from "../../../tools/test/browser.mjs";
import { type } from "./keys.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const SAVED = "zefra_engine_voyages_v1";
const text = (page, sel) => page.textContent(sel);
async function passage(page, name) {
  await page.selectOption("#vpPassage", { label: name });
  await page.click("#vpAddPassage");
}
// A tap on the map at a position: the pixel found from the current view box and the letterboxing.
async function tapMap(page, lon, lat) {
  await page.locator("#vpMap").scrollIntoViewIfNeeded();
  const at = await page.evaluate(([lon, lat]) => {
    const r = document.getElementById("vpMap").getBoundingClientRect(), vb = vpState.vb;
    const s = Math.min(r.width / vb.w, r.height / vb.h);
    const ox = (r.width - vb.w * s) / 2, oy = (r.height - vb.h * s) / 2;
    return { x: r.left + ox + (lon - vb.x) * s, y: r.top + oy + (-lat - vb.y) * s };
  }, [lon, lat]);
  await page.mouse.click(at.x, at.y);
}

test("a route typed, tapped and undone, with the distances it shows", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "voyage" });
  assert.equal(await text(page, "#vpDistTotal"), "—");
  assert.equal(await text(page, "#vpStops"), "No passages or waypoints yet — add a passage above or tap + Waypoint on the map.");

  await type(page, "#vpFrom", "manila");
  await type(page, "#vpTo", "port");            // several ports begin so: nothing yet
  await page.locator("#vpTo").press("Tab");
  assert.match(await page.getAttribute("#vpTo", "class"), /vp-bad/);
  assert.equal(await text(page, "#vpDistTotal"), "—");
  await type(page, "#vpTo", "Singapore");
  assert.doesNotMatch(await page.getAttribute("#vpTo", "class") || "", /vp-bad/);
  assert.equal(await text(page, "#vpDistTotal"), "1,332 NM");
  assert.equal(await text(page, "#vpDistEca"), "0 NM");
  assert.equal(await text(page, "#vpResTitle"), "Manila → Singapore");

  // An emptied port field clears that end of the route.
  await type(page, "#vpFrom", "");
  assert.equal(await text(page, "#vpDistTotal"), "—");
  assert.equal(await page.evaluate(() => vpState.from), null);
  await type(page, "#vpFrom", "Manila (PH)");

  // A passage goes into the leg it lengthens least; the same one twice is refused.
  await type(page, "#vpTo", "Rotterdam");
  assert.equal(await page.isVisible("#vpLandWarn"), true, "a direct line across Asia is flagged");
  for (const p of ["Gibraltar Strait", "Singapore Strait", "Bab-el-Mandeb", "Suez Canal — South (Suez)", "Suez Canal — North (Port Said)"]) await passage(page, p);
  await passage(page, "Bab-el-Mandeb");
  assert.equal(await text(page, "#vpStatus"), "Bab-el-Mandeb is already in the route.");
  assert.deepEqual(await page.$$eval("#vpStops .vp-stop span", (s) => s.map((x) => x.textContent)),
    ["Singapore Strait", "Bab-el-Mandeb", "Suez Canal — South (Suez)", "Suez Canal — North (Port Said)", "Gibraltar Strait"]);
  assert.equal(await page.isVisible("#vpLandWarn"), false);

  // A waypoint tapped in the Indian Ocean, then undone.
  await page.click('.vp-modes [data-mode="wp"]');
  assert.equal(await text(page, "#vpMapHint"), "Tap the sea to add a waypoint — it is placed in the best order automatically");
  const before = await text(page, "#vpDistTotal");
  await tapMap(page, 75, 5);
  const names = await page.$$eval("#vpStops .vp-stop span", (s) => s.map((x) => x.textContent));
  assert.equal(names.length, 6);
  assert.match(names[1], /^WP [45]\.\dN 7[45]\.\dE$/, "between Singapore and Bab-el-Mandeb");
  assert.notEqual(await text(page, "#vpDistTotal"), before);
  await page.click("#vpUndo");
  assert.equal(await text(page, "#vpDistTotal"), before);
  await page.click("#vpUndo");
  assert.equal(await text(page, "#vpStatus"), "No waypoint to undo.");

  // The departure set by a tap: a custom position, and the mode goes back to Move.
  await page.click('.vp-modes [data-mode="from"]');
  await tapMap(page, 121, 14);
  assert.match(await page.inputValue("#vpFrom"), /^Position 1[34]\.\dN 12[01]\.\dE$/);
  assert.equal(await page.getAttribute('.vp-modes [data-mode="pan"]', "class"), "on");
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("the map zooms about its centre, never past the world, and fits the route", async () => {
  const { page, errors } = await openApp(browser, { hash: "voyage" });
  const vb = () => page.evaluate(() => Object.assign({}, vpState.vb));
  await page.click("#vpZoomOut");
  assert.deepEqual(await vb(), { x: -180, y: -85, w: 360, h: 160 });
  await page.click("#vpZoomIn");
  const z = await vb();
  assert.ok(Math.abs(z.x + z.w / 2) < 1e-9 && Math.abs(z.y + z.h / 2 + 5) < 1e-9, JSON.stringify(z));
  const box = await page.locator("#vpMap").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 - 100, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction((x) => vpState.vb.x > x, z.x);
  await type(page, "#vpFrom", "Busan");
  await type(page, "#vpTo", "Ulsan");
  await page.waitForFunction(() => vpState.vb.w < 20);
  assert.match(await text(page, "#vpEcaNames"), /Korea SECA/);
  assert.match(await text(page, "#vpNote"), /^Korea SECA \(national, not MARPOL\)/);
  assert.deepEqual(errors, []);
});

// The map point (x = longitude, y = −latitude) under a pixel of the page, from the view box and
// the letterboxing of the map in its frame.
function mapPointAt(page, at) {
  return page.evaluate(([x, y]) => {
    const r = document.getElementById("vpMap").getBoundingClientRect(), vb = vpState.vb;
    const s = Math.min(r.width / vb.w, r.height / vb.h);
    return { w: vb.w, x: vb.x + (x - r.left - (r.width - vb.w * s) / 2) / s, y: vb.y + (y - r.top - (r.height - vb.h * s) / 2) / s };
  }, [at.x, at.y]);
}
function samePoint(a, b, what) {
  assert.ok(Math.abs(a.x - b.x) < 1e-6 && Math.abs(a.y - b.y) < 1e-6, what + ": " + JSON.stringify([a, b]));
}

test("the wheel and a two-finger pinch zoom about the point under the cursor or the fingers, within the zoom limits", async () => {
  const { page, errors } = await openApp(browser, { hash: "voyage", hasTouch: true });
  const map = page.locator("#vpMap");
  await map.scrollIntoViewIfNeeded();
  const box = await map.boundingBox();
  const world = { x: -180, y: -85, w: 360, h: 160 };
  const vb = () => page.evaluate(() => Object.assign({}, vpState.vb));

  // The wheel, over the Caribbean (whole pixels, as the events give them): out from the world view changes nothing; each notch in is 1.2
  // times narrower about the cursor, down to 6° and no further.
  const cursor = { x: Math.round(box.x + box.width * 0.3), y: Math.round(box.y + box.height * 0.4) };
  await page.mouse.move(cursor.x, cursor.y);
  await page.mouse.wheel(0, 120);
  assert.deepEqual(await vb(), world);
  const under = await mapPointAt(page, cursor);
  for (let i = 1; i <= 3; i++) {
    await page.mouse.wheel(0, -120);
    await page.waitForFunction((w) => Math.abs(vpState.vb.w - w) < 1e-9, 360 / 1.2 ** i);
    samePoint(await mapPointAt(page, cursor), under, "notch " + i);
  }
  for (let i = 0; i < 25; i++) await page.mouse.wheel(0, -120);
  await page.waitForFunction(() => Math.abs(vpState.vb.w - 6) < 1e-9);
  samePoint(await mapPointAt(page, cursor), under, "at the narrowest view");

  // Two fingers touching about a point off the centre: spread to twice their distance, the view
  // is half as wide about the point under them; pinched together it opens to the world and no
  // wider; spread far, it stops at 6°.
  await page.click("#vpFit");
  assert.deepEqual(await vb(), world);
  const cdp = await page.context().newCDPSession(page);
  const mid = { x: Math.round(box.x + box.width * 0.6), y: Math.round(box.y + box.height * 0.45) };
  const pinch = async (from, to) => {
    const fingers = (d) => [{ x: mid.x - d, y: mid.y, id: 1 }, { x: mid.x + d, y: mid.y, id: 2 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers(from) });
    for (let k = 1; k <= 4; k++) await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: fingers(from + (to - from) * k / 4) });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  };
  const before = await mapPointAt(page, mid);
  await pinch(40, 80);
  await page.waitForFunction(() => Math.abs(vpState.vb.w - 180) < 1e-9);
  samePoint(await mapPointAt(page, mid), before, "spread");
  await pinch(80, 5);
  await page.waitForFunction(() => Math.abs(vpState.vb.w - 360) < 1e-9);
  await pinch(5, 300);
  await page.waitForFunction(() => Math.abs(vpState.vb.w - 6) < 1e-9);
  assert.deepEqual(errors, []);
});

// WCAG contrast of two "rgb(…)" colours, and a tint of opacity a laid over a ground.
const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
function luminance(c) {
  const [r, g, b] = rgb(c).map((v) => (v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => { const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
const tint = (c, a, ground) => "rgb(" + rgb(c).map((v, i) => v * a + rgb(ground)[i] * (1 - a)).join(",") + ")";

test("the route and the port and passage marks stand at least 3:1 against sea and land, the route also against the ECA waters, by night and by day", async () => {
  const { page, errors } = await openApp(browser, { hash: "voyage" });
  await page.click("#voyage .sample-btn");
  const seas = [];
  for (const theme of ["night", "day"]) {
    if (theme === "day") await page.click("#zfThemeBtn");
    const c = await page.evaluate(() => {
      const cs = (sel) => getComputedStyle(document.querySelector(sel));
      return { sea: cs("#vpMapWrap").backgroundColor, land: cs("#vpLand path").fill, route: cs("#vpRouteG .vp-route").stroke,
        imo: [cs("#vpEcaImo").fill, +cs("#vpEcaImo").opacity], nat: [cs("#vpEcaNat").fill, +cs("#vpEcaNat").opacity],
        marks: ["#vpPts .vp-from", "#vpPts .vp-to", "#vpPts .vp-pass"].map((sel) => cs(sel).fill) };
    });
    seas.push(c.sea);
    const grounds = { sea: c.sea, land: c.land, "IMO ECA": tint(c.imo[0], c.imo[1], c.sea), "national ECA": tint(c.nat[0], c.nat[1], c.sea) };
    for (const [g, ground] of Object.entries(grounds))
      assert.ok(contrast(c.route, ground) >= 3, `${theme}: the route ${c.route} on ${g} ${ground}: ${contrast(c.route, ground).toFixed(2)}:1`);
    for (const mark of c.marks)
      for (const g of ["sea", "land"])
        assert.ok(contrast(mark, grounds[g]) >= 3, `${theme}: a mark ${mark} on ${g}: ${contrast(mark, grounds[g]).toFixed(2)}:1`);
  }
  assert.notEqual(seas[0], seas[1], "the map follows the day theme");
  assert.deepEqual(errors, []);
});

test("the estimate from typed figures: decimal comma, units and a blank", async () => {
  const { page, errors } = await openApp(browser, { hash: "voyage" });
  await page.click("#voyage .sample-btn");
  assert.equal(await text(page, "#vpDistTotal"), "9,768 NM");
  assert.deepEqual(await page.$$eval("#vpEcaNames li", (l) => l.map((x) => x.textContent)),
    ["Mediterranean SOx ECA · 2,006 NM", "North Sea & Baltic SECA · 410 NM"]);
  assert.equal(await text(page, "#vpEcaEntries"), "2");
  assert.equal(await text(page, "#vpResSub"), "9,768 NM total · 2,415 NM in ECA · 2 ECA entries · margin 5%");
  assert.deepEqual(await page.$$eval("#vpKpis b", (b) => b.map((x) => x.textContent)), ["898.344 MT", "1,106.939 MT", "−208.595 MT"]);
  assert.deepEqual(await page.evaluate(() => { const l = vpLast(); return [l.route.legs.length, l.route.legs.flat().length, l.entries]; }), [11, 1201, 2]);

  const rows = [
    { field: "#vpEcoSpd", typed: "12,5", tile: /^ECO · 12\.5 kn/ },
    { field: "#vpEcoSpd", typed: "12 kn", title: "Check your input", sub: 'ECO speed (kn): "12 kn" is not a number. Type the number alone, for example 12.5.' },
    { field: "#vpRobMain", typed: "600,5", title: "Check your input", sub: /^ROB now, main fuel \(MT\): "600,5" is not a number/ },
    { field: "#vpRobMain", typed: "1,200.5", tile: /^ECO · 12\.0 kn/ },
    { field: "#vpEcoMe", typed: "", tiles: 1 },  // a blank ECO ME: FULL only
    { field: "#vpEcoMe", typed: "\u221222", tiles: 1 },
  ];
  for (const r of rows) {
    if (r.field !== "#vpEcoSpd" || r.tile) await type(page, "#vpEcoSpd", "12");
    if (r.field !== "#vpRobMain") await type(page, "#vpRobMain", "600");
    await type(page, r.field, r.typed);
    const label = JSON.stringify(r);
    if (r.title) {
      assert.equal(await text(page, "#vpResTitle"), r.title, label);
      if (typeof r.sub === "string") assert.equal(await text(page, "#vpResSub"), r.sub, label);
      else assert.match(await text(page, "#vpResSub"), r.sub, label);
      assert.match(await page.getAttribute(r.field, "class"), /vp-bad/, label);
      assert.equal(await page.$$eval("#vpKpis > div", (d) => d.length), 0, label);
      continue;
    }
    assert.equal(await text(page, "#vpResTitle"), "Manila → Rotterdam", label);
    if (r.tile) assert.match(await text(page, "#vpKpis > div:first-child small"), r.tile, label);
    if (r.tiles) assert.equal(await page.$$eval("#vpKpis > div", (d) => d.length), r.tiles, label);
    await type(page, r.field, r.field === "#vpEcoMe" ? "22" : r.field === "#vpRobMain" ? "600" : "12");
  }

  // The cube law fills ECO ME; the copied reply is the one the core wrote.
  await page.click("#vpCube");
  assert.equal(await page.inputValue("#vpEcoMe"), "20.8");
  assert.equal(await text(page, "#vpStatus"), "ECO ME estimated at 20.8 MT/day (cube law). Replace with actual noon-report figures when available.");
  await page.evaluate(() => { navigator.clipboard.writeText = (t) => { window.copied = t; return Promise.resolve(); }; });
  await page.click("#vpCopy");
  await page.waitForFunction(() => window.copied);
  const reply = await page.evaluate(() => window.copied);
  assert.match(reply, /^Dear Sirs,\n\nPlease find our bunker estimate for SAMPLE — Manila to Rotterdam via Suez:\n\nRoute: Manila – Rotterdam via Singapore Strait, /);
  assert.equal(reply, await page.evaluate(() => vpLast().reply));
  assert.equal(await text(page, "#vpStatus"), "Charterer reply copied — paste it into your email.");

  await page.click("#vpReport");
  await page.locator(".rp-ov:not([hidden])").waitFor();
  assert.equal(await text(page, "#rpTitle"), "Voyage bunker estimate");
  assert.match(await page.getAttribute("#rpFrame", "srcdoc"), /<td>Total consumption<\/td><td class="n">[\d,.]+ MT<\/td><td class="n">1,106\.939 MT<\/td>/);
  assert.deepEqual(errors, []);
});

test("saved voyages: kept across a reload, reopened, exported and imported with a damaged one skipped", async () => {
  const { page, context, errors } = await openApp(browser, { hash: "voyage" });
  await type(page, "#vpName", "V.12 <b>bold</b>");
  await type(page, "#vpFrom", "Manila");
  await type(page, "#vpTo", "Singapore");
  await page.click("#vpSave");
  assert.equal(await text(page, "#vpStatus"), "Voyage saved on this device.");
  await page.reload();
  assert.equal(await text(page, "#vpSavedCount"), "1 saved");
  assert.equal(await text(page, "#vpSaved .vp-saved b"), "V.12 <b>bold</b>");
  assert.equal(await page.inputValue("#vpTo"), "Singapore (SG)", "the draft is back");

  page.once("dialog", (d) => d.accept());
  await page.click("#vpNew");
  await page.click("#cfOk");
  assert.equal(await text(page, "#vpDistTotal"), "—");
  await page.click("#vpSaved [data-open]");
  assert.equal(await text(page, "#vpDistTotal"), "1,332 NM");
  assert.equal(await page.inputValue("#vpFrom"), "Manila (PH)");
  assert.equal(await text(page, "#vpStatus"), 'Voyage "V.12 <b>bold</b>" opened.');

  const download = page.waitForEvent("download");
  await page.click("#vpExport");
  const file = await download;
  assert.equal(file.suggestedFilename(), "ZEFRA-ENGINE-Voyages.json");
  const backup = JSON.parse(readFileSync(await file.path(), "utf8"));
  assert.equal(backup.app, "ZEFRA ENGINE");
  assert.equal(backup.type, "voyages");
  assert.equal(backup.voyages.length, 1);

  // The file with a second voyage and a damaged one (its stops not a list), imported twice.
  const second = JSON.parse(JSON.stringify(backup.voyages[0]));
  second.id = "vzz";
  second.name = "<img src=x onerror=window.hit=1>";
  const damaged = { ...second, id: "vbad", state: { ...second.state, stops: "none" } };
  backup.voyages.push(second, damaged);
  const dir = mkdtempSync(path.join(tmpdir(), "voyplan-"));
  const name = path.join(dir, "voyages.json");
  writeFileSync(name, JSON.stringify(backup));
  await page.setInputFiles("#vpImport", name);
  await page.waitForFunction(() => /^Imported/.test(document.getElementById("vpStatus").textContent));
  assert.equal(await text(page, "#vpStatus"), "Imported. 2 voyages saved. 1 voyage in the file could not be read and was skipped.");
  assert.equal(await text(page, "#vpSaved .vp-saved b"), "<img src=x onerror=window.hit=1>");
  assert.equal(await page.evaluate(() => window.hit), undefined);
  await page.setInputFiles("#vpImport", name);
  await page.waitForFunction(() => document.getElementById("vpStatus").textContent.startsWith("Imported. 2 voyages"));
  writeFileSync(name, "{\"voyages\": 3}");
  await page.setInputFiles("#vpImport", name);
  await page.waitForFunction(() => document.getElementById("vpStatus").textContent === "Not a ZEFRA voyage backup file.");
  assert.equal(JSON.parse((await storageDump(page))[SAVED]).length, 2);

  // A refused write keeps the list as it was and says so.
  await page.evaluate(() => { Storage.prototype.setItem = () => { throw new DOMException("full", "QuotaExceededError"); }; });
  await type(page, "#vpName", "V.13");
  await page.click("#vpSave");
  assert.equal(await text(page, "#vpStatus"), "Could not save — device storage full or disabled.");
  assert.equal(await text(page, "#vpSavedCount"), "2 saved");
  assert.deepEqual(errors, []);
  await context.close();
});
