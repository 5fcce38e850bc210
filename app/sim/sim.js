// Engine simulator page: runs the plant in real time while the page is shown and the window is
// visible, shows a few live readings from the core's fixed view, the telegraph, the control
// position and a few operations, the alarm list with the safety system's buttons and the horn,
// the instructor's faults, the maintenance jobs, the checklists and the engine logbook. The plant,
// its texts and its messages are the core's; the page keeps the settings and the logbook on the
// device.
(function () {
  "use strict";
  var page = $("sim");
  if (!page || !zfCore.ready) return;

  var stepFn = zfCore.fn("zf_sim_step"), viewFn = zfCore.fn("zf_sim_view"), sizeFn = zfCore.fn("zf_sim_view_size");
  var SET_KEY = "zefra_engine_sim_v1", LOG_KEY = "zefra_engine_sim_log";
  // The stored settings, read once; whatever does not fit comes back as its default.
  var settings = (function () {
    var a = zfCore.call("simSettings", { text: zfStoreGetText(SET_KEY) || "" });
    return a.ok ? a.settings : {};
  })();
  function setting(key, value) {
    settings[key] = value;
    try { zfStoreSet(SET_KEY, settings); } catch (e) { /* a refused write is ignored */ }
  }

  var at = null;  // view slot by name, read on the first show (the plant is made then, not at start)
  function begin() {
    if (at) return;
    at = {};
    if (settings.prof && settings.prof !== "cam") zfCore.call("simReset", { state: "sea", profile: settings.prof });
    (zfCore.call("simView", {}).names || []).forEach(function (n, i) { at[n] = i; });
    // the logbook of the earlier sessions, before this one's first entry
    zfCore.call("simLogRestore", { text: zfStoreGetText(LOG_KEY) || "" });
  }

  // The logbook is written 1.5 s after the first change that follows a write.
  var logWritten = -1, logTimer = 0;
  function keepLog(revision) {
    if (revision === logWritten || logTimer) return;
    logTimer = setTimeout(function () {
      logTimer = 0;
      var a = zfCore.call("simLog", { format: "stored" });
      if (!a.ok) return;
      logWritten = a.revision;
      try { zfStoreSetText(LOG_KEY, a.text); } catch (e) { /* a refused write is ignored */ }
    }, 1500);
  }

  var speed = 1, paused = false, acc = 0, last = 0, frame = 0, running = false;
  var refreshAt = 0, rev = 0;
  var msgTimers = {};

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
    keepLog(p.logRevision);
  }
  function mark(sel, on) {
    var bs = page.querySelectorAll(sel);
    for (var i = 0; i < bs.length; i++) bs[i].classList.toggle("sim-on", on(bs[i]));
  }
  function refresh() { readings(); texts(); alarms(); maintenance(); watchkeeping(); hornTick(); }

  // ---- alarms and safety
  var drawn = {};  // the markup last written into each list, so that an unchanged list is left alone
  function fill(id, html) {
    if (drawn[id] === html) return;
    drawn[id] = html;
    $(id).innerHTML = html;
  }
  var horn = "off", hornLabels = null;
  function alarms() {
    var a = zfCore.call("simAlarms", {});
    if (!a.ok) return;
    horn = a.horn;
    hornLabels = a.hornLabels;
    var b = $("simBanner");
    b.hidden = !a.banner.text;
    b.textContent = a.banner.text;
    b.classList.toggle("sim-banner-shd", a.banner.kind === "shd");
    $("simOvr").classList.toggle("sim-on", a.safety.ovr);
    $("simAlarmEmpty").hidden = a.list.length > 0;
    // the rows drawn again only when the list changes; the values that follow the plant every
    // second are written into their cells, so that an Ack button is never replaced under a click
    fill("simAlarmList", a.list.map(function (r) {
      return '<tr class="sim-k-' + esc(r.class) + (r.ack ? "" : " sim-unack") + (r.active || r.event ? "" : " sim-gone") + '"><td>' + esc(r.state) +
        "</td><td>" + esc(r.time) + "</td><td>" + esc(r.tag) + "</td><td>" + esc(r.text) + "</td><td></td><td>" +
        (r.ack ? "" : '<button type="button" data-sim-ack="' + esc(r.tag) + '">Ack</button>') + "</td></tr>";
    }).join(""));
    var rows = $("simAlarmList").rows;
    for (var i = 0; i < rows.length && i < a.list.length; i++) if (rows[i].cells[4].textContent !== a.list[i].value) rows[i].cells[4].textContent = a.list[i].value;
    $("simShdTitle").textContent = a.shutdowns.title;
    fill("simShdList", a.shutdowns.items.map(function (x) { return "<li>" + esc(x) + "</li>"; }).join(""));
    fill("simLog", a.log.slice(-8).map(function (e) {
      return "<li><span>" + esc(e.time) + " " + esc(e.kind) + "</span> " + esc(e.text) + "</li>";
    }).join(""));
    $("simMute").textContent = settings.mute ? hornLabels.muted : audio ? hornLabels.on : hornLabels.tap;
  }

  // The horn: an unacknowledged shutdown sounds a sawtooth of 0.75 s every 1.1 s, any other
  // unacknowledged alarm two beeps every 1.3 s; only while the plant runs and the horn is on.
  var audio = null, hornNext = 0;
  function enableSound() {
    if (audio) return;
    try { audio = new (window.AudioContext || window.webkitAudioContext)(); } catch (e) { audio = null; }
  }
  function tone(type, hz, at, len) {
    var o = audio.createOscillator(), g = audio.createGain();
    o.type = type;
    o.frequency.value = hz;
    g.gain.value = 0.05;
    o.connect(g);
    g.connect(audio.destination);
    o.start(at);
    o.stop(at + len);
  }
  function hornTick() {
    if (!audio || settings.mute || paused || !running || horn === "off") return;
    var now = performance.now();
    if (now < hornNext) return;
    var t = audio.currentTime;
    try {
      if (horn === "shutdown") { tone("sawtooth", 415, t, 0.75); hornNext = now + 1100; }
      else { tone("square", 740, t, 0.2); tone("square", 988, t + 0.24, 0.2); hornNext = now + 1300; }
    } catch (e) { /* no sound: the alarm list still shows it */ }
  }

  // ---- faults and maintenance
  function maintenance() {
    var m = zfCore.call("simMaint", { unit: Number($("simUnit").value) });
    if (!m.ok) return;
    $("simFaultSub").textContent = m.instructor.subtitle;
    $("simFaultNote").textContent = m.instructor.note;
    // by system group, the groups in the order they first appear in the catalogue
    var groups = [], byGroup = {};
    if (!m.instructor.note) m.faults.forEach(function (f) {
      if (!f.available) return;
      if (!byGroup[f.group]) { byGroup[f.group] = []; groups.push(f.group); }
      byGroup[f.group].push(f);
    });
    fill("simFaultList", groups.map(function (g) {
      return '<h4 class="sim-fgroup">' + esc(g) + "</h4>" + byGroup[g].map(function (f) {
        return '<div class="sim-fault' + (f.active ? " sim-active" : "") + '"><div><p><b>' + esc(f.name) + '</b></p><p class="desc">' + esc(f.symptoms) + "</p></div><div>" +
          (f.active ? '<meter min="0" max="100" data-sim-sev="' + esc(f.id) + '"></meter> <span data-sim-sevt="' + esc(f.id) + '"></span> ' : "") +
          '<button type="button" data-sim-fault="' + esc(f.id) + '" data-sim-on="' + (f.active ? 1 : 0) + '">' + (f.active ? "Clear" : "Inject") + "</button></div></div>";
      }).join("");
    }).join(""));
    // the severities that grow are written into the drawn rows (their buttons stay in place)
    m.faults.forEach(function (f) {
      if (!f.active) return;
      var bar = page.querySelector('[data-sim-sev="' + f.id + '"]'), t = page.querySelector('[data-sim-sevt="' + f.id + '"]');
      if (bar) bar.value = f.sev;
      if (t && t.textContent !== f.sevText) t.textContent = f.sevText;
    });
    $("simStopped").textContent = m.stopped;
    $("simCrank").textContent = m.crankcase;
    $("simJobLine").textContent = m.job.line;
    $("simJobBar").hidden = !m.job.id;
    $("simJobBar").value = m.job.progress;
    fill("simJobList", m.jobs.map(function (j) {
      return '<div class="sim-jobrow"><div><p><b>' + esc(j.name) + '</b></p><p class="desc">' + esc(j.line) + "</p></div>" +
        '<button type="button" data-sim-job="' + esc(j.id) + '"' + (m.job.id ? " disabled" : "") + ">Start</button></div>";
    }).join(""));
  }

  // ---- watchkeeping: checklists and the engine logbook
  function watchkeeping() {
    var wk = settings.wk === "log" ? "log" : "chk";
    mark("[data-sim-wk]", function (b) { return b.getAttribute("data-sim-wk") === wk; });
    $("simWkChk").hidden = wk !== "chk";
    $("simWkLog").hidden = wk !== "log";
    if (wk === "chk") {
      var c = zfCore.call("simChecklist", { list: settings.chk || "dep" });
      if (!c.ok) return;
      mark("[data-sim-chk]", function (b) { return b.getAttribute("data-sim-chk") === (settings.chk || "dep"); });
      $("simChkSummary").textContent = c.summary;
      $("simChkNote").textContent = c.note;
      fill("simChkItems", c.items.map(function (i) {
        return '<li><span class="' + (i.done ? "sim-ok" : "sim-open") + '">' + (i.done ? "✓" : "!") + "</span><span>" + esc(i.label) + '</span><span class="desc">' + esc(i.detail) + "</span></li>";
      }).join(""));
      return;
    }
    var l = zfCore.call("simLog", {});
    if (!l.ok) return;
    $("simLogNote").textContent = l.rows.length ? l.note : l.empty;
    fill("simElogHead", l.columns.map(function (c) { return "<th>" + esc(c) + "</th>"; }).join(""));
    fill("simElogBody", l.rows.map(function (r) {
      return '<tr class="sim-t-' + esc(r.type) + '">' + r.cells.map(function (c) { return "<td>" + esc(c) + "</td>"; }).join("") + "</tr>";
    }).join(""));
  }
  function copyLog() {
    var a = zfCore.call("simLog", { format: "text" });
    if (!a.ok) return;
    $("simWkMsg").textContent = a.copying;
    zfCopyText(a.text, a.message, "select", a.failed);
  }
  function exportLog() {
    var a = zfCore.call("simLog", { format: "csv" }), ok = false;
    try { if (a.ok) { zfDownload(a.file, a.csv, "text/csv;charset=utf-8"); ok = true; } } catch (e) { ok = false; }
    say({ ok: ok, message: ok ? a.message : a.failed }, "simWkMsg");
  }

  function say(answer, where) {
    var m = $(where || "simMsg");
    m.textContent = answer && answer.message ? answer.message : "";
    m.classList.toggle("sim-refused", !!(answer && !answer.ok));
    clearTimeout(msgTimers[m.id]);
    msgTimers[m.id] = setTimeout(function () { m.textContent = ""; }, 4200);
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

  // An operation that asks for a confirming second tap gets it when the same button is tapped
  // again within its window (the emergency stop 3 s, the emergency run and the pump stops 4 s).
  var pending = null;
  function twoTap(args, key, windowMs) {
    var r = zfCore.call("simAct", args);
    if (r.confirm) {
      if (pending && pending.key === key && performance.now() - pending.at < windowMs) r = zfCore.call("simAct", Object.assign(args, { confirm: true }));
      pending = r.confirm ? { key: key, at: performance.now() } : null;
    }
    return r;
  }
  // The emergency stop fires when held for 600 ms, or on a second tap within 3 s.
  var esdHeld = false, esdTimer = 0;
  $("simEsd").addEventListener("pointerdown", function () {
    esdHeld = false;
    clearTimeout(esdTimer);
    esdTimer = setTimeout(function () { esdHeld = true; begin(); say(zfCore.call("simAct", { action: "esd", confirm: true }), "simAlarmMsg"); }, 600);
  });
  ["pointerup", "pointerleave", "pointercancel"].forEach(function (t) { $("simEsd").addEventListener(t, function () { clearTimeout(esdTimer); }); });

  page.addEventListener("click", function (ev) {
    var b = ev.target.closest("button");
    if (!b || !page.contains(b)) return;
    begin();
    enableSound();
    if (b.id === "simEsd") {
      if (esdHeld) { esdHeld = false; return; }
      say(twoTap({ action: "esd" }, "esd", 3000), "simAlarmMsg");
      return;
    }
    if (b.id === "simMute") { setting("mute", !settings.mute); refresh(); return; }
    if (b.hasAttribute("data-sim-safe")) {
      var act = b.getAttribute("data-sim-safe");
      say(twoTap({ action: act }, act, 4000), "simAlarmMsg");
      return;
    }
    if (b.hasAttribute("data-sim-ack")) { say(zfCore.call("simAct", { action: "ack", arg: b.getAttribute("data-sim-ack") }), "simAlarmMsg"); return; }
    if (b.hasAttribute("data-sim-fault")) {
      var on = b.getAttribute("data-sim-on") === "1";
      say(zfCore.call("simAct", { action: on ? "clear" : "inject", arg: b.getAttribute("data-sim-fault") }), "simMaintMsg");
      return;
    }
    if (b.hasAttribute("data-sim-job")) {
      say(zfCore.call("simAct", { action: "job", arg: b.getAttribute("data-sim-job"), unit: Number($("simUnit").value) }), "simMaintMsg");
      return;
    }
    if (b.hasAttribute("data-sim-wk")) { setting("wk", b.getAttribute("data-sim-wk")); refresh(); return; }
    if (b.hasAttribute("data-sim-chk")) { setting("chk", b.getAttribute("data-sim-chk")); refresh(); return; }
    if (b.id === "simChkRec") { say(zfCore.call("simAct", { action: "chkrec", arg: settings.chk || "dep" }), "simWkMsg"); return; }
    if (b.id === "simLogRead") { say(zfCore.call("simAct", { action: "reading" }), "simWkMsg"); return; }
    if (b.id === "simLogCopy") { copyLog(); return; }
    if (b.id === "simLogCsv") { exportLog(); return; }
    if (b.hasAttribute("data-sim-tel")) say(zfCore.call("simAct", { action: "tel", arg: Number(b.getAttribute("data-sim-tel")) }));
    else if (b.hasAttribute("data-sim-ctrl")) say(zfCore.call("simAct", { action: "ctrl", arg: b.getAttribute("data-sim-ctrl") }));
    else if (b.hasAttribute("data-sim-reset")) { rev = 0; say(zfCore.call("simReset", { state: b.getAttribute("data-sim-reset") })); }
    else if (b.hasAttribute("data-sim-speed")) {
      var s = Number(b.getAttribute("data-sim-speed"));
      if (s === 0) paused = !paused; else { speed = s; paused = false; }
      refresh();
    } else if (b.hasAttribute("data-sim-act")) {
      var args = { action: b.getAttribute("data-sim-act") };
      if (b.hasAttribute("data-sim-arg")) args.arg = Number(b.getAttribute("data-sim-arg"));
      // a pump stopped while the engine turns asks for a second tap within 4 s
      say(twoTap(args, args.action + (args.arg || ""), 4000));
    }
  });
  $("simUnit").addEventListener("change", function () { drawn.simJobList = null; maintenance(); });

  zfOnShow("*", evaluate);
  document.addEventListener("visibilitychange", evaluate);
  evaluate();

  Object.assign(window, { zfSimRefresh: function () { begin(); refresh(); } });
})();
