// The map: OpenStreetMap tiles with OpenSeaMap's seamarks when tiles are
// on, a plain background when they are off; the tracks (tracklayer.js),
// routes as lines through their waypoints, waypoints with popups, a scale
// bar, and a marker for the point the profile points at.
import L from 'leaflet';
import { TrackCanvas } from './tracklayer.js';
import { fixed } from './numbers.js';

const OSM = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
const SEAMARKS = 'https://tiles.openseamap.org/seamark/{z}/{x}/{y}.png';

function esc(s) {
  const d = document.createElement('div');
  d.textContent = s;
  return d.innerHTML;
}

// The popup of a waypoint: its values as the documents print them (the
// depth in metres to the centimetre the card stores).
export function popupHtml(w) {
  const rows = [
    ['Depth', w.depth === null ? 'none' : `${fixed(w.depth, 2)} m`],
    ['Water temperature', w.temp === null ? 'none' : `${fixed(w.temp, 1)} °C`],
    ['Time', w.time],
    ['Comment', w.cmt],
    ['Position', `${fixed(w.lat, 7)}, ${fixed(w.lon, 7)}`],
  ];
  return `<strong>${esc(w.name)}</strong><table>${rows
    .map(([k, v]) => `<tr><th>${k}</th><td>${esc(v)}</td></tr>`).join('')}</table>`;
}

export function createMap(el) {
  const map = L.map(el, { zoomControl: true, preferCanvas: true, keyboard: true });
  const tiles = L.layerGroup([
    L.tileLayer(OSM, { maxZoom: 19, attribution: '© <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors' }),
    L.tileLayer(SEAMARKS, { maxZoom: 18, attribution: 'Seamarks © <a href="https://www.openseamap.org">OpenSeaMap</a>' }),
  ]);
  L.control.scale({ metric: true, imperial: false }).addTo(map);
  const tracks = new TrackCanvas();
  tracks.addTo(map);
  const vectors = L.canvas({ padding: 0.1 });
  const overlay = L.layerGroup().addTo(map);
  const here = L.circleMarker([0, 0], { radius: 7, color: '#000', weight: 2, fillColor: '#fff', fillOpacity: 1, renderer: vectors });
  const markers = [];
  map.setView([54, 10], 3);

  return {
    map,
    setTiles(on) {
      if (on)
        tiles.addTo(map);
      else
        tiles.remove();
      el.classList.toggle('plain', !on);
    },
    show(card) {
      overlay.clearLayers();
      here.remove();
      markers.length = 0;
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
      for (const r of card.data.routes) {
        const line = r.points.map((w) => [w.lat, w.lon]);
        line.forEach((p) => bounds.extend(p));
        L.polyline(line, { color: '#c2185b', weight: 2, dashArray: '6 4', renderer: vectors })
          .bindTooltip(`Route ${r.name}`).addTo(overlay);
      }
      for (const w of card.data.waypoints) {
        bounds.extend([w.lat, w.lon]);
        const m = L.circleMarker([w.lat, w.lon], { radius: 6, color: '#fff', weight: 2, fillColor: '#c2185b', fillOpacity: 1, renderer: vectors })
          .bindPopup(() => popupHtml(w)).bindTooltip(w.name).addTo(overlay);
        markers.push(m);
      }
      if (bounds.isValid())
        map.fitBounds(bounds, { padding: [24, 24], maxZoom: 16, animate: false });
      tracks.setTracks({ arrays: card.arrays }, card.data.tracks);
    },
    openWaypoint(i) {
      const m = markers[i];
      if (!m)
        return;
      map.setView(m.getLatLng(), Math.max(map.getZoom(), 13), { animate: false });
      m.openPopup();
    },
    point(lat, lon) {
      if (lat === null) {
        here.remove();
        return;
      }
      here.setLatLng([lat, lon]);
      if (!map.hasLayer(here))
        here.addTo(map);
    },
    clear() {
      overlay.clearLayers();
      here.remove();
      tracks.setTracks(null, []);
    },
  };
}
