// Loading each page's sample and restoring the user's data with Clear (dialogs answered yes at
// once): the slowest page of each, the time from the tap until the page is drawn and stored.
export default async function ({ browser, openApp, median }) {
  const { context, page } = await openApp(browser);
  const r = await page.evaluate(async () => {
    window.zfConfirm = () => Promise.resolve(true);
    window.zfAsk = () => Promise.resolve(true);
    // Done when the page says so (the notice after the sample or the restore), or, for a Clear
    // that says nothing, when the call returns.
    let said = null;
    window.zfToast = () => { if (said) said(); };
    const run = (fn) => new Promise((resolve) => {
      let end = 0;
      said = () => { end = end || performance.now(); };
      const a = performance.now();
      fn();
      const sync = performance.now();
      setTimeout(() => resolve((end || sync) - a), 150);
    });
    const pages = ["noon", "orb", "fuelan", "lubean", "fuel", "tanks", "cii", "discharge", "refrig", "perf", "ffind", "trouble", "makerlib"];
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
  const worst = (k) => Object.entries(r).map(([id, v]) => [id, median(v[k])]).sort((a, b) => b[1] - a[1])[0];
  const [loadId, load] = worst("load"), [clearId, clear] = worst("clear");
  return [
    { name: "sample: load a page's sample (slowest page)", value: load.toFixed(1), unit: "ms", note: `${loadId}; target < 50 ms` },
    { name: "sample: Clear restores the user's data (slowest page)", value: clear.toFixed(1), unit: "ms", note: `${clearId}; target < 50 ms` },
  ];
}
