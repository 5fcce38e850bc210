// Voyage planner page: the route state (ports, stops, map mode and view), the map with its pan,
// zoom, pinch and taps, and the estimate the core answers for the whole page on every change;
// the page draft and the saved voyages with their backup file.
(function () {
  "use strict";
  var page = $("voyage");
  if (!page) return;
  var setup = zfCore.call("vpSetup", {});
  if (!setup || !setup.ok) return;

  var DRAFT = "zefra_engine_voyage_draft_v1", SAVED = "zefra_engine_voyages_v1";
  var NUMS = ["vpAllow", "vpManTotal", "vpManEca", "vpManEntries", "vpEcoSpd", "vpEcoMe", "vpFullSpd", "vpFullMe", "vpAeSea",
    "vpBlSea", "vpPortDays", "vpPortCons", "vpChg", "vpMargin", "vpRobMain", "vpRobMgo", "vpMinMain", "vpMinMgo", "vpPrMain", "vpPrMgo"];
  var TEXTS = ["vpName", "vpDep", "vpFrom", "vpTo", "vpFuel", "vpScrEca"];
  var SWITCHES = ["vpManual", "vpPortLowS"];
  var vpState = { from: null, to: null, stops: [], mode: "pan", vb: { x: setup.world.x, y: setup.world.y, w: setup.world.w, h: setup.world.h } };
  var last = null;       // the last answer of the core, with the reply
  var statusTimer = 0, fitTimer = 0;

  function core(cmd, args) { return zfCore.call(cmd, args || {}); }
  function localNow() {
    var d = new Date(), p = function (n) { return (n < 10 ? "0" : "") + n; };
    return zfLocalDate(d) + "T" + p(d.getHours()) + ":" + p(d.getMinutes());
  }
  function fields() {
    var f = {};
    NUMS.concat(TEXTS).forEach(function (id) { f[id] = $(id).value; });
    SWITCHES.forEach(function (id) { f[id] = $(id).checked; });
    return f;
  }
  function snapshot() { return { fields: fields(), from: vpState.from, to: vpState.to, stops: vpState.stops.slice() }; }
  var ecaKey = "", mapKey = "";  // what the map shows: the ECA set, the route at its drawing width
  function routeArgs() {
    return { state: { from: vpState.from, to: vpState.to, stops: vpState.stops }, fields: fields(), now: localNow(), vb: vpState.vb,
      ecaKey: ecaKey, mapKey: mapKey };
  }

  function status(text, ok) {
    var el = $("vpStatus");
    el.textContent = text;
    el.className = "vp-status " + (ok ? "ok" : "err");
    clearTimeout(statusTimer);
    statusTimer = setTimeout(function () { el.textContent = ""; el.className = "vp-status"; }, 4000);
  }

  // ---- Map
  var svg = $("vpMap");
  function applyView(vb) {
    vpState.vb = vb.vb;
    svg.setAttribute("viewBox", vb.viewBox);
  }
  function view(op, extra) {
    var r = core("vpView", Object.assign({ op: op, vb: vpState.vb }, extra || {}));
    if (r.ok && r.vb) applyView(r);
    return r;
  }
  function redrawRoute() {
    var r = core("vpDraw", { vb: vpState.vb });
    if (!r.ok) return;
    mapKey = "";
    $("vpRouteG").innerHTML = r.route;
    $("vpPts").innerHTML = r.points;
  }
  function zoomBy(f, cx, cy) {
    var before = vpState.vb.w;
    view("zoom", cx == null ? { factor: f } : { factor: f, cx: cx, cy: cy });
    if (vpState.vb.w !== before) redrawRoute();
  }
  function vpFitMap() {
    view("fit");
    redrawRoute();
  }
  function fitSoon(ms) { clearTimeout(fitTimer); fitTimer = setTimeout(vpFitMap, ms == null ? 50 : ms); }
  function setMode(m) {
    vpState.mode = m;
    page.querySelectorAll(".vp-modes [data-mode]").forEach(function (b) { b.classList.toggle("on", b.getAttribute("data-mode") === m); });
    $("vpMapHint").textContent = setup.hints[m] || "";
    $("vpMapWrap").classList.toggle("picking", m !== "pan");
  }
  function frame() { var r = svg.getBoundingClientRect(); return { left: r.left, top: r.top, fw: r.width, fh: r.height }; }

  // Pointers: one pans once it moved 6 px, two pinch about their starting midpoint; a release
  // that moved less is a tap.
  var pointers = {}, drag = null, pinch = null, panFrame = 0, panTo = null;
  function pointerCount() { return Object.keys(pointers).length; }
  svg.addEventListener("pointerdown", function (e) {
    pointers[e.pointerId] = { x: e.clientX, y: e.clientY, x0: e.clientX, y0: e.clientY };
    try { svg.setPointerCapture(e.pointerId); } catch (err) { /* not capturable */ }
    if (pointerCount() === 1) drag = { x: e.clientX, y: e.clientY, vb: Object.assign({}, vpState.vb), moved: false };
    else if (pointerCount() === 2) {
      var p = Object.keys(pointers).map(function (k) { return pointers[k]; });
      var f = frame(), mx = (p[0].x + p[1].x) / 2 - f.left, my = (p[0].y + p[1].y) / 2 - f.top;
      var c = core("vpView", { op: "point", vb: vpState.vb, px: mx, py: my, fw: f.fw, fh: f.fh });
      pinch = { d0: Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y), vb: Object.assign({}, vpState.vb), cx: c.x, cy: c.y };
      drag = null;
    }
  });
  svg.addEventListener("pointermove", function (e) {
    var p = pointers[e.pointerId];
    if (!p) return;
    p.x = e.clientX; p.y = e.clientY;
    if (pinch && pointerCount() === 2) {
      var q = Object.keys(pointers).map(function (k) { return pointers[k]; });
      var r = core("vpView", { op: "pinch", vb: pinch.vb, d0: pinch.d0, d1: Math.hypot(q[0].x - q[1].x, q[0].y - q[1].y), cx: pinch.cx, cy: pinch.cy });
      if (r.ok) { applyView(r); redrawRoute(); }
      return;
    }
    if (!drag) return;
    var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 6) return;
    drag.moved = true;
    panTo = { dx: dx, dy: dy };
    if (!panFrame) panFrame = requestAnimationFrame(function () {
      panFrame = 0;
      var f = frame();
      var r = core("vpView", { op: "pan", vb: drag ? drag.vb : vpState.vb, dx: panTo.dx, dy: panTo.dy, fw: f.fw, fh: f.fh });
      if (r.ok) applyView(r);
    });
  });
  function release(e) {
    var p = pointers[e.pointerId];
    if (!p) return;
    delete pointers[e.pointerId];
    if (pinch) { if (pointerCount() < 2) pinch = null; drag = null; return; }
    var d = drag;
    drag = null;
    if (e.type === "pointerup" && d && !d.moved && Math.abs(e.clientX - p.x0) + Math.abs(e.clientY - p.y0) < 6) tapAt(e.clientX, e.clientY);
  }
  svg.addEventListener("pointerup", release);
  svg.addEventListener("pointercancel", release);
  svg.addEventListener("wheel", function (e) {
    e.preventDefault();
    var f = frame();
    var c = core("vpView", { op: "point", vb: vpState.vb, px: e.clientX - f.left, py: e.clientY - f.top, fw: f.fw, fh: f.fh });
    zoomBy(e.deltaY > 0 ? 1.2 : 1 / 1.2, c.x, c.y);
  }, { passive: false });

  function tapAt(clientX, clientY) {
    if (vpState.mode === "pan") return;
    var f = frame();
    var r = core("vpView", { op: "tap", vb: vpState.vb, px: clientX - f.left, py: clientY - f.top, fw: f.fw, fh: f.fh });
    if (!r.ok || !r.pick) return;
    if (vpState.mode === "wp") {
      var s = core("vpAddStop", { state: vpState, tap: r.pick });
      if (s.ok && s.added) vpState.stops = s.stops;
    } else {
      var p = core("vpPick", { tap: r.pick });
      if (!p.ok) return;
      var end = vpState.mode;
      vpState[end] = p.port;
      $(end === "from" ? "vpFrom" : "vpTo").value = p.text;
      $(end === "from" ? "vpFrom" : "vpTo").classList.remove("vp-bad");
      if (end === "to") portStay();
      setMode("pan");
    }
    recalc();
  }

  // ---- Route
  function renderStops() {
    var box = $("vpStops");
    if (!vpState.stops.length) {
      var t = setup.noStops;
      box.innerHTML = '<p class="vp-empty">' + esc(t[0]) + "<b>" + esc(t[1]) + "</b>" + esc(t[2]) + "</p>";
      return;
    }
    box.innerHTML = vpState.stops.map(function (s, i) {
      return '<div class="vp-stop"><i class="vp-dot ' + (s.t === "pass" ? "pass" : "wp") + '"></i><span>' + esc(s.name) + "</span>" +
        '<button type="button" data-up="' + i + '" aria-label="Move up">↑</button>' +
        '<button type="button" data-down="' + i + '" aria-label="Move down">↓</button>' +
        '<button type="button" data-del="' + i + '" aria-label="Remove">×</button></div>';
    }).join("");
  }
  $("vpStops").addEventListener("click", function (e) {
    var b = e.target.closest("button");
    if (!b) return;
    var s = vpState.stops, i;
    if (b.hasAttribute("data-up")) { i = +b.getAttribute("data-up"); if (i > 0) s.splice(i - 1, 2, s[i], s[i - 1]); }
    else if (b.hasAttribute("data-down")) { i = +b.getAttribute("data-down"); if (i < s.length - 1) s.splice(i, 2, s[i + 1], s[i]); }
    else if (b.hasAttribute("data-del")) s.splice(+b.getAttribute("data-del"), 1);
    recalc();
  });
  function addPassage() {
    var v = $("vpPassage").value;
    if (v === "") return;
    var r = core("vpAddStop", { state: vpState, passage: +v });
    if (!r.ok) return;
    if (!r.added) { status(r.status, false); return; }
    vpState.stops = r.stops;
    $("vpPassage").value = "";
    recalc();
    fitSoon();
  }
  function undo() {
    for (var i = vpState.stops.length - 1; i >= 0; i--)
      if (vpState.stops[i].t === "wp") { vpState.stops.splice(i, 1); recalc(); return; }
    status("No waypoint to undo.", false);
  }
  function portStay() {
    var r = core("vpPortStay", routeArgs());
    if (r.ok) $("vpPortLowS").checked = !!r.on;
  }
  // A port field: a keystroke takes a port over only when the text resolves; a change marks a
  // text that does not. An emptied field clears that end of the route.
  function portInput(end, ev) {
    var el = $(end === "from" ? "vpFrom" : "vpTo"), text = el.value;
    var cur = vpState[end];
    if (!text.trim()) {
      el.classList.remove("vp-bad");
      if (cur) { vpState[end] = null; recalc(); }
      return;
    }
    if (cur && cur.custom && text === cur.name) { el.classList.remove("vp-bad"); return; }
    var r = core("vpPort", { text: text });
    if (r.ok && r.port) {
      el.classList.remove("vp-bad");
      var same = cur && !cur.custom && cur.name === r.port.name;
      if (same) return;
      vpState[end] = r.port;
      if (end === "to") portStay();
      recalc();
      fitSoon();
    } else if (ev.type === "change") el.classList.add("vp-bad");
  }

  // ---- The whole page
  function manualSwitch() {
    var on = $("vpManual").checked;
    ["vpManTotal", "vpManEca", "vpManEntries"].forEach(function (id) { $(id).disabled = !on; });
    $("vpAllow").disabled = on;
  }
  function drawCard(c) {
    $("vpResTitle").textContent = c.title;
    $("vpResSub").textContent = c.sub;
    $("vpKpis").innerHTML = c.tiles.map(function (t) {
      return '<div class="vp-kpi ' + esc(t.kind) + '"><small>' + esc(t.cap) + "</small><b>" + esc(t.value) + "</b><span>" + esc(t.sub) + "</span></div>";
    }).join("");
    function table(head, rows, cls) {
      if (!rows.length) return "";
      return '<table class="' + cls + '"><tr>' + head.map(function (h, i) { return "<th" + (i ? ' class="n"' : "") + ">" + esc(h) + "</th>"; }).join("") + "</tr>" +
        rows.map(function (r) {
          var label = r.bold && r.label.indexOf(r.bold) === 0 ? "<b>" + esc(r.bold) + "</b>" + esc(r.label.slice(r.bold.length)) : esc(r.label);
          return "<tr" + (r.total ? ' class="vp-tot"' : "") + "><td>" + label + "</td>" + r.cells.map(function (x) {
            var v = x.mark === "bold" ? "<b>" + esc(x.text) + "</b>" : esc(x.text);
            return '<td class="n' + (x.mark && x.mark !== "bold" ? " vp-" + esc(x.mark) : "") + '">' + v + "</td>";
          }).join("") + "</tr>";
        }).join("") + "</table>";
    }
    $("vpTable").innerHTML = table(c.head, c.table, "vp-t");
    $("vpBreak").innerHTML = table(["Incl. margin"].concat(c.head.slice(1)), c.breakdown, "vp-t");
    $("vpNote").textContent = c.notes;
    var warn = $("vpLandWarn");
    if (!warn) {
      warn = document.createElement("div");
      warn.id = "vpLandWarn";
      warn.className = "vp-landwarn";
      warn.setAttribute("role", "alert");
      $("vpNote").parentNode.insertBefore(warn, $("vpNote"));
    }
    warn.textContent = c.landWarning;
    warn.hidden = !c.landWarning;
  }
  function recalc() {
    manualSwitch();
    $("vpScrEca").disabled = $("vpFuel").value !== "HFO";
    $("vpMainLbl1").textContent = $("vpFuel").value;
    renderStops();
    var r = core("vpCompute", routeArgs());
    if (!r.ok) { status(r.message, false); return; }
    last = r;
    $("vpDistTotal").textContent = r.dist.total;
    $("vpDistEca").textContent = r.dist.eca;
    $("vpEcaEntries").textContent = r.dist.entries;
    $("vpEcaNames").innerHTML = r.dist.names.map(function (n) { return "<li>" + esc(n) + "</li>"; }).join("");
    if (!$("vpManual").checked) for (var id in r.manualFill) $(id).value = r.manualFill[id];
    NUMS.forEach(function (id) { $(id).classList.toggle("vp-bad", !!(r.refused && r.refused.bad.indexOf(id) >= 0)); });
    if (r.ecaMap) { $("vpEcaImo").innerHTML = r.ecaMap.imo; $("vpEcaNat").innerHTML = r.ecaMap.national; ecaKey = r.ecaKey; }
    if (r.map) { $("vpRouteG").innerHTML = r.map.route; $("vpPts").innerHTML = r.map.points; mapKey = r.mapKey; }
    drawCard(r.card);
    zfStoreSet(DRAFT, snapshot());
  }
  function vpLast() {
    if (!last) return null;
    var legs = core("vpRoute").legs;
    return { route: last.route && Object.assign({ legs: legs }, last.route), distance: last.use.total, ecaDistance: last.use.eca, entries: last.use.entries,
      scenarios: last.scenarios, reply: last.reply };
  }

  // ---- Estimate actions
  function cube() {
    var r = core("vpCube", { fields: fields() });
    if (!r.ok) { status(r.message, false); return; }
    $("vpEcoMe").value = r.me;
    recalc();
    status(r.status, true);
  }
  function copyReply() {
    if (!last || !last.scenarios.length) { status("Complete the route and consumption first.", false); return; }
    var text = last.reply;
    try {
      if (!navigator.clipboard || !navigator.clipboard.writeText) throw new Error("no clipboard");
      navigator.clipboard.writeText(text).then(function () { status("Charterer reply copied — paste it into your email.", true); },
        function () { window.prompt("Copy the reply:", text); });
    } catch (e) { window.prompt("Copy the reply:", text); }
  }

  function printReport() {
    var r = last && last.scenarios.length ? core("vpCompute", Object.assign(routeArgs(), { report: true })) : null;
    if (!r || !r.ok || !r.report) { status("Complete the route and consumption first.", false); return; }
    zfReport(r.report);
  }

  // ---- Saved voyages
  function savedList() { var r = core("vpList", { stored: zfStoreGet(SAVED, []) }); return r.ok ? r.voyages : []; }
  function renderSaved() {
    var list = savedList();
    $("vpSavedCount").textContent = list.length + " saved";
    if (!list.length) { $("vpSaved").innerHTML = '<p class="vp-empty">No saved voyages yet. Plan a voyage and tap <b>Save voyage</b>.</p>'; return; }
    $("vpSaved").innerHTML = list.slice().reverse().map(function (v) {
      return '<div class="vp-saved"><div><b>' + esc(v.name) + "</b><small>" + esc(v.summary.route) + "</small><small>" + esc(v.summary.line) +
        "</small><small>Saved " + esc(v.saved ? new Date(v.saved).toLocaleString() : "—") + "</small></div>" +
        '<button type="button" class="btn btn-main" data-open="' + esc(v.id) + '">Open</button><button type="button" class="btn" data-del="' + esc(v.id) + '" aria-label="Delete">✕</button></div>';
    }).join("");
  }
  function saveVoyage() {
    recalc();  // the voyage name typed since the last change
    if (!last || !last.scenarios.length) { status("Nothing to save yet — enter route and consumption.", false); return; }
    var name = last.summary.name, list = savedList();
    var same = list.some(function (v) { return v.name === name; });
    (same ? zfAsk('Replace the saved voyage "' + name + '"?') : Promise.resolve(true)).then(function (yes) {
      if (!yes) return;
      var now = Date.now();
      var rec = { id: "v" + now.toString(36), name: name, saved: now, state: snapshot(), summary: { route: last.summary.route, line: last.summary.line } };
      var next = list.filter(function (v) { return v.name !== name; }).concat([rec]).slice(-60);
      if (zfStoreSet(SAVED, next)) { renderSaved(); status("Voyage saved on this device.", true); }
      else status("Could not save — device storage full or disabled.", false);
    });
  }
  // Puts a snapshot on the page: the fields it has, both switches, the route and the port texts.
  function applySnapshot(stored) {
    var r = core("vpLoad", { stored: stored });
    if (!r.ok || !r.snapshot) return false;
    var s = r.snapshot;
    NUMS.concat(TEXTS).forEach(function (id) { if (typeof s.fields[id] === "string") $(id).value = s.fields[id]; });
    SWITCHES.forEach(function (id) { $(id).checked = s.fields[id] === true; });
    vpState.from = s.from; vpState.to = s.to; vpState.stops = s.stops;
    $("vpFrom").value = r.texts.vpFrom; $("vpTo").value = r.texts.vpTo;
    $("vpFrom").classList.remove("vp-bad"); $("vpTo").classList.remove("vp-bad");
    return true;
  }
  $("vpSaved").addEventListener("click", function (e) {
    var b = e.target.closest("button");
    if (!b) return;
    var list = savedList(), id = b.getAttribute("data-open") || b.getAttribute("data-del");
    var v = list.filter(function (x) { return x.id === id; })[0];
    if (!v) return;
    if (b.hasAttribute("data-open")) {
      if (!applySnapshot(v.state)) return;
      recalc();
      vpFitMap();
      status('Voyage "' + v.name + '" opened.', true);
      window.scrollTo(0, 0);
    } else {
      zfAsk('Delete saved voyage "' + v.name + '"?').then(function (yes) {
        if (!yes) return;
        if (zfStoreSet(SAVED, list.filter(function (x) { return x.id !== id; }))) renderSaved();
        else status("Could not save — device storage full or disabled.", false);
      });
    }
  });
  function exportVoyages() {
    var list = savedList();
    if (!list.length) { status("No saved voyages to export.", false); return; }
    var doc = { app: "ZEFRA ENGINE", type: "voyages", exported: new Date().toISOString(), voyages: list };
    zfDownload("ZEFRA-ENGINE-Voyages.json", JSON.stringify(doc, null, 2), "application/json");
  }
  function importVoyages() {
    var input = $("vpImport"), file = input.files && input.files[0];
    if (!file) return;
    var reader = new FileReader();
    reader.onload = function () {
      input.value = "";
      var r = core("vpImport", { text: String(reader.result || ""), voyages: zfStoreGet(SAVED, []) });
      if (!r.ok) { status(r.message, false); return; }
      if (!zfStoreSet(SAVED, r.voyages)) { status("Could not save — device storage full or disabled.", false); return; }
      renderSaved();
      status(r.message, true);
    };
    reader.onerror = function () { input.value = ""; status("Not a ZEFRA voyage backup file.", false); };
    reader.readAsText(file);
  }
  function clearVoyage() {
    vpState.from = null; vpState.to = null; vpState.stops = [];
    ["vpName", "vpDep", "vpFrom", "vpTo", "vpRobMain", "vpRobMgo", "vpManTotal", "vpManEca"].forEach(function (id) { $(id).value = ""; });
    $("vpFrom").classList.remove("vp-bad"); $("vpTo").classList.remove("vp-bad");
    $("vpManual").checked = false;
    $("vpPortDays").value = "0";
    recalc();
    vpFitMap();
  }
  function newVoyage() {
    zfAsk("Start a new voyage? Unsaved changes on screen will be cleared (saved voyages are kept).").then(function (yes) { if (yes) clearVoyage(); });
  }

  // Every input back to its markup default, the route cleared; then the stored draft, or a fresh
  // calculation; the saved list and the map fitted.
  function resetInputs() {
    page.querySelectorAll("input, select").forEach(function (el) {
      if (el.type === "file") return;
      if (el.type === "checkbox") el.checked = el.defaultChecked;
      else if (el.tagName === "SELECT") {
        var def = Array.prototype.filter.call(el.options, function (o) { return o.defaultSelected; })[0];
        el.value = def ? def.value : el.options.length ? el.options[0].value : "";
      } else el.value = el.defaultValue;
      el.classList.remove("vp-bad");
    });
    vpState.from = null; vpState.to = null; vpState.stops = [];
  }
  function zfVoyageReload() {
    resetInputs();
    var draft = zfStoreGet(DRAFT, null);
    if (draft) applySnapshot(draft);
    recalc();
    renderSaved();
    vpFitMap();
  }

  // The sample route Manila → Rotterdam via Suez.
  function zfVoyageSample() {
    var port = function (n) { var r = core("vpPort", { text: n }); return r.ok ? r.port : null; };
    var pass = ["Singapore Strait", "Malacca Strait (N entrance)", "Dondra Head (Sri Lanka)", "Bab-el-Mandeb", "Suez Canal — South (Suez)",
      "Suez Canal — North (Port Said)", "Gibraltar Strait", "Cape Finisterre", "Ushant", "Dover Strait"];
    vpState.from = port("Manila"); vpState.to = port("Rotterdam");
    vpState.stops = pass.map(function (n) {
      var p = setup.passages.filter(function (x) { return x[0] === n; })[0];
      return { lon: p[1], lat: p[2], name: p[0], t: "pass" };
    });
    var dep = new Date(); dep.setDate(dep.getDate() + 3);
    var set = { vpFrom: "Manila (PH)", vpTo: "Rotterdam (NL)", vpName: "SAMPLE — Manila to Rotterdam via Suez", vpDep: zfLocalDate(dep) + "T08:00",
      vpEcoSpd: "12", vpEcoMe: "22", vpFullSpd: "14", vpFullMe: "33", vpAeSea: "2.5", vpBlSea: "0.5", vpPortDays: "2", vpPortCons: "4",
      vpFuel: "VLSFO", vpChg: "2", vpMargin: "5", vpRobMain: "600", vpRobMgo: "80", vpMinMain: "100", vpMinMgo: "30", vpPrMain: "560",
      vpPrMgo: "760", vpAllow: "3" };
    for (var id in set) $(id).value = set[id];
    $("vpManual").checked = false;
    $("vpPortLowS").checked = true;
    recalc();
    fitSoon(80);
  }

  // ---- Start
  $("vpPortList").innerHTML = setup.labels.map(function (l) { return '<option value="' + esc(l) + '"></option>'; }).join("");
  $("vpPassage").innerHTML = '<option value="">Select passage…</option>' +
    setup.passages.map(function (p, i) { return '<option value="' + i + '">' + esc(p[0]) + "</option>"; }).join("");
  $("vpLand").innerHTML = setup.landMarkup;
  setMode("pan");
  view("clamp");
  page.querySelectorAll(".vp-modes [data-mode]").forEach(function (b) { b.addEventListener("click", function () { setMode(b.getAttribute("data-mode")); }); });
  $("vpZoomIn").addEventListener("click", function () { zoomBy(1 / 1.5); });
  $("vpZoomOut").addEventListener("click", function () { zoomBy(1.5); });
  $("vpFit").addEventListener("click", vpFitMap);
  $("vpUndo").addEventListener("click", undo);
  $("vpAddPassage").addEventListener("click", addPassage);
  ["input", "change"].forEach(function (type) {
    $("vpFrom").addEventListener(type, function (e) { portInput("from", e); });
    $("vpTo").addEventListener(type, function (e) { portInput("to", e); });
  });
  $("vpManual").addEventListener("change", function () {
    manualSwitch();
    if ($("vpManual").checked && !$("vpManTotal").value.trim()) $("vpManTotal").focus();
    recalc();
  });
  $("vpName").addEventListener("input", function () { zfStoreSet(DRAFT, snapshot()); });
  NUMS.concat(["vpDep", "vpFuel", "vpScrEca", "vpPortLowS"]).forEach(function (id) {
    $(id).addEventListener("input", recalc);
    $(id).addEventListener("change", recalc);
  });
  $("vpCube").addEventListener("click", cube);
  $("vpCopy").addEventListener("click", copyReply);
  $("vpSave").addEventListener("click", saveVoyage);
  $("vpReport").addEventListener("click", printReport);
  $("vpExport").addEventListener("click", exportVoyages);
  $("vpImport").addEventListener("change", importVoyages);
  $("vpNew").addEventListener("click", newVoyage);
  zfRegisterSample("voyage", { load: zfVoyageSample, clear: function () { $("vpNew").click(); }, reload: zfVoyageReload });
  zfStoreWatch(SAVED, renderSaved);

  var draft = zfStoreGet(DRAFT, null);
  if (!(draft && applySnapshot(draft))) resetInputs();
  recalc();
  renderSaved();
  vpFitMap();

  Object.assign(window, {
    vpFitMap: vpFitMap, vpState: vpState, vpLast: vpLast, zfVoyageReload: zfVoyageReload, zfVoyageSample: zfVoyageSample,
    VP_PORTS: setup.ports, VP_PASSAGES: setup.passages, VP_LAND: setup.land, VP_ECA_POLY: setup.ecaPoly,
    VP_ECA_COAST: setup.ecaCoast, VP_EU: setup.eu
  });
})();
