// The table import from pictures: a scanned booklet page (a PDF without text) and a photo lying
// sideways, read by text recognition from the page's own packed libraries. Every recognised cell
// is compared with the table the page was made from: at least 98 % right, and every wrong cell
// marked for the user to check. A recognition that cannot start ends with a message.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch, openApp } from "../../../tools/test/browser.mjs";

const FIX = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
const truth = (name) => JSON.parse(readFileSync(path.join(FIX, name + ".json"), "utf8")).tanks[0];
let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Picks the file and collects the progress texts shown while it is read.
async function importFile(page, file) {
  await page.click("#tsImport");
  const chooser = page.waitForEvent("filechooser");
  await page.click("#tiChoose");
  await (await chooser).setFiles(file);
  const seen = new Set();
  for (;;) {
    const s = await page.evaluate(() => ({ done: !!document.querySelector("#tiResults").textContent && document.querySelector("#tiProgress").hidden, text: document.querySelector("#tiProgressText").textContent, bar: document.querySelector("#tiBar").style.width }));
    if (s.done) break;
    seen.add(s.text.replace(/\d+%$/, "N%") + " " + (s.bar !== "0%" ? "bar" : ""));
    await page.waitForTimeout(250);
  }
  return { text: await page.textContent("#tiResults"), seen: [...seen] };
}

// Every volume and correction compared with the truth: the share right, and the wrong cells that
// carry no mark. An empty cell counts as shown (the editor marks it red and refuses to save it);
// a row that is not there at all does not.
function score(got, want) {
  let right = 0, all = 0;
  const unmarked = [];
  const cell = (v, w, marked, where) => {
    all++;
    if (v === w) right++;
    else if (v != null && !marked) unmarked.push(`${where}: ${v} for ${w}`);
  };
  want.rows.forEach((row) => {
    const r = got.rows.find((g) => g[0] === row[0]);
    row.slice(1).forEach((v, c) => cell(r ? r[c + 1] : "no row", v, got.flags[`${row[0]}|${c}`], `${row[0]} cm / ${want.trims[c]}`));
  });
  for (const k of ["heel", "trimC"]) {
    if (!want[k]) continue;
    const g = got[k], w = want[k];
    assert.deepEqual([g.rows, g.cols], [w.rows, w.cols], k + " axes");
    w.rows.forEach((a, i) => w.cols.forEach((s, j) => cell(g.vals[i][j], w.vals[i][j], g.flags[`${a}|${s}`], `${k} ${a} / ${s}`)));
  }
  return { share: right / all, unmarked };
}

// [file, the truth it was made from, the least share of cells right]
const pictures = [
  ["scan-trim.pdf", "booklet-trim", 0.98],
  ["photo-ullage-sideways.jpg", "booklet-ullage", 0.98],
  ["photo-ullage-upside-down.jpg", "booklet-ullage", 0.98],
  ["scan-metres-blurred.pdf", "booklet-metres", 0.9],
  ["scan-corrections.pdf", "booklet-trim", 0.85],
];
for (const [file, name, least] of pictures) {
  test(`${file}: the table read with at least ${100 * least} % of the cells right and every wrong one marked`, async () => {
    const { context, page, errors, requests } = await openApp(browser, { hash: "tanks" });
    const { text, seen } = await importFile(page, path.join(FIX, file));
    assert.match(text, /Read from a scan or photo\./);
    assert.ok(seen.some((s) => /(Scanned page 1 of \d — reading the numbers…|Reading the photo…) N% bar/.test(s)), "progress shown: " + seen.join(" | "));
    const full = truth(name);
    const corrections = file === "scan-corrections.pdf";
    // The correction pages alone: a tank with its list and trim tables and no sounding rows.
    const want = corrections ? { ...full, trims: [], rows: [], ref: null } : full;
    const [got] = (await page.evaluate(() => zfTankImportState())).tanks;
    assert.equal(got.name, want.name);
    assert.deepEqual(got.trims, want.trims);
    assert.equal(got.ref, want.ref);
    if (!corrections) { delete want.heel; delete want.trimC; }
    const { share, unmarked } = score(got, want);
    assert.ok(share >= least, `${(100 * share).toFixed(1)} % of the cells right`);
    assert.deepEqual(unmarked, []);
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// The sideways test on the test photos, upright again and turned: a table of figures is not taken
// for a page lying sideways, and an upside-down page is not sideways.
test("the sideways test tells a page lying sideways from an upright or upside-down one", async () => {
  const { context, page } = await openApp(browser, { hash: "tanks" });
  const photo = (name) => "data:image/jpeg;base64," + readFileSync(path.join(FIX, name)).toString("base64");
  const seen = await page.evaluate(async ([side, upsideDown]) => {
    const picture = async (url, turn) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = document.createElement("canvas");
      const quarter = turn % 180 !== 0;
      c.width = quarter ? img.naturalHeight : img.naturalWidth;
      c.height = quarter ? img.naturalWidth : img.naturalHeight;
      const g = c.getContext("2d");
      g.translate(c.width / 2, c.height / 2);
      g.rotate((turn * Math.PI) / 180);
      g.drawImage(img, -img.naturalWidth / 2, -img.naturalHeight / 2);
      return c;
    };
    return {
      sideways: zfTankDbg.sideways(await picture(side, 0)),
      upright: zfTankDbg.sideways(await picture(side, 270)),
      upsideDown: zfTankDbg.sideways(await picture(upsideDown, 0)),
      turnedBack: zfTankDbg.sideways(await picture(upsideDown, 90)),
    };
  }, [photo("photo-ullage-sideways.jpg"), photo("photo-ullage-upside-down.jpg")]);
  assert.deepEqual(seen, { sideways: true, upright: false, upsideDown: false, turnedBack: true });
  await context.close();
});

test("a recognition library that cannot start ends with a message, not a wait", async () => {
  const { context, page } = await openApp(browser, { hash: "tanks" });
  await page.evaluate(() => {
    const core = document.getElementById("zflib-core");
    core.setAttribute("data-gz", "0");
    core.textContent = btoa("throw new Error('damaged core');");
  });
  const { text } = await importFile(page, path.join(FIX, "scan-trim.pdf"));
  assert.equal(text, "The text recognition could not be started on this device. Try again, or use a PDF with a text layer, a workbook or a CSV.");
  await context.close();
});

test("a recognition that does not start within its time limit ends with the time-out message", async () => {
  const { context, page } = await openApp(browser, { hash: "tanks" });
  await page.evaluate(() => {
    // A worker that takes every message and never answers.
    for (const id of ["zflib-core", "zflib-tessw"]) {
      const el = document.getElementById(id);
      el.setAttribute("data-gz", "0");
      el.textContent = btoa(id === "zflib-core" ? "self.addEventListener('message', function (e) { e.stopImmediatePropagation(); });" : "");
    }
    zfOcr.setStartLimit(500);
  });
  const { text } = await importFile(page, path.join(FIX, "scan-trim.pdf"));
  assert.equal(text, "The text recognition did not start on this device. Close other programs and try again, or use a PDF with a text layer, a workbook or a CSV.");
  await context.close();
});
