// A card's waypoints and routes as columns: a typed array a value (the
// positions, depths and temperatures of every place, waypoints then the
// routes' waypoints, as the reader gives them), the texts (names, comments,
// times) each kind in one buffer of UTF-8, and a route a name and a run of
// places. An object a waypoint (its fields, its strings, the object itself)
// took several times the record's bytes on the card, and a card holds up to
// a thousand waypoints or three thousand routes per FLOB; columns take about
// the record's size and cross from the worker to the page without a copy.
// The views here (Places, Routes) make a waypoint's object only when it is
// asked for (a popup, a list's item, a shape of a small card).
const utf8 = new TextDecoder('utf-8');

// Texts one after another: `ends[i]` is where the i-th ends in `bytes`.
export function texts(count) {
  let bytes = new Uint8Array(Math.max(64, count * 8));
  const ends = new Uint32Array(count);
  let at = 0;
  let n = 0;
  return {
    push(b) {
      if (at + b.length > bytes.length) {
        const more = new Uint8Array(Math.max(bytes.length * 2, at + b.length));
        more.set(bytes.subarray(0, at));
        bytes = more;
      }
      bytes.set(b, at);
      at += b.length;
      ends[n++] = at;
    },
    // The texts in a buffer of their own size.
    done: () => ({ bytes: bytes.slice(0, at), ends }),
  };
}

function textAt(t, i) {
  const from = i > 0 ? t.ends[i - 1] : 0;
  return utf8.decode(t.bytes.subarray(from, t.ends[i]));
}

function nullIfNaN(v) {
  return Number.isNaN(v) ? null : v;
}

// `length` places of the columns from `first` on.
export class Places {
  constructor(columns, first = 0, length = columns.lat.length - first) {
    this.columns = columns;
    this.first = first;
    this.length = length;
  }

  lat(i) {
    return this.columns.lat[this.first + i];
  }

  lon(i) {
    return this.columns.lon[this.first + i];
  }

  name(i) {
    return textAt(this.columns.name, this.first + i);
  }

  // The i-th place as the popups and the lists take it: lat, lon, depth and
  // temp (null where the card has none), name, cmt, time.
  at(i) {
    const c = this.columns;
    const k = this.first + i;
    return { lat: c.lat[k], lon: c.lon[k], depth: nullIfNaN(c.depth[k]), temp: nullIfNaN(c.temp[k]),
      name: textAt(c.name, k), cmt: textAt(c.cmt, k), time: textAt(c.time, k) };
  }

  latLngs() {
    const out = new Array(this.length);
    for (let i = 0; i < this.length; i++)
      out[i] = [this.lat(i), this.lon(i)];
    return out;
  }

  forEach(f) {
    for (let i = 0; i < this.length; i++)
      f(this.at(i), i);
  }

  * [Symbol.iterator]() {
    for (let i = 0; i < this.length; i++)
      yield this.at(i);
  }
}

// The routes: route r's name, and its waypoints the places from
// first[r] to first[r + 1].
export class Routes {
  constructor(columns, places) {
    this.columns = columns;
    this.places = places;
    this.length = columns.first.length - 1;
    // Every route's waypoints together.
    this.pointCount = 0;
    for (let r = 0; r < this.length; r++)
      this.pointCount += this.points(r).length;
  }

  name(r) {
    return textAt(this.columns.name, r);
  }

  points(r) {
    const { first } = this.columns;
    return new Places(this.places, first[r], Math.max(0, first[r + 1] - first[r]));
  }

  at(r) {
    return { name: this.name(r), points: this.points(r) };
  }

  forEach(f) {
    for (let r = 0; r < this.length; r++)
      f(this.at(r), r);
  }

  * [Symbol.iterator]() {
    for (let r = 0; r < this.length; r++)
      yield this.at(r);
  }
}

// The card's data as the page reads it, from its columns: its waypoints
// and routes (views of `card.places` and `card.routes`) and its tracks.
export function cardData(card) {
  return {
    waypoints: new Places(card.places, 0, card.waypointCount),
    routes: new Routes(card.routes, card.places),
    tracks: card.tracks,
  };
}

// The buffers of a card's columns, which the worker hands over to the page
// (transferred, not copied).
export function cardBuffers(card) {
  const out = new Set(Object.values(card.arrays).map((a) => a.buffer));
  const p = card.places;
  for (const a of [p.lat, p.lon, p.depth, p.temp, p.name.bytes, p.name.ends, p.cmt.bytes, p.cmt.ends, p.time.bytes,
    p.time.ends, card.routes.first, card.routes.name.bytes, card.routes.name.ends])
    out.add(a.buffer);
  return [...out];
}
