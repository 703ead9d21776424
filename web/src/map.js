// The map: OpenStreetMap tiles with OpenSeaMap's seamarks when the user
// turns tiles on, Natural Earth's land and coast below them (coast.js),
// which is all there is when tiles are off or cannot be had (then
// `onTilesFailed` is told, once each time tiles are turned on); the tracks (tracklayer.js),
// routes as lines through their waypoints, waypoints with popups, a scale
// bar, and a marker for the point the profile points at.
import L from 'leaflet';
import { TrackCanvas } from './tracklayer.js';
import { addCoast } from './coast.js';
import { DEFAULT_UNITS, depthText, tempText, ddmText, localText } from './units.js';

const OSM = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
const SEAMARKS = 'https://tiles.openseamap.org/seamark/{z}/{x}/{y}.png';

function esc(s) {
  const d = document.createElement('div');
  d.textContent = s;
  return d.innerHTML;
}

// The popup of a waypoint: the document's own texts and values (in
// metres and degrees Celsius as they are, converted to other units from
// them), its position also in degrees and decimal minutes, and its UTC
// time also in the browser's time zone.
export function popupHtml(w, units = DEFAULT_UNITS) {
  const local = localText(w.time);
  const rows = [
    ['Depth', depthText(units, w.depth === null ? null : Number(w.depth), w.depth)],
    ['Water temperature', tempText(units, w.temp === null ? null : Number(w.temp), w.temp)],
    ['Time', w.time],
    ['Comment', w.cmt],
    ['Position', `${w.lat.toFixed(7)}, ${w.lon.toFixed(7)}`],
    ['', ddmText(w.lat, w.lon)],
  ];
  if (local)
    rows.push(['Local time', local]);
  return `<strong>${esc(w.name)}</strong><table>${rows
    .map(([k, v]) => `<tr><th>${k}</th><td>${esc(v)}</td></tr>`).join('')}</table>`;
}

// Popups keep clear of the folded legend in the map's top right corner.
const POPUP = { autoPanPaddingTopLeft: [10, 48], autoPanPaddingBottomRight: [10, 10], maxWidth: 280 };

export function createMap(el, { onTilesFailed = () => {} } = {}) {
  const map = L.map(el, { zoomControl: true, preferCanvas: true, keyboard: true });
  const base = L.tileLayer(OSM, { maxZoom: 19, attribution: '© <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors' });
  const tiles = L.layerGroup([
    base,
    L.tileLayer(SEAMARKS, { maxZoom: 18, attribution: 'Seamarks © <a href="https://www.openseamap.org">OpenSeaMap</a>' }),
  ]);
  // Tiles fail when a tile fails before any has come since they were
  // turned on (no network, or the hosts refuse): said once.
  let tileCame = false;
  let failSaid = false;
  base.on('tileload', () => (tileCame = true));
  base.on('tileerror', () => {
    if (!tileCame && !failSaid) {
      failSaid = true;
      onTilesFailed();
    }
  });
  const coast = addCoast(map);
  let units = DEFAULT_UNITS;
  let waypoints = [];
  L.control.scale({ metric: true, imperial: false }).addTo(map);
  const tracks = new TrackCanvas();
  tracks.addTo(map);
  const vectors = L.canvas({ padding: 0.5 });
  const overlay = L.layerGroup().addTo(map);
  const here = L.circleMarker([0, 0], { radius: 7, color: '#000', weight: 2, fillColor: '#fff', fillOpacity: 1, renderer: vectors });
  const markers = [];
  map.setView([54, 10], 3);

  return {
    map,
    coast,
    setTiles(on) {
      if (on && !map.hasLayer(tiles)) {
        tileCame = false;
        failSaid = false;
      }
      if (on)
        tiles.addTo(map);
      else
        tiles.remove();
      el.classList.toggle('plain', !on);
    },
    setUnits(u) {
      units = u;
      markers.forEach((m, i) => m.setPopupContent(popupHtml(waypoints[i], units)));
    },
    show(card) {
      overlay.clearLayers();
      here.remove();
      markers.length = 0;
      waypoints = card.data.waypoints;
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
          .bindPopup(popupHtml(w, units), POPUP).bindTooltip(w.name).addTo(overlay);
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
      // On a phone the list is below the map: the map comes into view.
      const box = el.getBoundingClientRect();
      if (box.top < 0 || box.bottom > window.innerHeight)
        el.scrollIntoView({ block: box.height > window.innerHeight ? 'start' : 'nearest' });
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
      // The mark stays in view: the map follows it to its edge.
      map.panInside([lat, lon], { padding: [24, 24], animate: false });
    },
    clear() {
      overlay.clearLayers();
      here.remove();
      tracks.setTracks(null, []);
    },
  };
}
