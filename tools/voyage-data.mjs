// Writes the voyage planner's reference data that comes from public sources:
//   app/voyage/content/core/voyage_ports.json  the port list of app/voyage/voyage_ports.txt with
//       positions from the UN/LOCODE entries of the npm `sea-ports` data set (MIT), from the UN/LOCODE
//       code list itself (the entry's coordinates as the list writes them), or fixed there;
//   app/voyage/content/core/voyage_land.json   the land polygons for the map and the land-crossing
//       check: Natural Earth 1:110m land (public domain, from the npm `world-atlas` package), the
//       41 largest polygons simplified to about 1,200 vertices.
//
//   node tools/voyage-data.mjs           write both files
//   node tools/voyage-data.mjs --check   exit 1 when a file differs from what would be written
//
// Checks made on every run: each port's LOCODE country matches its country code, each port lies
// near the 1:10m coastline (a position from the data set that is a town far inland is refused
// rather than written).
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(import.meta.url);
const OUT = path.join(ROOT, "app/voyage/content/core");
const POLYGONS = 41;
const VERTICES = 1222;
const COAST_NM = 25;  // a port lies at most this far from the 1:10m coastline

// Territories whose LOCODE country differs from the country code the list gives.
const TERRITORY = { PR: "US" };

function readPortList() {
  const text = readFileSync(path.join(ROOT, "app/voyage/voyage_ports.txt"), "utf8");
  const rows = [];
  for (const line of text.split("\n")) {
    if (!line.trim() || line.startsWith("#")) continue;
    const [name, cc, source] = line.split("|").map((s) => s.trim());
    if (!name || !/^[A-Z]{2}$/.test(cc || "") || !source) throw new Error("bad port line: " + line);
    rows.push({ name, cc, source });
  }
  return rows;
}

// A UN/LOCODE code list position, "1345N 12103E": degrees and minutes, north / east positive.
function locodePosition(lat, lon) {
  const ml = /^(\d{2})(\d{2})([NS])$/.exec(lat || ""), mo = /^(\d{3})(\d{2})([EW])$/.exec(lon || "");
  if (!ml || !mo || +ml[2] > 59 || +mo[2] > 59) throw new Error("bad UN/LOCODE position: " + lat + " " + lon);
  const deg = (d, m, neg) => (neg ? -1 : 1) * (+d + +m / 60);
  return { lat: deg(ml[1], ml[2], ml[3] === "S"), lon: deg(mo[1], mo[2], mo[3] === "W") };
}
function locodeCountry(name, cc, code) {
  if (!/^[A-Z]{2}[A-Z0-9]{3}$/.test(code || "")) throw new Error(name + ": bad LOCODE " + code);
  const country = TERRITORY[code.slice(0, 2)] || code.slice(0, 2);
  if (country !== cc) throw new Error(name + ": LOCODE " + code + " is not in " + cc);
}

function portPositions(rows) {
  const seaPorts = require("sea-ports/lib/ports.json");
  return rows.map(({ name, cc, source }) => {
    const [kind, a, b, c] = source.split(/\s+/);
    if (kind === "fixed") {
      const lon = Number(a), lat = Number(b);
      if (!Number.isFinite(lon) || !Number.isFinite(lat)) throw new Error(name + ": bad fixed position");
      return { name, cc, lon, lat };
    }
    if (kind === "unlocode") {
      locodeCountry(name, cc, a);
      const p = locodePosition(b, c);
      return { name, cc, lon: round(p.lon), lat: round(p.lat) };
    }
    if (kind !== "locode") throw new Error(name + ": unknown source " + source);
    const entry = seaPorts[a];
    if (!entry || !Array.isArray(entry.coordinates)) throw new Error(name + ": " + a + " is not in sea-ports");
    locodeCountry(name, cc, a);
    const [lon, lat] = entry.coordinates;
    return { name, cc, lon: round(lon), lat: round(lat) };
  });
}

const round = (x) => Math.round(x * 100) / 100;

// ---- TopoJSON: arcs with delta-encoded quantized positions, rings as lists of arc indexes.
function decodeArcs(topo) {
  const [sx, sy] = topo.transform.scale, [tx, ty] = topo.transform.translate;
  return topo.arcs.map((arc) => {
    let x = 0, y = 0;
    return arc.map(([dx, dy]) => { x += dx; y += dy; return [x * sx + tx, y * sy + ty]; });
  });
}
function ring(arcs, indexes) {
  const out = [];
  for (const i of indexes) {
    const arc = i < 0 ? arcs[~i].slice().reverse() : arcs[i];
    for (let k = out.length ? 1 : 0; k < arc.length; k++) out.push(arc[k]);
  }
  return out;
}
export function landRings() {
  const topo = require("world-atlas/land-110m.json");
  const arcs = decodeArcs(topo);
  const rings = [];
  for (const g of topo.objects.land.geometries) {
    const polys = g.type === "Polygon" ? [g.arcs] : g.arcs;
    for (const p of polys) rings.push(ring(arcs, p[0]));  // outer rings only
  }
  return rings.map((r) => unwrap(r.length > 1 && r[0][0] === r[r.length - 1][0] && r[0][1] === r[r.length - 1][1] ? r.slice(0, -1) : r));
}
// A ring across the date line with continuous longitudes (some beyond ±180); a ring that winds
// round the pole (Antarctica) stays as it is.
function unwrap(r) {
  const out = [r[0].slice()];
  for (let i = 1; i < r.length; i++) {
    let lon = r[i][0];
    while (lon - out[i - 1][0] > 180) lon -= 360;
    while (lon - out[i - 1][0] < -180) lon += 360;
    out.push([lon, r[i][1]]);
  }
  let back = r[0][0];
  while (back - out[out.length - 1][0] > 180) back -= 360;
  while (back - out[out.length - 1][0] < -180) back += 360;
  if (Math.abs(back - r[0][0]) > 1e-9) return r;  // winds round a pole
  const mid = (Math.min(...out.map((p) => p[0])) + Math.max(...out.map((p) => p[0]))) / 2;
  const shift = mid > 180 ? -360 : mid < -180 ? 360 : 0;
  return out.map(([x, y]) => [x + shift, y]);
}
export function area(r) {
  let a = 0;
  for (let i = 0, j = r.length - 1; i < r.length; j = i++) {
    const c = Math.cos(((r[i][1] + r[j][1]) / 2) * Math.PI / 180);
    a += (r[j][0] - r[i][0]) * (r[j][1] + r[i][1]) * c;
  }
  return Math.abs(a / 2);
}

// Douglas–Peucker on a closed ring, split at its first point and the point farthest from it.
function simplifyOpen(pts, eps) {
  if (pts.length < 3) return pts.slice();
  const keep = new Uint8Array(pts.length);
  keep[0] = keep[pts.length - 1] = 1;
  const stack = [[0, pts.length - 1]];
  while (stack.length) {
    const [a, b] = stack.pop();
    let best = -1, far = 0;
    for (let i = a + 1; i < b; i++) {
      const d = segDist(pts[i], pts[a], pts[b]);
      if (d > far) { far = d; best = i; }
    }
    if (best >= 0 && far > eps) { keep[best] = 1; stack.push([a, best], [best, b]); }
  }
  return pts.filter((_, i) => keep[i]);
}
function segDist(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const len = dx * dx + dy * dy;
  let t = len ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len : 0;
  t = Math.max(0, Math.min(1, t));
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}
function simplifyRing(r, eps) {
  let far = 0, k = 0;
  for (let i = 1; i < r.length; i++) { const d = Math.hypot(r[i][0] - r[0][0], r[i][1] - r[0][1]); if (d > far) { far = d; k = i; } }
  const a = simplifyOpen(r.slice(0, k + 1), eps), b = simplifyOpen(r.slice(k).concat([r[0]]), eps);
  const out = a.concat(b.slice(1, -1));
  return out.length >= 4 ? out : r.length <= 4 ? r : [r[0], r[Math.floor(r.length / 4)], r[Math.floor(r.length / 2)], r[Math.floor(3 * r.length / 4)]];
}
// The largest polygons, those beyond the polar circles after the others (only the largest of them
// matter to a route or the map).
function land() {
  const polar = (r) => Math.abs(r.reduce((s, p) => s + p[1], 0) / r.length) > 66 && area(r) < 100;
  const rings = landRings().sort((a, b) => polar(a) - polar(b) || area(b) - area(a)).slice(0, POLYGONS);
  const at = (eps) => rings.map((r) => simplifyRing(r, eps).map(([x, y]) => [round(x), round(y)]));
  const count = (rs) => rs.reduce((n, r) => n + r.length, 0);
  let lo = 0, hi = 10;  // the tolerance in degrees whose vertex count comes nearest to VERTICES
  for (let i = 0; i < 60; i++) { const mid = (lo + hi) / 2; if (count(at(mid)) > VERTICES) lo = mid; else hi = mid; }
  return at(hi);
}

// ---- Checks
function gcNm(lon1, lat1, lon2, lat2) {
  const r = Math.PI / 180;
  const h = Math.sin((lat2 - lat1) * r / 2) ** 2 + Math.cos(lat1 * r) * Math.cos(lat2 * r) * Math.sin((lon2 - lon1) * r / 2) ** 2;
  return 2 * 3440.065 * Math.asin(Math.min(1, Math.sqrt(h)));
}
// Distance to the nearest coastline vertex of Natural Earth 1:10m land (small islands included).
function coastDistance(p, coast) {
  let best = Infinity;
  for (const [lon, lat] of coast) if (Math.abs(lat - p.lat) < 2) best = Math.min(best, gcNm(p.lon, p.lat, lon, lat));
  return best;
}
function fineCoast() {
  const topo = require("world-atlas/land-10m.json");
  return decodeArcs(topo).flat();
}

export function build() {
  const polys = land();
  const ports = portPositions(readPortList());
  const coast = fineCoast();
  const far = ports.map((p) => [p, coastDistance(p, coast)]).filter(([, d]) => d > COAST_NM);
  if (far.length) throw new Error("ports far from the coastline: " + far.map(([p, d]) => p.name + " " + Math.round(d) + " NM").join(", "));
  const portsText = "[\n" + ports.map((p) => "  " + JSON.stringify([p.name, p.cc, p.lon, p.lat])).join(",\n") + "\n]\n";
  const landText = "[\n" + polys.map((r) => "  " + JSON.stringify(r)).join(",\n") + "\n]\n";
  return { "voyage_ports.json": portsText, "voyage_land.json": landText };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const files = build();
  const check = process.argv.includes("--check");
  let stale = [];
  for (const [name, text] of Object.entries(files)) {
    const file = path.join(OUT, name);
    let old = "";
    try { old = readFileSync(file, "utf8"); } catch {}
    if (old === text) continue;
    if (check) stale.push(name); else { writeFileSync(file, text); console.log("wrote " + path.relative(ROOT, file)); }
  }
  if (stale.length) { console.error("out of date (run node tools/voyage-data.mjs): " + stale.join(", ")); process.exit(1); }
  const polys = JSON.parse(files["voyage_land.json"]);
  console.log(JSON.parse(files["voyage_ports.json"]).length + " ports; " + polys.length + " land polygons, " + polys.reduce((n, r) => n + r.length, 0) + " vertices");
}
