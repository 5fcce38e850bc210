// Every page opens without a page error and without a single request leaving the document; the
// page frame (drawer, heads, guides, home tiles) is made from the page table; a new page needs no
// edit outside its own folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { launch, openApp } from "../../../tools/test/browser.mjs";
import { ROOT, assembleWith, openAssembled, removeFixtures } from "./fixture.mjs";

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

test("the drawer, every page head and guide, the header title and the home tiles come from the page table", async () => {
  const table = JSON.parse(await readFile(path.join(ROOT, "app/shell/pages.json"), "utf8"));
  const browser = await launch();
  try {
    const { page, errors } = await openApp(browser);
    const shown = await page.evaluate(() => {
      const text = (el) => (el ? el.textContent.replace(/\s+/g, " ").trim() : null);
      const out = {};
      for (const id of Object.keys(ZF_NAMES)) {
        const sec = document.getElementById(id);
        const link = document.querySelector(`#zfDrawer .zf-link[data-page="${id}"]`);
        go(id);
        out[id] = {
          name: ZF_NAMES[id], header: text(document.getElementById("zfPageName")),
          group: text(link?.closest(".zf-group")?.querySelector(".zf-group-t")) || "",
          icon: link?.querySelector(".zf-ic svg") ? link.querySelector(".zf-ic").dataset.icon + " " + link.querySelector(".zf-ic path").getAttribute("d")
            : text(link?.querySelector(".zf-ic")), label: text(link?.querySelector("span:last-child")),
          h2: text(sec.querySelector(".sectionhead h2")), p: text(sec.querySelector(".sectionhead p")),
          guide: text(sec.querySelector(".module-guide .guide-body").firstChild),
          summary: text(sec.querySelector(".module-guide summary")),
          mark: !!sec.querySelector(".module-guide summary svg.zf-gi"),
          tile: text(document.querySelector(`#hmGroups .hm-tc[data-tool="${id}"] .hm-name`)),
          jump: sec.hasAttribute("data-zf-nojump"),
          // A page with a step-by-step guide shows it in the block, from what the page is for.
          steps: zfGuideHTML(id) ? sec.querySelectorAll(".module-guide .gd-steps > li").length : 0,
          for: text(sec.querySelector(".module-guide .gd-for")),
        };
      }
      // No mark of the drawer or the home page needs a font for its symbols.
      out.glyphs = [...document.querySelectorAll("#zfDrawer .zf-ic, #home .hm-ic, .module-guide summary")]
        .map((el) => { const c = el.cloneNode(true); c.querySelector("small")?.remove(); return c.textContent; })  // the hint is text
        .filter((t) => /[^\x20-\x7e]/.test(t));
      out.drawerOrder = [...document.querySelectorAll("#zfDrawer .zf-link")].map((l) => l.dataset.page);
      out.tileGroups = [...document.querySelectorAll("#hmGroups .hm-group .hm-gt")].map(text);
      return out;
    });
    const pages = table.pages;
    assert.equal(pages.length, 32);
    assert.deepEqual(shown.glyphs, [], "marks drawn as SVG, never as a font's symbol");
    assert.deepEqual(shown.drawerOrder, pages.map((p) => p.id), "the drawer lists every page in table order");
    for (const p of pages) {
      const s = shown[p.id];
      const clean = (t) => t.replace(/\s+/g, " ").trim();
      assert.deepEqual(
        { name: s.name, header: s.header, group: s.group, icon: s.icon, label: s.label, h2: s.h2, p: s.p, guide: s.guide, summary: s.summary, mark: s.mark, tile: s.tile, jump: s.jump },
        { name: p.title, header: p.id === "home" ? "" : p.title, group: p.group, icon: /^[A-Za-z0-9 ]+$/.test(p.icon) ? p.icon : `${p.icon} ${p.line}`, label: p.label || p.title, h2: p.title,
          p: clean(p.desc), guide: s.steps ? s.for : clean(p.guide || p.desc),
          summary: `How to use ${p.title} Tap to open ${s.steps ? `— ${s.steps} easy steps` : "guide"}`, mark: true,
          tile: p.tile ? p.tile.name || p.label || p.title : null, jump: !!p.nojump },
        p.id);
    }
    // Where the drawer's label and the page title differ on purpose.
    assert.deepEqual(["voyage", "perf", "sim", "maintenance", "history"].map((id) => [shown[id].label, shown[id].name]), [
      ["Voyage Bunker Planner", "Voyage Planner"], ["Engine Performance Analyzer", "Engine Performance"],
      ["Engine Room Simulator", "Engine Simulator"], ["Maintenance (PMS)", "Maintenance"], ["Calculation History", "History"]]);
    assert.equal(pages.filter((p) => p.tile).length, 30, "30 tools on the home page: no tile for home and settings");
    assert.deepEqual(shown.tileGroups, ["Daily work & records", "Bunkering & fuel", "Engine & machinery", "Fault finding & reference", "Learn"]);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("every inline handler of the page, also those drawn by the modules, calls a function the page publishes", async () => {
  const browser = await launch();
  try {
    const { page, errors } = await openApp(browser);
    const missing = await page.evaluate(async () => {
      const seen = new Map();
      const scan = () => {
        for (const el of document.querySelectorAll("*")) {
          for (const a of el.attributes) {
            if (!/^on/.test(a.name)) continue;
            // Every name called at the start of a statement or an argument, not a method (x.f()).
            for (const m of a.value.matchAll(/(^|[^.\w$])([A-Za-z_$][\w$]*)\s*\(/g)) {
              if (!["if", "return", "function", "typeof"].includes(m[2])) seen.set(m[2], `${a.name} of #${el.id || el.tagName.toLowerCase()}`);
            }
          }
        }
      };
      for (const id of Object.keys(ZF_NAMES)) {
        go(id);
        await new Promise((r) => setTimeout(r, 20));
        scan();
      }
      return [...seen].filter(([name]) => typeof window[name] !== "function").map(([name, where]) => `${name} (${where})`);
    });
    assert.deepEqual(missing, []);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("a new page in its own folder, with its page table entry, markup and script, is in the drawer, the head, the home tiles and runs", async () => {
  const built = assembleWith({
    "app/records/pages.json": JSON.stringify({ pages: [{ id: "probe", area: "records", group: "Daily work & records", title: "Probe Log",
      label: "Probe Log (test)", icon: "PL", desc: "Probe readings <kept> here.", guide: "Type a reading and press Log.", tile: { keys: "probe sensor" } }] }),
    "app/records/probe.html": `<section class="page" id="probe">
  <div class="sample-row"><button type="button" class="sample-btn" id="probeSample" onclick="zfSample('probe')">▶ Try sample</button></div>
  <article class="card"><h3>Log a reading</h3><div class="field"><label for="probeQty">Reading (m³)</label><input id="probeQty" type="text" inputmode="decimal"></div>
    <div class="actions"><button type="button" id="probeLog" onclick="probeLog()">Log</button></div><div class="result" id="probeOut"></div></article>
</section>`,
    "app/records/probe.js": `// A fixture module.
(function () {
  "use strict";
  function probeLog() {
    var args = {};
    var msg = zfReadFields(["probeQty"], args);
    if (msg) { alert(msg); return; }
    result("probeOut", "Logged", fmtNum(args.probeQty), "m³");
  }
  zfRegisterSample("probe", { load: function () { $("probeQty").value = "12,5"; probeLog(); } });
  Object.assign(window, { probeLog: probeLog });
})();`,
  });
  assert.ok(built.ok, built.stderr);
  const browser = await launch();
  try {
    const { context, page, errors } = await openAssembled(browser, built.url, { hash: "probe" });
    const s = await page.evaluate(() => ({
      body: document.body.dataset.page,
      link: document.querySelector('#zfDrawer .zf-link[data-page="probe"]')?.textContent,
      group: document.querySelector('#zfDrawer .zf-link[data-page="probe"]')?.closest(".zf-group").querySelector(".zf-group-t").textContent,
      head: document.querySelector("#probe .sectionhead h2").textContent + " | " + document.querySelector("#probe .sectionhead p").textContent,
      buttons: [...document.querySelectorAll("#probe .sectionhead .sample-row button, #probe > .page-ex button")].map((b) => b.id || b.className),
      guide: document.querySelector("#probe .module-guide .guide-body").firstChild.textContent,
      header: document.getElementById("zfPageName").textContent,
      tile: document.querySelector('#hmGroups .hm-tc[data-tool="probe"]')?.textContent,
    }));
    assert.deepEqual(s, { body: "probe", link: "PLProbe Log (test)", group: "Daily work & records", head: "Probe Log | Probe readings <kept> here.",
      buttons: ["howto-btn", "probeSample"], guide: "Type a reading and press Log.", header: "Probe Log", tile: "Probe Log (test)" });
    await page.locator("#probeQty").pressSequentially("850,5 ");
    await page.click("#probeLog");
    assert.match(await page.textContent("#probeOut"), /^Logged850\.5 m³$/);
    await page.click("#probeSample");
    assert.match(await page.textContent("#probeOut"), /^Logged12\.5 m³$/);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await browser.close();
    removeFixtures();
  }
});

test("the assembler refuses a page that brings its own head, a section no page table names, and a page table entry without its title", () => {
  const cases = [
    [{ "app/records/probe.html": '<section class="page" id="maintenance">\n  <div class="sectionhead"><h2>Mine</h2></div>\n</section>' },
      /app\/records\/probe\.html: the sectionhead of a page is made from its page table/],
    [{ "app/records/probe.html": '<section class="page" id="probe"></section>' }, /section "probe" is in no page table/],
    [{ "app/records/pages.json": '{"pages": [{"id": "probe", "area": "records", "group": "Learn", "icon": "P", "desc": "d"}]}' },
      /app\/records\/pages\.json: page probe: "title" is missing/],
    [{ "app/records/pages.json": '{"pages": [{"id": "noon", "area": "records", "group": "Learn", "title": "T", "icon": "P", "desc": "d"}]}' },
      /page noon is in a page table twice/],
  ];
  try {
    for (const [files, message] of cases) {
      const built = assembleWith(files);
      assert.equal(built.ok, false, Object.keys(files).join());
      assert.match(built.stderr, message);
    }
  } finally {
    removeFixtures();
  }
});
