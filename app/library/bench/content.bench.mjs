// The reference tables in the page: the page as built (tables as plain JSON blocks) against the
// same page assembled with the tables as base64 of gzip and fflate to inflate them — page size,
// page open to load, and the first read of every table.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync, statSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const OPENS = 15;

async function measure(browser, url, names) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url, { waitUntil: "load" });
  const r = await page.evaluate((names) => {
    const load = performance.getEntriesByType("navigation")[0].loadEventEnd;
    const t0 = performance.now();
    let n = 0;
    for (const name of names) n += zfContent(name).length;
    return { load, read: performance.now() - t0, n };
  }, names);
  await context.close();
  return r;
}

export default async function ({ browser, PAGE, median }) {
  const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
  const build = path.dirname(PAGE);
  const contentDir = path.join(root, "app/library/content");
  const names = readdirSync(contentDir).filter((f) => f.endsWith(".json")).map((f) => f.replace(/\.json$/, ""));
  const raw = names.reduce((s, n) => s + statSync(path.join(contentDir, n + ".json")).size, 0);

  // The same page with compressed blocks.
  const dir = mkdtempSync(path.join(tmpdir(), "zf-bench-content-"));
  const manifest = path.join(dir, "manifest.txt");
  const text = readFileSync(path.join(root, "app/manifest.txt"), "utf8");
  const gzText = text
    .replace(/^(data \* app\/library\/content\/\*\.json)$/m, "$1 gzip")
    .replace(/^js app\/library\/content\.js$/m, "js node_modules/fflate/umd/index.js\njs app/library/content.js");
  if (gzText === text) throw new Error("the manifest's content lines are not as this benchmark expects");
  writeFileSync(manifest, gzText);
  const gz = path.join(dir, "gzip.html");
  execFileSync(path.join(build, "native/zf-assemble"), [root, manifest, path.join(build, "wasm/zfcore.js"), gz]);

  const rows = [];
  const results = {};
  const pages = [["plain JSON", PAGE], ["gzip", gz]];
  const runs = Object.fromEntries(pages.map(([label]) => [label, []]));
  for (let i = 0; i < OPENS; i++)  // interleaved, so that a busy machine weighs on both alike
    for (const [label, file] of pages) runs[label].push(await measure(browser, pathToFileURL(file).href, names));
  for (const [label, file] of pages) {
    const r = runs[label];
    results[label] = { size: statSync(file).size, load: median(r.map((x) => x.load)), read: median(r.map((x) => x.read)),
                       start: median(r.map((x) => x.load + x.read)), n: r[0].n };
  }
  for (const [label, r] of Object.entries(results)) {
    rows.push({ name: `content (${label}): page size`, value: (r.size / 1024).toFixed(0), unit: "KiB", note: `${names.length} tables, ${r.n} entries, ${(raw / 1024).toFixed(0)} KiB as files` });
    rows.push({ name: `content (${label}): page open to load, median of ${OPENS}`, value: r.load.toFixed(1), unit: "ms", note: "" });
    rows.push({ name: `content (${label}): first read of every table`, value: r.read.toFixed(1), unit: "ms", note: "zfContent, decoded once and kept" });
    rows.push({ name: `content (${label}): open to load and every table read`, value: r.start.toFixed(1), unit: "ms", note: "as when the modules read their tables at start" });
  }
  return rows;
}
