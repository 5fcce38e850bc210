// Help: the help page's tutorials, questions and search, every page's guide in its "How to use"
// block, "Show me ›" (the element a guide step names, brought into view and highlighted),
// "▶ Load this example", and zfOpenHelp(id) for every page's "? How to use" button. The texts
// and their markup come from the core (helpView, helpFilter).
(function () {
  "use strict";

  var view = null;
  var highlight = { el: null, timer: 0 };

  function load() {
    var samples = typeof ZF_SAMPLES === "object" ? Object.keys(ZF_SAMPLES) : [];
    var r = zfCore.call("helpView", { samples: samples });
    view = r.ok ? r : { modules: "", faq: "", guides: {} };
    return view;
  }
  function guides() { return (view || load()).guides; }

  function zfGuideHTML(id) { var g = guides()[id]; return g ? g.html : ""; }
  function zfGuideText(id) { var g = guides()[id]; return g ? g.text : ""; }

  // The tutorials and questions drawn afresh (when the document is ready and whenever a guide
  // went missing from them).
  function zfGuideRefreshHelp() {
    load();
    var box = document.getElementById("helpModules"), faq = document.getElementById("helpFaq");
    if (box) box.innerHTML = view.modules;
    if (faq) faq.innerHTML = view.faq;
    var q = document.getElementById("helpSearch");
    if (q && q.value) zfHelpFilter(q.value);
  }

  // Each page with a guide gets it in its "How to use" block.
  function fillPageGuides() {
    var g = guides();
    Object.keys(g).forEach(function (id) {
      var sec = document.getElementById(id);
      var block = sec && sec.querySelector(".module-guide");
      if (!block) return;
      var body = block.querySelector(".guide-body"), hint = block.querySelector("summary small");
      if (body) body.innerHTML = g[id].html;
      if (hint) hint.textContent = g[id].hint;
    });
  }

  function zfHelpFilter(text) {
    var r = zfCore.call("helpFilter", { text: String(text == null ? "" : text) });
    if (!r.ok) return;
    var shown = {};
    r.tutorials.forEach(function (id) { shown[id] = true; });
    var mods = document.querySelectorAll("#helpModules .help-mod");
    for (var i = 0; i < mods.length; i++) mods[i].hidden = !shown[mods[i].getAttribute("data-id")];
    var groups = document.querySelectorAll("#helpModules .help-group");
    for (var j = 0; j < groups.length; j++) groups[j].hidden = !groups[j].querySelector(".help-mod:not([hidden])");
    var qs = document.querySelectorAll("#helpFaq .help-q");
    for (var k = 0; k < qs.length; k++) qs[k].hidden = !r.questions[k];
    var count = document.getElementById("helpCount");
    if (count) count.textContent = r.count;
  }

  function zfOpenHelp(id) {
    go("help");
    setTimeout(function () {
      var t = document.getElementById("help-" + id);
      if (!t) return;
      if (t.tagName === "DETAILS") t.open = true;
      t.scrollIntoView({ behavior: "smooth", block: "start" });
    }, 150);
  }

  function find(scope, selector) {
    if (!scope) return null;
    try { return scope.querySelector(selector); } catch (e) { return null; }  // an invalid selector finds nothing
  }
  function visible(el) { return !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length); }

  // Brings the element a guide step names into view and highlights it; false when there is none.
  function zfGuideShow(pageId, selector) {
    if (typeof selector !== "string" || !selector) return false;
    var el = null;
    if (pageId === "start") {
      el = find(document.getElementById(zfCurrentPage()), selector) || find(document.getElementById("noon"), selector);
    } else {
      el = find(document.getElementById(pageId), selector);
    }
    el = el || find(document, selector);
    if (!el) return false;
    var sec = el.closest("section.page");
    if (sec && sec.id !== zfCurrentPage()) go(sec.id);
    setTimeout(function () {
      for (var p = el.parentElement; p; p = p.parentElement) if (p.tagName === "DETAILS" && !p.classList.contains("help-mod")) p.open = true;
      if (el.tagName === "DETAILS" && !el.classList.contains("help-mod")) el.open = true;
      var target = el;
      while (target && !visible(target)) target = target.parentElement;
      if (!target) return;
      var head = document.querySelector(".topbar");
      var top = head ? head.getBoundingClientRect().bottom + 16 : 106;
      window.scrollTo(0, Math.max(0, target.getBoundingClientRect().top + window.pageYOffset - top));
      if (highlight.el) highlight.el.classList.remove("gd-hl");
      clearTimeout(highlight.timer);
      void target.offsetWidth;  // the animation starts again on a second press
      target.classList.add("gd-hl");
      highlight.el = target;
      highlight.timer = setTimeout(function () { target.classList.remove("gd-hl"); highlight.el = null; }, 3200);
    }, 140);
    return true;
  }

  function loadExample(id) {
    if (zfCurrentPage() !== id) go(id);
    zfSample(id);
  }

  document.addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest("button");
    if (!b) return;
    if (b.classList.contains("gd-show")) { zfGuideShow(b.getAttribute("data-gpage"), b.getAttribute("data-gsel")); return; }
    if (b.classList.contains("gd-try")) { loadExample(b.getAttribute("data-gtry")); return; }
    if (!b.closest("#help")) return;
    if (b.hasAttribute("data-sample")) { zfSample(b.getAttribute("data-sample")); return; }
    if (b.hasAttribute("data-go")) go(b.getAttribute("data-go"));
  });

  function start() {
    zfGuideRefreshHelp();
    fillPageGuides();
    var q = document.getElementById("helpSearch");
    if (q) q.addEventListener("input", function () { zfHelpFilter(q.value); });
    // The support addresses are the About card's.
    [["helpMail", "#abSupport a"], ["helpWeb", "#abWebsite a"]].forEach(function (pair) {
      var a = document.getElementById(pair[0]), from = document.querySelector(pair[1]);
      if (a && from) { a.href = from.href; a.textContent = from.textContent; }
    });
  }
  if (document.readyState === "complete") start(); else window.addEventListener("load", start);

  Object.assign(window, {
    zfOpenHelp: zfOpenHelp, zfHelpFilter: zfHelpFilter, zfGuideHTML: zfGuideHTML, zfGuideText: zfGuideText,
    zfGuideShow: zfGuideShow, zfGuideRefreshHelp: zfGuideRefreshHelp
  });
})();
