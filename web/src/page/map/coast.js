// The land and its coastline under the map, drawn below the tiles, so that
// it shows where tiles are off, not yet loaded or not to be had. Two
// coasts, both from the page's own host:
//
// - At small scales, Natural Earth's 1:10 million land (public domain;
//   world-atlas's TopoJSON, made into land.bin when the page is built:
//   land.mjs, read by land.js), fetched when the map is first made and
//   kept offline with the page. A coast to find the track by: it puts a
//   narrow fjord on land.
// - From FULL_ZOOM in (a coastal chart's scale down to the harbour's),
//   GSHHG's full-resolution shoreline in squares of one degree
//   (coast_cut.mjs, read by coast_squares.js): the index of the region's
//   squares comes with the page; a square with a shore is fetched the
//   first time the map shows it, and the service worker keeps it for use
//   offline. Until it comes (or where the region ends) Natural Earth's
//   coast is drawn there.
//
// Drawn on one canvas of its own, as the tracks are (tracklayer.js): only
// the polygons whose box meets the drawn area are drawn, from vertices
// projected when they were read, and a vertex less than a pixel from the
// last one drawn is left out, so that zooming stays quick (Leaflet's own
// polygons projected every vertex of the world at each zoom: a third of a
// second), and kept while it covers the map (kept_canvas.js). The colours are the page's (--land, --shore): night mode has
// its own.
import L from 'leaflet';
import { landOf } from './land.js';
import { coastIndexOf, coastSquareOf, LAND, SHORE } from './coast_squares.js';
import { KeptCanvas } from './kept_canvas.js';

// The zoom from which the full-resolution coast is drawn: 1:640,000 at
// 54 degrees north, where Natural Earth's coast is a few pixels off.
export const FULL_ZOOM = 9;
// The squares kept read in memory (some 40 fill a large screen at
// FULL_ZOOM).
const KEPT = 200;

function latOf(y) {
  return (Math.atan(Math.sinh(Math.PI * (1 - 2 * y))) * 180) / Math.PI;
}

function mercY(lat) {
  const s = Math.sin((Math.max(-85.0511287798, Math.min(85.0511287798, lat)) * Math.PI) / 180);
  return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
}

// Adds ring r of `shape` ({ ringAt, xy }, in Mercator's unit square) to
// `fill` as a closed path, and its legs that are shore (not on the
// square's border, `shape.border`) to `shore`, in the map's pixels.
function addRing(shape, r, scale, o, fill, shore) {
  const { xy, border } = shape;
  const first = shape.vertexAt ? shape.vertexAt[r] : shape.ringAt[r];
  const last = shape.vertexAt ? shape.vertexAt[r + 1] : shape.ringAt[r + 1];
  let px = NaN;
  let py = NaN;
  let pv = -1;
  let open = false; // whether `shore` ends at (px, py)
  for (let v = first; v < last; v++) {
    const x = xy[2 * v] * scale - o.x;
    const y = xy[2 * v + 1] * scale - o.y;
    if (v === first) {
      fill.moveTo(x, y);
    } else if (Math.abs(x - px) < 1 && Math.abs(y - py) < 1 && v + 1 < last && !(border && border[v])) {
      // (A vertex on a square's border is kept: the land of two squares
      // side by side meets there without a seam.)
      continue;
    } else {
      fill.lineTo(x, y);
      if (shore) {
        if (border && (border[pv] & border[v]) !== 0) {
          open = false;
        } else {
          if (!open)
            shore.moveTo(px, py);
          shore.lineTo(x, y);
          open = true;
        }
      }
    }
    px = x;
    py = y;
    pv = v;
  }
  fill.closePath();
  // The leg back to the ring's first vertex.
  if (shore && pv >= 0 && pv !== first && !(border && (border[pv] & border[first]) !== 0)) {
    if (!open)
      shore.moveTo(px, py);
    shore.lineTo(xy[2 * first] * scale - o.x, xy[2 * first + 1] * scale - o.y);
  }
}

export const CoastCanvas = L.Canvas.extend({
  includes: KeptCanvas,
  options: { padding: 0.1, pane: 'coast' },

  setLand(land) {
    this._land = land;
    this.redraw();
  },

  setIndex(index) {
    this._index = index;
    this.redraw();
  },

  // The squares of the full-resolution coast drawn last (south-west
  // corners "lat_lon"), for scripts that check the map.
  fullSquares() {
    return this._drawnSquares ?? [];
  },

  _square(lat, lon) {
    const key = `${lat}_${lon}`;
    this._squares ??= new Map();
    const got = this._squares.get(key);
    if (got !== undefined)
      return got; // null while it is being fetched
    this._squares.set(key, null);
    fetch(`coast/${key}.bin`)
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`coast/${key}.bin: ${r.status}`))))
      .then((bytes) => {
        this._squares.set(key, coastSquareOf(bytes, lat, lon));
        // At most KEPT squares read: the first read go first (the service
        // worker still has them, should the map come back).
        for (const k of this._squares.keys()) {
          if (this._squares.size <= KEPT)
            break;
          if (this._squares.get(k) !== null)
            this._squares.delete(k);
        }
        // One drawing for the squares that come together.
        if (!this._again) {
          this._again = requestAnimationFrame(() => {
            this._again = 0;
            this.redraw();
          });
        }
      })
      // Not to be had now (no network and not kept): asked again at the
      // next drawing; Natural Earth's coast stands in meanwhile.
      .catch(() => this._squares.delete(key));
    return null;
  },

  _draw() {
    if (!this._map || this._map.brineHeld)
      return;
    this.drawn();
    const scale = 256 * 2 ** this._map.getZoom();
    const o = this._map.getPixelOrigin();
    const b = this._bounds;
    const west = ((b.min.x + o.x) / scale) * 360 - 180;
    const east = ((b.max.x + o.x) / scale) * 360 - 180;
    const north = latOf((b.min.y + o.y) / scale);
    const south = latOf((b.max.y + o.y) / scale);
    const fill = new Path2D();
    const shore = new Path2D();
    // The squares drawn at full resolution, and the rest of the drawn
    // area, where Natural Earth's coast is drawn.
    const covered = [];
    const index = this._index;
    if (index && this._map.getZoom() >= FULL_ZOOM) {
      const lat0 = Math.max(index.south, Math.floor(south));
      const lat1 = Math.min(index.south + index.rows - 1, Math.floor(north));
      const lon0 = Math.max(index.west, Math.floor(west));
      const lon1 = Math.min(index.west + index.cols - 1, Math.floor(east));
      for (let lat = lat0; lat <= lat1; lat++) {
        for (let lon = lon0; lon <= lon1; lon++) {
          const state = index.at(lat, lon);
          const sq = state === SHORE ? this._square(lat, lon) : undefined;
          if (state === SHORE && !sq)
            continue;
          covered.push([lat, lon]);
          const x0 = ((lon + 180) / 360) * scale - o.x;
          const x1 = ((lon + 181) / 360) * scale - o.x;
          const y0 = mercY(lat + 1) * scale - o.y;
          const y1 = mercY(lat) * scale - o.y;
          if (state === LAND)
            fill.rect(x0, y0, x1 - x0, y1 - y0);
          else if (sq)
            for (let r = 0; r < sq.count; r++)
              addRing(sq, r, scale, o, fill, shore);
        }
      }
    }
    this._drawnSquares = covered.map(([lat, lon]) => `${lat}_${lon}`);
    // Natural Earth's coast only where the squares leave some of the drawn
    // area (its polygon of Eurasia alone has 100,000 vertices to project).
    const squares = (Math.floor(north) - Math.floor(south) + 1) * (Math.floor(east) - Math.floor(west) + 1);
    const allCovered = covered.length === squares;
    const cs = getComputedStyle(this._map.getContainer());
    const landColour = cs.getPropertyValue('--land').trim() || '#ece8da';
    const shoreColour = cs.getPropertyValue('--shore').trim() || '#6d7f6a';
    const ctx = this._ctx;
    ctx.save();
    ctx.fillStyle = landColour;
    ctx.strokeStyle = shoreColour;
    ctx.lineWidth = 1;
    const land = this._land;
    if (land && !allCovered) {
      ctx.save();
      if (covered.length) {
        // Natural Earth's coast outside the squares drawn at full
        // resolution.
        const outside = new Path2D();
        outside.rect(b.min.x - 1, b.min.y - 1, b.max.x - b.min.x + 2, b.max.y - b.min.y + 2);
        for (const [lat, lon] of covered) {
          const x0 = ((lon + 180) / 360) * scale - o.x;
          const y0 = mercY(lat + 1) * scale - o.y;
          outside.rect(x0, y0, ((lon + 181) / 360) * scale - o.x - x0, mercY(lat) * scale - o.y - y0);
        }
        ctx.clip(outside, 'evenodd');
      }
      const path = new Path2D();
      const { box } = land;
      for (let p = 0; p < land.count; p++) {
        if (box[4 * p + 1] < west || box[4 * p] > east || box[4 * p + 3] < south || box[4 * p + 2] > north)
          continue;
        for (let r = land.ringAt[p]; r < land.ringAt[p + 1]; r++)
          addRing(land, r, scale, o, path, null);
      }
      ctx.fill(path, 'evenodd');
      ctx.stroke(path);
      ctx.restore();
    }
    ctx.fill(fill, 'nonzero');
    ctx.stroke(shore);
    ctx.restore();
  },
});

export function addCoast(map) {
  const pane = map.createPane('coast');
  pane.style.zIndex = 150; // under the tiles' 200
  pane.classList.add('coast-pane');
  const canvas = new CoastCanvas();
  canvas.addTo(map);
  map.attributionControl.addAttribution('Coast: <a href="https://www.naturalearthdata.com/">Natural Earth</a>, ' +
    '<a href="https://www.soest.hawaii.edu/pwessel/gshhg/">GSHHG</a>');
  const got = (name, read) => fetch(name)
    .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`${name}: ${r.status}`))))
    .then((bytes) => {
      read(bytes);
      return true;
    })
    .catch(() => false);
  const loaded = got('land.bin', (bytes) => canvas.setLand(landOf(bytes)));
  // The squares come from a host: a page opened from the disk (the page in
  // one file) has none, and draws Natural Earth's coast at every scale.
  if (location.protocol !== 'file:')
    got('coast-index.bin', (bytes) => canvas.setIndex(coastIndexOf(bytes)));
  return { loaded, canvas };
}
