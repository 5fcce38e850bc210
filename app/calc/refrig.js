// Refrigeration and A/C page: every keystroke sends the fields to the core and draws what it
// answers; the fields are stored after each recomputation, and the refrigerant and unit come back
// when the page opens.
(function () {
  "use strict";
  var KEY = "zefra_engine_refrig_v1";
  var page = $("refrig");
  var setup = page ? zfCore.call("refrigSetup", {}) : null;
  if (!setup || !setup.ok) return;
  var IDS = ["rfGas", "rfUnit"].concat(setup.fields.map(function (f) { return f.id; }));
  var unit = "bar";   // the unit the pressure fields are written in
  var last = null;    // the last answer: result state and copy text

  function fields() {
    var v = {};
    IDS.forEach(function (id) { v[id] = $(id).value; });
    return v;
  }
  function unitLabels(label) {
    var spans = page.querySelectorAll(".rf-u");
    for (var i = 0; i < spans.length; i++) spans[i].textContent = label;
  }

  var drawn = {};     // the markup each output area holds
  var chartFor = "";  // the refrigerant and unit the chart is drawn for
  function draw(id, html) {
    if (drawn[id] === html) return;
    drawn[id] = html;
    $(id).innerHTML = html;
  }

  function zfRefCalc() {
    var f = fields();
    var key = f.rfGas + "|" + f.rfUnit;
    var r = zfCore.call("refrigCompute", Object.assign({ chart: key !== chartFor }, f));
    if (!r.ok) return null;
    last = r;
    unit = r.unit;
    if (r.pt != null) {
      chartFor = key;
      unitLabels(r.unitLabel);
      draw("rfPt", r.pt);
    }
    draw("rfGasInfo", r.gasInfo);
    draw("rfShRes", r.sh);
    draw("rfScRes", r.sc);
    draw("rfDx", r.dx);
    draw("rfAirRes", r.air);
    draw("rfQRes", r.q);
    setup.fields.forEach(function (fl) { zfFieldMessage(fl.id, r.fields[fl.id] || ""); });
    zfStoreSet(KEY, f);
    return r.state;
  }

  // A new unit: the pressures typed in the old one are converted first.
  function unitChanged() {
    var to = $("rfUnit").value;
    if (to === unit) return;
    var r = zfCore.call("refrigUnit", { from: unit, to: to, fields: fields() });
    if (r.ok) {
      Object.keys(r.fields).forEach(function (id) { $(id).value = r.fields[id]; });
      zfToast(r.toast);
    }
    unit = to;
  }

  function setFields(values) {
    Object.keys(values).forEach(function (id) {
      var el = $(id);
      if (!el) return;
      el.value = values[id];
      if (el.tagName === "INPUT") zfGuardCheck(el);
    });
    unit = $("rfUnit").value;
    zfSyncPills(page);
  }

  function zfRefSample() {
    var s = zfCore.call("refrigSample", {});
    if (!s.ok) return;
    setFields(s.fields);
    zfRefCalc();
  }
  function zfRefClear() {
    var v = {};
    setup.fields.forEach(function (f) { v[f.id] = ""; });
    setFields(v);
    zfRefCalc();
  }
  function copy() {
    if (!last) zfRefCalc();
    if (last) zfCopyText(last.copy, last.copied, "select");
  }

  $("rfGas").innerHTML = setup.gases.map(function (g) {
    return '<option value="' + esc(g.id) + '">' + esc(g.label) + "</option>";
  }).join("");
  $("rfUnit").innerHTML = setup.units.map(function (u) {
    return '<option value="' + esc(u.code) + '">' + esc(u.option) + "</option>";
  }).join("");
  var loaded = zfCore.call("refrigLoad", { stored: zfStoreGet(KEY, null) });
  if (loaded.ok) {
    $("rfGas").value = loaded.rfGas;
    $("rfUnit").value = loaded.rfUnit;
  }
  unit = $("rfUnit").value;
  page.addEventListener("input", function (ev) {
    if (ev.target && ev.target.matches("input")) zfRefCalc();
  });
  page.addEventListener("change", function (ev) {
    if (!ev.target || !ev.target.matches("select")) return;
    if (ev.target.id === "rfUnit") unitChanged();
    zfRefCalc();
  });
  $("rfCopy").addEventListener("click", copy);
  zfRegisterSample("refrig", { load: zfRefSample, clear: zfRefClear });
  zfRefCalc();

  Object.assign(window, { zfRefSample: zfRefSample, zfRefClear: zfRefClear, zfRefCalc: zfRefCalc });
})();
