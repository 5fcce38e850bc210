// Help through the real page: the search and its count, "? How to use" opening a page's
// tutorial, "Show me ›" on an element of another page inside a closed block, and every guide
// step pointing at an element of its page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test("help search: tutorials and questions shown by what they hold, groups without hits hidden, the count", async () => {
  const { page, errors } = await openApp(browser, { hash: "help" });
  const rows = [
    ["backup", (r) => r.mods.includes("start") && r.mods.includes("settings") && r.questions === 3],
    ["sulzer", (r) => r.mods.join() === "makerlib" && r.groups.join() === "Reference" && r.count === "1 result"],
    ["xyzzy", (r) => r.mods.length === 0 && r.groups.length === 0 && r.count === "0 results"],
    ["", (r) => r.mods.length === 30 && r.questions === 7 && r.count === ""],
  ];
  for (const [query, ok] of rows) {
    await page.locator("#helpSearch").fill("");
    if (query) await page.locator("#helpSearch").pressSequentially(query);
    else await page.locator("#helpSearch").dispatchEvent("input");
    const r = await page.evaluate(() => ({
      mods: [...document.querySelectorAll("#helpModules .help-mod:not([hidden])")].map((d) => d.dataset.id),
      groups: [...document.querySelectorAll("#helpModules .help-group:not([hidden]) .help-gt")].map((g) => g.textContent),
      questions: document.querySelectorAll("#helpFaq .help-q:not([hidden])").length,
      count: document.getElementById("helpCount").textContent,
    }));
    assert.ok(ok(r), `${query}: ${JSON.stringify(r)}`);
    if (query) assert.equal(r.count, `${r.mods.length + r.questions} result${r.mods.length + r.questions === 1 ? "" : "s"}`);
  }
  assert.deepEqual(errors, []);
});

test("? How to use on the tank page opens its tutorial with the tank guide; Show me opens a closed block on another page", async () => {
  const { page, errors } = await openApp(browser, { hash: "tanks" });
  await page.click("#tanks .howto-btn");
  await page.locator("#help-tanks[open]").waitFor();
  assert.equal(await page.evaluate(() => document.body.dataset.page), "help");
  assert.equal(await page.locator("#help-tanks .gd-show").count(), 6);
  // The page's own "How to use" block holds the same guide.
  assert.equal(await page.textContent("#tanks .module-guide summary small"), "Tap to open — 6 easy steps");

  // The vessel field of the fuel analysis sits in its closed details block.
  await page.fill("#helpSearch", "fuel analysis");
  await page.locator("#help-fuelan > summary").click();
  await page.locator('#help-fuelan .gd-show[data-gsel="#faShip"]').click();
  await page.locator("#faShip.gd-hl").waitFor();
  assert.equal(await page.evaluate(() => document.body.dataset.page), "fuelan");
  assert.equal(await page.evaluate(() => document.getElementById("faDetails").open), true);
  const top = await page.evaluate(() => document.getElementById("faShip").getBoundingClientRect().top - document.querySelector(".topbar").getBoundingClientRect().bottom);
  assert.ok(Math.abs(top - 16) <= 2, `16 px below the header, was ${top}`);
  await page.locator("#faShip.gd-hl").waitFor({ state: "detached", timeout: 5000 });

  // A selector that matches nothing, or is not a selector at all, answers no and does nothing.
  assert.deepEqual(await page.evaluate(() => [zfGuideShow("noon", "#nrNoSuchField"), zfGuideShow("noon", "##bad["), document.body.dataset.page]),
    [false, false, "fuelan"]);
  assert.deepEqual(errors, []);
});

test("every guide step points at an element of its page (pages still to be built are listed)", async () => {
  const { page, errors } = await openApp(browser, { hash: "help" });
  const r = await page.evaluate(() => {
    const missing = [], waiting = new Set();
    for (const b of document.querySelectorAll("#helpModules .gd-show")) {
      const id = b.dataset.gpage, sel = b.dataset.gsel;
      const sec = id === "start" ? document : document.getElementById(id);
      if (id !== "start" && (!sec || sec.hasAttribute("data-zf-pending"))) { waiting.add(id); continue; }
      let found = null;
      try { found = (id === "start" ? document : sec).querySelector(sel); } catch (e) { found = null; }
      if (!found) missing.push(id + " " + sel);
    }
    return { missing, waiting: [...waiting] };
  });
  if (r.waiting.length) console.log("guides waiting for their page:", r.waiting.join(", "));
  assert.deepEqual(r.missing, []);
  assert.deepEqual(errors, []);
});
