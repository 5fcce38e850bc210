// Loading each page's sample and restoring the user's data with Clear (dialogs answered yes at
// once): the slowest page of each, the time from the tap until the page is stored and laid out
// (the layout forced at the notice, so that work a page leaves to its next frame counts too).
export default async function ({ browser, openApp, median }) {
  const { context, page } = await openApp(browser);
  const r = await page.evaluate(async () => {
    window.zfConfirm = () => Promise.resolve(true);
    window.zfAsk = () => Promise.resolve(true);
    // Done when the page says so (the notice after the sample or the restore), or, for a Clear
    // that says nothing, when the call returns.
    let said = null;
    window.zfToast = () => { if (said) said(); };
    const laidOut = () => { void document.body.offsetHeight; return performance.now(); };
    const run = (fn) => new Promise((resolve) => {
      let end = 0;
      said = () => { end = end || laidOut(); };
      const a = performance.now();
      fn();
      const sync = laidOut();
      setTimeout(() => resolve((end || sync) - a), 150);
    });
    // Every page with a sample; the history page's sample is the engine page's, entered in the
    // history.
    const pages = Object.keys(ZF_SAMPLES).filter((id) => id !== "history");
    const out = {};
    for (const id of pages) {
      const load = [], clear = [];
      for (let i = 0; i < 5; i++) {
        load.push(await run(() => zfSample(id)));
        clear.push(await run(() => zfPageClear(id)));
      }
      out[id] = { load, clear };
    }
    return out;
  });
  await context.close();
  const sorted = (k) => Object.entries(r).map(([id, v]) => [id, median(v[k])]).sort((a, b) => b[1] - a[1]);
  const load = sorted("load"), clear = sorted("clear");
  const next = (list) => list.slice(1, 3).map(([id, ms]) => `${id} ${ms.toFixed(1)}`).join(", ");
  return [
    { name: "sample: load a page's sample (slowest page)", value: load[0][1].toFixed(1), unit: "ms",
      note: `${load[0][0]}; then ${next(load)}; ${load.length} pages; target < 50 ms` },
    { name: "sample: Clear restores the user's data (slowest page)", value: clear[0][1].toFixed(1), unit: "ms",
      note: `${clear[0][0]}; then ${next(clear)}; target < 50 ms` },
  ];
}
