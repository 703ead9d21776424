// The page's pure modules that turn values into what it shows: numbers as
// the documents print them, depth colour bands, the summary's texts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { fixed } from '../../../web/src/page/numbers.js';
import { band, BANDS, NO_DEPTH } from '../../../web/src/page/depth_colours.js';
import { countsOf, spanText, damageHeadline, damageItem } from '../../../web/src/page/summary_text.js';

test('fixed rounds as printf: exact ties to even, all else as toFixed', () => {
  const cases = [
    [0.25, 1, '0.2'], [0.75, 1, '0.8'], [-0.25, 1, '-0.2'], [2.5, 0, '2'], [3.5, 0, '4'], [1.125, 2, '1.12'],
    // Not ties: the double lies to one side of the decimal tie.
    [0.35, 1, '0.3'], [17.05000000000001, 1, '17.1'], [2.675, 2, '2.67'],
    [54.32329997938414, 7, '54.3233000'], [-0.0001, 1, '-0.0'], [NaN, 1, 'NaN'], [382.2, 1, '382.2'],
  ];
  for (const [v, places, want] of cases)
    assert.equal(fixed(v, places), want, `${v} to ${places}`);
});

test('depth bands: each limit belongs to the deeper band; no depth has its own', () => {
  const cases = [[0, 0], [1.99, 0], [2, 1], [4.999, 1], [5, 2], [10, 3], [20, 4], [50, 5], [99.9, 5], [100, 6], [11000, 6],
    [NaN, NO_DEPTH]];
  for (const [depth, k] of cases)
    assert.equal(band(depth), k, `${depth} m`);
  assert.equal(NO_DEPTH, BANDS.length);
});

const archive = (over) => ({
  kind: 'fsh',
  data: { waypoints: [{}, {}], routes: [{}], tracks: [{ points: 3 }, { points: 1200 }] },
  first: null, last: null, ...over,
});

test('counts: an archive\'s four, an ADM file\'s track and points', () => {
  assert.deepEqual(countsOf(archive()), [['Waypoints', 2], ['Routes', 1], ['Tracks', 2], ['Track points', 1203]]);
  assert.deepEqual(countsOf(archive({ kind: 'adm', tracksOnly: true, data: { waypoints: [], routes: [], tracks: [{ points: 0 }] } })),
    [['Tracks', 1], ['Track points', 0]]);
});

test('time span: one time, a span, none for each kind', () => {
  assert.equal(spanText(archive({ first: 'A', last: 'A' })), 'Time: A');
  assert.equal(spanText(archive({ first: 'A', last: 'B' })), 'From A to B');
  assert.match(spanText(archive()), /^No waypoint carries a time/);
  assert.equal(spanText(archive({ kind: 'adm', pointTimes: true })), 'The track points carry no time.');
});

test('damage: the headline counts the reader\'s lines; each is listed without the log\'s "# "', () => {
  assert.equal(damageHeadline([]), '');
  assert.match(damageHeadline(['# a']), /cut or skipped 1 record and/);
  assert.match(damageHeadline(['# a', '# b', 'keelread: c']), /cut or skipped 3 records and/);
  assert.equal(damageItem('# block 0-1-1-1, type 0x01: waypoint texts cut from 9 to 4 bytes'),
    'block 0-1-1-1, type 0x01: waypoint texts cut from 9 to 4 bytes');
  assert.equal(damageItem('keelread: 2 of 4 track points lie beyond the end of the file and are left out'),
    'keelread: 2 of 4 track points lie beyond the end of the file and are left out');
});
