// Maker library: the makers of common engine-room machinery with their former names, types,
// models, document links and tips. The core finds and counts (libSearch over "makers") and says
// which document addresses the page may open as links.
(function () {
  "use strict";
  var page = $("makerlib");
  var type = "", setup = null;
  // The globe of the "needs internet" tag, drawn inline (no font on board need have it).
  var GLOBE = '<svg viewBox="0 0 24 24" width="1em" height="1em" aria-hidden="true" focusable="false" fill="none" stroke="currentColor" ' +
    'stroke-width="1.8"><circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c2.5 2.7 3.7 5.7 3.7 9s-1.2 6.3-3.7 9c-2.5-2.7-3.7-5.7-3.7-9S9.5 5.7 12 3z"/></svg> ';

  function ready() {
    if (setup) return true;
    var r = zfLibrary("libList", { list: "makers" });
    if (!r.ok) { $("mkCount").textContent = r.message; return false; }
    setup = r;
    $("mkCats").innerHTML = [""].concat(r.categories).map(function (c) {
      return '<button type="button" class="pill-o' + (c === type ? " on" : "") + '" data-type="' + esc(c) + '">' + esc(c || "All") + "</button>";
    }).join("");
    return true;
  }

  function docs(m, links) {
    var list = m.d || [];
    if (!list.length)
      return "<p class=\"mk-none\">Manuals are supplied with the ship. Contact the maker's authorised service agent with your engine / serial number for documents and service letters.</p>";
    return list.map(function (d, j) {
      var inner = '<span class="mk-net">' + GLOBE + "Needs internet</span><b>" + esc(d.label) + " ↗</b><small>" + esc(d.note) + "</small>";
      var url = links && links[j];
      return url ? '<a class="mk-doc" href="' + esc(url) + '" target="_blank" rel="noopener noreferrer">' + inner + "</a>"
        : '<div class="mk-doc mk-nolink">' + inner + "</div>";
    }).join("");
  }

  function card(m, links) {
    var li = function (t) { return "<li>" + esc(t) + "</li>"; };
    return '<details class="mk-card"><summary><span class="mk-badge">' + esc(m.ab) + "</span><span><b>" + esc(m.n) + "</b><small>" +
      esc(m.f) + "</small></span></summary><div class=\"mk-body\">" +
      '<div class="mk-types">' + (m.c || []).map(function (c) { return '<span class="chip">' + esc(c) + "</span>"; }).join("") + "</div>" +
      "<p>" + esc(m.w) + "</p><h4>Common on ships</h4><ul>" + (m.m || []).map(li).join("") + "</ul>" +
      "<h4>Official documents</h4>" + docs(m, links) +
      (m.t || []).map(function (t) { return '<div class="mk-tip"><b>Chief\'s tip</b><p>' + esc(t) + "</p></div>"; }).join("") +
      "</div></details>";
  }

  function renderMakers() {
    if (!page || !ready()) return;
    var r = zfLibrary("libSearch", { list: "makers", query: $("mkSearch").value, category: type });
    if (!r.ok) { $("mkCount").textContent = r.message; return; }
    var rows = zfContent("makers");
    $("mkList").innerHTML = r.rows.length ? r.rows.map(function (i) { return card(rows[i], setup.links[i]); }).join("")
      : '<div class="dict-empty">' + esc(r.empty) + "</div>";
    $("mkCount").textContent = r.count;
  }

  if (page) {
    $("mkSearch").addEventListener("input", renderMakers);
    $("mkCats").addEventListener("click", function (ev) {
      var b = ev.target.closest("button[data-type]");
      if (!b) return;
      type = b.getAttribute("data-type");
      var all = $("mkCats").querySelectorAll("button[data-type]");
      for (var i = 0; i < all.length; i++) all[i].classList.toggle("on", all[i] === b);
      renderMakers();
    });
    zfOnShow("makerlib", function () { if (!setup) zfAfterPaint(function () { if (!setup) renderMakers(); }); });
    zfRegisterSample("makerlib", {
      load: function () {
        $("mkSearch").value = "Sulzer";
        renderMakers();
        var first = $("mkList").querySelector("details.mk-card");
        if (first) first.open = true;
      },
      clear: function () { $("mkSearch").value = ""; renderMakers(); }
    });
  }

  Object.assign(window, { renderMakers: renderMakers });
})();
