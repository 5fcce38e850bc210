// The calculation manual through the real page: typed searches, chips, highlighting and opening.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, typeKeys } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const meta = (page, text) => page.locator("#mnMeta", { hasText: text }).waitFor();
const openIds = (page) => page.$$eval("#mnList .mn-entry[open]", (els) => els.map((e) => e.id));
const shownTitles = (page) => page.$$eval("#mnList .mn-entry:not([hidden]) summary b", (els) => els.map((e) => e.textContent));

test("typed searches: equivalents, scoring, opening three or fewer, closing what the search opened", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "manual" });
  await meta(page, "39 calculators · i-type ang hinahanap mo");
  await typeKeys(page, "#mnQ", "krudo");
  await meta(page, "22 calculators ang tugma");
  assert.ok((await page.locator("#mnList mark.mn-hl").count()) > 22);

  await typeKeys(page, "#mnQ", "SFOC");
  await meta(page, "4 calculators ang tugma");
  assert.equal((await shownTitles(page))[0], "SFOC calculator");
  assert.deepEqual(await openIds(page), []);

  // The user opens one entry; the search then opens three; clearing closes only the search's.
  await typeKeys(page, "#mnQ", "");
  await meta(page, "39 calculators");
  await page.click("#mn-cii summary");
  await typeKeys(page, "#mnQ", "Superhéat");
  await meta(page, "3 calculators ang tugma");
  assert.equal((await shownTitles(page))[0], "Refrigeration — superheat & subcooling");
  assert.deepEqual((await openIds(page)).sort(), ["mn-cii", "mn-fault-finder", "mn-refrig", "mn-refrig-air"]);
  assert.equal(await page.locator("#mn-refrig summary mark").textContent(), "superheat");
  await typeKeys(page, "#mnQ", "");
  await meta(page, "39 calculators · i-type ang hinahanap mo");
  assert.deepEqual(await openIds(page), ["mn-cii"]);
  assert.equal(await page.locator("#mnList mark").count(), 0);
  assert.equal((await shownTitles(page))[0], "Shaft power from torque & RPM");

  await page.click('#mnChips button[data-chip="refrig"]');
  await meta(page, "2 calculators ang tugma");
  assert.equal(await page.locator("#mnList .mn-entry:not([hidden])").count(), 2);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("hostile queries stay text: a parenthesis is highlighted as text, markup is never made", async () => {
  const { page, errors } = await openApp(browser, { hash: "manual" });
  const bold = await page.locator("#mnList b").count();
  await typeKeys(page, "#mnQ", "<b>x</b>");
  await meta(page, "0 calculators ang tugma");
  assert.equal(await page.isVisible("#mnNone"), true);
  assert.equal(await page.textContent("#mnNone"), "Walang tugma. Subukan ang ibang salita (hal. fuel, density, pump).");
  await typeKeys(page, "#mnQ", "(");
  await page.locator("#mnMeta", { hasText: /^[1-9]\d* calculators ang tugma$/ }).waitFor();
  assert.equal(await page.isHidden("#mnNone"), true);
  const marks = await page.$$eval("#mnList mark.mn-hl", (ms) => [...new Set(ms.map((m) => m.textContent))]);
  assert.deepEqual(marks, ["("]);
  assert.equal(await page.locator("#mnList b").count(), bold);
  // Text is unchanged once the highlights are removed.
  const before = await page.textContent("#mn-astm54b");
  await typeKeys(page, "#mnQ", "");
  await meta(page, "39 calculators");
  assert.equal(await page.textContent("#mn-astm54b"), before);
  assert.deepEqual(errors, []);
});

test("zfManual opens an entry from anywhere, or searches with a query", async () => {
  const { page, errors } = await openApp(browser, { hash: "home" });
  await page.evaluate(() => zfManual("refrig-air"));
  assert.equal(await page.evaluate(() => zfCurrentPage()), "manual");
  assert.equal(await page.getAttribute("#mn-refrig-air", "open"), "");
  assert.equal(await page.inputValue("#mnQ"), "");
  await page.evaluate(() => zfManual(null, "slip"));
  assert.equal(await page.inputValue("#mnQ"), "slip");
  await meta(page, "2 calculators ang tugma");
  assert.deepEqual(errors, []);
});
