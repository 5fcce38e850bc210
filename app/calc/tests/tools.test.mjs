// The engine room tools page through the real page: search, categories, learned marks and the quiz.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, typeKeys, storageDump, readAlert } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = "zefra_engine_tools_learned_v1";
const text = (page, sel) => page.locator(sel).textContent();

test("search, category, and learned marks kept across a reload", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "tools", storage: { [KEY]: "{not json" } });
  assert.match((await readAlert(page)).text, /engine room tools/);  // the damaged marks are kept aside
  assert.equal(await text(page, "#tlProgTxt"), "0 / 118 tools learned");
  assert.equal(await text(page, "#tlCount"), "118 tools");
  await typeKeys(page, "#tlSearch", "liyabe");
  await page.locator("#tlCount", { hasText: /^[5-9] tools$/ }).waitFor();
  assert.match(await text(page, "#tlList .tl-item:first-child summary"), /Combination spanner Liyabe/);
  await typeKeys(page, "#tlSearch", "xyzzy");
  await page.locator("#tlCount", { hasText: "No tool found. Try another word." }).waitFor();
  await typeKeys(page, "#tlSearch", "");
  await page.click('#tlCats button[data-cat="meas"]');
  assert.equal(await text(page, "#tlCount"), "21 tools");
  assert.equal(await text(page, '#tlCats button[data-cat="meas"]'), "Measuring 0/21");

  const first = page.locator("#tlList .tl-item").first();
  await first.locator("summary").click();
  assert.match(await first.locator(".tl-body").textContent(), /Used for.*How to use/);
  await first.locator("input[type=checkbox]").check();
  assert.equal(await text(page, "#tlProgTxt"), "1 / 118 tools learned");
  assert.equal(await text(page, '#tlCats button[data-cat="meas"]'), "Measuring 1/21");
  assert.equal(await first.locator(".tl-tick").isVisible(), true);
  assert.equal(await page.evaluate(() => document.getElementById("tlProgBar").style.width), "1%");
  assert.deepEqual(JSON.parse((await storageDump(page))[KEY]), { "Outside micrometer": 1 });

  await page.reload();
  assert.equal(await text(page, "#tlProgTxt"), "1 / 118 tools learned");
  await typeKeys(page, "#tlSearch", "Outside MICROMETER");
  await page.locator("#tlCount", { hasText: "1 tool" }).waitFor();
  const item = page.locator("#tlList .tl-item").first();
  assert.equal(await item.locator(".tl-tick").isVisible(), true);
  await item.locator("summary").click();
  await item.locator("input[type=checkbox]").uncheck();
  assert.equal(await text(page, "#tlProgTxt"), "0 / 118 tools learned");
  assert.deepEqual(JSON.parse((await storageDump(page))[KEY]), {});

  await page.click("#tools .sample-btn");
  assert.equal(await text(page, "#tlCount"), "21 tools");
  assert.equal(await page.locator("#tlList .tl-item").first().getAttribute("open"), "");
  await page.evaluate(() => zfPageClear("tools"));
  assert.equal(await text(page, "#tlCount"), "118 tools");
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("a quiz in one category: masked names, right and wrong answers, the result and a new round", async () => {
  const { page, errors } = await openApp(browser, { hash: "tools" });
  await page.click('#tlCats button[data-cat="lift"]');
  await page.click("#tlQuizBtn");
  await page.locator("#tlQuiz").waitFor({ state: "visible" });
  // The right option is the tool whose description, with its name masked, is the question.
  const rightIndex = () => page.evaluate(() => {
    const desc = {};
    for (const it of document.querySelectorAll("#tlList .tl-item")) desc[it.querySelector("b").textContent] = it.querySelector("small").textContent;
    const q = document.querySelector("#tlQ p").textContent;
    const re = new RegExp("^" + q.split("▢▢▢").map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")).join(".+?") + "$", "i");
    const opts = [...document.querySelectorAll("#tlOpts button")].map((b) => b.textContent);
    const hits = opts.map((o, i) => (re.test(desc[o]) ? i : -1)).filter((i) => i >= 0);
    return { hits, opts, q };
  });
  let right = 0;
  for (let n = 1; n <= 7; n++) {
    assert.equal(await text(page, "#tlQsub"), `Question ${n} of 7 · score ${right}`);
    assert.match(await text(page, "#tlQ"), /Used for: /);
    const { hits, opts, q } = await rightIndex();
    assert.equal(hits.length, 1, q);
    for (const word of opts[hits[0]].split(/[ ()/&-]/).filter((w) => w.length > 3)) assert.ok(!q.toLowerCase().includes(word.toLowerCase()), q);
    const choose = n <= 5 ? hits[0] : (hits[0] + 1) % 4;
    await page.locator("#tlOpts button").nth(choose).click();
    assert.equal(await page.locator("#tlOpts button:disabled").count(), 4);
    if (n <= 5) {
      right++;
      assert.match(await text(page, "#tlQfb"), /^Correct! /);
    } else {
      assert.equal(await page.locator("#tlQfb b").textContent(), opts[hits[0]]);
      assert.match(await text(page, "#tlQfb"), new RegExp("^Answer: " + opts[hits[0]] + "\\. "));
      assert.equal(await page.locator("#tlOpts button.tl-wrong").count(), 1);
    }
    assert.equal(await text(page, "#tlNext"), n === 7 ? "See result" : "Next");
    await page.click("#tlNext");
  }
  assert.equal(await text(page, "#tlQsub"), "Finished");
  assert.match(await text(page, "#tlQ"), /^5 \/ 7Good — review the tools you missed\.$/);
  await page.click("#tlOpts button");  // Try again
  assert.equal(await text(page, "#tlQsub"), "Question 1 of 7 · score 0");
  await page.click("#tlQuit");
  assert.equal(await page.isHidden("#tlQuiz"), true);
  assert.deepEqual(errors, []);
});
