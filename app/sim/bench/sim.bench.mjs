// The simulator's plant in WebAssembly in Chromium: steps per second in the states the plant
// spends its time in, and the sea reset with its settle. Each state is set up through the core's
// commands and then run for a window of steps; the time is taken around the core call.
export default async function ({ browser, openApp, median }) {
  const { context, page } = await openApp(browser, { hash: "sim" });
  const r = await page.evaluate(() => {
    const call = (name, args) => {
      const a = zfCore.call(name, args);
      if (!a.ok) throw new Error(name + ": " + a.message);
      return a;
    };
    const act = (action, arg) => call("simAct", arg === undefined ? { action, confirm: true } : { action, arg, confirm: true });
    const setups = {
      "steady NAV FULL": () => call("simReset", { state: "sea" }),
      "cold preparation": () => { call("simReset", { state: "cold" }); act("jwp"); act("pre"); act("lo", 1); act("fo", 1); act("airvalves"); },
      "blackout and restart": () => { call("simReset", { state: "sea" }); act("inject", "dgtrip"); },
      "changeover programme to HFO": () => {
        call("simReset", { state: "sea" }); act("fsel", "MGO"); call("simStep", { seconds: 3 * 3600 });
        act("coprog", "HFO"); call("simStep", { seconds: 60 });
      },
      // two minutes after twenty faults, about twenty alarms are active
      "alarm storm (20 faults, about 20 alarms active)": () => {
        call("simReset", { state: "sea" });
        for (const f of ["fv", "exv", "blowby", "tcfoul", "acfoul", "tcv", "lofilt", "lopump", "omd", "fobst", "visc",
          "airleak", "comp", "fpstick", "purbowl", "purheat", "blrflame", "blrfwp", "edgfail", "hull"]) act("inject", f);
        call("simStep", { seconds: 130 });
      },
    };
    const windows = { "alarm storm (20 faults, about 20 alarms active)": 300 };
    const out = {};
    for (const [name, setup] of Object.entries(setups)) {
      const per = [];
      const steps = windows[name] || 3000;
      for (let k = 0; k < 5; k++) {
        setup();
        const t0 = performance.now();
        call("simStep", { steps });
        per.push((performance.now() - t0) * 1000 / steps);
      }
      out[name] = per;
    }
    // the crankcase inspection's 28,800 s jump of the plant clock
    const jump = [];
    for (let k = 0; k < 5; k++) {
      call("simReset", { state: "ready" }); act("tg"); act("msv"); call("simStep", { seconds: 1200 });
      const t0 = performance.now();
      call("simAct", { action: "job", arg: "minsp" });
      jump.push(performance.now() - t0);
    }
    out.jump = jump;
    const reset = [];
    for (let k = 0; k < 5; k++) {
      const t0 = performance.now();
      call("simReset", { state: "sea" });
      reset.push(performance.now() - t0);
    }
    out.reset = reset;
    return out;
  });
  await context.close();
  const rows = [];
  for (const [name, per] of Object.entries(r)) {
    if (name === "reset" || name === "jump") continue;
    const us = median(per);
    rows.push({ name: "Simulator step in WebAssembly, " + name, value: us.toFixed(2), unit: "µs",
      note: Math.round(100000 / us) + " × real time; target ≤ 100 µs (1,000 × real time), aim ≤ 5 µs outside the programme" });
  }
  rows.push({ name: "Simulator sea reset with its 400 s settle, WebAssembly", value: median(r.reset).toFixed(1), unit: "ms", note: "target < 50 ms" });
  rows.push({ name: "Simulator 28,800 s maintenance time jump, WebAssembly (through simAct)", value: median(r.jump).toFixed(3), unit: "ms", note: "target < 1 ms" });
  return rows;
}
