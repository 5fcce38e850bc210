// Sample data and page clearing: the registry into which every module puts its loader and clear
// functions. zfRegisterSample(id, {load: fn, clear: fn}).
var ZF_SAMPLES = {};
function zfRegisterSample(id, entry) { ZF_SAMPLES[id] = entry || {}; }
function zfSample(id) {
  var e = ZF_SAMPLES[id];
  if (!e || typeof e.load !== "function") { zfToast("This page has no sample yet."); return; }
  if (zfCurrentPage() !== id) go(id);
  try { e.load(); } catch (err) { if (window.console) console.error(err); }
  zfSyncPills();
  zfMaybe("zfGuardRecheckSoon");
}
function zfPageClear(id) {
  var e = ZF_SAMPLES[id];
  if (!e || typeof e.clear !== "function") return;
  try { e.clear(); } catch (err) { if (window.console) console.error(err); }
  zfSyncPills();
  zfMaybe("zfGuardRecheckSoon");
}
