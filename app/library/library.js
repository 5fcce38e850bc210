// The reference lists: the dictionary, the alarm encyclopedia and the technical library. Each is
// a search field, a category filter, a count line and a list drawn a page at a time; the core
// finds, ranks and counts (libSearch), this script draws the rows it names from the content.
(function () {
  "use strict";

  function items(list) {
    return "<ul>" + (list || []).map(function (t) { return "<li>" + esc(t) + "</li>"; }).join("") + "</ul>";
  }
  function chip(text, extra) { return '<span class="chip' + (extra ? " " + extra : "") + '">' + esc(text) + "</span>"; }
  function template(id) { var t = $(id); return t ? t.innerHTML : ""; }

  function drawTerm(e) {
    return '<article class="dict-entry">' + chip(e.category) + "<h3>" + esc(e.term) + "</h3><p>" + esc(e.definition) + "</p></article>";
  }
  function drawAlarm(e) {
    var sev = String(e.severity || "").toLowerCase().replace(/[^a-z0-9-]/g, "");
    return '<article class="dict-entry">' + chip(e.category) + chip(e.severity, "sev sev-" + sev) + "<h3>" + esc(e.title) + "</h3>" +
      "<p><b>What it indicates:</b> " + esc(e.meaning) + "</p>" +
      "<p><b>Possible contributing factors:</b></p>" + items(e.causes) +
      "<p><b>Safe initial checks:</b></p>" + items(e.checks) + template("alarmResponse") + "</article>";
  }
  var TECH_BLOCKS = [["Operating principle", "principle"], ["Major components", "components"], ["Watchkeeping focus", "watchkeeping"],
    ["Maintenance focus", "maintenance"], ["Safety considerations", "safety"]];
  function drawProfile(e) {
    return '<article class="dict-entry">' + chip(e.category) + "<h3>" + esc(e.title) + "</h3><p>" + esc(e.principle) + "</p>" +
      '<details class="lib-profile"><summary>Open technical profile</summary>' + TECH_BLOCKS.map(function (b) {
        return '<div class="lib-block"><b>' + b[0] + "</b><p>" + esc(e[b[1]]) + "</p></div>";
      }).join("") + template("techConsult") + "</details></article>";
  }

  // One list: its page (section id), the core's list name, its content table and its elements.
  function referenceList(cfg) {
    var size = 0, ready = false, drawn = false;
    function setup() {
      if (ready) return true;
      var r = zfLibrary("libList", { list: cfg.list });
      if (!r.ok) { $(cfg.count).textContent = r.message; return false; }
      var sel = $(cfg.category);
      r.categories.forEach(function (c) {
        var o = document.createElement("option");
        o.value = c;
        o.textContent = c;
        sel.appendChild(o);
      });
      ready = true;
      return true;
    }
    function render(reset, more) {
      if (!$(cfg.box) || !setup()) return;
      var r = zfLibrary("libSearch", { list: cfg.list, query: $(cfg.search).value, category: $(cfg.category).value,
        size: reset ? 0 : size, more: !!more });
      var box = $(cfg.box), btn = $(cfg.more);
      drawn = true;
      if (!r.ok) { $(cfg.count).textContent = r.message; box.innerHTML = ""; btn.hidden = true; return; }
      size = r.size;
      var rows = zfContent(cfg.table);
      box.innerHTML = r.rows.length ? r.rows.map(function (i) { return cfg.draw(rows[i]); }).join("")
        : '<div class="dict-empty">' + esc(r.empty) + "</div>";
      $(cfg.count).textContent = r.count;
      btn.hidden = !r.more;
      if (r.more) btn.textContent = r.more;
    }
    function clear() {
      $(cfg.search).value = "";
      $(cfg.category).value = "";
      zfSyncPills($(cfg.page));
      render(true);
    }
    if ($(cfg.box)) {
      $(cfg.search).addEventListener("input", function () { render(true); });
      $(cfg.category).addEventListener("change", function () { render(true); });
      // Drawn just after the page is first shown (its head and fields come first), or at once by a
      // search from elsewhere.
      zfOnShow(cfg.page, function () { if (!drawn) zfAfterPaint(function () { if (!drawn) render(true); }); });
      zfRegisterSample(cfg.page, {
        load: function () { $(cfg.search).value = cfg.sample; render(true); },
        clear: function () { $(cfg.search).value = ""; render(true); }
      });
    }
    return { render: function (reset) { render(reset !== false); }, more: function () { render(false, true); }, clear: clear };
  }

  var dictionary = referenceList({ page: "dictionary", list: "dictionary", table: "dictionary", search: "dictSearch", category: "dictCategory",
    count: "dictCount", box: "dictionaryList", more: "dictMore", draw: drawTerm, sample: "crosshead" });
  var alarms = referenceList({ page: "alarms", list: "alarms", table: "alarms", search: "alarmSearch", category: "alarmCategory",
    count: "alarmCount", box: "alarmList", more: "alarmMore", draw: drawAlarm, sample: "oil mist" });
  var technical = referenceList({ page: "technical", list: "technical", table: "technical", search: "techSearch", category: "techCategory",
    count: "techCount", box: "technicalList", more: "techMore", draw: drawProfile, sample: "purifier" });

  Object.assign(window, {
    renderDictionary: dictionary.render, showMoreDictionary: dictionary.more, clearDictionary: dictionary.clear,
    renderAlarms: alarms.render, showMoreAlarms: alarms.more, clearAlarms: alarms.clear,
    renderTechnical: technical.render, showMoreTechnical: technical.more, clearTechnical: technical.clear
  });
})();
