// The land and its coastline under the map, from Natural Earth (public
// domain; world-atlas's TopoJSON of its 1:10 million land, land.json
// beside the page): drawn below the tiles, so that it shows where tiles
// are off, not yet loaded or not to be had. Fetched from the page's own
// host when the map is first made, and kept offline with the page.
//
// Drawn on one canvas of its own, as the tracks are (tracklayer.js): of
// the 4,000 polygons only those whose box meets the drawn area are drawn,
// from vertices projected once when the land is read, and a vertex less
// than a pixel from the last one drawn is left out, so that zooming stays
// quick (Leaflet's own polygons projected every vertex of the world at
// each zoom: a third of a second).
import L from 'leaflet';
import { feature } from 'topojson-client';

const LAND = '#ece8da';
const SHORE = '#6d7f6a';

function mercY(lat) {
  const s = Math.sin((Math.max(-85.0511287798, Math.min(85.0511287798, lat)) * Math.PI) / 180);
  return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
}

function latOf(y) {
  return (Math.atan(Math.sinh(Math.PI * (1 - 2 * y))) * 180) / Math.PI;
}

// Each polygon as its rings (flat x, y pairs in Web Mercator's unit
// square, worked out once) and its box in degrees.
export function polygonsOf(topo) {
  const out = [];
  for (const f of feature(topo, topo.objects.land).features) {
    const g = f.geometry;
    const polys = g.type === 'MultiPolygon' ? g.coordinates : g.type === 'Polygon' ? [g.coordinates] : [];
    for (const rings of polys) {
      let w = 180, e = -180, s = 90, n = -90;
      const flat = rings.map((ring) => {
        const a = new Float64Array(ring.length * 2);
        ring.forEach(([lon, lat], i) => {
          a[2 * i] = (lon + 180) / 360;
          a[2 * i + 1] = mercY(lat);
          w = Math.min(w, lon);
          e = Math.max(e, lon);
          s = Math.min(s, lat);
          n = Math.max(n, lat);
        });
        return a;
      });
      out.push({ w, e, s, n, rings: flat });
    }
  }
  return out;
}

const CoastCanvas = L.Canvas.extend({
  options: { padding: 0.5, pane: 'coast' },

  setLand(polys) {
    this._polys = polys;
    if (this._map)
      this._update();
  },

  _draw() {
    const polys = this._polys;
    if (!polys || !this._map)
      return;
    const scale = 256 * 2 ** this._map.getZoom();
    const o = this._map.getPixelOrigin();
    const b = this._bounds;
    const west = ((b.min.x + o.x) / scale) * 360 - 180;
    const east = ((b.max.x + o.x) / scale) * 360 - 180;
    const north = latOf((b.min.y + o.y) / scale);
    const south = latOf((b.max.y + o.y) / scale);
    const path = new Path2D();
    for (const p of polys) {
      if (p.e < west || p.w > east || p.n < south || p.s > north)
        continue;
      for (const a of p.rings) {
        let px = NaN;
        let py = NaN;
        for (let i = 0; i < a.length; i += 2) {
          const x = a[i] * scale - o.x;
          const y = a[i + 1] * scale - o.y;
          if (i === 0) {
            path.moveTo(x, y);
          } else if (Math.abs(x - px) < 1 && Math.abs(y - py) < 1 && i + 2 < a.length) {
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
  const loaded = fetch('land.json')
    .then((r) => (r.ok ? r.json() : Promise.reject(new Error(`land.json: ${r.status}`))))
    .then((topo) => {
      canvas.setLand(polygonsOf(topo));
      return true;
    })
    .catch(() => false);
  return { loaded };
}
