// Common services: notice, alert (also the page's alert), confirm, question, report window, pill
// buttons, clipboard.
(function () {
  "use strict";

  // ---- Notice
  var zfToastTimer = 0;
  function zfToast(text) {
    var el = document.getElementById("zfToast");
    if (!el) {
      el = document.createElement("div");
      el.id = "zfToast";
      el.setAttribute("role", "status");
      el.setAttribute("aria-live", "polite");
      document.body.appendChild(el);
    }
    el.textContent = text == null ? "" : String(text);
    el.classList.add("on");
    clearTimeout(zfToastTimer);
    zfToastTimer = setTimeout(function () { el.classList.remove("on"); }, 3200);
  }

  // ---- Alert (also the page's alert)
  var zfAlertFocus = null;
  var ZF_DONE_WORDS = ["feedback copied", "copied", "saved", "done", "sent", "report copied"];
  // A refused write is the browser's storage speaking, not a fault in what the user typed.
  var ZF_STORAGE_WORDS = ["not saved", "could not save", "could not delete", "the backup was not restored"];
  // The title says what kind of message it is: "Done", "Not saved", else "Check your input";
  // a caller may name its own title.
  function zfAlert(message, title) {
    var box = document.getElementById("zfAlert");
    var text = message == null ? "" : String(message);
    if (!box) { if (window.console) console.warn(text); return; }
    var lower = text.toLowerCase();
    var starts = function (w) { return lower.indexOf(w) === 0; };
    var kind = ZF_DONE_WORDS.some(starts) ? "Done" : ZF_STORAGE_WORDS.some(starts) ? "Not saved" : "Check your input";
    document.getElementById("zfAlertT").textContent = typeof title === "string" && title ? title : kind;
    document.getElementById("zfAlertM").textContent = text;
    if (box.hidden) {
      zfAlertFocus = document.activeElement;
      box.hidden = false;
    }
    setTimeout(function () { var ok = document.getElementById("zfAlertOk"); if (ok && !box.hidden) ok.focus(); }, 30);
  }
  function zfAlertClose() {
    var box = document.getElementById("zfAlert");
    if (!box || box.hidden) return;
    box.hidden = true;
    if (zfAlertFocus && zfAlertFocus.focus) { try { zfAlertFocus.focus({ preventScroll: true }); } catch (e) { /* gone */ } }
    zfAlertFocus = null;
  }

  // ---- Confirm and question
  var zfConfirmPending = null;
  var zfConfirmFocus = null;
  // A hidden modal dialog of class cls, labelled by the element labelId inside it, added to the body.
  function zfModal(cls, labelId, html) {
    var ov = document.createElement("div");
    ov.className = cls;
    ov.hidden = true;
    ov.setAttribute("role", "dialog");
    ov.setAttribute("aria-modal", "true");
    ov.setAttribute("aria-labelledby", labelId);
    ov.innerHTML = html;
    document.body.appendChild(ov);
    return ov;
  }
  function zfConfirmBox() {
    var ov = document.querySelector(".cf-ov");
    if (ov) return ov;
    ov = zfModal("cf-ov", "cfT", '<div class="cf-box"><h3 id="cfT"></h3><div id="cfB"></div>' +
      '<div class="cf-act"><button type="button" id="cfNo">Cancel</button><button type="button" id="cfOk" class="btn-main">OK</button></div></div>');
    ov.addEventListener("click", function (ev) { if (ev.target === ov) zfConfirmSettle(false); });
    document.getElementById("cfNo").addEventListener("click", function () { zfConfirmSettle(false); });
    document.getElementById("cfOk").addEventListener("click", function () { zfConfirmSettle(true); });
    return ov;
  }
  function zfConfirmSettle(yes) {
    var ov = document.querySelector(".cf-ov");
    var pending = zfConfirmPending;
    zfConfirmPending = null;
    if (ov) ov.hidden = true;
    if (zfConfirmFocus && zfConfirmFocus.focus) { try { zfConfirmFocus.focus({ preventScroll: true }); } catch (e) { /* gone */ } }
    zfConfirmFocus = null;
    if (pending) pending(!!yes);
  }
  function zfConfirm(options) {
    var o = options || {};
    if (zfConfirmPending) zfConfirmSettle(false);
    var ov = zfConfirmBox();
    return new Promise(function (resolve) {
      document.getElementById("cfT").textContent = o.title || "Please confirm";
      var body = document.getElementById("cfB");
      if (o.html != null) body.innerHTML = o.html; else body.textContent = o.text == null ? "" : String(o.text);
      var ok = document.getElementById("cfOk"), no = document.getElementById("cfNo");
      ok.textContent = o.ok || "OK";
      no.textContent = o.cancel || "Cancel";
      ok.className = o.danger ? "danger" : "btn-main";
      zfConfirmFocus = document.activeElement;
      zfConfirmPending = resolve;
      ov.hidden = false;
      setTimeout(function () { if (!ov.hidden) no.focus(); }, 40);
    });
  }
  function zfAsk(text) {
    if (!document.body) return Promise.resolve(window.confirm(text));
    return zfConfirm({ title: "Please confirm", text: text, ok: "Yes, continue" });
  }

  // ---- Report window
  var zfLastReport = null;
  var ZF_REPORT_FOOT = "Prepared with ZEFRA ENGINE — calculation aid. Figures depend on the tank tables and readings entered; verify against the ship's approved tables and procedures.";
  var ZF_REPORT_CSS = [
    "*{box-sizing:border-box}",
    "body{margin:0;background:#fff;color:#000;font:12.5px/1.45 Arial,Helvetica,sans-serif}",
    ".rp{max-width:780px;margin:0 auto;padding:22px 24px}",
    ".rp-h{display:flex;justify-content:space-between;align-items:flex-end;gap:12px;border-bottom:2px solid #000;padding-bottom:8px;margin-bottom:12px}",
    ".rp-h h1{font-size:19px;margin:0}.rp-h small{display:block;color:#444}",
    ".rp-brand{text-align:right;font-size:11px;color:#333}.rp-brand b{display:block;font-size:13px;font-weight:900;letter-spacing:.18em;color:#000}",
    "h2{font-size:13.5px;margin:16px 0 6px;padding:4px 8px;background:#eef1f4;border-left:4px solid #b8862b}",
    "table{width:100%;border-collapse:collapse;margin:6px 0}th,td{border:1px solid #9aa5ad;padding:4px 6px;text-align:left;vertical-align:top}",
    "th{font-size:11px;background:#f3f5f7}td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}",
    "tr.tot td{font-weight:bold;background:#f7f7f2}",
    ".kv{display:grid;grid-template-columns:repeat(3,1fr);gap:6px 14px;margin:6px 0}",
    ".kv>div{border-bottom:1px dotted #9aa5ad;padding:2px 0}.kv b,.kv label{display:block;font-size:9.5px;text-transform:uppercase;font-weight:bold;color:#555}",
    ".big{font-size:15px;font-weight:bold}.ok{color:#156a3c}.bad{color:#b0281f}.note{font-size:11px;color:#666}",
    ".sig{display:grid;grid-template-columns:repeat(3,1fr);gap:18px;margin-top:34px}.sig div{border-top:1px solid #000;padding-top:4px;font-size:11px}",
    ".ft{margin-top:18px;padding-top:6px;border-top:1px solid #ccc;font-size:10px;color:#777}",
    "pre{white-space:pre-wrap;font:11.5px/1.4 Consolas,Menlo,monospace}",
    "@media (max-width:700px){.kv{grid-template-columns:repeat(2,1fr)}.sig{grid-template-columns:1fr}}",
    "@page{size:A4;margin:12mm}@media print{.rp{padding:0;max-width:none}}"
  ].join("\n");

  function zfReportEsc(value) { return esc(value); }

  function zfReportDocument(r) {
    var when = r.when || zfLocalDate(null, 16).replace("T", " ");
    var sign = "";
    if (r.sign && r.sign.length) {
      sign = '<div class="sig">' + r.sign.map(function (s) { return "<div>" + esc(s) + "</div>"; }).join("") + "</div>";
    }
    return '<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8"><title>' + esc(r.title || "Report") +
      "</title><style>" + ZF_REPORT_CSS + '</style></head><body><div class="rp"><div class="rp-h"><div><h1>' +
      esc(r.title || "Report") + "</h1>" + (r.sub ? "<small>" + esc(r.sub) + "</small>" : "") +
      '</div><div class="rp-brand"><b>ZEFRA ENGINE</b>' + esc(when) + "</div></div>" + (r.html || "") + sign +
      '<div class="ft">' + esc(r.foot || ZF_REPORT_FOOT) + "</div></div></body></html>";
  }

  // The preview runs no script of its own (no allow-scripts): the page prints it through its
  // window (same origin) and the print dialog is a modal of the frame.
  function zfReportBox() {
    var ov = document.querySelector(".rp-ov");
    if (ov) return ov;
    ov = zfModal("rp-ov", "rpTitle", '<div class="rp-win"><div class="rp-bar"><h3 id="rpTitle">Report</h3>' +
      '<button type="button" id="rpPrint">Print / Save PDF</button><button type="button" id="rpDl">Download</button>' +
      '<button type="button" id="rpClose">Close</button></div><iframe id="rpFrame" title="Report preview" sandbox="allow-same-origin allow-modals"></iframe></div>');
    document.getElementById("rpPrint").addEventListener("click", zfReportPrint);
    document.getElementById("rpDl").addEventListener("click", zfReportDownload);
    document.getElementById("rpClose").addEventListener("click", zfReportClose);
    return ov;
  }

  function zfReport(request) {
    var r = request || {};
    var doc = zfReportDocument(r);
    zfLastReport = { title: r.title || "Report", file: r.file || "ZEFRA-report", doc: doc };
    var ov = zfReportBox();
    document.getElementById("rpTitle").textContent = zfLastReport.title;
    document.getElementById("rpFrame").srcdoc = doc;
    ov.hidden = false;
    document.body.classList.add("zf-modal-open");
  }
  function zfReportClose() {
    var ov = document.querySelector(".rp-ov");
    if (ov) ov.hidden = true;
    document.body.classList.remove("zf-modal-open");
  }
  // Offers an in-memory file for download; the link is released after 1.5 s.
  // Offers a file for download. Answers a promise of whether it was saved where a host tells (the
  // share sheet of a phone), and null where the browser's download cannot be followed.
  function zfDownload(name, text, type) {
    var blob = new Blob([text], { type: type || "text/plain" });
    var url = URL.createObjectURL(blob);
    var a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.style.display = "none";
    document.body.appendChild(a);
    a.click();
    setTimeout(function () { URL.revokeObjectURL(url); a.remove(); }, 1500);
    return a.zfOutcome || null;
  }
  function zfReportDownload() {
    if (!zfLastReport) return;
    zfDownload(zfLastReport.file + ".html", zfLastReport.doc, "text/html");
    zfToast("Report downloaded — open it and print or share.");
  }
  // A mobile host prints through zfNativePrint; where it cannot, or the frame cannot print, the
  // report is downloaded instead.
  function zfReportPrint() {
    if (!zfLastReport) return;
    var printed = false;
    try {
      if (typeof window.zfNativePrint === "function") {
        printed = !!window.zfNativePrint(zfLastReport.doc, zfLastReport.file || zfLastReport.title);
      } else {
        var w = document.getElementById("rpFrame").contentWindow;
        w.focus();
        w.print();
        printed = true;
      }
    } catch (e) {
      printed = false;
    }
    if (!printed) zfReportDownload();
  }

  document.addEventListener("keydown", function (ev) {
    var alertBox = document.getElementById("zfAlert");
    if (alertBox && !alertBox.hidden && (ev.key === "Escape" || ev.key === "Enter")) {
      ev.preventDefault();
      zfAlertClose();
      return;
    }
    var cf = document.querySelector(".cf-ov");
    if (cf && !cf.hidden && ev.key === "Escape") { ev.preventDefault(); zfConfirmSettle(false); return; }
    var rp = document.querySelector(".rp-ov");
    if (rp && !rp.hidden && ev.key === "Escape") { ev.preventDefault(); zfReportClose(); }
  }, true);

  (function zfServicesStart() {
    var box = document.getElementById("zfAlert");
    if (box) {
      document.getElementById("zfAlertOk").addEventListener("click", zfAlertClose);
      box.addEventListener("click", function (ev) { if (ev.target === box) zfAlertClose(); });
    }
    zfConfirmBox();
    zfReportBox();
  })();

  // ---- Pill buttons for short selects. A select stays a select inside a table, inside an element
  // marked data-zf-nopill, or inside the containers the page contract names.
  var ZF_PILL_SKIP = "[data-zf-nopill], .bk-t, .g-t, .g-opts, .ts-in, .cd-table, .ts-pair, .nr-posg, .zf-alert, .cf-ov, .ts-save";
  function zfPillable(sel) {
    if (sel.classList.contains("pill-src") || sel.multiple) return false;
    if (!sel.closest("section.page")) return false;
    if (sel.closest("table") || sel.closest(ZF_PILL_SKIP)) return false;
    var opts = sel.options;
    if (opts.length < 2 || opts.length > 3) return false;
    var seen = {};
    for (var i = 0; i < opts.length; i++) {
      if (seen["v" + opts[i].value]) return false;
      seen["v" + opts[i].value] = true;
      if (opts[i].text.length > 16) return false;
    }
    return true;
  }
  function zfMarkPills(sel) {
    var set = sel.zfPills;
    if (!set) return;
    var pills = set.querySelectorAll(".pill-o");
    for (var i = 0; i < pills.length; i++) {
      var on = pills[i].getAttribute("data-v") === sel.value;
      pills[i].classList.toggle("on", on);
      pills[i].setAttribute("aria-checked", on ? "true" : "false");
    }
  }
  function zfMakePills(sel) {
    var set = document.createElement("div");
    set.className = "pill-set";
    set.setAttribute("role", "radiogroup");
    var label = sel.id ? document.querySelector('label[for="' + sel.id + '"]') : null;
    if (label) set.setAttribute("aria-label", label.textContent.trim());
    for (var i = 0; i < sel.options.length; i++) {
      var b = document.createElement("button");
      b.type = "button";
      b.className = "pill-o";
      b.setAttribute("role", "radio");
      b.setAttribute("data-v", sel.options[i].value);
      b.textContent = sel.options[i].text;
      b.addEventListener("click", function () {
        sel.value = this.getAttribute("data-v");
        sel.dispatchEvent(new Event("change", { bubbles: true }));
        sel.dispatchEvent(new Event("input", { bubbles: true }));
        zfMarkPills(sel);
      });
      set.appendChild(b);
    }
    sel.parentNode.insertBefore(set, sel.nextSibling);
    sel.classList.add("pill-src");
    sel.zfPills = set;
    sel.addEventListener("change", function () { zfMarkPills(sel); });
    zfMarkPills(sel);
  }
  function zfConvertPills(scope) {
    var sels = (scope || document).querySelectorAll("section.page select");
    for (var i = 0; i < sels.length; i++) if (zfPillable(sels[i])) zfMakePills(sels[i]);
  }
  function zfSyncPills(scope) {
    var sels = (scope || document).querySelectorAll("select.pill-src");
    for (var i = 0; i < sels.length; i++) zfMarkPills(sels[i]);
  }

  // ---- Clipboard
  // Puts text on the clipboard and shows `done` as a notice. When the clipboard is missing or
  // refuses, `fallback` decides: "alert" (default) shows the text in the alert dialog for copying
  // by hand; "prompt:LABEL" shows it in the browser's prompt with that label; "select" copies it
  // through a temporary text box and the browser's copy command (then the alert when that fails).
  // `failed`, when given, is the title of the alert that shows the text, so that a copy that did
  // not work says so.
  function zfCopyText(text, done, fallback, failed) {
    var t = text == null ? "" : String(text);
    var how = fallback || "alert";
    var ok = function () { if (done) zfToast(done); };
    var manual = function () {
      if (how.indexOf("prompt:") === 0) { window.prompt(how.slice(7), t); return; }
      if (how === "select") {
        var ta = document.createElement("textarea");
        ta.value = t;
        ta.setAttribute("readonly", "");
        ta.style.position = "fixed";
        ta.style.opacity = "0";
        document.body.appendChild(ta);
        ta.select();
        var copied = false;
        try { copied = document.execCommand("copy"); } catch (e) { copied = false; }
        ta.remove();
        if (copied) { ok(); return; }
      }
      zfAlert(t, failed);
    };
    try {
      if (!navigator.clipboard || !navigator.clipboard.writeText) { manual(); return; }
      navigator.clipboard.writeText(t).then(ok, manual);
    } catch (e) { manual(); }
  }

  Object.assign(window, {
    zfToast: zfToast, zfAlert: zfAlert, alert: zfAlert, zfConfirm: zfConfirm, zfAsk: zfAsk,
    zfReport: zfReport, zfReportEsc: zfReportEsc, zfDownload: zfDownload,
    zfConvertPills: zfConvertPills, zfSyncPills: zfSyncPills, zfCopyText: zfCopyText
  });
})();
