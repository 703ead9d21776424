// The land and its coastline under the map, from Natural Earth (public
// domain; world-atlas's TopoJSON of its 1:10 million land, made into
// land.bin beside the page when it is built: land.mjs, read by land.js):
// drawn below the tiles, so that it shows where tiles are off, not yet
// loaded or not to be had. Fetched from the page's own host when the map is first made, and
// kept offline with the page; its bytes are the arrays the drawing reads.
//
// Drawn on one canvas of its own, as the tracks are (tracklayer.js): of
// the 4,000 polygons only those whose box meets the drawn area are drawn,
// from vertices projected when the page was built, and a vertex less than
// a pixel from the last one drawn is left out, so that zooming stays
// quick (Leaflet's own polygons projected every vertex of the world at
// each zoom: a third of a second).
import L from 'leaflet';
import { landOf } from './land.js';

const LAND = '#ece8da';
const SHORE = '#6d7f6a';

function latOf(y) {
  return (Math.atan(Math.sinh(Math.PI * (1 - 2 * y))) * 180) / Math.PI;
}

// The canvas reaches a tenth of the map's size past each edge, as the
// tracks' does: half of it, as before, made a canvas of four times the
// map's pixels (7 MB on a screen of 1280 by 900, held twice while it is
// shown) for a coast that is drawn again when a pan ends anyway.
export const CoastCanvas = L.Canvas.extend({
  options: { padding: 0.1, pane: 'coast' },

  setLand(land) {
    this._land = land;
    if (this._map)
      this._update();
  },

  _draw() {
    const land = this._land;
    if (!land || !this._map || this._map.brineHeld)
      return;
    const scale = 256 * 2 ** this._map.getZoom();
    const o = this._map.getPixelOrigin();
    const b = this._bounds;
    const west = ((b.min.x + o.x) / scale) * 360 - 180;
    const east = ((b.max.x + o.x) / scale) * 360 - 180;
    const north = latOf((b.min.y + o.y) / scale);
    const south = latOf((b.max.y + o.y) / scale);
    const { box, ringAt, vertexAt, xy } = land;
    const path = new Path2D();
    for (let p = 0; p < land.count; p++) {
      if (box[4 * p + 1] < west || box[4 * p] > east || box[4 * p + 3] < south || box[4 * p + 2] > north)
        continue;
      for (let r = ringAt[p]; r < ringAt[p + 1]; r++) {
        const end = 2 * vertexAt[r + 1];
        let px = NaN;
        let py = NaN;
        for (let i = 2 * vertexAt[r]; i < end; i += 2) {
          const x = xy[i] * scale - o.x;
          const y = xy[i + 1] * scale - o.y;
          if (i === 2 * vertexAt[r]) {
            path.moveTo(x, y);
          } else if (Math.abs(x - px) < 1 && Math.abs(y - py) < 1 && i + 2 < end) {
            continue;
          } else {
            path.lineTo(x, y);
          }
          px = x;
          py = y;
        }
        path.closePath();
      }
    }
    const ctx = this._ctx;
    ctx.save();
    ctx.fillStyle = LAND;
    ctx.fill(path, 'evenodd');
    ctx.strokeStyle = SHORE;
    ctx.lineWidth = 1;
    ctx.stroke(path);
    ctx.restore();
  },
});

export function addCoast(map) {
  const pane = map.createPane('coast');
  pane.style.zIndex = 150; // under the tiles' 200
  pane.classList.add('coast-pane');
  const canvas = new CoastCanvas();
  canvas.addTo(map);
  map.attributionControl.addAttribution('Coast: <a href="https://www.naturalearthdata.com/">Natural Earth</a>');
  const loaded = fetch('land.bin')
    .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`land.bin: ${r.status}`))))
    .then((bytes) => {
      canvas.setLand(landOf(bytes));
      return true;
    })
    .catch(() => false);
  return { loaded, canvas };
}
