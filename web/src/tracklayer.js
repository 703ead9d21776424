// The tracks on the map: one canvas that Leaflet moves while the map pans
// and that is drawn again when the map stops, every leg coloured by the
// depth where it starts. Only what is drawn is thinned: a vertex less than
// 2 pixels from the last one drawn (across and down) is left out of the
// drawing, which keeps a card of a million points quick to draw.
import L from 'leaflet';
import { band, COLOURS } from './depth_colours.js';

export const TrackCanvas = L.Canvas.extend({
  options: { padding: 0.1 },

  setTracks(points, tracks) {
    this._points = points;
    this._tracks = tracks;
    if (this._map)
      this._update();
  },

  _draw() {
    const p = this._points;
    // Held while the map changes its size and view in one go (map.js).
    if (!p || !this._map || this._map.brineHeld)
      return;
    const ctx = this._ctx;
    const zoom = this._map.getZoom();
    const scale = 256 * 2 ** zoom;
    const o = this._map.getPixelOrigin();
    const b = this._bounds;
    const minX = b.min.x;
    const minY = b.min.y;
    const maxX = b.max.x;
    const maxY = b.max.y;
    const paths = COLOURS.map(() => new Path2D());
    const { lat, lon, depth } = p.arrays;
    for (const t of this._tracks) {
      const starts = t.segments; // ascending; an empty segment repeats the next one's start
      let next = 0;
      const end = t.start + t.points;
      let px = 0;
      let py = 0;
      let pb = -1;
      let pin = false;
      let cont = -1; // the band whose path ends at (px, py)
      for (let i = t.start; i < end; i++) {
        let starting = false;
        for (; next < starts.length && starts[next] <= i; next++)
          starting = starting || starts[next] === i;
        const qx = ((lon[i] + 180) / 360) * scale - o.x;
        const qy = mercY(lat[i]) * scale - o.y;
        const qin = qx >= minX && qx <= maxX && qy >= minY && qy <= maxY;
        if (pb >= 0 && !starting && (pin || qin || crosses(px, py, qx, qy, b))) {
          if (Math.abs(qx - px) < 2 && Math.abs(qy - py) < 2 && i + 1 < end)
            continue;
          if (cont !== pb)
            paths[pb].moveTo(px, py);
          paths[pb].lineTo(qx, qy);
          cont = pb;
        } else {
          cont = -1;
        }
        px = qx;
        py = qy;
        pin = qin;
        pb = band(depth[i]);
      }
    }
    ctx.save();
    ctx.lineWidth = 3;
    ctx.lineJoin = 'bevel';
    ctx.lineCap = 'butt';
    paths.forEach((path, k) => {
      ctx.strokeStyle = COLOURS[k];
      ctx.stroke(path);
    });
    ctx.restore();
  },
});

// Web Mercator's y of a latitude, 0 at the top of the world, 1 at the foot.
function mercY(lat) {
  const s = Math.sin((Math.max(-85.0511287798, Math.min(85.0511287798, lat)) * Math.PI) / 180);
  return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
}

// Whether a leg with both ends outside the drawn area may still cross it.
function crosses(ax, ay, bx, by, b) {
  return !((ax < b.min.x && bx < b.min.x) || (ax > b.max.x && bx > b.max.x) ||
    (ay < b.min.y && by < b.min.y) || (ay > b.max.y && by > b.max.y));
}
