// Machinery records at the size of a ship's years: the maintenance register redrawn, the reading
// log filtered and charted.
function maintenanceState() {
  const equipment = [], tasks = [], history = [];
  for (let i = 0; i < 500; i++) equipment.push({ id: "e" + i, name: "Machine " + i, tag: "M" + i, location: "Engine room", hours: 1000 + i * 37 });
  for (let i = 0; i < 2000; i++) {
    tasks.push({ id: "t" + i, name: "Job " + i, equipmentId: "e" + (i % 500), interval: i % 3 ? 500 + (i % 7) * 250 : 0,
      // One job in twenty due by hours, as on a ship that keeps its PMS up to date.
      lastHours: 1000 + (i % 500) * 37 - (i % 20 ? 100 : 3000), dueDate: i % 3 ? "" : "2027-0" + (1 + (i % 9)) + "-15", months: i % 3 ? 0 : 6, responsible: "2/E" });
  }
  // Five years: every job done about once a year.
  for (let y = 0; y < 5; y++) {
    for (let i = 0; i < 2000; i++) history.push({ date: (2021 + y) + "-06-" + String(1 + (i % 28)).padStart(2, "0"), task: "Job " + i, equipment: "Machine " + (i % 500), hours: 900 + i, remarks: "Done" });
  }
  const spares = [];
  for (let i = 0; i < 200; i++) spares.push({ id: "s" + i, name: "Spare " + i, equipment: "Machine " + i, qty: 4, min: 2, location: "Store" });
  return { equipment, tasks, history, spares, readings: [] };
}

export default async function ({ browser, openApp, median }) {
  const out = [];
  {
    const { context, page } = await openApp(browser, { hash: "maintenance", storage: { zefra_engine_maintenance_v1: JSON.stringify(maintenanceState()) } });
    const t = await page.evaluate(() => {
      const reload = [], change = [];
      for (let i = 0; i < 13; i++) {
        const t0 = performance.now();
        zfMaintReload();
        document.body.offsetHeight;  // layout included
        reload.push(performance.now() - t0);
      }
      for (let i = 0; i < 13; i++) {
        const t0 = performance.now();
        adjustMaintSpare("s1", i % 2 ? -1 : 1);
        document.body.offsetHeight;
        change.push(performance.now() - t0);
      }
      return { reload, change };
    });
    out.push({ name: "maintenance, 500 equipment, 2,000 jobs, 10,000 history entries: read from storage and redrawn", value: median(t.reload.slice(3)).toFixed(2), unit: "ms", note: "median of 10, layout included" });
    out.push({ name: "maintenance, same register: a spare's + pressed, stored and redrawn", value: median(t.change.slice(3)).toFixed(2), unit: "ms", note: "median of 10, layout included" });
    await context.close();
  }
  {
    const log = [];
    for (let i = 0; i < 20000; i++) {
      const day = new Date(Date.UTC(2024, 0, 1) + Math.floor(i / 20) * 86400000).toISOString().slice(0, 10);
      log.push({ id: "rdg-" + i, date: day + "T" + String(i % 24).padStart(2, "0") + ":00", category: "Main Engine", equipment: "Engine " + (i % 10),
        parameter: "Param " + (i % 20), value: 300 + (i % 97), unit: "°C", min: 300, max: 430, notes: "" });
    }
    const { context, page } = await openApp(browser, { hash: "readings", storage: { zefra_engine_readings_v1: JSON.stringify(log) } });
    const t = await page.evaluate(() => {
      const eq = document.getElementById("readingEquipmentFilter"), par = document.getElementById("readingParameterFilter");
      const times = [];
      for (let i = 0; i < 23; i++) {
        const t0 = performance.now();
        eq.value = "Engine " + (i % 10);
        eq.dispatchEvent(new Event("change", { bubbles: true }));
        par.value = "Param " + (i % 10);
        par.dispatchEvent(new Event("change", { bubbles: true }));
        times.push(performance.now() - t0);
      }
      return times;
    });
    out.push({ name: "reading log, 20,000 readings: equipment and parameter chosen, filters rebuilt and trend charted", value: median(t.slice(3)).toFixed(2), unit: "ms", note: "median of 20, two redraws each" });
    await context.close();
  }
  return out;
}
