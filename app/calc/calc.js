// Calculator cards of the engine, pumps, units, machinery and fuel pages. Every card works the
// same way: its button reads the card's fields, the core checks and computes, and the page shows
// either the alert or the result box, and writes one history entry.

// Operation -> its result box and its inputs: numbers (empty travels as null), choices (the
// select's value) and local date-times (the text, with the time-zone offset of that instant).
var ZF_CALC_CARDS = {
  calcPower: { box: "powerResult", nums: ["torque", "rpm"] },
  calcSfoc: { box: "sfocResult", nums: ["fuelRate", "enginePower"] },
  calcLoad: { box: "loadResult", nums: ["actualPower", "ratedPower"] },
  calcHours: { box: "hoursResult", times: ["runStart", "runEnd"] },
  calcSlip: { box: "psOut", nums: ["psPitch", "psRpm", "psHours", "psDist", "psRevs"] },
  calcCylOil: { box: "coOut", nums: ["coUsed", "coDens", "coPower", "coHours", "coSul", "coAcc", "coMin"] },
  calcMass: { box: "massResult", nums: ["volume", "density"], choices: ["massVU"] },
  calcDaily: { box: "dailyResult", nums: ["consRate", "consDens", "operHours"], choices: ["consRU"] },
  calcRob: { box: "robResult", nums: ["startRob", "robRate", "robDays"], choices: ["robU"] },
  calcViscHeat: { box: "vhOut", nums: ["vhV1", "vhT1", "vhV2", "vhT2", "vhTarget"] },
  calcBunkerQty: { box: "bqOut", nums: ["bqVol", "bqTemp", "bqDens"] },
  calcFlowmeter: { box: "fmOut", nums: ["fmStart", "fmEnd", "fmTemp", "fmDens", "fmHours", "fmFactor"], choices: ["fmUnit"] },
  calcDens15: { box: "d15Out", nums: ["d15Obs", "d15T"] },
  calcHead: { box: "headResult", nums: ["pressure", "fluidDensity"] },
  calcHydraulic: { box: "hydraulicResult", nums: ["pumpPressure", "flowRate", "pumpEff"] },
  convertPressure: { box: "pResult", nums: ["pValue"], choices: ["pFrom", "pTo"] },
  convertTemp: { box: "tempResult", nums: ["tempValue"], choices: ["tempFrom", "tempTo"] },
  convertPower: { box: "powResult", nums: ["powValue"], choices: ["powFrom", "powTo"] },
  convertVolume: { box: "volResult", nums: ["volValue"], choices: ["volFrom", "volTo"] },
  genLoadCalc: { box: "genLoadOut", nums: ["genKw", "genRated"] },
  hxCalc: { box: "hxOut", nums: ["hxFlow", "hxCp", "hxDelta"] },
  calcLinerWear: { box: "lwOut", nums: ["lwOrig", "lwMeas", "lwHours", "lwMax"] },
  calcThreePhase: { box: "epOut", nums: ["epV", "epKw", "epI", "epPf", "epEff"], choices: ["epMode"] }
};

var ZF_CD_MAX_ROWS = 12;
var ZF_CD_READINGS = ["cdT", "cdP", "cdS", "cdBP", "cdBS"];

// The arguments of a card's command: its input ids as names.
function zfCalcArgs(card) {
  var args = {};
  (card.nums || []).forEach(function (id) { var v = n(id); args[id] = isNaN(v) ? null : v; });
  (card.choices || []).forEach(function (id) {
    var el = document.getElementById(id);
    args[id] = el ? String(el.value) : null;
  });
  (card.times || []).forEach(function (id, i) {
    var el = document.getElementById(id);
    var text = el ? String(el.value || "").trim() : "";
    args[id] = text;
    var d = text ? new Date(text) : null;
    args[i === 0 ? "startOffset" : "endOffset"] = d && !isNaN(d.getTime()) ? d.getTimezoneOffset() : null;
  });
  return args;
}

// Runs one calculator: the alert on a refusal (nothing else changes), else the result box and
// one history entry. Returns the core's answer, or null when refused.
function zfRunCalc(cmd, box, args) {
  var r = zfCore.call(cmd, args);
  if (!r || !r.ok) { alert(r ? r.message : "The calculation could not run."); return null; }
  result(box, esc(r.label), r.value, r.unit, esc(r.note));
  if (r.history) store(r.history.name, r.history.value);
  return r;
}

Object.keys(ZF_CALC_CARDS).forEach(function (cmd) {
  window[cmd] = function () {
    var card = ZF_CALC_CARDS[cmd];
    return zfRunCalc(cmd, card.box, zfCalcArgs(card));
  };
});

// The machinery page's converters: the ids of the card's value, units and result box.
function genericConvert(valueId, fromId, toId, resultId) {
  var args = {};
  var v = n(valueId);
  args[valueId] = isNaN(v) ? null : v;
  [fromId, toId].forEach(function (id) { var el = document.getElementById(id); args[id] = el ? String(el.value) : null; });
  return zfRunCalc("genericConvert", resultId, args);
}

// ---- Crankshaft deflections
function zfCdArgs() {
  var args = zfCalcArgs({ nums: ["cdUnits", "cdLimit", "cdLimit2", "cdDraft"] });
  for (var i = 1; i <= ZF_CD_MAX_ROWS; i++) {
    ZF_CD_READINGS.forEach(function (k) { var v = n(k + i); args[k + i] = isNaN(v) ? null : v; });
  }
  return args;
}
function zfCdCell(id, text, level) {
  var el = document.getElementById(id);
  if (!el) return;
  el.textContent = text;
  el.classList.remove("cd-bad", "cd-warn", "cd-good");
  if (level) el.classList.add("cd-" + level);
}
function cdShowRows() {
  var v = n("cdUnits");
  var r = zfCore.call("cdRowCount", { cdUnits: isNaN(v) ? null : v });
  var rows = r.ok ? r.rows : 6;
  var trs = document.querySelectorAll("#cdTable tr[data-unit]");
  for (var i = 0; i < trs.length; i++) trs[i].hidden = Number(trs[i].getAttribute("data-unit")) > rows;
  return rows;
}
function calcDeflection() {
  var r = zfRunCalc("calcDeflection", "cdOut", zfCdArgs());
  if (!r) return null;
  (r.cells || []).forEach(function (c) {
    zfCdCell("cdV" + c.n, c.v, c.vLevel);
    zfCdCell("cdH" + c.n, c.h, c.hLevel);
  });
  return r;
}
function clearDeflection() {
  for (var i = 1; i <= ZF_CD_MAX_ROWS; i++) {
    ZF_CD_READINGS.forEach(function (k) { var el = document.getElementById(k + i); if (el) el.value = ""; });
    zfCdCell("cdV" + i, "—", "");
    zfCdCell("cdH" + i, "—", "");
  }
  var box = document.getElementById("cdOut");
  if (box) { box.style.display = "none"; box.innerHTML = ""; }
}

// ---- Volume correction for every module: Table 54B, {rho, vcf, alpha}; no range check.
var zfVcfDirect = zfCore.fn("zf_vcf54b");
var zfVcfRho = zfCore.fn("zf_vcf54b_rho");
var zfVcfAlpha = zfCore.fn("zf_vcf54b_alpha");
function vcf54B(density, temperature) {
  var d = Number(density), t = Number(temperature);
  if (zfVcfDirect && zfVcfRho && zfVcfAlpha) {
    var vcf = zfVcfDirect(d, t);
    return { rho: zfVcfRho(), vcf: vcf, alpha: zfVcfAlpha() };
  }
  var r = zfCore.call("vcf54B", { density: isFinite(d) ? d : null, temperature: isFinite(t) ? t : null });
  var num = function (x) { return typeof x === "number" ? x : NaN; };
  return { rho: num(r.rho), vcf: num(r.vcf), alpha: num(r.alpha) };
}
// A density the fuel cards accept: 610–1100 kg/m³ or 0.61–1.1 g/ml.
function densOk(value) {
  var v = Number(value);
  var r = zfCore.call("densOk", { value: isFinite(v) ? v : null });
  return !!(r.ok && r.valid);
}

// ---- Small listeners of the fuel-page cards
function zfConsUnitChanged() {
  var ru = document.getElementById("consRU"), df = document.getElementById("consDF");
  if (ru && df) df.style.display = ru.value === "L" ? "" : "none";
}
function zfRobUnitChanged() {
  var u = document.getElementById("robU");
  var unit = u && u.value === "L" ? "litres" : "MT";
  var a = document.querySelector('label[for="startRob"]'), b = document.querySelector('label[for="robRate"]');
  if (a) a.textContent = "Starting ROB (" + unit + ")";
  if (b) b.textContent = "Consumption (" + unit + "/day)";
}

(function zfCalcStart() {
  var on = function (id, ev, fn) { var el = document.getElementById(id); if (el) el.addEventListener(ev, fn); };
  on("consRU", "change", zfConsUnitChanged);
  on("robU", "change", zfRobUnitChanged);
  on("cdUnits", "input", cdShowRows);
  on("cdUnits", "change", cdShowRows);
  zfConsUnitChanged();
  zfRobUnitChanged();
  window.addEventListener("load", cdShowRows);
})();
