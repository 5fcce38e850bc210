// The page's bridge to the core: long texts (a stored log, a backup) reach the core character for
// character in any script, whether they fit the room first made for them or not.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test("long texts reach the core as written, in any script", async () => {
  const { page, errors } = await openApp(browser, { hash: "orb" });
  const rows = [
    { title: "Sludge burned in incinerator", items: 300 },
    { title: "Schlamm verbrannt — Tank Ø 2", items: 300 },
    { title: "🛢️ oil to shore, 廃油 陸揚げ", items: 300 },
    // Three bytes for each character: more than the first room, copied the other way.
    { title: "廃油".repeat(4000), items: 1 },
  ];
  const out = await page.evaluate((rows) => rows.map(({ title, items }) => {
    const log = Array.from({ length: items }, (_, i) => ({ id: "o" + i, date: "2026-12-20", title,
      entries: [{ date: "2026-12-20", code: "C", lines: [["12.3", title]] }] }));
    const text = JSON.stringify(log);
    const held = zfCore.callText("orbLoad", text);
    const drawn = zfCore.call("orbLog", { held: held.held, shown: 1, setup: {} });
    const sent = zfCore.call("orbLog", { log, setup: {} });
    return { length: text.length, skip: held.skip, count: drawn.count, held: drawn.html.split(title).length - 1,
      sent: sent.html.split(title).length - 1 };
  }), rows);
  out.forEach((r, i) => {
    assert.ok(r.length > 4096, `row ${i} is a long text`);
    assert.deepEqual(r.skip, [], `row ${i}: every item read`);
    assert.match(r.count, new RegExp("^" + rows[i].items + " entries"));
    assert.equal(r.held, 2, `row ${i}: the title and its line drawn from the text handed over`);
    assert.equal(r.sent, 2 * rows[i].items, `row ${i}: the same inside the arguments`);
  });
  assert.deepEqual(errors, []);
});
