// The report generator as an engineer writes a report: the sample, typing, templates, the
// draft over a reload, the printable document, copy and download.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openApp, storageDump, typeKeys } from "../../../tools/test/browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = "zefra_engine_report_draft_v1";
const draft = async (page) => JSON.parse((await storageDump(page))[KEY] || "null");
const preview = (page) => page.inputValue("#rgPreview");
async function printed(page) {
  await page.evaluate(() => zfRgPrint());
  await page.locator(".rp-ov:not([hidden])").waitFor();
  const doc = await page.locator("#rpFrame").evaluate((f) => f.srcdoc);
  await page.click("#rpClose");
  return doc;
}

test("the sample: a defect report drafted, switched to another template, printed, cleared", async () => {
  const { page, errors, requests } = await openApp(browser, { hash: "reports" });
  await page.evaluate(() => zfSample("reports"));
  const text = await preview(page);
  assert.ok(text.startsWith("ZEFRA ENGINE — MACHINERY DEFECT REPORT\n" + "=".repeat(58) + "\nVessel: MV SAMPLE STAR\n"));
  assert.match(text, /\n4\. CURRENT STATUS\nRectified and tested\n/);
  assert.equal((await draft(page)).rgTag, "A/E-2");

  await page.selectOption("#rgType", "maintenance");
  assert.equal(await page.textContent("#rgDetailsLabel"), "Work scope / reason for maintenance");
  assert.ok((await preview(page)).startsWith("ZEFRA ENGINE — MAINTENANCE / WORK DONE REPORT\n"));
  assert.match(await preview(page), /At 0945 LT high exhaust gas temperature alarm/, "the texts typed stay");

  const doc = await printed(page);
  assert.match(doc, /<h1>MAINTENANCE \/ WORK DONE REPORT<\/h1><small>MV SAMPLE STAR<\/small>/);
  assert.equal((doc.match(/<div><b>/g) || []).length, 7);
  assert.equal((doc.match(/<h2>/g) || []).length, 5);

  await page.evaluate(() => { rgClear(); });
  await page.locator(".cf-ov:not([hidden])").waitFor();
  await page.click("#cfOk");
  await page.waitForFunction(() => /Vessel: Not provided/.test(document.getElementById("rgPreview").value));
  assert.equal(await page.inputValue("#rgType"), "maintenance");
  assert.equal(await page.inputValue("#rgStatus"), "Under investigation");
  const [dl] = await Promise.all([page.waitForEvent("download"), page.evaluate(() => rgDownload())]);
  assert.equal(dl.suggestedFilename(), "ZEFRA-ENGINE-Report-Draft.txt");
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
});

test("typed texts: a hostile vessel name is escaped in the report, an own heading prints, the draft survives a reload", async () => {
  const { page, errors } = await openApp(browser, { hash: "reports" });
  await typeKeys(page, "#rgVessel", "MV <img src=x onerror=alert(1)>");
  await typeKeys(page, "#rgDetails", "Noise at the turbocharger.");
  await page.locator("#rgDetails").press("Enter");
  await page.keyboard.type("6. EXTRA NOTES");
  await page.keyboard.press("Enter");
  await page.keyboard.type("Filter changed.");
  await page.fill("#rgTime", "10:30");
  const doc = await printed(page);
  assert.ok(!doc.includes("<img src=x"), "no markup from the form reaches the report");
  assert.match(doc, /<small>MV &lt;img src=x onerror=alert\(1\)&gt;<\/small>/);
  assert.match(doc, /<h2>EXTRA NOTES<\/h2><p class="rg-p">Filter changed\.<\/p>/);
  assert.match(doc, /<div><b>Time<\/b>10:30<\/div>/);

  // A hand edit of the preview stays until a field changes.
  await page.fill("#rgPreview", "ZEFRA ENGINE — MY OWN TITLE\nBody line");
  assert.match(await printed(page), /<h1>MY OWN TITLE<\/h1>/);
  await page.reload();
  assert.equal(await page.inputValue("#rgVessel"), "MV <img src=x onerror=alert(1)>");
  assert.match(await preview(page), /\n6\. EXTRA NOTES\nFilter changed\.\n/);
  assert.deepEqual(errors, []);
});

test("a stored draft that is not a draft is ignored without a message and replaced by the next one", async () => {
  const { page, errors } = await openApp(browser, { hash: "reports", storage: { [KEY]: "Plain text draft\nline two" } });
  assert.match(await preview(page), /^ZEFRA ENGINE — MACHINERY DEFECT REPORT\n/);
  assert.equal(await page.isHidden("#zfAlert"), true);
  await typeKeys(page, "#rgVessel", "MV A");
  assert.equal((await draft(page)).rgVessel, "MV A");
  assert.deepEqual(errors, []);
});
