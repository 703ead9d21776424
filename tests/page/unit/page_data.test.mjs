// The page's pure modules that shape data: the document's parts for a
// download, the distances along a track for the profile, the coast's
// land.bin as the build writes it and the page reads it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { documentParts } from '../../../web/src/worker/document_parts.js';
import { trackDistances } from '../../../web/src/page/along.js';
import { landOf } from '../../../web/src/page/map/land.js';
import { landBytes } from '../../../web/tools/land.mjs';

test('document parts: whole parts of the size, the rest last, the bytes in order, whatever the writes', () => {
  const size = 8;
  const cases = [[], [3], [8], [5, 3], [7, 2, 9], [20], [1, 1, 1, 1, 1, 1, 1, 1, 1], [0, 8, 0, 16, 1]];
  for (const writes of cases) {
    let next = 0;
    const parts = documentParts(size, (b) => Uint8Array.from(b)); // copied: the staging is reused
    for (const n of writes) {
      const w = new Uint8Array(n).map(() => next++ & 255);
      parts.push(w);
    }
    const got = parts.finish();
    const total = writes.reduce((a, b) => a + b, 0);
    assert.equal(got.length, Math.floor(total / size) + 1, `${writes}: parts`);
    got.slice(0, -1).forEach((p) => assert.equal(p.length, size, `${writes}: a whole part`));
    assert.equal(got.at(-1).length, total % size, `${writes}: the last part`);
    const all = got.flatMap((p) => [...p]);
    assert.deepEqual(all, [...Array(total).keys()].map((i) => i & 255), `${writes}: the bytes in order`);
  }
});

test('distances along: a minute of latitude is a nautical mile; none across a segment break; each track from 0', () => {
  const minute = 1 / 60;
  const lat = Float64Array.from([0, minute, 2 * minute, 10, 10 + minute, 50, 50]);
  const lon = Float64Array.from([0, 0, 0, 0, 0, 3, 3 + minute / Math.cos((50 * Math.PI) / 180)]);
  // Track 0: points 0-4, a second segment from point 3; track 1: 5-6.
  const tracks = [{ start: 0, points: 5, segments: [0, 3] }, { start: 5, points: 2, segments: [5] }];
  const d = tracks.flatMap((t) => [...trackDistances(lat, lon, t)]);
  const want = [0, 1852, 3704, 3704, 5556, 0, 1852];
  want.forEach((m, i) => assert.ok(Math.abs(d[i] - m) < 0.5, `point ${i}: ${d[i]} m, want ${m}`));
});

test('distances along: a place logged again and again (a boat at anchor) adds nothing', () => {
  // The latitude where the law of cosines makes 0.1 m of two identical
  // positions; the page's legs, as the listing's now, are 0.
  const lat = Float64Array.from([57.89128804, 57.89128804, 57.89128804, 57.89128804]);
  const lon = Float64Array.from([-32.35150361, -32.35150361, -32.35150361, -32.35150361]);
  assert.deepEqual([...trackDistances(lat, lon, { start: 0, points: 4, segments: [0] })], [0, 0, 0, 0]);
});

// A topology of two polygons, the second with a hole, as world-atlas
// gives its land (arcs in degrees, unquantized here).
const TOPOLOGY = {
  type: 'Topology',
  objects: { land: { type: 'GeometryCollection', geometries: [{ type: 'MultiPolygon', arcs: [[[0]], [[1], [2]]] }] } },
  arcs: [
    [[0, 0], [10, 0], [10, 10], [0, 0]],
    [[20, -60], [30, -60], [30, -50], [20, -60]],
    [[22, -58], [24, -58], [24, -56], [22, -58]],
  ],
};

const mercY = (lat) => 0.5 - Math.log(Math.tan(Math.PI / 4 + (lat * Math.PI) / 360)) / (2 * Math.PI);

test('land.bin: the polygons, their rings and vertices in Mercator\'s unit square, their boxes; a cut file refused', () => {
  const bytes = landBytes(TOPOLOGY);
  const land = landOf(bytes.buffer);
  assert.equal(land.count, 2, 'polygons');
  assert.deepEqual([...land.ringAt], [0, 1, 3], 'each polygon\'s first ring');
  assert.deepEqual([...land.vertexAt], [0, 4, 8, 12], 'each ring\'s first vertex');
  assert.deepEqual([...land.box], [0, 10, 0, 10, 20, 30, -60, -50], 'boxes: west, east, south, north');
  const degrees = TOPOLOGY.arcs.flat();
  degrees.forEach(([lon, lat], v) => {
    assert.equal(land.xy[2 * v], Math.fround((lon + 180) / 360), `vertex ${v} x`);
    assert.ok(Math.abs(land.xy[2 * v + 1] - mercY(lat)) < 1e-7, `vertex ${v} y: ${land.xy[2 * v + 1]}, want ${mercY(lat)}`);
  });
  for (const cut of [0, 8, 12, bytes.length - 8, bytes.length - 4])
    assert.throws(() => landOf(bytes.buffer.slice(0, cut)), /not whole/, `cut to ${cut} bytes`);
});

// A land.bin whose tables do not hold together, though its size is right:
// the last polygon's rings or the last ring's vertices do not end where
// the file's counts say. Drawn, such a file would join rings wrongly or
// read past them; it is refused.
test('land.bin whose tables do not end at its counts is refused', () => {
  const oneRing = { ...TOPOLOGY, objects: { land: { type: 'GeometryCollection', geometries: [{ type: 'Polygon', arcs: [[0]] }] } } };
  // Word offsets of the ring table's and the vertex table's last entries.
  const ringEnd = (P) => 3 + 4 * P + P;
  const vertexEnd = (P, R) => 3 + 4 * P + P + 1 + R;
  const cases = [
    ['one ring, its ring table one vertex short', oneRing, (u, P, R, V) => { u[vertexEnd(P, R)] = V - 1; }],
    ['one ring, its ring table one vertex past', oneRing, (u, P, R, V) => { u[vertexEnd(P, R)] = V + 1; }],
    ['one ring, its polygon table ending at no ring', oneRing, (u, P) => { u[ringEnd(P)] = 0; }],
    ['two polygons, the polygon table one ring short', TOPOLOGY, (u, P, R) => { u[ringEnd(P)] = R - 1; }],
    ['two polygons, the ring table one vertex short', TOPOLOGY, (u, P, R, V) => { u[vertexEnd(P, R)] = V - 1; }],
  ];
  for (const [what, topo, spoil] of cases) {
    const bytes = landBytes(topo);
    const u = new Uint32Array(bytes.buffer);
    const [P, R, V] = u;
    assert.equal(landOf(bytes.buffer.slice(0)).count, P, `${what}: whole, it is read`);
    spoil(u, P, R, V);
    assert.throws(() => landOf(bytes.buffer), /not whole/, what);
  }
});
