// The units and the track figures, without a browser:
//   node --test tests/page/unit/units.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ddm, ddmText, depthText, tempText, lengthText, distanceText, localText, durationText, loadUnits, saveUnits } from '../../../web/src/page/units.js';
import { trackStats, cardStats } from '../../../web/src/page/stats.js';

test('degrees and decimal minutes', () => {
  const cases = [
    [54.3233, true, '54°19.398′ N'],
    [10.1394, false, '010°08.364′ E'],
    [-33.9999999, true, '34°00.000′ S'], // rounds up into the next degree
    [-0.5, false, '000°30.000′ W'],
    [0, true, '00°00.000′ N'],
    [179.99999, false, '179°59.999′ E'],
  ];
  for (const [v, lat, want] of cases)
    assert.equal(ddm(v, lat), want, `${v}`);
  assert.equal(ddmText(54.49359998, 10.2775), '54°29.616′ N, 010°16.650′ E');
});

test('values in each unit', () => {
  const m = { depth: 'm', distance: 'km', temp: 'C' };
  const ft = { depth: 'ft', distance: 'nm', temp: 'F' };
  const fm = { depth: 'fathom', distance: 'nm', temp: 'C' };
  const cases = [
    [depthText(m, 4.5, '4.50'), '4.50 m'],
    [depthText(m, 4.5), '4.50 m'],
    [depthText(ft, 4.5, '4.50'), '14.76 ft'],
    [depthText(fm, 18.288), '10.00 fm'],
    [depthText(ft, NaN), 'none'],
    [depthText(ft, null), 'none'],
    [tempText(m, 17.5, '17.5'), '17.5 °C'],
    [tempText(ft, 17.5, '17.5'), '63.5 °F'],
    [tempText(ft, -40), '-40.0 °F'],
    [tempText(ft, NaN), 'none'],
    [distanceText(ft, 1852), '1.00 nm'],
    [distanceText(m, 1852), '1.85 km'],
    [lengthText(m, 18520), '18.52 km (10.00 nm)'],
    [lengthText(ft, 18520), '10.00 nm (18.52 km)'],
  ];
  for (const [got, want] of cases)
    assert.equal(got, want);
});

test('times in a time zone', () => {
  assert.equal(localText('2024-06-15T08:00:00Z', () => 120), '2024-06-15 10:00:00 (UTC+02:00)');
  assert.equal(localText('2024-06-15T02:30:00Z', () => -210), '2024-06-14 23:00:00 (UTC−03:30)');
  assert.equal(localText('2024-12-31T23:59:59Z', () => 0), '2024-12-31 23:59:59 (UTC+00:00)');
  assert.equal(localText(''), null);
  assert.equal(localText('N/A'), null);
  assert.equal(durationText('2024-06-15T08:00:00Z', '2024-06-15T11:25:00Z'), '3 h 25 min');
  assert.equal(durationText('2024-06-15T08:00:00Z', '2024-06-17T12:00:00Z'), '2 d 4 h');
  assert.equal(durationText('2024-06-15T08:00:00Z', '2024-06-15T08:00:45Z'), '45 s');
});

test('the units are kept, unknown ones fall back', () => {
  const store = new Map();
  const storage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) };
  assert.deepEqual(loadUnits(storage), { depth: 'm', distance: 'km', temp: 'C' });
  saveUnits({ depth: 'fathom', distance: 'nm', temp: 'F' }, storage);
  assert.deepEqual(loadUnits(storage), { depth: 'fathom', distance: 'nm', temp: 'F' });
  store.set('brine-units', '{"depth":"yards","temp":"F"}');
  assert.deepEqual(loadUnits(storage), { depth: 'm', distance: 'km', temp: 'F' });
  store.set('brine-units', 'not json');
  assert.deepEqual(loadUnits(storage), { depth: 'm', distance: 'km', temp: 'C' });
});

// Two tracks in one set of arrays, as the reader hands them to the page:
// points without a depth or a temperature (NaN) are left out of their
// figures; the length is the legs along the tracks (along a meridian, a
// minute of latitude is a nautical mile), none across a segment's break.
test('track and card figures', () => {
  const m = 1 / 60;
  const a = {
    lat: Float64Array.from([0, m, 3 * m, 10, 10 + m, 20]),
    lon: Float64Array.from([0, 0, 0, 5, 5, 0]),
    depth: Float32Array.from([2, NaN, 6, 10, NaN, 1]),
    temp: Float64Array.from([15, 16.5, NaN, NaN, NaN, 14]),
  };
  const t1 = { start: 0, points: 3, segments: [0] };
  const t2 = { start: 3, points: 3, segments: [3, 5] }; // the last point a segment of its own
  const empty = { start: 6, points: 0, segments: [] };
  const near = (got, want) => assert.ok(Math.abs(got - want) < 1e-3, `${got} / ${want}`);
  const s1 = trackStats(a, t1);
  near(s1.length, 3 * 1852);
  assert.deepEqual({ ...s1, length: 0 }, { points: 3, length: 0, depth: { min: 2, max: 6, mean: 4, sum: 8, n: 2 }, temp: { min: 15, max: 16.5 } });
  const s2 = trackStats(a, t2);
  near(s2.length, 1852);
  assert.deepEqual({ ...s2, length: 0 }, { points: 3, length: 0, depth: { min: 1, max: 10, mean: 5.5, sum: 11, n: 2 }, temp: { min: 14, max: 14 } });
  assert.deepEqual(trackStats(a, empty), { points: 0, length: 0, depth: null, temp: null });
  const c = cardStats(a, [t1, t2, empty]).card;
  near(c.length, 4 * 1852);
  assert.deepEqual({ ...c, length: 0 }, { points: 6, length: 0, depth: { min: 1, max: 10, sum: 19, n: 4, mean: 4.75 }, temp: { min: 14, max: 16.5 } });
});
