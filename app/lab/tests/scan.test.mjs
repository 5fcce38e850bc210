// Lab report scanning as an engineer uses it: a report PDF chosen in the scan card of the fuel or
// lube oil page, the review table checked, the form filled; a second report never mixes with the
// first; files the reader refuses keep its own words; report text goes into the page as text.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch, openApp } from "../../../tools/test/browser.mjs";

const FIX = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
let browser, tmp;
before(async () => { browser = await launch(); tmp = mkdtempSync(path.join(tmpdir(), "zf-scan-")); });
after(async () => { await browser?.close(); rmSync(tmp, { recursive: true, force: true }); });

async function scan(page, kind, file) {
  const card = `#ls-${kind}`;
  const chooser = page.waitForEvent("filechooser");
  await page.click(`${card} [data-ls="scan"]`);
  await (await chooser).setFiles(file);
  await page.waitForFunction((c) => document.querySelector(c + " .ls-results").textContent.length > 0 && document.querySelector(c + " .ls-progress").hidden, card, { timeout: 30000 });
  return page.textContent(`${card} .ls-results`);
}
const reviewRows = (page, kind) => page.$$eval(`#ls-${kind} tr[data-k]`, (rows) => rows.map((r) => [r.getAttribute("data-k"), r.querySelector("input[type=text]").value, r.classList.contains("ls-check")]));
const field = (page, grid, key) => page.inputValue(`#${grid} input[data-k="${key}"]`);

test("a fuel report fills the form with its qualifiers: H₂S >2 is a safety alert, TSP >0.10 off-spec; a second report empties what it lacks", async () => {
  const { context, page, errors, requests } = await openApp(browser, { hash: "fuelan" });
  const text = await scan(page, "fuel", path.join(FIX, "fuel-report.pdf"));
  assert.match(text, /^14 results found\. Compare each with the report/);
  const rows = await reviewRows(page, "fuel");
  const got = Object.fromEntries(rows.map(([k, v]) => [k, v]));
  assert.deepEqual(got, { dens: "986.4", kv50: "352.1", s: "0.47", flash: "78", h2s: "2", an: "0.8", tsp: "0.10", ccr: "12.5", pp: "6", water: "0.10", ash: "0.030", alsi: "32", v: "120", na: "25" });
  assert.ok(rows.every(([, , check]) => !check), "read from the result column, nothing to check");
  assert.match(await page.textContent('#ls-fuel tr[data-k="h2s"]'), /\(> on report\)/);
  // One value corrected in the review before filling, key by key.
  const pp = page.locator('#ls-fuel tr[data-k="pp"] input[type=text]');
  await pp.click(); await pp.press("ControlOrMeta+a"); await pp.pressSequentially("−3");
  await page.click('#ls-fuel [data-ls="fill"]');
  assert.equal(await page.textContent("#zfToast"), "14 values filled");
  assert.match(await page.textContent("#ls-fuel .ls-results"), /^14 values filled\. Check them against the report below\./);
  assert.equal(await field(page, "faGrid", "h2s"), ">2");
  assert.equal(await field(page, "faGrid", "tsp"), ">0.10");
  assert.equal(await field(page, "faGrid", "pp"), "−3");
  assert.equal(await page.textContent("#faVerdict b"), "SAFETY ALERT");
  assert.equal(await page.textContent('#faGrid [data-row="h2s"] .fa-mk'), "⚠");
  assert.equal(await page.textContent('#faGrid [data-row="tsp"] .fa-mk'), "✕");

  await scan(page, "fuel", path.join(FIX, "fuel-report-2.pdf"));
  await page.click('#ls-fuel [data-ls="fill"]');
  assert.equal(await field(page, "faGrid", "s"), "0.41");
  assert.equal(await field(page, "faGrid", "dens"), "986.4");
  for (const k of ["h2s", "tsp", "kv50", "v"]) assert.equal(await field(page, "faGrid", k), "", k + " from the first report");
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
  await context.close();
});

test("a lube oil report: the result column, not the previous one; the qualifier left out on this page", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "lubean" });
  await scan(page, "lube", path.join(FIX, "lube-report.pdf"));
  const got = Object.fromEntries((await reviewRows(page, "lube")).map(([k, v]) => [k, v]));
  assert.deepEqual(got, { v40: "135.2", v100: "14.3", bn: "38.5", water: "0.05", fe: "25", cu: "4" });
  await page.click('#ls-lube [data-ls="fill"]');
  assert.equal(await field(page, "loGrid", "water"), "0.05");
  assert.equal(await field(page, "loGrid", "bn"), "38.5");
  assert.deepEqual(errors, []);
  await context.close();
});

test("refusals in the reader's own words; report text shown as text; a table without headings marked for checking", async () => {
  const { context, page } = await openApp(browser, { hash: "fuelan" });
  const cases = [
    ["report.docx", "x", "Use a PDF or a photo (JPG / PNG) of the lab report."],
    ["report.pdf", "%PDF-1.4\nbroken", "This file could not be read — it may be damaged, empty or password-protected. Try another copy, or a clear photo of the page."],
    ["report.txt", "nothing to see here\n", "No results were recognised in this file. Try a sharper photo taken straight above the page, or type the values."],
  ];
  for (const [name, body, want] of cases) {
    const file = path.join(tmp, name);
    writeFileSync(file, body);
    assert.equal(await scan(page, "fuel", file), want, name);
  }
  const file = path.join(tmp, "plain.txt");
  writeFileSync(file, 'Sulphur <img src=x onerror="window.__hit=1"> 0.47\n');
  const text = await scan(page, "fuel", file);
  assert.match(text, /^The column headings \(Result \/ Limit\) were not recognised, so every value is marked for checking\./);
  assert.equal(await page.textContent('#ls-fuel tr[data-k="s"] .ls-src'), 'Sulphur <img src=x onerror="window.__hit=1"> 0.47');
  assert.equal(await page.locator("#ls-fuel img").count(), 0);
  assert.match(await page.textContent('#ls-fuel tr[data-k="s"]'), /checkreport layout not recognised/);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  await context.close();
});
