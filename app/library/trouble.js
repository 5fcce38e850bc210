// Troubleshooting: the page's own guides and the library's guide records in one list of
// collapsible guides, each made once (while idle, or when a search first shows it); a search or a
// page step only shows and hides them. The core
// finds and counts (libSearch over the list "trouble").
(function () {
  "use strict";
  var list = $("faultList");
  var size = 0, applied = false;  // the search's page size; whether the list shows a search yet
  var parts = null, made = 0;     // each guide's markup, and how many are in the list, in order
  var shown = null;               // per guide, whether the search as it stands shows it

  function items(texts) { return "<ul>" + texts.map(function (t) { return "<li>" + esc(t) + "</li>"; }).join("") + "</ul>"; }
  function section(heading, texts) { return "<h4>" + esc(heading) + "</h4>" + items(texts || []); }
  function guide(title, chip, body) {
    return '<details class="fault"><summary><span class="fault-t">' + esc(title) + '</span> <span class="chip">' + esc(chip) +
      "</span></summary>" + body + "</details>";
  }

  // The markup of every guide: the page's own, then the records (the list is marked so that they
  // are added only once).
  function prepare() {
    if (parts) return true;
    var r = zfLibrary("libList", { list: "trouble" });
    if (!r.ok) { $("faultCount").textContent = r.message; return false; }
    var f = r.frame;
    parts = zfContent("guides").map(function (g) {
      return guide(g.title, g.chip, section(f.basic[0], g.causes) + section(f.basic[1], g.checks));
    });
    if (list.getAttribute("data-expanded500") !== "yes") {
      zfContent("trouble").forEach(function (g) {
        var h = f.record;
        parts.push(guide(g.title, g.category, section(h[0], [g.symptom]) + section(h[1], g.causes) + section(h[2], g.checks) +
          section(h[3], g.actions) + section(h[4], f.safety) + section(h[5], [f.escalation])));
      });
      list.setAttribute("data-expanded500", "yes");
    }
    list.innerHTML = "";
    return true;
  }
  // Appends the next guides, each hidden unless the search as it stands shows it.
  function make(n) {
    var end = Math.min(parts.length, made + n), html = "";
    for (var i = made; i < end; i++) html += !shown || shown[i] ? parts[i] : parts[i].replace("<details", "<details hidden");
    list.insertAdjacentHTML("beforeend", html);
    made = end;
  }
  // While the page is idle after its start, and after a page show that drew only what it shows,
  // the rest of the guides are made a few at a time.
  var idleQueued = false;
  function makeWhileIdle() {
    if (idleQueued) return;
    idleQueued = true;
    var idle = window.requestIdleCallback || function (fn) { return setTimeout(fn, 50); };
    var step = function () {
      if (!prepare()) { idleQueued = false; return; }
      make(20);
      if (made < parts.length) idle(step, { timeout: 3000 });
      else idleQueued = false;
    };
    idle(step, { timeout: 3000 });
  }

  // Shows the guides the search finds: those not made yet are made up to the last one shown
  // (a page show with an empty search draws only its first page), the rest follow while idle.
  function apply(more) {
    if (!list || !prepare()) return;
    var r = zfLibrary("libSearch", { list: "trouble", query: $("faultSearch").value, size: size, more: !!more });
    if (!r.ok) { $("faultCount").textContent = r.message; return; }
    size = r.size;
    applied = true;
    var next = new Uint8Array(parts.length), need = 0;
    r.rows.forEach(function (i) { if (i < next.length) { next[i] = 1; if (i + 1 > need) need = i + 1; } });
    shown = next;
    if (need > made) make(need - made);
    var guides = list.children;
    for (var i = 0; i < made; i++) {
      var hide = !shown[i];
      if (guides[i].hidden !== hide) guides[i].hidden = hide;
    }
    if (made < parts.length) makeWhileIdle();
    $("faultCount").textContent = r.count;
    var btn = $("faultMore");
    btn.hidden = !r.more;
    if (r.more) btn.textContent = r.more;
  }

  // Applies the search and the paging as they stand (the sample, the page clear and the home
  // search call it after setting the search field).
  function filterFaults() { apply(false); }
  function zfFaultMore() { apply(true); }

  if (list) {
    // Typing starts again from the first page: the page size is reset before the filter runs,
    // so that a longer list never shrinks on the next "Show more".
    $("faultSearch").addEventListener("input", function () { size = 0; apply(false); });
    zfOnShow("trouble", function () { if (!applied) zfAfterPaint(function () { if (!applied) apply(false); }); });
    if (document.readyState === "complete") makeWhileIdle(); else window.addEventListener("load", makeWhileIdle);
    zfRegisterSample("trouble", {
      load: function () {
        $("faultSearch").value = "black smoke";
        size = 0;
        apply(false);
        var first = list.querySelector(":scope > details.fault:not([hidden])");
        if (first) first.open = true;
      },
      clear: function () { $("faultSearch").value = ""; size = 0; apply(false); }
    });
  }

  Object.assign(window, { filterFaults: filterFaults, zfFaultMore: zfFaultMore });
})();
