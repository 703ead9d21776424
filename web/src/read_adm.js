// Reads keelread's documents into what the page draws: the positions,
// times and depths of the OSM document (seven decimals), then the water
// temperatures of the CSV document, point by point in the same order.
import { decimal, text } from './lines.js';

const SOUNDING = "<tag k='seamark:sounding' v='";

function ascii(b, s, e) {
  return String.fromCharCode.apply(null, b.subarray(s, e));
}

// The header summary both documents begin with, inside "<!--" ... "-->".
function summaryReader() {
  const lines = [];
  let inside = false;
  let done = false;
  return {
    // True while the line belongs to the summary.
    line(b, s, e) {
      if (done)
        return false;
      const t = text(b, s, e);
      if (t === '<!--')
        inside = true;
      else if (inside && t === '-->')
        done = true;
      else if (inside)
        lines.push(t);
      return inside;
    },
    lines,
  };
}

export function admOsmReader(store) {
  const summary = summaryReader();
  const q = new Int32Array(10);
  let lat = NaN;
  let lon = NaN;
  let prevLat = NaN;
  let prevLon = NaN;
  let along = 0;
  let first = null;
  let last = null;
  function flush(depth) {
    if (!Number.isNaN(prevLat))
      along += metres(prevLat, prevLon, lat, lon);
    store.push(lat, lon, depth, NaN, along);
    prevLat = lat;
    prevLon = lon;
  }
  return {
    line(b, s, e) {
      if (summary.line(b, s, e))
        return;
      if (b[s] !== 60)
        return;
      if (b[s + 1] === 110 && b[s + 2] === 111) { // <node
        let k = 0;
        for (let i = s; i < e && k < 10; i++)
          if (b[i] === 39)
            q[k++] = i;
        if (k < 10)
          return;
        const time = ascii(b, q[2] + 1, q[3]);
        if (time) {
          if (first === null || time < first)
            first = time;
          if (last === null || time > last)
            last = time;
        }
        lat = decimal(b, q[6] + 1, q[7]);
        lon = decimal(b, q[8] + 1, q[9]);
      } else if (b[s + 1] === 116 && e - s > SOUNDING.length && b[s + 16] === 115 && b[s + 17] === 111) { // seamark:sounding
        flush(decimal(b, s + SOUNDING.length, e - 3));
      }
    },
    result() {
      return { summary: summary.lines, first, last, count: store.count };
    },
  };
}

export function admCsvTemps(store) {
  const summary = summaryReader();
  let i = 0;
  return {
    line(b, s, e) {
      if (summary.line(b, s, e))
        return;
      const c = b.lastIndexOf(44, e);
      if (c > s && c < e)
        store.setTemp(i, decimal(b, c + 1, e));
      i++;
    },
  };
}

// Distance along the track for the profile: the documents of an ADM file
// carry none, so legs are measured on a sphere of the Earth's mean radius.
function metres(lat1, lon1, lat2, lon2) {
  const r = Math.PI / 180;
  const a = Math.sin(((lat2 - lat1) * r) / 2) ** 2 +
    Math.cos(lat1 * r) * Math.cos(lat2 * r) * Math.sin(((lon2 - lon1) * r) / 2) ** 2;
  return 2 * 6371008.8 * Math.asin(Math.min(1, Math.sqrt(a)));
}
