// The table import: a text-PDF booklet page read, recognised and shown (libraries already
// decoded), the first import with the libraries decoded, and scanned pages and photos read by text
// recognition (the first with the recognition worker's start); the accuracy of the scanned pages
// and where their time went (each step of the reading, in ms).
import path from "node:path";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const FIX = path.join(path.dirname(fileURLToPath(import.meta.url)), "../tests/fixtures");

async function timed(page, file) {
  await page.evaluate(() => { document.querySelector("#tiResults").textContent = ""; });
  const chooser = page.waitForEvent("filechooser");
  await page.click("#tiChoose");  // empties the file input, so the same file can be chosen again
  const picker = await chooser;
  const t0 = Date.now();
  await picker.setFiles(file);
  await page.waitForFunction(() => document.querySelector("#tiResults").textContent.length > 0 && document.querySelector("#tiProgress").hidden, null, { timeout: 300000 });
  return Date.now() - t0;
}

function accuracy(got, want) {
  let right = 0, all = 0, unmarked = 0;
  for (const row of want.rows) {
    const r = got.rows.find((g) => g[0] === row[0]);
    // An empty cell is shown red by the editor; a missing row or an unmarked number is not shown.
    row.slice(1).forEach((v, c) => { all++; if (r && r[c + 1] === v) right++; else if (!r || (r[c + 1] != null && !got.flags[`${row[0]}|${c}`])) unmarked++; });
  }
  return { share: right / all, unmarked, all };
}

export default async function ({ browser, openApp, median }) {
  const rows = [];
  const { context, page } = await openApp(browser, { hash: "tanks" });
  await page.click("#tsImport");
  const text = path.join(FIX, "booklet-trim.pdf");
  const first = await timed(page, text);
  const warm = [];
  for (let i = 0; i < 5; i++) warm.push(await timed(page, text));
  rows.push({ name: "import: text PDF, first (libraries decoded)", value: first, unit: "ms", note: "3 pages" });
  rows.push({ name: "import: text PDF page (median of 5 files / 3 pages)", value: (median(warm) / 3).toFixed(0), unit: "ms", note: "target < 300" });
  const scans = [
    ["scanned page, first (the recognition worker started)", "scan-trim.pdf", "booklet-trim"],
    ["scanned page", "scan-trim.pdf", "booklet-trim"],
    ["photo lying sideways", "photo-ullage-sideways.jpg", "booklet-ullage"],
    ["photo upside down", "photo-ullage-upside-down.jpg", "booklet-ullage"],
    ["blurred scanned page", "scan-metres-blurred.pdf", "booklet-metres"],
    ["scanned list and trim correction pages (2)", "scan-corrections.pdf", null],
  ];
  for (const [label, file, name] of scans) {
    const ms = await timed(page, path.join(FIX, file));
    const st = await page.evaluate(() => zfTankImportState());
    const steps = await page.evaluate(() => zfTankDbg.steps());
    const where = "steps" + (name ? "" : " of the last page") + ": " + steps.map((s) => `${s.step} ${s.ms}`).join(", ");
    let read = "";
    if (name) {
      const want = JSON.parse(readFileSync(path.join(FIX, name + ".json"), "utf8")).tanks[0];
      const a = st && st.tanks[0] ? accuracy(st.tanks[0], want) : { share: 0, unmarked: 0, all: 0 };
      read = `${(100 * a.share).toFixed(1)} % of ${a.all} cells right, ${a.unmarked} wrong unmarked; `;
    }
    rows.push({ name: "import: " + label, value: ms, unit: "ms", note: `${read}target < 10000 a page; ${where}` });
  }
  await context.close();
  return rows;
}
