// Noon report page: sends the setup, the typed form and the saved log to the core at every
// keystroke, draws the figures, checks and report texts it answers, and keeps the setup, the log
// and the draft.
(function () {
  "use strict";
  var SETUP = "zefra_engine_noon_setup_v1", LOG = "zefra_engine_noon_log_v1", DRAFT = "zefra_engine_noon_draft_v1";
  var page = $("noon");
  if (!page) return;

  var FIELDS = ["nrVoy", "nrDt", "nrFrom", "nrTo", "nrLatD", "nrLatM", "nrLatH", "nrLonD", "nrLonM", "nrLonH", "nrHrs", "nrStop",
    "nrDist", "nrDtg", "nrCourse", "nrEtaIn", "nrRpm", "nrRev", "nrKw", "nrScav", "nrExh", "nrTc", "nrWd", "nrBf", "nrSea",
    "nrSwell", "nrCur", "nrDg", "nrBlr", "nrRem"];
  var SETUP_IDS = { ship: "nrShip", imo: "nrImo", master: "nrMaster", ce: "nrCE", pitch: "nrPitch", mcr: "nrMcr", utc: "nrUtc",
    mail: "nrMail", dU: "nrDU", dD: "nrDD", dec: "nrDec", cpSpd: "nrCpSpd", cpCons: "nrCpCons", cpBf: "nrCpBf", cpTol: "nrCpTol" };
  var DEFAULT_SETUP = { grades: ["VLSFO", "LSMGO"], utc: "8", cpBf: "4", cpTol: "5" };

  var setup = readSetup();
  var tables = null;       // the core's lists for this setup
  var type = "noon", fmt = "full";
  var hrsTyped = false, lastTyped = {};
  var last = null;         // the last calculation
  var draftTimer = 0, msgTimer = 0;
  var touched = false;     // the user changed the form since the page started (the draft is kept from then on)
  var sentLog = null;      // the list the core holds as the log (its loader or noonLog got it)
  var records = zfRecordList({
    key: LOG, draftKey: DRAFT, load: "noonLoad", list: "nrHist", count: "nrHistCount", rowClass: "nr-rec", idPrefix: "n", page: 60,
    openCard: "nrReportCard", opened: "Opened saved report — edit and tap Save to update it.", saved: "Report saved.",
    what: "saved report", sort: function (a, b) { return (a.utc || 0) - (b.utc || 0); },
    apply: function (rec) { if (rec && rec.form) restore(rec.form); else if (rec && rec.v) restore(rec); calc(); },
    // Called after the list was read (the loader gave the core the log) or when a report is
    // opened (the list unchanged since the last recalculation sent it).
    clear: function () { sentLog = records.all(); blank(false); },
    changed: function () { touched = true; calc(); }
  });

  function readSetup() {
    var s = zfStoreGet(SETUP, null);
    if (!s || typeof s !== "object" || Array.isArray(s)) s = Object.assign({}, DEFAULT_SETUP);
    if (!Array.isArray(s.grades) || !s.grades.length) s.grades = DEFAULT_SETUP.grades.slice();
    return s;
  }

  function status(text, ok) {
    var m = $("nrMsg");
    m.textContent = text;
    m.className = "vp-status " + (ok ? "ok" : "err");
    clearTimeout(msgTimer);
    msgTimer = setTimeout(function () { m.textContent = ""; m.className = "vp-status"; }, 4500);
  }

  // ---- Building the form from the core's lists
  function options(sel, values, labels, chosen) {
    $(sel).innerHTML = values.map(function (v, i) {
      return '<option value="' + esc(v) + '"' + (String(v) === String(chosen) ? " selected" : "") + ">" + esc(labels ? labels[i] : v) + "</option>";
    }).join("");
  }
  function cell(key, guard, placeholder) {
    return '<td><input type="text" inputmode="decimal" autocomplete="off" data-key="' + esc(key) + '"' +
      (guard ? ' data-guard="noon-qty"' : "") + ' placeholder="' + esc(placeholder) + '" aria-label="' + esc(key) + '"></td>';
  }
  function out(key) { return '<td class="n nr-o" data-out="' + esc(key) + '">—</td>'; }
  function drawTables() {
    tables = zfCore.call("noonTables", { setup: setup });
    var g = tables.grades;
    var rows = [["last", "Last ROB"], ["me", "ME cons"], ["ae", "AE cons"], ["blr", "Boiler cons"], ["oth", "Other cons"], ["rcv", "Received"]];
    var h = "<tr><th></th>" + g.map(function (x) { return "<th>" + esc(x.grade) + " <small>" + esc(x.unit) + "</small></th>"; }).join("") + "</tr>";
    rows.forEach(function (r) {
      h += "<tr><th>" + esc(r[1]) + "</th>" + g.map(function (x) { return cell("fuel|" + x.grade + "|" + r[0], true, "0"); }).join("") + "</tr>";
    });
    h += "<tr><th>Total cons</th>" + g.map(function (x) { return out("fuel|" + x.grade + "|tot"); }).join("") + "</tr>";
    h += "<tr><th>ROB now</th>" + g.map(function (x) { return out("fuel|" + x.grade + "|rob"); }).join("") + "</tr>";
    h += "<tr><th>ROB (sounding)</th>" + g.map(function (x) { return cell("fuel|" + x.grade + "|snd", false, "opt."); }).join("") + "</tr>";
    $("nrFuel").innerHTML = h;
    var lo = [["cyl", "ME cyl"], ["mes", "ME sys"], ["aes", "AE sys"]];
    h = "<tr><th>Lube oil (litres)</th>" + lo.map(function (c) { return "<th>" + esc(c[1]) + "</th>"; }).join("") + "</tr>";
    [["last", "Last ROB"], ["c", "Consumed"], ["rcv", "Received"]].forEach(function (r) {
      h += "<tr><th>" + esc(r[1]) + "</th>" + lo.map(function (c) { return cell("lo|" + c[0] + "|" + r[0], true, "0"); }).join("") + "</tr>";
    });
    h += "<tr><th>ROB now</th>" + lo.map(function (c) { return out("lo|" + c[0] + "|rob"); }).join("") + "</tr>";
    $("nrLo").innerHTML = h;
    h = "<tr><th>Fresh water (MT)</th><th></th></tr>";
    [["last", "Last ROB"], ["prod", "Produced"], ["c", "Consumed"], ["rcv", "Received"]].forEach(function (r) {
      h += "<tr><th>" + esc(r[1]) + "</th>" + cell("fw|fw|" + r[0], true, "0") + "</tr>";
    });
    $("nrFw").innerHTML = h + "<tr><th>ROB now</th>" + out("fw|fw|rob") + "</tr>";
    $("nrSetupSum").textContent = tables.summary;
  }
  function drawSetup() {
    Object.keys(SETUP_IDS).forEach(function (k) {
      var el = $(SETUP_IDS[k]);
      if (setup[k] != null) el.value = String(setup[k]);
      else if (el.tagName === "SELECT") el.selectedIndex = k === "cpBf" ? 1 : 0;
      else el.value = el.defaultValue;
    });
    $("nrGrades").innerHTML = tables.allGrades.map(function (g) {
      return '<label class="nr-gr"><input type="checkbox" value="' + esc(g) + '"' + (setup.grades.indexOf(g) >= 0 ? " checked" : "") + "> " + esc(g) + "</label>";
    }).join("");
    $("nrDDBox").hidden = $("nrDU").value !== "L";
  }
  function drawTypes() {
    $("nrTypes").innerHTML = tables.types.map(function (t) {
      return '<button type="button" data-t="' + esc(t.code) + '"' + (t.code === type ? ' class="on"' : "") + ">" + esc(t.button) + "</button>";
    }).join("");
  }
  function tableInputs() { return page.querySelectorAll("input[data-key]"); }

  // ---- The form snapshot and its restore
  function factors() {
    var k = {};
    (tables ? tables.grades : []).forEach(function (g) { k[g.grade] = g.k; });
    return k;
  }
  function snapshot() {
    var v = {}, tb = {};
    FIELDS.forEach(function (id) { v[id] = $(id).value; });
    Array.prototype.forEach.call(tableInputs(), function (el) { if (el.value !== "") tb[el.getAttribute("data-key")] = el.value; });
    return { type: type, v: v, tb: tb, hrsT: hrsTyped ? "1" : "", lastT: Object.assign({}, lastTyped), k: factors() };
  }
  function restore(s) {
    if (!s || typeof s !== "object") return;
    var known = tables.types.some(function (t) { return t.code === s.type; });
    type = known ? s.type : "noon";
    var v = s.v && typeof s.v === "object" ? s.v : {};
    FIELDS.forEach(function (id) { if (Object.prototype.hasOwnProperty.call(v, id)) $(id).value = v[id] == null ? "" : String(v[id]); });
    var tb = s.tb && typeof s.tb === "object" ? s.tb : {};
    if (s.k && typeof s.k === "object") tb = zfCore.call("noonConvert", { setup: setup, tb: tb, k: s.k }).tb || tb;
    Array.prototype.forEach.call(tableInputs(), function (el) {
      var t = tb[el.getAttribute("data-key")];
      el.value = t == null ? "" : String(t);
    });
    hrsTyped = s.hrsT === "1";
    lastTyped = s.lastT && typeof s.lastT === "object" ? Object.assign({}, s.lastT) : {};
    drawTypes();
  }
  function pad(n) { return (n < 10 ? "0" : "") + n; }
  // A new blank report: every field cleared, the date today at 12:00; voyage, from, to and the
  // type kept when asked (a departure becomes noon).
  function blank(keep) {
    var kept = { nrVoy: $("nrVoy").value, nrFrom: $("nrFrom").value, nrTo: $("nrTo").value };
    FIELDS.forEach(function (id) {
      var el = $(id);
      if (el.tagName === "SELECT") el.selectedIndex = 0; else el.value = "";
    });
    $("nrBf").value = "4";
    $("nrSea").value = "3";
    Array.prototype.forEach.call(tableInputs(), function (el) { el.value = ""; el.classList.remove("nr-carry"); });
    hrsTyped = false;
    lastTyped = {};
    records.forget();
    $("nrDt").value = zfLocalDate() + "T12:00";
    if (keep) {
      Object.keys(kept).forEach(function (id) { $(id).value = kept[id]; });
      if (type === "dep") type = "noon";
    } else type = "noon";
    drawTypes();
  }

  // ---- Drawing: only what changed is written, so a keystroke redraws little.
  var drawn = {};
  function put(el, prop, value, cacheKey) {
    var v = String(value);
    if (cacheKey) {
      if (drawn[cacheKey] === v && el.innerHTML !== "") return;
      drawn[cacheKey] = v;
    } else if (el[prop] === v) return;
    el[prop] = v;
  }
  // Fields whose text could not be read: marked, with the message as their title.
  var marked = {};
  function markRefused(list) {
    var bad = {};
    list.forEach(function (x) { bad[x.id] = x.message; });
    Object.keys(marked).concat(Object.keys(bad)).forEach(function (key) {
      if (marked[key] === bad[key]) return;
      var el = $(key) || page.querySelector('input[data-key="' + key + '"]');
      if (!el) return;
      el.classList.toggle("nr-bad", !!bad[key]);
      if (bad[key]) el.title = bad[key]; else el.removeAttribute("title");
    });
    marked = bad;
  }

  // ---- The calculation
  // The core keeps the log between keystrokes; it gets it again only when the list changed.
  function syncLog() {
    if (records.all() === sentLog) return;
    zfCore.call("noonLog", { log: records.all() });
    sentLog = records.all();
  }
  function startRecords() {
    var d = records.start();
    sentLog = records.all();
    return d;
  }
  function calc(withRecord) {
    syncLog();
    var r = zfCore.call("noonCompute", { setup: setup, form: snapshot(), editId: records.openId() || "", layout: fmt, record: !!withRecord });
    if (!r.ok) {
      drawn.checks = null;
      $("nrChecks").innerHTML = '<div class="nr-checks"><div class="nr-ck nr-error"><span class="nr-badge">✕</span><span>' + esc(r.message) + "</span></div></div>";
      last = null;
      return null;
    }
    last = r;
    page.classList.toggle("nr-inport", !r.sea);
    Object.keys(r.fill).forEach(function (key) {
      var el = page.querySelector('input[data-key="' + key + '"]');
      if (!el) return;
      put(el, "value", r.fill[key]);
      el.classList.toggle("nr-carry", r.fill[key] !== "");
    });
    if (r.autoHours != null && !hrsTyped) put($("nrHrs"), "value", r.autoHours);
    put($("nrPrevInfo"), "textContent", r.hints.prev);
    put($("nrHrsHint"), "textContent", r.hints.hrs);
    put($("nrGcHint"), "textContent", r.hints.gc);
    $("nrUseGc").hidden = !r.hints.gc;
    put($("nrRevHint"), "textContent", r.hints.rev);
    Array.prototype.forEach.call(page.querySelectorAll("[data-out]"), function (td) {
      var k = td.getAttribute("data-out");
      put(td, "textContent", r.cells[k] == null ? "—" : r.cells[k]);
      td.classList.toggle("neg", r.neg.indexOf(k) >= 0);
    });
    markRefused(r.refused);
    put($("nrKpis"), "innerHTML", r.tilesHtml, "kpis");
    put($("nrChecks"), "innerHTML", r.checksHtml, "checks");
    put($("nrCalc"), "innerHTML", r.calcHtml, "calc");
    put($("nrOut"), "value", fmt === "short" ? r.short : r.full);
    clearTimeout(draftTimer);
    draftTimer = setTimeout(saveDraft, 400);
    return r;
  }
  function saveDraft() {
    clearTimeout(draftTimer);
    if (!touched) return;
    var d = snapshot();
    d.editId = records.openId() || null;
    d.fmt = fmt;
    records.draft(d);
  }

  // ---- Setup
  function saveSetup() {
    var snap = snapshot();
    var typed = {};
    Object.keys(SETUP_IDS).forEach(function (k) { typed[k] = $(SETUP_IDS[k]).value; });
    typed.grades = Array.prototype.map.call($("nrGrades").querySelectorAll("input:checked"), function (b) { return b.value; });
    var r = zfCore.call("noonSetupCheck", { setup: typed });
    if (!r.ok) { status(r.message, false); return false; }
    if (r.refused.length) { status(r.refused[0].message, false); return false; }
    (r.cleared || []).forEach(function (k) { $(SETUP_IDS[k]).value = ""; });
    if (r.alert) setTimeout(function () { zfAlert(r.alert); $("nrSetupBody").hidden = false; }, 50);
    setup = r.setup;
    var stored = zfStoreSet(SETUP, setup);
    drawTables();
    drawSetup();
    restore(snap);
    calc();
    if (!stored) { status("Could not save setup — storage full.", false); return false; }
    if (r.status) { status(r.status, false); zfAlert(r.unitAlert); } else zfToast("Setup saved.");
    return true;
  }

  // ---- Saving, the log and the CSV
  function saveReport() {
    var text = $("nrOut").value;  // as the user may have edited it
    var r = calc(true);
    if (r) $("nrOut").value = text;
    if (!r || !$("nrDt").value) { status("Enter the date & time first.", false); return Promise.resolve(false); }
    if (r.refused.length) { status(r.refused[0].message, false); return Promise.resolve(false); }
    var ask = r.hasErr ? zfAsk("There are red warnings. Save anyway?") : Promise.resolve(true);
    return ask.then(function (yes) {
      if (!yes) return false;
      var updating = !!records.openId();
      var rec = Object.assign({}, r.record, { text: text, form: snapshot(), sample: false });
      if (!records.save(rec)) { status("Could not save — storage full.", false); return false; }
      status((updating ? "Report updated" : "Report saved") + ". Next report will start from these ROB figures.", true);
      records.forget();
      blank(true);
      calc();
      return true;
    });
  }
  function exportCsv() {
    var list = records.all();
    if (!list.length) { status("No saved reports.", false); return; }
    syncLog();
    var r = zfCore.call("noonCsv", { setup: setup });
    if (!r.ok) { status(r.message, false); return; }
    zfDownload(r.file, r.text, "text/csv;charset=utf-8");
  }
  function deleteAll() {
    return zfAsk("Delete ALL saved noon reports on this device?").then(function (yes) {
      if (!yes) return false;
      if (!zfStoreSet(LOG, [])) { status("Could not save — storage full.", false); return false; }
      startRecords();
      calc();
      return true;
    });
  }

  // ---- Sending
  function copy(done) { zfCopyText($("nrOut").value, null, "select"); status(done || "Report copied.", true); }
  function share() {
    if (!last) return;
    if (navigator.share) navigator.share({ title: last.shareTitle, text: $("nrOut").value }).catch(function () {});
    else copy("Sharing not supported here — report copied instead.");
  }
  function mail() {
    if (!last) return;
    var m = zfCore.call("noonMail", { text: $("nrOut").value });
    if (!m.ok) return;
    if (m.copy) copy(m.status);
    var to = encodeURIComponent(String(setup.mail || "")).replace(/%2C/gi, ",").replace(/%40/gi, "@");
    // Opened as a link the user followed, which the app window hands to the mail program.
    var a = document.createElement("a");
    a.href = "mailto:" + to + "?subject=" + encodeURIComponent(last.mailSubject) + "&body=" + encodeURIComponent(m.body);
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  // The report window shows the text as it stands in the box.
  function printReport() {
    if (!last) return;
    zfReport(Object.assign({}, last.report, { html: '<pre style="font: 12px/1.35 ui-monospace, Consolas, monospace; white-space: pre-wrap">' +
      esc($("nrOut").value) + "</pre>" }));
  }

  // ---- Entry points
  function zfNoonCalc() { return calc(); }
  function zfNoonNew() { touched = true; blank(true); return calc(); }
  // The setup as stored now (another window saved it): tables and setup redrawn, the form kept,
  // its figures converted where a grade changed between tonnes and litres.
  function followSetup() {
    var snap = snapshot();
    setup = readSetup();
    drawTables();
    drawSetup();
    restore(snap);
    calc();
  }
  // Everything from storage again (a restore in place): the setup, the log, and the stored draft
  // or a blank report.
  function zfNoonReload() {
    touched = false;  // the page as stored: no draft until the user works in it again
    setup = readSetup();
    drawTables();
    drawSetup();
    records.reload();
    calc();
  }
  function zfNoonSample() {
    var stored = zfStoreGet(SETUP, null);
    var other = stored && stored.ship && String(stored.ship).trim() && stored.ship !== "MV SAMPLE STAR";
    var ask = other ? zfAsk("Replace your ship setup with the sample ship? (Your saved reports are kept.)") : Promise.resolve(true);
    return ask.then(function (yes) {
      if (!yes) return false;
      touched = true;
      var s = zfCore.call("noonSample", { today: zfLocalDate() });
      setup = s.setup;
      zfStoreSet(SETUP, setup);
      var log = (zfStoreGet(LOG, []) || []).filter(function (x) { return x && !x.sample && !/\[Sample\]|SAMPLE-01/.test(JSON.stringify(x)); });
      log.unshift(s.prev);
      zfStoreSet(LOG, log);
      startRecords();
      drawTables();
      drawSetup();
      $("nrSetupBody").hidden = true;
      blank(false);
      restore(s.form);
      var r = calc();
      if (r && r.gcUse) { $("nrDist").value = r.gcUse; calc(); }
      return true;
    });
  }

  // The newest saved report's position, for pages that start from where the ship is: {pos, lat,
  // lon, utc}, or null.
  function zfNoonLastPosition() {
    var list = records.all();
    for (var i = list.length - 1; i >= 0; i--)
      if (list[i] && list[i].lat != null && list[i].lon != null && !list[i].sample)
        return { pos: list[i].pos, lat: list[i].lat, lon: list[i].lon, utc: list[i].utc };
    return null;
  }

  // ---- Start
  drawTables();
  options("nrWd", tables.wind, null, "");
  options("nrBf", tables.bf.map(function (x, i) { return String(i); }), tables.bf, "4");
  options("nrSea", tables.sea.map(function (x, i) { return String(i); }), tables.sea, "3");
  drawSetup();
  $("nrSetupBody").hidden = !!(setup.ship && String(setup.ship).trim());
  var draft = startRecords();
  if (draft && draft.v) {
    blank(false);
    restore(draft);
    if (draft.editId) records.adopt(draft.editId);
    if (draft.fmt && draft.fmt !== "full") fmt = draft.fmt;
  } else blank(false);
  Array.prototype.forEach.call($("nrFmts").querySelectorAll("button"), function (b) { b.classList.toggle("on", b.getAttribute("data-f") === fmt); });
  calc();

  // The form as this module drew it; a section whose markup was replaced is left alone.
  function formPresent() {
    if (!$("nrOut") || !$("nrFuel")) return false;
    for (var i = 0; i < FIELDS.length; i++) if (!$(FIELDS[i])) return false;
    return true;
  }
  function onInput(ev) {
    var t = ev.target;
    if (!formPresent()) return;
    if (!t || t.closest("#nrSetupBody") || t.id === "nrOut") {
      if (t && t.id === "nrDU") $("nrDDBox").hidden = t.value !== "L";
      return;
    }
    touched = true;
    if (t.id === "nrHrs") hrsTyped = t.value !== "";
    var key = t.getAttribute && t.getAttribute("data-key");
    if (key && /\|last$/.test(key)) {
      var g = key.replace(/\|last$/, "");
      if (t.value !== "") lastTyped[g] = 1; else delete lastTyped[g];
      t.classList.remove("nr-carry");
    }
    calc();
  }
  page.addEventListener("input", onInput);
  page.addEventListener("change", onInput);
  $("nrTypes").addEventListener("click", function (ev) {
    var b = ev.target.closest("button[data-t]");
    if (!b) return;
    type = b.getAttribute("data-t");
    touched = true;
    drawTypes();
    calc();
  });
  $("nrFmts").addEventListener("click", function (ev) {
    var b = ev.target.closest("button[data-f]");
    if (!b) return;
    fmt = b.getAttribute("data-f");
    touched = true;
    Array.prototype.forEach.call($("nrFmts").querySelectorAll("button"), function (x) { x.classList.toggle("on", x === b); });
    calc();
  });
  $("nrSetupToggle").addEventListener("click", function () {
    var body = $("nrSetupBody");
    body.hidden = !body.hidden;
    this.textContent = body.hidden ? "Edit" : "Hide";
  });
  $("nrSetupSave").addEventListener("click", saveSetup);
  $("nrUseGc").addEventListener("click", function () { if (last && last.gcUse) { $("nrDist").value = last.gcUse; calc(); } });
  $("nrCopy").addEventListener("click", function () { copy(); });
  $("nrShare").addEventListener("click", share);
  $("nrMailBtn").addEventListener("click", mail);
  $("nrSave").addEventListener("click", saveReport);
  $("nrPrint").addEventListener("click", printReport);
  $("nrCsv").addEventListener("click", exportCsv);
  $("nrNew").addEventListener("click", function () {
    zfAsk("Start a new blank report? (Saved reports are kept.)").then(function (yes) { if (yes) zfNoonNew(); });
  });
  $("nrClear").addEventListener("click", deleteAll);
  document.addEventListener("visibilitychange", function () { if (document.hidden) saveDraft(); });
  window.addEventListener("pagehide", saveDraft);
  zfStoreWatch(SETUP, followSetup);
  zfRegisterSample("noon", {
    load: zfNoonSample,
    reload: zfNoonReload,
    clear: function () {
      return zfConfirm({ title: "Start a new blank noon report?", text: "Saved reports and ship setup are kept.", ok: "Clear" })
        .then(function (yes) { if (yes) zfNoonNew(); return yes; });
    },
    reload: zfNoonReload,
    card: "#nrCheckCard"
  });

  Object.assign(window, { zfNoonCalc: zfNoonCalc, zfNoonNew: zfNoonNew, zfNoonReload: zfNoonReload, zfNoonSample: zfNoonSample,
    zfNoonLastPosition: zfNoonLastPosition });
})();
