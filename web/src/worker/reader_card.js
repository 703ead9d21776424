// The card as the page draws it, read out of reader.wasm once the library
// has opened a file: its records come out as columns of numbers, a chunk
// at a time, copied into arrays of exactly the card's size; its texts
// (names through the programs' one text mend, times, the log) as UTF-8.
import { texts, cardData } from '../shared/places.js';
import { TEXT, COUNT, COLUMN } from './reader_abi.js';

// The places (waypoints, then route waypoints) as columns (places.js):
// the numbers copied a chunk at a time (the depth, whole centimetres, in
// 32 bits as the track points' is; the temperature, printed to a tenth
// of a degree, keeps 64), the texts' UTF-8 bytes as the library gives
// them, decoded only when the page shows one.
function places(x, { textBytes, column }) {
  const n = x.brine_count(COUNT.places);
  let out;
  try {
    out = { lat: new Float64Array(n), lon: new Float64Array(n), depth: new Float32Array(n), temp: new Float64Array(n) };
  } catch {
    throw new RangeError(`The browser has not the memory for the ${n.toLocaleString('en')} waypoints of this card.`);
  }
  for (let from = 0; from < n;) {
    const got = x.brine_fill_places(from, n - from);
    if (got === 0)
      break;
    out.lat.set(column(COLUMN.lat).subarray(0, got), from);
    out.lon.set(column(COLUMN.lon).subarray(0, got), from);
    out.depth.set(column(COLUMN.depth).subarray(0, got), from);
    out.temp.set(column(COLUMN.temp).subarray(0, got), from);
    from += got;
  }
  // Texts after the numbers: each text call may move the memory.
  for (const [key, what] of [['name', TEXT.placeName], ['cmt', TEXT.placeComment], ['time', TEXT.placeTime]]) {
    const t = texts(n);
    for (let i = 0; i < n; i++)
      t.push(textBytes(what, i));
    out[key] = t.done();
  }
  return out;
}

// The tracks: name, first point, points and where each segment starts;
// their points in `arrays` (lat, lon, depth, temp), `count` of them.
function tracksRead(x, { text, column }) {
  const count = x.brine_count(COUNT.trackPoints);
  let arrays;
  try {
    arrays = { lat: new Float64Array(count), lon: new Float64Array(count), depth: new Float32Array(count),
      temp: new Float64Array(count) };
  } catch {
    // Metas that name their segments many times make more points than
    // any browser holds (a 16 MiB card 9.4 billion).
    throw new RangeError(`The browser has not the memory for the ${count.toLocaleString('en')} track points of this card.`);
  }
  const tracks = [];
  let at = 0;
  for (let t = 0; t < x.brine_count(COUNT.tracks); t++) {
    const track = { name: text(TEXT.trackName, t), start: at, points: 0, segments: [] };
    for (let k = 0; k < x.brine_track_segments(t); k++) {
      track.segments.push(at);
      const n = x.brine_segment_points(t, k);
      for (let from = 0; from < n;) {
        const got = x.brine_fill_points(t, k, from, n - from);
        if (got === 0)
          break;
        for (const [name, c] of Object.entries(COLUMN))
          arrays[name].set(column(c).subarray(0, got), at);
        at += got;
        from += got;
      }
    }
    track.points = at - track.start;
    tracks.push(track);
  }
  return { tracks, arrays, count: at };
}

export function cardRead(x, views, kind) {
  const { text, textBytes } = views;
  const placeColumns = places(x, views);
  // Route r's waypoints: the places from first[r] to first[r + 1].
  const routeCount = x.brine_count(COUNT.routes);
  const first = new Uint32Array(routeCount + 1);
  const names = texts(routeCount);
  for (let r = 0; r <= routeCount; r++)
    first[r] = x.brine_route_first_place(r);
  for (let r = 0; r < routeCount; r++)
    names.push(textBytes(TEXT.routeName, r));
  const { tracks, arrays, count } = tracksRead(x, views);
  const summary = text(TEXT.summary);
  const card = {
    kind,
    // What the kind's track points carry, as its reader knows: the
    // decimals of their positions in its documents, and whether they carry
    // times (where not, the card's span is its waypoints').
    pointDecimals: x.brine_point_decimals(),
    pointTimes: x.brine_point_times() === 1,
    // Whether the kind holds tracks alone, no waypoints or routes.
    tracksOnly: x.brine_tracks_only() === 1,
    // The columns (places.js); `data` their views, which the worker
    // leaves out of what it posts to the page (which makes them anew).
    places: placeColumns,
    waypointCount: x.brine_count(COUNT.waypoints),
    routes: { first, name: names.done() },
    tracks,
    arrays,
    count,
    // The log as the library keeps it: its first lines and those on
    // damage, with a line "[N lines left out]" where lines are left out
    // (`logLeftOut` in all); the list of lines on damage, the first
    // thousand of `damageCount`.
    log: text(TEXT.log),
    logLines: x.brine_count(COUNT.logLines),
    logLeftOut: x.brine_count(COUNT.logLeftOut),
    damage: text(TEXT.damage).split('\n').filter((l) => l),
    damageCount: x.brine_count(COUNT.damageLines),
    summary: summary ? summary.split('\n').filter((l) => l && l !== '<!--' && l !== '-->') : null,
    first: text(TEXT.firstTime) || null,
    last: text(TEXT.lastTime) || null,
  };
  card.data = cardData(card);
  return card;
}
