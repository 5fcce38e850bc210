// One keystroke on the refrigeration page: every field to the core, every output area drawn, the
// fields stored.
export default async function ({ browser, openApp, median }) {
  const { context, page } = await openApp(browser, { hash: "refrig" });
  const times = await page.evaluate(() => {
    zfRefSample();
    document.getElementById("rfAp").value = "11.5";
    document.getElementById("rfAt").value = "28";
    document.getElementById("rfQp").value = "4.5";
    document.getElementById("rfQt").value = "-10";
    const out = [];
    for (let i = 0; i < 200; i++) {
      document.getElementById("rfSt").value = String(-23 - (i % 10) / 10);
      const t0 = performance.now();
      zfRefCalc();
      document.body.offsetHeight;
      out.push(performance.now() - t0);
    }
    return out;
  });
  await context.close();
  return [{ name: "Refrigeration page recomputation (one keystroke)", value: median(times).toFixed(2), unit: "ms", note: "target < 2 ms; all fields, every area, the chart, the store" }];
}
