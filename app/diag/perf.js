// Engine performance analyzer: the form and cylinder table go to the core's "perfAnalyse" on every
// edit; the page draws what it answers (health ring, tiles, balance map, charts, findings, trend,
// saved list) and keeps the draft and the log of saved readings.
(function () {
  "use strict";
  var KEY_DRAFT = "zefra_engine_perf_draft_v1";
  var KEY_LOG = "zefra_engine_perf_log_v1";
  var FIELDS = ["paType", "paName", "paN", "paDate", "paLoad", "paRpm", "paScav", "paTc", "paBore", "paStroke",
    "paRefPmax", "paRefPcomp", "paRefExh", "paRefScav", "paTolPm", "paTolPc", "paTolPi", "paTolEx"];
  var LIMITS = ["paTolPm", "paTolPc", "paTolPi", "paTolEx"];

  var page = $("perf");
  var setup = page ? zfCore.call("perfSetup", {}) : null;
  var tb = {};          // cylinder number → reading key → typed text, also of cylinders not shown
  var log = [];         // saved readings, newest first
  var last = null;      // the last answer of the core
  var lastSaved = null; // {sig, id} of the readings saved since the page was opened
  var logRev = "", logSent = false, revs = 0;  // the core keeps the log last sent under logRev
  var prevType = "2";
  var timer = 0, msgTimer = 0;

  function isObject(x) { return !!x && typeof x === "object" && !Array.isArray(x); }
  function str(v) { return v == null ? "" : String(v); }
  function num(x) { return String(Math.round(x * 100) / 100); }
  function two(n) { return (n < 10 ? "0" : "") + n; }
  function nowLocal(sep) {
    var d = new Date();
    return zfLocalDate() + sep + two(d.getHours()) + ":" + two(d.getMinutes());
  }

  function readLog() {
    var l = zfStoreGet(KEY_LOG, []);
    log = Array.isArray(l) ? l.filter(function (e) { return isObject(e) && isObject(e.m); }) : [];
    logChanged();
  }
  function logChanged() { logRev = "r" + Date.now().toString(36) + "-" + (++revs); logSent = false; }

  // ---- The form
  function form() {
    var f = {};
    FIELDS.forEach(function (id) { f[id] = $(id).value; });
    f.tb = JSON.parse(JSON.stringify(tb));
    return f;
  }
  function count() { return parseInt($("paN").value, 10) || 6; }
  function guard(el) { if (typeof zfGuardCheck === "function") zfGuardCheck(el); }

  function buildTable() {
    var rs = setup.readings, n = count();
    var html = "<thead><tr><th>Cyl.</th>" + rs.map(function (r) {
      return "<th>" + esc(r.label) + (r.unit ? "<small>" + esc(r.unit) + "</small>" : "") + "</th>";
    }).join("") + "</tr></thead><tbody>";
    for (var c = 1; c <= n; c++) {
      html += '<tr><th scope="row">' + c + "</th>" + rs.map(function (r) {
        var v = tb[c] && tb[c][r.key] != null ? tb[c][r.key] : "";
        return '<td><input type="text" inputmode="decimal" data-num="decimal" autocomplete="off" data-cyl="' + c + '" data-key="' +
          esc(r.key) + '" data-guard="pa-' + esc(r.key) + '" aria-label="Cylinder ' + c + " " + esc(r.name) + '" value="' + esc(v) + '"' +
          (r.key === "idx" ? ' placeholder="opt."' : "") + "></td>";
      }).join("") + "</tr>";
    }
    $("paTbl").innerHTML = html + "</tbody>";
    var ins = $("paTbl").querySelectorAll("input");
    for (var i = 0; i < ins.length; i++) if (ins[i].value) guard(ins[i]);
  }

  function cellInput(el) {
    var c = el.getAttribute("data-cyl"), k = el.getAttribute("data-key");
    if (el.value.trim() === "") {
      if (tb[c]) { delete tb[c][k]; if (!Object.keys(tb[c]).length) delete tb[c]; }
    } else {
      if (!tb[c]) tb[c] = {};
      tb[c][k] = el.value;
    }
  }

  function fillLimits(type, all) {
    var t = setup.typical[type] || setup.typical["2"];
    LIMITS.forEach(function (id, i) { if (all || $(id).value.trim() === "") $(id).value = t[i]; });
  }

  // Puts a draft or saved form into the fields and the table.
  function apply(f) {
    if (!isObject(f)) return;
    FIELDS.forEach(function (id) {
      var el = $(id), v = f[id];
      if (typeof v !== "string" && typeof v !== "number") return;
      v = String(v);
      if (el.tagName === "SELECT") { if (el.querySelector('option[value="' + CSS.escape(v) + '"]')) el.value = v; }
      else el.value = v;
      guard(el);
    });
    tb = {};
    if (isObject(f.tb)) Object.keys(f.tb).forEach(function (c) {
      var row = f.tb[c];
      if (!/^\d{1,3}$/.test(c) || !isObject(row)) return;
      setup.readings.forEach(function (r) {
        var v = row[r.key];
        if (typeof v === "string" && v !== "" || typeof v === "number") { tb[c] = tb[c] || {}; tb[c][r.key] = String(v); }
      });
    });
    prevType = $("paType").value;
    buildTable();
    zfSyncPills(page);
  }

  // ---- Computing and drawing
  // The analysis of the form; `withReport` also asks for the report text.
  function compute(withReport) {
    var args = { form: form(), logRev: logRev, report: !!withReport, figures: false };
    if (!logSent) args.log = log;
    var r = zfCore.call("perfAnalyse", args);
    if (!r.ok && !args.log) { args.log = log; r = zfCore.call("perfAnalyse", args); }  // the core lost the log
    if (!r.ok) { $("paResSub").textContent = r.message; return null; }
    logSent = true;
    last = r;
    draw(r.view);
    return r;
  }
  function saveDraft() { zfStoreSet(KEY_DRAFT, form()); }  // a refused draft write is not worth a message
  function recompute() { clearTimeout(timer); compute(); saveDraft(); }
  function later() { clearTimeout(timer); timer = setTimeout(recompute, 150); }

  function parts(list) {
    return (list || []).map(function (t, i) { return i % 2 ? "<b>" + esc(t) + "</b>" : esc(t); }).join("");
  }

  function ring(v) {
    return '<svg class="pa-ring pa-' + esc(v.state) + '" viewBox="0 0 110 110" width="110" height="110" aria-hidden="true">' +
      '<circle cx="55" cy="55" r="44" class="pa-ring-bg"></circle>' +
      '<circle cx="55" cy="55" r="44" class="pa-ring-arc" stroke-dasharray="' + num(v.ring.dash) + " " + num(v.ring.gap) +
      '" transform="rotate(-90 55 55)"></circle></svg>';
  }

  function trend(t) {
    if (!t.shown) return "";
    return '<div class="pa-trend"><div class="pa-trend-h"><b>' + esc(t.heading) + "</b><small>" + esc(t.side) + "</small></div>" +
      t.sparks.map(function (s) {
        var pts = s.points.map(function (p) { return num(p[0]) + "," + num(p[1]); }).join(" ");
        return '<div class="pa-spark"><small>' + esc(s.title) + '</small><svg viewBox="0 0 240 56" width="240" height="56">' +
          '<polyline points="' + pts + '"></polyline>' + s.points.map(function (p, i) {
            return '<circle cx="' + num(p[0]) + '" cy="' + num(p[1]) + '" r="' + (i === s.current ? 4 : 2.4) + '"' +
              (i === s.current ? ' class="pa-now"' : "") + "></circle>";
          }).join("") + "</svg><span><b>" + esc(s.value) + "</b>" + (s.since ? "<small>" + esc(s.since) + "</small>" : "") + "</span></div>";
      }).join("") + "</div>";
  }

  function note(nt) {
    return '<div class="pa-n pa-n-' + esc(nt.level) + '">' + (nt.title ? "<b>" + esc(nt.title) + "</b> " : "") + parts(nt.parts) + "</div>";
  }
  function card(c) {
    return '<div class="pa-cyl pa-l' + c.level + '"><div class="pa-cyl-h"><span class="pa-cyl-n">' + c.n + "</span><b>Cylinder " + c.n +
      '</b><span class="pa-badge">' + esc(c.badge) + "</span></div>" + c.findings.map(function (f) {
        return '<div class="pa-f"><b>' + esc(f.title) + "</b><p>" + esc(f.text) + "</p><small>Check, in this order</small><ol>" +
          f.checks.map(function (k) { return "<li>" + esc(k) + "</li>"; }).join("") + "</ol></div>";
      }).join("") + "</div>";
  }

  // Markup into an element, only when it differs from what was put there last.
  var shown = {};
  function put(id, html) {
    if (shown[id] === html) return;
    shown[id] = html;
    $(id).innerHTML = html;
  }
  // Pieces of markup into an element, one box each (boxes that take no part in the layout):
  // only the pieces that changed are parsed again.
  function putParts(id, list) {
    var box = $(id);
    if (shown[id] !== list.length) {
      shown[id] = list.length;
      box.innerHTML = list.map(function () { return '<div class="pa-part"></div>'; }).join("");
    }
    list.forEach(function (html, i) {
      var el = box.children[i];
      if (el.zfHtml === html) return;
      el.zfHtml = html;
      el.innerHTML = html;
    });
  }

  function draw(v) {
    $("paResSub").textContent = v.subtitle;
    if (!v.enough) {
      putParts("paHealth", []);
      put("paKpis", "");
      putParts("paChart", []);
      putParts("paDiag", v.notes.map(note).concat(['<p class="pa-empty">' + parts(v.empty) + "</p>"]));
    } else {
      var score = last ? last.score : 0;
      putParts("paHealth", ['<div class="pa-hrow"><div class="pa-gauge">' + ring(v) + '<div class="pa-score"><b>' + score +
        "</b><small>/ 100</small></div></div><div><small>Engine health</small><b class=\"pa-label pa-" + esc(v.state) + '">' +
        esc(last.label) + "</b><p>" + esc(v.healthLine) + "</p></div></div>", v.mapHtml, trend(v.trend)]);
      put("paKpis", v.tilesHtml);
      putParts("paChart", v.charts);
      putParts("paDiag", v.notes.map(note).concat(v.cards.map(card)));
    }
    drawList(v);
  }

  function drawList(v) {
    $("paHistSub").textContent = v.listSub;
    var html = v.compare.shown ? '<div class="pa-cmp"><b>' + esc(v.compare.title) + "</b><span>" + esc(v.compare.line) + "</span></div>" : "";
    if (!v.list.length) html += '<p class="pa-empty">' + parts(v.listEmpty) + "</p>";
    html += v.list.map(function (r) {
      return '<div class="pa-rec" data-id="' + esc(r.id) + '"><div><b>' + esc(r.when) + " · " + esc(r.name) + "</b><small>" + esc(r.line) +
        '</small></div><button type="button" class="btn pa-open">Open</button><button type="button" class="btn pa-del" aria-label="Delete these saved readings">×</button></div>';
    }).join("");
    put("paHist", html);
  }

  function msg(text, bad) {
    var el = $("paMsg");
    el.textContent = text;
    el.className = "pa-msg " + (bad ? "pa-err" : "pa-ok");
    clearTimeout(msgTimer);
    msgTimer = setTimeout(function () { el.textContent = ""; el.className = "pa-msg"; }, 4500);
  }

  // ---- Buttons
  function zfPerfExample() {
    var r = zfCore.call("perfExample", { date: nowLocal("T") });
    if (!r.form) return;
    apply(r.form);
    fillLimits($("paType").value, true);
    recompute();
  }
  function zfPerfClear() {
    FIELDS.forEach(function (id) {
      if (id === "paType" || id === "paN" || LIMITS.indexOf(id) >= 0) return;
      $(id).value = "";
      guard($(id));
    });
    tb = {};
    buildTable();
    recompute();
  }
  function signature(f) { return JSON.stringify([f.paName, f.paDate, f.tb]); }

  function save() {
    recompute();
    var f = form(), sig = signature(f);
    if (lastSaved && lastSaved.sig === sig && log.some(function (e) { return e.id === lastSaved.id; })) {
      msg("These readings are already saved.");
      return;
    }
    var r = zfCore.call("perfSave", { form: f, log: log, id: "p" + Date.now().toString(36), now: nowLocal(" ") });
    if (!r.ok) { msg(r.message, true); return; }
    if (!zfStoreSet(KEY_LOG, r.log)) { msg("Could not save — storage is full.", true); return; }
    log = r.log;
    logChanged();
    lastSaved = { sig: sig, id: r.record.id };
    compute();
    msg("Readings saved.");
  }
  function copy() {
    var r = compute(true);
    if (!r || !r.view.report) { msg("Nothing to copy yet.", true); return; }
    zfCopyText(r.view.report, "Report copied.", "select");
  }
  function open(id) {
    var rec = log.find(function (e) { return e.id === id; });
    if (!rec || !isObject(rec.form)) return;
    apply(rec.form);
    recompute();
    window.scrollTo({ top: 0, behavior: "smooth" });
    msg("Readings opened.");
  }
  function remove(id) {
    var done = function (yes) {
      if (!yes) return;
      var rest = log.filter(function (e) { return e.id !== id; });
      if (!zfStoreSet(KEY_LOG, rest)) { msg(zfStoreRefusedText(), true); return; }
      log = rest;
      logChanged();
      if (lastSaved && lastSaved.id === id) lastSaved = null;
      compute();
    };
    if (typeof zfConfirm !== "function") { done(true); return; }
    zfConfirm({ title: "Delete these saved readings?", text: "They are removed from this device.", ok: "Delete", danger: true }).then(done);
  }

  function zfPerfReport() {
    var r = compute(true);
    return r && r.view.report ? r.view.report : "";
  }

  // ---- Start
  function start() {
    $("paN").innerHTML = setup.counts.map(function (c) { return '<option value="' + c + '">' + c + "</option>"; }).join("");
    $("paN").value = "6";
    readLog();
    var d = zfStoreGet(KEY_DRAFT, null);
    if (isObject(d)) apply(d); else buildTable();
    prevType = $("paType").value;
    fillLimits(prevType, false);
    compute();

    page.addEventListener("input", function (ev) {
      var t = ev.target;
      if (t.hasAttribute && t.hasAttribute("data-cyl")) cellInput(t);
      if (t.tagName === "SELECT") return;
      later();
    });
    $("paType").addEventListener("change", function () {
      var r = zfCore.call("perfTypeChange", { from: prevType, to: this.value,
        limits: LIMITS.map(function (id) { return $(id).value; }) });
      if (r.limits) LIMITS.forEach(function (id, i) { $(id).value = r.limits[i]; guard($(id)); });
      prevType = this.value;
      recompute();
    });
    $("paN").addEventListener("change", function () { buildTable(); recompute(); });
    $("paEx").addEventListener("click", zfPerfExample);
    $("paClr").addEventListener("click", zfPerfClear);
    $("paTolReset").addEventListener("click", function () { fillLimits($("paType").value, true); recompute(); });
    $("paSave").addEventListener("click", save);
    $("paCopy").addEventListener("click", copy);
    $("paHist").addEventListener("click", function (ev) {
      var row = ev.target.closest(".pa-rec");
      if (!row) return;
      if (ev.target.closest(".pa-open")) open(row.getAttribute("data-id"));
      else if (ev.target.closest(".pa-del")) remove(row.getAttribute("data-id"));
    });
    zfRegisterSample("perf", { load: zfPerfExample, clear: zfPerfClear });
  }

  if (setup && setup.ok !== false && setup.counts) start();
  Object.assign(window, { zfPerfReport: zfPerfReport, zfPerfExample: zfPerfExample, zfPerfClear: zfPerfClear });
})();
