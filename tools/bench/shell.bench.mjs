// Page start, page switch and the cost of a core call.
import { writeFileSync, statSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const OPENS = 7;

async function openTime(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url, { waitUntil: "load" });
  const ms = await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
  await context.close();
  return ms;
}

export default async function ({ browser, openApp, PAGE, PAGE_URL, median }) {
  const rows = [];
  // An inert document of the same size: text only, no scripts or styles.
  const size = statSync(PAGE).size;
  const dir = mkdtempSync(path.join(tmpdir(), "zf-bench-"));
  const inert = path.join(dir, "inert.html");
  const para = "<p>" + "Main engine lubricating oil inlet pressure 4.6 bar. ".repeat(40) + "</p>\n";
  let body = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>inert</title></head><body>\n";
  while (body.length < size - para.length) body += para;
  body += "x".repeat(Math.max(0, size - body.length - 16)) + "</body></html>";
  writeFileSync(inert, body);
  const app = [], ref = [];
  for (let i = 0; i < OPENS; i++) {
    app.push(await openTime(browser, PAGE_URL));
    ref.push(await openTime(browser, pathToFileURL(inert).href));
  }
  const a = median(app), r = median(ref);
  rows.push({ name: "page open to load (median of " + OPENS + " cold opens)", value: a.toFixed(1), unit: "ms", note: `page ${(size / 1024).toFixed(0)} KiB` });
  rows.push({ name: "inert HTML of the same size", value: r.toFixed(1), unit: "ms", note: "" });
  rows.push({ name: "ratio page / inert", value: (a / r).toFixed(2), unit: "×", note: "" });

  const { context, page } = await openApp(browser);
  const times = await page.evaluate(async () => {
    const out = [];
    for (const id of Object.keys(ZF_NAMES)) {
      const t0 = performance.now();
      go(id);
      const t1 = performance.now();
      document.body.offsetHeight;  // the style and layout the switch leaves to the next frame
      out.push([id, t1 - t0, performance.now() - t1]);
      await new Promise((r) => setTimeout(r, 0));
    }
    return out;
  });
  const ms = times.map((t) => t[1]);
  const worst = times.reduce((w, t) => (t[1] > w[1] ? t : w));
  const heavy = times.reduce((w, t) => (t[2] > w[2] ? t : w));
  rows.push({ name: "go to a page (median over all 32)", value: median(ms).toFixed(3), unit: "ms", note: "" });
  rows.push({ name: "go to a page (worst)", value: worst[1].toFixed(3), unit: "ms", note: worst[0] });
  rows.push({ name: "style and layout of the page shown (median / worst)", value: median(times.map((t) => t[2])).toFixed(1) + " / " + heavy[2].toFixed(1), unit: "ms", note: heavy[0] + "; done in the next frame, not in go" });
  // The reference pages draw their list just after the page is shown: from the switch to the
  // drawn list, on a fresh page whose tables the core has not been handed yet.
  const lists = { dictionary: "dictionaryList", alarms: "alarmList", technical: "technicalList", trouble: "faultList", makerlib: "mkList" };
  const firstDraw = [];
  for (const [id, box] of Object.entries(lists)) {
    const fresh = await openApp(browser);
    firstDraw.push([id, await fresh.page.evaluate(async ([id, box]) => {
      const t0 = performance.now();
      go(id);
      while (!document.getElementById(box).children.length) await new Promise((r) => setTimeout(r, 1));
      return performance.now() - t0;
    }, [id, box])]);
    await fresh.context.close();
  }
  const slow = firstDraw.reduce((w, t) => (t[1] > w[1] ? t : w));
  rows.push({ name: "reference page shown to its list drawn, fresh page (worst)", value: slow[1].toFixed(1), unit: "ms", note: slow[0] + "; the core reads the table first" });
  const call = await page.evaluate(() => {
    const N = 20000;
    for (let i = 0; i < 2000; i++) zfCore.call("fmtNum", { x: i });
    let t0 = performance.now();
    for (let i = 0; i < N; i++) zfCore.call("setNumberStyle", { group: ",", decimal: "." });
    const small = (performance.now() - t0) / N * 1000;
    t0 = performance.now();
    for (let i = 0; i < N; i++) fmtNum(i * 1.1);
    const fmt = (performance.now() - t0) / N * 1000;
    return { small, fmt };
  });
  const big = await page.evaluate(() => {
    const list = [];
    for (let i = 0; i < 30000; i++) list.push({ s: i * 1.5, v: i + ".25", t: [1, 2, 3.5] });
    const args = { text: "12", more: list };
    const out = [];
    for (let k = 0; k < 5; k++) { const t0 = performance.now(); zfCore.call("readNumber", args); out.push(performance.now() - t0); }
    return { ms: out.sort((a, b) => a - b)[2], kb: JSON.stringify(args).length / 1024 };
  });
  rows.push({ name: "zfCore.call with a large argument object", value: big.ms.toFixed(1), unit: "ms", note: `${big.kb.toFixed(0)} KiB of JSON, decoded and checked for depth` });
  rows.push({ name: "zfCore.call round trip (small command)", value: call.small.toFixed(2), unit: "µs", note: "JSON in and out" });
  rows.push({ name: "fmtNum in the page (direct core export)", value: call.fmt.toFixed(2), unit: "µs", note: "" });
  await context.close();
  return rows;
}
