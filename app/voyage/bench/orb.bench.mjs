// The oil record book's log of 5,000 entries drawn with its page numbers: storage read and checked
// by the core's loader, the core's list with the book pages, and the list put on the page; as at
// the page's start (a stored text the core has not checked yet) and read again unchanged.
export default async function ({ browser, openApp, median }) {
  const log = Array.from({ length: 5000 }, (_, i) => ({
    id: "o" + i.toString(36), date: "2026-12-20", op: "c123", title: "Sludge burned in incinerator", created: i,
    sign: "signed: (J. Sample, 2nd Engineer) 20-DEC-2026",
    entries: [{ date: "2026-12-20", code: "C", lines: [["12.3", "2.4 m3 sludge from Sludge Tank (P), 3.8 m3 retained"], ["", "incinerated for 6 hours"]] }],
  }));
  const setup = { ship: "MV BENCH", imo: "", officer: "A", rank: "2nd Engineer", p0: 1, lpp: 30, s31: [{ n: "Sludge Tank (P)", cap: 15, cur: 5 }], b33: [], fo: [], lo: [] };
  const { context, page } = await openApp(browser, {
    hash: "orb", storage: { zefra_engine_orb_setup_v1: JSON.stringify(setup), zefra_engine_orb_log_v1: JSON.stringify(log) },
  });
  const [fresh, times, check] = await page.evaluate(() => {
    const key = "zefra_engine_orb_log_v1", text = localStorage.getItem(key);
    const first = [], out = [], loader = [];
    // Each time another text (the same list with a space more or less at its end).
    for (let i = 0; i < 15; i++) {
      localStorage.setItem(key, i % 2 ? text : text + " ");
      const t0 = performance.now(); zfOrbReload(); document.body.offsetHeight; first.push(performance.now() - t0);
    }
    localStorage.setItem(key, text);
    for (let i = 0; i < 15; i++) { const t0 = performance.now(); zfOrbReload(); document.body.offsetHeight; out.push(performance.now() - t0); }
    for (let i = 0; i < 15; i++) { const t0 = performance.now(); zfCore.callText("orbLoad", i % 2 ? text : text + " "); loader.push(performance.now() - t0); }
    return [first, out, loader];
  });
  const count = await page.textContent("#orbLogCount");
  await context.close();
  return [
    { name: "ORB log of 5,000 entries drawn with page numbers, median", value: median(fresh).toFixed(1), unit: "ms", note: count + "; target under 50 ms; storage read and checked, the list drawn" },
    { name: "ORB log of 5,000 entries read again unchanged and drawn, median", value: median(times).toFixed(1), unit: "ms", note: "the text the core checked last is not checked again" },
    { name: "ORB stored log of 5,000 entries checked by the loader, median", value: median(check).toFixed(1), unit: "ms", note: "part of the first figure: the stored text handed to the core and checked item by item" },
  ];
}
