// The Linux twin as built, with stand-in programs on PATH (browser, xdg-open, notify-send)
// that record the arguments they were started with.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const PAGE = path.resolve(process.env.ZEFRA_PAGE || "build/ZEFRA-ENGINE.html");
const TWIN = path.join(path.dirname(PAGE), "zefra-engine");
const ROOT_SWITCH = process.getuid() === 0 ? ["--no-sandbox"] : [];

describe("zefra-engine (Linux)", () => {
  let tmp, n = 0;
  before(() => { tmp = fs.mkdtempSync(path.join(os.tmpdir(), "zf-twin-")); });
  after(() => fs.rmSync(tmp, { recursive: true, force: true }));

  // A fresh home with the given stand-ins in its own bin folder.
  function machine(programs) {
    const home = path.join(tmp, `home ${++n}`);
    const bin = path.join(home, "bin");
    fs.mkdirSync(bin, { recursive: true });
    for (const name of programs) {
      const file = path.join(bin, name);
      fs.writeFileSync(file, `#!/bin/sh\nprintf '%s\\n' "$@" > "$0.args.part" && /bin/mv "$0.args.part" "$0.args"\n`, { mode: 0o755 });
    }
    const data = path.join(home, "data");
    return {
      home, bin, data,
      page: path.join(data, "zefra-engine", "app", "ZEFRA-ENGINE.html"),
      profile: path.join(data, "zefra-engine", "profile"),
      env: { PATH: bin, HOME: home, XDG_DATA_HOME: data, DISPLAY: ":99" },
    };
  }

  const run = (env) => spawnSync(TWIN, [], { env, encoding: "utf8", timeout: 30_000 });

  async function recordOf(program, { expectNone = false } = {}) {
    const file = program + ".args";
    for (let i = 0; i < (expectNone ? 5 : 100) && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
    if (expectNone) return assert.ok(!fs.existsSync(file), `${path.basename(program)} was not started`);
    assert.ok(fs.existsSync(file), `${path.basename(program)} was started`);
    const args = fs.readFileSync(file, "utf8").replace(/\n$/, "").split("\n");
    fs.rmSync(file);
    return args;
  }

  const switches = (m) => [
    `--app=file://${m.page.replaceAll(" ", "%20")}?zfp=linux`, `--user-data-dir=${m.profile}`,
    "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--disable-features=Translate",
    "--window-size=1280,860", ...ROOT_SWITCH,
  ];

  test("installs the page once and opens it in the browser on PATH", async () => {
    const m = machine(["chromium", "google-chrome"]);
    const r = run(m.env);
    assert.equal(r.status, 0, r.stderr);
    assert.ok(fs.readFileSync(m.page).equals(fs.readFileSync(PAGE)), "installed page is the carried one");
    assert.ok(fs.statSync(m.profile).isDirectory());
    assert.deepEqual(await recordOf(path.join(m.bin, "google-chrome")), switches(m), "Chrome before Chromium");

    const first = fs.statSync(m.page);
    assert.equal(run(m.env).status, 0);
    const second = fs.statSync(m.page);
    assert.deepEqual([second.ino, second.mtimeMs], [first.ino, first.mtimeMs], "identical page left as it is");
    await recordOf(path.join(m.bin, "google-chrome"));
  });

  test("ZEFRA_BROWSER names the browser to use", async () => {
    const m = machine(["microsoft-edge"]);
    const own = path.join(m.home, "my browser");
    fs.copyFileSync(path.join(m.bin, "microsoft-edge"), own);
    fs.chmodSync(own, 0o755);
    assert.equal(run({ ...m.env, ZEFRA_BROWSER: own }).status, 0);
    assert.deepEqual(await recordOf(own), switches(m));
  });

  test("without a display it says where the page is and how it would open", async () => {
    const m = machine(["chromium"]);
    const { DISPLAY, ...env } = m.env;
    const r = run(env);
    assert.equal(r.status, 0);
    assert.match(r.stdout, /No display here/);
    assert.ok(r.stdout.includes(`installed at ${m.page}\n`), r.stdout);
    assert.ok(r.stdout.includes(`  '${path.join(m.bin, "chromium")}' '--app=file://`), r.stdout);
    assert.ok(fs.existsSync(m.page));
    await recordOf(path.join(m.bin, "chromium"), { expectNone: true });
  });

  test("without a browser xdg-open gets the page file", async () => {
    const m = machine(["xdg-open", "notify-send"]);
    assert.equal(run(m.env).status, 0);
    assert.deepEqual(await recordOf(path.join(m.bin, "xdg-open")), [m.page]);
    await recordOf(path.join(m.bin, "notify-send"), { expectNone: true });
  });

  test("failures go to standard error and a notification, and the status stays 0", async () => {
    // No browser and no xdg-open: the warning.
    const m = machine(["notify-send"]);
    let r = run(m.env);
    assert.equal(r.status, 0);
    assert.match(r.stderr, /^zefra-engine: Microsoft Edge, Google Chrome or Chromium is needed to run ZEFRA ENGINE\./);
    const warning = await recordOf(path.join(m.bin, "notify-send"));
    assert.deepEqual(warning.slice(0, 4), ["--app-name=ZEFRA ENGINE", "--urgency=normal", "--icon=dialog-warning", "ZEFRA ENGINE"]);

    // The data folder lies under a file: the app folder cannot be made; nothing is started.
    const blocker = path.join(m.home, "not a folder");
    fs.writeFileSync(blocker, "");
    fs.writeFileSync(path.join(m.bin, "chromium"), fs.readFileSync(path.join(m.bin, "notify-send")), { mode: 0o755 });
    r = run({ ...m.env, XDG_DATA_HOME: blocker });
    assert.equal(r.status, 0);
    const app = path.join(blocker, "zefra-engine", "app");
    assert.ok(r.stderr.startsWith(`zefra-engine: Could not create the app folder:\n${app}\n\nCreating the folder "${app}" failed: Not a directory.`), r.stderr);
    const error = await recordOf(path.join(m.bin, "notify-send"));
    assert.deepEqual(error.slice(1, 3), ["--urgency=critical", "--icon=dialog-error"]);
    await recordOf(path.join(m.bin, "chromium"), { expectNone: true });
  });
});
