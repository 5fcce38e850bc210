// The reference pages as a user uses them: typed searches, the category and type filters, paging,
// expanding entries, a maker's document links, hostile queries, and the verse of the day on fixed
// dates, across a summer-time change and over midnight.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, PAGE_URL } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const HOSTILE = `<img src=x onerror="window.__hit=1">"'&amp;`;

async function typeInto(page, selector, text) {
  await page.fill(selector, "");
  await page.locator(selector).pressSequentially(text);
}
const count = (page, id) => page.textContent("#" + id);

test("dictionary: a term first for its own name, a category paged thirty at a time, no match, clear", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "dictionary" });
  await typeInto(page, "#dictSearch", "TBN");
  const terms = await page.$$eval("#dictionaryList .dict-entry h3", (hs) => hs.map((h) => h.textContent));
  assert.equal(terms[0], "TBN");
  const rank = (t) => (t.toLowerCase() === "tbn" ? 0 : t.toLowerCase().startsWith("tbn") ? 1 : t.toLowerCase().includes("tbn") ? 2 : 3);
  assert.deepEqual(terms.map(rank), terms.map(rank).sort(), "the term, then terms beginning with it, then the rest");
  await page.fill("#dictSearch", "");
  await page.selectOption("#dictCategory", "Lubrication Systems");
  assert.equal(await count(page, "dictCount"), "Showing 30 of 140 matching terms · 1540 total terms");
  await page.click("#dictMore");
  assert.equal(await page.locator("#dictionaryList .dict-entry").count(), 60);
  for (let i = 0; i < 3; i++) await page.click("#dictMore");
  assert.equal(await page.locator("#dictionaryList .dict-entry").count(), 140);
  assert.equal(await page.isHidden("#dictMore"), true);
  assert.deepEqual(await page.$$eval("#dictionaryList .chip", (c) => [...new Set(c.map((x) => x.textContent))]), ["Lubrication Systems"]);
  // Typing starts again from the first page.
  await typeInto(page, "#dictSearch", "oil");
  assert.match(await count(page, "dictCount"), /^Showing 30 of \d+ matching terms · 1540 total terms$/);
  await typeInto(page, "#dictSearch", HOSTILE);
  assert.equal(await page.textContent("#dictionaryList .dict-empty"), "No matching terms found. Try another keyword or category.");
  assert.equal(await page.isHidden("#dictMore"), true);
  await page.click("#dictionary .lib-clear");
  assert.equal(await page.inputValue("#dictSearch"), "");
  assert.equal(await page.inputValue("#dictCategory"), "");
  assert.equal(await count(page, "dictCount"), "Showing 30 of 1540 matching terms · 1540 total terms");
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  assert.deepEqual(errors, []);
  await context.close();
});

test("alarms: the severity is searched, title matches first; technical profiles open; hostile text stays text", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "alarms" });
  assert.equal(await page.locator("#alarmCategory option").count(), 16);
  await typeInto(page, "#alarmSearch", "critical");
  while (await page.isVisible("#alarmMore")) await page.click("#alarmMore");
  assert.equal(await page.locator("#alarmList .chip.sev-critical").count(), 27);
  await typeInto(page, "#alarmSearch", "oil mist");
  const firstTitle = await page.textContent("#alarmList .dict-entry h3");
  assert.match(firstTitle.toLowerCase(), /oil mist/);
  const entry = await page.textContent("#alarmList .dict-entry");
  assert.match(entry, /What it indicates:.*Possible contributing factors:.*Safe initial checks:.*Response and escalation:/s);

  await page.evaluate(() => go("technical"));
  assert.equal(await count(page, "techCount"), "Showing 20 of 54 matching profiles · 54 total profiles");
  assert.equal(await page.locator("#techCategory option").count(), 54);
  await typeInto(page, "#techSearch", "purifier");
  await page.click("#technicalList .dict-entry summary");
  const profile = await page.textContent("#technicalList .dict-entry details");
  for (const h of ["Operating principle", "Major components", "Watchkeeping focus", "Maintenance focus", "Safety considerations", "Maker / Chief Engineer consultation"])
    assert.ok(profile.includes(h), h);
  await typeInto(page, "#techSearch", HOSTILE);
  assert.equal(await page.textContent("#technicalList .dict-empty"), "No matching equipment profiles. Try another keyword or category.");
  assert.equal(await page.locator("#technical img").count(), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test("troubleshooting: 25 guides a page, a longer list never shrinks, a query shows every match", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "trouble" });
  const visible = () => page.locator("#faultList > details.fault:not([hidden])").count();
  assert.equal(await count(page, "faultCount"), "Showing 25 of 222 guides · tap a guide to open");
  assert.equal(await page.textContent("#faultMore"), "Show more guides (197 more)");
  await page.click("#faultMore");
  await page.click("#faultMore");
  assert.equal(await visible(), 75);
  // A keystroke that leaves the query blank starts from the first page; the next tap grows it.
  await page.locator("#faultSearch").pressSequentially(" ");
  assert.equal(await visible(), 25);
  let shown = 25;
  for (let taps = 0; await page.isVisible("#faultMore"); taps++) {
    await page.click("#faultMore");
    const now = await visible();
    assert.ok(now > shown, `the list grows (${shown} → ${now})`);
    shown = now;
    assert.ok(taps < 8);
  }
  assert.equal(shown, 222);
  assert.equal(await count(page, "faultCount"), "Showing 222 of 222 guides · tap a guide to open");

  await typeInto(page, "#faultSearch", "black smoke");
  const texts = await page.$$eval("#faultList > details.fault:not([hidden])", (ds) => ds.map((d) => d.textContent.toLowerCase()));
  assert.ok(texts.length > 1);
  assert.ok(texts.every((t) => t.includes("black smoke")));
  assert.equal(await count(page, "faultCount"), `Showing ${texts.length} of 222 guides`);
  assert.equal(await page.isHidden("#faultMore"), true);
  const all = await page.$$eval("#faultList > details.fault", (ds) => ds.filter((d) => d.textContent.toLowerCase().includes("black smoke")).length);
  assert.equal(all, texts.length, "no guide holding the phrase is hidden");
  await page.click("#faultList > details.fault:not([hidden]) summary");
  assert.match(await page.textContent("#faultList > details.fault[open]"), /Possible|Symptoms/);

  await typeInto(page, "#faultSearch", HOSTILE);
  assert.equal(await count(page, "faultCount"), "Showing 0 of 222 guides");
  assert.equal(await visible(), 0);
  assert.equal(await page.getAttribute("#faultList", "data-expanded500"), "yes");
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  assert.deepEqual(errors, []);
  await context.close();
});

test("troubleshooting: a search finds guides not drawn yet; guides drawn later keep to the search", async () => {
  // The page's idle time is held, so that the guides are drawn only when the test lets it run.
  const init = () => {
    window.__idle = [];
    window.requestIdleCallback = (fn) => window.__idle.push(fn);
  };
  const { context, page, errors } = await openApp(browser, { hash: "trouble", init: [init] });
  const made = () => page.locator("#faultList > details.fault").count();
  await page.waitForFunction(() => document.querySelectorAll("#faultList > details.fault").length === 25);
  const last = await page.evaluate(() => zfContent("trouble")[40].title);
  await page.fill("#faultSearch", last);  // pasted: one search, not one per typed letter
  const shown = () => page.$$eval("#faultList > details.fault:not([hidden])", (ds) => ds.map((d) => d.querySelector(".fault-t").textContent));
  assert.ok((await shown()).includes(last), "the guide is drawn for the search");
  assert.ok((await made()) < 222);
  await page.evaluate(() => { while (window.__idle.length) window.__idle.shift()({ didTimeout: false, timeRemaining: () => 50 }); });
  assert.equal(await made(), 222);
  const after = await shown();
  assert.ok(after.includes(last));
  assert.equal(`Showing ${after.length} of 222 guides`, (await count(page, "faultCount")).replace(/ ·.*/, ""));
  assert.deepEqual(errors, []);
  await context.close();
});

test("maker library: former names, models and types; document links open outside with no referrer", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "makerlib" });
  const names = () => page.$$eval("#mkList .mk-card summary b", (bs) => bs.map((b) => b.textContent));
  assert.equal(await count(page, "mkCount"), "12 of 12 makers");
  await typeInto(page, "#mkSearch", "Sulzer");
  assert.deepEqual(await names(), ["WinGD"]);
  await page.click('#mkCats button[data-type="Turbocharger"]');
  assert.deepEqual(await names(), []);
  assert.equal(await page.textContent("#mkList .dict-empty"), "No maker found. Try another name or model.");
  await page.click('#mkCats button[data-type=""]');
  await typeInto(page, "#mkSearch", "dk-20");
  assert.deepEqual(await names(), ["Daihatsu Diesel"]);
  await page.fill("#mkSearch", "");
  await page.locator("#mkSearch").pressSequentially("wartsila");
  assert.ok((await names()).includes("Wärtsilä"));
  await page.fill("#mkSearch", "");
  await page.dispatchEvent("#mkSearch", "input");
  await page.click('#mkCats button[data-type="Separator & auxiliary"]');
  assert.equal(await count(page, "mkCount"), "3 of 12 makers");
  assert.deepEqual(await page.$$eval("#mkCats .on", (b) => b.map((x) => x.textContent)), ["Separator & auxiliary"]);
  await page.click('#mkCats button[data-type=""]');
  await page.click("#mkList .mk-card summary");
  const links = await page.$$eval("#mkList .mk-card[open] a.mk-doc", (as) => as.map((a) => ({ href: a.getAttribute("href"), target: a.target, rel: a.rel, text: a.textContent })));
  assert.equal(links.length, 4);
  for (const l of links) {
    assert.match(l.href, /^https:\/\//);
    assert.equal(l.target, "_blank");
    assert.equal(l.rel, "noopener noreferrer");
    assert.match(l.text, /^ ?Needs internet.+ ↗/);
  }
  // A maker without documents says where to get them.
  await typeInto(page, "#mkSearch", "Daihatsu");
  await page.click("#mkList .mk-card summary");
  assert.match(await page.textContent("#mkList .mk-card[open]"), /Manuals are supplied with the ship/);
  assert.deepEqual(errors, []);
  await context.close();
});

// The verse box on a page opened at a given moment (written with its offset) in a given zone.
async function openAt(time, timezoneId = "Europe/London", permissions = []) {
  const context = await browser.newContext({ timezoneId, permissions });
  await context.clock.install({ time });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(PAGE_URL, { waitUntil: "load" });
  const index = () => page.evaluate(() => Number(document.getElementById("votd").getAttribute("data-index")));
  return { context, page, errors, index };
}

test("the verse of the day: one entry per calendar date, 29 February its own, unmoved by summer time, redrawn after midnight", async () => {
  const votd = JSON.parse(await (await import("node:fs/promises")).readFile(new URL("../content/votd.json", import.meta.url), "utf8"));
  const cases = [
    ["2025-03-01T09:00:00Z", 60], ["2028-03-01T09:00:00Z", 60], ["2028-02-29T23:30:00Z", 59], ["2027-02-28T12:00:00Z", 58],
    ["2025-01-01T00:00:30Z", 0], ["2024-12-31T23:59:00Z", 365],
    // The night summer time begins (01:00 becomes 02:00 in London) and ends, either side of the change.
    ["2025-03-30T00:30:00+00:00", 89], ["2025-03-30T23:30:00+01:00", 89], ["2025-10-26T00:30:00+01:00", 299], ["2025-10-26T23:45:00+00:00", 299],
  ];
  for (const [time, i] of cases) {
    const { context, page, errors, index } = await openAt(time);
    assert.equal(await index(), i, time);
    const box = await page.evaluate(() => {
      const b = document.getElementById("votd");
      return { after: b.previousElementSibling.className, label: b.getAttribute("aria-label"), text: b.querySelector(".votd-text").textContent,
        cite: b.querySelector("cite").textContent, count: zfVotd.count, table: ZF_VOTD.length };
    });
    assert.deepEqual(box, { after: "hm-hero", label: "Duzad Ivizi ze Ruz, verse of the day", text: `\u201C${votd[i].text}\u201D`,
      cite: `${votd[i].ref} KJV`, count: 366, table: 366 }, time);
    assert.deepEqual(errors, []);
    await context.close();
  }
  // In another zone the same local dates give the same verses.
  const tokyo = await openAt("2028-02-29T08:00:00+09:00", "Asia/Tokyo");
  assert.equal(await tokyo.index(), 59);
  await tokyo.context.close();

  // Left open over midnight: the next day's verse within a few seconds.
  const { context, page, index } = await openAt("2025-02-28T23:59:50Z");
  assert.equal(await index(), 58);
  await page.clock.runFor(20000);
  assert.equal(await index(), 60, "the day after 28 February 2025 is 1 March");
  await context.close();
});

test("the verse is copied as “text” — reference (KJV)", async () => {
  const { context, page, errors } = await openAt("2028-02-29T10:00:00Z", "Europe/London", ["clipboard-read", "clipboard-write"]);
  const v = await page.evaluate(() => ZF_VOTD[59]);
  await page.click("#votd .votd-copy");
  await page.waitForFunction(() => document.querySelector("#votd .votd-copy").textContent === "Copied");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `\u201C${v.text}\u201D \u2014 ${v.ref} (KJV)`);
  assert.equal(await page.getAttribute("#votd .votd-copy", "aria-label"), "Copy the verse");
  await page.clock.runFor(1700);
  assert.equal(await page.textContent("#votd .votd-copy"), "Copy");
  assert.deepEqual(errors, []);
  await context.close();
});
