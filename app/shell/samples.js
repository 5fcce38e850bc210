// Sample data and page clearing: the registry into which every module puts its loader and clear
// functions, zfRegisterSample(id, {load, clear, reload, card}); and the example bars of single
// calculator cards.
//   load   fills the page with its sample (may answer a promise; false: the user declined)
//   clear  the page's own Clear when no sample is to be removed (may answer a promise of yes/no)
//   reload optional: the page reads its stored values again (Clear then restores in place)
//   card   optional: the selector of the card scrolled to after the sample (else the first card)
// Which stored values a page's sample replaces, and how sample records are recognised, is
// declared in the core beside each module's commands; a page the core does not name has its
// sample loaded and its Clear run as they stand.
(function () {
  "use strict";

  var PRESAMPLE = "zefra_engine_presample_v1";
  var AFTER_CLEAR = "zfAfterClear";
  var ZF_SAMPLES = {};
  var info = zfCore.call("samplePages", {});
  if (!info.ok) info = { pages: [], settingsKeys: [], texts: {} };
  var PAGES = {};
  info.pages.forEach(function (p) { PAGES[p.page] = p; });
  var T = info.texts;

  function zfRegisterSample(id, entry) { ZF_SAMPLES[id] = entry || {}; }

  function log(what, err) { if (window.console) console.error(what, err); }

  // The stored texts of a page's keys and log (null where absent).
  function valuesOf(p) {
    var v = {};
    p.keys.forEach(function (k) { v[k] = zfStoreRawText(k); });
    if (p.log) v[p.log] = zfStoreRawText(p.log);
    return v;
  }
  function snapshots() {
    var s = null;
    try { s = JSON.parse(zfStoreRawText(PRESAMPLE)); } catch (e) { s = null; }
    return s && typeof s === "object" && !Array.isArray(s) ? s : {};
  }
  function writeSnapshots(s) {
    return Object.keys(s).length ? zfStoreSetText(PRESAMPLE, JSON.stringify(s)) : zfStoreRemove(PRESAMPLE);
  }
  function dropSnapshot(id) {
    var s = snapshots();
    if (!Object.prototype.hasOwnProperty.call(s, id)) return;
    delete s[id];
    writeSnapshots(s);
  }

  // The texts to store from a core answer: `set` (key -> text, null removes the key), `drop`
  // (key -> indices of a stored list's entries to leave out; the others stay as they were
  // written) and `values` (key -> a value to write as JSON). textOf(key) gives the list's text.
  function textsFrom(r, textOf) {
    var out = {};
    Object.keys(r.set || {}).forEach(function (k) { out[k] = r.set[k]; });
    Object.keys(r.drop || {}).forEach(function (k) {
      var gone = {};
      r.drop[k].forEach(function (i) { gone[i] = true; });
      out[k] = JSON.stringify(JSON.parse(textOf(k)).filter(function (x, i) { return !gone[i]; }));
    });
    Object.keys(r.values || {}).forEach(function (k) { out[k] = JSON.stringify(r.values[k]); });
    return out;
  }

  // Writes the texts (key -> text, null removes the key) all together: when the browser refuses
  // one, the keys already written get their old texts back and the answer is false.
  function writeAll(texts) {
    var keys = Object.keys(texts), before = {}, done = [];
    keys.forEach(function (k) { before[k] = zfStoreRawText(k); });
    for (var i = 0; i < keys.length; i++) {
      var k = keys[i], text = texts[k];
      var ok = text == null ? zfStoreRemove(k) && zfStoreRawText(k) == null : zfStoreSetText(k, text);
      if (!ok) {
        var why = zfStoreLastRefusal;
        done.forEach(function (d) { if (before[d] == null) zfStoreRemove(d); else zfStoreSetText(d, before[d]); });
        zfStoreLastRefusal = why;
        return false;
      }
      done.push(k);
    }
    return true;
  }

  function pageOf(id) { return document.getElementById(id); }
  function settle(id) {
    var sec = pageOf(id);
    zfSyncPills(sec || undefined);
    zfMaybe("zfGuardRecheckSoon");
  }
  function scrollToCard(id, entry) {
    var sec = pageOf(id);
    if (!sec || entry.card === false) return;
    var card = (entry.card && sec.querySelector(entry.card)) || sec.querySelector("article.card, .card");
    if (card) zfScrollToCard(card);
  }

  // Loads a page's sample (answers nothing: a caller never waits for the user's answer to its
  // questions): the page's stored values set aside first (once: a page that already
  // shows a sample keeps its first snapshot), validation messages of half-filled forms kept
  // quiet, and nothing written to the calculation history while it fills and presses (the
  // history page's own sample excepted).
  function zfSample(id) { loadSample(id); }
  function loadSample(id) {
    var e = ZF_SAMPLES[id];
    if (!e || typeof e.load !== "function") { zfToast(T.none); return Promise.resolve(false); }
    var p = PAGES[id];
    var before = null;
    if (p) {
      before = zfCore.call("sampleBefore", { page: id, values: valuesOf(p), snapshot: snapshots()[id] || null });
      if (!before.ok) before = null;
    }
    var asked = before && before.ask ? zfConfirm({ title: before.ask.title, text: before.ask.text, ok: before.ask.ok }) : Promise.resolve(true);
    return asked.then(function (yes) {
      if (!yes) return false;
      var took = false;
      if (before && before.snapshot) {
        var s = snapshots(), v = {};
        p.keys.forEach(function (k) { v[k] = zfStoreRawText(k); });
        s[id] = { t: Date.now(), v: v };
        took = writeSnapshots(s);
      }
      if (zfCurrentPage() !== id) go(id);
      var hold = id !== "history";
      if (hold) zfHistoryHold++;
      var alertWas = window.zfAlert, plainAlertWas = window.alert;
      var quiet = function (m) { if (window.console) console.info("sample:", m); return Promise.resolve(true); };
      window.zfAlert = quiet;
      window.alert = quiet;
      var result;
      try { result = e.load(); } catch (err) { log("sample loader failed", err); }
      var done = function (r) {
        window.zfAlert = alertWas;
        window.alert = plainAlertWas;
        if (hold) zfHistoryHold--;
        if (r === false) { if (took) dropSnapshot(id); return false; }
        settle(id);
        setTimeout(function () { scrollToCard(id, e); }, 120);
        zfToast(T.loaded);
        return true;
      };
      return Promise.resolve(result).then(done, function (err) { log("sample loader failed", err); return done(undefined); });
    });
  }

  // Puts a page back with new stored texts: in place when the page can read its values again
  // (the texts written once more after it, since a page that redraws may store its blank form),
  // else through a reload of the document that writes the texts again as the window closes (so
  // that no module's own save on leaving overwrites them).
  function restorePage(id, entry, texts, notice) {
    if (!writeAll(texts)) { zfAlert(zfStoreRefusedText()); return false; }
    dropSnapshot(id);
    if (typeof entry.reload === "function") {
      try {
        entry.reload();
        writeAll(texts);
        settle(id);
        var sec = pageOf(id);
        if (sec) window.scrollTo(0, Math.max(0, sec.getBoundingClientRect().top + window.pageYOffset - 80));
        zfToast(notice);
        return true;
      } catch (err) { log(T.inPlaceFailed, err); }
    }
    reloadWith(texts, notice, id);
    return true;
  }
  function reloadWith(texts, notice, id) {
    var again = function () { writeAll(texts); };
    window.addEventListener("pagehide", again);
    window.addEventListener("beforeunload", again);
    document.addEventListener("visibilitychange", again);
    try { if (notice) sessionStorage.setItem(AFTER_CLEAR, notice); } catch (e) { /* the notice is lost, the data is not */ }
    var fields = document.querySelectorAll("input, select, textarea");
    for (var i = 0; i < fields.length; i++) fields[i].setAttribute("autocomplete", "off");
    if (id) history.replaceState(null, "", "#" + id);
    location.reload();
  }

  // Clear: on a page that shows its sample or keeps entries saved from it, the sample is removed
  // and the page goes back to what the user had; otherwise the page's own Clear runs.
  function zfPageClear(id) { clearPage(id); }
  function clearPage(id) {
    var e = ZF_SAMPLES[id] || {};
    var p = PAGES[id];
    if (p) {
      var r = zfCore.call("sampleClear", { page: id, values: valuesOf(p), snapshot: snapshots()[id] || null,
        tz: new Date().getTimezoneOffset() });
      if (r.ok && r.remove) {
        return zfConfirm({ title: r.title, text: r.text, ok: r.okLabel, danger: true }).then(function (yes) {
          return yes ? restorePage(id, e, textsFrom(r, zfStoreRawText), r.notice) : false;
        });
      }
      if (r.ok && r.dropSnapshot) dropSnapshot(id);
    }
    if (typeof e.clear !== "function") return Promise.resolve(false);
    var ask = (info.clearAsks || {})[id];
    var asked = ask ? zfConfirm({ title: ask.title, text: ask.text, ok: ask.ok, danger: ask.danger }) : Promise.resolve(true);
    return asked.then(function (agreed) {
      if (!agreed) return false;
      var out;
      try { out = e.clear(); } catch (err) { log("page clear failed", err); }
      return Promise.resolve(out).then(function (yes) {
        settle(id);
        if (ask && yes !== false) zfToast(ask.notice);
        else if (yes === true) zfToast(T.cleared);
        return yes !== false;
      });
    });
  }

  // Snapshots of pages that no longer show their sample nor keep sample entries are dropped.
  function zfSampleTidy() {
    var text = zfStoreRawText(PRESAMPLE);
    if (text == null) return;
    var values = {};
    info.pages.forEach(function (p) { Object.assign(values, valuesOf(p)); });
    var r = zfCore.call("sampleTidy", { presample: text, values: values });
    if (r.ok && r.changed) writeSnapshots(r.presample);
  }

  // The data of a backup (key -> stored text) without samples: {data: a copy with the values a
  // sample set aside put back and the sample records left out, held: whether anything was}.
  function zfRealData(data) {
    var r = zfCore.call("sampleRealData", { data: data, presample: zfStoreRawText(PRESAMPLE) });
    var copy = {};
    for (var k in data) if (Object.prototype.hasOwnProperty.call(data, k)) copy[k] = data[k];
    if (!r.ok) return { data: copy, held: false };
    var texts = textsFrom(r, function (key) { return data[key]; });
    Object.keys(texts).forEach(function (key) { if (texts[key] == null) delete copy[key]; else copy[key] = texts[key]; });
    return { data: copy, held: r.held };
  }

  // Settings "Remove sample data": the records marked as sample leave the maintenance register,
  // the reading log and the noon log; a refused write changes nothing and says so.
  function zfRemoveSamples() {
    return zfAsk(T.removeAsk).then(function (yes) {
      if (!yes) return false;
      var values = {};
      info.settingsKeys.forEach(function (k) { values[k] = zfStoreRawText(k); });
      var r = zfCore.call("sampleRemoveAll", { values: values });
      var texts = r.ok ? textsFrom(r, function (key) { return values[key]; }) : null;
      if (!texts || !writeAll(texts)) { zfAlert(T.removeRefused); return false; }
      zfToast(T.removed);
      setTimeout(function () { reloadWith(texts, "", null); }, 700);
      return true;
    });
  }

  // ---- Card examples: single calculator cards whose first field has an example get a bar with
  // Example (fills the fields and presses the card's button, nothing entering the history) and
  // Clear (the card's fields back to their defaults, its results hidden).
  var cardInfo = zfCore.call("sampleCards", { today: zfLocalDate(), now: zfLocalDate(null, 16) });
  if (!cardInfo.ok) cardInfo = null;
  function addCardExamples() {
    var r = cardInfo;
    if (!r) return;
    var cards = document.querySelectorAll("article.card");
    for (var i = 0; i < cards.length; i++) {
      var card = cards[i];
      if (!card.querySelector(".result") || card.querySelector(".ex-bar")) continue;
      var first = card.querySelector("input[id], select[id]");
      if (!first || !Object.prototype.hasOwnProperty.call(r.cards, first.id)) continue;
      var bar = document.createElement("div");
      bar.className = "ex-bar";
      bar.innerHTML = "<span>" + esc(r.label) + '</span><button type="button" class="ex-b" data-ex="' + esc(first.id) + '">' +
        esc(r.example) + '</button><button type="button" class="ex-b" data-clr="1">' + esc(r.clear) + "</button>";
      var after = card.querySelector(":scope > .desc") || card.querySelector(":scope > h3");
      if (after) after.insertAdjacentElement("afterend", bar); else card.insertBefore(bar, card.firstChild);
    }
  }
  function fire(el) {
    el.dispatchEvent(new Event("input", { bubbles: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }
  // A select takes the option of that value or, failing that, of that visible text.
  function setValue(el, value) {
    if (el.tagName === "SELECT") {
      var pick = null;
      for (var o = 0; o < el.options.length && !pick; o++) if (el.options[o].value === value) pick = el.options[o];
      for (var t = 0; t < el.options.length && !pick; t++) if (el.options[t].text.trim() === value) pick = el.options[t];
      if (pick) el.value = pick.value;
    } else el.value = value;
    fire(el);
  }
  // Fills a card's fields (id -> value) and presses its button; the card of the first field
  // when none is given.
  function fillAndPress(values, card) {
    Object.keys(values).forEach(function (k) {
      var el = document.getElementById(k);
      if (el) setValue(el, values[k]);
      if (!card && el) card = el.closest("article.card");
    });
    var act = card && card.querySelector(".actions");
    var btn = act && (act.querySelector("button[onclick]") || act.querySelector("button"));
    if (btn) btn.click();
    if (card) zfSyncPills(card);
  }
  function cardExample(card, id) {
    zfHistoryHold++;
    try { fillAndPress(cardInfo.cards[id], card); } finally { zfHistoryHold--; }
    zfMaybe("zfGuardRecheckSoon");
    setTimeout(function () { var box = card.querySelector(".result"); if (box) box.scrollIntoView({ block: "nearest" }); }, 60);
    zfToast(cardInfo.notice);
  }
  function cardClear(card, focus) {
    var inputs = card.querySelectorAll("input");
    for (var i = 0; i < inputs.length; i++) {
      var el = inputs[i];
      if (el.type === "checkbox" || el.type === "radio") el.checked = el.defaultChecked;
      else if (el.type !== "button" && el.type !== "submit") el.value = el.defaultValue;
    }
    var selects = card.querySelectorAll("select");
    for (var j = 0; j < selects.length; j++) {
      var sel = selects[j], pick = null;
      for (var o = 0; o < sel.options.length; o++) if (sel.options[o].defaultSelected) { pick = sel.options[o]; break; }
      pick = pick || sel.options[0];
      if (pick) sel.value = pick.value;
      fire(sel);
    }
    var boxes = card.querySelectorAll(".result");
    for (var b = 0; b < boxes.length; b++) { boxes[b].style.display = "none"; boxes[b].innerHTML = ""; }
    var cells = card.querySelectorAll(".cd-o");
    for (var c = 0; c < cells.length; c++) { cells[c].textContent = "—"; cells[c].classList.remove("cd-bad", "cd-warn", "cd-good"); }
    zfSyncPills(card);
    zfMaybe("zfGuardRecheckSoon");
    if (focus === false) return;
    for (var f = 0; f < inputs.length; f++) if (!inputs[f].disabled && inputs[f].type !== "hidden" && !inputs[f].hidden) { inputs[f].focus(); break; }
  }
  document.addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest(".ex-bar .ex-b");
    if (!b || !cardInfo) return;
    var card = b.closest("article.card");
    if (!card) return;
    if (b.hasAttribute("data-ex")) cardExample(card, b.getAttribute("data-ex"));
    else if (b.hasAttribute("data-clr")) cardClear(card);
  });

  // ---- The calculator pages' samples: every card filled and pressed in page order (the dates
  // of the moment it is loaded); their Clear empties every card.
  function fillPage(id) {
    var r = zfCore.call("sampleCards", { today: zfLocalDate(), now: zfLocalDate(null, 16) });
    var steps = r.ok && r.fills[id];
    if (!steps) return false;
    steps.forEach(function (values) { fillAndPress(values); });
    return true;
  }
  function zfClearCards(id) {
    var cards = pageOf(id).querySelectorAll("article.card");
    for (var i = 0; i < cards.length; i++) if (cards[i].querySelector(".ex-bar")) cardClear(cards[i], false);
    return true;
  }
  if (cardInfo) Object.keys(cardInfo.fills).forEach(function (id) {
    if (pageOf(id) && !ZF_SAMPLES[id]) zfRegisterSample(id, { load: function () { return fillPage(id); }, clear: function () { return zfClearCards(id); } });
  });
  // The history page's sample: the engine page's calculators, each entering the history.
  if (cardInfo && cardInfo.fills.engine && pageOf("history") && pageOf("engine")) {
    zfRegisterSample("history", { load: function () { go("engine"); var ok = fillPage("engine"); go("history"); return ok; } });
  }

  // ---- The page example bar: the sample buttons of a page's head move into a bar under it,
  // with the page's label and line, Example (or Fill all) and, where the page can be cleared,
  // Clear (or Clear all).
  function sampleButtons(row) {
    var out = { load: null, clear: null };
    var buttons = row.querySelectorAll("button");
    for (var i = 0; i < buttons.length; i++) {
      var m = /^\s*(zfSample|zfPageClear)\('([A-Za-z0-9_-]+)'\)\s*;?\s*$/.exec(buttons[i].getAttribute("onclick") || "");
      if (!m) continue;
      if (m[1] === "zfSample" && !out.load) { out.load = buttons[i]; out.id = m[2]; }
      else if (m[1] === "zfPageClear" && !out.clear) { out.clear = buttons[i]; out.clearId = m[2]; }
    }
    return out;
  }
  function addPageBars() {
    var bars = cardInfo && cardInfo.bars;
    if (!bars) return;
    var rows = document.querySelectorAll("section.page > .sectionhead .sample-row");
    for (var i = 0; i < rows.length; i++) {
      var head = rows[i].parentElement, found = sampleButtons(rows[i]);
      if (!found.load || head.parentElement.querySelector(":scope > .page-ex")) continue;
      var id = found.id, texts = bars.pages[id] || {};
      var names = texts.fill ? bars.fillButtons : bars.buttons;
      var e = ZF_SAMPLES[id] || {};
      var clear = found.clear && found.clearId === id ? found.clear : null;
      if (!clear && (typeof e.clear === "function" || PAGES[id])) {
        clear = document.createElement("button");
        clear.type = "button";
        clear.className = "sample-btn";
      }
      var bar = document.createElement("div");
      bar.className = "ex-bar page-ex";
      bar.innerHTML = "<span>" + esc(texts.label || bars.label) + (texts.desc ? " <small>" + esc(texts.desc) + "</small>" : "") + "</span>";
      [[found.load, "data-pex", names[0]], [clear, "data-pclr", names[1]]].forEach(function (b) {
        if (!b[0]) return;
        b[0].removeAttribute("onclick");
        b[0].setAttribute(b[1], id);
        b[0].classList.add("ex-b");
        b[0].textContent = b[2];
        bar.appendChild(b[0]);
      });
      head.insertAdjacentElement("afterend", bar);
    }
  }
  document.addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest(".page-ex [data-pex], .page-ex [data-pclr]");
    if (!b) return;
    if (b.hasAttribute("data-pex")) zfSample(b.getAttribute("data-pex"));
    else zfPageClear(b.getAttribute("data-pclr"));
  });
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", addPageBars); else addPageBars();

  function afterStart() {
    try { addCardExamples(); } catch (e) { log("card examples failed", e); }
    var notice = null;
    try { notice = sessionStorage.getItem(AFTER_CLEAR); if (notice != null) sessionStorage.removeItem(AFTER_CLEAR); } catch (e) { notice = null; }
    if (notice) setTimeout(function () { zfToast(notice); }, 300);
    try { zfSampleTidy(); } catch (e) { log("sample tidy failed", e); }
  }
  if (document.readyState === "complete") afterStart(); else window.addEventListener("load", afterStart);

  Object.assign(window, {
    ZF_SAMPLES: ZF_SAMPLES, zfRegisterSample: zfRegisterSample, zfSample: zfSample, zfPageClear: zfPageClear,
    zfSampleTidy: zfSampleTidy, zfRealData: zfRealData, zfRemoveSamples: zfRemoveSamples, zfClearCards: zfClearCards
  });
})();
