// The shell as a user meets it: start page from the address, navigation, drawer, theme,
// text size, and the navigation aids.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, PAGE_URL } from "../../../tools/test/browser.mjs";
import { assembleWith, forRows, openAssembled, removeFixtures } from "./fixture.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const activePage = (page) => page.evaluate(() => ({
  body: document.body.dataset.page,
  active: [...document.querySelectorAll("section.page.active")].map((s) => s.id),
  hash: location.hash,
}));

test("the address fragment chooses the start page; unknown fragments stay home", async () => {
  const cases = [["tanks", "tanks"], ["home", "home"], ["", "home"], ["nosuchpage", "home"], ["settings", "settings"]];
  for (const [hash, expected] of cases) {
    const { context, page, errors } = await openApp(browser, { hash });
    const s = await activePage(page);
    assert.equal(s.body, expected, `#${hash}`);
    assert.deepEqual(s.active, [expected], `#${hash}: exactly one active section`);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test("go replaces the address, so Back leaves the app instead of stepping through pages; a typed fragment switches", async () => {
  const { context, page } = await openApp(browser);
  await page.goto("about:blank");
  await page.goto(PAGE_URL);
  for (const id of ["engine", "fuel", "tanks"]) await page.evaluate((i) => go(i), id);
  assert.equal((await activePage(page)).hash, "#tanks");
  const len = await page.evaluate(() => history.length);
  await page.evaluate(() => go("cii"));
  assert.equal(await page.evaluate(() => history.length), len, "go adds no history entry");
  // Back leaves the app for the page before it, with no stop at the pages visited in between.
  await page.goBack();
  assert.equal(page.url(), "about:blank");
  await page.goForward();
  assert.equal((await activePage(page)).body, "cii", "forward returns to the page last shown");
  await page.evaluate(() => { location.hash = "#pumps"; });
  await page.waitForFunction(() => document.body.dataset.page === "pumps");
  await page.evaluate(() => { location.hash = "#nosuchpage"; });
  await page.waitForTimeout(100);
  assert.equal((await activePage(page)).body, "pumps", "an unlisted fragment is ignored");
  assert.equal(await page.evaluate(() => go("nosuchpage")), "home");
  await context.close();
});

test("drawer: opens on the current page's link, Escape closes and gives focus back, scrim closes, a link navigates", async () => {
  const { context, page } = await openApp(browser, { hash: "fuel" });
  await page.click("#zfBurger");
  assert.equal(await page.getAttribute("#zfDrawer", "aria-hidden"), "false");
  assert.equal(await page.getAttribute("#zfBurger", "aria-expanded"), "true");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.page), "fuel");
  await page.keyboard.press("Escape");
  assert.equal(await page.evaluate(() => document.body.classList.contains("zf-drawer-open")), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), "zfBurger");
  await page.click("#zfBurger");
  await page.mouse.click(1200, 400);  // the scrim, right of the drawer
  assert.equal(await page.getAttribute("#zfDrawer", "aria-hidden"), "true");
  await page.click("#zfBurger");
  await page.waitForTimeout(300);
  await page.click('.zf-link[data-page="cii"]');
  const s = await activePage(page);
  assert.equal(s.body, "cii");
  assert.equal(await page.evaluate(() => document.querySelector('.zf-link.active').dataset.page), "cii");
  assert.equal(await page.getAttribute("#zfDrawer", "aria-hidden"), "true");
  await context.close();
});

test("a page opened from the drawer starts at its top, however the last page was scrolled", async () => {
  const { context, page } = await openApp(browser, { hash: "tools" });
  const openFromDrawer = async (id) => {
    await page.click("#zfBurger");
    await page.waitForTimeout(300);
    await page.click(`.zf-link[data-page="${id}"]`);
    await page.waitForTimeout(100);
    return page.evaluate(() => window.scrollY);
  };
  for (const [from, to] of [["tools", "manual"], ["manual", "tools"]]) {
    assert.equal(await activePage(page).then((s) => s.body), from);
    await page.mouse.move(640, 400);
    for (let i = 0; i < 6; i++) { await page.mouse.wheel(0, 600); await page.waitForTimeout(50); }
    await page.waitForFunction(() => window.scrollY > 1000);
    assert.equal(await openFromDrawer(to), 0, from + " scrolled, then " + to);
  }
  await context.close();
});

test("swipes: from the left edge with enough travel opens, a left swipe closes", async () => {
  const { context, page } = await openApp(browser, { hasTouch: true });
  const swipe = (x0, x1, dy = 0) => page.evaluate(([a, b, d]) => {
    const mk = (x, y) => new Touch({ identifier: 1, target: document.body, clientX: x, clientY: y });
    const s = mk(a, 300), e = mk(b, 300 + d);
    document.dispatchEvent(new TouchEvent("touchstart", { touches: [s], changedTouches: [s], bubbles: true }));
    document.dispatchEvent(new TouchEvent("touchend", { touches: [], changedTouches: [e], bubbles: true }));
    return document.body.classList.contains("zf-drawer-open");
  }, [x0, x1, dy]);
  assert.equal(await swipe(30, 130), false, "starts 30 px from the edge");
  assert.equal(await swipe(10, 70), false, "60 px of travel is not enough");
  assert.equal(await swipe(10, 90, 60), false, "too much vertical travel");
  assert.equal(await swipe(10, 90), true, "10 px from the edge, 80 px of travel");
  assert.equal(await swipe(300, 250), true, "50 px to the left does not close");
  assert.equal(await swipe(300, 230), false, "70 px to the left closes");
  await context.close();
});

test("text size: stored values are clamped, the header button steps through 100, 110, 120, 90", async () => {
  const scale = (page) => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--scale").trim());
  for (const [stored, expected] of [["200", "1.25"], ["abc", "1"], ["95", "0.95"]]) {
    const { context, page } = await openApp(browser, { storage: { zefra_engine_font_scale: stored } });
    assert.equal(await scale(page), expected, `stored ${stored}`);
    await context.close();
  }
  // The button steps from the stored value, whatever set it.
  const ring = [["125", "100"], ["120", "90"], ["90", "100"], ["100", "110"], ["110", "120"], ["95", "100"]];
  await forRows(browser, ring, {}, async (page, [from, to]) => {
    await page.evaluate((v) => localStorage.setItem("zefra_engine_font_scale", v), from);
    await page.click("#zfTextBtn");
    assert.equal(await page.evaluate(() => localStorage.getItem("zefra_engine_font_scale")), to);
    assert.equal(await scale(page), String(Number(to) / 100));
    assert.equal(await page.textContent("#zfToast"), "Text size " + to + "%" + (to === "100" ? " (normal)" : ""));
  });
});

test("theme: the header button switches and stores; the setting survives a reload; the settings card marks it", async () => {
  const { context, page } = await openApp(browser, { hash: "settings" });
  assert.equal(await page.evaluate(() => document.body.classList.contains("day-mode")), false, "night by default");
  await page.click("#zfThemeBtn");
  assert.equal(await page.textContent("#zfToast"), "Day mode");
  assert.equal(await page.evaluate(() => localStorage.getItem("zefra_engine_theme")), "light");
  await page.reload();
  assert.equal(await page.evaluate(() => document.body.classList.contains("day-mode")), true);
  await page.waitForTimeout(700);
  assert.equal(await page.getAttribute('.theme-opt[data-theme="light"]', "aria-pressed"), "true");
  await page.click('.theme-opt[data-theme="dark"]');
  assert.equal(await page.evaluate(() => document.body.classList.contains("day-mode")), false);
  assert.equal(await page.getAttribute('.theme-opt[data-theme="dark"]', "aria-pressed"), "true");
  await context.close();
});

test("Jump to bar: five titled top-level cards get one, four do not, nor a page marked nojump; long headings are cut to 25 characters and an ellipsis", async () => {
  const cards = (count, headings = []) => Array.from({ length: count }, (_, i) =>
    `<article class="card"><h3>${headings[i] || "Card " + i}</h3><article class="card"><h3>Nested</h3></article></article>`).join("");
  const entry = (id, extra = {}) => ({ id, area: "records", group: "Learn", title: id, icon: "T", desc: "d", ...extra });
  const built = assembleWith({
    "app/records/pages.json": JSON.stringify({ pages: [entry("zfTestFour"), entry("zfTestFive"), entry("zfTestNoJump", { nojump: true })] }),
    "app/records/jump.html": `<section class="page" id="zfTestFour">${cards(4)}</section>
<section class="page" id="zfTestFive">${cards(5, ["Fuel consumption per day and", "Short <small>small print</small> NEW"])}</section>
<section class="page" id="zfTestNoJump">${cards(6)}</section>`,
  });
  assert.ok(built.ok, built.stderr);
  const { context, page } = await openAssembled(browser, built.url);
  const bars = await page.evaluate(() => {
    const five = document.querySelector("#zfTestFive nav.zf-jump");
    return {
      four: !!document.querySelector("#zfTestFour nav.zf-jump"),
      noJump: !!document.querySelector("#zfTestNoJump nav.zf-jump"),
      five: five ? [...five.children].map((c) => c.textContent) : null,
      afterGuide: five ? five.previousElementSibling.className : "",
      ids: [...document.querySelectorAll("#zfTestFive > .card")].map((c) => c.id),
    };
  });
  assert.equal(bars.four, false);
  assert.equal(bars.noJump, false);
  assert.deepEqual(bars.five, ["Jump to", "Fuel consumption per day…", "Short", "Card 2", "Card 3", "Card 4"]);
  assert.equal(bars.afterGuide, "module-guide");
  assert.deepEqual(bars.ids, [0, 1, 2, 3, 4].map((i) => "zfTestFive-sec-" + i));
  await context.close();
  removeFixtures();
});

test("phone width: the header keeps the product name on one line on every page; back to top never covers a result", async () => {
  const { context, page, errors } = await openApp(browser, { viewport: { width: 390, height: 800 }, hasTouch: true });
  for (const id of ["home", "noon", "discharge", "tanks", "fuel", "settings"]) {
    await page.evaluate((i) => go(i), id);
    const head = await page.evaluate(() => {
      const name = document.querySelector(".topbar .brand-name");
      const bar = document.querySelector(".topbar");
      return { lines: name.getClientRects().length, nameH: name.getBoundingClientRect().height,
        fontPx: parseFloat(getComputedStyle(name).fontSize), overflow: bar.scrollWidth - bar.clientWidth };
    });
    assert.equal(head.lines, 1, id);
    assert.ok(head.nameH < head.fontPx * 1.8, `${id}: the product name is one line high (${head.nameH} px)`);
    assert.ok(head.overflow <= 0, `${id}: nothing in the header runs past the screen`);
  }
  // A long page with a result box where the button sits, and one without.
  await page.evaluate(() => {
    go("settings");
    const sec = document.getElementById("settings");
    const tall = document.createElement("div");
    tall.id = "tallTest";
    tall.style.height = "3000px";
    const box = document.createElement("div");
    box.className = "result";
    box.id = "resTest";
    box.style.cssText = "display:block;height:2400px";
    box.textContent = "Result text";
    sec.append(tall, box);
  });
  const shown = async () => page.evaluate(() => document.querySelector("button.zf-top").classList.contains("on"));
  await page.evaluate(() => window.scrollTo(0, 2000));
  await page.waitForFunction(() => document.querySelector("button.zf-top").classList.contains("on"));
  await page.evaluate(() => window.scrollTo(0, document.getElementById("resTest").getBoundingClientRect().top + window.scrollY + 600));
  await page.waitForTimeout(400);
  assert.equal(await shown(), false, "over a result box the button steps aside");
  await page.evaluate(() => window.scrollTo(0, 2000));
  await page.waitForFunction(() => document.querySelector("button.zf-top").classList.contains("on"));
  assert.deepEqual(errors, []);
  await context.close();
});
