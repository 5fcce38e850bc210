// The record store: every module reads and writes its keys through these functions.
//   zfStoreGet(key, fallback)     -> the key's JSON value, or fallback when missing or damaged
//   zfStoreSet(key, value)        -> true when written; false when the browser refused (storage
//                                    full or blocked); the value stored before stays untouched
//   zfStoreGetText(key)           -> the stored text, or null when missing or unreadable
//   zfStoreSetText(key, text)     -> as zfStoreSet, for plain text values
//   zfStoreRemove(key)            -> true when removed (or already absent)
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

function zfStoreGetText(key) {
  try { return localStorage.getItem(key); } catch (e) { return null; }
}

function zfStoreGet(key, fallback) {
  var text = zfStoreGetText(key);
  if (text == null) return fallback;
  try { return JSON.parse(text); } catch (e) { return fallback; }
}

// Writes one text. A browser that throws leaves the old value in place; should one ever have
// touched it, the old text is put back, so a refused write never costs the record stored before.
function zfStoreSetText(key, text) {
  var before = null, readable = true;
  try { before = localStorage.getItem(key); } catch (e) { readable = false; }
  try {
    localStorage.setItem(key, String(text));
    zfStoreLastRefusal = "";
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

function zfStoreSet(key, value) {
  var text;
  try { text = JSON.stringify(value); } catch (e) { zfStoreLastRefusal = "refused"; return false; }
  if (text === undefined) { zfStoreLastRefusal = "refused"; return false; }
  return zfStoreSetText(key, text);
}

function zfStoreRemove(key) {
  try { localStorage.removeItem(key); return true; } catch (e) { return false; }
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
// values are held in memory first, and when any write is refused the device is put back exactly
// as it was. Answers {ok: true} or {ok: false, restored: whether the old state is back}.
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
    for (var j = 0; j < keys.length; j++) localStorage.removeItem(keys[j]);
    for (var name in data) {
      if (Object.prototype.hasOwnProperty.call(data, name)) localStorage.setItem(name, data[name]);
    }
  } catch (err) { failed = err; }
  if (!failed) { zfStoreLastRefusal = ""; return { ok: true }; }
  zfStoreLastRefusal = zfStoreRefusalKind(failed);
  var restored = true;
  try {
    var now = zfStoreKeys();
    for (var r = 0; r < now.length; r++) if (!Object.prototype.hasOwnProperty.call(before, now[r])) localStorage.removeItem(now[r]);
    for (var k in before) {
      if (localStorage.getItem(k) !== before[k]) localStorage.setItem(k, before[k]);
    }
  } catch (e2) { restored = false; }
  if (restored) {
    for (var c in before) if (zfStoreGetText(c) !== before[c]) { restored = false; break; }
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
function store(label, text) {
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
    var text = zfStoreGetText(keys[i]);
    if (text != null) data[keys[i]] = text;
  }
  return data;
}

function zfBackupText(data, when) {
  return JSON.stringify({ app: "ZEFRA ENGINE", type: "full-backup", version: "1.1.0", exported: when.toISOString(), data: data }, null, 2);
}

function zfExportAll() {
  var now = new Date();
  zfStoreSetText(ZF_KEY_LASTBACKUP, String(now.getTime()));
  zfStoreSetText(ZF_KEY_SNOOZE, "0");
  var data = zfBackupData();
  var real = null;
  try { if (typeof zfRealData === "function") real = zfRealData(data); } catch (e) { if (window.console) console.error(e); }
  if (!real || !real.data) real = { data: data, held: false };
  zfDownload("ZEFRA-ENGINE-Backup-" + zfLocalDate(now) + ".json", zfBackupText(real.data, now), "application/json");
  zfToast(real.held ? "Backup saved — your own data only (the sample on screen was left out)." : "Backup file downloaded.");
  setTimeout(zfRefreshBackupViews, 50);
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
  return kind === "blocked" ? "this browser blocks storage for the app" : kind === "full" ? "the storage of this browser is full" : "this browser refused to store it";
}

// Checks the file, asks, then replaces every key of the system and reloads. When the browser
// refuses a write halfway, the device is put back exactly as it was and nothing reloads.
function zfImportAll(file) {
  if (!file) return Promise.resolve(false);
  return zfReadFileText(file).then(function (text) {
    var check = zfCore.call("zfBackupCheck", { text: text });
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
    var t = zfStoreGetText(ZF_KEYS.counted[i]);
    if (t != null) values[ZF_KEYS.counted[i]] = t;
  }
  var last = zfStoreGetText(ZF_KEY_LASTBACKUP);
  var at = last == null || last === "" ? NaN : Number(last);
  var zone = (isFinite(at) ? new Date(at) : new Date()).getTimezoneOffset();
  return zfCore.call("zfBackupStatus", { values: values, now: Date.now(), lastBackup: last, snooze: zfStoreGetText(ZF_KEY_SNOOZE), tzOffset: isFinite(zone) ? zone : 0 });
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
  zfStoreSetText(ZF_KEY_SNOOZE, String(Date.now() + ZF_BACKUP_REMIND_SNOOZE_MS));
  var box = document.getElementById("bkRemind");
  if (box) box.remove();
  zfToast("OK — reminder again in 3 days.");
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
  for (var i = 0; i < keys.length; i++) lengths[keys[i]] = (zfStoreGetText(keys[i]) || "").length;
  var r = zfCore.call("zfDataSummary", { lengths: lengths });
  if (r.ok) box.textContent = r.text;
}

function zfRefreshBackupViews() {
  zfMaybe("zfBackupRemind");
  zfMaybe("zfRefreshBackupLine");
}

(function zfStoreStart() {
  var ready = function () {
    zfMaybe("renderRecent");
    zfRefreshBackupViews();
    setTimeout(function () { zfMaybe("zfRefreshDataInfo"); }, 600);
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", ready); else ready();
  // Another window of the app changed the storage.
  window.addEventListener("storage", function (ev) {
    if (ev.key != null && ev.key.indexOf(ZF_KEY_PREFIX) !== 0) return;
    zfMaybe("renderRecent");
    if (zfCurrentPage() === "history") zfMaybe("renderHistory");
    if (zfCurrentPage() === "settings") zfMaybe("zfRefreshDataInfo");
    zfRefreshBackupViews();
  });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible") zfRefreshBackupViews();
  });
})();
