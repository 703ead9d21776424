// The waypoints and routes of a card that holds many of them, on one
// canvas in place of a shape each. A shape of Leaflet's (an SVG element,
// its events, a tooltip and a popup bound to it) costs a few KiB, and a
// card holds up to a thousand waypoints per FLOB: 16 MiB of them made
// 270,000 shapes and a renderer of gigabytes. Here a waypoint is a dot and
// a route a dashed line, drawn again when the map stops, one dot per
// pixel; a click near a dot opens that waypoint's popup (map.js). The
// waypoints and routes are the card's columns (places.js).
import L from 'leaflet';

export const PlaceCanvas = L.Canvas.extend({
  options: { padding: 0.1 },

  setPlaces(waypoints, routes) {
    this._waypoints = waypoints;
    this._routes = routes;
    if (this._map)
      this._update();
  },

  // The waypoint nearest to `latlng` within `pixels` on the screen, or -1.
  nearest(latlng, pixels = 8) {
    const map = this._map;
    if (!map || !this._waypoints)
      return -1;
    const at = map.latLngToLayerPoint(latlng);
    let best = -1;
    let bestD = pixels * pixels;
    const places = this._waypoints;
    for (let i = 0; i < places.length; i++) {
      const p = map.latLngToLayerPoint([places.lat(i), places.lon(i)]);
      const d = (p.x - at.x) ** 2 + (p.y - at.y) ** 2;
      if (d <= bestD) {
        best = i;
        bestD = d;
      }
    }
    return best;
  },

  _draw() {
    const map = this._map;
    if (!this._waypoints || !map || map.brineHeld)
      return;
    const ctx = this._ctx;
    const b = this._bounds;
    const w = Math.max(1, Math.ceil(b.max.x - b.min.x) + 1);
    const h = Math.max(1, Math.ceil(b.max.y - b.min.y) + 1);
    const at = (p, k) => map.latLngToLayerPoint([p.lat(k), p.lon(k)]);
    ctx.save();
    ctx.strokeStyle = '#c2185b';
    ctx.lineWidth = 2;
    ctx.setLineDash([6, 4]);
    for (let r = 0; r < this._routes.length; r++) {
      const points = this._routes.points(r);
      if (points.length < 2)
        continue;
      ctx.beginPath();
      for (let k = 0; k < points.length; k++) {
        const q = at(points, k);
        if (k === 0)
          ctx.moveTo(q.x, q.y);
        else
          ctx.lineTo(q.x, q.y);
      }
      ctx.stroke();
    }
    ctx.setLineDash([]);
    // One dot a pixel: the others would be drawn on it.
    const drawn = new Uint8Array(w * h);
    const dots = new Path2D();
    const places = this._waypoints;
    for (let i = 0; i < places.length; i++) {
      const q = at(places, i);
      const x = Math.round(q.x - b.min.x);
      const y = Math.round(q.y - b.min.y);
      if (x < 0 || y < 0 || x >= w || y >= h || drawn[y * w + x])
        continue;
      drawn[y * w + x] = 1;
      dots.moveTo(q.x + 4, q.y);
      dots.arc(q.x, q.y, 4, 0, 2 * Math.PI);
    }
    ctx.fillStyle = '#c2185b';
    ctx.strokeStyle = '#fff';
    ctx.lineWidth = 1.5;
    ctx.fill(dots);
    ctx.stroke(dots);
    ctx.restore();
  },
});
