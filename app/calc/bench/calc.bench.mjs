// The cost of the page's volume correction and of one calculator press in Chromium.
export default async function ({ browser, openApp, median }) {
  const { context, page } = await openApp(browser, { hash: "fuel" });
  const r = await page.evaluate(() => {
    const N = 200000, ROUNDS = 7;
    const per = (fn, n) => { const t0 = performance.now(); fn(n); return (performance.now() - t0) / n * 1000; };
    let sink = 0;
    const direct = (n) => { for (let i = 0; i < n; i++) sink += vcf54B(820 + (i % 255), -10 + (i % 160)).vcf; };
    const json = (n) => { for (let i = 0; i < n; i++) sink += zfCore.call("vcf54B", { density: 820 + (i % 255), temperature: -10 + (i % 160) }).vcf; };
    direct(20000); json(5000);
    const d = [], j = [];
    for (let k = 0; k < ROUNDS; k++) { d.push(per(direct, N)); j.push(per(json, N / 10)); }
    document.getElementById("bqVol").value = "850";
    document.getElementById("bqTemp").value = "45";
    document.getElementById("bqDens").value = "988.5";
    const press = [];
    for (let k = 0; k < 200; k++) { const t0 = performance.now(); calcBunkerQty(); press.push(performance.now() - t0); }
    return { d, j, press, sink };
  });
  await context.close();
  return [
    { name: "vcf54B in the page (direct core export)", value: median(r.d).toFixed(3), unit: "µs", note: "target < 5 µs; median of 7 × 200,000 calls" },
    { name: "vcf54B through zfCore.call (JSON)", value: median(r.j).toFixed(2), unit: "µs", note: "the path the direct export avoids" },
    { name: "Bunker quantity card press", value: median(r.press).toFixed(3), unit: "ms", note: "read fields, core, result box, history entry" },
  ];
}
