// The close-scale coast: the rings of land the build makes of GMT's
// lines in a square (a table of shapes, each looked at by points that
// must be land or water), the square's file as the page reads it, and the
// squares of the built page against GSHHG itself (gmt select), at points
// spread over them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { squareRings, tileBytes, around, UNIT } from '../../../web/tools/coast_cut.mjs';
import { coastSquareOf, coastIndexOf, WATER, LAND, SHORE } from '../../../web/src/page/map/coast_squares.js';

// Land where the rings wind round a point (the nonzero rule, as the page
// fills them).
function winding(rings, x, y) {
  let w = 0;
  for (const r of rings) {
    for (let i = 0, j = r.length - 1; i < r.length; j = i++) {
      const [xi, yi] = r[i];
      const [xj, yj] = r[j];
      const side = (xi - xj) * (y - yj) - (x - xj) * (yi - yj);
      if (yj <= y && yi > y && side > 0)
        w++;
      else if (yj > y && yi <= y && side < 0)
        w--;
    }
  }
  return w;
}

const island = [[0.4, 0.4], [0.4, 0.6], [0.6, 0.6], [0.6, 0.4], [0.4, 0.4]]; // clockwise
const inner = [[0.45, 0.45], [0.55, 0.45], [0.55, 0.55], [0.45, 0.55], [0.45, 0.45]]; // anticlockwise

// Each shape: the closed rings (level, points), the open lines (land on
// their left), whether the border is land, and points that must be land
// and water.
const SHAPES = [
  { what: 'a shore from south to north, land west', open: [[[0.5, 0], [0.5, 1]]], land: [[0.25, 0.5], [0.05, 0.95]], water: [[0.75, 0.5], [0.95, 0.05]] },
  { what: 'a shore from north to south, land east', open: [[[0.5, 1], [0.5, 0]]], land: [[0.75, 0.5], [0.95, 0.95]], water: [[0.25, 0.5], [0.05, 0.05]] },
  { what: 'a strait between two shores', open: [[[0.3, 0], [0.3, 1]], [[0.7, 1], [0.7, 0]]], land: [[0.1, 0.5], [0.9, 0.5]], water: [[0.5, 0.5], [0.5, 0.01]] },
  { what: 'a bay from the south edge', open: [[[0.2, 0], [0.5, 0.5], [0.8, 0]]], land: [[0.5, 0.9], [0.05, 0.05], [0.95, 0.05]], water: [[0.5, 0.1]] },
  { what: 'a cape into the square from the west edge', open: [[[0, 0.3], [0.5, 0.5], [0, 0.7]]], land: [[0.2, 0.5]], water: [[0.6, 0.5], [0.1, 0.9], [0.1, 0.1]] },
  { what: 'a shore across a corner, land in the corner', open: [[[0.8, 1], [1, 0.8]]], land: [[0.95, 0.95]], water: [[0.5, 0.5], [0.05, 0.05]] },
  { what: 'a shore across a corner, the sea in the corner', open: [[[1, 0.8], [0.8, 1]]], land: [[0.5, 0.5], [0.05, 0.05]], water: [[0.95, 0.95]] },
  { what: 'an island in the sea, drawn either way round', closed: [{ level: 1, pts: island }], land: [[0.5, 0.5]], water: [[0.2, 0.2]] },
  { what: 'an island anticlockwise', closed: [{ level: 1, pts: [...island].reverse() }], land: [[0.5, 0.5]], water: [[0.2, 0.2]] },
  { what: 'a lake in land', closed: [{ level: 2, pts: inner }], border: true, land: [[0.2, 0.2]], water: [[0.5, 0.5]] },
  { what: 'an island in a lake in land', closed: [{ level: 2, pts: island }, { level: 3, pts: inner }], border: true, land: [[0.2, 0.2], [0.5, 0.5]], water: [[0.42, 0.5]] },
  { what: 'an island off a shore', open: [[[0.2, 0], [0.2, 1]]], closed: [{ level: 1, pts: island }], land: [[0.1, 0.5], [0.5, 0.5]], water: [[0.3, 0.5], [0.8, 0.8]] },
  { what: 'no shore, all land', border: true, land: [[0.5, 0.5], [0.01, 0.99]], water: [] },
  { what: 'no shore, all water', land: [], water: [[0.5, 0.5]] },
];

test('rings of land of a square, from its closed rings and its lines from border to border', () => {
  for (const s of SHAPES) {
    const rings = squareRings(s.closed ?? [], s.open ?? [], s.border ?? false);
    for (const p of s.land)
      assert.ok(winding(rings, ...p) !== 0, `${s.what}: ${p} is land`);
    for (const p of s.water)
      assert.equal(winding(rings, ...p), 0, `${s.what}: ${p} is water`);
  }
});

test('the way round the border: anticlockwise from the south-west corner, null inside', () => {
  const cases = [[[0, 0], 0], [[0.5, 0], 0.5], [[1, 0.25], 1.25], [[1, 1], 2], [[0.25, 1], 2.75], [[0, 0.5], 3.5], [[0.5, 0.5], null]];
  for (const [[u, v], t] of cases)
    assert.equal(around(u, v), t, `${u},${v}`);
});

test('a square\'s file read back: its rings, Mercator positions, the vertices on each edge', () => {
  const rings = squareRings([], [[[0.5, 0], [0.5, 1]]], false);
  const sq = coastSquareOf(tileBytes(rings).buffer.slice(0), 54, 10);
  assert.equal(sq.count, 1);
  assert.equal(sq.ringAt[1], 4);
  const lons = [];
  for (let v = 0; v < 4; v++)
    lons.push(Math.round((sq.xy[2 * v] * 360 - 180) * 1e4) / 1e4);
  assert.deepEqual(lons, [10.5, 10.5, 10, 10]);
  // (10.5, 54) on the south edge, (10.5, 55) on the north, then the
  // north-west and south-west corners.
  assert.deepEqual([...sq.border], [4, 8, 1 | 8, 1 | 4]);
  const lat = (y) => (Math.atan(Math.sinh(Math.PI * (1 - 2 * y))) * 180) / Math.PI;
  assert.ok(Math.abs(lat(sq.xy[3]) - 55) < 1e-4 && Math.abs(lat(sq.xy[1]) - 54) < 1e-4);
  // A cut file is refused.
  const whole = tileBytes(rings);
  assert.throws(() => coastSquareOf(whole.buffer.slice(0, whole.length - 4), 54, 10), /not whole/);
  assert.throws(() => coastIndexOf(new ArrayBuffer(9)), /not whole/);
  assert.equal(UNIT, 65535);
});

// The built page's squares against GSHHG: points spread over a few
// hundred squares (Kiel's among them) are land on the page where gmt
// select keeps them as dry, and the squares without a shore are what the
// index says.
const dir = process.env.BRINE_WEB_DIR;
test('the built squares are GSHHG\'s land at full resolution', { skip: !dir && 'BRINE_WEB_DIR not set' }, () => {
  const index = coastIndexOf(new Uint8Array(readFileSync(join(dir, 'coast-index.bin'))).buffer);
  const files = new Set(readdirSync(join(dir, 'coast')));
  let seed = 38;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const points = [];
  const page = [];
  const squares = [];
  for (let r = 0; r < index.rows; r++) {
    for (let c = 0; c < index.cols; c++) {
      const lat = index.south + r;
      const lon = index.west + c;
      const state = index.at(lat, lon);
      assert.equal(files.has(`${lat}_${lon}.bin`), state === SHORE, `${lat}_${lon}: a file where the index says a shore`);
      squares.push({ lat, lon, state });
    }
  }
  const shore = squares.filter((s) => s.state === SHORE);
  const looked = shore.filter((s, i) => i % 5 === 0 || (s.lat === 54 && s.lon === 10));
  assert.ok(looked.some((s) => s.lat === 54 && s.lon === 10), 'Kiel\'s square has a shore');
  for (const s of looked) {
    const bytes = readFileSync(join(dir, 'coast', `${s.lat}_${s.lon}.bin`));
    const sq = coastSquareOf(new Uint8Array(bytes).buffer, s.lat, s.lon);
    const rings = [];
    for (let r = 0; r < sq.count; r++) {
      const ring = [];
      for (let v = sq.ringAt[r]; v < sq.ringAt[r + 1]; v++)
        ring.push([bytes.readUInt16LE(8 + 4 * (sq.count + 1) + 4 * v) / UNIT, bytes.readUInt16LE(8 + 4 * (sq.count + 1) + 4 * v + 2) / UNIT]);
      rings.push(ring);
    }
    for (let k = 0; k < 60; k++) {
      const u = random();
      const v = random();
      points.push([s.lon + u, s.lat + v]);
      page.push(winding(rings, u, v) !== 0);
    }
  }
  const plain = squares.filter((s) => s.state !== SHORE).filter((s, i) => i % 7 === 0);
  for (const s of plain) {
    points.push([s.lon + 0.5, s.lat + 0.5]);
    page.push(s.state === LAND);
  }
  assert.ok(plain.some((s) => s.state === WATER) && plain.some((s) => s.state === LAND), 'squares of water and of land alone');
  const cwd = mkdtempSync(join(tmpdir(), 'brine-coast-test-'));
  const input = points.map(([x, y], i) => `${x.toFixed(9)} ${y.toFixed(9)} ${i}`).join('\n') + '\n';
  const r = spawnSync('gmt', ['select', '-Df', '-Ns/k', '-R-180/180/-90/90'], { input, encoding: 'utf8', maxBuffer: 1 << 30, cwd });
  rmSync(cwd, { recursive: true, force: true });
  assert.equal(r.status, 0, r.stderr);
  const dry = new Set(r.stdout.split('\n').filter((l) => l.trim()).map((l) => Number(l.trim().split(/\s+/).at(-1))));
  const wrong = page.map((land, i) => (land === dry.has(i) ? null : points[i])).filter(Boolean);
  // A point within the 1.7 m of a vertex's rounding from the shore may
  // fall either way.
  assert.ok(wrong.length <= points.length / 2000, `${wrong.length} of ${points.length} points differ from GSHHG: ${JSON.stringify(wrong.slice(0, 5))}`);
  assert.ok(dry.size > points.length / 10 && dry.size < points.length * 0.9, `land and water both looked at (${dry.size} of ${points.length} dry)`);
});
