// The reference tables as the page reads them: every table file comes back from zfContent
// exactly as written (compressed blocks inflated, UTF-8 intact), once per table.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch, openApp } from "../../../tools/test/browser.mjs";

const contentDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "content");
const tables = readdirSync(contentDir).filter((f) => f.endsWith(".json")).sort();

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test("zfContent gives every table as its file holds it, and [] for a table the page lacks", async () => {
  const { context, page, errors } = await openApp(browser);
  const names = tables.map((f) => f.replace(/\.json$/, ""));
  const got = await page.evaluate((names) => {
    const out = {};
    for (const n of names) out[n] = { value: zfContent(n), again: zfContent(n) === zfContent(n), has: zfContent.has(n) };
    out["-missing-"] = { value: zfContent("nosuchtable"), has: zfContent.has("nosuchtable") };
    out["-blocks-"] = [...document.querySelectorAll('script[id^="zfdata-"]')].map((s) => s.id).sort();
    return out;
  }, names);
  assert.deepEqual(got["-blocks-"], names.map((n) => "zfdata-" + n).sort(), "one block per table file");
  for (const f of tables) {
    const n = f.replace(/\.json$/, "");
    assert.deepEqual(got[n].value, JSON.parse(readFileSync(path.join(contentDir, f), "utf8")), f);
    assert.equal(got[n].again, true, `${f} is decoded once and kept`);
    assert.equal(got[n].has, true, f);
  }
  assert.deepEqual(got["-missing-"], { value: [], has: false });
  assert.deepEqual(errors, []);
  await context.close();
});
