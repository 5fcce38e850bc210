// Lab report scanning: a card on the fuel and lube oil analysis pages that reads a laboratory
// report (PDF or photo) through the document reader, lets the core find the results, and fills
// the page's result fields after the user has reviewed them. Nothing is stored here.
(function () {
  "use strict";
  var DAMAGED = "This file could not be read — it may be damaged, empty or password-protected. Try another copy, or a clear photo of the page.";
  var CAMERA = '<svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4 8h3l2-3h6l2 3h3v11H4z"/><circle cx="12" cy="13" r="3.5"/></svg>';
  var cards = {};  // kind -> {el, filled: [keys]}

  function section(kind) { return document.getElementById(kind === "lube" ? "lubean" : "fuelan"); }
  function resultInputs(kind) {
    var s = section(kind);
    return s ? Array.prototype.slice.call(s.querySelectorAll("input[data-k]")) : [];
  }
  function fieldFor(kind, key) {
    return resultInputs(kind).filter(function (i) { return i.getAttribute("data-k") === key; })[0] || null;
  }

  function makeCard(kind) {
    var anchor = document.getElementById(kind === "lube" ? "loResCard" : "faResCard");
    var id = "ls-" + kind;
    if (!anchor || document.getElementById(id)) return;
    var card = document.createElement("article");
    card.className = "card fa-card ls-card";
    card.id = id;
    card.innerHTML = '<div class="ls-head"><span class="ls-ic">' + CAMERA + '</span><div><b>Scan the lab report</b>' +
      '<p class="desc">Photo or PDF of the ' + (kind === "lube" ? "lube oil" : "fuel") + ' analysis — the results are filled in for you to check</p></div></div>' +
      '<div class="actions"><button type="button" data-ls="scan">Scan report</button></div>' +
      '<input type="file" accept="application/pdf,.pdf,image/*" hidden>' +
      '<div class="ls-progress" hidden><div class="ti-track"><div class="ti-bar"></div></div><p role="status"></p></div>' +
      '<div class="ls-results"></div>';
    anchor.parentNode.insertBefore(card, anchor);
    cards[kind] = { el: card, filled: [] };
    var input = card.querySelector("input[type=file]");
    card.addEventListener("click", function (ev) {
      var b = ev.target.closest("button[data-ls]");
      if (!b) return;
      var act = b.getAttribute("data-ls");
      if (act === "scan") { input.value = ""; input.click(); }
      if (act === "cancel") results(kind).innerHTML = "";
      if (act === "fill") fill(kind);
    });
    input.addEventListener("change", function () { if (input.files && input.files[0]) scan(kind, input.files[0]); });
  }
  function results(kind) { return cards[kind].el.querySelector(".ls-results"); }
  function progress(kind, text, fraction) {
    var box = cards[kind].el.querySelector(".ls-progress");
    box.hidden = false;
    if (typeof text === "number") { fraction = text; text = null; }
    if (text != null) box.querySelector("p").textContent = typeof text === "string" ? text : "Reading…";
    if (typeof fraction === "number") box.querySelector(".ti-bar").style.width = Math.round(100 * Math.max(0, Math.min(1, fraction))) + "%";
  }
  function progressHide(kind) { cards[kind].el.querySelector(".ls-progress").hidden = true; }

  // The reader's own texts stand as they are; a PDF library's report of a broken file does not
  // (the reader words it).
  function failure(e) {
    if (e && e.zfOwn) return String(e.message);
    return window.zfImportFailureText ? window.zfImportFailureText(e) : DAMAGED;
  }

  function scan(kind, file) {
    var box = results(kind);
    box.innerHTML = "";
    progress(kind, "Opening " + file.name + "…", 0);
    var read = window.zfReadDocPages;
    var job = read ? read(file, function (text, fraction) { progress(kind, text, fraction); }) : Promise.reject({ message: "Reader not available.", zfOwn: true });
    job.then(function (pages) {
      var keys = resultInputs(kind).map(function (i) { return i.getAttribute("data-k"); });
      var r = zfCore.call("labScan", { pages: pages, kind: kind, keys: keys });
      if (!r.ok) throw { message: r.message, zfOwn: true };
      progressHide(kind);
      box.innerHTML = r.html;
    }).catch(function (e) {
      progressHide(kind);
      box.innerHTML = '<p class="ls-row ls-err">' + esc(failure(e)) + "</p>";
    });
  }

  function fire(input) {
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }

  // Fills the ticked rows; every field an earlier fill of this card set and this one does not
  // is emptied, so that two reports never mix.
  function fill(kind) {
    var card = cards[kind], box = results(kind);
    var rows = Array.prototype.slice.call(box.querySelectorAll("tr[data-k]"));
    var now = [];
    rows.forEach(function (tr) {
      var tick = tr.querySelector("input[type=checkbox]"), val = tr.querySelector("input[type=text]");
      if (tick.checked && val.value.trim() !== "") now.push({ k: tr.getAttribute("data-k"), text: tr.getAttribute("data-q") + val.value.trim() });
    });
    var keys = now.map(function (v) { return v.k; });
    card.filled.forEach(function (k) {
      if (keys.indexOf(k) >= 0) return;
      var f = fieldFor(kind, k);
      if (f && f.value !== "") { f.value = ""; fire(f); }
    });
    var filled = [];
    now.forEach(function (v) {
      var f = fieldFor(kind, v.k);
      if (!f) return;
      f.value = v.text;
      fire(f);
      filled.push(v.k);
    });
    card.filled = filled;
    var r = zfCore.call("labScanFilled", { n: filled.length });
    box.innerHTML = r.html;
    zfToast(r.toast);
  }

  function start() { makeCard("fuel"); makeCard("lube"); }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start); else start();
  Object.assign(window, { zfLabScanCards: function () { return Object.keys(cards); } });
})();
