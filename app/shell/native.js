// Mobile hosts. Inside the Android app the host object ZFAndroid (put in place before any script
// of the page) takes over downloads, printing, sharing and the clipboard; on iPhone and iPad
// downloads go to the share sheet and reports print from a block inside the page. Each adapter is
// active only on its platform: on a desktop browser this script changes nothing and publishes
// nothing. The page keeps its ordinary calls (download links, print, share, clipboard); the
// adapters intercept them. Runs before the shell, so every later script sees the adapted calls.
//   zfNative                    "android" or "ios" while an adapter is active; unset otherwise
//   zfNativePrint(html, name)   prints a report document; answers whether it could
//   zfAndroidBack()             the Android host's back key; answers whether the page handled it
(function () {
  "use strict";

  var host = window.ZFAndroid;
  var platform = host != null ? "android" :
    (/iPad|iPhone|iPod/.test(navigator.userAgent || "") ||
     (navigator.platform === "MacIntel" && navigator.maxTouchPoints > 1)) ? "ios" : "";
  if (!platform) return;

  var APP = "ZEFRA ENGINE";

  // ---- Blob register: the in-memory file behind each temporary address the page makes, so that
  // a download link can be turned back into its file. A revoked address is dropped, so repeated
  // exports do not keep their files alive.
  var files = {};
  var makeUrl = URL.createObjectURL, dropUrl = URL.revokeObjectURL;
  URL.createObjectURL = function (obj) {
    var url = makeUrl.apply(URL, arguments);
    if (obj instanceof Blob) files[url] = obj;
    return url;
  };
  URL.revokeObjectURL = function (url) {
    delete files[String(url)];
    return dropUrl.apply(URL, arguments);
  };

  function notice(text) { if (typeof window.zfToast === "function") window.zfToast(text); }
  function tell(text) { if (typeof window.zfAlert === "function") window.zfAlert(text); else if (window.console) console.warn(text); }

  // ---- Download links: a click on a link with a download name, by the user or by code, in the
  // document or not. A click in the document reaches the window's capture listener before the page
  // sees it; a link outside the document is caught at its click().
  var linkClick = HTMLAnchorElement.prototype.click;
  function downloadLink(target) {
    var a = target && target.closest ? target.closest("a[download]") : null;
    return a && a.hasAttribute("href") ? a : null;
  }
  function takeDownload(a) {
    return platform === "android" ? androidSave(a) : iosShare(a);
  }
  window.addEventListener("click", function (ev) {
    var a = downloadLink(ev.target);
    if (a && !ev.defaultPrevented && takeDownload(a)) ev.preventDefault();
  }, true);
  HTMLAnchorElement.prototype.click = function () {
    if (!this.isConnected && this.hasAttribute("download") && this.hasAttribute("href") && takeDownload(this)) return;
    return linkClick.apply(this, arguments);
  };

  // ---- Android
  function base64Bytes(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000) parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return btoa(parts.join(""));
  }
  function base64Blob(blob) {
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () { var t = String(reader.result); resolve(t.slice(t.indexOf(",") + 1)); };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsDataURL(blob);
    });
  }
  // "data:TYPE;PARAMS[;base64],CONTENT" -> {type (parameters dropped), base64}; null when the
  // content cannot be read.
  function dataUrl(href) {
    var comma = href.indexOf(",");
    if (comma < 0) return null;
    var head = href.slice(5, comma).split(";"), content = href.slice(comma + 1);
    var type = head[0].trim().toLowerCase();
    if (head.slice(1).some(function (p) { return p.trim().toLowerCase() === "base64"; })) return { type: type, base64: content };
    try { return { type: type, base64: base64Bytes(new TextEncoder().encode(decodeURIComponent(content))) }; } catch (e) { return null; }
  }
  function androidSave(a) {
    var name = a.getAttribute("download") || "zefra-file";
    var href = a.href;
    var save = function (type, base64) {
      try { host.saveFile(name, type || "", base64); } catch (e) { tell("Could not save the file."); }
    };
    var unread = function () { tell("Could not read the file to save it."); };
    var blob = files[href];
    if (blob) {
      base64Blob(blob).then(function (b64) { save(blob.type, b64); }, unread);
    } else if (/^data:/i.test(href)) {
      var d = dataUrl(href);
      if (d) save(d.type, d.base64); else unread();
    } else if (/^blob:/i.test(href)) {
      tell("Could not save the file.");  // released by the page: nothing left to read
    } else {
      fetch(href).then(function (r) {
        if (!r.ok) throw new Error("HTTP " + r.status);
        return r.blob();
      }).then(function (got) {
        return base64Blob(got).then(function (b64) { save(got.type, b64); }, unread);
      }).catch(function () { tell("Could not save the file."); });
    }
    return true;
  }

  // Printing. A window the page opens is a stand-in that collects what is written into its
  // document; its print hands that text to the host.
  function androidPrint(html, name) {
    try { host.printHtml(html == null ? "" : String(html), name ? String(name) : APP); } catch (e) { return false; }
    return true;
  }
  function collectingWindow() {
    var written = [];
    var doc = {
      open: function () { written = []; return doc; },
      write: function () { written.push(Array.prototype.join.call(arguments, "")); },
      writeln: function () { written.push(Array.prototype.join.call(arguments, "") + "\n"); },
      close: function () {}
    };
    var win = {
      document: doc, closed: false, opener: window,
      print: function () { host.printHtml(written.join(""), APP); },
      close: function () { win.closed = true; },
      focus: function () {}, blur: function () {},
      addEventListener: function () {}, removeEventListener: function () {}
    };
    return win;
  }

  // The back key, first match wins: the alert is confirmed, a confirm cancelled, the report
  // window closed, the drawer closed, another page left for home. Nothing open on the home page:
  // no, and the host may close the app.
  function shown(el) { return !!el && !el.hidden; }
  function press(id) { var b = document.getElementById(id); if (b) b.click(); }
  function zfAndroidBack() {
    if (shown(document.getElementById("zfAlert"))) { press("zfAlertOk"); return true; }
    if (shown(document.querySelector(".cf-ov"))) { press("cfNo"); return true; }
    if (shown(document.querySelector(".rp-ov"))) { press("rpClose"); return true; }
    if (document.body.classList.contains("zf-drawer-open") && typeof window.toggleDrawer === "function") {
      window.toggleDrawer(false);
      return true;
    }
    var page = typeof window.zfCurrentPage === "function" ? window.zfCurrentPage() : "home";
    if (page !== "home" && typeof window.go === "function") {
      window.go("home");
      window.scrollTo(0, 0);
      return true;
    }
    return false;
  }

  function startAndroid() {
    window.print = function () { host.printPage(document.title || APP); };
    window.open = function () { return collectingWindow(); };
    var share = function (data) {
      var d = data || {};
      var text = d.text == null ? "" : String(d.text);
      if (d.url) text += "\n" + d.url;
      host.share(text, d.title == null ? "" : String(d.title));
      return Promise.resolve();
    };
    var clipboard = {
      writeText: function (text) { host.copy(text == null ? "" : String(text)); return Promise.resolve(); },
      readText: function () { return Promise.reject(new Error("not available")); }
    };
    try { Object.defineProperty(navigator, "share", { value: share, configurable: true }); } catch (e) { /* kept */ }
    try { Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true }); } catch (e) { /* kept */ }
  }

  // ---- iOS
  // A download link whose file the page made goes to the share sheet, when it can take files;
  // otherwise the link works as usual. Answers whether the link was taken.
  function iosShare(a) {
    var blob = files[a.href];
    if (!blob || typeof navigator.share !== "function" || typeof navigator.canShare !== "function") return false;
    var name = a.getAttribute("download") || "zefra-file";
    var file;
    try {
      file = new File([blob], name, { type: blob.type || "application/octet-stream" });
      if (!navigator.canShare({ files: [file] })) return false;
    } catch (e) { return false; }
    var sent;
    try { sent = navigator.share({ files: [file], title: name }); } catch (e) { sent = Promise.reject(e); }
    // The link keeps how the share sheet ended (true when the file went), for a caller that
    // records a save only once it happened.
    a.zfOutcome = Promise.resolve(sent).then(function () { notice("Saved / sent: " + name); return true; }, function (err) {
      if (err && err.name === "AbortError") return false;  // the user closed the share sheet
      var why = err && (err.message || err.name) || String(err);
      tell("Could not save the file (" + why + "). Try again, or use Export backup in Settings.");
      return false;
    });
    return true;
  }

  // Report printing through a block of the page: the report's body is copied into #zfPrintArea,
  // its style rules are rewritten to apply only inside the block, and while the root has the
  // class zf-printing everything else in the body is hidden. Like the report window's frame, the
  // copied report runs no script.
  var AREA = "#zfPrintArea";
  var PRINT_CSS = [
    AREA + "{display:none}",
    "html.zf-printing body>:not(" + AREA + "){display:none!important}",
    "html.zf-printing,html.zf-printing body{background:#fff!important;overflow:visible!important}",
    "html.zf-printing " + AREA + "{display:block!important;background:#fff;color:#000}",
    "@page{size:A4;margin:12mm}"
  ].join("\n");

  // One selector of the report made to apply inside the block: html and body are the block, the
  // universal selector the block and all inside it, anything else something inside the block.
  function scopeSelector(sel) {
    var s = sel.trim();
    if (!s) return [];
    var root = /^(html|body)(?![\w-])/i.exec(s);
    if (root) {
      var rest = s.slice(root[0].length);
      var body = root[1].toLowerCase() === "html" ? /^\s*>?\s*body(?![\w-])/i.exec(rest) : null;
      return [AREA + (body ? rest.slice(body[0].length) : rest)];
    }
    if (s.charAt(0) === "*") return [AREA + s.slice(1), AREA + " " + s];
    return [AREA + " " + s];
  }
  // Splits a selector list at its top-level commas (not those inside :is(...) and the like).
  function selectorList(text) {
    var out = [], depth = 0, start = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charAt(i);
      if (c === "(" || c === "[") depth++;
      else if (c === ")" || c === "]") depth--;
      else if (c === "," && depth === 0) { out.push(text.slice(start, i)); start = i + 1; }
    }
    out.push(text.slice(start));
    return out;
  }
  // The report's style rules, rewritten; rules inside media queries and other at-rules dropped.
  function scopedRules(cssText) {
    var probe = document.createElement("style");
    probe.media = "not all";
    probe.textContent = cssText;
    document.head.appendChild(probe);
    var out = [];
    try {
      var rules = probe.sheet ? probe.sheet.cssRules : [];
      for (var i = 0; i < rules.length; i++) {
        var r = rules[i];
        if (r.type !== 1) continue;  // CSSRule.STYLE_RULE
        var sels = [];
        selectorList(r.selectorText).forEach(function (s) { sels = sels.concat(scopeSelector(s)); });
        if (sels.length) out.push(sels.join(",") + "{" + r.style.cssText + "}");
      }
    } finally {
      probe.remove();
    }
    return out.join("\n");
  }
  function inert(root) {
    var scripts = root.querySelectorAll("script");
    for (var i = 0; i < scripts.length; i++) scripts[i].remove();
    var all = root.querySelectorAll("*");
    for (var j = 0; j < all.length; j++) {
      var attrs = Array.prototype.slice.call(all[j].attributes);
      for (var k = 0; k < attrs.length; k++) if (/^on/i.test(attrs[k].name)) all[j].removeAttribute(attrs[k].name);
    }
  }

  var printing = null;  // {title, stop}
  function endPrinting() {
    if (!printing) return;
    var p = printing;
    printing = null;
    p.stop();
    document.documentElement.classList.remove("zf-printing");
    document.title = p.title;
  }
  function iosPrint(html, name) {
    try {
      endPrinting();
      var report = new DOMParser().parseFromString(html == null ? "" : String(html), "text/html");
      var styles = report.querySelectorAll("style");
      var css = [];
      for (var i = 0; i < styles.length; i++) { css.push(styles[i].textContent); styles[i].remove(); }
      inert(report);
      ["zfPrintArea", "zfPrintCss"].forEach(function (id) { var old = document.getElementById(id); if (old) old.remove(); });
      var style = document.createElement("style");
      style.id = "zfPrintCss";
      style.textContent = PRINT_CSS + "\n" + scopedRules(css.join("\n"));
      document.head.appendChild(style);
      var area = document.createElement("div");
      area.id = "zfPrintArea";
      area.setAttribute("aria-hidden", "true");
      var body = report.body;
      while (body && body.firstChild) area.appendChild(document.adoptNode(body.firstChild));
      document.body.appendChild(area);

      var started = 0;
      var onTouch = function () { if (started && Date.now() - started > 1500) endPrinting(); };
      var timer = 0;
      printing = {
        title: document.title,
        stop: function () {
          clearTimeout(timer);
          window.removeEventListener("afterprint", endPrinting);
          document.removeEventListener("touchstart", onTouch, true);
        }
      };
      window.addEventListener("afterprint", endPrinting);
      document.addEventListener("touchstart", onTouch, { capture: true, passive: true });
      document.documentElement.classList.add("zf-printing");
      document.title = name ? String(name) : APP;
      timer = setTimeout(function () {
        started = Date.now();
        try { window.print(); } catch (e) { endPrinting(); }
      }, 60);
      return true;
    } catch (e) {
      endPrinting();
      if (window.console) console.error(e);
      return false;
    }
  }

  function startIos() {
    document.documentElement.classList.add("zf-ios");
    try {
      if (navigator.storage && navigator.storage.persist) Promise.resolve(navigator.storage.persist()).catch(function () {});
    } catch (e) { /* the browser decides */ }
  }

  if (platform === "android") {
    startAndroid();
    Object.assign(window, { zfNative: "android", zfNativePrint: androidPrint, zfAndroidBack: zfAndroidBack });
  } else {
    startIos();
    Object.assign(window, { zfNative: "ios", zfNativePrint: iosPrint });
  }
})();
