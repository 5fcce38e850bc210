// Engineering report generator page: the form, the live text preview (editable until the next
// change of a field), the draft, copy, download and the printable document. The core writes the
// report text and reads the printable document back from it.
(function () {
  "use strict";
  var KEY = "zefra_engine_report_draft_v1";
  var page = $("reports");
  var setup = null;

  // The stored draft, or null; a text that is not a draft is ignored (the form starts from its
  // defaults) and replaced by the next draft.
  function storedDraft() {
    var text = zfStoreGetText(KEY);
    try { return text == null ? null : JSON.parse(text); } catch (e) { return null; }
  }
  function fields() {
    var o = {};
    setup.fields.forEach(function (id) { o[id] = $(id).value; });
    return o;
  }
  function rgUpdatePreview() {
    var f = fields();
    var r = zfCore.call("rgPreview", f);
    if (!r.ok) return;
    $("rgDetailsLabel").textContent = r.labels[0];
    $("rgReadingsLabel").textContent = r.labels[1];
    $("rgActionsLabel").textContent = r.labels[2];
    $("rgPreview").value = r.text;
    zfStoreSet(KEY, f);  // the draft; a refused write is not told
  }
  function defaults(keepType) {
    setup.fields.forEach(function (id) {
      if (id === "rgType" && keepType) return;
      var el = $(id);
      if (el.tagName === "SELECT") el.selectedIndex = 0; else el.value = "";
    });
  }
  function apply(f) { Object.keys(f).forEach(function (k) { $(k).value = f[k]; }); }
  function rgClear() {
    return zfConfirm({ title: "Clear the report?", text: setup.clearAsk, ok: "Clear" }).then(function (yes) {
      if (!yes) return false;
      defaults(true);
      rgUpdatePreview();
      zfSyncPills(page);
      return true;
    });
  }
  function rgCopy() { zfCopyText($("rgPreview").value, "Report copied.", "select"); }
  function rgDownload() {
    var r = zfCore.call("rgPreview", fields());
    if (r.ok) zfDownload(r.file, $("rgPreview").value, "text/plain;charset=utf-8");
  }
  function zfRgPrint() {
    if (!$("rgPreview").value.trim()) rgUpdatePreview();
    var r = zfCore.call("rgPrint", { text: $("rgPreview").value });
    if (!r.ok) { zfToast(r.message); return; }
    if (typeof zfReport !== "function") { window.print(); return; }
    zfReport(r);
  }
  function zfRgSample() {
    apply(zfCore.call("rgSample", { today: zfLocalDate() }).fields);
    rgUpdatePreview();
    zfSyncPills(page);
  }
  // Every field except the template, the date and the preview back to its default, the stored
  // draft over it, and the preview rebuilt.
  function zfRgReload() {
    setup.fields.forEach(function (id) {
      if (id === "rgType" || id === "rgDate") return;
      var el = $(id);
      if (el.tagName === "SELECT") el.selectedIndex = 0; else el.value = "";
    });
    apply(zfCore.call("rgLoad", { draft: storedDraft() }).fields);
    rgUpdatePreview();
  }

  function start() {
    setup = zfCore.call("rgSetup", {});
    setup.clearAsk = zfCore.call("rgSample", {}).clearAsk;
    $("rgType").innerHTML = setup.templates.map(function (t) { return '<option value="' + esc(t[0]) + '">' + esc(t[1]) + "</option>"; }).join("");
    $("rgStatus").innerHTML = setup.statuses.map(function (s) { return '<option value="' + esc(s) + '">' + esc(s) + "</option>"; }).join("");
    apply(zfCore.call("rgLoad", { draft: storedDraft() }).fields);
    if (!$("rgDate").value) $("rgDate").value = zfLocalDate();
    var r = zfCore.call("rgPreview", fields());
    if (r.ok) {
      $("rgDetailsLabel").textContent = r.labels[0];
      $("rgReadingsLabel").textContent = r.labels[1];
      $("rgActionsLabel").textContent = r.labels[2];
      $("rgPreview").value = r.text;
    }
    setup.fields.forEach(function (id) {
      $(id).addEventListener("input", rgUpdatePreview);
      $(id).addEventListener("change", rgUpdatePreview);
    });
    zfRegisterSample("reports", { load: zfRgSample, clear: rgClear, reload: zfRgReload });
    zfStoreWatch(KEY, zfRgReload);  // another window changed the draft
  }
  if (page) start();

  Object.assign(window, { rgUpdatePreview: rgUpdatePreview, rgClear: rgClear, rgCopy: rgCopy, rgDownload: rgDownload,
    zfRgPrint: zfRgPrint, zfRgSample: zfRgSample, zfRgReload: zfRgReload });
})();
