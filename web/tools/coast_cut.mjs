// The harbour-scale coast, cut when the page is built: GSHHG's full
// resolution shoreline (Debian's gmt-gshhg-full, dumped by Debian's gmt)
// over a region, as one small file of land for each square degree that a
// shore crosses, and an index of the region's squares:
//
//   node coast_cut.mjs OUTDIR WEST/EAST/SOUTH/NORTH [GMT]
//
// (whole degrees). It writes OUTDIR/coast-index.bin and OUTDIR/coast/LAT_LON.bin
// (the square's south-west corner, e.g. coast/54_10.bin for 54-55 N,
// 10-11 E). The page (coast.js) fetches a square's file only when the map
// shows it at close scales, and the service worker keeps what was fetched.
//
// GMT stores its shorelines in bins of one degree and dumps them
// (`gmt coast -Df -M -W`) as lines cut at each bin's edges. A square's land
// is made from them here: every line is turned so that land lies on its
// left (closed rings by their level: land and islands in lakes
// anticlockwise, lakes and ponds clockwise; a line that crosses the square
// by asking `gmt select` on which side of it land lies), and the lines
// that end on the square's edge are joined along the edge, anticlockwise,
// into rings. Filled with the nonzero rule, the rings give the land; the
// edges that follow the square's border are not shore, and are not drawn
// as shore. A square with no shore is all land or all water, which the
// index says.
//
// coast-index.bin, little-endian:
//   i16 west, i16 south, u16 columns, u16 rows     the region, in degrees
//   columns x rows bytes, row by row from the south, each from the west:
//     0 water, 1 land, 2 a shore: coast/LAT_LON.bin
// coast/LAT_LON.bin, little-endian:
//   u32 rings R, u32 vertices V
//   (R + 1) x u32                   each ring's first vertex, then V
//   V x (u16 x, u16 y)              x east, y north from the corner, 65535 a degree
// A vertex so placed is within 1.7 m of GSHHG's, whose full resolution is
// good to some tens of metres.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const UNIT = 65535;
const EPS = 1e-7;

// The lines of `gmt coast -M -W`: { bin, level, pts: [[lon, lat], ...] }.
export function parseDump(text) {
  const out = [];
  let cur = null;
  for (const line of text.split('\n')) {
    if (line.startsWith('>')) {
      const m = /Bin # (\d+), Level (\d+)/.exec(line);
      cur = { bin: m ? Number(m[1]) : -1, level: m ? Number(m[2]) : 1, pts: [] };
      out.push(cur);
    } else if (cur && line.trim()) {
      const [lon, lat] = line.trim().split(/\s+/).map(Number);
      cur.pts.push([lon, lat]);
    }
  }
  return out.filter((s) => s.pts.length >= 2);
}

// Where a point of the unit square's border lies on its way round,
// anticlockwise from the south-west corner: 0 to 4 (south edge, east,
// north, west); null off the border.
export function around(u, v) {
  if (Math.abs(v) < EPS)
    return Math.min(Math.max(u, 0), 1);
  if (Math.abs(u - 1) < EPS)
    return 1 + Math.min(Math.max(v, 0), 1);
  if (Math.abs(v - 1) < EPS)
    return 2 + (1 - Math.min(Math.max(u, 0), 1));
  if (Math.abs(u) < EPS)
    return 3 + (1 - Math.min(Math.max(v, 0), 1));
  return null;
}

const CORNERS = [[1, 0], [1, 1], [0, 1], [0, 0]]; // at 1, 2, 3 and 4 (= 0) on the way round

function area(ring) {
  let a = 0;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++)
    a += (ring[j][0] - ring[i][0]) * (ring[j][1] + ring[i][1]);
  return a / 2;
}

// The rings of land of one unit square, from its lines in the square's
// own coordinates (u east, v north, 0 to 1): `closed` rings with their
// levels, `open` lines from border to border already turned land-left;
// `landBorder` whether the border is land where no line meets it (asked
// only when no line does).
export function squareRings(closed, open, landBorder) {
  const rings = [];
  for (const { level, pts } of closed) {
    const ring = pts.slice(0, -1);
    if (ring.length < 3)
      continue;
    const ccw = area(ring) > 0;
    const land = level % 2 === 1;
    rings.push(ccw === land ? ring : ring.reverse());
  }
  if (open.length === 0) {
    if (landBorder)
      rings.push([[0, 0], [1, 0], [1, 1], [0, 1]]);
    return rings;
  }
  const lines = open.map((pts) => ({ pts, from: around(...pts[0]), to: around(...pts.at(-1)), used: false }));
  for (const first of lines) {
    if (first.used)
      continue;
    const ring = [];
    let line = first;
    for (let guard = 0; guard <= lines.length; guard++) {
      line.used = true;
      ring.push(...line.pts);
      // The next line to start anticlockwise from where this one ends.
      let best = null;
      let gap = Infinity;
      for (const l of lines) {
        const d = (l.from - line.to + 4) % 4;
        if ((!l.used || l === first) && d < gap) {
          gap = d;
          best = l;
        }
      }
      // The corners passed on the way.
      for (let k = 1; k <= 4; k++) {
        const c = (Math.floor(line.to) + k) % 4 || 4;
        const d = (c - line.to + 4) % 4;
        if (d > 0 && d < gap)
          ring.push(CORNERS[c - 1]);
      }
      if (best === first || best === null)
        break;
      line = best;
    }
    if (ring.length >= 3)
      rings.push(ring);
  }
  return rings;
}

// A square's file: the rings with their vertices on the grid of 65535 a
// degree, repeated vertices left out.
export function tileBytes(rings) {
  const kept = [];
  for (const ring of rings) {
    const q = [];
    for (const [u, v] of ring) {
      const x = Math.round(Math.min(Math.max(u, 0), 1) * UNIT);
      const y = Math.round(Math.min(Math.max(v, 0), 1) * UNIT);
      if (q.length && q.at(-1)[0] === x && q.at(-1)[1] === y)
        continue;
      q.push([x, y]);
    }
    while (q.length > 1 && q[0][0] === q.at(-1)[0] && q[0][1] === q.at(-1)[1])
      q.pop();
    if (q.length >= 3)
      kept.push(q);
  }
  const V = kept.reduce((n, r) => n + r.length, 0);
  const buf = Buffer.alloc(8 + 4 * (kept.length + 1) + 4 * V);
  buf.writeUInt32LE(kept.length, 0);
  buf.writeUInt32LE(V, 4);
  let at = 8;
  let v = 0;
  for (const r of kept) {
    buf.writeUInt32LE(v, at);
    at += 4;
    v += r.length;
  }
  buf.writeUInt32LE(v, at);
  at += 4;
  for (const r of kept)
    for (const [x, y] of r) {
      buf.writeUInt16LE(x, at);
      buf.writeUInt16LE(y, at + 2);
      at += 4;
    }
  return buf;
}

// GMT writes its history (gmt.history) where it runs: in a folder of
// its own, removed at the end.
let scratchDir = null;
function scratch() {
  scratchDir ??= mkdtempSync(join(tmpdir(), 'brine-coast-'));
  return scratchDir;
}

// Points on land, by GSHHG at full resolution (lakes are water): the
// indexes of `points` ([lon, lat]) that `gmt select` keeps as dry.
function dry(gmt, points, region) {
  if (points.length === 0)
    return new Set();
  const input = points.map(([lon, lat], i) => `${lon.toFixed(9)} ${lat.toFixed(9)} ${i}`).join('\n') + '\n';
  const r = spawnSync(gmt, ['select', '-Df', '-Ns/k', `-R${region}`], { input, maxBuffer: 1 << 30, encoding: 'utf8', cwd: scratch() });
  if (r.status !== 0)
    throw new Error(`gmt select: ${r.stderr}`);
  return new Set(r.stdout.split('\n').filter((l) => l.trim()).map((l) => Number(l.trim().split(/\s+/).at(-1))));
}

// Where to ask which side of an open line is land: just left of a few of
// its legs' middles.
function probesLeft(pts) {
  const out = [];
  const n = pts.length - 1;
  for (const k of [...new Set([0, Math.floor(n / 2), n - 1])]) {
    const [ax, ay] = pts[k];
    const [bx, by] = pts[k + 1];
    const len = Math.hypot(bx - ax, by - ay);
    if (len === 0)
      continue;
    const d = Math.min(1e-5, len / 4);
    out.push([(ax + bx) / 2 - ((by - ay) / len) * d, (ay + by) / 2 + ((bx - ax) / len) * d]);
  }
  return out;
}

export function cut(out, region, gmt = 'gmt') {
  const [west, east, south, north] = region.split('/').map(Number);
  if (![west, east, south, north].every(Number.isInteger) || west >= east || south >= north)
    throw new Error(`the coast's region must be WEST/EAST/SOUTH/NORTH in whole degrees, not ${region}`);
  const dump = spawnSync(gmt, ['coast', `-R${region}`, '-Df', '-M', '-W'], { maxBuffer: 2 ** 31, encoding: 'utf8', cwd: scratch() });
  if (dump.status !== 0)
    throw new Error(`gmt coast: ${dump.stderr || dump.error}`);
  const cols = east - west;
  const rows = north - south;
  const squares = new Map(); // index -> { closed, open }
  for (const s of parseDump(dump.stdout)) {
    // The bin GMT names: rows of 360 from the north pole, columns east
    // from Greenwich.
    const lat = 89 - Math.floor(s.bin / 360);
    let lon = s.bin % 360;
    while (lon >= east)
      lon -= 360;
    while (lon < west)
      lon += 360;
    const c = lon - west;
    const r = lat - south;
    if (s.bin < 0 || c < 0 || c >= cols || r < 0 || r >= rows)
      continue;
    const pts = s.pts.map(([x, y]) => [((x - lon) % 360 + 540) % 360 - 180, y - lat]);
    const sq = squares.get(r * cols + c) ?? squares.set(r * cols + c, { lon, lat, closed: [], open: [] }).get(r * cols + c);
    const [a, b] = [pts[0], pts.at(-1)];
    if (Math.abs(a[0] - b[0]) < EPS && Math.abs(a[1] - b[1]) < EPS)
      sq.closed.push({ level: s.level, pts });
    else if (around(...a) !== null && around(...b) !== null)
      sq.open.push({ level: s.level, pts });
    else // a line that neither closes nor ends on the border: closed here
      sq.closed.push({ level: s.level, pts: [...pts, pts[0]] });
  }
  // One question to gmt select for all the squares: which side of each
  // open line is land, whether a square with no open line has land on its
  // border, or (with no line at all) is land.
  const probes = [];
  const asks = [];
  for (const [i, sq] of squares) {
    if (sq.open.length) {
      for (const line of sq.open) {
        line.probes = probesLeft(line.pts).map(([u, v]) => probes.push([sq.lon + u, sq.lat + v]) - 1);
      }
    } else {
      sq.probes = [[1e-6, 1e-6], [1 - 1e-6, 1 - 1e-6], [0.5, 1e-6]].map(([u, v]) => probes.push([sq.lon + u, sq.lat + v]) - 1);
    }
    asks.push(i);
  }
  const plain = [];
  for (let i = 0; i < cols * rows; i++) {
    if (!squares.has(i))
      plain.push([i, probes.push([west + (i % cols) + 0.5, south + Math.floor(i / cols) + 0.5]) - 1]);
  }
  const land = dry(gmt, probes, region);
  const index = Buffer.alloc(8 + cols * rows);
  index.writeInt16LE(west, 0);
  index.writeInt16LE(south, 2);
  index.writeUInt16LE(cols, 4);
  index.writeUInt16LE(rows, 6);
  for (const [i, p] of plain)
    index[8 + i] = land.has(p) ? 1 : 0;
  rmSync(join(out, 'coast'), { recursive: true, force: true });
  mkdirSync(join(out, 'coast'), { recursive: true });
  let bytes = 0;
  let files = 0;
  for (const [i, sq] of squares) {
    const majority = (ps) => ps.filter((p) => land.has(p)).length * 2 > ps.length;
    const open = sq.open.map((l) => (majority(l.probes) ? l.pts : [...l.pts].reverse()));
    const rings = squareRings(sq.closed, open, sq.probes ? majority(sq.probes) : false);
    const bin = tileBytes(rings);
    if (bin.readUInt32LE(0) === 0) {
      index[8 + i] = sq.probes && majority(sq.probes) ? 1 : 0;
      continue;
    }
    index[8 + i] = 2;
    writeFileSync(join(out, 'coast', `${sq.lat}_${sq.lon}.bin`), bin);
    bytes += bin.length;
    files++;
  }
  writeFileSync(join(out, 'coast-index.bin'), index);
  rmSync(scratch(), { recursive: true, force: true });
  scratchDir = null;
  return { files, bytes, squares: cols * rows };
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [out, region, gmt = 'gmt'] = process.argv.slice(2);
  if (!out || !region) {
    console.error('usage: node coast_cut.mjs OUTDIR WEST/EAST/SOUTH/NORTH [GMT]');
    process.exit(2);
  }
  const t0 = performance.now();
  let r;
  try {
    r = cut(out, region, gmt);
  } finally {
    if (scratchDir)
      rmSync(scratchDir, { recursive: true, force: true });
  }
  console.log(`coast: ${r.files} squares of shore of ${r.squares} in ${region}, ${(r.bytes / 1048576).toFixed(1)} MiB, ` +
    `in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
}
