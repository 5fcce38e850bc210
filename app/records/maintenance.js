// Planned maintenance page: the register, the PMS jobs, the history and the spares. The core
// holds the state, checks and applies every change and writes every text; the page reads the
// forms, asks what the core asks, stores the state it answers and draws its view.
(function () {
  "use strict";
  var KEY = "zefra_engine_maintenance_v1";
  // The history, once it has entries, has a key of its own: a change elsewhere does not write
  // years of history again. A state stored with its history in it loads as before.
  var HISTORY_KEY = "zefra_engine_maintenance_history_v1";
  var page = $("maintenance");
  var state = null;     // the state as last answered by the core (what is stored)
  var historyApart = false;  // the history is stored under HISTORY_KEY
  var editId = null;    // the equipment item the equipment form is editing
  var setup = null;
  var showAll = {};  // the tables drawn whole: {allTasks: true, ...}

  var FORM_IDS = ["maintEqName", "maintEqTag", "maintEqLocation", "maintEqHours", "maintRunEquipment", "maintRunHours",
    "maintRunDate", "maintTaskName", "maintTaskEquipment", "maintTaskInterval", "maintTaskLastHours", "maintTaskDueDate",
    "maintTaskRepeat", "maintTaskResponsible", "maintSpareName", "maintSpareEquipment", "maintSpareQty", "maintSpareMin",
    "maintSpareLocation", "maintCompleteRemarks"];

  function newId() {
    var r = "";
    for (var i = 0; i < 5; i++) r += Math.floor(Math.random() * 36).toString(36);
    return Date.now().toString(36) + r;
  }
  function values(ids) {
    var o = {};
    ids.forEach(function (id) { o[id] = $(id).value; });
    return o;
  }

  // ---- Loading and drawing
  function load() {
    var stored = zfStoreGet(KEY, null), history = zfStoreGet(HISTORY_KEY, null);
    historyApart = zfStoreRawText(HISTORY_KEY) != null;
    var r = zfCore.call("maintLoad", { stored: stored, history: history });
    if (!r.ok) r = zfCore.call("maintLoad", { unreadable: true });
    if (history != null) {
      // Laid over the state as the core lays it over.
      if (!stored || typeof stored !== "object" || Array.isArray(stored)) stored = {};
      stored.history = history;
    }
    state = r.state || stored;
    showAll = {};
    $("maintLoadNote").textContent = r.notice || "";
    $("maintLoadNote").hidden = !r.notice;
  }

  // Markup replaced only when it changed: a register of years is laid out again only where a
  // change shows.
  function setHtml(el, html) {
    if (el.zfHtml === html) return;
    el.innerHTML = html;
    el.zfHtml = html;
  }
  function fillSelect(sel, options, empty) {
    var keep = sel.value;
    var key = JSON.stringify(options);
    if (sel.zfOptions === key) return;
    sel.zfOptions = key;
    if (!options.length) { sel.innerHTML = '<option value="">' + esc(empty) + "</option>"; return; }
    sel.innerHTML = options.map(function (o) { return '<option value="' + esc(o[0]) + '">' + esc(o[1]) + "</option>"; }).join("");
    if (options.some(function (o) { return o[0] === keep; })) sel.value = keep;
  }
  function button(act, id, text, cls) {
    return '<button type="button" class="btn' + (cls ? " " + cls : "") + '" data-act="' + act + '" data-id="' + esc(id) + '">' + text + "</button>";
  }
  function emptyRow(cols, text) { return '<tr><td colspan="' + cols + '" class="mt-none">' + esc(text) + "</td></tr>"; }

  function redraw() {
    var v = zfCore.call("maintView", Object.assign({ today: zfLocalDate() }, showAll));
    if (!v.ok) return;
    $("maintEquipmentCount").textContent = v.counts.equipment;
    $("maintDueCount").textContent = v.counts.due;
    $("maintSpareLowCount").textContent = v.counts.low;
    fillSelect($("maintRunEquipment"), v.options, v.noOption);
    fillSelect($("maintTaskEquipment"), v.options, v.noOption);
    setHtml($("maintEquipmentRows"), v.equipment.length ? v.equipment.map(function (e) {
      return "<tr><td><b>" + esc(e[1]) + "</b></td><td>" + esc(e[2]) + "<br>" + esc(e[3]) + '</td><td class="n">' + esc(e[4]) +
        '</td><td class="mt-act">' + button("edit", e[0], "Edit") + button("delEq", e[0], "Delete", "danger") + "</td></tr>";
    }).join("") : emptyRow(4, v.empty.equipment));
    setHtml($("maintTaskRows"), v.tasks.length ? v.tasks.map(function (t) {
      return "<tr><td><b>" + esc(t[1]) + "</b><small>" + esc(t[2]) + (t[3] ? " · " + esc(t[3]) : "") + '</small></td><td class="n">' +
        esc(t[4]) + "</td><td>" + esc(t[5]) + '</td><td><span class="mt-badge ' + esc(t[7]) + '">' + esc(t[6]) + '</span></td><td class="mt-act">' +
        button("complete", t[0], "Complete") + button("delTask", t[0], "Delete", "danger") + "</td></tr>";
    }).join("") : emptyRow(5, v.empty.tasks));
    setHtml($("maintHistoryRows"), v.history.length ? v.history.map(function (h) {
      return "<tr><td>" + esc(h[0]) + "</td><td><b>" + esc(h[1]) + "</b><small>" + esc(h[2]) + '</small></td><td class="n">' + esc(h[3]) +
        "</td><td>" + esc(h[4]) + "</td></tr>";
    }).join("") : emptyRow(4, v.empty.history));
    ["equipment", "tasks", "history", "spares"].forEach(function (k) {
      var m = v[k + "More"], box = page.querySelector('.mt-more[data-more="' + k + '"]');
      box.hidden = !m.text;
      box.querySelector("span").textContent = m.text;
      box.querySelector("button").textContent = m.button;
    });
    setHtml($("maintSpareRows"), v.spares.length ? v.spares.map(function (s) {
      return "<tr><td>" + esc(s[1]) + "</td><td>" + esc(s[2]) + "<small>" + esc(s[3]) + '</small></td><td class="n"><span class="mt-badge ' +
        esc(s[5]) + '">' + esc(s[4]) + '</span></td><td class="n">' + esc(s[6]) + '</td><td class="mt-act">' +
        button("dec", s[0], "−") + button("inc", s[0], "+") + button("delSpare", s[0], "Delete", "danger") + "</td></tr>";
    }).join("") : emptyRow(5, v.empty.spares));
  }

  // ---- Changes: the core checks and applies them; a question it asks is put to the user first.
  // Answers true when the change was applied (false when refused, or while a question is open).
  function apply(op, args, then) {
    var a = Object.assign({ op: op, today: zfLocalDate(), newId: newId() }, args || {});
    var r = zfCore.call("maintApply", a);
    if (!r.ok) { zfAlert(r.message); return false; }
    if (r.ask) {
      zfConfirm(r.ask).then(function (yes) {
        if (yes) apply(op, Object.assign({}, args, { confirmed: true }), then);
      });
      return false;
    }
    if (r.none) { if (then) then(r); return false; }
    Object.keys(r.lists).forEach(function (k) { state[k] = r.lists[k]; });
    $("maintLoadNote").hidden = true;
    var stored = store(Object.keys(r.lists));
    (r.clear || []).forEach(function (id) {
      var el = $(id);
      if (el) el.value = el.tagName === "SELECT" ? (el.options[0] ? el.options[0].value : "") : "";
    });
    Object.keys(r.reset || {}).forEach(function (id) { $(id).value = r.reset[id]; });
    redraw();
    if (!stored) zfAlert(r.refused);
    else if (r.notice) zfToast(r.notice);
    if (then) then(r);
    return true;
  }

  // Stores the lists a change touched: the history under its own key once it has entries (the
  // state then without it), else everything under the state's key. When the second of two writes
  // is refused, the first is undone, so what is stored stays one state.
  function store(lists) {
    var apart = historyApart || (Array.isArray(state.history) && state.history.length > 0);
    if (!apart) return zfStoreSet(KEY, state);
    var touched = function (k) { return lists.indexOf(k) >= 0; };
    var history = !historyApart || touched("history"), rest = !historyApart || lists.some(function (k) { return k !== "history"; });
    var before = zfStoreRawText(HISTORY_KEY);
    if (history && !zfStoreSet(HISTORY_KEY, Array.isArray(state.history) ? state.history : [])) return false;
    if (rest) {
      var main = {};
      Object.keys(state).forEach(function (k) { if (k !== "history") main[k] = state[k]; });
      if (!zfStoreSet(KEY, main)) {
        if (history) { if (before == null) zfStoreRemove(HISTORY_KEY); else zfStoreSetText(HISTORY_KEY, before); }
        return false;
      }
    }
    historyApart = true;
    return true;
  }

  function saveMaintEquipment() {
    return apply("saveEquipment", Object.assign({ editId: editId || "" }, values(["maintEqName", "maintEqTag", "maintEqLocation", "maintEqHours"])),
      function () { editId = null; });
  }
  function editMaintEquipment(id) {
    var r = zfCore.call("maintEdit", { id: id });
    if (!r.ok) { zfAlert(r.message); return; }
    Object.keys(r.fields).forEach(function (k) { $(k).value = r.fields[k]; });
    editId = id;
    zfScrollToCard($("maintEqCard"));
  }
  function deleteMaintEquipment(id) {
    // The item being edited is gone: the next save adds a new one.
    apply("deleteEquipment", { id: id }, function () { if (editId === id) editId = null; });
  }
  function recordRunningHours() {
    return apply("recordHours", values(["maintRunEquipment", "maintRunHours", "maintRunDate"]));
  }
  function saveMaintTask() {
    return apply("saveTask", values(["maintTaskName", "maintTaskEquipment", "maintTaskInterval", "maintTaskLastHours",
      "maintTaskDueDate", "maintTaskRepeat", "maintTaskResponsible"]));
  }
  function completeMaintTask(id) { apply("completeTask", { id: id, remarks: $("maintCompleteRemarks").value }); }
  function deleteMaintTask(id) { apply("deleteTask", { id: id }); }
  function saveMaintSpare() {
    return apply("saveSpare", values(["maintSpareName", "maintSpareEquipment", "maintSpareQty", "maintSpareMin", "maintSpareLocation"]));
  }
  function adjustMaintSpare(id, step) { apply("adjustSpare", { id: id, step: step }); }
  function deleteMaintSpare(id) { apply("deleteSpare", { id: id }); }
  function clearMaintenanceData() { apply("clear", {}, function () { editId = null; }); }

  function exportMaintenance() {
    var r = zfCore.call("maintCsv", {});
    if (r.ok) zfDownload(r.file, r.text, r.type);
  }
  function exportMaintenanceJSON() {
    var r = zfCore.call("maintCsv", {});
    if (r.ok) zfDownload(r.json, JSON.stringify(state, null, 2), "application/json");
  }

  // ---- Forms back to their defaults; the sample; the page's Clear
  function resetForms() {
    editId = null;
    FORM_IDS.forEach(function (id) {
      var el = $(id);
      if (el.tagName === "SELECT") el.selectedIndex = 0; else el.value = el.defaultValue;
    });
    $("maintRunDate").value = zfLocalDate();
    zfSyncPills(page);
  }
  function fill(fields) { Object.keys(fields).forEach(function (k) { if ($(k)) $(k).value = fields[k]; }); }

  function zfMaintSample() {
    var s = zfCore.call("maintSetup", { today: zfLocalDate() }).sample;
    return zfConfirm({ title: "Add sample records?", text: s.ask, ok: "Add sample" }).then(function (yes) {
      if (!yes) return false;
      resetForms();
      s.equipment.forEach(function (e) { fill(e); saveMaintEquipment(); });
      s.tasks.forEach(function (t) {
        var sel = $("maintTaskEquipment");
        for (var i = 0; i < sel.options.length; i++) {
          if (sel.options[i].text.indexOf(t.equipment) === 0) { sel.value = sel.options[i].value; break; }
        }
        var f = Object.assign({}, t);
        delete f.equipment;
        fill(f);
        saveMaintTask();
      });
      s.spares.forEach(function (sp) { fill(sp); saveMaintSpare(); });
      zfToast("Sample loaded — this is example data. Replace with your own readings.");
      return true;
    });
  }
  function zfMaintClear() {
    apply("removeSamples", {}, function (r) {
      if (r.none) { resetForms(); zfToast("Cleared."); }
    });
  }
  function zfMaintReload() { load(); redraw(); }

  function start() {
    setup = zfCore.call("maintSetup", {});
    $("maintTaskRepeat").innerHTML = setup.repeat.map(function (c) { return '<option value="' + esc(c[0]) + '">' + esc(c[1]) + "</option>"; }).join("");
    $("maintRunDate").value = zfLocalDate();
    load();
    redraw();
    var acts = {
      edit: editMaintEquipment, delEq: deleteMaintEquipment, complete: completeMaintTask, delTask: deleteMaintTask,
      dec: function (id) { adjustMaintSpare(id, -1); }, inc: function (id) { adjustMaintSpare(id, 1); }, delSpare: deleteMaintSpare
    };
    page.addEventListener("click", function (ev) {
      var b = ev.target.closest("button[data-act]");
      if (b && acts[b.getAttribute("data-act")]) acts[b.getAttribute("data-act")](b.getAttribute("data-id"));
    });
    page.addEventListener("click", function (ev) {
      var box = ev.target.closest(".mt-more button") && ev.target.closest(".mt-more");
      if (!box) return;
      var k = box.getAttribute("data-more");
      showAll["all" + k.charAt(0).toUpperCase() + k.slice(1)] = true;
      redraw();
    });
    zfRegisterSample("maintenance", { load: zfMaintSample, clear: zfMaintClear, reload: zfMaintReload });
    zfStoreWatch([KEY, HISTORY_KEY], zfMaintReload);  // another window changed the maintenance data
  }
  if (page) start();

  Object.assign(window, {
    saveMaintEquipment: saveMaintEquipment, editMaintEquipment: editMaintEquipment, deleteMaintEquipment: deleteMaintEquipment,
    recordRunningHours: recordRunningHours, saveMaintTask: saveMaintTask, completeMaintTask: completeMaintTask,
    deleteMaintTask: deleteMaintTask, saveMaintSpare: saveMaintSpare, adjustMaintSpare: adjustMaintSpare,
    deleteMaintSpare: deleteMaintSpare, exportMaintenance: exportMaintenance, exportMaintenanceJSON: exportMaintenanceJSON,
    clearMaintenanceData: clearMaintenanceData, zfMaintReload: zfMaintReload, zfMaintSample: zfMaintSample, zfMaintClear: zfMaintClear
  });
})();
