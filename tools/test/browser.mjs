// Browser test helpers: the built page in Debian's Chromium through playwright-core, as a user
// opens it (file://, a fresh profile per test), with every page error and request recorded.
import { chromium } from "playwright-core";
import { existsSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

export const PAGE = path.resolve(process.env.ZEFRA_PAGE || "build/ZEFRA-ENGINE.html");
export const PAGE_URL = pathToFileURL(PAGE).href;

export function chromiumPath() {
  const candidates = [process.env.ZEFRA_CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"];
  const found = candidates.find((c) => c && existsSync(c));
  if (!found) throw new Error("Chromium not found: install Debian's chromium or set ZEFRA_CHROMIUM");
  return found;
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-sync", "--disable-gpu"],
  });
}

// Opens the app. Options: hash ("tanks"), storage ({key: text} written before the page's
// scripts run, once), viewport, acceptDownloads, userAgent, init ([function, argument]: a
// script run before the page's own on every load, such as a stand-in for a mobile host).
// Returns {context, page, errors, requests}.
export async function openApp(browser, options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport || { width: 1280, height: 900 },
    acceptDownloads: true,
    hasTouch: !!options.hasTouch,
    permissions: options.permissions || [],
    ...(options.userAgent ? { userAgent: options.userAgent } : {}),
  });
  if (options.init) await context.addInitScript(options.init[0], options.init[1]);
  const errors = [];
  const requests = [];
  context.on("request", (req) => {
    const url = req.url();
    if (url === PAGE_URL || url.startsWith(PAGE_URL + "#") || url.startsWith(PAGE_URL + "?")) return;
    if (url.startsWith("data:") || url.startsWith("blob:") || url === "about:srcdoc" || url === "about:blank") return;
    requests.push(url);
  });
  if (options.storage) {
    // Seeded once, on the first page load of a tab: never on a reload (a reload right after a
    // write must find what the page stored, not the seed again) and never twice in one tab.
    await context.addInitScript((entries) => {
      const nav = performance.getEntriesByType("navigation")[0];
      if (nav && nav.type === "reload") return;
      // A mark in local storage too (outside the app's keys, so no backup or restore touches
      // it): on a busy machine the page after a reload may miss a session storage write made
      // just before it, and its navigation entry may not be there yet.
      if (sessionStorage.getItem("zf-test-seeded") || localStorage.getItem("zf-test-seeded")) return;
      sessionStorage.setItem("zf-test-seeded", "1");
      localStorage.setItem("zf-test-seeded", "1");
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, options.storage);
  }
  const page = await context.newPage();
  page.on("pageerror", (e) => errors.push(String(e && e.stack ? e.stack : e)));
  page.on("console", (msg) => { if (msg.type() === "error") errors.push("console: " + msg.text()); });
  await page.goto(PAGE_URL + (options.hash ? "#" + options.hash : ""), { waitUntil: "load" });
  return { context, page, errors, requests };
}

// Types text into the field with that id key by key, as a user does, after emptying it.
export async function typeInto(page, id, text) {
  await page.click("#" + id);
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Backspace");
  if (text) await page.keyboard.type(text);
}

// The alert dialog's title and text once it is shown; closes it unless keep is set.
export async function readAlert(page, { keep = false } = {}) {
  await page.locator("#zfAlert:not([hidden])").waitFor({ state: "visible", timeout: 5000 });
  const title = await page.locator("#zfAlertT").textContent();
  const text = await page.locator("#zfAlertM").textContent();
  if (!keep) await page.click("#zfAlertOk");
  return { title, text };
}

// Every key of local storage with its text.
export async function storageDump(page) {
  return page.evaluate(() => {
    const out = {};
    for (let i = 0; i < localStorage.length; i++) { const k = localStorage.key(i); if (k !== "zf-test-seeded") out[k] = localStorage.getItem(k); }
    return out;
  });
}

// Types a text key by key into a field, as a user does (the old text selected and replaced).
export async function typeKeys(page, selector, text) {
  const field = page.locator(selector);
  await field.click();
  await field.press("ControlOrMeta+a");
  await field.press("Delete");
  if (text) await field.pressSequentially(text);
}
