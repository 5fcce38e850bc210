// The record store: every module reads and writes its keys through these functions.
//   zfStoreGet(key, fallback)  -> the key's JSON value, or fallback when missing or damaged
//   zfStoreSet(key, value)     -> true when written; false when the browser refused (storage
//                                 full or blocked); the value stored before stays untouched
//   zfStoreRemove(key)
//   store(label, text)         -> adds a calculation history record
function zfStoreGet(key, fallback) {
  var text = null;
  try { text = localStorage.getItem(key); } catch (e) { return fallback; }
  if (text == null) return fallback;
  try { return JSON.parse(text); } catch (e) { return fallback; }
}
function zfStoreSet(key, value) {
  try { localStorage.setItem(key, JSON.stringify(value)); return true; } catch (e) { return false; }
}
function zfStoreRemove(key) {
  try { localStorage.removeItem(key); return true; } catch (e) { return false; }
}
function store(label, text) {
  var list = zfStoreGet("zefra_engine_history", []);
  if (!Array.isArray(list)) list = [];
  list.unshift({ date: zfLocalDate(null, 16).replace("T", " "), label: String(label), result: String(text) });
  if (list.length > 200) list.length = 200;
  zfStoreSet("zefra_engine_history", list);
}
