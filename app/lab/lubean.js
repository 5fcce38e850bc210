// Lube Oil Analysis Checker: the page around the core's "lubeCheck". The page reads the form,
// hands the core the saved analyses for the trend, shows its texts and keeps draft and records.
var zfLubeSample, zfLubeClear, zfLubeReload, zfLubeCheck;
(function () {
  var KEY_DRAFT = "zefra_engine_lubean_draft_v1";
  var KEY_SAVED = "zefra_engine_lubean_v1";
  var KEY_NOON = "zefra_engine_noon_setup_v1";
  var INFO_IDS = ["loEq", "loDate", "loFuel", "loF40", "loF100", "loFbn", "loCbn", "loCyl", "loShip", "loOil", "loHrs", "loLab"];
  var MARKS = { ok: "✓", near: "!", off: "✕", rising: "↑" };
  var SEV_CLASS = { off: "off", warn: "warn", note: "note", info: "info" };

  var saved = [];
  var openId = null;

  function $(id) { return document.getElementById(id); }
  function isObject(x) { return x && typeof x === "object" && !Array.isArray(x); }
  function readSaved() {
    var s = zfStoreGet(KEY_SAVED, []);
    saved = Array.isArray(s) ? s.filter(isObject) : [];
  }
  function noonShip() {
    var setup = zfStoreGet(KEY_NOON, null);
    return isObject(setup) && typeof setup.ship === "string" ? setup.ship.trim() : "";
  }
  function vesselName() { return ($("loShip").value || "").trim() || noonShip(); }
  function oilType() { return $("loType").value; }

  // ---- The form
  function gridValues() {
    var v = {};
    var ins = $("loGrid").querySelectorAll("input[data-k]");
    for (var i = 0; i < ins.length; i++) if (ins[i].value !== "") v[ins[i].getAttribute("data-k")] = ins[i].value;
    return v;
  }
  function cylValues() {
    var c = [];
    var rows = $("loGrid").querySelectorAll("tr[data-i]");
    for (var i = 0; i < rows.length; i++) {
      c.push({ bn: rows[i].querySelector('input[data-c="bn"]').value, fe: rows[i].querySelector('input[data-c="fe"]').value });
    }
    return c;
  }
  function snapshot() {
    var m = {};
    INFO_IDS.forEach(function (id) { m[id] = $(id).value; });
    return { t: oilType(), v: gridValues(), c: cylValues(), m: m };
  }
  function check(snap) {
    return zfCore.call("lubeCheck", { t: snap.t, v: snap.v, c: snap.c, m: snap.m, saved: saved, openId: openId || "" });
  }

  function showOnly() {
    var t = oilType();
    var els = document.querySelectorAll("#loInfoCard .lo-only");
    for (var i = 0; i < els.length; i++) els[i].hidden = els[i].getAttribute("data-for") !== t;
  }

  function drawGrid(values, cyls) {
    showOnly();
    var snap = snapshot();
    snap.v = {};
    snap.c = [];
    var r = check(snap);
    if (!r.ok) { $("loGrid").textContent = r.message; return; }
    var html = "";
    if (r.type === "drain") {
      html = '<table class="lo-cyl"><thead><tr><th>Cyl.</th><th>Residual BN <small>mg KOH/g</small></th><th>Iron (Fe) <small>mg/kg</small></th><th>Zone</th></tr></thead><tbody>';
      for (var i = 0; i < r.cylCount; i++) {
        html += '<tr data-i="' + i + '"><td>' + (i + 1) + '</td><td><input data-c="bn" inputmode="decimal" placeholder="—" aria-label="Residual BN, cylinder ' + (i + 1) +
          '"></td><td><input data-c="fe" inputmode="decimal" placeholder="—" aria-label="Iron, cylinder ' + (i + 1) + '"></td><td class="lo-zc"></td></tr>';
      }
      html += "</tbody></table>";
    } else {
      html = '<div class="fa-row fa-hd"><div>Parameter</div><div>Normal</div><div>Result</div></div>';
      var sub = false;
      r.rows.forEach(function (row) {
        if (row.metal && !sub) { sub = true; html += '<div class="fa-row lo-sub">Wear and contamination metals — compared with your last analysis</div>'; }
        html += '<div class="fa-row" data-row="' + esc(row.k) + '"><div class="fa-p"><b>' + esc(row.label) + "</b><small>" + esc(row.unit) +
          '</small><small class="lo-tr" data-tr></small></div><div class="fa-l"><span class="lo-l1"></span><small class="lo-l2"></small></div><div class="fa-r"><input data-k="' +
          esc(row.k) + '" inputmode="decimal" autocomplete="off" placeholder="—" aria-label="' + esc(row.label) + '"><span class="fa-mk" aria-hidden="true"></span></div></div>';
      });
    }
    $("loGrid").innerHTML = html;
    if (values) {
      var ins = $("loGrid").querySelectorAll("input[data-k]");
      for (var j = 0; j < ins.length; j++) {
        var k = ins[j].getAttribute("data-k");
        if (values[k] != null) ins[j].value = String(values[k]);
      }
    }
    if (Array.isArray(cyls)) {
      var rows = $("loGrid").querySelectorAll("tr[data-i]");
      for (var n = 0; n < rows.length && n < cyls.length; n++) {
        if (!isObject(cyls[n])) continue;
        rows[n].querySelector('input[data-c="bn"]').value = cyls[n].bn == null ? "" : String(cyls[n].bn);
        rows[n].querySelector('input[data-c="fe"]').value = cyls[n].fe == null ? "" : String(cyls[n].fe);
      }
    }
    runCheck();
  }

  function runCheck() {
    var snap = snapshot();
    var r = check(snap);
    if (!r.ok) { $("loVerdict").textContent = r.message; return r; }
    $("loLimNote").textContent = r.limNote;
    if (r.type === "drain") {
      var trs = $("loGrid").querySelectorAll("tr[data-i]");
      for (var i = 0; i < trs.length; i++) {
        var c = r.cylinders[i] || {};
        trs[i].className = c.zone ? "z-" + c.zone : "";
        var cell = trs[i].querySelector(".lo-zc");
        cell.className = "lo-zc" + (c.zone ? " z-" + c.zone : "");
        cell.textContent = c.zoneText || "";
        cell.title = (c.reasons || []).join(", ");
      }
    } else {
      var byKey = {};
      r.rows.forEach(function (row) { byKey[row.k] = row; });
      var els = $("loGrid").querySelectorAll(".fa-row[data-row]");
      for (var j = 0; j < els.length; j++) {
        var row = byKey[els[j].getAttribute("data-row")];
        if (!row) continue;
        els[j].className = "fa-row" + (row.status ? " s-" + row.status : "");
        els[j].querySelector(".fa-mk").textContent = MARKS[row.status] || "";
        els[j].querySelector("[data-tr]").textContent = row.trend || "";
        els[j].querySelector(".lo-l1").textContent = row.limit1;
        els[j].querySelector(".lo-l2").textContent = row.limit2;
      }
    }
    var v = r.verdict;
    $("loVerdict").className = "fa-verdict v-" + v.cls;
    $("loVerdict").innerHTML = "<b>" + esc(v.title) + "</b><span>" + esc(v.text) + "</span><small>" + esc(v.sub) + "</small>";
    $("loAdvice").innerHTML = r.adv.length ? r.adv.map(function (a) {
      return '<div class="fa-a a-' + (SEV_CLASS[a.sev] || "info") + '"><b>' + esc(a.word) + " — " + esc(a.title) + "</b><ul>" +
        a.lines.map(function (l) { return "<li>" + esc(l) + "</li>"; }).join("") + "</ul></div>";
    }).join("") : '<p class="fa-none">' + (r.entered > 0 ? "No special advice — keep sampling at the normal interval and watch the trends." : "Advice appears here as you enter the results.") + "</p>";
    zfStoreSet(KEY_DRAFT, snap);  // a refused draft write is not worth a message
    return r;
  }

  // ---- Clearing, restoring, the sample
  function resetInfo() {
    INFO_IDS.forEach(function (id) {
      var el = $(id);
      if (el.tagName === "SELECT") {
        var d = 0;
        for (var i = 0; i < el.options.length; i++) if (el.options[i].defaultSelected) d = i;
        el.selectedIndex = d;
      } else {
        el.value = el.defaultValue;
      }
    });
    $("loDate").value = zfLocalDate();
  }
  function clearForm() {
    openId = null;
    resetInfo();
    drawGrid({}, []);
    zfSyncPills();
  }
  function applySnapshot(s) {
    if (!isObject(s)) return;
    if (s.t === "trunk" || s.t === "xhead" || s.t === "drain") $("loType").value = s.t;
    var m = isObject(s.m) ? s.m : {};
    INFO_IDS.forEach(function (id) { if (typeof m[id] === "string") $(id).value = m[id]; });
    drawGrid(isObject(s.v) ? s.v : {}, Array.isArray(s.c) ? s.c : []);
    zfSyncPills();
  }

  zfLubeClear = function () {
    clearForm();
    zfStoreRemove(KEY_DRAFT);
  };
  zfLubeReload = function () {
    var d = zfStoreGet(KEY_DRAFT, null);  // read before clearing, which writes an empty draft
    readSaved();
    clearForm();
    if (isObject(d)) applySnapshot(d);
    renderSaved();
  };
  zfLubeCheck = function () { return runCheck(); };

  var SAMPLES = {
    trunk: {
      m: { loEq: "[Sample] A/E No.1", loFuel: "res", loF40: "140", loF100: "14.0", loFbn: "40", loOil: "SAE 40, BN 40", loHrs: "4850",
        loLab: "Sample Lab — LO-26-2210", loShip: "MV SAMPLE STAR" },
      v: { v40: "163.8", v100: "15.6", bn: "23.6", water: "0.12", flash: "214", ins: "0.95", fe: "21", cu: "4", pb: "2", sn: "1",
        al: "5", cr: "1", si: "8", na: "14", v: "31", ni: "15" }
    },
    xhead: {
      m: { loEq: "[Sample] Main engine", loOil: "SAE 30, BN 5", loLab: "Sample Lab — LO-26-2211" },
      v: { v40: "118.5", bn: "13.1", water: "0.08", flash: "228", ins: "0.35", san: "0", ca: "4200", zn: "310", p: "280", fe: "6",
        cu: "2", pb: "1", sn: "0", al: "2", cr: "0", si: "5", na: "9", v: "3", ni: "1" }
    },
    drain: {
      m: { loEq: "[Sample] Main engine", loCbn: "40", loCyl: "6", loOil: "Cylinder oil BN 40", loLab: "Sample Lab — SD-26-0418" },
      c: [{ bn: "32", fe: "85" }, { bn: "28", fe: "140" }, { bn: "19", fe: "230" }, { bn: "35", fe: "60" }, { bn: "41", fe: "95" }, { bn: "26", fe: "180" }]
    }
  };
  zfLubeSample = function () {
    var t = oilType();
    var s = SAMPLES[t] || SAMPLES.trunk;
    // Start from a cleared form, so that an analysis opened before is never saved over.
    clearForm();
    var m = {};
    INFO_IDS.forEach(function (id) { m[id] = ""; });
    m.loCyl = "6";
    m.loFuel = "res";
    Object.keys(s.m).forEach(function (k) { m[k] = s.m[k]; });
    m.loDate = zfLocalDate(Date.now() - 3 * 86400000);
    applySnapshot({ t: t, m: m, v: s.v || {}, c: s.c || [] });
  };

  // ---- Saving, the saved list
  function save() {
    var r = runCheck();
    if (!r.ok) return;
    if (r.entered === 0) { zfAlert("Enter at least one lab result before saving."); return; }
    if (!$("loEq").value.trim()) { zfAlert("Type the engine / equipment name — it is used for the trend."); return; }
    var rec = snapshot();
    rec.vc = r.verdict.cls;
    rec.vt = r.verdict.title;
    rec.saved = Date.now();
    var list = saved.slice();
    var at = openId ? list.findIndex(function (x) { return x.id === openId; }) : -1;
    rec.id = openId || "l" + rec.saved.toString(36);
    if (at >= 0) list[at] = rec; else list.push(rec);
    if (!zfStoreSet(KEY_SAVED, list)) { zfAlert("Could not save — device storage is full."); return; }
    saved = list;
    openId = rec.id;
    renderSaved();
    zfToast("Analysis saved.");
    runCheck();
  }

  function shortName(t) { return { trunk: "Trunk oil", xhead: "System oil", drain: "Drain oil" }[t] || "—"; }
  function dateOf(s) { return isObject(s.m) && typeof s.m.loDate === "string" ? s.m.loDate : ""; }
  function renderSaved() {
    var box = $("loSaved");
    $("loSavedCount").textContent = saved.length ? saved.length + " saved" : "";
    if (!saved.length) { box.innerHTML = '<p class="fa-none">No saved analyses yet.</p>'; return; }
    var list = saved.slice().sort(function (a, b) { var x = dateOf(a), y = dateOf(b); return x < y ? 1 : x > y ? -1 : 0; });
    box.innerHTML = list.map(function (s) {
      var m = isObject(s.m) ? s.m : {};
      var cls = /^[a-z]+$/.test(String(s.vc)) ? s.vc : "none";
      return '<div class="fa-sv v-' + cls + '" data-id="' + esc(s.id) + '"><div class="fa-sv-t"><b>' + esc((m.loEq || "").trim() || "—") + " · " +
        esc(shortName(s.t)) + "</b><small>" + esc(m.loDate || "") + '</small></div><span class="fa-sv-v">' + esc(s.vt || "") +
        '</span><button type="button" class="btn lo-open">Open</button><button type="button" class="btn lo-del" aria-label="Delete">✕</button></div>';
    }).join("");
  }

  function openSaved(id) {
    var s = saved.find(function (x) { return x.id === id; });
    if (!s) return;
    clearForm();
    openId = s.id;
    applySnapshot(s);
    var card = $("loResCard");
    if (card.scrollIntoView) card.scrollIntoView({ behavior: "smooth", block: "start" });
    zfToast("Analysis opened.");
  }
  function deleteSaved(id) {
    var ask = typeof zfConfirm === "function"
      ? zfConfirm({ title: "Delete this analysis?", text: "It is removed from this device.", ok: "Delete", danger: true })
      : Promise.resolve(true);
    ask.then(function (yes) {
      if (!yes) return;
      var list = saved.filter(function (x) { return x.id !== id; });
      if (!zfStoreSet(KEY_SAVED, list)) { zfAlert("Could not delete — device storage refused the change."); return; }
      saved = list;
      if (openId === id) openId = null;
      renderSaved();
      runCheck();
    });
  }

  // ---- Report and summary
  // The shared copy service: a notice when copied, else the browser's copy command through a
  // temporary text box, else the text in the alert.
  function copyText(text) { zfCopyText(text, "Copied.", "select"); }

  function report() {
    var r = runCheck();
    if (!r.ok || r.entered === 0) { zfAlert("Enter the lab results first."); return; }
    var m = snapshot().m;
    var vessel = vesselName();
    var eq = (m.loEq || "").trim();
    var kv = [["Vessel", vessel], ["Engine / equipment", eq], ["Oil type", r.typeName], ["Sample date", m.loDate], ["Oil", m.loOil],
      ["Hours on oil", m.loHrs], ["Laboratory / report", m.loLab]];
    if (r.type === "trunk") kv.push(["Fuel", m.loFuel === "dist" ? "Distillate" : "Residual"]);
    if (r.type === "drain") kv.push(["Fresh cylinder oil BN", r.freshBnText]);
    var html = '<h2>Sample</h2><div class="kv">' + kv.map(function (c) {
      return "<div><b>" + esc(c[0]) + "</b>" + esc(String(c[1] || "").trim() || "—") + "</div>";
    }).join("") + "</div>";
    html += '<h2>Verdict</h2><p class="big ' + (r.verdict.cls === "ok" ? "ok" : "bad") + '">' + esc(r.verdict.title) + "</p><p>" + esc(r.verdict.text) + "</p>";
    html += "<h2>Results</h2>";
    if (r.type === "drain") {
      html += '<table><tr><th>Cyl.</th><th class="n">Residual BN</th><th class="n">Fe mg/kg</th><th>Zone</th></tr>' +
        r.cylinders.filter(function (c) { return c.zone; }).map(function (c) {
          return "<tr><td>" + c.n + '</td><td class="n">' + esc(c.bnText) + '</td><td class="n">' + esc(c.feText) + '</td><td class="' +
            (c.zone === "safe" ? "ok" : "bad") + '">' + esc(c.reportZone) + "</td></tr>";
        }).join("") + "</table>";
    } else {
      html += '<table><tr><th>Parameter</th><th>Unit</th><th>Normal / action</th><th class="n">Result</th><th class="n">Previous</th><th>Status</th></tr>' +
        r.items.map(function (it) {
          return "<tr><td>" + esc(it.label) + "</td><td>" + esc(it.unit) + "</td><td>" + esc(it.limitText) + '</td><td class="n">' + esc(it.resultText) +
            '</td><td class="n">' + esc(it.prevText) + "</td><td>" + esc(it.statusWord) + "</td></tr>";
        }).join("") + "</table>";
    }
    html += '<p class="note">' + esc(r.reportNote) + "</p>";
    html += "<h2>Advice</h2>" + (r.adv.length ? r.adv.map(function (a) {
      return "<p><b>" + esc(a.word + " — " + a.title) + "</b></p><ul>" + a.lines.map(function (l) { return "<li>" + esc(l) + "</li>"; }).join("") + "</ul>";
    }).join("") : "<p>No special advice.</p>");
    zfReport({
      title: "Lube Oil Analysis — " + (eq || r.typeName),
      sub: (vessel || "[Vessel]") + " · " + (m.loDate || ""),
      file: "Lube-oil-analysis-" + (m.loDate || zfLocalDate()),
      sign: ["Chief Engineer", "2nd Engineer", "Technical superintendent"],
      foot: "Prepared with ZEFRA ENGINE Lube Oil Analysis Checker — decision support only. Engine maker limits, service letters and the oil supplier laboratory take precedence.",
      html: html
    });
  }

  // ---- Start
  function start() {
    readSaved();
    $("loType").addEventListener("change", function () { drawGrid({}, []); });
    ["loFuel", "loF40", "loF100", "loCbn"].forEach(function (id) {
      var redraw = function () { drawGrid(gridValues(), cylValues()); };
      $(id).addEventListener("input", redraw);
      $(id).addEventListener("change", redraw);
    });
    $("loCyl").addEventListener("change", function () { drawGrid(gridValues(), cylValues()); });
    ["loEq", "loDate"].forEach(function (id) { $(id).addEventListener("change", runCheck); });
    $("loInfoCard").addEventListener("input", function () { zfStoreSet(KEY_DRAFT, snapshot()); });
    $("loGrid").addEventListener("input", function (ev) {
      if (ev.target.hasAttribute("data-k") || ev.target.hasAttribute("data-c")) runCheck();
    });
    $("loSave").addEventListener("click", save);
    $("loReport").addEventListener("click", report);
    $("loCopy").addEventListener("click", function () {
      var r = runCheck();
      if (r && r.ok) copyText(r.summary);
    });
    $("loSaved").addEventListener("click", function (ev) {
      var row = ev.target.closest(".fa-sv");
      if (!row) return;
      var id = row.getAttribute("data-id");
      if (ev.target.closest(".lo-open")) openSaved(id);
      else if (ev.target.closest(".lo-del")) deleteSaved(id);
    });

    var d = zfStoreGet(KEY_DRAFT, null);
    if (isObject(d)) applySnapshot(d);
    else { $("loDate").value = zfLocalDate(); drawGrid({}, []); }
    renderSaved();

    zfRegisterSample("lubean", {
      load: zfLubeSample,
      clear: function () {
        return zfConfirm({ title: "Clear the lube oil analysis form?", text: "Saved analyses are kept.", ok: "Clear" }).then(function (yes) {
          if (yes) { zfLubeClear(); zfSyncPills(); }
          return yes;
        });
      },
      reload: zfLubeReload
    });
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start); else start();
})();
