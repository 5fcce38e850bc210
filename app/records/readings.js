// Machinery reading log page: the form, the trend filters and chart, the searched list and the
// exports. The core holds the log, checks and words each save, and answers every figure, text
// and point of the chart; the page stores the log and draws.
(function () {
  "use strict";
  var KEY = "zefra_engine_readings_v1";
  var page = $("readings");
  var readingRecords = [];  // the log as stored, in stored order
  var setup = null;
  var allRows = false;

  function pad(n) { return (n < 10 ? "0" : "") + n; }
  function nowLocal() {
    var d = new Date();
    return zfLocalDate() + "T" + pad(d.getHours()) + ":" + pad(d.getMinutes());
  }
  function newId() {
    var r = "";
    for (var i = 0; i < 6; i++) r += Math.floor(Math.random() * 36).toString(36);
    return "rdg-" + Date.now() + "-" + r;
  }
  var FIELDS = ["readingDate", "readingCategory", "readingEquipment", "readingParameter", "readingValue", "readingUnit",
    "readingMin", "readingMax", "readingNotes"];

  function loadReadingRecords() {
    var stored = zfStoreGet(KEY, null);
    var r = zfCore.call("readLoad", { stored: stored });
    readingRecords = r.records || (Array.isArray(stored) ? stored : []);
    $("readingLoadNote").textContent = r.notice || "";
    $("readingLoadNote").hidden = !r.notice;
    allRows = false;
    return readingRecords;
  }

  function options(list, all) {
    return '<option value="">' + esc(all) + "</option>" + list.map(function (x) { return '<option value="' + esc(x) + '">' + esc(x) + "</option>"; }).join("");
  }
  function view(parts) {
    return zfCore.call("readView", Object.assign({ equipment: $("readingEquipmentFilter").value, parameter: $("readingParameterFilter").value,
      search: $("readingSearch").value, allRows: allRows }, parts));
  }
  function drawFilters(f) {
    $("readingEquipmentFilter").innerHTML = options(f.equipment, f.allEquipment);
    $("readingEquipmentFilter").value = f.chosenEquipment;
    $("readingParameterFilter").innerHTML = options(f.parameters, f.allParameters);
    $("readingParameterFilter").value = f.chosenParameter;
  }
  function renderReadingFilters() { var v = view({ noChart: true, noTable: true }); if (v.ok) drawFilters(v.filters); }

  function drawChart(c) {
    $("readingCount").textContent = c.count;
    $("readingLatest").textContent = c.latest;
    $("readingRange").textContent = c.range;
    $("readingChartCaption").textContent = c.caption;
    var cv = $("readingTrendCanvas"), g = cv.getContext && cv.getContext("2d");
    if (!g) return;
    g.clearRect(0, 0, cv.width, cv.height);
    g.fillStyle = "#9aa6b2";
    if (c.message) {
      g.font = "22px sans-serif";
      g.textAlign = "center";
      g.textBaseline = "middle";
      g.fillText(c.message, cv.width / 2, cv.height / 2);
      return;
    }
    var p = c.plot;
    g.strokeStyle = "rgba(150,165,180,.22)";
    g.lineWidth = 1;
    g.font = "15px sans-serif";
    g.textAlign = "right";
    g.textBaseline = "middle";
    c.grid.forEach(function (l) {
      g.beginPath(); g.moveTo(p[0], l[0]); g.lineTo(p[0] + p[2], l[0]); g.stroke();
      g.fillText(l[1], p[0] - 10, l[0]);
    });
    g.strokeStyle = "#d6a64b";
    g.lineWidth = 3;
    g.beginPath();
    c.points.forEach(function (pt, i) { if (i) g.lineTo(pt[0], pt[1]); else g.moveTo(pt[0], pt[1]); });
    g.stroke();
    g.fillStyle = "#43c6d9";
    c.points.forEach(function (pt) { g.beginPath(); g.arc(pt[0], pt[1], 5, 0, 2 * Math.PI); g.fill(); });
    g.fillStyle = "#9aa6b2";
    g.font = "13px sans-serif";
    g.textBaseline = "alphabetic";
    g.textAlign = "left";
    g.fillText(c.firstDate, p[0], cv.height - 18);
    if (c.lastDate) { g.textAlign = "right"; g.fillText(c.lastDate, p[0] + p[2], cv.height - 18); }
  }
  function renderReadingChart() { var v = view({ noTable: true }); if (v.ok) { drawFilters(v.filters); drawChart(v.chart); } }

  function drawTable(v) {
    $("readingTableBody").innerHTML = v.rows.length ? v.rows.map(function (r) {
      return "<tr><td>" + esc(r[1]) + "</td><td>" + esc(r[2]) + "<small>" + esc(r[3]) + "</small></td><td>" + esc(r[4]) +
        '</td><td class="n"><b>' + esc(r[5]) + "</b></td><td>" + esc(r[6]) + "</td><td>" + esc(r[7]) + '</td><td class="mt-act">' +
        '<button type="button" class="btn" data-act="edit" data-id="' + esc(r[0]) + '">Edit</button>' +
        '<button type="button" class="btn danger" data-act="del" data-id="' + esc(r[0]) + '">Delete</button></td></tr>';
    }).join("") : '<tr><td colspan="7" class="mt-none">' + esc(v.empty) + "</td></tr>";
    var more = $("readingMore");
    more.hidden = !v.more.text;
    more.querySelector("span").textContent = v.more.text;
    more.querySelector("button").textContent = v.more.button;
  }
  function renderReadingTable() { var v = view({ noChart: true }); if (v.ok) drawTable(v); }
  function renderReadingLog() {
    var v = view({});
    if (!v.ok) return;
    drawFilters(v.filters);
    drawChart(v.chart);
    drawTable(v);
  }

  function resetReadingForm() {
    $("readingForm").reset();
    $("readingEditId").value = "";
    $("readingFormTitle").textContent = setup.titles.add;
    $("readingSaveBtn").textContent = setup.buttons.add;
    $("readingDate").value = nowLocal();
  }

  // Saving: the core checks and words the record; it enters the list only once it is stored, so
  // a refused write leaves the log exactly as it was and the form as typed.
  function saveReading(ev) {
    if (ev) ev.preventDefault();
    var a = { editId: $("readingEditId").value, newId: newId() };
    FIELDS.forEach(function (id) { a[id] = $(id).value; });
    var r = zfCore.call("readSave", a);
    if (!r.ok) { zfAlert(r.message); return false; }
    var next = readingRecords.slice();
    if (r.at >= 0) next[r.at] = Object.assign({}, next[r.at], r.record); else next.push(r.record);
    if (!zfStoreSet(KEY, next)) { zfAlert(r.refused); return false; }
    readingRecords = next;
    zfCore.call("readCommit", { record: r.record, at: r.at });
    $("readingLoadNote").hidden = true;
    renderReadingLog();
    resetReadingForm();
    return true;
  }
  function editReading(id) {
    var r = zfCore.call("readEdit", { id: id });
    if (!r.ok) { zfAlert(r.message); return; }
    Object.keys(r.fields).forEach(function (k) { $(k).value = r.fields[k]; });
    $("readingEditId").value = id;
    $("readingFormTitle").textContent = setup.titles.edit;
    $("readingSaveBtn").textContent = setup.buttons.edit;
    zfScrollToCard($("readingFormCard"));
  }
  function deleteReading(id) {
    zfConfirm(setup.deleteAsk).then(function (yes) {
      if (!yes) return;
      var next = readingRecords.filter(function (x) { return !x || x.id !== id; });
      if (!zfStoreSet(KEY, next)) { zfAlert(zfStoreRefusedText()); return; }
      readingRecords = next;
      zfCore.call("readCommit", { remove: id });
      if ($("readingEditId").value === id) resetReadingForm();
      renderReadingLog();
    });
  }

  function exportCsv() {
    var r = zfCore.call("readCsv", { search: $("readingSearch").value });
    if (!r.ok) { zfAlert(r.message); return; }
    zfDownload(r.file, r.text, r.type);
  }
  function exportJson() {
    var r = zfCore.call("readBackup", {});
    if (!r.ok) { zfAlert(r.message); return; }
    zfDownload(r.file, JSON.stringify({ app: r.app, type: r.type, exportedAt: new Date().toISOString(), records: readingRecords }, null, 2),
      "application/json");
  }

  // ---- Sample, Clear and the in-place reload
  function zfReadingSample() {
    var s = zfCore.call("readSetup", { now: nowLocal() });
    return zfConfirm({ title: "Add sample records?", text: s.sampleAsk, ok: "Add sample" }).then(function (yes) {
      if (!yes) return false;
      s.sample.forEach(function (f) {
        resetReadingForm();
        Object.keys(f).forEach(function (k) { $(k).value = f[k]; });
        saveReading();
      });
      setTimeout(function () {
        $("readingEquipmentFilter").value = s.sample[0].readingEquipment;
        renderReadingChart();
        $("readingParameterFilter").value = s.sample[0].readingParameter;
        renderReadingChart();
      }, 50);
      zfToast("Sample loaded — this is example data. Replace with your own readings.");
      return true;
    });
  }
  function zfReadingReload() {
    loadReadingRecords();
    $("readingEquipmentFilter").value = "";
    $("readingParameterFilter").value = "";
    $("readingSearch").value = "";
    renderReadingLog();
    resetReadingForm();
  }
  function zfReadingClear() {
    var q = zfCore.call("readSamples", {});
    if (q.none) { resetReadingForm(); zfToast("Cleared."); return; }
    zfConfirm(q.ask).then(function (yes) {
      if (!yes) return;
      var next = readingRecords.filter(function (x) { return !(x && typeof x.equipment === "string" && x.equipment.indexOf("[Sample]") >= 0); });
      if (!zfStoreSet(KEY, next)) { zfAlert(zfStoreRefusedText()); return; }
      zfReadingReload();
      zfToast(q.done);
    });
  }

  function start() {
    setup = zfCore.call("readSetup", {});
    $("readingCategory").innerHTML = setup.categories.map(function (c) { return '<option value="' + esc(c) + '">' + esc(c) + "</option>"; }).join("");
    loadReadingRecords();
    resetReadingForm();
    renderReadingLog();
    $("readingForm").addEventListener("submit", saveReading);
    $("readingCancelBtn").addEventListener("click", resetReadingForm);
    $("readingEquipmentFilter").addEventListener("change", renderReadingChart);
    $("readingParameterFilter").addEventListener("change", renderReadingChart);
    $("readingSearch").addEventListener("input", function () { allRows = false; renderReadingTable(); });
    $("readingExportBtn").addEventListener("click", exportCsv);
    $("readingBackupBtn").addEventListener("click", exportJson);
    $("readingMore").querySelector("button").addEventListener("click", function () { allRows = true; renderReadingTable(); });
    $("readingTableBody").addEventListener("click", function (ev) {
      var b = ev.target.closest("button[data-act]");
      if (!b) return;
      if (b.getAttribute("data-act") === "edit") editReading(b.getAttribute("data-id")); else deleteReading(b.getAttribute("data-id"));
    });
    zfRegisterSample("readings", { load: zfReadingSample, clear: zfReadingClear, reload: zfReadingReload });
    zfStoreWatch(KEY, function () { loadReadingRecords(); renderReadingLog(); });  // another window saved
  }
  if (page) start();

  Object.assign(window, {
    loadReadingRecords: loadReadingRecords, renderReadingLog: renderReadingLog, renderReadingFilters: renderReadingFilters,
    renderReadingChart: renderReadingChart, resetReadingForm: resetReadingForm, zfReadingSample: zfReadingSample,
    zfReadingClear: zfReadingClear, zfReadingReload: zfReadingReload,
    zfReadingRecords: function () { return readingRecords; }
  });
})();
