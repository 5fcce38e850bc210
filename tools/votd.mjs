// Writes app/library/content/votd.json — the verse of the day, one entry per day of a leap year
// from 1 January — from the references in app/library/content/votd-refs.txt (one a line, in day
// order, like "Psalm 121:7–8") and the King James text of Debian's bible-kjv and bible-kjv-text
// (the `bible` program). The verses are quoted exactly as that text has them, verses of a range
// joined by a blank.
//
//   node tools/votd.mjs
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync, renameSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const content = path.join(root, "app/library/content");
const refs = readFileSync(path.join(content, "votd-refs.txt"), "utf8").split("\n").map((l) => l.trim()).filter(Boolean);

const refRe = /^((?:[123] )?[A-Z][a-z]+(?: of [A-Z][a-z]+)?) (\d+):(\d+)(?:–(\d+))?$/;
const wants = refs.map((ref) => {
  const m = refRe.exec(ref);
  if (!m) throw new Error(`not a reference like "Psalm 121:7–8": ${ref}`);
  const from = Number(m[3]), to = m[4] ? Number(m[4]) : from;
  if (to < from) throw new Error(`the range runs backwards: ${ref}`);
  return { ref, spec: `${m[1].replace(/ /g, "")}${m[2]}:${from}${to > from ? "-" + to : ""}`, chapter: Number(m[2]), from, to };
});

const out = execFileSync("bible", ["-f", "-l0", ...wants.map((w) => w.spec)], { encoding: "utf8", maxBuffer: 1 << 24 });
const lines = out.split("\n").filter((l) => l.length);
let at = 0;
const table = wants.map((w) => {
  const parts = [];
  for (let v = w.from; v <= w.to; v++) {
    const m = /^[1-3]?[A-Za-z]+(\d+):(\d+) (.*)$/.exec(lines[at++] || "");
    if (!m || Number(m[1]) !== w.chapter || Number(m[2]) !== v) throw new Error(`${w.ref}: the King James text has no verse ${w.chapter}:${v} (got "${lines[at - 1]}")`);
    parts.push(m[3]);
  }
  return { ref: w.ref, text: parts.join(" ") };
});
if (at !== lines.length) throw new Error("the King James text gave more verses than asked for");

const file = path.join(content, "votd.json");
writeFileSync(file + ".tmp", JSON.stringify(table, null, 1) + "\n");
renameSync(file + ".tmp", file);
console.log(`wrote ${path.relative(root, file)}: ${table.length} verses`);
