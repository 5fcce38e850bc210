// Water test log page: cooling and boiler water tests checked as they are typed, the limits in
// force, the history and trend per engine or system, the printed log and the CSV. The core
// judges, advises and writes every text and figure; the page keeps the one record.
(function () {
  "use strict";
  var KEY = "zefra_engine_water_v1";
  var page = $("water");
  var rec = null;     // {sys, lim, log} as stored
  var setup = null;
  var histName = "", histPar = "";

  function sys() { return rec.sys; }
  function store() { return zfStoreSet(KEY, rec); }
  function load() {
    var r = zfCore.call("waterLoad", { stored: zfStoreGet(KEY, null) });
    rec = r.ok ? r.record : zfCore.call("waterLoad", {}).record;
    $("wtLoadNote").textContent = r.notice || "";
    $("wtLoadNote").hidden = !r.notice;
  }
  function problem(title, text) {
    if (typeof zfConfirm === "function") zfConfirm({ title: title, text: text, ok: "OK", cancel: "Close" });
    else alert(text);
  }

  // ---- The test card
  function values() {
    var v = {};
    var ins = $("wtParams").querySelectorAll("input[data-p]");
    for (var i = 0; i < ins.length; i++) v[ins[i].getAttribute("data-p")] = ins[i].value;
    return v;
  }
  function drawTabs() {
    $("wtTabs").innerHTML = setup.systems.map(function (s) {
      return '<button type="button" role="tab" class="wt-tab' + (s[0] === sys() ? " on" : "") + '" data-sys="' + esc(s[0]) + '">' + esc(s[1]) + "</button>";
    }).join("");
  }
  function drawFields(keep) {
    var v = keep || {};
    $("wtParams").innerHTML = setup.params[sys()].map(function (p) {
      return '<div class="wt-p" data-row="' + esc(p.key) + '"><label for="wtP-' + esc(p.key) + '"><b>' + esc(p.name) + '</b><small class="wt-sub"></small></label>' +
        '<div class="wt-in"><input id="wtP-' + esc(p.key) + '" type="text" inputmode="decimal" autocomplete="off" data-p="' + esc(p.key) + '" placeholder="' + esc(p.placeholder) +
        '" value="' + esc(v[p.key] || "") + '"><span class="wt-mark"></span></div></div>';
    }).join("");
    check();
  }
  function check() {
    var r = zfCore.call("waterCheck", { record: rec, vals: values() });
    if (!r.ok) return;
    r.fields.forEach(function (f) {
      var row = $("wtParams").querySelector('[data-row="' + f.key + '"]');
      if (!row) return;
      row.className = "wt-p" + (f.cls ? " " + f.cls : "");
      row.querySelector(".wt-sub").textContent = f.sub;
      row.querySelector(".wt-mark").textContent = f.mark;
      zfFieldMessage(row.querySelector("input"), f.message);
    });
    var v = r.verdict;
    $("wtVerdict").innerHTML = v.kind === "rows" ? v.rows.map(function (x) {
      return '<div class="orb-ck ' + esc(x.level) + '"><span class="orb-b">!</span><span><b>' + esc(x.line) + "</b><br>" + esc(x.advice) + "</span></div>";
    }).join("") : '<div class="orb-ck ' + (v.kind === "ok" ? "ok" : "info") + '"><span class="orb-b">' + (v.kind === "ok" ? "✓" : "i") + "</span><span>" + esc(v.text) + "</span></div>";
  }

  // ---- Limits
  function drawLimits() {
    var r = zfCore.call("waterLimits", { record: rec });
    $("wtPreset").innerHTML = setup.presets[sys()].map(function (p) { return '<option value="' + esc(p[0]) + '">' + esc(p[1]) + "</option>"; }).join("");
    $("wtPreset").value = r.preset;
    $("wtLims").innerHTML = "<tr>" + r.head.map(function (h) { return "<th>" + esc(h) + "</th>"; }).join("") + "</tr>" + r.rows.map(function (row) {
      return "<tr><td>" + esc(row.name) + "</td>" + ["min", "max"].map(function (side) {
        return '<td><input type="text" inputmode="decimal" autocomplete="off" placeholder="—" data-lim="' + esc(row.key) + '" data-side="' + side +
          '" value="' + esc(row[side]) + '" aria-label="' + esc(row.name) + " " + side + '"></td>';
      }).join("") + "</tr>";
    }).join("");
    $("wtLimSrc").textContent = r.source;
  }
  function setLimit(input) {
    var r = zfCore.call("waterLimit", { record: rec, key: input.getAttribute("data-lim"), side: input.getAttribute("data-side"), text: input.value });
    if (!r.ok) return;
    if (r.clear) {
      input.value = "";
      if (r.ask) zfConfirm(Object.assign({ cancel: "Close" }, r.ask));
      drawLimits();
      return;
    }
    rec = r.record;
    store();
    drawLimits();
    check();
    drawHistory();
    zfToast(r.notice);
  }

  // ---- History and trend
  function chartSvg(c) {
    if (c.message) return '<p class="wt-empty">' + esc(c.message) + "</p>";
    var p = c.plot, w = c.size[0], h = c.size[1], s = "";
    if (c.hasBand) s += '<rect class="wt-band" x="' + p[0] + '" y="' + c.band[0] + '" width="' + p[2] + '" height="' + Math.max(0, c.band[1] - c.band[0]) + '"/>';
    c.bounds.forEach(function (b) {
      s += '<line class="wt-bound" x1="' + p[0] + '" x2="' + (p[0] + p[2]) + '" y1="' + b[0] + '" y2="' + b[0] + '"/>' +
        '<text class="wt-bl" text-anchor="' + b[2] + '" x="' + (b[2] === "end" ? p[0] + p[2] : p[0]) + '" y="' + (b[2] === "end" ? b[0] - 3 : b[0] + 11) + '">' + esc(b[1]) + "</text>";
    });
    c.axis.forEach(function (a) { s += '<text class="wt-ax" text-anchor="end" x="' + (p[0] - 4) + '" y="' + (a[0] + 4) + '">' + esc(a[1]) + "</text>"; });
    s += '<polyline class="wt-line" points="' + c.points.map(function (q) { return q[0] + "," + q[1]; }).join(" ") + '"/>';
    c.points.forEach(function (q) { s += '<circle class="wt-pt ' + esc(q[2]) + '" cx="' + q[0] + '" cy="' + q[1] + '" r="5"><title>' + esc(q[3]) + "</title></circle>"; });
    c.dates.forEach(function (d) { s += '<text class="wt-ax" text-anchor="middle" x="' + d[0] + '" y="' + (h - 10) + '">' + esc(d[1]) + "</text>"; });
    return '<div class="wt-ch"><b>' + esc(c.title) + "</b> <span>" + esc(c.sub) + '</span></div><svg viewBox="0 0 ' + w + " " + h + '" role="img" aria-label="' + esc(c.title) + '">' + s + "</svg>";
  }
  function drawHistory() {
    var v = zfCore.call("waterView", { record: rec, name: histName, param: histPar });
    if (!v.ok) return;
    histName = v.name;
    histPar = v.param;
    $("wtHUnit").innerHTML = v.names.length ? v.names.map(function (n) { return '<option value="' + esc(n) + '">' + esc(n) + "</option>"; }).join("")
      : '<option value="">' + esc(v.noNames) + "</option>";
    $("wtHUnit").value = v.name;
    $("wtUnits").innerHTML = v.names.map(function (n) { return '<option value="' + esc(n) + '"></option>'; }).join("");
    $("wtHPar").innerHTML = v.params.map(function (q) { return '<option value="' + esc(q[0]) + '">' + esc(q[1]) + "</option>"; }).join("");
    $("wtHPar").value = v.param;
    $("wtCount").textContent = v.count;
    $("wtHist").innerHTML = v.rows.length ? "<tr>" + v.head.map(function (x, i) { return "<th" + (i && i < v.head.length - 1 ? ' class="n"' : "") + ">" + esc(x) + "</th>"; }).join("") +
      "<th></th></tr>" + v.rows.map(function (r) {
        return "<tr><td>" + esc(r.date) + "</td>" + r.cells.map(function (c) { return '<td class="n ' + esc(c[1]) + '">' + esc(c[0]) + "</td>"; }).join("") +
          "<td>" + esc(r.notes) + '</td><td><button type="button" class="btn wt-del" data-id="' + esc(r.id) + '">×</button></td></tr>';
      }).join("") : "";
    $("wtChart").innerHTML = chartSvg(v.chart);
  }
  function deleteTest(btn) {
    if (!btn.classList.contains("armed")) {
      btn.classList.add("armed");
      btn.textContent = "Delete?";
      setTimeout(function () { if (btn.isConnected) { btn.classList.remove("armed"); btn.textContent = "×"; } }, 3500);
      return;
    }
    var r = zfCore.call("waterDelete", { record: rec, id: btn.getAttribute("data-id") });
    if (!r.ok) return;
    var before = rec;
    rec = r.record;
    if (!store()) { rec = before; problem("Could not save", "Device storage is full or disabled."); }
    drawHistory();
  }

  // ---- Saving
  function save() {
    var r = zfCore.call("waterSave", { record: rec, unit: $("wtUnit").value, date: $("wtDate").value, vals: values(), dose: $("wtDose").value,
      rem: $("wtRem").value, today: zfLocalDate(), now: Date.now(), newId: "w" + Date.now().toString(36) });
    if (!r.ok) { problem("Check the test", r.message); return false; }
    var before = rec;
    rec = r.record;
    // A refused write keeps nothing: pressing Save again cannot save the test twice.
    if (!store()) { rec = before; problem("Could not save", r.refused); return false; }
    drawFields({});
    $("wtDose").value = "";
    $("wtRem").value = "";
    histName = r.name;
    drawHistory();
    zfToast(r.notice);
    zfScrollToCard($("wtHistCard"));
    return true;
  }

  function showSystem() {
    drawTabs();
    drawFields({});
    drawLimits();
    drawHistory();
    zfSyncPills(page);
  }
  function switchTo(id) {
    var r = zfCore.call("waterSwitch", { record: rec, sys: id });
    if (!r.ok) return;
    rec = r.record;
    store();
    histName = "";
    showSystem();
  }

  function zfWaterSample() {
    var s = zfCore.call("waterSample", {});
    if (sys() !== s.sys) switchTo(s.sys);
    $("wtUnit").value = s.unit;
    $("wtDate").value = zfLocalDate();
    drawFields(s.vals);
  }
  function zfWaterClear() {
    $("wtUnit").value = "";
    $("wtDose").value = "";
    $("wtRem").value = "";
    $("wtDate").value = zfLocalDate();
    drawFields({});
  }
  function zfWaterReload() { load(); histName = ""; showSystem(); }

  function start() {
    setup = zfCore.call("waterSetup", {});
    load();
    $("wtDate").value = zfLocalDate();
    showSystem();
    $("wtTabs").addEventListener("click", function (ev) {
      var b = ev.target.closest("[data-sys]");
      if (b && b.getAttribute("data-sys") !== sys()) switchTo(b.getAttribute("data-sys"));
    });
    $("wtParams").addEventListener("input", check);
    $("wtSave").addEventListener("click", save);
    $("wtPreset").addEventListener("change", function () {
      var r = zfCore.call("waterPreset", { record: rec, preset: this.value });
      if (!r.ok) return;
      rec = r.record;
      store();
      drawLimits();
      check();
      drawHistory();
    });
    $("wtLims").addEventListener("change", function (ev) { if (ev.target.hasAttribute("data-lim")) setLimit(ev.target); });
    $("wtHUnit").addEventListener("change", function () { histName = this.value; drawHistory(); });
    $("wtHPar").addEventListener("change", function () { histPar = this.value; drawHistory(); });
    $("wtHist").addEventListener("click", function (ev) { var b = ev.target.closest(".wt-del"); if (b) deleteTest(b); });
    $("wtReport").addEventListener("click", function () {
      var r = zfCore.call("waterReport", { record: rec, today: zfLocalDate() });
      if (!r.ok) { zfToast(r.message); return; }
      zfReport(r);
    });
    $("wtCsv").addEventListener("click", function () {
      var r = zfCore.call("waterCsv", { record: rec, today: zfLocalDate() });
      if (!r.ok) { zfToast(r.message); return; }
      zfDownload(r.file, r.text, r.type);
    });
    zfRegisterSample("water", { load: zfWaterSample, clear: zfWaterClear, reload: zfWaterReload });
    zfStoreWatch(KEY, function () { load(); drawLimits(); check(); drawHistory(); });  // another window saved
  }
  if (page) start();

  Object.assign(window, { zfWaterSample: zfWaterSample, zfWaterClear: zfWaterClear, zfWaterReload: zfWaterReload });
})();
