// Loading each page's sample and restoring the user's data with Clear (dialogs answered yes at
// once): the slowest page of each, the time from the tap until the page is drawn and stored.
export default async function ({ browser, openApp, median }) {
  const { context, page } = await openApp(browser);
  const r = await page.evaluate(async () => {
    window.zfConfirm = () => Promise.resolve(true);
    window.zfAsk = () => Promise.resolve(true);
    const pages = ["noon", "orb", "fuelan", "lubean", "fuel", "tanks", "cii", "discharge", "refrig", "perf", "ffind", "trouble", "makerlib"];
    const out = {};
    for (const id of pages) {
      const load = [], clear = [];
      for (let i = 0; i < 5; i++) {
        let a = performance.now();
        await zfSample(id);
        load.push(performance.now() - a);
        a = performance.now();
        await zfPageClear(id);
        clear.push(performance.now() - a);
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
