// The page benchmarks, printed as a table. Each module may add app/<area>/bench/*.bench.mjs that
// exports `default async function (ctx)` returning rows [{name, value, unit, note}]; ctx has
// {browser, openApp, PAGE, PAGE_URL, median}.
import { readdirSync, existsSync, statSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launch, openApp, PAGE, PAGE_URL } from "../test/browser.mjs";

export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const files = [path.join(root, "tools/bench/shell.bench.mjs")];
for (const area of readdirSync(path.join(root, "app"))) {
  const dir = path.join(root, "app", area, "bench");
  if (!existsSync(dir) || !statSync(dir).isDirectory()) continue;
  for (const f of readdirSync(dir).sort()) if (f.endsWith(".bench.mjs")) files.push(path.join(dir, f));
}

const browser = await launch();
const rows = [];
try {
  for (const f of files) {
    if (!existsSync(f)) continue;
    const mod = await import(pathToFileURL(f).href);
    try {
      rows.push(...(await mod.default({ browser, openApp, PAGE, PAGE_URL, median })));
    } catch (e) {
      rows.push({ name: path.relative(root, f), value: "failed", unit: "", note: String(e.message || e) });
    }
  }
} finally {
  await browser.close();
}
const w = Math.max(...rows.map((r) => r.name.length), 10);
console.log("| " + "measure".padEnd(w) + " | value | unit | note |");
console.log("|" + "-".repeat(w + 2) + "|---|---|---|");
for (const r of rows) console.log(`| ${r.name.padEnd(w)} | ${r.value} | ${r.unit} | ${r.note || ""} |`);
