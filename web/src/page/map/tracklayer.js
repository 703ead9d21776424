// The tracks on the map: one canvas that Leaflet moves while the map pans
// and that is drawn again when the map stops where it no longer covers
// the map (kept_canvas.js), every leg coloured by the depth where it
// starts. Only what is drawn is thinned: a vertex less than 2 pixels from
// the last one drawn (across and down) is left out of the drawing, which
// keeps a card of a million points quick to draw.
//
// Drawn whole when a card is shown (the first map); drawn again after a
// zoom or a pan in slices of at most SLICE milliseconds, each its own
// task, so that the page answers the pointer and the keys in between (a
// million points take some 150 ms, 600 ms on a slow phone), the first in
// the task after the move. A drawing that a newer one overtakes is
// dropped.
import L from 'leaflet';
import { band, COLOURS } from '../depth_colours.js';
import { KeptCanvas } from './kept_canvas.js';

const SLICE = 16;

export const TrackCanvas = L.Canvas.extend({
  includes: KeptCanvas,
  options: { padding: 0.1 },

  setTracks(points, tracks) {
    this._points = points;
    this._tracks = tracks;
    this.redraw();
  },

  // Draws the tracks whole now, in this task (the first map of a card).
  redrawWhole() {
    this._whole = true;
    try {
      this.redraw();
    } finally {
      this._whole = false;
    }
  },

  _draw() {
    const p = this._points;
    // Held while the map changes its size and view in one go (map.js).
    if (!p || !this._map || this._map.brineHeld)
      return;
    this.drawn();
    const job = (this._job = (this._job ?? 0) + 1);
    const ctx = this._ctx;
    const zoom = this._map.getZoom();
    const scale = 256 * 2 ** zoom;
    const o = this._map.getPixelOrigin();
    const b = this._bounds;
    const minX = b.min.x;
    const minY = b.min.y;
    const maxX = b.max.x;
    const maxY = b.max.y;
    const { lat, lon, depth } = p.arrays;
    const tracks = this._tracks;
    const whole = this._whole;
    // Where the drawing stands: the track, the point, and the last point
    // drawn (its pixel, band, whether in the drawn area, which band's path
    // ends there).
    let t = 0;
    let i = tracks.length ? tracks[0].start : 0;
    let next = 0;
    let px = 0;
    let py = 0;
    let pb = -1;
    let pin = false;
    let cont = -1;
    const slice = () => {
      if (job !== this._job || !this._map)
        return;
      const until = performance.now() + SLICE;
      let paths = COLOURS.map(() => new Path2D());
      cont = -1; // the paths are new

      let n = 0;
      for (; t < tracks.length; t++, next = 0, pb = -1, cont = -1, i = t < tracks.length ? tracks[t].start : i) {
        const tr = tracks[t];
        const starts = tr.segments; // ascending; an empty segment repeats the next one's start
        const end = tr.start + tr.points;
        for (; i < end; i++) {
          if (!whole && (++n & 1023) === 0) {
            // What is drawn so far, stroked and put on the canvas now (a
            // pixel read back makes the browser draw the strokes in this
            // task, where the time is counted).
            stroke(ctx, paths);
            paths = COLOURS.map(() => new Path2D());
            cont = -1;
            ctx.getImageData(0, 0, 1, 1);
            if (performance.now() > until) {
              setTimeout(slice);
              return;
            }
          }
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
      stroke(ctx, paths);
    };
    // Whole now, or from the next task: a move that ends in several steps
    // (a view set, then a popup panned into view) starts one drawing
    // after another, of which only the last is drawn.
    if (whole)
      slice();
    else
      setTimeout(slice);
  },
});

function stroke(ctx, paths) {
  ctx.save();
  ctx.lineWidth = 3;
  ctx.lineJoin = 'bevel';
  ctx.lineCap = 'butt';
  paths.forEach((path, k) => {
    ctx.strokeStyle = COLOURS[k];
    ctx.stroke(path);
  });
  ctx.restore();
}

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
