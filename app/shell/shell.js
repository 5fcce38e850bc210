// The page shell: page table, navigation, drawer, theme, text size, number and result helpers.
// Runs right after the core script, before any module.
(function () {
  "use strict";

  // Settings of the product, in one place.
  var ZF_PRODUCT = {
    name: "ZEFRA ENGINE",
    developer: "ZEFRA",
    supportEmail: "support@zefra-engine.example",
    website: "https://zefra-engine.example"
  };

  // Page id -> title, from the page table the assembler writes (app/shell/pages.json).
  var ZF_NAMES = (function () {
    var names = {}, table = { pages: [] };
    try { table = JSON.parse(document.getElementById("zfPageTable").textContent); } catch (e) { /* no pages: home only */ }
    (table.pages || []).forEach(function (p) { names[p.id] = p.title; });
    return names;
  })();

  var ZF_KEY_THEME = "zefra_engine_theme";
  var ZF_KEY_FONT = "zefra_engine_font_scale";
  var ZF_TEXT_RING = [100, 110, 120, 90];

  // The element with this id (every page script uses this one).
  function $(id) { return document.getElementById(id); }

  function zfLsGet(key) { try { return localStorage.getItem(key); } catch (e) { return null; } }
  function zfLsSet(key, value) { try { localStorage.setItem(key, value); return true; } catch (e) { return false; } }

  // ---- Hooks that modules add: run after a page is shown (a module's own redraw on showing, such
  // as fitting a map). zfOnShow("*", fn) runs for every page.
  var zfShowHooks = {};
  function zfOnShow(id, fn) { (zfShowHooks[id] = zfShowHooks[id] || []).push(fn); }
  function zfRunHooks(list, id) {
    (list || []).forEach(function (fn) { try { fn(id); } catch (e) { if (window.console) console.error(e); } });
  }
  // Runs fn once the page as it stands has been painted: a page's first drawing of a long list
  // follows its head and fields instead of holding back the switch (a hidden window paints no
  // frame, so a timer stands in).
  function zfAfterPaint(fn) {
    var done = false, run = function () {
      if (done) return;
      done = true;
      try { fn(); } catch (e) { if (window.console) console.error(e); }
    };
    if (window.requestAnimationFrame) requestAnimationFrame(function () { setTimeout(run, 0); });
    setTimeout(run, 100);
  }
  // Calls a function of a module that may not be on this page; skipped when absent.
  // Scrolls a card to the top of the screen; its scroll-margin-top keeps it below the sticky
  // header and Jump to bar. Cards are laid out only when they come near the screen, so the ones
  // passed on the way change height: once the scroll comes to rest the card is set in place
  // again, unless the user has scrolled on their own meanwhile.
  function zfScrollToCard(card) {
    if (!card) return;
    for (var p = card.parentElement; p; p = p.parentElement) if (p.tagName === "DETAILS") p.open = true;
    var inputs = ["wheel", "touchstart", "keydown", "mousedown"], timer = 0;
    var stop = function () {
      clearTimeout(timer);
      window.removeEventListener("scrollend", settle);
      inputs.forEach(function (e) { window.removeEventListener(e, stop, true); });
    };
    var settle = function () { stop(); card.scrollIntoView({ block: "start" }); };
    window.addEventListener("scrollend", settle);
    inputs.forEach(function (e) { window.addEventListener(e, stop, { capture: true, passive: true }); });
    timer = setTimeout(stop, 3000);
    card.scrollIntoView({ behavior: "smooth", block: "start" });
  }

  function zfMaybe(name) {
    var fn = window[name];
    if (typeof fn !== "function") return undefined;
    try { return fn.apply(null, Array.prototype.slice.call(arguments, 1)); } catch (e) { if (window.console) console.error(e); }
    return undefined;
  }

  // ---- Navigation
  var zfScrolledTo = 0;
  window.addEventListener("scroll", function () { zfScrolledTo = window.scrollY; }, { passive: true });
  function go(id) {
    id = String(id == null ? "" : id);
    if (!id || !document.getElementById(id) || !ZF_NAMES[id]) id = "home";
    var sections = document.querySelectorAll("section.page");
    for (var i = 0; i < sections.length; i++) sections[i].classList.toggle("active", sections[i].id === id);
    var links = document.querySelectorAll(".zf-link[data-page], nav.nav [data-page]");
    for (var j = 0; j < links.length; j++) links[j].classList.toggle("active", links[j].getAttribute("data-page") === id);
    document.body.setAttribute("data-page", id);
    var pn = document.getElementById("zfPageName");
    if (pn) pn.textContent = id === "home" ? "" : ZF_NAMES[id];
    toggleDrawer(false);
    try { history.replaceState(null, "", "#" + id); } catch (e) { /* a framed page: navigation still works */ }
    if (id === "history") zfMaybe("renderHistory");
    // A new page starts at its top. Reading window.scrollY here would lay out the page being
    // shown inside the switch, so the position is the one the last scroll event saw; a jump to
    // (0, 0) needs no layout (a smooth scroll would measure the page before its first frame).
    if (zfScrolledTo) { zfScrolledTo = 0; window.scrollTo(0, 0); }
    if (id === "settings") { zfRefreshAppearance(); zfMaybe("zfRefreshDataInfo"); }
    if (id === "home") zfMaybe("zfBackupRemind");
    if (id === "settings") zfMaybe("zfRefreshBackupLine");
    zfRunHooks(zfShowHooks[id], id);
    zfRunHooks(zfShowHooks["*"], id);
    zfMaybe("zfSyncPills");
    return id;
  }

  function zfCurrentPage() { return document.body.getAttribute("data-page") || "home"; }

  // ---- Drawer
  var zfDrawerOpen = false;
  function toggleDrawer(open) {
    open = !!open;
    var was = zfDrawerOpen;
    zfDrawerOpen = open;
    var drawer = document.getElementById("zfDrawer");
    var burger = document.getElementById("zfBurger");
    document.body.classList.toggle("zf-drawer-open", open);
    if (drawer) drawer.setAttribute("aria-hidden", open ? "false" : "true");
    if (burger) burger.setAttribute("aria-expanded", open ? "true" : "false");
    if (open && drawer) {
      var target = drawer.querySelector(".zf-link.active") || drawer.querySelector(".zf-link");
      if (target) target.focus();
    } else if (was && burger) {
      try { burger.focus({ preventScroll: true }); } catch (e) { burger.focus(); }
    }
  }

  // ---- Theme
  function setTheme(theme) {
    var light = theme === "light";
    document.body.classList.toggle("day-mode", light);
    zfLsSet(ZF_KEY_THEME, light ? "light" : "dark");
    var d = document.getElementById("darkModeBtn"), l = document.getElementById("lightModeBtn");
    if (d) d.classList.toggle("active", !light);
    if (l) l.classList.toggle("active", light);
  }
  function zfSetTheme(theme) { setTheme(theme); zfRefreshAppearance(); }
  function zfToggleTheme() {
    var next = document.body.classList.contains("day-mode") ? "dark" : "light";
    zfSetTheme(next);
    zfMaybe("zfToast", next === "dark" ? "Night mode" : "Day mode");
  }

  // ---- Text size
  function zfUpdateTop() {
    var bar = document.querySelector("header.topbar");
    var scale = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--scale")) || 1;
    if (!bar) return;
    var h = bar.getBoundingClientRect().height;
    // getBoundingClientRect of a zoomed body already includes the zoom factor.
    document.documentElement.style.setProperty("--zf-top", (h / scale).toFixed(2) + "px");
  }
  function setFontScale(value) {
    var v = Number(value);
    if (!isFinite(v) || String(value).trim() === "") v = 100;
    v = Math.min(125, Math.max(90, v));
    document.documentElement.style.setProperty("--scale", String(v / 100));
    zfLsSet(ZF_KEY_FONT, String(v));
    var label = document.getElementById("fontScaleLabel");
    if (label) label.textContent = v + "%";
    var slider = document.getElementById("fontScale");
    var rounded = Math.round(v / 100 * 100);
    if (slider && Number(slider.value) !== rounded) slider.value = String(rounded);
    zfUpdateTop();
    return v;
  }
  function zfCycleText() {
    var stored = Number(zfLsGet(ZF_KEY_FONT) || 100);
    var at = ZF_TEXT_RING.indexOf(stored);
    var next = at < 0 ? 100 : ZF_TEXT_RING[(at + 1) % ZF_TEXT_RING.length];
    setFontScale(next);
    var slider = document.getElementById("fontScale");
    if (slider) slider.value = String(next);
    var preview = document.getElementById("fontScalePreview");
    if (preview) preview.style.fontSize = (15 * next / 100) + "px";
    zfMaybe("zfToast", "Text size " + next + "%" + (next === 100 ? " (normal)" : ""));
  }

  // ---- Settings: appearance, feedback, about
  function zfRefreshAppearance() {
    var theme = document.body.classList.contains("day-mode") ? "light" : "dark";
    var opts = document.querySelectorAll(".theme-opt[data-theme]");
    for (var i = 0; i < opts.length; i++) {
      var on = opts[i].getAttribute("data-theme") === theme;
      opts[i].classList.toggle("on", on);
      opts[i].setAttribute("aria-pressed", on ? "true" : "false");
    }
    var v = Number(zfLsGet(ZF_KEY_FONT) || 100);
    if (!isFinite(v)) v = 100;
    v = Math.min(125, Math.max(90, v));
    var slider = document.getElementById("fontScale");
    if (slider) slider.value = String(v);
    var label = document.getElementById("fontScaleLabel");
    if (label) label.textContent = v + "%";
    var preview = document.getElementById("fontScalePreview");
    if (preview) preview.style.fontSize = (15 * v / 100) + "px";
  }
  function zfFeedbackMessage() {
    var box = document.getElementById("feedbackText");
    return box ? box.value : "";
  }
  function copyFeedback() {
    var msg = zfFeedbackMessage();
    if (!msg.trim()) { alert("Please enter your feedback first."); return; }
    var text = "ZEFRA ENGINE feedback\n\n" + msg + "\n\nDevice / version: " + navigator.userAgent + "\nApp version: " + ZF_VERSION;
    var fallback = function () { alert(text); };
    try {
      if (!navigator.clipboard || !navigator.clipboard.writeText) { fallback(); return; }
      navigator.clipboard.writeText(text).then(function () {
        alert("Feedback copied. You can send it to ZEFRA support.");
      }, fallback);
    } catch (e) { fallback(); }
  }
  function zfMailFeedback() {
    var msg = zfFeedbackMessage();
    if (!msg.trim()) { alert("Please enter your feedback first."); return; }
    var href = "mailto:" + ZF_PRODUCT.supportEmail + "?subject=" + encodeURIComponent("ZEFRA ENGINE feedback") +
      "&body=" + encodeURIComponent(msg + "\n\n— App version " + ZF_VERSION);
    window.location.href = href;
  }
  function zfFillAbout() {
    var set = function (id, text, href) {
      var el = document.getElementById(id);
      if (!el) return;
      if (href) { el.textContent = ""; var a = document.createElement("a"); a.href = href; a.textContent = text; a.rel = "noopener"; el.appendChild(a); }
      else el.textContent = text;
    };
    set("abDeveloper", ZF_PRODUCT.developer);
    set("abSupport", ZF_PRODUCT.supportEmail, "mailto:" + ZF_PRODUCT.supportEmail);
    set("abWebsite", ZF_PRODUCT.website.replace(/^https?:\/\//, ""), ZF_PRODUCT.website);
    var credit = document.getElementById("zfCredit");
    if (credit) credit.textContent = "Developed by " + ZF_PRODUCT.developer + " · " + ZF_PRODUCT.website.replace(/^https?:\/\//, "");
  }

  // ---- Number and result helpers used by every calculator
  // ---- Typed numbers. Every number field is a text field (inputmode="decimal") read by the core's
  // one reader in the field's kind: data-num="decimal" (measurements: "0,975" is 0.975), "grouped"
  // (tonnages, distances, counts: "60,045" is 60045) or "either" (the default: both, and "1,500"
  // refused as ambiguous). A blank is no value; a text that cannot be read is refused with a
  // message that names the field — never read as 0 or as another number.
  function zfFieldLabel(el) {
    var lab = el.id ? document.querySelector('label[for="' + el.id + '"]') : null;
    var text = lab ? lab.textContent : el.getAttribute("aria-label") || el.getAttribute("title") || el.id || "This field";
    return String(text).replace(/\s+/g, " ").trim();
  }
  // {value: number or null when blank, message: "" or the refusal}.
  function zfFieldNum(input) {
    var el = typeof input === "string" ? document.getElementById(input) : input;
    if (!el) return { value: null, message: "" };
    var text = String(el.value == null ? "" : el.value);
    var kind = el.getAttribute("data-num") || "either";
    var r = zfCore.read(text, kind);
    if (r.status === "empty") return { value: null, message: "" };
    if (r.status === "number") return { value: r.value, message: "" };
    var a = zfCore.call("readNumber", { text: text, kind: kind, field: zfFieldLabel(el),
      example: el.getAttribute("data-example") || el.getAttribute("placeholder") || "12.5" });
    return { value: null, message: a.ok ? "This field could not be read." : a.message };
  }
  // Shows the core's refusal of a field's text under the field, or removes it ("" or none): for
  // pages that check as the user types rather than when a button is pressed.
  function zfFieldMessage(input, message) {
    var el = typeof input === "string" ? document.getElementById(input) : input;
    if (!el || !el.parentNode) return;
    var box = el.parentNode.querySelector("small.zf-fieldmsg");
    el.classList.toggle("zf-field-bad", !!message);
    if (!message) { if (box) box.remove(); return; }
    if (!box) {
      box = document.createElement("small");
      box.className = "zf-fieldmsg";
      box.setAttribute("role", "alert");
      el.parentNode.appendChild(box);
    }
    box.textContent = message;
  }
  // Reads the fields `ids` into args (blank → null). Returns the first refusal, "" when all read.
  function zfReadFields(ids, args) {
    var first = "";
    (ids || []).forEach(function (id) {
      var r = zfFieldNum(id);
      args[id] = r.value;
      if (r.message && !first) first = r.message;
    });
    return first;
  }
  // The number in a field, NaN when blank or not readable (for display-only uses; a calculation
  // reads its fields with zfReadFields and refuses what cannot be read).
  function n(id) {
    var r = zfFieldNum(id);
    return r.value == null ? NaN : r.value;
  }
  function validNonnegative() {
    for (var i = 0; i < arguments.length; i++) {
      var v = arguments[i];
      if (typeof v !== "number" || !isFinite(v) || v < 0) return false;
    }
    return true;
  }
  // General display of a number (see the core's fmtNum).
  function fmtNum(x) {
    if (typeof x !== "number") x = Number(x);
    return zfCore.fmt(0, x, 0, 0);
  }
  // Fixed decimals with en-US grouping, as toLocaleString('en-US', {min, max}) writes them.
  function zfFixed(x, digits, maxDigits) {
    if (typeof x !== "number" || !isFinite(x)) return "—";
    return zfCore.fmt(2, x, digits, maxDigits == null ? digits : maxDigits);
  }
  function esc(value) {
    return String(value == null ? "" : value).replace(/&/g, "&amp;").replace(/</g, "&lt;")
      .replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
  }
  // Fills and shows a result box. Label and note are markup (fixed texts, or escaped by the caller).
  function result(id, label, value, unit, note) {
    var box = document.getElementById(id);
    if (!box) return;
    box.style.display = "block";
    box.innerHTML = label + '<br><span class="value">' + esc(value) + (unit ? " " + esc(unit) : "") + "</span>" +
      (note ? "<small>" + note + "</small>" : "");
  }

  // ---- Start: stored settings, navigation clicks, address, keys and gestures
  (function zfShellStart() {
    document.body.setAttribute("data-page", "home");
    setTheme(zfLsGet(ZF_KEY_THEME) === "light" ? "light" : "dark");
    var storedScale = zfLsGet(ZF_KEY_FONT);
    setFontScale(storedScale == null ? 100 : storedScale);

    document.addEventListener("click", function (ev) {
      var t = ev.target && ev.target.closest ? ev.target.closest("[data-page], [data-go]") : null;
      if (!t) return;
      if (t.matches(".zf-link[data-page], nav.nav [data-page]")) { go(t.getAttribute("data-page")); return; }
      if (t.hasAttribute("data-go") && t.zfGoBound) { ev.preventDefault(); go(t.getAttribute("data-go")); }
    });
    var bindGo = function () {
      var els = document.querySelectorAll("[data-go]");
      for (var i = 0; i < els.length; i++) els[i].zfGoBound = true;
    };
    bindGo();

    var burger = document.getElementById("zfBurger");
    if (burger) burger.addEventListener("click", function () { toggleDrawer(!zfDrawerOpen); });
    var scrim = document.getElementById("zfDrawerScrim");
    if (scrim) scrim.addEventListener("click", function () { toggleDrawer(false); });
    var close = document.getElementById("zfDrawerClose");
    if (close) close.addEventListener("click", function () { toggleDrawer(false); });
    document.addEventListener("keydown", function (ev) {
      if (ev.key === "Escape" && zfDrawerOpen) toggleDrawer(false);
    });

    window.addEventListener("hashchange", function () {
      var id = (location.hash || "").replace(/^#/, "");
      if (Object.prototype.hasOwnProperty.call(ZF_NAMES, id) && id !== zfCurrentPage()) go(id);
    });

    // Swipe from the left edge opens the drawer; a swipe to the left closes it.
    var sx = 0, sy = 0, tracking = false;
    document.addEventListener("touchstart", function (ev) {
      if (!ev.touches || ev.touches.length !== 1) { tracking = false; return; }
      sx = ev.touches[0].clientX; sy = ev.touches[0].clientY; tracking = true;
    }, { passive: true });
    document.addEventListener("touchend", function (ev) {
      if (!tracking) return;
      tracking = false;
      var t = ev.changedTouches && ev.changedTouches[0];
      if (!t) return;
      var dx = t.clientX - sx, dy = Math.abs(t.clientY - sy);
      if (!zfDrawerOpen && sx <= 24 && dx > 70 && dy < 50) toggleDrawer(true);
      else if (zfDrawerOpen && dx < -60 && dy < 50) toggleDrawer(false);
    }, { passive: true });

    zfUpdateTop();
    setTimeout(zfUpdateTop, 300);
    var ready = function () { zfFillAbout(); setTimeout(zfRefreshAppearance, 600); };
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", ready); else ready();
    window.addEventListener("load", zfUpdateTop);
    window.addEventListener("resize", zfUpdateTop);
    // The device's number grouping for "locale" displays.
    try {
      var parts = (12345.6).toLocaleString(undefined, { minimumFractionDigits: 1 }).replace(/\d/g, "");
      zfCore.call("setNumberStyle", { group: parts.length > 1 ? parts.charAt(0) : "", decimal: parts.charAt(parts.length - 1) || "." });
    } catch (e) { /* en-US stays */ }
  })();

  Object.assign(window, {
    ZF_NAMES: ZF_NAMES, $: $, go: go, toggleDrawer: toggleDrawer, setTheme: setTheme,
    zfSetTheme: zfSetTheme, zfToggleTheme: zfToggleTheme, setFontScale: setFontScale,
    zfCycleText: zfCycleText, copyFeedback: copyFeedback, zfMailFeedback: zfMailFeedback,
    zfOnShow: zfOnShow, zfAfterPaint: zfAfterPaint, zfMaybe: zfMaybe, zfScrollToCard: zfScrollToCard, zfCurrentPage: zfCurrentPage, zfFieldNum: zfFieldNum,
    zfReadFields: zfReadFields, zfFieldMessage: zfFieldMessage, n: n, validNonnegative: validNonnegative, fmtNum: fmtNum,
    zfFixed: zfFixed, esc: esc, result: result
  });
})();
