// The page inside the mobile hosts, through stand-in hosts put in place before the page's scripts:
// a recording ZFAndroid object for the Android app; an iPhone or iPad user agent with a recording
// share sheet, print and storage request for iOS. And the desktop, where nothing changes.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { launch, openApp, readAlert, typeKeys } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The Android app's host object: every call recorded in window.zfHostCalls.
function androidHost() {
  const calls = (window.zfHostCalls = []);
  window.ZFAndroid = {};
  for (const m of ["printPage", "printHtml", "share", "copy", "saveFile"]) window.ZFAndroid[m] = (...args) => { calls.push([m, ...args]); };
}

// Safari's share sheet, print and storage request, recorded in window.zfHost. zfHost.outcome
// decides how the share sheet ends: "sent", "cancel" (the user closes it) or "refuse";
// zfHost.files false: the browser cannot share files. opt.platform / opt.touch stand for an iPad
// that presents itself as a Mac.
function iosHost(opt) {
  const h = (window.zfHost = { outcome: "sent", files: true, shares: [], prints: [], persist: 0 });
  if (opt && opt.platform) Object.defineProperty(Navigator.prototype, "platform", { get: () => opt.platform, configurable: true });
  if (opt && opt.touch != null) Object.defineProperty(Navigator.prototype, "maxTouchPoints", { get: () => opt.touch, configurable: true });
  Object.defineProperty(navigator, "canShare", { value: (d) => !(d && d.files) || h.files, configurable: true });
  Object.defineProperty(navigator, "share", {
    configurable: true,
    value: (d) => {
      h.shares.push(d);
      if (h.outcome === "cancel") return Promise.reject(new DOMException("Share canceled", "AbortError"));
      if (h.outcome === "refuse") return Promise.reject(new DOMException("Permission denied", "NotAllowedError"));
      return Promise.resolve();
    },
  });
  window.print = () => { h.prints.push({ at: Date.now(), title: document.title, printing: document.documentElement.classList.contains("zf-printing") }); };
  if (navigator.storage) Object.defineProperty(navigator.storage, "persist", { value: () => { h.persist++; return Promise.reject(new Error("refused")); }, configurable: true });
}

const IPHONE = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1";
const IPAD = "Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Mobile/15E148 Safari/604.1";
const IPOD = "Mozilla/5.0 (iPod touch; CPU iPhone OS 12_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/12.1 Mobile/15E148 Safari/604.1";
const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15";

const HISTORY = JSON.stringify([{ date: "12/20/2026, 08:00:00", name: "Ø Pump — head", value: "42.5 m" }]);
const calls = (page, method) => page.evaluate((m) => window.zfHostCalls.filter((c) => !m || c[0] === m), method);
const text64 = (b64) => Buffer.from(b64, "base64").toString("utf8");
// The report preview's sandbox refusing the report's script is the sandbox at work, not a fault.
const faults = (errors) => errors.filter((e) => !/Blocked script execution in 'about:srcdoc'/.test(e));

test("which adapter starts: iPhone, iPad, iPod, an iPad as a Mac; not a Mac, not the desktop; the Android host wins", async () => {
  const rows = [
    { label: "desktop Chromium", expect: undefined },
    { label: "iPhone", userAgent: IPHONE, init: [iosHost], expect: "ios" },
    { label: "iPad", userAgent: IPAD, init: [iosHost], expect: "ios" },
    { label: "iPod", userAgent: IPOD, init: [iosHost], expect: "ios" },
    { label: "iPad as a Mac", userAgent: MAC, init: [iosHost, { platform: "MacIntel", touch: 5 }], expect: "ios" },
    { label: "a Mac", userAgent: MAC, init: [iosHost, { platform: "MacIntel", touch: 0 }], expect: undefined },
    { label: "Android host with an iPhone agent", userAgent: IPHONE, init: [androidHost], expect: "android" },
  ];
  for (const row of rows) {
    const { context, page, errors } = await openApp(browser, { userAgent: row.userAgent, init: row.init });
    const got = await page.evaluate(() => ({
      native: window.zfNative, print: typeof window.zfNativePrint, back: typeof window.zfAndroidBack,
      ios: document.documentElement.classList.contains("zf-ios"), persist: window.zfHost ? window.zfHost.persist : 0,
    }));
    assert.deepEqual(got, {
      native: row.expect, print: row.expect ? "function" : "undefined", back: row.expect === "android" ? "function" : "undefined",
      ios: row.expect === "ios", persist: row.expect === "ios" ? 1 : 0,
    }, row.label);
    // A refused storage request is no error of the page.
    assert.deepEqual(errors, [], row.label);
    await context.close();
  }
});

test("Android: Export backup is one saveFile with the backup's name, type and content, and no download of the browser's own", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "settings", storage: { zefra_engine_history: HISTORY }, init: [androidHost] });
  const downloads = [];
  page.on("download", (d) => downloads.push(d));
  await page.click("#setExport");
  await page.waitForFunction(() => window.zfHostCalls.some((c) => c[0] === "saveFile"));
  // The page releases the link after 1.5 s: a second save of the same link would have come by now.
  await page.waitForTimeout(1800);
  const saves = await calls(page, "saveFile");
  assert.equal(saves.length, 1);
  const [, name, type, b64] = saves[0];
  assert.match(name, /^ZEFRA-ENGINE-Backup-\d{4}-\d\d-\d\d\.json$/);
  assert.equal(type, "application/json");
  const backup = JSON.parse(text64(b64));
  assert.equal(backup.type, "full-backup");
  assert.equal(backup.data.zefra_engine_history, HISTORY);
  assert.equal(downloads.length, 0);
  assert.equal(await page.textContent("#zfToast"), "Backup file downloaded.");
  assert.deepEqual(errors, []);
  await context.close();
});

test("Android: download links clicked by the user or by code, in the document or not, each saved once", async () => {
  const { context, page, errors } = await openApp(browser, { init: [androidHost] });
  const downloads = [];
  page.on("download", (d) => downloads.push(d));
  const rows = [
    { label: "data address, URL-encoded, clicked by the user", how: "user", name: "rob.csv",
      href: "data:text/csv;charset=utf-8,Tank%2CROB%0ANo.3%20P%2C812.5%20%C2%B0C", expect: ["rob.csv", "text/csv", "Tank,ROB\nNo.3 P,812.5 °C"] },
    { label: "data address in base64, no download name", how: "user", name: "",
      href: "data:application/json;base64," + Buffer.from('{"t":"Ø"}').toString("base64"), expect: ["zefra-file", "application/json", '{"t":"Ø"}'] },
    { label: "in-memory file, link outside the document clicked by code", how: "code", blob: ["Sounding 82,5 cm", "text/plain"], name: "sheet.txt",
      expect: ["sheet.txt", "text/plain", "Sounding 82,5 cm"] },
    { label: "in-memory file, link in the document clicked by code", how: "code-in", blob: ["−1.5 m trim", ""], name: "trim.txt",
      expect: ["trim.txt", "", "−1.5 m trim"] },
    { label: "a released in-memory file", how: "code", blob: ["gone", "text/plain"], revoke: true, name: "old.txt", alert: "Could not save the file." },
    { label: "a data address that cannot be decoded", how: "user", name: "bad.txt", href: "data:text/plain,%E0%A4%A", alert: "Could not read the file to save it." },
  ];
  for (const row of rows) {
    await page.evaluate(() => { window.zfHostCalls.length = 0; });
    await page.evaluate((r) => {
      const a = document.createElement("a");
      a.id = "zfTestLink";
      a.textContent = "Save";
      a.download = r.name;
      a.href = r.href || URL.createObjectURL(new Blob([r.blob[0]], { type: r.blob[1] }));
      if (r.revoke) URL.revokeObjectURL(a.href);
      a.style.cssText = "position:fixed;top:80px;left:20px;z-index:99999;background:#fff;padding:8px";
      if (r.how !== "code") document.body.appendChild(a);
      if (r.how !== "user") a.click();
    }, row);
    if (row.how === "user") await page.click("#zfTestLink");
    if (row.alert) {
      assert.equal((await readAlert(page)).text, row.alert, row.label);
      assert.deepEqual(await calls(page), [], row.label);
    } else {
      await page.waitForFunction(() => window.zfHostCalls.length > 0);
      await page.waitForTimeout(100);
      const got = await calls(page);
      assert.equal(got.length, 1, row.label);
      assert.deepEqual([got[0][0], got[0][1], got[0][2], text64(got[0][3])], ["saveFile", ...row.expect], row.label);
    }
    await page.evaluate(() => { const a = document.getElementById("zfTestLink"); if (a) a.remove(); });
  }
  assert.equal(downloads.length, 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test("Android: the page's print, a written window, zfNativePrint and the report window print through the host", async () => {
  const { context, page, errors } = await openApp(browser, { init: [androidHost] });
  const rows = [
    { label: "the page's print", run: () => { window.print(); }, expect: ["printPage", "ZEFRA ENGINE | Marine Engineering Toolkit"] },
    { label: "the page's print without a title", run: () => { const t = document.title; document.title = ""; window.print(); document.title = t; }, expect: ["printPage", "ZEFRA ENGINE"] },
    { label: "a window written and printed", run: () => { const w = window.open("", "_blank"); w.document.write("<h1>ROB</h1>"); w.document.writeln("<p>812.5 t</p>"); w.document.close(); w.print(); },
      expect: ["printHtml", "<h1>ROB</h1><p>812.5 t</p>\n", "ZEFRA ENGINE"] },
    { label: "zfNativePrint with a name", run: () => window.zfNativePrint("<p>x</p>", "Fuel report"), expect: ["printHtml", "<p>x</p>", "Fuel report"], answer: true },
    { label: "zfNativePrint without either", run: () => window.zfNativePrint(), expect: ["printHtml", "", "ZEFRA ENGINE"], answer: true },
  ];
  for (const row of rows) {
    await page.evaluate(() => { window.zfHostCalls.length = 0; });
    const answer = await page.evaluate(`(${row.run})()`);
    assert.deepEqual(await calls(page), [row.expect], row.label);
    if ("answer" in row) assert.equal(answer, row.answer, row.label);
  }
  await page.evaluate(() => { window.zfHostCalls.length = 0; zfReport({ title: "Bunker receipt", file: "ZEFRA-bunker-receipt", html: "<p>Received 812.5 t</p>" }); });
  await page.click("#rpPrint");
  const printed = await calls(page);
  assert.equal(printed.length, 1);
  assert.equal(printed[0][0], "printHtml");
  assert.match(printed[0][1], /^<!DOCTYPE html>.*<p>Received 812\.5 t<\/p>/s);
  assert.equal(printed[0][2], "ZEFRA-bunker-receipt");
  assert.deepEqual(errors, []);
  await context.close();
});

test("Android: share and clipboard go to the host, reading the clipboard is refused", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "settings", init: [androidHost] });
  const got = await page.evaluate(async () => {
    const out = {};
    out.full = await navigator.share({ title: "Noon report", text: "Noon 20 Dec", url: "https://example.org/r" });
    out.plain = await navigator.share({ text: "Noon 20 Dec" });
    await navigator.clipboard.writeText("ROB 812.5 t");
    out.read = await navigator.clipboard.readText().then(() => "read", (e) => e.message);
    return out;
  });
  assert.deepEqual(got, { full: undefined, plain: undefined, read: "not available" });
  assert.deepEqual(await calls(page), [["share", "Noon 20 Dec\nhttps://example.org/r", "Noon report"], ["share", "Noon 20 Dec", ""], ["copy", "ROB 812.5 t"]]);

  // The app's own copy button, as a user uses it.
  await page.evaluate(() => { window.zfHostCalls.length = 0; });
  await typeKeys(page, "#feedbackText", "Tank 3 reads 82,5 cm");
  await page.click("button[onclick='copyFeedback()']");
  assert.equal((await readAlert(page)).text, "Feedback copied. You can send it to ZEFRA support.");
  const copies = await calls(page);
  assert.equal(copies.length, 1);
  assert.equal(copies[0][0], "copy");
  assert.match(copies[0][1], /^ZEFRA ENGINE feedback\n\nTank 3 reads 82,5 cm\n/);
  assert.deepEqual(errors, []);
  await context.close();
});

test("Android back key: the alert, then the confirm (answered no), the report window, the drawer, then home; on home it is the host's", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "settings", init: [androidHost] });
  await page.evaluate(() => {
    window.scrollTo(0, 400);
    toggleDrawer(true);
    zfReport({ title: "Probe", html: "<p>x</p>" });
    window.zfTestAnswer = "open";
    zfConfirm({ text: "Delete the record?" }).then((yes) => { window.zfTestAnswer = yes; });
    zfAlert("Enter the sounding in cm, for example 82.5.");
  });
  const state = () => page.evaluate(() => ({
    alert: !document.getElementById("zfAlert").hidden, confirm: !document.querySelector(".cf-ov").hidden,
    answer: window.zfTestAnswer, report: !document.querySelector(".rp-ov").hidden,
    drawer: document.body.classList.contains("zf-drawer-open"), page: zfCurrentPage(),
  }));
  const steps = [
    [true, { alert: false, confirm: true, answer: "open", report: true, drawer: true, page: "settings" }],
    [true, { alert: false, confirm: false, answer: false, report: true, drawer: true, page: "settings" }],
    [true, { alert: false, confirm: false, answer: false, report: false, drawer: true, page: "settings" }],
    [true, { alert: false, confirm: false, answer: false, report: false, drawer: false, page: "settings" }],
    [true, { alert: false, confirm: false, answer: false, report: false, drawer: false, page: "home" }],
    [false, { alert: false, confirm: false, answer: false, report: false, drawer: false, page: "home" }],
  ];
  for (const [i, [handled, after]] of steps.entries()) {
    assert.equal(await page.evaluate(() => zfAndroidBack()), handled, "press " + (i + 1));
    assert.deepEqual(await state(), after, "press " + (i + 1));
  }
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test("iOS: a download goes to the share sheet; sent, cancelled, refused, and files not shareable", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "settings", userAgent: IPHONE, init: [iosHost], storage: { zefra_engine_history: HISTORY } });
  const downloads = [];
  page.on("download", (d) => downloads.push(d));
  const exportAs = async (outcome, files = true) => {
    await page.evaluate(([o, f]) => { zfHost.outcome = o; zfHost.files = f; zfHost.shares.length = 0; zfToast(""); }, [outcome, files]);
    await page.click("#setExport");
    await page.waitForTimeout(200);
  };

  await exportAs("sent");
  const shared = await page.evaluate(async () => {
    const s = zfHost.shares;
    return { count: s.length, title: s[0].title, files: s[0].files.length, name: s[0].files[0].name, type: s[0].files[0].type, text: await s[0].files[0].text() };
  });
  assert.equal(shared.count, 1);
  assert.match(shared.name, /^ZEFRA-ENGINE-Backup-\d{4}-\d\d-\d\d\.json$/);
  assert.deepEqual({ ...shared, text: undefined }, { count: 1, title: shared.name, files: 1, name: shared.name, type: "application/json", text: undefined });
  assert.equal(JSON.parse(shared.text).data.zefra_engine_history, HISTORY);
  assert.equal(await page.textContent("#zfToast"), "Backup file downloaded.");
  // The backup is counted as made only when the file went: a closed or refused sheet keeps the
  // time of the backup before, and the reminder counts on from it.
  const lastBackup = () => page.evaluate(() => localStorage.getItem("zefra_engine_lastbackup_v1"));
  const sentAt = await lastBackup();
  assert.ok(sentAt);
  await page.evaluate(() => localStorage.setItem("zefra_engine_lastbackup_v1", "1700000000000"));

  await exportAs("cancel");
  assert.equal(await page.evaluate(() => zfHost.shares.length), 1);
  assert.equal(await page.isVisible("#zfAlert"), false);
  assert.doesNotMatch(await page.textContent("#zfToast"), /Saved \/ sent|Backup file downloaded/);
  assert.equal(await lastBackup(), "1700000000000");

  await exportAs("refuse");
  assert.equal((await readAlert(page)).text, "Could not save the file (Permission denied). Try again, or use Export backup in Settings.");
  assert.equal(await lastBackup(), "1700000000000");
  assert.equal(downloads.length, 0);

  // Where the browser cannot share files the link works as usual.
  const [download] = await Promise.all([page.waitForEvent("download"), exportAs("sent", false)]);
  assert.equal(download.suggestedFilename(), shared.name);
  assert.equal(await page.evaluate(() => zfHost.shares.length), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

// A report with its own style rules (one inside a media query) and markup that would run a script
// if it ran anywhere.
const REPORT = {
  title: "Bunker receipt", file: "ZEFRA-bunker-receipt",
  html: '<h2>Figures</h2><div class="kv"><div><b>Before</b>401.2 t</div><div><b>After</b>1,213.7 t</div><div><b>Received</b>812.5 t</div></div>' +
    '<img src="data:," onerror="window.zfTestRan = 1"><script>window.zfTestRan = 2</script><style>.kv b{color:rgb(1, 2, 3)}</style>',
};

test("iOS: a report prints from a block of the page with its style rules kept inside it, then the page comes back", async () => {
  // Narrower than the report's media query: a rule inside it would change the grid if kept.
  const { context, page, errors } = await openApp(browser, { userAgent: IPHONE, init: [iosHost], hasTouch: true, viewport: { width: 600, height: 900 } });
  const appH2 = () => page.evaluate(() => getComputedStyle(document.querySelector("section.page h2")).borderLeftWidth);
  const before = { title: await page.title(), h2: await appH2() };
  await page.evaluate((r) => zfReport(r), REPORT);
  await page.click("#rpPrint");
  await page.waitForFunction(() => zfHost.prints.length === 1);
  const during = await page.evaluate(() => {
    const area = document.getElementById("zfPrintArea");
    const css = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      print: zfHost.prints[0], area: css("#zfPrintArea").display, main: css("#zfMain").display, report: css(".rp-ov").display, top: css("header.topbar").display,
      h2: css("#zfPrintArea h2").borderLeftWidth, font: css("#zfPrintArea").fontSize, sizing: css("#zfPrintArea").boxSizing,
      columns: css("#zfPrintArea .kv").gridTemplateColumns.split(" ").length, label: css("#zfPrintArea .kv b").color,
      received: area.querySelector(".kv > div:last-child").textContent, scripts: area.querySelectorAll("script, style, [onerror]").length, ran: window.zfTestRan,
    };
  });
  assert.deepEqual({ ...during, print: { ...during.print, at: 0 } }, {
    print: { at: 0, title: "ZEFRA-bunker-receipt", printing: true }, area: "block", main: "none", report: "none", top: "none",
    h2: "4px", font: "12.5px", sizing: "border-box", columns: 3, label: "rgb(1, 2, 3)", received: "Received812.5 t", scripts: 0, ran: undefined,
  });
  assert.equal(await appH2(), before.h2, "the report's rules reach nothing outside the block");

  // The browser says printing is over: class and title back.
  await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
  assert.deepEqual(await page.evaluate(() => [document.documentElement.className.includes("zf-printing"), document.title]), [false, before.title]);
  assert.equal(await page.isVisible("#zfPrintArea"), false);

  // Without that notice, the first touch more than 1.5 s after printing started ends it; the
  // block and its style of the previous print are replaced, not added to.
  await page.click("#rpPrint");
  await page.waitForFunction(() => zfHost.prints.length === 2);
  const early = await page.evaluate(() => Date.now() - zfHost.prints[1].at);
  await page.touchscreen.tap(300, 300);
  if (early < 1000) assert.equal(await page.evaluate(() => document.documentElement.classList.contains("zf-printing")), true, "a touch right after printing started");
  await page.waitForTimeout(1600);
  await page.touchscreen.tap(300, 300);
  assert.deepEqual(await page.evaluate(() => [document.documentElement.classList.contains("zf-printing"), document.title,
    document.querySelectorAll("#zfPrintArea").length, document.querySelectorAll("#zfPrintCss").length]), [false, before.title, 1, 1]);
  assert.deepEqual(faults(errors), []);
  await context.close();
});

test("where the host cannot print the report, it is downloaded instead (iOS through the share sheet; the desktop's download)", async () => {
  const ios = await openApp(browser, { userAgent: IPHONE, init: [iosHost] });
  await ios.page.evaluate((r) => {
    DOMParser.prototype.parseFromString = () => { throw new Error("no parser"); };
    zfReport(r);
  }, REPORT);
  const title = await ios.page.title();
  await ios.page.click("#rpPrint");
  await ios.page.waitForFunction(() => zfHost.shares.length === 1);
  assert.deepEqual(await ios.page.evaluate(() => ({ name: zfHost.shares[0].files[0].name, type: zfHost.shares[0].files[0].type, prints: zfHost.prints.length })),
    { name: "ZEFRA-bunker-receipt.html", type: "text/html", prints: 0 });
  assert.deepEqual(await ios.page.evaluate(() => [document.documentElement.classList.contains("zf-printing"), document.title]), [false, title]);
  await ios.context.close();

  const desk = await openApp(browser);
  await desk.page.evaluate((r) => { window.zfNativePrint = () => false; zfReport(r); }, REPORT);
  const [download] = await Promise.all([desk.page.waitForEvent("download"), desk.page.click("#rpPrint")]);
  assert.equal(download.suggestedFilename(), "ZEFRA-bunker-receipt.html");
  assert.match(await readFile(await download.path(), "utf8"), /812\.5 t/);
  assert.equal(await desk.page.textContent("#zfToast"), "Report downloaded — open it and print or share.");
  assert.deepEqual(faults(desk.errors), []);
  await desk.context.close();
});
