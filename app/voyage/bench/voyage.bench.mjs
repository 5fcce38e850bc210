// The voyage planner's cost in Chromium: the sample route recomputed (12 points, about 1,200
// interpolated points, every ECA test), a full redraw of the map, and panning by dragging.
export default async function ({ browser, openApp, median }) {
  const { context, page } = await openApp(browser, { hash: "voyage" });
  await page.evaluate(() => zfVoyageSample());
  await page.waitForFunction(() => document.getElementById("vpDistTotal").textContent === "9,768 NM");
  const r = await page.evaluate(() => {
    const args = { state: { from: vpState.from, to: vpState.to, stops: vpState.stops }, fields: {}, now: "2026-12-20T10:00", vb: vpState.vb };
    document.querySelectorAll("#voyage input, #voyage select").forEach((el) => { if (el.id && el.type !== "file") args.fields[el.id] = el.type === "checkbox" ? el.checked : el.value; });
    const compute = [], keystroke = [], redraw = [];
    // Every other call with a stop renamed, so that the route is computed again each time; the
    // keys of what the map shows held as the page holds them (the ECA overlays drawn once, the
    // route layers again for each new route).
    const other = JSON.parse(JSON.stringify(args));
    other.state.stops[other.state.stops.length - 1].name += " ";
    const held = { ecaKey: "", mapKey: "" };
    const asPage = (a) => {
      const r = zfCore.call("vpCompute", Object.assign({}, a, held));
      if (r.ecaMap) held.ecaKey = r.ecaKey;
      if (r.map) held.mapKey = r.mapKey;
    };
    asPage(other);
    // The first calls after the page opens run the core's baseline code; the engine moves the
    // busy code to its optimising tier after some hundred calls.
    const t0 = performance.now();
    for (let k = 0; k < 40; k++) asPage(k % 2 ? other : args);
    const first = (performance.now() - t0) / 40;
    for (let k = 0; k < 200; k++) asPage(k % 2 ? other : args);
    for (let k = 0; k < 40; k++) { const t = performance.now(); asPage(k % 2 ? other : args); compute.push(performance.now() - t); }
    const shown = zfCore.call("vpCompute", args);
    const typed = Object.assign({}, args, { ecaKey: shown.ecaKey, mapKey: shown.mapKey });
    for (let k = 0; k < 40; k++) { const t = performance.now(); zfCore.call("vpCompute", typed); keystroke.push(performance.now() - t); }
    const map = document.getElementById("vpMap");
    const land = zfCore.call("vpSetup", {}).landMarkup;
    const answers = [zfCore.call("vpCompute", other), zfCore.call("vpCompute", args)];
    for (let k = 0; k < 20; k++) {
      const c = answers[k % 2];
      const t = performance.now();
      document.getElementById("vpLand").innerHTML = land;
      document.getElementById("vpEcaImo").innerHTML = c.ecaMap.imo;
      document.getElementById("vpEcaNat").innerHTML = c.ecaMap.national;
      document.getElementById("vpRouteG").innerHTML = c.map.route;
      document.getElementById("vpPts").innerHTML = c.map.points;
      map.getBBox();
      redraw.push(performance.now() - t);
    }
    return { first, compute, keystroke, redraw };
  });
  // Panning: a one-second drag in 60 steps, frames counted by the page.
  await page.locator("#vpMap").scrollIntoViewIfNeeded();
  const box = await page.locator("#vpMap").boundingBox();
  await page.evaluate(() => { window.vpFrames = []; const tick = (t) => { window.vpFrames.push(t); if (window.vpFrames.length < 400) requestAnimationFrame(tick); }; requestAnimationFrame(tick); });
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const t0 = Date.now();
  for (let i = 1; i <= 60; i++) await page.mouse.move(box.x + box.width / 2 - i * 4, box.y + box.height / 2 + (i % 2));
  await page.mouse.up();
  const seconds = (Date.now() - t0) / 1000;
  const fps = await page.evaluate((s) => {
    const f = window.vpFrames, gaps = [];
    for (let i = 1; i < f.length; i++) gaps.push(f[i] - f[i - 1]);
    gaps.sort((a, b) => a - b);
    return { frames: f.length, p95: gaps[Math.floor(gaps.length * 0.95)] || 0 };
  }, seconds);
  await context.close();
  return [
    { name: "Voyage route recomputed, sample route", value: median(r.compute).toFixed(2), unit: "ms", note: "target < 2 ms; 12 points, ~1,200 interpolated points, every ECA test, the card, the reply and the route layers, as the page asks; after 280 calls" },
    { name: "Voyage route recomputed, the first 40 calls", value: r.first.toFixed(2), unit: "ms", note: "mean; the core's baseline code, before the engine optimises it" },
    { name: "Voyage page recalculation on a keystroke", value: median(r.keystroke).toFixed(2), unit: "ms", note: "the route unchanged: the estimate, card and reply; the map layers kept" },
    { name: "Voyage map full redraw", value: median(r.redraw).toFixed(2), unit: "ms", note: "target < 8 ms; land, ECA overlays, route and points replaced from the core's markup and laid out" },
    { name: "Voyage map panning, 95th percentile frame gap", value: fps.p95.toFixed(1), unit: "ms", note: "target ≤ 16.7 ms (60 frames a second) while dragging" },
  ];
}
