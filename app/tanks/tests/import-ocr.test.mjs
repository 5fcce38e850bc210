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

// Every volume compared with the truth: the share right, and the wrong cells that carry no mark.
function score(got, want) {
  let right = 0, all = 0;
  const unmarked = [];
  want.rows.forEach((row) => {
    const r = got.rows.find((g) => g[0] === row[0]);
    row.slice(1).forEach((v, c) => {
      all++;
      if (r && r[c + 1] === v) right++;
      else if (!r || !got.flags[`${row[0]}|${c}`]) unmarked.push(`${row[0]} cm / ${want.trims[c]}: ${r ? r[c + 1] : "no row"} for ${v}`);
    });
  });
  return { share: right / all, unmarked };
}

const pictures = [
  ["scan-trim.pdf", "booklet-trim"],
  ["photo-ullage-sideways.jpg", "booklet-ullage"],
  ["photo-ullage-upside-down.jpg", "booklet-ullage"],
];
for (const [file, name] of pictures) {
  test(`${file}: the table read with at least 98 % of the cells right and every wrong one marked`, async () => {
    const { context, page, errors, requests } = await openApp(browser, { hash: "tanks" });
    const { text, seen } = await importFile(page, path.join(FIX, file));
    assert.match(text, /Read from a scan or photo\./);
    assert.ok(seen.some((s) => /(Scanned page 1 of 1 — reading the numbers…|Reading the photo…) N% bar/.test(s)), "progress shown: " + seen.join(" | "));
    const want = truth(name);
    const [got] = (await page.evaluate(() => zfTankImportState())).tanks;
    assert.equal(got.name, want.name);
    assert.deepEqual(got.trims, want.trims);
    assert.equal(got.ref, want.ref);
    const { share, unmarked } = score(got, want);
    assert.ok(share >= 0.98, `${(100 * share).toFixed(1)} % of the cells right`);
    assert.deepEqual(unmarked, []);
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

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
