// Oil record book page: the ship and tank register, the operation picker and form, the entry the
// core words from it with its checks, and the saved log in the order it was written.
(function () {
  "use strict";
  var SETUP_KEY = "zefra_engine_orb_setup_v1";
  var LOG_KEY = "zefra_engine_orb_log_v1";
  var SAVE_LABEL = "Save to log & update tanks";
  var ARMED_LABEL = "Red warning — tap again to save anyway";

  var page = $("orb");
  var cat = page ? zfCore.call("orbCatalogue", {}) : null;
  var ready = !!(cat && cat.ok);
  var OPS = {};
  if (ready) cat.ops.forEach(function (op) { OPS[op.id] = op; });

  var reg = null;           // the register as the core answers it
  var log = [];             // saved items in the order they were written (null: not read yet)
  var held = null;          // the stored log as the core checked and holds it: text, skip, generation
  var opId = null;          // the operation open in the form
  var current = null;       // the drafted entry of the form
  var armed = false, armTimer = 0, msgTimer = 0, delTimer = 0, clearTimer = 0;
  var statusPending = false; // a tank status write was refused and is tried again on the next save

  function today() { return zfLocalDate(); }

  // ---- Register

  function view(setup, screen) {
    var r = zfCore.call("orbRegister", { setup: setup, screen: !!screen });
    return r.ok ? r : (screen ? r : zfCore.call("orbRegister", {}));
  }
  // The stored log and register through the core's loader: what fits, and a notice of what was
  // left out. Nothing is written back until the user saves, deletes or clears.
  function readStored() {
    // The log's stored text goes to the core as it is (a long log costs much less so than the
    // parsed list encoded again). The core keeps what it checked and draws the list from it, so
    // the page reads the list itself only when it writes or exports it (logList). A text that is
    // not a list (damaged, or another value) is kept aside by the store as every key's.
    var text = zfStoreGetText(LOG_KEY);
    var l = zfCore.callText("orbLoad", text == null ? "null" : text);
    if (!l.ok) l = zfCore.call("orbLoad", { log: "unreadable" });
    if (text != null && !l.list) zfStoreGet(LOG_KEY, null);
    var r = zfCore.call("orbLoad", { setup: zfStoreGet(SETUP_KEY, null), notes: l.notes });
    if (!r.ok) r = zfCore.call("orbLoad", { notes: l.notes });
    held = l.list ? { text: text, skip: l.skip, generation: l.held } : null;
    log = held ? null : [];
    reg = r.register.setup;
    loadNote(r.notice);
  }
  // The saved items as a list (read from the stored text the first time it is needed).
  function logList() {
    if (log) return log;
    var skip = {}, all = [];
    held.skip.forEach(function (i) { skip[i] = true; });
    try { all = JSON.parse(held.text); } catch (e) { all = []; }  // the core found it readable
    log = Array.isArray(all) ? all.filter(function (it, i) { return !skip[i]; }) : [];
    return log;
  }
  function loadNote(text) {
    $("orbLoadNote").textContent = text || "";
    $("orbLoadNote").hidden = !text;
  }
  // The setup as typed on the screen, read by the core; {ok:false, message} for a refused number.
  function readScreen() {
    var s = { ship: $("orbShip").value, imo: $("orbImo").value, officer: $("orbOfficer").value, rank: $("orbRank").value,
      p0: $("orbPage0").value, lpp: $("orbLpp").value, s31: [], b33: [], fo: [], lo: [] };
    var rows = $("orbTanks").querySelectorAll(".orb-trow[data-k]");
    for (var i = 0; i < rows.length; i++) {
      var k = rows[i].getAttribute("data-k"), n = rows[i].querySelector(".orb-tn").value;
      var t = { n: n };
      if (k === "s31" || k === "b33") { t.cap = rows[i].querySelector(".orb-tc").value; t.cur = rows[i].querySelector(".orb-tp").value; }
      s[k].push(t);
    }
    return view(s, true);
  }
  function numText(v) { return v == null ? "" : String(v); }
  function tankRow(k, t) {
    var q = k === "s31" || k === "b33";
    return '<div class="orb-trow' + (q ? "" : " nq") + '" data-k="' + k + '"><input class="orb-tn" type="text" autocomplete="off" aria-label="Tank name" value="' +
      esc(t.n || "") + '">' + (q ? '<input class="orb-tc" type="text" inputmode="decimal" autocomplete="off" data-guard="' + esc(cat.qtyGuard) + '" aria-label="Capacity m3" value="' + esc(numText(t.cap)) +
      '"><input class="orb-tp" type="text" inputmode="decimal" autocomplete="off" data-guard="' + esc(cat.qtyGuard) + '" aria-label="Present m3" value="' + esc(numText(t.cur)) + '">' : "") +
      '<button type="button" class="orb-mini mini orb-trm" aria-label="Remove tank">×</button></div>';
  }
  var GROUPS = [["s31", "Item 3.1 — Oil residue (sludge) tanks"], ["b33", "Item 3.3 — Bilge water holding tanks"],
    ["fo", "Fuel oil tanks (for bunkering entries)"], ["lo", "Lube oil tanks (bulk)"]];
  function drawSetup(v) {
    $("orbShip").value = reg.ship; $("orbImo").value = reg.imo; $("orbOfficer").value = reg.officer;
    $("orbRank").value = reg.rank; $("orbPage0").value = String(reg.p0); $("orbLpp").value = String(reg.lpp);
    $("orbTanks").innerHTML = GROUPS.map(function (g) {
      var list = reg[g[0]], q = g[0] === "s31" || g[0] === "b33";
      return '<div class="orb-tg" data-g="' + g[0] + '"><h4>' + esc(g[1]) + ' <button type="button" class="orb-mini mini orb-add" data-k="' + g[0] + '">+ Add</button></h4>' +
        (list.length ? (q ? '<div class="orb-trow orb-thead"><span>Tank name</span><span>Capacity m3</span><span>Present m3</span><span></span></div>' : "") +
          list.map(function (t) { return tankRow(g[0], t); }).join("") : '<p class="desc orb-none">No tanks yet — tap + Add.</p>') + "</div>";
    }).join("");
    $("orbSetupSum").textContent = v.summary;
    setBody(v.open);
    $("orbStatus").innerHTML = v.bars.length ? v.bars.map(function (b) {
      return '<div class="orb-bar ' + esc(b.cls) + '"><div><span class="orb-badge">' + esc(b.badge) + "</span>" + esc(b.name) +
        ' <span class="orb-q">' + esc(b.text) + '</span></div><div class="orb-track"><div class="orb-fill" style="width:' + Number(b.pct) + '%"></div></div></div>';
    }).join("") : '<p class="desc">' + esc(v.empty) + "</p>";
  }
  function setBody(open) {
    $("orbSetupBody").hidden = !open;
    $("orbSetupToggle").textContent = open ? "Hide" : "Edit";
  }
  function redraw() { drawSetup(view(reg, false)); drawLog(); }

  function saveSetup() {
    var v = readScreen();
    if (!v.ok) { zfAlert(v.message, "Check your input"); return; }
    reg = v.setup;
    if (!zfStoreSet(SETUP_KEY, reg)) { zfAlert("Could not save — device storage full or disabled."); return; }
    statusPending = false;
    loadNote("");
    redraw();
    if (opId) openOp(opId, true);
    zfToast("Ship & tanks saved.");
  }
  function addTank(k) {
    var v = readScreen();
    if (v.ok) reg = v.setup;
    reg[k] = reg[k].concat([{ n: "" }]);
    var sum = view(reg, false);
    drawSetup(sum);
    // The empty row the user is about to name: not dropped until the register is read again.
    var g = $("orbTanks").querySelector('.orb-tg[data-g="' + k + '"]');
    g.querySelector(".orb-none") && g.querySelector(".orb-none").remove();
    if (!g.querySelector(".orb-thead") && (k === "s31" || k === "b33"))
      g.insertAdjacentHTML("beforeend", '<div class="orb-trow orb-thead"><span>Tank name</span><span>Capacity m3</span><span>Present m3</span><span></span></div>');
    g.insertAdjacentHTML("beforeend", tankRow(k, { n: "" }));
    setBody(true);
    var names = g.querySelectorAll(".orb-tn");
    names[names.length - 1].focus();
  }

  // ---- Picker and form

  function drawOps() {
    var r = zfCore.call("orbSearch", { q: $("orbOpSearch").value });
    if (!r.ok) return;
    $("orbOps").innerHTML = r.groups.length ? r.groups.map(function (g) {
      return '<div class="orb-group">' + esc(g.name) + "</div>" + g.ops.map(function (id) {
        var op = OPS[id];
        return '<button type="button" class="orb-op' + (id === opId ? " on" : "") + '" data-op="' + esc(id) + '"><b>' + esc(op.badge) + "</b>" + esc(op.title) + "</button>";
      }).join("");
    }).join("") : '<p class="desc">' + esc(r.empty) + "</p>";
  }
  function options(list, first) {
    var names = list.map(function (t) { return t.n; });
    if (first) names.unshift(first);
    if (!names.length) return '<option value="">' + esc(cat.noTanks) + "</option>";
    return names.map(function (n) { return '<option value="' + esc(n) + '">' + esc(n) + "</option>"; }).join("");
  }
  var TANKS = { sludge: "s31", bilge: "b33", fuel: "fo", lube: "lo" };
  function fieldHtml(f) {
    var id = "orbF_" + f.key, lab = '<label for="' + id + '">' + esc(f.label) + "</label>";
    var ph = f.placeholder ? ' placeholder="' + esc(f.placeholder) + '"' : "";
    switch (f.kind) {
      case "sludge": case "bilge": case "fuel": case "lube":
        return lab + '<select id="' + id + '" data-f="' + f.key + '">' + options(reg[TANKS[f.kind]]) + "</select>";
      case "source":
        return lab + '<select id="' + id + '" data-f="' + f.key + '">' + options(reg.b33, cat.bilgeWells) + "</select>";
      case "select":
        return lab + '<select id="' + id + '" data-f="' + f.key + '">' + f.options.map(function (o) { return '<option value="' + esc(o) + '">' + esc(o) + "</option>"; }).join("") + "</select>";
      case "number":
        return lab + '<input id="' + id + '" data-f="' + f.key + '" type="text" inputmode="decimal" autocomplete="off" data-guard="' + esc(f.guard) + '"' + (f.auto ? ' data-auto="1"' : "") + ">" +
          (f.auto ? '<small class="orb-note">' + esc(cat.autoNote) + "</small>" : "");
      case "time": return lab + '<input id="' + id + '" data-f="' + f.key + '" type="time">';
      case "datetime": return lab + '<input id="' + id + '" data-f="' + f.key + '" type="datetime-local">';
      case "date": return lab + '<input id="' + id + '" data-f="' + f.key + '" type="date">';
      case "long": return lab + '<textarea id="' + id + '" data-f="' + f.key + '" rows="3"' + ph + "></textarea>";
      case "rows":
        var rows = "";
        for (var i = 0; i < 5; i++) {
          rows += '<div class="orb-rows" data-row="' + i + '"><select class="orb-rt" aria-label="Tank">' + options(reg[TANKS[f.tanks]], "Tank…").replace('value="Tank…"', 'value=""') +
            '</select><input class="orb-ra" type="text" inputmode="decimal" autocomplete="off" data-guard="' + esc(cat.qtyGuard) + '" aria-label="Added"><input class="orb-rn" type="text" inputmode="decimal" autocomplete="off" data-guard="' + esc(cat.qtyGuard) + '" aria-label="Now"></div>';
        }
        return "<label>" + esc(f.label) + "</label>" + rows;
      default: return lab + '<input id="' + id + '" data-f="' + f.key + '" type="text" autocomplete="off"' + ph + ">";
    }
  }
  function readForm() {
    var form = {};
    var els = $("orbForm").querySelectorAll("[data-f]");
    for (var i = 0; i < els.length; i++) form[els[i].getAttribute("data-f")] = els[i].type === "checkbox" ? els[i].checked : els[i].value;
    var rows = [], rs = $("orbForm").querySelectorAll(".orb-rows");
    for (var j = 0; j < rs.length; j++)
      rows.push({ tank: rs[j].querySelector(".orb-rt").value, added: rs[j].querySelector(".orb-ra").value, now: rs[j].querySelector(".orb-rn").value });
    return { form: form, rows: rows };
  }
  function openOp(id, keep) {
    var op = OPS[id];
    if (!op) return false;
    var old = keep ? readForm().form : null;
    opId = id;
    disarm();
    $("orbSaved").hidden = true;
    $("orbFormTitle").textContent = op.title;
    $("orbFormRef").textContent = op.ref;
    var plain = op.fields.filter(function (f) { return f.kind !== "check"; });
    var boxes = op.fields.filter(function (f) { return f.kind === "check"; });
    $("orbForm").innerHTML = '<div class="grid"><div class="field"><label for="orbF_date">Date of operation</label><input id="orbF_date" data-f="date" type="date"></div>' +
      plain.map(function (f) { return '<div class="field' + (f.kind === "rows" ? " orb-wide" : "") + '">' + fieldHtml(f) + "</div>"; }).join("") + "</div>" +
      (boxes.length ? '<div class="orb-boxes"><h4>Before discharge — MARPOL Annex I</h4>' + boxes.map(function (f) {
        return '<label class="orb-checkbox"><input type="checkbox" data-f="' + f.key + '">' + esc(f.label) + "</label>";
      }).join("") + "</div>" : "");
    $("orbF_date").value = today();
    if (old) {
      var els = $("orbForm").querySelectorAll("[data-f]");
      for (var i = 0; i < els.length; i++) {
        var k = els[i].getAttribute("data-f");
        if (!(k in old)) continue;
        if (els[i].type === "checkbox") els[i].checked = !!old[k]; else els[i].value = old[k];
      }
    }
    $("orbFormCard").hidden = false;
    $("orbCheckCard").hidden = false;
    drawOps();
    preview();
    return true;
  }
  function closeForm() {
    opId = null; current = null;
    disarm();
    $("orbOpSearch").value = "";
    $("orbForm").innerHTML = "";
    $("orbFormCard").hidden = true;
    $("orbCheckCard").hidden = true;
    drawOps();
  }

  function preview() {
    if (!opId) return;
    disarm();
    var f = readForm(), typed = [];
    var autos = $("orbForm").querySelectorAll("[data-auto]");
    for (var i = 0; i < autos.length; i++) if (autos[i].getAttribute("data-typed")) typed.push(autos[i].getAttribute("data-f"));
    var unit = f.form.unit === "m3" ? "m3" : "MT";
    var ra = $("orbForm").querySelectorAll(".orb-ra"), rn = $("orbForm").querySelectorAll(".orb-rn");
    for (var j = 0; j < ra.length; j++) { ra[j].placeholder = unit + " added"; rn[j].placeholder = unit + " now"; }
    var tot = $("orbF_tot");
    if (tot) tot.previousElementSibling.textContent = OPS[opId].fields.filter(function (x) { return x.key === "tot"; })[0].label + " (" + unit + ")";
    var r = zfCore.call("orbDraft", { op: opId, form: f.form, rows: f.rows, typed: typed, setup: reg, today: today() });
    if (!r.ok) {
      // A number that cannot be read: no entry to copy or save until it is corrected.
      current = null;
      $("orbChecks").innerHTML = '<div class="orb-ck err"><span class="orb-b">✕</span><span>' + esc(r.message) + "</span></div>";
      $("orbPreview").innerHTML = "";
      msg(r.message, true);
      return;
    }
    for (var k in r.auto) { var box = $("orbF_" + k); if (box && !box.getAttribute("data-typed")) box.value = r.auto[k]; }
    current = r;
    $("orbChecks").innerHTML = r.checks.map(function (c) {
      return '<div class="orb-ck ' + esc(c.level) + '"><span class="orb-b">' + esc(c.badge) + "</span><span>" + esc(c.text) + "</span></div>";
    }).join("");
    $("orbPreview").innerHTML = r.preview;  // markup of the core, every text escaped there
  }
  function onFormEvent(ev) {
    var t = ev.target;
    if (t && t.hasAttribute && t.hasAttribute("data-auto")) {
      if (ev.type === "input" || t.value.trim() !== "") t.setAttribute("data-typed", "1");
    }
    preview();
  }

  // ---- Messages, copy, save

  function msg(text, err) {
    if ($("orbCheckCard").hidden) { zfToast(text); return; }
    var m = $("orbMsg");
    m.textContent = text;
    m.className = "vp-status " + (err ? "err" : "ok");
    clearTimeout(msgTimer);
    msgTimer = setTimeout(function () { m.textContent = ""; m.className = "vp-status"; }, 4000);
  }
  function arm() {
    armed = true;
    var b = $("orbSave");
    b.textContent = ARMED_LABEL;
    b.classList.add("danger");
    clearTimeout(armTimer);
    armTimer = setTimeout(disarm, 5000);
  }
  function disarm() {
    armed = false;
    clearTimeout(armTimer);
    var b = $("orbSave");
    if (b) { b.textContent = SAVE_LABEL; b.classList.remove("danger"); }
  }
  function copyEntry() { if (current) zfCopyText(current.copy, "Entry copied.", "prompt:Copy:"); }

  function saveEntry() {
    if (!current) return;
    if (current.hasErr && !armed) {
      arm();
      msg("Check the red warning first. Tap the button again only if the entry is correct.", true);
      return;
    }
    disarm();
    var now = Date.now();
    var item = { id: "o" + now.toString(36), date: current.date, op: opId, title: current.title, entries: current.entries, sign: current.sign, created: now };
    if (/SAMPLE STAR/.test(reg.ship)) item.sample = true;
    var next = logList().concat([item]);  // the book's order: as written, never re-sorted by date
    if (!zfStoreSet(LOG_KEY, next)) { zfAlert("Could not save — device storage full or disabled."); return; }
    log = next;
    loadNote("");
    var ap = zfCore.call("orbApply", { setup: reg, updates: current.updates });
    var lines = [current.saved];
    if (ap.ok && (ap.changed || statusPending)) {
      reg = ap.setup;
      if (zfStoreSet(SETUP_KEY, reg)) {
        statusPending = false;
        if (ap.updated) lines.push(ap.updated);
      } else {
        statusPending = true;
        lines.push(ap.refused);
      }
    }
    lines.push(ap.cleared);
    redraw();
    closeForm();
    var banner = $("orbSaved");
    banner.innerHTML = lines.map(function (l) { return "<div" + (l === ap.refused ? ' class="bad"' : "") + ">" + esc(l) + "</div>"; }).join("");
    banner.hidden = false;
    zfToast("Saved to log — form cleared for the next entry.");
    $("orbPickCard").scrollIntoView({ block: "start" });
  }

  // ---- Log

  function logArgs() { return { log: logList(), setup: reg, today: today() }; }
  var PAGE_ITEMS = 20;
  var shown = PAGE_ITEMS;  // newest items drawn; the page numbers are counted over the whole log
  function drawLog() {
    // The log as read from storage is drawn from what the core holds; once changed here, from the
    // book lines of every item and the items drawn.
    var r = log ? null : zfCore.call("orbLog", { held: held.generation, shown: shown, setup: reg });
    if (r && r.ok) { showLog(r); return; }
    var all = logList();
    var counts = all.map(function (it) {
      return it && Array.isArray(it.entries) ? it.entries.map(function (e) { return e && Array.isArray(e.lines) ? e.lines.length : 0; }) : [];
    });
    var from = Math.max(0, all.length - shown);
    r = zfCore.call("orbLog", { counts: counts, items: all.slice(from), from: from, setup: reg });
    if (r.ok) showLog(r);
  }
  function showLog(r) {
    $("orbLogCount").textContent = r.count;
    // Markup of the core, every text escaped there.
    $("orbLog").innerHTML = r.html + (r.more ? '<button type="button" class="alt orb-more">' + esc(r.more) + "</button>" : "");
  }
  function onLogClick(ev) {
    if (ev.target.closest(".orb-more")) { shown += PAGE_ITEMS * 4; drawLog(); return; }
    var b = ev.target.closest(".orb-del");
    if (!b) return;
    if (b.getAttribute("data-armed")) {
      var id = b.getAttribute("data-id");
      var next = logList().filter(function (it) { return !it || it.id !== id; });
      if (!zfStoreSet(LOG_KEY, next)) { zfAlert("Could not save — device storage full or disabled."); return; }
      log = next;
      loadNote("");
      drawLog();
      return;
    }
    b.setAttribute("data-armed", "1");
    b.textContent = "Delete?";
    clearTimeout(delTimer);
    delTimer = setTimeout(function () { b.removeAttribute("data-armed"); b.textContent = "×"; }, 3500);
  }
  function copyAll() {
    var r = zfCore.call("orbCopyAll", logArgs());
    if (!r.ok) { msg(r.message, true); return; }
    zfCopyText(r.text, r.done, "prompt:Copy:");
  }
  function exportCsv() {
    var r = zfCore.call("orbCsv", logArgs());
    if (!r.ok) { msg(r.message, true); return; }
    zfDownload(r.file, r.text, "text/csv;charset=utf-8");
  }
  function printLog() {
    var r = zfCore.call("orbPrint", logArgs());
    if (!r.ok) { msg(r.message, true); return; }
    if (typeof window.zfReport !== "function") { msg("Report viewer not available — use Copy all.", true); return; }
    zfReport({ title: r.title, sub: r.sub, file: r.file, foot: r.foot, html: r.html });
  }
  function clearLog() {
    var b = $("orbClearLog");
    if (!b.getAttribute("data-armed")) {
      b.setAttribute("data-armed", "1");
      b.textContent = "Tap again to clear all";
      clearTimeout(clearTimer);
      clearTimer = setTimeout(function () { b.removeAttribute("data-armed"); b.textContent = "Clear log"; }, 4000);
      return;
    }
    clearTimeout(clearTimer);
    b.removeAttribute("data-armed");
    b.textContent = "Clear log";
    if (!zfStoreSet(LOG_KEY, [])) { zfAlert("Could not save — device storage full or disabled."); return; }
    log = [];
    loadNote("");
    drawLog();
    msg("Log cleared. Tank status is kept.", false);
  }

  // ---- Entry points

  // Resolves false when the user keeps the own ship & tanks, true once the sample is shown.
  function zfOrbSample() {
    var s = zfCore.call("orbSample", { setup: reg });
    if (!s.ok) return Promise.resolve(false);
    var ask = s.ask ? zfAsk(s.ask) : Promise.resolve(true);
    return ask.then(function (yes) {
      if (yes) loadSample(s);
      return !!yes;
    });
  }
  function loadSample(s) {
    reg = view(s.setup, false).setup;
    if (!zfStoreSet(SETUP_KEY, reg)) zfAlert("Could not save — device storage full or disabled.");
    redraw();
    openOp(s.op, false);
    for (var k in s.form) { var box = $("orbF_" + k); if (box) box.value = s.form[k]; }
    preview();
  }
  function zfOrbReload() {
    readStored();
    redraw();
    closeForm();
  }
  function zfOrbClear() { closeForm(); $("orbSaved").hidden = true; return true; }

  function zfOrbOpen(id) { return openOp(id, false); }

  function start() {
    $("orbRank").innerHTML = cat.ranks.map(function (r) { return '<option value="' + esc(r) + '">' + esc(r) + "</option>"; }).join("");
    zfOrbReload();
    $("orbSetupSave").addEventListener("click", saveSetup);
    $("orbSetupToggle").addEventListener("click", function () { setBody($("orbSetupBody").hidden); });
    $("orbTanks").addEventListener("click", function (ev) {
      var add = ev.target.closest(".orb-add");
      if (add) { addTank(add.getAttribute("data-k")); return; }
      var rm = ev.target.closest(".orb-trm");
      if (rm) rm.parentNode.remove();
    });
    $("orbOpSearch").addEventListener("input", drawOps);
    $("orbOps").addEventListener("click", function (ev) {
      var b = ev.target.closest(".orb-op");
      if (!b) return;
      openOp(b.getAttribute("data-op"), false);
      $("orbFormCard").scrollIntoView({ block: "start" });
    });
    $("orbForm").addEventListener("input", onFormEvent);
    $("orbForm").addEventListener("change", onFormEvent);
    $("orbCopy").addEventListener("click", copyEntry);
    $("orbSave").addEventListener("click", saveEntry);
    $("orbLog").addEventListener("click", onLogClick);
    $("orbCopyAll").addEventListener("click", copyAll);
    $("orbCsv").addEventListener("click", exportCsv);
    $("orbPrint").addEventListener("click", printLog);
    $("orbClearLog").addEventListener("click", clearLog);
    // Another window saved an entry or the tanks: the register, tank status and log follow, and an
    // open form takes its automatic quantities from the tank status as it is now.
    zfStoreWatch([SETUP_KEY, LOG_KEY], function () { readStored(); redraw(); preview(); });
    zfRegisterSample("orb", { load: zfOrbSample, clear: zfOrbClear, reload: zfOrbReload });
  }

  if (ready) start();
  Object.assign(window, { zfOrbSample: zfOrbSample, zfOrbReload: zfOrbReload, zfOrbClear: zfOrbClear, zfOrbOpen: zfOrbOpen });
})();
