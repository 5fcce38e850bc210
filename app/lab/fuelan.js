// Fuel Analysis Checker: the page around the core's "fuelAnCheck". The page reads the form,
// asks the core, shows its texts, and keeps the draft, the edited limits and the saved analyses.
var zfFuelAnSample, zfFuelAnClear, zfFuelAnReload, zfFuelAnCheck;
(function () {
  var KEY_DRAFT = "zefra_engine_fuelan_draft_v1";
  var KEY_SAVED = "zefra_engine_fuelan_v1";
  var KEY_LIMITS = "zefra_engine_fuelan_limits_v1";
  var KEY_NOON = "zefra_engine_noon_setup_v1";
  var DETAIL_IDS = ["faShip", "faPort", "faDate", "faSupplier", "faBdn", "faQty", "faTank", "faLab", "faSeal", "faLabSays"];
  var SEVERITY_CLASS = { crit: "crit", off: "off", warn: "warn", note: "note", info: "info" };
  var MARKS = { ok: "✓", near: "!", marg: "≈", off: "✕", crit: "⚠" };

  var limits = {};          // grade code -> parameter key -> number
  var saved = [];           // saved analyses, oldest first
  var editMode = false;
  var openId = null;        // id of the analysis opened or saved since the page was loaded
  var sulphurTouched = false;
  var gradeLabels = {};
  var residualCodes = {};
  var lastFamilyResidual = true;

  function $(id) { return document.getElementById(id); }
  function isObject(x) { return x && typeof x === "object" && !Array.isArray(x); }
  function readStored() {
    var l = zfStoreGet(KEY_LIMITS, {});
    limits = isObject(l) ? l : {};
    var s = zfStoreGet(KEY_SAVED, []);
    saved = Array.isArray(s) ? s.filter(isObject) : [];
  }
  function noonShip() {
    var setup = zfStoreGet(KEY_NOON, null);
    return isObject(setup) && typeof setup.ship === "string" ? setup.ship.trim() : "";
  }
  function vesselName() { return ($("faShip").value || "").trim() || noonShip(); }
  function gradeLabel(code) { return gradeLabels[code] || code || "—"; }

  // ---- The form
  function gridValues() {
    var v = {};
    var ins = $("faGrid").querySelectorAll("input[data-k]");
    for (var i = 0; i < ins.length; i++) if (ins[i].value !== "") v[ins[i].getAttribute("data-k")] = ins[i].value;
    return v;
  }
  function snapshot() {
    var m = {};
    DETAIL_IDS.forEach(function (id) { m[id] = $(id).value; });
    return { g: $("faGrade").value, sl: $("faSlim").value, slc: $("faSlimC").value, se: $("faSeason").value, v: gridValues(), m: m };
  }
  function coreArgs(snap) {
    var g = snap.g;
    return { g: g, sl: snap.sl, slc: snap.slc, se: snap.se, v: snap.v, m: snap.m,
      limits: isObject(limits[g]) ? limits[g] : {}, vessel: (snap.m.faShip || "").trim() || noonShip(), today: zfLocalDate() };
  }

  function drawGrid(values) {
    var r = zfCore.call("fuelAnCheck", coreArgs(Object.assign(snapshot(), { v: {} })));
    if (!r.ok) { $("faGrid").textContent = r.message; return; }
    var html = '<div class="fa-row fa-hd"><div>Parameter</div><div>Limit</div><div>Result</div></div>';
    r.rows.forEach(function (row) {
      var small = [row.unit === "—" ? "" : row.unit, row.hint].filter(Boolean).join(" · ");
      var lim = editMode && row.editable
        ? '<input class="fa-limin" data-lim="' + esc(row.k) + '" inputmode="decimal" value="' + esc(String(row.limit)) + '" aria-label="Limit for ' + esc(row.label) + '">'
        : '<span class="fa-lt">' + esc(row.limitText) + "</span>";
      html += '<div class="fa-row" data-row="' + esc(row.k) + '"><div class="fa-p"><b>' + esc(row.label) + "</b>" +
        (small ? "<small>" + esc(small) + "</small>" : "") + '<small class="fa-note"></small></div><div class="fa-l">' + lim +
        '</div><div class="fa-r"><input data-k="' + esc(row.k) + '" inputmode="decimal" autocomplete="off" placeholder="' +
        (row.k === "ccai" ? "auto" : "—") + '" aria-label="' + esc(row.label) + '"><span class="fa-mk" aria-hidden="true"></span></div></div>';
    });
    $("faGrid").innerHTML = html;
    var ins = $("faGrid").querySelectorAll("input[data-k]");
    for (var i = 0; i < ins.length; i++) {
      var k = ins[i].getAttribute("data-k");
      if (values && values[k] != null) ins[i].value = String(values[k]);
    }
    runCheck();
  }

  function runCheck() {
    var snap = snapshot();
    var r = zfCore.call("fuelAnCheck", coreArgs(snap));
    if (!r.ok) { $("faVerdict").textContent = r.message; return r; }
    var rowsByKey = {};
    r.rows.forEach(function (row) { rowsByKey[row.k] = row; });
    var els = $("faGrid").querySelectorAll(".fa-row[data-row]");
    for (var i = 0; i < els.length; i++) {
      var k = els[i].getAttribute("data-row"), row = rowsByKey[k];
      if (!row) continue;
      els[i].className = "fa-row" + (row.status ? " s-" + row.status : "");
      els[i].querySelector(".fa-mk").textContent = MARKS[row.status] || "";
      els[i].querySelector(".fa-note").textContent = row.note || "";
      var lt = els[i].querySelector(".fa-lt");
      if (lt) {
        lt.textContent = row.limitText;
        lt.classList.toggle("fa-ed", !!row.edited);
        lt.title = row.edited ? "Edited limit" : "";
      }
      var li = els[i].querySelector(".fa-limin");
      if (li) li.classList.toggle("fa-ed", !!row.edited);
      if (k === "ccai") els[i].querySelector("input[data-k]").placeholder = r.ccaiPlaceholder;
    }
    var v = r.verdict;
    var box = $("faVerdict");
    box.className = "fa-verdict v-" + v.cls;
    box.innerHTML = "<b>" + esc(v.title) + "</b><span>" + esc(v.text) + "</span><small>" + esc(v.sub) + "</small>";
    $("faKpis").innerHTML = r.kpis.map(function (k) {
      return '<div class="fa-kpi' + (k.bad ? " bad" : "") + '"><small>' + esc(k.cap) + "</small><b>" + esc(k.value) +
        (k.unit ? " <span>" + esc(k.unit) + "</span>" : "") + "</b></div>";
    }).join("");
    $("faAdvice").innerHTML = r.adv.length ? r.adv.map(function (a) {
      return '<div class="fa-a a-' + (SEVERITY_CLASS[a.sev] || "info") + '"><b>' + esc(a.word) + " — " + esc(a.title) + "</b><ul>" +
        a.lines.map(function (l) { return "<li>" + esc(l) + "</li>"; }).join("") + "</ul></div>";
    }).join("") : '<p class="fa-none">' + (r.entered > 0 ? "No special advice — normal fuel treatment and monitoring." : "Advice appears here as you enter the results.") + "</p>";
    $("faNotice").hidden = !r.hasOff;
    drawLimitNote(r);
    zfStoreSet(KEY_DRAFT, snap);  // a refused draft write is not worth a message
    return r;
  }

  function drawLimitNote(r) {
    var note = $("faLimNote");
    if (editMode) {
      note.hidden = false;
      note.innerHTML = "Type the limits from your bunker contract. " + '<button type="button" class="fa-link" id="faResetLim">Reset this grade to ISO 8217:2017</button>';
    } else if (r.editedCount > 0) {
      note.hidden = false;
      note.innerHTML = esc(r.limNote) + '<button type="button" class="fa-link" id="faResetLim">Reset</button>';
    } else {
      note.hidden = true;
      note.innerHTML = "";
    }
    var b = $("faResetLim");
    if (b) b.addEventListener("click", resetLimits);
  }

  function resetLimits() {
    var g = $("faGrade").value;
    zfConfirm({ title: "Reset limits?", text: "Limits for " + gradeLabel(g) + " go back to ISO 8217:2017.", ok: "Reset" }).then(function (yes) {
      if (!yes) return;
      delete limits[g];
      zfStoreSet(KEY_LIMITS, limits);
      drawGrid(gridValues());
    });
  }

  function setLimit(k, text) {
    var g = $("faGrade").value;
    var t = String(text).trim().replace(",", ".");
    var x = t === "" ? NaN : Number(t);
    if (!isObject(limits[g])) limits[g] = {};
    if (isFinite(x)) limits[g][k] = x; else delete limits[g][k];
    if (!Object.keys(limits[g]).length) delete limits[g];
    zfStoreSet(KEY_LIMITS, limits);
    runCheck();
  }

  function onGradeChange() {
    var g = $("faGrade").value;
    var residual = !!residualCodes[g];
    var values = gridValues();
    if (residual !== lastFamilyResidual) {
      values = {};
      if (Object.keys(gridValues()).length) zfToast("Results cleared — residual and distillate fuels use different tests.");
      if (!sulphurTouched) {
        var sl = $("faSlim");
        if (residual && sl.value === "0.10") sl.value = "0.50";
        if (!residual && sl.value === "0.50") sl.value = "0.10";
        zfSyncPills();
      }
    }
    lastFamilyResidual = residual;
    drawGrid(values);
  }

  // ---- Clearing, restoring, the sample
  function clearForm() {
    openId = null;
    editMode = false;
    $("faEditLim").textContent = "Edit limits";
    DETAIL_IDS.forEach(function (id) { var el = $(id); if (el.tagName === "SELECT") el.selectedIndex = 0; else el.value = ""; });
    $("faGrade").value = "RMG380";
    $("faSlim").selectedIndex = 0;
    $("faSeason").selectedIndex = 0;
    $("faSlimC").value = "";
    $("faSlimCBox").hidden = true;
    sulphurTouched = false;
    lastFamilyResidual = true;
    drawGrid({});
    zfSyncPills();
  }
  function applySnapshot(s) {
    if (!isObject(s)) return;
    if (typeof s.g === "string" && gradeLabels[s.g]) $("faGrade").value = s.g;
    var sl = $("faSlim");
    if (typeof s.sl === "string" && sl.querySelector('option[value="' + CSS.escape(s.sl) + '"]')) sl.value = s.sl;
    $("faSlimC").value = typeof s.slc === "string" ? s.slc : "";
    $("faSlimCBox").hidden = sl.value !== "c";
    if (s.se === "w" || s.se === "s") $("faSeason").value = s.se;
    var m = isObject(s.m) ? s.m : {};
    DETAIL_IDS.forEach(function (id) { if (typeof m[id] === "string") $(id).value = m[id]; });
    lastFamilyResidual = !!residualCodes[$("faGrade").value];
    drawGrid(isObject(s.v) ? s.v : {});
    zfSyncPills();
  }

  zfFuelAnClear = function () {
    clearForm();
    zfStoreRemove(KEY_DRAFT);
  };
  zfFuelAnReload = function () {
    var d = zfStoreGet(KEY_DRAFT, null);  // read before clearing, which writes an empty draft
    readStored();
    clearForm();
    if (isObject(d)) applySnapshot(d);
    renderSaved();
  };
  zfFuelAnCheck = function () { return runCheck(); };
  zfFuelAnSample = function () {
    // Start from a cleared form, so that an analysis opened before is never saved over.
    clearForm();
    applySnapshot({
      g: "RMG380", sl: "0.50", slc: "", se: "s",
      m: { faShip: "MV SAMPLE STAR", faPort: "Singapore", faDate: zfLocalDate(Date.now() - 12 * 86400000),
        faSupplier: "[Sample] Supplier Pte Ltd / MT Sample Supply", faBdn: "SG-2611-0042", faQty: "850", faTank: "No.1 FO Tk P/S",
        faLab: "Sample Lab — FL-26-11873", faSeal: "0094512", faLabSays: "c" },
      v: { dens: "986.4", kv50: "312.5", kv100: "27.40", s: "0.52", flash: ">70", h2s: "<0.50", an: "0.42", tsp: "0.03",
        ccr: "13.8", pp: "21", water: "0.25", ash: "0.042", v: "118", na: "28", alsi: "47", ca: "9", zn: "2", p: "3" }
    });
    $("faDetails").open = true;
  };

  // ---- Saving, the saved list
  function save() {
    var r = runCheck();
    if (!r || !r.ok) return;
    if (r.verdict.cls === "none") { zfAlert("Enter at least one lab result before saving."); return; }
    var rec = snapshot();
    rec.vc = r.verdict.cls;
    rec.vt = r.verdict.title;
    rec.saved = Date.now();
    var list = saved.slice();
    var at = openId ? list.findIndex(function (x) { return x.id === openId; }) : -1;
    rec.id = openId || "f" + rec.saved.toString(36);
    if (at >= 0) list[at] = rec; else list.push(rec);
    if (!zfStoreSet(KEY_SAVED, list)) { zfAlert("Could not save — device storage is full."); return; }
    saved = list;
    openId = rec.id;
    renderSaved();
    zfToast("Analysis saved.");
  }

  function renderSaved() {
    var box = $("faSaved");
    $("faSavedCount").textContent = saved.length ? saved.length + " saved" : "";
    if (!saved.length) { box.innerHTML = '<p class="fa-none">No saved analyses yet.</p>'; return; }
    box.innerHTML = saved.slice().reverse().map(function (s) {
      var m = isObject(s.m) ? s.m : {};
      var when = m.faDate || zfLocalDate(typeof s.saved === "number" ? s.saved : null);
      var cls = /^[a-z]+$/.test(String(s.vc)) ? s.vc : "none";
      return '<div class="fa-sv v-' + cls + '" data-id="' + esc(s.id) + '"><div class="fa-sv-t"><b>' + esc(gradeLabel(s.g)) + " · " +
        esc(m.faPort || "—") + "</b><small>" + esc(when) + (m.faSupplier ? " · " + esc(m.faSupplier) : "") + '</small></div><span class="fa-sv-v">' +
        esc(s.vt || "") + '</span><button type="button" class="btn fa-open">Open</button><button type="button" class="btn fa-del" aria-label="Delete">✕</button></div>';
    }).join("");
  }

  function openSaved(id) {
    var s = saved.find(function (x) { return x.id === id; });
    if (!s) return;
    clearForm();
    applySnapshot(s);
    openId = s.id;
    var card = $("faResCard");
    if (card.scrollIntoView) card.scrollIntoView({ behavior: "smooth", block: "start" });
    zfToast("Analysis opened.");
  }
  function deleteSaved(id) {
    zfConfirm({ title: "Delete this analysis?", text: "It is removed from this device.", ok: "Delete", danger: true }).then(function (yes) {
      if (!yes) return;
      var list = saved.filter(function (x) { return x.id !== id; });
      if (!zfStoreSet(KEY_SAVED, list)) { zfAlert("Could not delete — device storage refused the change."); return; }
      saved = list;
      if (openId === id) openId = null;
      renderSaved();
    });
  }

  // ---- Report, summary, notice
  // The shared copy service: a notice when copied, else the browser's copy command through a
  // temporary text box, else the text in the alert.
  function copyText(text) { zfCopyText(text, "Copied.", "select"); }

  function report() {
    var r = runCheck();
    if (!r.ok || r.verdict.cls === "none") { zfAlert("Enter the lab results first."); return; }
    var s = snapshot(), m = s.m;
    var vessel = vesselName();
    var labSays = { c: "Conforms", n: "Does not conform" }[m.faLabSays] || "Not stated";
    var kv = [["Vessel", vessel], ["Grade", r.gradeLabel], ["Sulphur limit", r.sulphurLimitText], ["Bunker port", m.faPort],
      ["Bunker date", m.faDate], ["Supplier / barge", m.faSupplier], ["BDN no.", m.faBdn], ["Quantity", m.faQty.trim() ? m.faQty.trim() + " MT" : ""],
      ["Tank(s)", m.faTank], ["Laboratory / report", m.faLab], ["Sample seal no.", m.faSeal], ["Lab conclusion", labSays]];
    var good = r.verdict.cls === "ok" || r.verdict.cls === "rem";
    var html = "<h2>Fuel &amp; sample</h2><div class=\"kv\">" + kv.map(function (c) {
      return "<div><b>" + esc(c[0]) + "</b>" + esc(String(c[1] || "").trim() || "—") + "</div>";
    }).join("") + "</div>";
    html += '<h2>Verdict</h2><p class="big ' + (good ? "ok" : "bad") + '">' + esc(r.verdict.title) + "</p><p>" + esc(r.verdict.text) + "</p>";
    if (r.residual) html += "<p>" + esc(r.derivedLine) + "</p>";
    html += "<h2>Results vs limits</h2><table><tr><th>Parameter</th><th>Unit</th><th>Limit</th><th>Result</th><th>Status</th></tr>" +
      r.items.map(function (it) {
        return "<tr><td>" + esc(it.label) + (it.edited ? " *" : "") + "</td><td>" + esc(it.unit) + "</td><td>" + esc(it.limitText) +
          '</td><td class="n">' + esc(it.resultText) + "</td><td>" + esc(it.statusWord) + "</td></tr>";
      }).join("") + '</table><p class="note">' + esc(r.limitsNote) + "</p>";
    html += "<h2>Advice</h2>" + (r.adv.length ? r.adv.map(function (a) {
      return "<p><b>" + esc(a.word + " — " + a.title) + "</b></p><ul>" + a.lines.map(function (l) { return "<li>" + esc(l) + "</li>"; }).join("") + "</ul>";
    }).join("") : "<p>No special advice.</p>");
    zfReport({
      title: "Fuel Analysis Check — " + r.gradeLabel,
      sub: (vessel || "[Vessel]") + " · " + (m.faPort || "").trim() + " " + (m.faDate || ""),
      file: "Fuel-analysis-" + (m.faDate || zfLocalDate()),
      sign: ["Chief Engineer", "Master", "Technical superintendent"],
      foot: "Prepared with ZEFRA ENGINE Fuel Analysis Checker — decision support only. It is not a laboratory interpretation, legal advice or a replacement for the engine maker's instructions, the company's procedures, the bunker contract or the fuel testing agency.",
      html: html
    });
  }

  function notice() {
    var r = runCheck();
    if (!r.ok || !r.hasOff) return;
    var m = snapshot().m;
    if (typeof zfReport !== "function") { copyText(r.notice); return; }
    zfReport({
      title: "Notice of fuel quality dispute — draft",
      sub: (vesselName() || "[Vessel]") + " · " + (m.faPort || "").trim(),
      file: "Fuel-dispute-notice-" + (m.faDate || zfLocalDate()),
      foot: "Draft only — check with the company and the bunker contract before sending.",
      html: "<pre>" + esc(r.notice) + "</pre>"
    });
  }

  // ---- Start
  function start() {
    readStored();
    var gr = zfCore.call("fuelAnGrades", {});
    var sel = $("faGrade");
    if (gr.ok) {
      sel.innerHTML = gr.groups.map(function (g, gi) {
        return '<optgroup label="' + esc(g.label) + '">' + g.grades.map(function (x) {
          gradeLabels[x.code] = x.label;
          if (gi === 0) residualCodes[x.code] = true;
          return '<option value="' + esc(x.code) + '">' + esc(x.label) + "</option>";
        }).join("") + "</optgroup>";
      }).join("");
      sel.value = gr["default"];
    }
    var ship = noonShip();
    if (ship && ship.toUpperCase().indexOf("SAMPLE STAR") < 0) $("faShip").placeholder = ship;

    sel.addEventListener("change", onGradeChange);
    $("faSlim").addEventListener("change", function () {
      sulphurTouched = true;
      $("faSlimCBox").hidden = this.value !== "c";
      drawGrid(gridValues());
    });
    $("faSlimC").addEventListener("input", function () { drawGrid(gridValues()); });
    $("faSeason").addEventListener("change", function () { drawGrid(gridValues()); });
    DETAIL_IDS.forEach(function (id) {
      $(id).addEventListener("input", function () { zfStoreSet(KEY_DRAFT, snapshot()); });
      $(id).addEventListener("change", runCheck);
    });
    $("faGrid").addEventListener("input", function (ev) {
      var t = ev.target;
      if (t.hasAttribute("data-k")) runCheck();
      else if (t.hasAttribute("data-lim")) setLimit(t.getAttribute("data-lim"), t.value);
    });
    $("faEditLim").addEventListener("click", function () {
      editMode = !editMode;
      this.textContent = editMode ? "Done" : "Edit limits";
      drawGrid(gridValues());
    });
    $("faSave").addEventListener("click", save);
    $("faReport").addEventListener("click", report);
    $("faCopy").addEventListener("click", function () {
      var r = runCheck();
      if (r && r.ok) copyText(r.summary);
    });
    $("faNotice").addEventListener("click", notice);
    $("faSaved").addEventListener("click", function (ev) {
      var row = ev.target.closest(".fa-sv");
      if (!row) return;
      var id = row.getAttribute("data-id");
      if (ev.target.closest(".fa-open")) openSaved(id);
      else if (ev.target.closest(".fa-del")) deleteSaved(id);
    });

    var d = zfStoreGet(KEY_DRAFT, null);
    if (isObject(d)) applySnapshot(d); else drawGrid({});
    renderSaved();

    zfRegisterSample("fuelan", {
      load: zfFuelAnSample,
      clear: function () {
        return zfConfirm({ title: "Clear the fuel analysis form?", text: "Saved analyses are kept.", ok: "Clear" }).then(function (yes) {
          if (yes) { zfFuelAnClear(); zfSyncPills(); }
          return yes;
        });
      },
      reload: zfFuelAnReload
    });
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start); else start();
})();
