// The card's waypoints and routes as columns (places.js): what the views
// read back is what was put in, whatever the texts' lengths and the runs
// of the routes, and the columns cross to the page whole, moved and not
// copied.
import test from 'node:test';
import assert from 'node:assert/strict';
import { texts, cardData, cardBuffers } from '../../../web/src/shared/places.js';

const utf8 = new TextEncoder();

// A card's columns from plain places, as the reader builds them.
function cardOf(places, routes, waypointCount) {
  const n = places.length;
  const c = { lat: new Float64Array(n), lon: new Float64Array(n), depth: new Float32Array(n), temp: new Float64Array(n) };
  places.forEach((p, i) => {
    c.lat[i] = p.lat;
    c.lon[i] = p.lon;
    c.depth[i] = p.depth ?? NaN;
    c.temp[i] = p.temp ?? NaN;
  });
  for (const key of ['name', 'cmt', 'time']) {
    const t = texts(n);
    places.forEach((p) => t.push(utf8.encode(p[key])));
    c[key] = t.done();
  }
  const first = new Uint32Array(routes.length + 1);
  const names = texts(routes.length);
  let at = waypointCount;
  routes.forEach((r, i) => {
    first[i] = at;
    at += r.points;
    names.push(utf8.encode(r.name));
  });
  first[routes.length] = at;
  return { places: c, waypointCount, routes: { first, name: names.done() }, tracks: [], arrays: { lat: new Float64Array(2) } };
}

const place = (i, name, cmt = '', time = '') => ({ lat: 54 + i / 8, lon: 10 - i / 4, depth: i % 3 ? i * 1.25 : null,
  temp: i % 2 ? 12.3 + i : null, name, cmt, time });

// Texts of every length around the builder's first buffer and its
// doublings, empty ones, and names of two, three and four bytes a letter.
const CASES = [
  { what: 'empty texts', names: ['', '', ''] },
  { what: 'one text far longer than the first buffer', names: ['x'.repeat(1000)] },
  { what: 'texts that outgrow the buffer one at a time', names: Array.from({ length: 40 }, (_, i) => 'n'.repeat(i * 7)) },
  { what: 'letters of several bytes', names: ['Kieler Förde', 'Øresund', '東京湾', '🌊 Welle', ''] },
];

test('places: each waypoint read back as it went in, texts of any length', () => {
  for (const c of CASES) {
    const places = c.names.map((name, i) => place(i, name, `${name}!`, i % 2 ? '2024-05-01T10:00:0' + (i % 10) + 'Z' : ''));
    const { waypoints } = cardData(cardOf(places, [], places.length));
    assert.equal(waypoints.length, places.length, `${c.what}: count`);
    places.forEach((p, i) => {
      const want = { ...p, depth: p.depth === null ? null : Math.fround(p.depth) };
      assert.deepEqual(waypoints.at(i), want, `${c.what}: waypoint ${i}`);
      assert.equal(waypoints.name(i), p.name, `${c.what}: name ${i}`);
      assert.deepEqual([waypoints.lat(i), waypoints.lon(i)], [p.lat, p.lon], `${c.what}: position ${i}`);
    });
    assert.deepEqual([...waypoints].map((w) => w.name), c.names, `${c.what}: in order`);
  }
});

test('routes: each route its own run of the places after the waypoints, an empty one among them', () => {
  const places = Array.from({ length: 9 }, (_, i) => place(i, `P${i}`));
  const routes = [{ name: 'A', points: 3 }, { name: '', points: 0 }, { name: 'Ålesund', points: 4 }];
  const data = cardData(cardOf(places, routes, 2));
  assert.deepEqual([...data.waypoints].map((w) => w.name), ['P0', 'P1']);
  assert.equal(data.routes.length, 3);
  assert.equal(data.routes.pointCount, 7);
  assert.deepEqual([...data.routes].map((r) => [r.name, [...r.points].map((w) => w.name)]),
    [['A', ['P2', 'P3', 'P4']], ['', []], ['Ålesund', ['P5', 'P6', 'P7', 'P8']]]);
  assert.deepEqual(data.routes.points(2).latLngs(), places.slice(5).map((p) => [p.lat, p.lon]));
});

test('a card\'s columns cross to the page moved, not copied, and read the same there', () => {
  const places = Array.from({ length: 5 }, (_, i) => place(i, `W${i}`, 'c', 't'));
  const card = cardOf(places, [{ name: 'R', points: 2 }], 3);
  const want = [...cardData(card).waypoints, ...[...cardData(card).routes].flatMap((r) => [r.name, ...r.points])];
  const views = [card.places.lat, card.places.name.bytes, card.places.time.ends, card.routes.first, card.routes.name.bytes, card.arrays.lat];
  const moved = structuredClone(card, { transfer: cardBuffers(card) });
  views.forEach((v, i) => assert.equal(v.byteLength, 0, `column ${i} moved (its buffer is the page's now)`));
  const data = cardData(moved);
  assert.deepEqual([...data.waypoints, ...[...data.routes].flatMap((r) => [r.name, ...r.points])], want);
});
