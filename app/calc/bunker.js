// Bunker planner cards of the fuel page: the plan (will it fit?), the receipt check against the
// BDN with the letter of protest, the ECA changeover, and the bunkering report. The core makes
// every figure and text; this script keeps the record, reads the tank page and draws.
(function () {
  "use strict";
  var KEY = "zefra_engine_bunker_v1";
  var PLAN_IDS = ["bpGrade", "bpDens", "bpTemp", "bpFill", "bpNom", "bpRate"];
  var REC_IDS = ["brBdn", "brDens", "brTol", "brGrade", "brPort", "brBarge"];
  var CH_IDS = ["chVol", "chCons", "chDens", "chS0", "chS1", "chTgt", "chEca", "chMargin", "chT0", "chT1", "chRate"];
  var ROW_FIELDS = ["n", "bv", "bt", "bd", "av", "at"];
  var state = load();
  // The last results, for the copies and the report; they live until the next calculation.
  var last = { plan: null, rec: null, ch: null };

  function isObject(v) { return !!v && typeof v === "object" && !Array.isArray(v); }

  function load() {
    var s = zfStoreGet(KEY, null);
    if (!isObject(s)) s = {};
    var texts = function (o) {
      var out = {};
      if (isObject(o)) Object.keys(o).forEach(function (k) { if (typeof o[k] === "string" || typeof o[k] === "number") out[k] = String(o[k]); });
      return out;
    };
    // Cells as typed; a figure stored as a number by an earlier version becomes its text.
    var cellText = function (v) { return typeof v === "string" ? v : typeof v === "number" && isFinite(v) ? String(v) : ""; };
    return {
      tanks: (Array.isArray(s.tanks) ? s.tanks : []).filter(isObject).map(function (t) {
        return { n: typeof t.n === "string" ? t.n : "", cap: cellText(t.cap), cur: cellText(t.cur), use: t.use !== false };
      }),
      plan: texts(s.plan),
      rec: (Array.isArray(s.rec) ? s.rec : []).filter(isObject).map(function (r) {
        var row = {};
        ROW_FIELDS.forEach(function (k) { row[k] = r[k] == null ? "" : String(r[k]); });
        return row;
      }),
      recv: texts(s.recv),
      ch: texts(s.ch)
    };
  }
  // A full storage is ignored: the record stays in memory.
  function persist() { zfStoreSet(KEY, state); }

  // ---- Fields
  function defaultOf(id) { var el = $(id); return el ? el.defaultValue : ""; }
  function drawFields() {
    [[PLAN_IDS, state.plan], [REC_IDS, state.recv], [CH_IDS, state.ch]].forEach(function (g) {
      g[0].forEach(function (id) {
        var el = $(id);
        if (el) el.value = Object.prototype.hasOwnProperty.call(g[1], id) ? g[1][id] : defaultOf(id);
      });
    });
  }
  function readFields() {
    [[PLAN_IDS, state.plan], [REC_IDS, state.recv], [CH_IDS, state.ch]].forEach(function (g) {
      g[0].forEach(function (id) { var el = $(id); if (el) g[1][id] = el.value; });
    });
  }
  // The card's fields as typed: the core reads the numbers and names a field it cannot read.
  function args(ids) {
    var a = {};
    ids.forEach(function (id) { var el = $(id); a[id] = el ? String(el.value || "") : ""; });
    return a;
  }

  // ---- Tables
  // A table cell; number cells say their kind as the core reads them.
  var CELL_KIND = { cap: "either", cur: "either", bv: "either", av: "either", bt: "decimal", at: "decimal", bd: "decimal" };
  function cell(field, value, label) {
    return '<td><input type="text" data-f="' + field + '" aria-label="' + esc(label) + '" value="' + esc(value == null ? "" : value) + '"' +
      (CELL_KIND[field] ? ' inputmode="decimal" data-num="' + CELL_KIND[field] + '"' : "") + "></td>";
  }
  function drawPlanTanks() {
    $("bpTanks").tBodies[0].innerHTML = state.tanks.map(function (t, i) {
      return '<tr data-i="' + i + '"><td>' + (i + 1) + "</td>" + cell("n", t.n, "Tank") + cell("cap", t.cap, "100% cap. m³") +
        cell("cur", t.cur, "Now m³") + '<td><input type="checkbox" data-f="use" aria-label="Use"' + (t.use ? " checked" : "") + "></td>" +
        '<td><button type="button" class="mini" data-del="' + i + '" aria-label="Remove tank">×</button></td></tr>';
    }).join("");
    markWide();
  }
  function drawRecRows() {
    var labels = { n: "Tank", bv: "Before m³", bt: "°C before", bd: "Old ρ15", av: "After m³", at: "°C after" };
    $("brTanks").tBodies[0].innerHTML = state.rec.map(function (r, i) {
      return '<tr data-i="' + i + '">' + ROW_FIELDS.map(function (k) { return cell(k, r[k], labels[k]); }).join("") +
        '<td><button type="button" class="mini" data-del="' + i + '" aria-label="Remove row">×</button></td></tr>';
    }).join("");
    markWide();
  }
  function readPlanTanks() {
    var rows = $("bpTanks").tBodies[0].rows;
    state.tanks = Array.prototype.map.call(rows, function (tr) {
      var val = function (f) { return tr.querySelector('[data-f="' + f + '"]'); };
      return { n: val("n").value, cap: val("cap").value, cur: val("cur").value, use: val("use").checked };
    });
  }
  function readRecRows() {
    var rows = $("brTanks").tBodies[0].rows;
    state.rec = Array.prototype.map.call(rows, function (tr) {
      var row = {};
      ROW_FIELDS.forEach(function (k) { row[k] = tr.querySelector('[data-f="' + k + '"]').value; });
      return row;
    });
  }
  function readAll() { readFields(); readPlanTanks(); readRecRows(); persist(); }

  // ---- Wide tables on a narrow screen: data-more names the edges with columns beyond them.
  var WIDE = ".bk-t, .bk-res-t";
  function markEdges(el) {
    var max = el.scrollWidth - el.clientWidth, more = [];
    if (max > 1 && el.scrollLeft > 1) more.push("left");
    if (max > 1 && el.scrollLeft < max - 1) more.push("right");
    if (more.length) el.setAttribute("data-more", more.join(" "));
    else el.removeAttribute("data-more");
  }
  // Marked once the change is drawn: reading a table's widths right after the page changed would
  // lay the whole page out again for every table drawn.
  var edgesDue = 0;
  function markWide() {
    if (edgesDue) return;
    edgesDue = requestAnimationFrame(function () {
      edgesDue = 0;
      Array.prototype.forEach.call($("fuel").querySelectorAll(WIDE), markEdges);
    });
  }

  // ---- Results: the core writes the tiles, check rows and table of each result box.
  function show(id, html) { var box = $(id); box.innerHTML = html; box.style.display = "block"; markWide(); }
  function hide(id) { var box = $(id); box.innerHTML = ""; box.style.display = "none"; }
  function refused(r) {
    if (r && r.ok) return false;
    alert(r ? r.message : "The calculation could not run.");
    return true;
  }

  function makePlan() {
    readAll();
    var a = args(PLAN_IDS);
    a.tanks = state.tanks;
    var r = zfCore.call("bunkerPlan", a);
    if (refused(r)) return null;
    show("bpOut", r.html);
    if (r.errorsOnly) { last.plan = null; return null; }
    last.plan = r;
    store(r.history.name, r.history.value);
    return r;
  }

  function checkReceipt() {
    readAll();
    var a = args(REC_IDS);
    a.rows = state.rec;
    a.today = zfLocalDate();
    var r = zfCore.call("bunkerReceipt", a);
    if (refused(r)) return null;
    $("brProtest").hidden = !r.short;
    show("brOut", r.html);
    if (r.errorsOnly) { last.rec = null; return null; }
    last.rec = r;
    store(r.history.name, r.history.value);
    return r;
  }

  function calcChangeover() {
    readAll();
    var r = zfCore.call("bunkerChangeover", args(CH_IDS));
    if (refused(r)) return null;
    last.ch = r;
    show("chOut", r.html);
    store(r.history.name, r.history.value);
    return r;
  }

  // ---- Copies: the clipboard, else a selected hidden text area, else the text in the alert.
  function copyText(text, toast) { zfCopyText(text, toast, "select"); }

  // ---- Neighbours: the tank page's register and soundings, the noon report's vessel name.
  function tankLib() { var l = zfMaybe("zfTankLib"); return Array.isArray(l) ? l : []; }
  function tankSnaps() { var s = zfMaybe("zfTankSnaps"); return Array.isArray(s) ? s : []; }
  function newest(kind) {
    var s = tankSnaps();
    for (var i = 0; i < s.length; i++) if (s[i] && s[i].kind === kind) return s[i];
    return null;
  }
  function vesselName() {
    var set = zfMaybe("zfTankSet");
    if (set && typeof set.ship === "string" && set.ship.trim()) return set.ship.trim();
    return zfMaybe("zfVesselName") || "";
  }

  function loadFromSounding() {
    readAll();
    var lib = tankLib().map(function (t) { return { name: t.name, type: t.type, cap: t.cap }; });
    var r = zfCore.call("bunkerLoadTanks", { lib: lib, snap: tankSnaps()[0] || null, tanks: state.tanks });
    if (refused(r)) return;
    state.tanks = r.tanks;
    persist();
    drawPlanTanks();
    zfToast(r.toast);
  }
  function loadSoundings() {
    readAll();
    var r = zfCore.call("bunkerLoadSoundings", { before: newest("before"), after: newest("after"), brDens: $("brDens").value });
    if (refused(r)) return;
    state.rec = r.rows;
    persist();
    drawRecRows();
    zfToast(r.toast);
    if (r.alert) alert(r.alert);
  }
  function useTankList() {
    readAll();
    var r = zfCore.call("bunkerUseTanks", { tanks: state.tanks, rows: state.rec });
    if (refused(r)) return;
    if (r.added) { state.rec = r.rows; persist(); drawRecRows(); }
    zfToast(r.toast);
  }

  function report() {
    readAll();
    var sounding = function (kind) {
      var s = newest(kind);
      if (!s) return null;
      return { cond: zfMaybe("zfTankCond", s) || "", table: zfMaybe("zfTankSoundTable", s) || "" };
    };
    var r = zfCore.call("bunkerReport", {
      plan: last.plan ? last.plan.report : null, receipt: last.rec ? last.rec.report : null, changeover: last.ch ? last.ch.report : null,
      vessel: vesselName(), grade: $("brGrade").value || $("bpGrade").value, port: $("brPort").value, barge: $("brBarge").value,
      before: sounding("before"), after: sounding("after"), today: zfLocalDate()
    });
    if (refused(r)) return;
    zfReport({ title: r.title, sub: r.sub, html: r.html, sign: r.sign, file: r.file });
  }

  // ---- Sample and clear
  function setField(id, value) {
    var el = $(id);
    if (!el) return;
    el.value = value;
    el.dispatchEvent(new Event("input", { bubbles: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }
  function zfBunkerSample() {
    state.tanks = [
      { n: "No.1 FO Tk (P)", cap: "520", cur: "62.4", use: true },
      { n: "No.1 FO Tk (S)", cap: "520", cur: "58.1", use: true },
      { n: "No.2 FO Tk (C)", cap: "380", cur: "0", use: true },
      { n: "FO Settling Tk", cap: "60", cur: "41.2", use: false }
    ];
    state.rec = [
      { n: "No.1 FO Tk (P)", bv: "62.4", bt: "38", bd: "", av: "462.1", at: "41" },
      { n: "No.1 FO Tk (S)", bv: "58.1", bt: "38", bd: "", av: "458.6", at: "41" },
      { n: "No.2 FO Tk (C)", bv: "0", bt: "", bd: "", av: "232.8", at: "40" }
    ];
    drawPlanTanks();
    drawRecRows();
    var values = {
      bpGrade: "VLSFO RMG 380", bpDens: "975.0", bpTemp: "40", bpFill: "90", bpNom: "990", bpRate: "250",
      brBdn: "990.000", brDens: "975.0", brTol: "0.5", brGrade: "VLSFO RMG 380", brPort: "Singapore", brBarge: "MT Sample Supply",
      chVol: "4.5", chCons: "32", chDens: "900", chS0: "0.48", chS1: "0.05", chTgt: "0.10", chEca: "", chMargin: "1",
      chT0: "135", chT1: "40", chRate: "2"
    };
    Object.keys(values).forEach(function (id) { setField(id, values[id]); });
    readAll();
    makePlan();
    checkReceipt();
    calcChangeover();
  }
  function zfBunkerClear() {
    state.plan = {};
    state.rec = [];
    state.recv = {};
    state.ch = {};
    last = { plan: null, rec: null, ch: null };
    persist();
    drawFields();
    drawRecRows();
    ["bpOut", "brOut", "chOut"].forEach(hide);
    $("brProtest").hidden = true;
  }
  function zfBunkerReload() {
    state = load();
    last = { plan: null, rec: null, ch: null };
    drawFields();
    drawPlanTanks();
    drawRecRows();
    ["bpOut", "brOut", "chOut"].forEach(hide);
    $("brProtest").hidden = true;
  }

  // The calculators' own examples on the fuel page, used when no other sample is registered.
  var CALC_SAMPLE = [
    [{ volume: "100", density: "991" }, "calcMass"],
    [{ consRate: "1200", operHours: "24" }, "calcDaily"],
    [{ startRob: "800", robRate: "25", robDays: "10" }, "calcRob"],
    [{ bqVol: "1000", bqTemp: "50", bqDens: "991" }, "calcBunkerQty"],
    [{ fmStart: "12345.6", fmEnd: "12370.1", fmUnit: "1", fmTemp: "130", fmDens: "988.5", fmHours: "24", fmFactor: "1" }, "calcFlowmeter"],
    [{ vhV1: "380", vhT1: "50", vhV2: "", vhTarget: "13" }, "calcViscHeat"]
  ];
  function registerSample() {
    var before = (typeof ZF_SAMPLES === "object" && ZF_SAMPLES.fuel) || null;
    zfRegisterSample("fuel", {
      load: function () {
        if (before && typeof before.load === "function") before.load();
        else CALC_SAMPLE.forEach(function (c) {
          Object.keys(c[0]).forEach(function (id) { setField(id, c[0][id]); });
          zfMaybe(c[1]);
        });
        zfBunkerSample();
      },
      clear: function () {
        if (before && typeof before.clear === "function") before.clear(); else zfMaybe("zfClearCards", "fuel");
        zfBunkerClear();
        return true;
      },
      reload: zfBunkerReload
    });
  }

  // ---- Wiring
  function start() {
    if (!$("cardBunkerPlan")) return;
    drawFields();
    drawPlanTanks();
    drawRecRows();
    // The tables' edges again when the page is shown or the window changes, and as they scroll.
    if (typeof ResizeObserver === "function") new ResizeObserver(function () { markWide(); }).observe($("fuel"));
    $("fuel").addEventListener("scroll", function (ev) { if (ev.target.matches && ev.target.matches(WIDE)) markEdges(ev.target); }, true);
    $("bkSteps").addEventListener("click", function (ev) {
      var b = ev.target.closest("[data-step]");
      if (!b) return;
      var to = b.getAttribute("data-step");
      if (to === "tanks") { go("tanks"); return; }
      zfScrollToCard($(to));
    });
    ["cardBunkerPlan", "cardBunkerReceipt", "cardChangeover"].forEach(function (id) {
      var card = $(id);
      var onEdit = function (ev) { if (ev.target.matches("input, select")) readAll(); };
      card.addEventListener("input", onEdit);
      card.addEventListener("change", onEdit);
    });
    $("bpTanks").addEventListener("click", function (ev) {
      var b = ev.target.closest("[data-del]");
      if (!b) return;
      readAll();
      state.tanks.splice(Number(b.getAttribute("data-del")), 1);
      persist();
      drawPlanTanks();
    });
    $("brTanks").addEventListener("click", function (ev) {
      var b = ev.target.closest("[data-del]");
      if (!b) return;
      readAll();
      state.rec.splice(Number(b.getAttribute("data-del")), 1);
      persist();
      drawRecRows();
    });
    $("bpAdd").addEventListener("click", function () {
      readAll();
      state.tanks.push({ n: "", cap: "", cur: "", use: true });
      persist();
      drawPlanTanks();
      var rows = $("bpTanks").tBodies[0].rows;
      rows[rows.length - 1].querySelector('[data-f="n"]').focus();
    });
    $("brAdd").addEventListener("click", function () {
      readAll();
      state.rec.push({ n: "", bv: "", bt: "", bd: "", av: "", at: "" });
      persist();
      drawRecRows();
      var rows = $("brTanks").tBodies[0].rows;
      rows[rows.length - 1].querySelector('[data-f="n"]').focus();
    });
    $("bpLoad").addEventListener("click", loadFromSounding);
    zfStoreWatch(KEY, zfBunkerReload);  // another window saved
    $("brLoad").addEventListener("click", loadSoundings);
    $("brUse").addEventListener("click", useTankList);
    $("bpCalc").addEventListener("click", makePlan);
    $("brCalc").addEventListener("click", checkReceipt);
    $("chCalc").addEventListener("click", calcChangeover);
    $("bpCopy").addEventListener("click", function () { var r = last.plan || makePlan(); if (r) copyText(r.copy, "Bunker plan copied."); });
    $("brCopy").addEventListener("click", function () { var r = last.rec || checkReceipt(); if (r) copyText(r.copy, "Summary copied."); });
    $("brProtest").addEventListener("click", function () {
      if (last.rec && last.rec.protest) copyText(last.rec.protest, "Letter of Protest copied — fill in the vessel name before printing.");
    });
    $("chCopy").addEventListener("click", function () { var r = last.ch || calcChangeover(); if (r) copyText(r.copy, "Changeover plan copied."); });
    $("bpReport").addEventListener("click", report);
    $("brReport").addEventListener("click", report);
    document.addEventListener("DOMContentLoaded", registerSample);
    if (document.readyState !== "loading") registerSample();
  }

  start();

  Object.assign(window, { zfBunkerSample: zfBunkerSample, zfBunkerClear: zfBunkerClear, zfBunkerReload: zfBunkerReload });
})();
