// Input guards: every numeric input of the app is checked against the core's rule table while it
// is typed; an implausible value is marked in red with a one-line explanation, and a calculator
// button does not run while its card holds a blocking mark. Modules take part by using the
// listed element ids; zfGuardCheck(input) re-checks a value set by code.
(function () {
  "use strict";

  var ZF_GUARD_FREE_WORDS = ["clear", "example", "sample", "reset", "cancel", "delete", "close"];
  var ZF_GUARD_DIALOG_IDS = ["cfOk", "cfNo", "zfAlertOk"];
  var zfGuardTimer = 0;

  function zfGuardCard(el) { return el.closest(".card, article, .ts-card"); }

  // An input's guard key is its data-guard attribute (cells made by code) or its id; a stoppage
  // rule reads the field named by data-bound and the hint named by data-bound-hint.
  function zfGuardArgs(el) {
    var byId = function (id) { return id ? document.getElementById(id) : null; };
    var bound = byId(el.getAttribute("data-bound")), hint = byId(el.getAttribute("data-bound-hint"));
    return {
      id: el.id || "",
      guard: el.getAttribute("data-guard") || "",
      value: String(el.value == null ? "" : el.value),
      minZero: el.getAttribute("data-min") === "0" || el.getAttribute("min") === "0",
      bound: bound ? String(bound.value) : "",
      boundHint: hint ? hint.textContent : ""
    };
  }

  function zfGuardCardMark(card) {
    if (!card) return;
    var bad = card.querySelectorAll("input.zf-bad"), blocking = false;
    for (var i = 0; i < bad.length && !blocking; i++) blocking = !!bad[i].zfGuardBlocking;
    card.classList.toggle("zf-card-bad", blocking);
  }

  function zfGuardMark(el, verdict) {
    var warn = el.zfGuardWarn;
    if (verdict.message) {
      el.classList.add("zf-bad");
      el.zfGuardBlocking = !!verdict.blocking;
      if (!warn) {
        warn = document.createElement("small");
        warn.className = "zf-rangewarn";
        warn.setAttribute("role", "alert");
        el.zfGuardWarn = warn;
      }
      warn.textContent = "⚠ " + verdict.message;
      warn.classList.toggle("zf-notice", !verdict.blocking);
      var after = el.closest(".ts-pair") || el.closest("label") || el;
      if (after.nextSibling !== warn && after.parentNode) after.parentNode.insertBefore(warn, after.nextSibling);
    } else {
      el.classList.remove("zf-bad");
      el.zfGuardBlocking = false;
      if (warn) { warn.remove(); el.zfGuardWarn = null; }
    }
    zfGuardCardMark(zfGuardCard(el));
  }

  // Checks one input, updates its marks and returns the message ("" when fine).
  function zfGuardCheck(input) {
    var el = typeof input === "string" ? document.getElementById(input) : input;
    if (!el || el.tagName !== "INPUT") return "";
    var verdict = { message: "", blocking: false };
    if (!el.disabled) {
      var r = zfCore.call("zfGuardCheck", zfGuardArgs(el));
      if (r.ok) verdict = r;
    }
    zfGuardMark(el, verdict);
    return verdict.message;
  }

  function zfGuardRecheckMarked() {
    var marked = document.querySelectorAll("input.zf-bad");
    for (var i = 0; i < marked.length; i++) zfGuardCheck(marked[i]);
  }
  // After fills and clears made by code: marks that no longer apply vanish.
  function zfGuardRecheckSoon() {
    clearTimeout(zfGuardTimer);
    zfGuardTimer = setTimeout(zfGuardRecheckMarked, 900);
  }

  // A field the card's mode does not use (hidden around it, as the density of a rate in kg/h)
  // does not hold the card back; one in a closed section still does, since its value counts.
  function zfGuardInUse(el) {
    if (el.getClientRects().length) return true;
    for (var p = el; p && p !== document.body; p = p.parentElement) {
      if (p.hidden || getComputedStyle(p).display === "none") return false;
    }
    return true;
  }

  function zfGuardFillOrClear(btn) {
    return btn.hasAttribute("data-pex") || btn.hasAttribute("data-pclr") || btn.matches(".ex-b, .ex-c") || btn.id === "cfOk";
  }
  function zfGuardFreeByText(btn) {
    var text = String(btn.textContent || btn.value || "").toLowerCase();
    for (var i = 0; i < ZF_GUARD_FREE_WORDS.length; i++) if (text.indexOf(ZF_GUARD_FREE_WORDS[i]) >= 0) return true;
    return false;
  }

  (function zfGuardStart() {
    var onField = function (ev) {
      var t = ev.target;
      if (!t || t.tagName !== "INPUT") return;
      zfGuardCheck(t);
      // Inputs bounded by other fields (data-bound) are checked again once the page's own
      // handlers, which run after this one, have updated the bound or its hint.
      var card = zfGuardCard(t);
      if (card && !t.hasAttribute("data-bound")) {
        setTimeout(function () {
          var bounded = card.querySelectorAll("input[data-bound]");
          for (var i = 0; i < bounded.length; i++) zfGuardCheck(bounded[i]);
        }, 0);
      }
    };
    document.addEventListener("input", onField, true);
    document.addEventListener("change", onField, true);

    document.addEventListener("click", function (ev) {
      var btn = ev.target && ev.target.closest ? ev.target.closest("button, input[type=button], input[type=submit]") : null;
      if (!btn) return;
      if (zfGuardFillOrClear(btn)) { zfGuardRecheckSoon(); return; }
      if (zfGuardFreeByText(btn)) { zfGuardRecheckSoon(); return; }
      // Only a card's calculate buttons wait for a red value: option pills and unit buttons
      // (by stern / by head, m³ / litres, …) still work, so the value can be put right.
      if (btn.matches(".alt, .mini, .hd-btn, .pill-o") || ZF_GUARD_DIALOG_IDS.indexOf(btn.id) >= 0) return;
      var card = zfGuardCard(btn);
      if (!card) return;
      var inputs = card.querySelectorAll("input"), first = null, message = "";
      for (var i = 0; i < inputs.length; i++) {
        if (!zfGuardInUse(inputs[i])) continue;
        var m = zfGuardCheck(inputs[i]);
        if (m && inputs[i].zfGuardBlocking && !first) { first = inputs[i]; message = m; }
      }
      if (!first) return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      try { first.focus({ preventScroll: false }); } catch (e) { /* not focusable */ }
      zfAlert("Please check the value in red before calculating:\n\n" + message);
    }, true);
  })();

  Object.assign(window, { zfGuardCheck: zfGuardCheck, zfGuardRecheckSoon: zfGuardRecheckSoon });
})();
