// The part of the world a card covers, which the map fits when it shows
// the card.
import L from 'leaflet';

// The bounds of the card's track points, waypoints and routes' waypoints
// (not valid for a card with none).
export function boundsOf(card) {
  const bounds = L.latLngBounds([]);
  const { lat, lon } = card.arrays;
  for (const t of card.data.tracks) {
    let s = 90, n = -90, w = 180, e = -180;
    for (let i = t.start; i < t.start + t.points; i++) {
      s = Math.min(s, lat[i]);
      n = Math.max(n, lat[i]);
      w = Math.min(w, lon[i]);
      e = Math.max(e, lon[i]);
    }
    if (t.points)
      bounds.extend([[s, w], [n, e]]);
  }
  // The waypoints, then the routes' waypoints.
  const places = (p) => {
    if (p.length === 0)
      return;
    let s = 90, n = -90, w = 180, e = -180;
    for (let i = 0; i < p.length; i++) {
      s = Math.min(s, p.lat(i));
      n = Math.max(n, p.lat(i));
      w = Math.min(w, p.lon(i));
      e = Math.max(e, p.lon(i));
    }
    bounds.extend([[s, w], [n, e]]);
  };
  places(card.data.waypoints);
  for (let r = 0; r < card.data.routes.length; r++)
    places(card.data.routes.points(r));
  return bounds;
}
