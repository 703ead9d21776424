// The page's pure modules that shape data: the document's parts for a
// download, the distances along a track for the profile.
import test from 'node:test';
import assert from 'node:assert/strict';
import { documentParts } from '../../src/document_parts.js';
import { trackDistances } from '../../src/along.js';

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
