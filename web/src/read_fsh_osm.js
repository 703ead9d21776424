// Reads the names of waypoints and route waypoints from brinecast's OSM
// document, which escapes them, for the CSV listing's lines where a ", "
// inside a name or comment leaves open where one ends (read_fsh_csv.js).
import { text } from './lines.js';

const TYPE = '      <tag k="fsh:type" v="';
const NAME = '      <tag k="name" v="';

function unescape(s) {
  return s.replace(/&#(\d+);/g, (_, n) => String.fromCharCode(Number(n)));
}

export function fshOsmNames() {
  const names = []; // in document order: waypoints, then route waypoints
  let wanted = false;
  return {
    line(b, s, e) {
      // Only the tag lines of a node are looked at; 6 spaces then '<tag'.
      if (e - s < 20 || b[s + 6] !== 60 || b[s + 7] !== 116)
        return;
      const line = text(b, s, e);
      if (line.startsWith(TYPE)) {
        const t = line.slice(TYPE.length, -3);
        wanted = t === 'waypoint' || t === 'routepoint';
      } else if (wanted && line.startsWith(NAME)) {
        names.push(unescape(line.slice(NAME.length, -3)));
      }
    },
    result() {
      return names;
    },
  };
}

// Splits the name and the comment of a waypoint whose CSV text left the
// split open, at the ", " after the name the OSM document gives (which is
// cut to its writer's 63 bytes, so a longer name is matched by its start).
export function resolveSplit(w, osmName) {
  const middle = `${w.name}, ${w.cmt}`;
  let cut = -1;
  for (let p = middle.indexOf(', '); p >= 0; p = middle.indexOf(', ', p + 1)) {
    const head = middle.slice(0, p);
    if (head === osmName) {
      cut = p;
      break;
    }
    if (cut < 0 && head.startsWith(osmName))
      cut = p;
  }
  if (cut >= 0) {
    w.name = middle.slice(0, cut);
    w.cmt = middle.slice(cut + 2);
  }
  w.split = true;
}
