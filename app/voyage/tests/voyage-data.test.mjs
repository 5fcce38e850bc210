// The voyage planner's packed port and land data is what the build tool makes from its public
// sources: a hand edit of the packed files, or a change of the port list not carried over, fails.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";

test("the packed ports and land polygons match their sources", () => {
  const run = spawnSync(process.execPath, ["tools/voyage-data.mjs", "--check"], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /^182 ports; 41 land polygons, 12\d\d vertices/);
});
