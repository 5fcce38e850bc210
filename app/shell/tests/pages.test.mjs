// Every page opens without a page error and without a single request leaving the document.
import { test } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp } from "../../../tools/test/browser.mjs";

test("visiting every page makes no network request and raises no page error", async () => {
  const browser = await launch();
  try {
    const { page, errors, requests } = await openApp(browser);
    const ids = await page.evaluate(() => Object.keys(ZF_NAMES));
    assert.equal(ids.length, 32);
    for (const id of ids) {
      const shown = await page.evaluate((i) => go(i), id);
      assert.equal(shown, id);
      const state = await page.evaluate(() => ({
        active: [...document.querySelectorAll("section.page.active")].map((s) => s.id),
        head: !!document.querySelector("section.page.active .sectionhead h2"),
        guide: !!document.querySelector("section.page.active .module-guide"),
      }));
      assert.deepEqual(state.active, [id]);
      assert.ok(state.head && state.guide, `${id} follows the page contract`);
      await page.waitForTimeout(30);
    }
    await page.waitForTimeout(300);
    assert.deepEqual(requests, [], "requests made");
    assert.deepEqual(errors, [], "page errors");
    const csp = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
    assert.match(csp, /default-src 'none'/);
    // The policy holds: a request the page tried would be refused.
    const blocked = await page.evaluate(() => fetch("https://example.com/").then(() => "fetched", () => "refused"));
    assert.equal(blocked, "refused");
  } finally {
    await browser.close();
  }
});
