// The table import as an engineer uses it: a booklet file chosen in the import card, the tanks
// found compared cell by cell with the tables the test booklets were made from, one tank reviewed
// in the editor and saved; the reader's refusals; no request of any kind.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch, openApp } from "../../../tools/test/browser.mjs";

const FIX = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
const truth = (name) => JSON.parse(readFileSync(path.join(FIX, name + ".json"), "utf8"));
let browser, tmp;
before(async () => { browser = await launch(); tmp = mkdtempSync(path.join(tmpdir(), "zf-import-")); });
after(async () => { await browser?.close(); rmSync(tmp, { recursive: true, force: true }); });

// Opens the import card and picks a file through the file chooser, as the user does.
async function importFile(page, file) {
  if (await page.locator("#tiCard").isHidden()) await page.click("#tsImport");
  const chooser = page.waitForEvent("filechooser");
  await page.click("#tiChoose");
  await (await chooser).setFiles(file);
  await page.waitForFunction(() => document.querySelector("#tiResults").textContent.length > 0 && document.querySelector("#tiProgress").hidden, null, { timeout: 30000 });
  return page.textContent("#tiResults");
}
const state = (page) => page.evaluate(() => zfTankImportState());

function sameTable(got, want, label) {
  assert.deepEqual(got.trims, want.trims, label + " trims");
  assert.equal(got.rows.length, want.rows.length, label + " rows");
  want.rows.forEach((row, i) => assert.deepEqual(got.rows[i], row, `${label} row ${i} (${row[0]} cm)`));
}

test("text booklets in five layouts, a workbook and a CSV: every cell as printed, no marks, names, contents and references", async () => {
  const { context, page, errors, requests } = await openApp(browser, { hash: "tanks" });
  for (const file of ["booklet-trim.pdf", "booklet-double.pdf", "booklet-ullage.pdf", "booklet-metres.pdf", "booklet-pairs.pdf", "booklet-book.xlsx", "booklet-table.csv"]) {
    const name = file.replace(/\.\w+$/, "");
    const text = await importFile(page, path.join(FIX, file));
    assert.ok(text.startsWith("1 tank found in " + file + "."), text);
    assert.match(text, /Read OK/, name);
    const [want] = truth(name).tanks;
    const [got] = (await state(page)).tanks;
    assert.equal(got.name, want.name, name);
    assert.equal(got.type, want.type, name);
    assert.equal(got.ref, want.ref, name + " reference");
    assert.equal(got.conv, want.conv, name + " convention");
    sameTable(got, want, name);
    for (const k of ["heel", "trimC"]) {
      if (!want[k]) { assert.equal(got[k], null, name + " " + k); continue; }
      for (const m of ["rows", "cols", "vals", "su", "cu"]) assert.deepEqual(got[k][m], want[k][m], `${name} ${k} ${m}`);
    }
    assert.deepEqual(got.flags, {}, name + " marks");
  }
  assert.deepEqual(requests, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a tank reviewed in the editor and saved is marked Saved; the booklet's trim convention can be taken", async () => {
  const { context, page, errors } = await openApp(browser, { hash: "tanks" });
  let text = await importFile(page, path.join(FIX, "booklet-metres.pdf"));
  assert.match(text, /This booklet writes trim by the stern as positive \(\+\), but your settings say negative\./);
  await page.click("[data-ti-conv]");
  assert.equal(await page.textContent("#zfToast"), "Trim convention changed to match the booklet.");
  assert.equal(await page.inputValue("#tcTrimSign"), "pos");
  assert.doesNotMatch(await page.textContent("#tiResults"), /your settings say/);

  await page.click("[data-ti-review='0']");
  assert.equal(await page.textContent("#teTitle"), "Check imported tank");
  assert.equal(await page.inputValue("#teName"), "NO.2 MGO TK");
  assert.equal(await page.inputValue("#teType"), "DO");
  await page.click("#teSave");
  await page.waitForSelector(".cf-ov:not([hidden])");
  await page.click("#cfOk");
  await page.waitForFunction(() => /Saved/.test(document.querySelector("#tiResults").textContent));
  assert.match(await page.textContent("#tiResults"), /All tanks from this file are saved\./);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("zefra_engine_tanks_v1")));
  const [want] = truth("booklet-metres").tanks;
  assert.equal(stored.tanks.length, 1);
  assert.deepEqual(stored.tanks[0].rows, want.rows);
  assert.equal(stored.tanks[0]._flags, undefined);

  // The same booklet again: the name is taken, so the review opens it under a new one.
  text = await importFile(page, path.join(FIX, "booklet-metres.pdf"));
  assert.match(text, /A tank with this name is already saved/);
  await page.click("[data-ti-review='0']");
  assert.equal(await page.inputValue("#teName"), "NO.2 MGO TK (2)");
  assert.deepEqual(errors, []);
  await context.close();
});

test("files the reader refuses: old Excel, other types, a damaged PDF — each with its own message", async () => {
  const { context, page } = await openApp(browser, { hash: "tanks" });
  const cases = [
    ["table.xls", "x", "Old Excel (.xls) is not supported. In Excel: File › Save As › Excel Workbook (.xlsx) or CSV, then import again."],
    ["table.docx", "x", "This file type is not supported. Use PDF, a photo (JPG/PNG), Excel (.xlsx) or CSV."],
    ["broken.pdf", "%PDF-1.4\nnot a pdf at all", "This file could not be read — it may be damaged, empty or password-protected. Try another copy, or a clear photo of the page."],
    ["empty.csv", "no numbers here\n", /^No tank table was found in this file\./],
  ];
  for (const [name, body, want] of cases) {
    const file = path.join(tmp, name);
    writeFileSync(file, body);
    const text = await importFile(page, file);
    if (want instanceof RegExp) assert.match(text, want, name); else assert.equal(text, want, name);
  }
  await context.close();
});
