// The refrigeration page through the real page: typed key by key, read back as shown.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, typeKeys, storageDump } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = "zefra_engine_refrig_v1";
const text = (page, sel) => page.locator(sel).textContent();

test("the sample reads normal, and its summary goes on the clipboard", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "refrig", permissions: ["clipboard-read", "clipboard-write"] });
  await page.click("#refrig .sample-btn");
  assert.match(await text(page, "#rfShRes"), /Evaporating temp\. \(dew\)−28\.9 °C.*Superheat5\.9 KNormal/);
  assert.match(await text(page, "#rfScRes"), /Condensing temp\. \(bubble\)36\.5 °C.*Condensing \(dew\)36\.9 °C.*Subcooling5\.5 KNormal.*Above sea water8\.5 K/);
  assert.match(await text(page, "#rfDx"), /NormalReadings look normal/);
  assert.match(await text(page, "#rfGasInfo"), /Chart range: −50 to \+65 °C \(−0\.20 to 31\.11 bar g\)\./);
  assert.equal(await page.locator("#rfPt tbody tr").count(), 21);
  assert.deepEqual(await page.evaluate(() => zfRefCalc().diagnosis), ["Readings look normal"]);

  await page.click("#rfCopy");
  await page.locator("#zfToast", { hasText: "Copied." }).waitFor();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied.split("\n")[1], "Suction 1.10 bar g → evaporating −28.9 °C; suction pipe -23 °C → superheat 5.9 K");

  await page.evaluate(() => zfPageClear("refrig"));
  assert.equal(await page.inputValue("#rfSp"), "");
  assert.match(await text(page, "#rfDx"), /Enter superheat and\/or subcooling readings/);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("numbers typed as users type them: decimal comma, PDF minus, a unit after the number, a blank", async () => {
  const { page, errors } = await openApp(browser, { hash: "refrig" });
  await typeKeys(page, "#rfSp", "1,10");
  await typeKeys(page, "#rfSt", "\u221223");
  assert.match(await text(page, "#rfShRes"), /Superheat5\.9 KNormal/);
  await typeKeys(page, "#rfSp", "1.1 bar");
  assert.match(await text(page, "#rfSp + small.zf-fieldmsg"), /Suction pressure \(bar g\).*1\.10/);
  assert.equal(await text(page, "#rfShRes"), "");
  await typeKeys(page, "#rfSp", "1.1");
  assert.equal(await page.locator("#rfSp + small.zf-fieldmsg").count(), 0);
  await typeKeys(page, "#rfSt", "");
  assert.match(await text(page, "#rfShRes"), /Superheat—Type the suction pipe temperature to get the superheat\./);
  await typeKeys(page, "#rfSp", "-0.9");  // deep vacuum
  assert.match(await text(page, "#rfShRes"), /Pressure is outside the chart range for R404A\. Check the reading and the unit\./);
  assert.deepEqual(errors, []);
});

test("the unit switch converts the pressures; refrigerant and unit come back after a reload", async () => {
  const { page, errors } = await openApp(browser, { hash: "refrig" });
  await page.selectOption("#rfGas", "R22");
  await typeKeys(page, "#rfSp", "1.10");
  await typeKeys(page, "#rfQt", "0");
  assert.match(await text(page, "#rfQRes"), /Saturation at 0\.0 °C3\.97 bar g/);
  await page.selectOption("#rfUnit", "psi");
  assert.equal(await page.inputValue("#rfSp"), "15.95");
  await page.locator("#zfToast", { hasText: "Pressures converted to psi g." }).waitFor();
  assert.equal(await text(page, "label[for=rfSp] .rf-u"), "psi g");
  assert.match(await text(page, "#rfQRes"), /Saturation at 0\.0 °C57\.5 psi g/);

  // Air check in psi: 0.4 bar above the chart at 28 °C.
  const expected = await page.evaluate(() => zfCore.call("refrigCompute", { rfGas: "R22", rfUnit: "bar", rfQt: "28" }).q);
  const bar = Number(/(\d+\.\d+) bar g/.exec(expected)[1]);
  await typeKeys(page, "#rfAt", "28");
  await typeKeys(page, "#rfAp", ((bar + 0.4) * 14.5037738).toFixed(1));
  assert.match(await text(page, "#rfAirRes"), /Air \(non-condensable gas\) is likely in the condenser\./);

  const stored = JSON.parse((await storageDump(page))[KEY]);
  assert.equal(stored.rfGas, "R22");
  assert.equal(stored.rfSp, "15.95");
  await page.reload();
  assert.equal(await page.inputValue("#rfGas"), "R22");
  assert.equal(await page.inputValue("#rfUnit"), "psi");
  assert.equal(await page.inputValue("#rfSp"), "");
  assert.match(await text(page, "#rfGasInfo"), /R22.*psi g/);
  assert.deepEqual(errors, []);
});
