// reader.wasm's C interface (web/wasm/reader_api.cpp) as the page calls
// it: its selectors, and views of what it answers in the library's
// memory: texts as UTF-8, columns of numbers a chunk at a time.

export const TEXT = { log: 0, damage: 1, summary: 2, firstTime: 3, lastTime: 4, trackName: 5, routeName: 6,
  placeName: 7, placeComment: 8, placeTime: 9 };
export const COUNT = { waypoints: 0, routes: 1, tracks: 2, trackPoints: 3, places: 4, logLines: 5, logLeftOut: 6, damageLines: 7 };
export const COLUMN = { lat: 0, lon: 1, depth: 2, temp: 3 };

const utf8 = new TextDecoder('utf-8');

// The views of the library's exports `x`. Each is made anew at each call:
// a call into the library may grow its memory, which leaves the views of
// the memory before detached.
export function memoryViews(x) {
  const bytes = () => new Uint8Array(x.memory.buffer);
  const textBytes = (what, i = 0) => {
    const p = x.brine_text(what, i);
    return bytes().subarray(p, p + x.brine_text_size());
  };
  const text = (what, i = 0) => utf8.decode(textBytes(what, i));
  const column = (c) => new Float64Array(x.memory.buffer, x.brine_column(c), x.brine_chunk());
  return { bytes, textBytes, text, column };
}
