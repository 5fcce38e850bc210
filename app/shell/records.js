// Record lists: the saved records of a page (analyses, reports, log entries), the draft of the
// form being typed, and the list that shows the records with "Open" and a delete mark. The page keeps its
// form; the core's loader command checks what storage holds and writes the list's texts.
//
//   var records = zfRecordList({
//     key: "zefra_engine_fuelan_v1",           // the saved records: an array, oldest first
//     draftKey: "zefra_engine_fuelan_draft_v1", // the form as last typed (optional)
//     load: "fuelAnLoad",                       // core command, see below
//     section: "fuelan",                        // the page: the draft is written once the user works in it
//     list: "faSaved", count: "faSavedCount",  // element ids of the list and of its count
//     rowClass: "fa-sv",                        // extra class of each row (optional)
//     idPrefix: "f",                            // a new id is the prefix and the save time in base 36
//     page: 60,                                 // rows drawn at first and added by "more" (optional)
//     openCard: "faResCard",                    // scrolled into view when a record is opened
//     opened: "Analysis opened.", saved: "Analysis saved.", what: "analysis",
//     apply: function (record) {},              // fills the cleared form from a record or the draft
//     clear: function () {},                    // empties the form
//     changed: function () {}                   // after a record was opened, saved or deleted (optional)
//   });
//
// The loader command takes {saved, draft, tz} (the stored values as parsed, the time zone offset;
// with `page`, also `shown`, the number of rows to draw) and answers {records, rows, count, empty,
// notice, draft, more}: the records that fit their shape (members that do not are left out and
// counted in `notice`), the rows {id, cls, title, sub, badge} in the order shown, the count text,
// the text of an empty list, the checked draft and the text of the button that draws more rows
// ("" when every row is drawn).
// Nothing is written back until the user saves or deletes, and no draft until the user types,
// clicks or chooses something on the page.
//
//   records.start()          reads storage, draws the list; returns the checked draft or null
//   records.reload()         the same, then clears the form and applies the draft
//   records.draft(snapshot)  stores the form as the draft once the user has worked in the page (a
//                            refused write is not reported)
//   records.save(record)     stores the record under the open id, or a new id that becomes the
//                            open one; false (after an alert) when storage refused
//   records.open(id), records.remove(id)   what the list's buttons do (remove asks first)
//   records.all(), records.openId(), records.forget()   the records, the open id, forget it
//   records.clearDraft()     removes the draft and forgets the open record
//   records.adopt(id)        makes a listed record the open one without touching the form (a
//                            draft that was editing it)
//   records.touch()          counts as the user's work (a sample loaded from elsewhere)
// Option `sort` (a compare function) keeps the stored list in that order on every save.
(function () {
  "use strict";

  function zfRecordList(o) {
    var state = { records: [], notice: "", open: null, touched: !o.section, shown: o.page || 0 };

    function call(saved, withDraft) {
      var args = { saved: saved, tz: new Date().getTimezoneOffset() };
      if (o.page) args.shown = state.shown;
      if (withDraft && o.draftKey) args.draft = zfStoreGet(o.draftKey, null);
      var r = zfCore.call(o.load, args);
      return r.ok ? r : { records: [], rows: [], count: "", empty: "", notice: r.message, draft: null };
    }

    function render(answer) {
      var a = answer || call(state.records, false);
      var box = document.getElementById(o.list);
      var count = document.getElementById(o.count);
      if (count) count.textContent = a.count || "";
      if (!box) return;
      var html = state.notice ? '<p class="zf-rec-notice" role="status">' + esc(state.notice) + "</p>" : "";
      if (!a.rows.length) html += '<p class="fa-none">' + esc(a.empty) + "</p>";
      html += a.rows.map(function (r) {
        var cls = /^[a-z]+$/.test(String(r.cls)) ? r.cls : "none";
        return '<div class="zf-rec ' + (o.rowClass || "") + " v-" + cls + '" data-id="' + esc(r.id) + '"><div class="zf-rec-t"><b>' +
          esc(r.title) + "</b><small>" + esc(r.sub) + '</small></div><span class="zf-rec-v">' + esc(r.badge) +
          '</span><button type="button" class="btn zf-rec-open">Open</button><button type="button" class="btn zf-rec-del" aria-label="Delete"><svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"><path d="M6 6l12 12M18 6L6 18"/></svg></button></div>';
      }).join("");
      if (a.more) html += '<button type="button" class="alt zf-rec-more">' + esc(a.more) + "</button>";
      box.innerHTML = html;
    }

    function readStored() {
      var a = call(zfStoreGet(o.key, null), true);
      state.records = a.records;
      state.notice = a.notice || "";
      render(a);
      return a.draft || null;
    }

    function write(list) {
      if (!zfStoreSet(o.key, list)) return false;
      state.records = list;
      state.notice = "";
      return true;
    }

    function find(id) {
      for (var i = 0; i < state.records.length; i++) if (state.records[i].id === id) return i;
      return -1;
    }

    var api = {
      start: function () {
        var page = o.section && document.getElementById(o.section);
        if (page && !page.zfRecordsWatched) {
          page.zfRecordsWatched = true;
          // Capture: the user's input, choice or click counts before the page's own handler runs.
          var touch = function () { state.touched = true; };
          ["input", "change", "click"].forEach(function (t) { page.addEventListener(t, touch, true); });
        }
        var box = document.getElementById(o.list);
        if (box && !box.zfRecordsBound) {
          box.zfRecordsBound = true;
          box.addEventListener("click", function (ev) {
            if (ev.target.closest(".zf-rec-more")) { state.shown += o.page; render(); return; }
            var row = ev.target.closest(".zf-rec");
            if (!row) return;
            var id = row.getAttribute("data-id");
            if (ev.target.closest(".zf-rec-open")) api.open(id);
            else if (ev.target.closest(".zf-rec-del")) api.remove(id);
          });
        }
        // Another window saved or deleted a record: the list follows (the form is left alone).
        if (!state.watched) { state.watched = true; zfStoreWatch(o.key, readStored); }
        return readStored();
      },
      reload: function () {
        state.open = null;
        state.shown = o.page || 0;
        var d = readStored();  // the draft is read before clearing, which writes an empty one
        o.clear();
        if (d) o.apply(d);
      },
      draft: function (snapshot) { if (o.draftKey && state.touched) zfStoreSet(o.draftKey, snapshot); },
      touch: function () { state.touched = true; },
      clearDraft: function () { state.open = null; if (o.draftKey) zfStoreRemove(o.draftKey); },
      all: function () { return state.records; },
      openId: function () { return state.open; },
      forget: function () { state.open = null; },
      adopt: function (id) { state.open = find(id) >= 0 ? id : null; },
      save: function (record) {
        var rec = Object.assign({}, record);
        rec.saved = Date.now();
        var list = state.records.slice();
        var at = state.open ? find(state.open) : -1;
        rec.id = state.open || (o.idPrefix || "r") + rec.saved.toString(36);
        if (at >= 0) list[at] = rec; else list.push(rec);
        if (o.sort) list.sort(o.sort);
        if (!write(list)) { zfAlert("Could not save — device storage is full."); return false; }
        state.open = rec.id;
        render();
        zfToast(o.saved || "Saved.");
        if (o.changed) o.changed();
        return true;
      },
      open: function (id) {
        var at = find(id);
        if (at < 0) return;
        var rec = state.records[at];
        o.clear();
        state.open = rec.id;
        o.apply(rec);
        var card = o.openCard && document.getElementById(o.openCard);
        if (card && card.scrollIntoView) card.scrollIntoView({ behavior: "smooth", block: "start" });
        zfToast(o.opened || "Opened.");
        if (o.changed) o.changed();
      },
      remove: function (id) {
        var ask = typeof zfConfirm === "function"
          ? zfConfirm({ title: "Delete this " + (o.what || "record") + "?", text: "It is removed from this device.", ok: "Delete", danger: true })
          : Promise.resolve(true);
        return ask.then(function (yes) {
          if (!yes) return false;
          var list = state.records.filter(function (x) { return x.id !== id; });
          if (!write(list)) { zfAlert("Could not delete — device storage refused the change."); return false; }
          if (state.open === id) state.open = null;
          render();
          if (o.changed) o.changed();
          return true;
        });
      }
    };
    return api;
  }

  Object.assign(window, { zfRecordList: zfRecordList });
})();
