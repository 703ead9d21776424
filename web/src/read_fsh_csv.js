// Reads brinecast's CSV listing, as the program writes it, into what the
// page draws: waypoints, routes through their waypoints, and tracks whose
// points go into a point store. Fed line by line (lines.js).
import { decimal, text } from './lines.js';

const SEP = ', ';
// Track point lines print the stored no-value markers as numbers.
const NO_DEPTH_CM = -1;
const NO_TEMP_TEXT = 382.2; // 0xffff hundredths of a kelvin

function startsWith(b, s, e, lit) {
  if (e - s < lit.length)
    return false;
  for (let i = 0; i < lit.length; i++)
    if (b[s + i] !== lit.charCodeAt(i))
      return false;
  return true;
}

// A waypoint line: GUID, LAT, LON, SYM, TEMPR [C], DEPTH [cm], NAME,
// COMMENT, TIMESTAMP. Name and comment are written as they are, so a
// ", " inside either leaves the split open: `split` is then false and the
// OSM document tells the two apart (read_fsh_osm.js).
function waypoint(line) {
  const f = [];
  let at = 0;
  for (let k = 0; k < 6; k++) {
    const i = line.indexOf(SEP, at);
    f.push(line.slice(at, i));
    at = i + 2;
  }
  const last = line.lastIndexOf(SEP);
  const middle = line.slice(at, last);
  const first = middle.indexOf(SEP);
  const split = first === middle.lastIndexOf(SEP);
  return {
    guid: f[0],
    lat: Number(f[1]),
    lon: Number(f[2]),
    sym: Number(f[3]),
    temp: f[4] === 'N/A' ? null : f[4],
    depth: f[5] === 'N/A' ? null : (Number(f[5]) / 100).toFixed(2),
    name: middle.slice(0, first),
    cmt: middle.slice(first + 2),
    time: line.slice(last + 2),
    split,
  };
}

// The cursor of the field readers below, in the line being read.
let at = 0;

function skipField(b, e) {
  while (at < e && b[at] !== 44)
    at++;
  at += 2;
}

function numField(b, e) {
  const from = at;
  while (at < e && b[at] !== 44)
    at++;
  const v = decimal(b, from, at);
  at += 2;
  return v;
}

export function fshCsvReader(store) {
  const waypoints = [];
  const routes = [];
  const tracks = [];
  let section = null; // 'wpt', 'trk' or 'rte'
  let track = null;
  let route = null;
  let along = 0;

  // A track point line: CNT, NR, FSH-N, FSH-E, lat, lon, DEPTH [cm],
  // TEMPR [C], C, bearing, distance [m], TRACKNAME; read in one pass.
  function trackPoint(b, s, e) {
    at = s;
    skipField(b, e);
    skipField(b, e);
    skipField(b, e);
    skipField(b, e);
    const lat = numField(b, e);
    const lon = numField(b, e);
    const depthCm = numField(b, e);
    const temp = numField(b, e);
    skipField(b, e);
    skipField(b, e);
    const leg = numField(b, e);
    if (at > e)
      return;
    along += leg;
    store.push(lat, lon, depthCm === NO_DEPTH_CM ? NaN : depthCm / 100, temp === NO_TEMP_TEXT ? NaN : temp, along);
    track.points++;
  }

  function comment(b, s, e) {
    if (startsWith(b, s, e, '# ----- BEGIN WAYPOINTS')) {
      section = 'wpt';
    } else if (startsWith(b, s, e, '# ----- END WAYPOINTS')) {
      section = null;
    } else if (startsWith(b, s, e, '# ----- BEGIN TRACK -----')) {
      section = 'trk';
      along = 0;
      track = { name: '', start: store.count, points: 0, segments: [] };
      tracks.push(track);
    } else if (section === 'trk' && startsWith(b, s, e, '# name = \'')) {
      const line = text(b, s, e);
      track.name = line.slice(10, line.lastIndexOf("', tempr_start = "));
      const m = / length = (-?\d+) m, /.exec(line.slice(line.lastIndexOf("', tempr_start = ")));
      track.length = m ? Number(m[1]) : null;
    } else if (section === 'trk' && startsWith(b, s, e, '# ----- BEGIN TRACKSEG')) {
      track.segments.push(store.count);
    } else if (startsWith(b, s, e, '# ----- END TRACK -----')) {
      section = null;
    } else if (startsWith(b, s, e, '# route \'')) {
      const line = text(b, s, e);
      section = 'rte';
      route = { name: line.slice(9, line.lastIndexOf("', guid_cnt = ")), points: [] };
      routes.push(route);
    }
  }

  return {
    line(b, s, e) {
      if (b[s] === 35)
        comment(b, s, e);
      else if (section === 'trk')
        trackPoint(b, s, e);
      else if (section === 'wpt')
        waypoints.push(waypoint(text(b, s, e)));
      else if (section === 'rte')
        route.points.push(waypoint(text(b, s, e)));
    },
    result() {
      return { waypoints, routes, tracks };
    },
  };
}
