// The map: OpenStreetMap tiles with OpenSeaMap's seamarks when the user
// turns tiles on, Natural Earth's land and coast below them (coast.js),
// which is all there is when tiles are off or cannot be had (then
// `onTilesFailed` is told, once each time tiles are turned on); the tracks (tracklayer.js),
// routes as lines through their waypoints, waypoints with popups, a scale
// bar, and a marker for the point the profile points at.
import L from 'leaflet';
import { TrackCanvas } from './tracklayer.js';
import { PlaceCanvas } from './placelayer.js';
import { addCoast } from './coast.js';
import { DEFAULT_UNITS, depthText, tempText, ddmText, localText } from './units.js';
import { fixed } from './numbers.js';

const OSM = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
const SEAMARKS = 'https://tiles.openseamap.org/seamark/{z}/{x}/{y}.png';

function esc(s) {
  const d = document.createElement('div');
  d.textContent = s;
  return d.innerHTML;
}

// The popup of a waypoint: its values as the documents print them (the
// depth in metres to the centimetre the card stores, the temperature in
// degrees Celsius to a tenth), converted from them to other units; its
// position also in degrees and decimal minutes, and its UTC time also in
// the browser's time zone.
export function popupHtml(w, units = DEFAULT_UNITS) {
  const local = localText(w.time);
  const rows = [
    ['Depth', depthText(units, w.depth)],
    ['Water temperature', tempText(units, w.temp)],
    ['Time', w.time],
    ['Comment', w.cmt],
    ['Position', `${fixed(w.lat, 7)}, ${fixed(w.lon, 7)}`],
    // A header the eye does without (the row under the position), named
    // for a screen reader.
    ['<span class="visually-hidden">Position in degrees and minutes</span>', ddmText(w.lat, w.lon)],
  ];
  if (local)
    rows.push(['Local time', local]);
  return `<strong>${esc(w.name)}</strong><table>${rows
    .map(([k, v]) => `<tr><th>${k}</th><td>${esc(v)}</td></tr>`).join('')}</table>`;
}

// Up to this many waypoints, routes and route points a card's are shapes
// of their own (a tooltip each, a tab stop each); more are drawn on a canvas
// (placelayer.js), which a click opens popups on.
export const SHAPES_MAX = 2000;

// Popups keep clear of the zoom buttons and the folded legend at the
// map's top.
const POPUP = { autoPanPaddingTopLeft: [10, 100], autoPanPaddingBottomRight: [10, 10], maxWidth: 280 };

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
  // Leaflet measures its box when told (invalidateSize) and on the
  // window's resize only; the box also changes with the page around it (the
  // profile's box goes for a card without tracks, the bar wraps), and a size
  // left stale puts the map's centre off its box's middle and leaves the
  // canvases short of its edges. Told at each change, keeping the centre; a
  // box hidden (no size) is left alone.
  new ResizeObserver(() => {
    if (el.clientWidth > 0 && el.clientHeight > 0)
      map.invalidateSize();
  }).observe(el);
  let units = DEFAULT_UNITS;
  const scale = new NauticalScale({ metric: true, imperial: false }).addTo(map);
  // Routes, waypoints and the profile's mark as SVG: a few hundred shapes,
  // which a canvas of their own (the map's size and a tenth around, held
  // twice while shown) drew for 6 MB more.
  const vectors = L.svg({ padding: 0.1 });
  // The profile's mark: a small element of its own above the shapes,
  // which the browser moves without painting anything else again (as a
  // shape among the waypoints it made the whole layer of them painted
  // again at each step). Its colours are the page's (--mark): red at
  // night, not white.
  map.createPane('mark').style.zIndex = 620;
  const here = L.marker([0, 0], { icon: L.divIcon({ className: 'map-mark', iconSize: [14, 14] }), pane: 'mark',
    interactive: false, keyboard: false });
  // One layer a file: its tracks' canvas, its routes and waypoints.
  const layers = new Map();
  let current = null;
  map.setView([54, 10], 3);

  function boundsOf(card) {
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

  function layerOf(card) {
    const overlay = L.layerGroup().addTo(map);
    const markers = [];
    const { waypoints, routes } = card.data;
    if (waypoints.length + routes.length + routes.pointCount > SHAPES_MAX) {
      const places = new PlaceCanvas();
      places.addTo(map);
      places.setPlaces(waypoints, routes);
      const open = (i) => L.popup(POPUP).setLatLng([waypoints.lat(i), waypoints.lon(i)])
        .setContent(() => popupHtml(waypoints.at(i), units)).openOn(map);
      const onClick = (e) => {
        if (current?.places !== places)
          return;
        const i = places.nearest(e.latlng);
        if (i >= 0)
          open(i);
      };
      map.on('click', onClick);
      const tracks = new TrackCanvas();
      tracks.addTo(map);
      tracks.setTracks({ arrays: card.arrays }, card.data.tracks);
      return { overlay, markers, places, open, onClick, tracks, waypoints, bounds: boundsOf(card) };
    }
    for (const r of card.data.routes) {
      L.polyline(r.points.latLngs(), { color: '#c2185b', weight: 2, dashArray: '6 4', renderer: vectors })
        .bindTooltip(`Route ${r.name}`).addTo(overlay);
    }
    for (const w of card.data.waypoints) {
      const m = L.circleMarker([w.lat, w.lon], { radius: 6, weight: 2, fillColor: '#c2185b', fillOpacity: 1, className: 'map-waypoint', renderer: vectors })
        .bindPopup(() => popupHtml(w, units), POPUP).bindTooltip(w.name).addTo(overlay);
      markers.push(m);
    }
    const tracks = new TrackCanvas();
    tracks.addTo(map);
    tracks.setTracks({ arrays: card.arrays }, card.data.tracks);
    return { overlay, markers, tracks, waypoints: card.data.waypoints, bounds: boundsOf(card) };
  }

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
    // The coast again in the page's colours (night mode turned on or off).
    restyle() {
      coast.canvas.redraw();
    },
    setUnits(u) {
      units = u;
      scale.setNautical(u.distance === 'nm');
      // Each popup is built when it opens; one open now is built again.
      for (const l of layers.values())
        l.markers.forEach((m) => m.isPopupOpen() && m.getPopup().update());
      map.eachLayer((l) => l instanceof L.Popup && l.update());
    },
    // A file's layer, added the first time, and made the one whose
    // waypoints the list opens; the map takes the size of its box, now in
    // view, and fits the file. The canvases (the coast, the tracks) are
    // drawn once, where the map ends up, not at each step on the way (a
    // million points, and the whole world's coast at the first view).
    show(card) {
      map.brineHeld = true;
      try {
        map.invalidateSize();
        here.remove();
        if (!layers.has(card))
          layers.set(card, layerOf(card));
        current = layers.get(card);
        if (current.bounds.isValid())
          map.fitBounds(current.bounds, { padding: [24, 24], maxZoom: 16, animate: false });
      } finally {
        map.brineHeld = false;
      }
      coast.canvas.redraw();
      for (const l of layers.values()) {
        l.tracks.redrawWhole();
        l.places?._update();
      }
    },
    remove(card) {
      const l = layers.get(card);
      if (!l)
        return;
      l.overlay.remove();
      l.tracks.remove();
      if (l.places) {
        l.places.remove();
        map.off('click', l.onClick);
        map.closePopup();
      }
      layers.delete(card);
      if (current === l)
        current = null;
      here.remove();
    },
    openWaypoint(i) {
      const m = current?.markers[i] ?? (current?.places && i >= 0 && i < current.waypoints.length
        ? { getLatLng: () => L.latLng(current.waypoints.lat(i), current.waypoints.lon(i)), openPopup: () => current.open(i) }
        : null);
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
      // The mark stays in view: the map follows it to the edge of the part
      // of the map on the screen (on a phone the page may be scrolled so
      // far that the profile is in view and the map's top is not).
      const r = el.getBoundingClientRect();
      const top = Math.max(24, 24 - r.top);
      const bottom = Math.max(24, r.bottom - window.innerHeight + 24);
      const fits = r.height - top - bottom > 40;
      map.panInside([lat, lon], { paddingTopLeft: [24, fits ? top : 24], paddingBottomRight: [24, fits ? bottom : 24], animate: false });
    },
    clear() {
      for (const card of [...layers.keys()])
        this.remove(card);
    },
  };
}

// Leaflet's scale bar, in nautical miles (or cables, a tenth of one, for
// short spans) when they are chosen, in metres and kilometres otherwise.
const NauticalScale = L.Control.Scale.extend({
  setNautical(on) {
    this._nautical = on;
    if (this._map)
      this._update();
  },
  _updateMetric(maxMeters) {
    const nm = maxMeters / 1852;
    if (!this._nautical || nm * 10 < 1) {
      L.Control.Scale.prototype._updateMetric.call(this, maxMeters);
      return;
    }
    if (nm >= 1) {
      const n = this._getRoundNum(nm);
      this._updateScale(this._mScale, `${n} nm`, n / nm);
    } else {
      const cables = this._getRoundNum(nm * 10);
      this._updateScale(this._mScale, `${cables} cbl`, cables / (nm * 10));
    }
  },
});
