// Engine simulator page: runs the plant in real time while the page is shown and the window is
// visible, shows a few live readings from the core's fixed view, the telegraph, the control
// position and a few operations. The plant, its texts and its messages are the core's.
(function () {
  "use strict";
  var page = $("sim");
  if (!page || !zfCore.ready) return;

  var stepFn = zfCore.fn("zf_sim_step"), viewFn = zfCore.fn("zf_sim_view"), sizeFn = zfCore.fn("zf_sim_view_size");
  var at = null;  // view slot by name, read on the first show (the plant is made then, not at start)
  function begin() {
    if (at) return;
    at = {};
    (zfCore.call("simView", {}).names || []).forEach(function (n, i) { at[n] = i; });
  }

  var speed = 1, paused = false, acc = 0, last = 0, frame = 0, running = false;
  var refreshAt = 0, rev = 0, log = [];
  var msgTimer = 0;

  // The fixed view of the plant: numbers by name, read without JSON.
  function view() {
    if (!viewFn) { var v = zfCore.call("simView", {}); return v.values || []; }
    return zfCore.f64(viewFn(), sizeFn());
  }
  function num(v, name) { var x = v[at[name]]; return typeof x === "number" && isFinite(x) ? x : NaN; }
  function fixed(x, d) { return isFinite(x) ? zfCore.fmt(1, x, d) : "—"; }
  function grouped(x, d) { return isFinite(x) ? zfCore.fmt(2, x, d) : "—"; }

  var panel = null;
  function readings() {
    var v = view();
    var digits = panel ? panel.rpmDigits : 1;
    $("simRpm").textContent = fixed(num(v, "engRpm"), digits);
    var show = {
      load: fixed(num(v, "L") * 100, 1) + " %", P: grouped(num(v, "P"), 0) + " kW", fi: fixed(num(v, "fi"), 1) + " %",
      ncmd: fixed(num(v, "ncmd"), 1) + " rpm", kn: fixed(num(v, "kn"), 1) + " kn", kgh: grouped(num(v, "kgh"), 0) + " kg/h",
      ps: fixed(num(v, "ps"), 2) + " bar", texm: fixed(num(v, "texm"), 0) + " °C", jcw: fixed(num(v, "jcw"), 1) + " °C",
      loP: fixed(num(v, "loP"), 2) + " bar", visc: fixed(num(v, "visc"), 1) + " cSt", pa: fixed(num(v, "pa"), 1) + " bar"
    };
    var cells = page.querySelectorAll("[data-sim]");
    for (var i = 0; i < cells.length; i++) cells[i].textContent = show[cells[i].getAttribute("data-sim")];
  }
  function texts() {
    var p = zfCore.call("simPanel", { since: rev });
    if (!p.ok) return;
    panel = p;
    rev = p.eventRevision;
    $("simStatus").textContent = p.status;
    $("simStatus").className = "sim-chip sim-" + p.statusKind;
    $("simDir").textContent = p.dir;
    $("simClock").textContent = p.clock;
    $("simProfile").textContent = p.profile;
    $("simTelLine").textContent = p.telLine;
    $("simBlock").textContent = p.block;
    $("simMsb").textContent = p.msb;
    $("simEsb").textContent = p.esb;
    mark("[data-sim-tel]", function (b) { return Number(b.getAttribute("data-sim-tel")) === p.tel; });
    mark("[data-sim-ctrl]", function (b) { return b.getAttribute("data-sim-ctrl") === p.ctrl; });
    mark("[data-sim-act]", function (b) { return !!p.on[b.getAttribute("data-sim-act")]; });
    mark("[data-sim-speed]", function (b) { var s = Number(b.getAttribute("data-sim-speed")); return paused ? s === 0 : s === speed; });
    var fresh = (p.events || []).filter(function (e) { return e.kind === "log" || e.kind === "alarm"; });
    if (fresh.length) {
      log = log.concat(fresh).slice(-8);
      $("simLog").innerHTML = log.map(function (e) { return "<li><span>" + esc(zfCore.fmt(1, e.t, 1)) + " s</span> " + esc(e.text) + (e.value ? " (" + esc(e.value) + ")" : "") + "</li>"; }).join("");
    }
  }
  function mark(sel, on) {
    var bs = page.querySelectorAll(sel);
    for (var i = 0; i < bs.length; i++) bs[i].classList.toggle("sim-on", on(bs[i]));
  }
  function refresh() { readings(); texts(); }

  function say(answer) {
    var m = $("simMsg");
    m.textContent = answer && answer.message ? answer.message : "";
    m.classList.toggle("sim-refused", !!(answer && !answer.ok));
    clearTimeout(msgTimer);
    msgTimer = setTimeout(function () { m.textContent = ""; }, 4200);
    refresh();
  }

  // The frame loop: fixed 0.1 s steps owed by the time passed × the speed, at most 150 a frame.
  function tick(now) {
    frame = 0;
    if (!running) return;
    var dt = last ? Math.min(0.25, Math.max(0, (now - last) / 1000)) : 0;
    last = now;
    if (!paused) {
      acc += dt * speed;
      var n = Math.min(150, Math.floor(acc / 0.1 + 1e-9));
      if (n > 0) {
        if (stepFn) stepFn(n); else zfCore.call("simStep", { steps: n });
        acc = n === 150 ? 0 : acc - n * 0.1;
      }
    }
    if (now >= refreshAt) { refreshAt = now + 250; refresh(); }
    frame = requestAnimationFrame(tick);
  }
  function evaluate() {
    var want = zfCurrentPage() === "sim" && document.visibilityState !== "hidden";
    if (want === running) return;
    running = want;
    // The plant (made on the first show, with its settle) and the first readings follow the
    // page's first frame, so that the switch to the page is not held back.
    if (running) {
      zfAfterPaint(function () {
        if (!running || frame) return;
        begin(); last = 0; acc = 0; refresh(); frame = requestAnimationFrame(tick);
      });
    } else if (frame) { cancelAnimationFrame(frame); frame = 0; }
  }

  page.addEventListener("click", function (ev) {
    var b = ev.target.closest("button");
    if (!b || !page.contains(b)) return;
    begin();
    if (b.hasAttribute("data-sim-tel")) say(zfCore.call("simAct", { action: "tel", arg: Number(b.getAttribute("data-sim-tel")) }));
    else if (b.hasAttribute("data-sim-ctrl")) say(zfCore.call("simAct", { action: "ctrl", arg: b.getAttribute("data-sim-ctrl") }));
    else if (b.hasAttribute("data-sim-reset")) { log = []; $("simLog").innerHTML = ""; rev = 0; say(zfCore.call("simReset", { state: b.getAttribute("data-sim-reset") })); }
    else if (b.hasAttribute("data-sim-speed")) {
      var s = Number(b.getAttribute("data-sim-speed"));
      if (s === 0) paused = !paused; else { speed = s; paused = false; }
      refresh();
    } else if (b.hasAttribute("data-sim-act")) {
      var args = { action: b.getAttribute("data-sim-act") };
      if (b.hasAttribute("data-sim-arg")) args.arg = Number(b.getAttribute("data-sim-arg"));
      var r = zfCore.call("simAct", args);
      // a pump stopped while the engine turns asks for a second tap within 4 s
      if (r.confirm) {
        var key = args.action + (args.arg || "");
        if (pending && pending.key === key && performance.now() - pending.at < 4000) r = zfCore.call("simAct", Object.assign(args, { confirm: true }));
        pending = r.confirm ? { key: key, at: performance.now() } : null;
      }
      say(r);
    }
  });
  var pending = null;

  zfOnShow("*", evaluate);
  document.addEventListener("visibilitychange", evaluate);
  evaluate();

  Object.assign(window, { zfSimRefresh: function () { begin(); refresh(); } });
})();
