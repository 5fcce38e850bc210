// The record store: every module reads and writes its keys through these functions.
//   zfStoreGet(key, fallback)     -> the key's JSON value, or fallback when missing or damaged
//                                    (a damaged text is kept aside first and the user told once)
//   zfStoreSet(key, value)        -> true when written; false when the browser refused (storage
//                                    full or blocked); the value stored before stays untouched.
//                                    A value another window changed since this one read it is
//                                    merged with this one, never replaced
//   zfStoreGetText(key)           -> the stored text, or null when missing or unreadable
//   zfStoreSetText(key, text)     -> as zfStoreSet, for plain text values (the last write wins)
//   zfStoreRemove(key)            -> true when removed (or already absent)
//   zfStoreWatch(keys, onChange)  -> onChange() when another window changed one of the keys (or
//                                    a write here merged its change): reload the state and redraw
//   zfStoreRefusedText()          -> a sentence for the user about the last refused write
//   store(label, text)            -> adds a calculation history record
// Every key of the system begins with ZF_KEY_PREFIX; the backup and the data summary find the
// system's data by that prefix alone.
var ZF_KEY_PREFIX = "zefra_engine_";
var ZF_KEY_HISTORY = "zefra_engine_history";
var ZF_KEY_LASTBACKUP = "zefra_engine_lastbackup_v1";
var ZF_KEY_SNOOZE = "zefra_engine_backup_snooze_v1";

// Why the last write was refused: "full", "blocked", "refused" (anything else), or "".
var zfStoreLastRefusal = "";

// Browsers name a refused write differently: QuotaExceededError (code 22) in Chromium and
// current Firefox and Safari, NS_ERROR_DOM_QUOTA_REACHED (code 1014) in older Firefox, a bare
// code 22 in old WebKit, SecurityError (code 18) when storage is blocked for the page.
function zfStoreRefusalKind(err) {
  if (!err) return "refused";
  var name = String(err.name || ""), code = Number(err.code);
  if (name === "QuotaExceededError" || name === "NS_ERROR_DOM_QUOTA_REACHED" || code === 22 || code === 1014 ||
      /quota/i.test(String(err.message || ""))) return "full";
  if (name === "SecurityError" || code === 18) return "blocked";
  return "refused";
}

function zfStoreRefusedText() {
  if (zfStoreLastRefusal === "full") return "Not saved — the storage of this browser is full. Export a backup (Settings), then delete old records you no longer need.";
  if (zfStoreLastRefusal === "blocked") return "Not saved — this browser blocks storage for the app. Allow site data for this page, then try again.";
  return "Not saved — this browser refused to store the record. Try again, or export a backup from Settings.";
}

// ---- Reading and writing, and a second window of the app on the same profile
// The text of each key as this window last read or wrote it. A write finds out from it whether
// another window changed the key since; it then merges the two instead of replacing the other
// window's records (zfStoreMerge), and the module's watcher reloads the merged value.
var zfStoreSeenText = {};
var zfStoreWatchers = [];
// Unreadable texts that could not be kept aside (storage full): key -> text. Writes over them are
// refused until they are kept.
var zfStoreUnkept = {};
var ZF_KEY_ASIDE = "zefra_engine_kept_aside_v1";

function zfStoreHas(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }

// The stored text without remembering it as read (backup, summaries, the store itself).
function zfStoreRawText(key) {
  try { return localStorage.getItem(key); } catch (e) { return null; }
}

function zfStoreGetText(key) {
  var text = zfStoreRawText(key);
  zfStoreSeenText[key] = text;
  return text;
}

// How a restore checks a key (object, array, none), from the core's key table.
var zfStoreChecks = null;
function zfStoreCheckOf(key) {
  if (!zfStoreChecks) {
    zfStoreChecks = {};
    var t = zfCore.call("zfKeyTable", {});
    if (t.ok) t.keys.forEach(function (k) { zfStoreChecks[k.key] = k.check; });
  }
  return zfStoreChecks[key] || "none";
}
function zfStoreShapeOk(key, value) {
  var check = zfStoreCheckOf(key);
  if (check === "array") return Array.isArray(value);
  if (check === "object") return !!value && typeof value === "object" && !Array.isArray(value);
  return true;
}

// A missing value gives the fallback, and so does damaged JSON — but its text is first kept
// aside, and the user is told once. A value that is not the object or list the key holds is kept
// aside and announced too, and handed on as it is: every module checks the shape of what it reads
// (and some name what they left out).
function zfStoreGet(key, fallback) {
  var text = zfStoreGetText(key);
  if (text == null) return fallback;
  var value;
  try { value = JSON.parse(text); } catch (e) { zfStoreKeepAside(key, text, true); return fallback; }
  if (!zfStoreShapeOk(key, value)) zfStoreKeepAside(key, text, true);
  return value;
}

// Keeps an unreadable text under ZF_KEY_ASIDE ({key: [{at, text}]}), which backups carry. A text
// kept before is not kept or announced again. Answers whether the text is kept.
function zfStoreKeepAside(key, text, announce) {
  var current = zfStoreRawText(ZF_KEY_ASIDE), aside = null;
  try { aside = current == null ? {} : JSON.parse(current); } catch (e) { aside = null; }
  if (!aside || typeof aside !== "object" || Array.isArray(aside)) {
    // The record of kept texts is itself unreadable: it is kept inside the new one.
    aside = {};
    if (current != null) aside[ZF_KEY_ASIDE] = [{ at: Date.now(), text: current }];
  }
  var list = Array.isArray(aside[key]) ? aside[key] : (aside[key] = []);
  for (var i = 0; i < list.length; i++) if (list[i] && list[i].text === text) { delete zfStoreUnkept[key]; return true; }
  list.push({ at: Date.now(), text: text });
  var kept = true;
  try { localStorage.setItem(ZF_KEY_ASIDE, JSON.stringify(aside)); } catch (err) { kept = false; zfStoreLastRefusal = zfStoreRefusalKind(err); }
  var told = zfStoreUnkept[key] === text;
  if (kept) delete zfStoreUnkept[key]; else zfStoreUnkept[key] = text;
  if (announce && !told) zfStoreAnnounce(key, kept);
  return kept;
}

var zfStoreNotices = [];
function zfStoreAnnounce(key, kept) {
  var r = zfCore.call("zfStoreText", { what: "damaged", key: key, kept: kept });
  if (!r.ok) return;
  zfStoreNotices.push(r);
  setTimeout(zfStoreShowNotices, 0);
}
// The notices wait for the page to be ready, then show in one alert.
function zfStoreShowNotices() {
  if (!zfStoreNotices.length || document.readyState === "loading") return;
  var all = zfStoreNotices.splice(0);
  zfAlert(all.map(function (n) { return n.text; }).join("\n\n"), all[0].title);
}

// A write over an unreadable text that could not be kept aside is refused until it can be kept.
// A module that reads its text itself (and its own loader leaves out what it cannot read) has it
// kept aside, and announced, at its first write over it.
var zfStoreSoundText = {};  // key -> the stored text last found readable or written here
function zfStoreMayReplace(key) {
  var now = zfStoreRawText(key);
  if (zfStoreHas(zfStoreUnkept, key)) {
    if (now === zfStoreUnkept[key]) return zfStoreKeepAside(key, now, false);
    delete zfStoreUnkept[key];
  }
  if (now == null || now === zfStoreSoundText[key] || zfStoreCheckOf(key) === "none") return true;
  var value, readable = true;
  try { value = JSON.parse(now); } catch (e) { readable = false; }
  if (readable && zfStoreShapeOk(key, value)) { zfStoreSoundText[key] = now; return true; }
  return zfStoreKeepAside(key, now, true);
}

// Writes one text. A browser that throws leaves the old value in place; should one ever have
// touched it, the old text is put back, so a refused write never costs the record stored before.
function zfStoreWriteText(key, text) {
  if (!zfStoreMayReplace(key)) return false;
  var before = null, readable = true;
  try { before = localStorage.getItem(key); } catch (e) { readable = false; }
  try {
    localStorage.setItem(key, String(text));
    zfStoreLastRefusal = "";
    zfStoreSoundText[key] = String(text);
    return true;
  } catch (err) {
    zfStoreLastRefusal = zfStoreRefusalKind(err);
    if (readable) {
      try {
        if (localStorage.getItem(key) !== before) {
          if (before == null) localStorage.removeItem(key); else localStorage.setItem(key, before);
        }
      } catch (e) { /* storage gone altogether: nothing more can be done */ }
    }
    return false;
  }
}

// A plain text setting: the last write wins.
function zfStoreSetText(key, text) {
  var ok = zfStoreWriteText(key, text);
  if (ok) zfStoreSeenText[key] = String(text);
  return ok;
}

// Writes a JSON value. When another window changed the key since this window read it, the two
// are merged (zfStoreMerge: records kept from both, this write winning where both changed one
// field) and the key's watchers reload the merged value on the next turn.
function zfStoreSet(key, value) {
  var text;
  try { text = JSON.stringify(value); } catch (e) { zfStoreLastRefusal = "refused"; return false; }
  if (text === undefined) { zfStoreLastRefusal = "refused"; return false; }
  var merged = false;
  if (zfStoreHas(zfStoreSeenText, key)) {
    var base = zfStoreSeenText[key], now = zfStoreRawText(key);
    if (now !== base && now !== text) {
      var value2 = zfStoreMerge(zfStoreParse(base), value, zfStoreParse(now));
      merged = true;
      if (value2 === undefined) { zfStoreLastRefusal = ""; zfStoreChanged(key); return true; }  // removed there, unchanged here
      text = JSON.stringify(value2);
    }
  }
  var ok = zfStoreWriteText(key, text);
  // After a merge this window's module still holds its own value: the text it read stays the
  // base of the next merge until the watcher has reloaded.
  if (ok && !merged) zfStoreSeenText[key] = text;
  if (ok && merged) zfStoreChanged(key);
  return ok;
}

function zfStoreParse(text) {
  if (text == null) return undefined;
  try { return JSON.parse(text); } catch (e) { return undefined; }
}

function zfStoreRemove(key) {
  try { localStorage.removeItem(key); zfStoreSeenText[key] = null; return true; } catch (e) { return false; }
}

// ---- Merging two versions of one stored value against the one both started from.
function zfStoreSame(a, b) {
  if (a === b) return true;
  if (!a || !b || typeof a !== "object" || typeof b !== "object" || Array.isArray(a) !== Array.isArray(b)) return false;
  var ka = Object.keys(a), kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  for (var i = 0; i < ka.length; i++) if (!zfStoreHas(b, ka[i]) || !zfStoreSame(a[ka[i]], b[ka[i]])) return false;
  return true;
}
function zfStorePlain(v) { return !!v && typeof v === "object" && !Array.isArray(v); }

// base: the value both windows started from; mine: this window's; theirs: what is stored now.
// Objects merge member by member, lists of records entry by entry; where both changed the same
// value, mine wins. undefined means "absent".
function zfStoreMerge(base, mine, theirs) {
  if (zfStoreSame(mine, theirs)) return mine;
  if (zfStoreSame(base, mine)) return theirs;
  if (zfStoreSame(base, theirs)) return mine;
  if (zfStorePlain(mine) && zfStorePlain(theirs)) {
    var b = zfStorePlain(base) ? base : {}, out = {};
    Object.keys(mine).concat(Object.keys(theirs).filter(function (k) { return !zfStoreHas(mine, k); })).forEach(function (k) {
      var v = zfStoreMerge(b[k], mine[k], theirs[k]);
      if (v !== undefined) out[k] = v;
    });
    return out;
  }
  if (Array.isArray(mine) && Array.isArray(theirs)) return zfStoreMergeList(Array.isArray(base) ? base : [], mine, theirs);
  return mine;
}

// Entries are the same record when they carry the same id (lists whose every entry has one), else
// when their JSON texts are equal (records that are never edited: history, saved soundings). A
// table of equal length on all three sides merges row by row.
function zfStoreMergeList(base, mine, theirs) {
  var byId = [base, mine, theirs].every(function (list) {
    var ids = {};
    return list.every(function (e) {
      if (!zfStorePlain(e) || (typeof e.id !== "string" && typeof e.id !== "number")) return false;
      var k = typeof e.id + ":" + e.id;
      if (ids[k]) return false;
      ids[k] = true;
      return true;
    });
  });
  if (!byId && base.length === mine.length && mine.length === theirs.length) {
    return mine.map(function (m, i) { return zfStoreMerge(base[i], m, theirs[i]); });
  }
  var keysOf = function (list) {
    var count = {};
    return list.map(function (e) {
      if (byId) return typeof e.id + ":" + e.id;
      var t = JSON.stringify(e);
      count[t] = (count[t] || 0) + 1;
      return t + "#" + count[t];
    });
  };
  var bk = keysOf(base), mk = keysOf(mine), tk = keysOf(theirs);
  var B = {}, T = {}, M = {};
  bk.forEach(function (k, i) { B[k] = base[i]; });
  tk.forEach(function (k, i) { T[k] = theirs[i]; });
  mk.forEach(function (k, i) { M[k] = mine[i]; });
  var out = [], outKeys = [];
  mk.forEach(function (k, i) {
    var m = mine[i];
    if (zfStoreHas(T, k)) { out.push(zfStoreMerge(B[k], m, T[k])); outKeys.push(k); return; }
    if (zfStoreHas(B, k) && zfStoreSame(B[k], m)) return;  // removed there, unchanged here
    out.push(m); outKeys.push(k);                         // added here, or changed here
  });
  // What the other window added (or changed while this one removed it), after the entry it
  // follows there.
  tk.forEach(function (k, i) {
    if (zfStoreHas(M, k)) return;
    if (zfStoreHas(B, k) && zfStoreSame(B[k], theirs[i])) return;  // removed here
    var at = 0;
    for (var j = i - 1; j >= 0; j--) {
      var p = outKeys.indexOf(tk[j]);
      if (p >= 0) { at = p + 1; break; }
    }
    out.splice(at, 0, theirs[i]);
    outKeys.splice(at, 0, k);
  });
  return out;
}

// ---- Watching a key: another window changed it, or a write here merged another window's change.
// onChange() reloads the module's state from the store and redraws; the field the user is typing
// in keeps its text (and is handed to the module again as an input).
function zfStoreWatch(keys, onChange) {
  if (typeof onChange !== "function") return;
  zfStoreWatchers.push({ keys: [].concat(keys), onChange: onChange });
}

function zfStoreFocusMark() {
  var el = document.activeElement;
  if (!el || !/^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName) || /^(checkbox|radio|file|button|submit)$/.test(el.type)) return null;
  var anchor = el.id ? el : el.parentElement && el.parentElement.closest("[id]");
  if (!anchor) return null;
  var mark = { id: anchor.id, tag: el.tagName, index: el.id ? -1 : Array.prototype.indexOf.call(anchor.querySelectorAll(el.tagName), el), value: el.value, sel: null };
  try { mark.sel = [el.selectionStart, el.selectionEnd]; } catch (e) { mark.sel = null; }
  return mark;
}
function zfStoreFocusRestore(mark) {
  var anchor = document.getElementById(mark.id);
  var el = !anchor ? null : mark.index < 0 ? anchor : anchor.querySelectorAll(mark.tag)[mark.index];
  if (!el) return;
  if (document.activeElement !== el) { try { el.focus({ preventScroll: true }); } catch (e) { /* hidden now */ } }
  if (el.value === mark.value) return;
  el.value = mark.value;
  if (mark.sel && mark.sel[0] != null) { try { el.setSelectionRange(mark.sel[0], mark.sel[1]); } catch (e) { /* not a text field */ } }
  el.dispatchEvent(new Event(el.tagName === "SELECT" ? "change" : "input", { bubbles: true }));
}

// Runs the watchers of the keys (every watcher when keys is null: storage was cleared).
function zfStoreNotify(keys) {
  var run = zfStoreWatchers.filter(function (w) { return keys == null || w.keys.some(function (k) { return keys.indexOf(k) >= 0; }); });
  if (!run.length) return;
  var mark = zfStoreFocusMark();
  run.forEach(function (w) { try { w.onChange(); } catch (e) { if (window.console) console.error(e); } });
  if (mark) zfStoreFocusRestore(mark);
}

var zfStorePendingChange = [];
function zfStoreChanged(key) {
  if (zfStorePendingChange.indexOf(key) < 0) zfStorePendingChange.push(key);
  if (zfStorePendingChange.length === 1) setTimeout(function () { zfStoreNotify(zfStorePendingChange.splice(0)); }, 0);
}

// Every stored key that begins with the system's prefix, in storage order.
function zfStoreKeys() {
  var out = [];
  try {
    for (var i = 0; i < localStorage.length; i++) {
      var k = localStorage.key(i);
      if (k != null && k.indexOf(ZF_KEY_PREFIX) === 0) out.push(k);
    }
  } catch (e) { /* blocked storage holds nothing we can read */ }
  return out;
}

// Replaces every prefixed key by the members of `data` (key -> text). All or nothing: the current
// values are held in memory first; the new values are written over the old ones and the keys the
// backup does not have are removed last, so a refused first write changes nothing. When any write
// is refused the device is put back exactly as it was. Answers {ok: true} or {ok: false,
// restored: whether the old state is back}.
function zfStoreReplaceAll(data) {
  var before = {}, keys;
  try {
    keys = zfStoreKeys();
    for (var i = 0; i < keys.length; i++) before[keys[i]] = localStorage.getItem(keys[i]);
  } catch (e) {
    zfStoreLastRefusal = zfStoreRefusalKind(e);
    return { ok: false, restored: true };
  }
  var failed = null;
  try {
    for (var name in data) {
      if (zfStoreHas(data, name) && before[name] !== data[name]) localStorage.setItem(name, data[name]);
    }
    for (var j = 0; j < keys.length; j++) if (!zfStoreHas(data, keys[j])) localStorage.removeItem(keys[j]);
  } catch (err) { failed = err; }
  if (!failed) { zfStoreLastRefusal = ""; return { ok: true }; }
  zfStoreLastRefusal = zfStoreRefusalKind(failed);
  var restored = true;
  try {
    var now = zfStoreKeys();
    for (var r = 0; r < now.length; r++) if (!zfStoreHas(before, now[r])) localStorage.removeItem(now[r]);
    for (var k in before) {
      if (localStorage.getItem(k) !== before[k]) localStorage.setItem(k, before[k]);
    }
  } catch (e2) { restored = false; }
  if (restored) {
    for (var c in before) if (zfStoreRawText(c) !== before[c]) { restored = false; break; }
  }
  return { ok: false, restored: restored };
}

// ---- Calculation history: an array of {date, name, value}, newest first, at most 200.
var ZF_HISTORY_MAX = 200;

function histLoad() {
  var list = zfStoreGet(ZF_KEY_HISTORY, []);
  return Array.isArray(list) ? list : [];
}

function zfHistField(record, field) {
  var v = record && typeof record === "object" ? record[field] : "";
  return v == null ? "" : String(v);
}

// The call every calculator makes after showing a result. A refused write is ignored.
// While an example or a sample fills and presses (zfHistoryHold > 0), nothing enters the history.
var zfHistoryHold = 0;
function store(label, text) {
  if (zfHistoryHold > 0) return;
  setTimeout(function () { try { renderRecent(); } catch (e) { /* the home list is optional */ } }, 0);
  var list = histLoad();
  list.unshift({ date: new Date().toLocaleString(), name: String(label == null ? "" : label), value: String(text == null ? "" : text) });
  if (list.length > ZF_HISTORY_MAX) list.length = ZF_HISTORY_MAX;
  zfStoreSet(ZF_KEY_HISTORY, list);
}

function renderHistory() {
  var body = document.getElementById("historyRows");
  if (!body) return;
  var list = histLoad();
  if (!list.length) { body.innerHTML = '<tr class="empty"><td colspan="3">No saved calculations yet.</td></tr>'; return; }
  var html = "";
  for (var i = 0; i < list.length; i++) {
    html += "<tr><td>" + esc(zfHistField(list[i], "date")) + "</td><td>" + esc(zfHistField(list[i], "name")) +
      "</td><td>" + esc(zfHistField(list[i], "value")) + "</td></tr>";
  }
  body.innerHTML = html;
}

// The home page's four latest results: into recentList (inside recentBlock) or homeRecent,
// whichever the home page has.
function renderRecent() {
  var list = document.getElementById("recentList") || document.getElementById("homeRecent");
  if (!list) return;
  var block = document.getElementById("recentBlock") || list;
  var records = histLoad();
  block.hidden = !records.length;
  var html = "";
  for (var i = 0; i < records.length && i < 4; i++) {
    html += '<div class="recent"><span>' + esc(zfHistField(records[i], "name")) + "</span><b>" +
      esc(zfHistField(records[i], "value")) + "</b><small>" + esc(zfHistField(records[i], "date")) + "</small></div>";
  }
  list.innerHTML = html;
}

function clearHistory() {
  return zfAsk("Permanently clear locally saved calculation history on this device?").then(function (yes) {
    if (!yes) return false;
    zfStoreRemove(ZF_KEY_HISTORY);
    renderHistory();
    renderRecent();
    return true;
  });
}

function zfCsvCell(text) { return '"' + String(zfCsvSafe(text)).replace(/"/g, '""') + '"'; }

function zfHistoryCsv() {
  var lines = ["Date,Calculation,Result"];
  var list = histLoad();
  for (var i = 0; i < list.length; i++) {
    lines.push([zfHistField(list[i], "date"), zfHistField(list[i], "name"), zfHistField(list[i], "value")].map(zfCsvCell).join(","));
  }
  return lines.join("\n");
}

function exportHistory() {
  zfDownload("ZEFRA-ENGINE-history.csv", zfHistoryCsv(), "text/csv");
}

// ---- Whole-app backup: one JSON file with every key of the system as text.
// The key table lives in the core; the page asks it once which keys hold the user's records.
var ZF_KEYS = (function () {
  var r = zfCore.call("zfKeyTable", {});
  return r.ok ? r : { prefix: ZF_KEY_PREFIX, neverRestored: "presample", keys: [], counted: [] };
})();
var ZF_BACKUP_REMIND_SNOOZE_MS = 259200000;

// The stored texts of every key a backup carries, in storage order.
function zfBackupData() {
  var data = {};
  var keys = zfStoreKeys();
  for (var i = 0; i < keys.length; i++) {
    if (keys[i].indexOf(ZF_KEYS.neverRestored) >= 0) continue;
    var text = zfStoreRawText(keys[i]);
    if (text != null) data[keys[i]] = text;
  }
  return data;
}

function zfBackupText(data, when) {
  return JSON.stringify({ app: "ZEFRA ENGINE", type: "full-backup", version: "1.1.0", exported: when.toISOString(), data: data }, null, 2);
}

function zfExportAll() {
  var now = new Date();
  var before = [zfStoreRawText(ZF_KEY_LASTBACKUP), zfStoreRawText(ZF_KEY_SNOOZE)];
  zfStoreSetText(ZF_KEY_LASTBACKUP, String(now.getTime()));
  zfStoreSetText(ZF_KEY_SNOOZE, "0");
  var data = zfBackupData();
  var real = null;
  try { if (typeof zfRealData === "function") real = zfRealData(data); } catch (e) { if (window.console) console.error(e); }
  if (!real || !real.data) real = { data: data, held: false };
  var saved = zfDownload("ZEFRA-ENGINE-Backup-" + zfLocalDate(now) + ".json", zfBackupText(real.data, now), "application/json");
  var done = function () {
    zfToast(real.held ? "Backup saved — your own data only (the sample on screen was left out)." : "Backup file downloaded.");
    setTimeout(zfRefreshBackupViews, 50);
  };
  if (!saved) { done(); return; }
  // A phone's share sheet tells whether the file went: a closed or failed sheet saved nothing, so
  // the backup reminder goes on counting from the backup before.
  saved.then(function (ok) {
    if (ok) { done(); return; }
    [ZF_KEY_LASTBACKUP, ZF_KEY_SNOOZE].forEach(function (key, i) {
      if (before[i] == null) zfStoreRemove(key); else zfStoreSetText(key, before[i]);
    });
    setTimeout(zfRefreshBackupViews, 50);
  });
}

function zfReadFileText(file) {
  if (typeof file.text === "function") return file.text();
  return new Promise(function (resolve, reject) {
    var reader = new FileReader();
    reader.onload = function () { resolve(String(reader.result)); };
    reader.onerror = function () { reject(reader.error); };
    reader.readAsText(file);
  });
}

function zfImportRefusedText(kind) {
  var r = zfCore.call("zfStoreText", { what: "why", kind: kind });
  return r.ok ? r.text : "this browser refused to store it";
}

// Checks the file, asks, then replaces every key of the system and reloads. When the browser
// refuses a write halfway, the device is put back exactly as it was and nothing reloads.
function zfImportAll(file) {
  if (!file) return Promise.resolve(false);
  return zfReadFileText(file).then(function (text) {
    var check = zfCore.callText("zfBackupCheck", text);
    var parsed = null;
    try { parsed = JSON.parse(text); } catch (e) { parsed = null; }
    if (check.ok && !(parsed && parsed.data)) check = { ok: false, message: "This is not a ZEFRA ENGINE full backup file." };
    if (!check.ok) { zfAlert(check.message); return false; }
    return zfConfirm({ title: "Restore this backup?", text: check.confirm, ok: "Replace and restore", danger: true }).then(function (yes) {
      if (!yes) return false;
      var restore = {};
      for (var i = 0; i < check.restore.length; i++) restore[check.restore[i]] = parsed.data[check.restore[i]];
      var before = zfBackupData();
      var r = zfStoreReplaceAll(restore);
      if (r.ok) {
        zfToast("Backup restored. Reloading…");
        setTimeout(function () { location.reload(); }, 800);
        return true;
      }
      var why = zfImportRefusedText(zfStoreLastRefusal);
      if (r.restored) {
        zfAlert("The backup was not restored: " + why + ". Nothing on this device was changed.");
      } else {
        // The old records could not all be written back either: they leave as a backup file.
        zfDownload("ZEFRA-ENGINE-Backup-" + zfLocalDate() + "-before-restore.json", zfBackupText(before, new Date()), "application/json");
        zfAlert("The backup was not restored: " + why + ", and some of the records on this device could not be put back. " +
          "They were downloaded as a backup file (…-before-restore.json): keep it and import it when storage works again.");
      }
      zfRefreshBackupViews();
      return false;
    });
  }, function () {
    zfAlert("The file could not be read. Choose the backup file (.json) again.");
    return false;
  });
}

// Settings: the hidden file input of "Import backup".
function zfImportPicked(input) {
  var file = input.files && input.files[0];
  var done = zfImportAll(file);
  input.value = "";
  return done;
}

function zfBackupStatusNow() {
  var values = {};
  for (var i = 0; i < ZF_KEYS.counted.length; i++) {
    var t = zfStoreRawText(ZF_KEYS.counted[i]);
    if (t != null) values[ZF_KEYS.counted[i]] = t;
  }
  var last = zfStoreRawText(ZF_KEY_LASTBACKUP);
  var at = last == null || last === "" ? NaN : Number(last);
  var zone = (isFinite(at) ? new Date(at) : new Date()).getTimezoneOffset();
  return zfCore.call("zfBackupStatus", { values: values, now: Date.now(), lastBackup: last, snooze: zfStoreRawText(ZF_KEY_SNOOZE), tzOffset: isFinite(zone) ? zone : 0 });
}

// The home reminder: shown while records exist, no export happened for 7 days and it is not snoozed.
function zfBackupRemind() {
  var home = document.getElementById("home");
  var box = document.getElementById("bkRemind");
  var s = zfBackupStatusNow();
  if (!home || !s.ok || !s.due) { if (box) box.remove(); return; }
  if (!box) {
    box = document.createElement("div");
    box.id = "bkRemind";
    box.className = "bk-remind";
    box.setAttribute("role", "status");
  }
  box.innerHTML = '<span class="bk-ic" aria-hidden="true">⤓</span><div class="bk-txt"><b>Back up your records</b><p>' + esc(s.remind) +
    '</p></div><div class="bk-act actions"><button type="button" id="bkNow">Back up</button><button type="button" id="bkLater" class="alt">Later</button></div>';
  box.querySelector("#bkNow").addEventListener("click", zfExportAll);
  box.querySelector("#bkLater").addEventListener("click", zfBackupLater);
  // Right before the home search box, or first in the page.
  var anchor = document.getElementById("hmSearch");
  while (anchor && anchor.parentElement !== home) anchor = anchor.parentElement;
  if (anchor && anchor !== box) { if (box.nextSibling !== anchor) home.insertBefore(box, anchor); }
  else if (home.firstElementChild !== box) home.insertBefore(box, home.firstChild);
}

function zfBackupLater() {
  var stored = zfStoreSetText(ZF_KEY_SNOOZE, String(Date.now() + ZF_BACKUP_REMIND_SNOOZE_MS));
  var box = document.getElementById("bkRemind");
  if (box) box.remove();
  if (stored) { zfToast("OK — reminder again in 3 days."); return; }
  var r = zfCore.call("zfStoreText", { what: "snooze", kind: zfStoreLastRefusal });
  zfToast(r.ok ? r.text : zfStoreRefusedText());
}

function zfRefreshBackupLine() {
  var line = document.getElementById("setBackupInfo");
  if (!line) return;
  var s = zfBackupStatusNow();
  if (!s.ok) return;
  line.innerHTML = "<b>" + esc(s.lineBold) + "</b><small>" + esc(s.lineSmall) + "</small>";
  line.classList.toggle("warn", s.count > 0 && s.stale);
}

function zfRefreshDataInfo() {
  var box = document.getElementById("setDataInfo");
  if (!box) return;
  var lengths = {}, keys = zfStoreKeys();
  for (var i = 0; i < keys.length; i++) lengths[keys[i]] = (zfStoreRawText(keys[i]) || "").length;
  var r = zfCore.call("zfDataSummary", { lengths: lengths });
  if (r.ok) box.textContent = r.text;
}

function zfRefreshBackupViews() {
  zfMaybe("zfBackupRemind");
  zfMaybe("zfRefreshBackupLine");
}

(function zfStoreStart() {
  var ready = function () {
    zfStoreShowNotices();
    zfMaybe("renderRecent");
    zfRefreshBackupViews();
    setTimeout(function () { zfMaybe("zfRefreshDataInfo"); }, 600);
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", ready); else ready();
  // Another window of the app changed the storage.
  window.addEventListener("storage", function (ev) {
    if (ev.storageArea && ev.storageArea !== localStorage) return;
    if (ev.key != null && ev.key.indexOf(ZF_KEY_PREFIX) !== 0) return;
    zfStoreNotify(ev.key == null ? null : [ev.key]);
    zfMaybe("renderRecent");
    if (zfCurrentPage() === "history") zfMaybe("renderHistory");
    if (zfCurrentPage() === "settings") zfMaybe("zfRefreshDataInfo");
    zfRefreshBackupViews();
  });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible") zfRefreshBackupViews();
  });
})();
