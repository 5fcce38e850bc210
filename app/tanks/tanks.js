// Tank sounding page: register, sounding sheet, saved soundings, report and copy.
// Every figure comes from the core (tankSheet); this script keeps the record and draws.
(function () {
  "use strict";
  var KEY = "zefra_engine_tanks_v1";
  var loadNotice = "";
  var state = load();
  var last = null;
  var openWork = {};

  // The stored record through the core's validating loader: members that do not fit their
  // shape are left out (the notice says how many) and nothing is written back until the user
  // changes something.
  var savedAtStart = null;
  function load() {
    var text = zfStoreGetText(KEY);
    var r = zfCore.call("tankLoad", { text: text == null ? "" : text });
    if (!r.ok) { loadNotice = r.message; r = zfCore.call("tankLoad", {}); text = null; }
    loadNotice = loadNotice || r.notice;
    var raw = null;
    if (r.keep.tanks.length || r.keep.snaps.length) {
      try { raw = JSON.parse(text); } catch (e) { raw = null; }
    }
    var pick = function (list, keep) { return raw && Array.isArray(raw[list]) ? keep.map(function (i) { return raw[list][i]; }) : []; };
    savedAtStart = r.saved;
    return { set: r.set, tanks: pick("tanks", r.keep.tanks), sheet: r.sheet, snaps: pick("snaps", r.keep.snaps) };
  }
  function drawNotice() {
    var box = $("tsNotice");
    if (!box) return;
    box.textContent = loadNotice;
    box.hidden = !loadNotice;
  }

  // Writes the whole record; reports a refusal only where the user asked to save.
  function persist(userAsked) {
    if (saveTimer) { clearTimeout(saveTimer); saveTimer = 0; }
    var ok = zfStoreSet(KEY, state);
    if (!ok && userAsked) alert("Could not save — device storage is full.");
    if (ok && loadNotice) { loadNotice = ""; drawNotice(); }
    return ok;
  }

  // The vessel name for reports and copies: the sheet's own ship field, else the noon setup's.
  function vessel() { return String(state.set.ship || "").trim() || zfMaybe("zfVesselName") || ""; }

  // The core keeps the decoded register; it is sent again only when the register changes (every
  // change of the register redraws the register list, which sends it).
  function sheetArgs() {
    return { set: state.set, sheet: state.sheet, work: Object.keys(openWork).filter(function (k) { return openWork[k]; }) };
  }

  // Typing on the sheet stores the record 300 ms after the last keystroke (and when the page is
  // hidden or closed), not on every key.
  var saveTimer = 0;
  function persistSoon() {
    clearTimeout(saveTimer);
    saveTimer = setTimeout(function () { saveTimer = 0; persist(false); }, 300);
  }
  function flushSave() { if (saveTimer) { clearTimeout(saveTimer); saveTimer = 0; persist(false); } }
  document.addEventListener("visibilitychange", function () { if (document.visibilityState === "hidden") flushSave(); });
  window.addEventListener("pagehide", flushSave);

  // ---- Conventions
  function drawConventions() {
    $("tcShip").value = state.set.ship || "";
    shipPlaceholder();
    $("tcTrimSign").value = state.set.trimSign;
    $("tcRu").value = state.set.ru;
    $("tcHeelSign").value = state.set.heelSign;
  }
  function shipPlaceholder() { var f = $("tcShip"); if (f) f.placeholder = zfMaybe("zfVesselName") || "[Vessel]"; }
  function onConvention() {
    var ru = $("tcRu").value === "m" ? "m" : "cm";
    var conv = null;
    if (ru !== state.set.ru) {
      conv = zfCore.call("tankConvertReadings", { vals: state.sheet.vals, to: ru });
      if (conv.ok) state.sheet.vals = conv.vals;
    }
    state.set = { ship: $("tcShip").value, trimSign: $("tcTrimSign").value === "pos" ? "pos" : "neg", ru: ru, heelSign: $("tcHeelSign").value === "P" ? "P" : "S" };
    persist(false);
    if (conv) drawRows();
    recompute();
    zfMaybe("zfTankEditorRefresh");
  }

  // ---- Sheet
  function drawConditions() {
    var sh = state.sheet;
    $("tsDt").value = sh.dt || zfLocalDate(null, 16);
    $("tsTrim").value = sh.trim == null ? "" : sh.trim;
    $("tsTrimDir").value = sh.trimDir === "head" ? "head" : "stern";
    $("tsDf").value = sh.df == null ? "" : sh.df;
    $("tsDa").value = sh.da == null ? "" : sh.da;
    $("tsList").value = sh.list == null ? "" : sh.list;
    $("tsListDir").value = sh.listDir === "P" ? "P" : "S";
    $("tsMode").value = sh.mode === "ull" ? "ull" : "snd";
  }
  function readConditions(ev) {
    var sh = state.sheet;
    sh.dt = $("tsDt").value;
    if (ev && ev.target && ev.target.id === "tsTrim") { $("tsDf").value = ""; $("tsDa").value = ""; }
    sh.trim = $("tsTrim").value;
    sh.trimDir = $("tsTrimDir").value;
    sh.df = $("tsDf").value;
    sh.da = $("tsDa").value;
    sh.list = $("tsList").value;
    sh.listDir = $("tsListDir").value;
    var mode = $("tsMode").value;
    var modeChanged = mode !== (sh.mode || "snd");
    sh.mode = mode;
    if (modeChanged) drawRows();
  }

  function drawRows() {
    var box = $("tsRows");
    if (!state.tanks.length) {
      box.innerHTML = '<p class="desc">No tanks yet. Add your tanks in <b>My tank tables</b> below — enter the table once, then sounding takes seconds. Or tap <b>Example</b> at the top of the page.</p>';
      return;
    }
    var unit = state.set.ru === "m" ? "m" : "cm";
    var kind = unit === "m" ? "decimal" : "either";
    var word = state.sheet.mode === "ull" ? "Ullage" : "Sounding";
    box.innerHTML = state.tanks.map(function (t) {
      var v = state.sheet.vals[t.id] || {};
      var ot = t.type === "OT";
      return '<div class="ts-row" data-id="' + esc(t.id) + '">' +
        '<div class="ts-row-h"><span><b>' + esc(t.name) + '</b><span class="ts-code">' + esc(t.type) + '</span></span><span class="ts-res"></span></div>' +
        '<div class="ts-in">' +
        '<label>' + word + " " + unit + '<input data-f="r" type="text" inputmode="decimal" data-num="' + kind + '" value="' + esc(v.r == null ? "" : v.r) + '"></label>' +
        '<label>Temp °C<input data-f="t" type="text" data-guard="tank-t" data-num="decimal" inputmode="decimal" value="' + esc(v.t == null ? "" : v.t) + '"' + (ot ? " disabled" : "") + '></label>' +
        '<label>ρ15 kg/m³<input data-f="d" type="text" data-guard="tank-d" data-num="decimal" inputmode="decimal" placeholder="' + esc(t.dens || "") + '" value="' + esc(v.d == null ? "" : v.d) + '"' + (ot ? " disabled" : "") + '></label>' +
        '</div><div class="ts-detail"></div><div class="ts-work" hidden></div></div>';
    }).join("");
  }

  function recompute() {
    last = zfCore.call("tankSheet", sheetArgs());
    if (!last.ok) return;
    var c = last.cond;
    if (c.trimFromDrafts != null) {
      $("tsTrim").value = c.trimFromDrafts;
      $("tsTrimDir").value = c.trimDir;
      state.sheet.trim = c.trimFromDrafts;
      state.sheet.trimDir = c.trimDir;
      zfSyncPills($("tsSheetCard"));
    }
    $("tsTrimHint").textContent = c.hint;
    $("tsSub").textContent = c.subtitle;
    last.rows.forEach(function (r) {
      var row = document.querySelector('.ts-row[data-id="' + CSS.escape(r.id) + '"]');
      if (!row) return;
      row.classList.toggle("ts-err", r.state === "error");
      var res = row.querySelector(".ts-res"), det = row.querySelector(".ts-detail"), work = row.querySelector(".ts-work");
      if (r.state === "empty") { res.textContent = ""; det.textContent = ""; work.hidden = true; work.innerHTML = ""; return; }
      res.textContent = r.state === "error" ? r.result : r.result + (r.resultMt ? " · " + r.resultMt : "");
      det.innerHTML = esc(r.detail) + (r.warn ? "\n! " + esc(r.warn) : "") +
        (r.state === "ok" ? ' <button type="button" class="mini ts-show">' + (openWork[r.id] ? "Hide calculation" : "Show calculation") + "</button>" : "");
      var showWork = r.state === "ok" && !!openWork[r.id];
      work.innerHTML = showWork ? r.stepsHtml : "";
      work.hidden = !showWork;
    });
    $("tsTotals").innerHTML = last.totalsHtml;
    $("tsChecks").innerHTML = last.checksHtml;
  }

  function onSheetInput(ev) {
    var t = ev.target;
    if (t.matches && t.matches(".ts-row input")) {
      var id = t.closest(".ts-row").getAttribute("data-id");
      var v = state.sheet.vals[id] || (state.sheet.vals[id] = { r: "", t: "", d: "" });
      v[t.getAttribute("data-f")] = t.value;
    } else {
      readConditions(ev);
    }
    persistSoon();
    recompute();
  }

  // ---- Save, saved list, report, copy
  function saveSounding() {
    var kind = $("tsKind").value;
    var args = sheetArgs();
    args.kind = kind;
    args.snaps = state.snaps;
    var check = zfCore.call("tankSaveCheck", args);
    if (!check.ok) { alert(check.message); return; }
    zfConfirm({ title: "Check before saving", html: check.html, ok: "Confirm & save" }).then(function (yes) {
      if (!yes) return;
      var snap = {
        id: "s" + Date.now().toString(36) + Math.random().toString(36).slice(2, 6),
        kind: kind, dt: state.sheet.dt || zfLocalDate(null, 16), saved: Date.now(), g: check.g, rows: check.rows
      };
      var before = state.snaps;
      state.snaps = [snap].concat(state.snaps).slice(0, check.keep);
      if (!persist(true)) { state.snaps = before; return; }
      drawSaved();
      zfToast(check.toast);
    });
  }

  function drawSaved() {
    // At start the loader has made the list already (it decoded the saved soundings once).
    var list = savedAtStart || zfCore.call("tankSavedList", { snaps: state.snaps });
    savedAtStart = null;
    if (!list.ok) return;
    $("tsSavedCount").textContent = list.count;
    if (!state.snaps.length) { $("tsSaved").innerHTML = '<p class="desc">No saved soundings yet.</p>'; return; }
    $("tsSaved").innerHTML = list.items.map(function (s, i) {
      return '<div class="ts-list-i"><div><b>' + esc(s.label) + "</b><small>" + esc(s.line) +
        '</small></div><div><button type="button" data-rep="' + i + '">Report</button> <button type="button" data-del="' + i + '" aria-label="Delete">×</button></div></div>';
    }).join("");
    savedItems = list.items;
  }
  var savedItems = [];

  function showReport(snap) {
    var r = zfCore.call("tankReport", { snap: snap, ship: vessel() });
    if (!r.ok) { alert(r.message); return; }
    zfReport({ title: r.title, sub: r.sub, html: r.html, sign: r.sign, file: r.file });
  }

  function currentSnap() {
    if (!last || !last.ok) recompute();
    return { kind: $("tsKind").value, dt: state.sheet.dt, g: last.cond.g, rows: last.saveRows };
  }

  function copySheet() {
    var r = zfCore.call("tankCopy", { snap: currentSnap(), ship: vessel() });
    if (!r.ok) { alert(r.message); return; }
    zfCopyText(r.text, "Sounding copied.");
  }

  function clearReadings() {
    zfConfirm({ title: "Clear all readings?", text: "Soundings, temperatures and densities on this sheet will be cleared. Saved soundings and tank tables are kept.", ok: "Clear readings" }).then(function (yes) {
      if (!yes) return;
      state.sheet.vals = {};
      persist(false);
      drawRows();
      recompute();
    });
  }

  // ---- Register
  // Sends the register to the core (which keeps it for the sheet) and draws its list.
  function drawRegister() {
    var reg = zfCore.call("tankRegister", { tanks: state.tanks });
    if (!reg.ok) return;
    $("tsRegSub").textContent = reg.sub;
    if (!reg.lines.length) { $("tsReg").innerHTML = '<p class="desc">No tank tables yet. Tap <b>+ Add tank</b>.</p>'; return; }
    $("tsReg").innerHTML = reg.lines.map(function (t, i) {
      return '<div class="ts-list-i"><div><b>' + esc(t.name) + "</b><small>" + esc(t.line) + '</small></div><div>' +
        '<button type="button" data-up="' + i + '" aria-label="Move up">↑</button> <button type="button" data-down="' + i + '" aria-label="Move down">↓</button> ' +
        '<button type="button" data-edit="' + i + '">Edit</button></div></div>';
    }).join("");
  }

  function redrawAll() {
    drawNotice();
    drawConventions();
    drawConditions();
    drawRows();
    drawRegister();
    drawSaved();
    recompute();
    zfSyncPills($("tanks"));
  }

  // ---- Sample
  var sampleText = null;
  function sampleData() {
    if (!sampleText) sampleText = zfCore.call("tankSample", {});
    return sampleText;
  }
  function zfTankSample() {
    var s = sampleData();
    state.tanks = state.tanks.filter(function (t) { return t.id !== "tsample" && String(t.name || "").indexOf("[Sample]") !== 0; });
    state.tanks.unshift(JSON.parse(JSON.stringify(s.tank)));
    var rd = s.reading;
    state.sheet.vals.tsample = { r: state.set.ru === "m" ? rd.m : rd.cm, t: rd.t, d: rd.d };
    state.sheet.trim = s.trim;
    state.sheet.trimDir = "stern";
    state.sheet.df = "";
    state.sheet.da = "";
    state.sheet.list = s.list;
    state.sheet.listDir = "S";
    state.sheet.mode = "snd";
    state.sheet.dt = zfLocalDate(null, 16);
    openWork.tsample = true;
    persist(false);
    redrawAll();
  }
  function zfTankClearSheet() {
    var isSample = function (name) { return String(name || "").indexOf("[Sample]") === 0; };
    state.tanks = state.tanks.filter(function (t) { return t.id !== "tsample" && !isSample(t.name); });
    state.sheet = { vals: {} };
    state.snaps = state.snaps.map(function (s) {
      return Object.assign({}, s, { rows: (s.rows || []).filter(function (r) { return !isSample(r.name); }) });
    }).filter(function (s) { return s.rows.length > 0; });
    openWork = {};
    persist(false);
    redrawAll();
  }

  // ---- Wiring
  function start() {
    if (!$("tanks")) return;
    // The vessel name is stored as it is typed and redraws nothing: leaving the field for a
    // reading must not rebuild the field the user clicked into.
    ["tcTrimSign", "tcRu", "tcHeelSign"].forEach(function (id) { $(id).addEventListener("change", onConvention); });
    $("tcShip").addEventListener("input", function () { state.set.ship = $("tcShip").value; persistSoon(); });
    var sheet = $("tsSheetCard");
    sheet.addEventListener("input", function (ev) { if (ev.target.closest(".ts-save")) return; onSheetInput(ev); });
    sheet.addEventListener("change", function (ev) { if (ev.target.tagName === "SELECT" && !ev.target.closest(".ts-save")) onSheetInput(ev); });
    $("tsRows").addEventListener("click", function (ev) {
      var b = ev.target.closest(".ts-show");
      if (!b) return;
      var id = b.closest(".ts-row").getAttribute("data-id");
      openWork[id] = !openWork[id];
      recompute();
    });
    $("tsSave").addEventListener("click", saveSounding);
    $("tsReport").addEventListener("click", function () { showReport(currentSnap()); });
    $("tsCopy").addEventListener("click", copySheet);
    $("tsClear").addEventListener("click", clearReadings);
    $("tsSaved").addEventListener("click", function (ev) {
      var rep = ev.target.closest("[data-rep]"), del = ev.target.closest("[data-del]");
      if (rep) showReport(state.snaps[Number(rep.getAttribute("data-rep"))]);
      if (del) {
        var at = Number(del.getAttribute("data-del")), chosen = JSON.stringify(state.snaps[at]);
        zfConfirm({ title: "Delete saved sounding?", text: savedItems[at] ? savedItems[at].deleteText : "", ok: "Delete", danger: true }).then(function (yes) {
          if (!yes) return;
          // The list may have been read again meanwhile (another window saved): the sounding is
          // found by what it holds, and one that is gone is reported, not taken for deleted.
          var before = state.snaps, found = -1;
          for (var i = 0; i < before.length && found < 0; i++) if (JSON.stringify(before[i]) === chosen) found = i;
          if (found < 0) { drawSaved(); zfAlert("This sounding is no longer in the list: another window changed or deleted it. Nothing was deleted."); return; }
          state.snaps = before.slice(0, found).concat(before.slice(found + 1));
          if (!persist(true)) { state.snaps = before; return; }
          drawSaved();
        });
      }
    });
    $("tsReg").addEventListener("click", function (ev) {
      var b = ev.target.closest("button");
      if (!b) return;
      var up = b.getAttribute("data-up"), down = b.getAttribute("data-down"), edit = b.getAttribute("data-edit");
      var swap = function (i, j) {
        if (j < 0 || j >= state.tanks.length) return;
        var t = state.tanks[i]; state.tanks[i] = state.tanks[j]; state.tanks[j] = t;
        persist(false); drawRegister(); drawRows(); recompute();
      };
      if (up != null) swap(Number(up), Number(up) - 1);
      if (down != null) swap(Number(down), Number(down) + 1);
      if (edit != null) zfMaybe("zfTankEditorOpen", Number(edit));
    });
    $("tsAddTank").addEventListener("click", function () { zfMaybe("zfTankEditorOpen", -1); });
    redrawAll();
    zfOnShow("tanks", shipPlaceholder);
    zfRegisterSample("tanks", { load: zfTankSample, clear: zfTankClearSheet });
    zfStoreWatch(KEY, function () { state = load(); redrawAll(); });  // another window saved
  }

  // ---- Published entry points
  function zfTankLib() { return state.tanks; }
  function zfTankSnaps() { return state.snaps; }
  function zfTankSet() { return state.set; }
  function zfTankSoundTable(snap) { var r = zfCore.call("tankReport", { snap: snap }); return r.ok ? r.table : ""; }
  function zfTankCond(snap) { var r = zfCore.call("tankReport", { snap: snap }); return r.ok ? r.conditions : ""; }
  // For the table editor: the register record, its storage and the redraw after a change.
  var zfTankRegister = {
    state: function () { return state; },
    save: function () { return persist(true); },
    redraw: function () { drawRegister(); drawRows(); recompute(); }
  };

  start();
  Object.defineProperty(window, "zfTankSampleText", { get: function () { var s = sampleData(); return { snd: s.snd, heel: s.heel }; } });
  Object.assign(window, {
    zfTankLib: zfTankLib, zfTankSnaps: zfTankSnaps, zfTankSet: zfTankSet, zfTankSoundTable: zfTankSoundTable,
    zfTankCond: zfTankCond, zfTankSample: zfTankSample, zfTankClearSheet: zfTankClearSheet, zfTankRegister: zfTankRegister
  });
})();
