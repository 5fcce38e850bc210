// Calculation manual page: the entries and data sources from the core, the module chips and the
// search, which reorders, opens and highlights the entries the core finds.
(function () {
  "use strict";
  var page = $("manual");
  var content = page ? zfCore.call("manualPage", {}) : null;
  if (!content || !content.ok) return;
  var chip = "all";
  var timer = 0;
  var openedBySearch = {};  // entry id → true: opened by a search, not by the user
  var first = [];           // the entries in page order

  $("mnSources").innerHTML = content.sources;
  $("mnList").innerHTML = content.entries;
  $("mnFoot").textContent = content.foot;
  first = Array.prototype.slice.call($("mnList").children);

  function drawChips() {
    $("mnChips").innerHTML = content.chips.map(function (c) {
      var on = c.code === chip;
      return '<button type="button" data-chip="' + esc(c.code) + '"' + (on ? ' class="mn-on"' : "") + ' aria-pressed="' + on + '">' + esc(c.label) + "</button>";
    }).join("");
  }

  // Highlights: <mark> elements around the terms inside text nodes only, so that whatever the
  // query holds stays text.
  function unmark() {
    var marks = $("mnList").querySelectorAll("mark.mn-hl");
    for (var i = 0; i < marks.length; i++) {
      var m = marks[i], parent = m.parentNode;
      parent.replaceChild(document.createTextNode(m.textContent), m);
      parent.normalize();
    }
  }
  function mark(root, terms) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    var nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    nodes.forEach(function (node) {
      var text = node.nodeValue, low = text.toLowerCase(), spans = [];
      terms.forEach(function (t) {
        for (var at = low.indexOf(t); at >= 0; at = low.indexOf(t, at + t.length)) spans.push([at, at + t.length]);
      });
      if (!spans.length) return;
      spans.sort(function (a, b) { return a[0] - b[0] || b[1] - a[1]; });
      var frag = document.createDocumentFragment(), pos = 0;
      spans.forEach(function (s) {
        if (s[0] < pos) return;  // inside a longer term already marked
        if (s[0] > pos) frag.appendChild(document.createTextNode(text.slice(pos, s[0])));
        var m = document.createElement("mark");
        m.className = "mn-hl";
        m.textContent = text.slice(s[0], s[1]);
        frag.appendChild(m);
        pos = s[1];
      });
      if (pos < text.length) frag.appendChild(document.createTextNode(text.slice(pos)));
      node.parentNode.replaceChild(frag, node);
    });
  }

  function run() {
    clearTimeout(timer);
    timer = 0;
    var r = zfCore.call("manualSearch", { chip: chip, query: $("mnQ").value });
    if (!r.ok) return;
    unmark();
    var list = $("mnList"), shown = {};
    r.order.forEach(function (id) { shown[id] = true; });
    first.forEach(function (el) { el.hidden = !shown[el.id]; });
    if (r.words) {
      r.order.forEach(function (id) { list.appendChild($(id)); });
      r.order.forEach(function (id) { mark($(id), r.highlight); });
      r.open.forEach(function (id) { if (!$(id).open) { $(id).open = true; openedBySearch[id] = true; } });
    } else {
      first.forEach(function (el) { list.appendChild(el); });
      Object.keys(openedBySearch).forEach(function (id) { $(id).open = false; });
      openedBySearch = {};
    }
    $("mnMeta").textContent = r.count;
    $("mnNone").textContent = r.empty;
    $("mnNone").hidden = !r.empty;
  }

  // Opens the manual; with a query, searches it; with an entry, shows and opens that entry.
  function zfManual(entry, query) {
    if (zfCurrentPage() !== "manual") go("manual");
    if (query) {
      $("mnQ").value = query;
    } else if (entry) {
      $("mnQ").value = "";
      chip = "all";
      drawChips();
    }
    run();
    if (!entry) return;
    var el = $("mn-" + entry);
    if (!el) return;
    el.hidden = false;
    el.open = true;
    setTimeout(function () { el.scrollIntoView({ block: "start" }); }, 120);
  }

  $("mnChips").addEventListener("click", function (ev) {
    var b = ev.target.closest("button[data-chip]");
    if (!b) return;
    chip = b.getAttribute("data-chip");
    drawChips();
    run();
  });
  $("mnQ").addEventListener("input", function () {
    clearTimeout(timer);
    timer = setTimeout(run, 120);
  });
  // An entry the user opens or closes is the user's from then on.
  $("mnList").addEventListener("click", function (ev) {
    var s = ev.target.closest("summary");
    if (s && s.parentNode) delete openedBySearch[s.parentNode.id];
  });
  drawChips();
  run();

  Object.assign(window, { zfManual: zfManual });
})();
