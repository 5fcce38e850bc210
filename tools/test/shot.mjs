// Screenshot of a page of the app, for looking at it: node tools/test/shot.mjs HASH OUT.png [WIDTH]
import { launch, openApp } from "./browser.mjs";
const [hash = "home", out = "/tmp/zefra.png", width = "1280"] = process.argv.slice(2);
const browser = await launch();
const { page, errors } = await openApp(browser, { hash, viewport: { width: Number(width), height: 900 } });
await page.waitForTimeout(400);
await page.screenshot({ path: out, fullPage: false });
if (errors.length) console.error(errors.join("\n"));
await browser.close();
