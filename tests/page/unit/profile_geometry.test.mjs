// The profile's way from a pixel column, a pointer or an arrow key to a
// point of the track (profile_geometry.js), on tracks too short for the
// browser's tests to tell a column from a point: many points to a column,
// where a step goes a column, and points far apart, where it goes a point.
import test from 'node:test';
import assert from 'node:assert/strict';
import { geometryOf, nearest, stepped } from '../../../web/src/page/profile/profile_geometry.js';

// A track of the points at `along` metres, its first point at index
// `start` of the card's arrays, on a chart 100 pixels wide.
const chart = (along, start = 0) => geometryOf({ start, points: along.length }, along, 100, 50);
// 1,001 points a metre apart: ten to a pixel column.
const dense = chart(Array.from({ length: 1001 }, (_, k) => k), 5);
// Five points, two of them 100 m apart and the rest further.
const sparse = chart([0, 400, 500, 900, 1000]);

test('a step goes a column where the points are close, a point where they are far apart', () => {
  const cases = [
    ['dense: the first step names the first point', dense, -1, 1, 5],
    ['dense: right a column', dense, 5, 1, 15],
    ['dense: right from inside a column, to the next column', dense, 17, 1, 25],
    ['dense: left a column', dense, 105, -1, 95],
    ['dense: twenty columns (Shift)', dense, 5, 20, 205],
    ['dense: left at the first point stays', dense, 5, -1, 5],
    ['dense: right at the last point stays', dense, 1005, 1, 1005],
    ['sparse: right to the next point, columns away', sparse, 0, 1, 1],
    ['sparse: left to the point before, columns away', sparse, 3, -1, 2],
    ['sparse: right from the last point stays', sparse, 4, 20, 4],
  ];
  for (const [what, geo, cursor, n, want] of cases)
    assert.equal(stepped(geo, cursor, n), want, what);
});

test('the pointer names the point nearest to its column', () => {
  const cases = [
    ['dense: column 0', dense, 0, 5], ['dense: column 37', dense, 37, 375], ['dense: the last column', dense, 100, 1005],
    ['sparse: nearer the first', sparse, 19, 0], ['sparse: midway, the earlier', sparse, 20, 0],
    ['sparse: nearer the second', sparse, 21, 1], ['sparse: between the second and third', sparse, 46, 2],
  ];
  for (const [what, geo, c, want] of cases)
    assert.equal(nearest(geo, c), want, what);
});
