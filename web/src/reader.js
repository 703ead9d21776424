// The page's reader: reader.wasm, the archive and ADM readers of the
// programs built as a library (web/wasm/reader_api.cpp), and what the page
// makes of a file through it. It runs in the worker and, for the tests,
// under node: it needs nothing but WebAssembly and a compiled module.
//
// The library holds one file at a time. Its records come out as columns
// of numbers, a chunk at a time, copied into arrays of exactly the card's
// size; its texts (names through the programs' one text mend, times, the
// log) as UTF-8.

import { texts, cardData } from './places.js';

// What brine_open answers for a file its reader refuses (else the kind,
// which the library names: brine_kind_name).
const REFUSED = -1;

// The C interface's selectors (reader_api.cpp).
const TEXT = { log: 0, damage: 1, summary: 2, firstTime: 3, lastTime: 4, trackName: 5, routeName: 6,
  placeName: 7, placeComment: 8, placeTime: 9 };
const COUNT = { waypoints: 0, routes: 1, tracks: 2, trackPoints: 3, places: 4, logLines: 5, logLeftOut: 6, damageLines: 7 };
const COLUMN = { lat: 0, lon: 1, depth: 2, temp: 3 };

const ERRNO_BADF = 8;
const utf8 = new TextDecoder('utf-8');

// The library ended its run as a program ends one it cannot go on with
// (memory it could not get): its message on standard error, then
// proc_exit. The instance is spent; `message` is what it said.
export class ReaderExit extends Error {
  constructor(message, status) {
    super(message);
    this.name = 'ReaderExit';
    this.status = status;
  }
}

// The WASI functions the library's C library refers to. It uses no
// descriptor but standard error, for the message it ends with: the other
// descriptors are "bad", standard error's writes are kept, and proc_exit
// is thrown (ReaderExit) through the library's frames to the page's call.
function wasiStubs(memory) {
  let said = '';
  const fdWrite = (fd, iovs, iovsLen, nwritten) => {
    if (fd !== 2)
      return ERRNO_BADF;
    const dv = new DataView(memory().buffer);
    let n = 0;
    for (let k = 0; k < iovsLen; k++) {
      const at = dv.getUint32(iovs + 8 * k, true);
      const len = dv.getUint32(iovs + 8 * k + 4, true);
      said += utf8.decode(new Uint8Array(memory().buffer, at, len));
      n += len;
    }
    dv.setUint32(nwritten, n, true);
    return 0;
  };
  return {
    fd_close: () => ERRNO_BADF, fd_read: () => ERRNO_BADF, fd_seek: () => ERRNO_BADF, fd_write: fdWrite,
    proc_exit: (status) => {
      throw new ReaderExit(said.trim() || `The reader stopped with status ${status}.`, status);
    },
  };
}

// A fresh instance of the compiled library, with its C interface.
export async function readerLibrary(module) {
  const imports = { wasi_snapshot_preview1: {} };
  let instance = null;
  const stubs = wasiStubs(() => instance.exports.memory);
  for (const { module: m, name } of WebAssembly.Module.imports(module)) {
    if (m !== 'wasi_snapshot_preview1' || !stubs[name])
      throw new Error(`reader.wasm asks for ${m}.${name}`);
    imports[m][name] = stubs[name];
  }
  instance = await WebAssembly.instantiate(module, imports);
  instance.exports._initialize();
  return libraryOf(instance.exports);
}

function libraryOf(x) {
  const bytes = () => new Uint8Array(x.memory.buffer);
  const textBytes = (what, i = 0) => {
    const p = x.brine_text(what, i);
    return bytes().subarray(p, p + x.brine_text_size());
  };
  const text = (what, i = 0) => utf8.decode(textBytes(what, i));
  const column = (c) => new Float64Array(x.memory.buffer, x.brine_column(c), x.brine_chunk());
  // The name of a kind, from the library's table of kinds; null for none.
  const kindName = (k) => {
    const p = x.brine_kind_name(k);
    if (!p)
      return null;
    const b = bytes();
    return utf8.decode(b.subarray(p, b.indexOf(0, p)));
  };
  return {
    // 'fsh', 'adm' or null for the first bytes of a file (at least
    // headBytes of them where the file has them).
    headBytes: x.brine_file_kind_bytes(),
    kindOf(head) {
      const p = x.brine_alloc(head.length);
      if (!p)
        throw new RangeError('The reader could not get the memory for this file.');
      bytes().set(head, p);
      const k = x.brine_file_kind(p, head.length);
      x.brine_free(p);
      return kindName(k);
    },
    // Opens a file of `size` bytes, which `fill(target)` puts into the
    // library's memory (`target` a view of `size` bytes there; it may
    // resolve later). The answer: { kind: null } for a file neither reader
    // is for; { kind, refused: true, log } when its reader refuses it (the
    // log ends with the program's message) or the library ran out of
    // memory (the log is then its message alone: the instance is spent);
    // else the card (cardRead).
    async open(size, fill) {
      const p = x.brine_alloc(size);
      if (!p)
        throw new RangeError('The reader could not get the memory for this file.');
      await fill(new Uint8Array(x.memory.buffer, p, size));
      const kind = kindName(x.brine_file_kind(p, size));
      try {
        const r = x.brine_open(p, size);
        if (kind === null)
          return { kind };
        if (r === REFUSED)
          return { kind, refused: true, log: text(TEXT.log) };
        return cardRead(kind);
      } catch (e) {
        if (e instanceof ReaderExit)
          return { kind, refused: true, log: `${e.message}\n` };
        throw e;
      }
    },
    close: () => x.brine_close(),
  };

  // The places (waypoints, then route waypoints) as columns (places.js):
  // the numbers copied a chunk at a time (the depth, whole centimetres, in
  // 32 bits as the track points' is; the temperature, printed to a tenth
  // of a degree, keeps 64), the texts' UTF-8 bytes as the library gives
  // them, decoded only when the page shows one.
  function places() {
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
  function tracksRead() {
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

  function cardRead(kind) {
    const placeColumns = places();
    // Route r's waypoints: the places from first[r] to first[r + 1].
    const routeCount = x.brine_count(COUNT.routes);
    const first = new Uint32Array(routeCount + 1);
    const names = texts(routeCount);
    for (let r = 0; r <= routeCount; r++)
      first[r] = x.brine_route_first_place(r);
    for (let r = 0; r < routeCount; r++)
      names.push(textBytes(TEXT.routeName, r));
    const { tracks, arrays, count } = tracksRead();
    const summary = text(TEXT.summary);
    const card = {
      kind,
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
}
