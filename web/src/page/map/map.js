// The map: OpenStreetMap tiles with OpenSeaMap's seamarks when the user
// turns tiles on (map_tiles.js), Natural Earth's land and coast below them
// (coast.js), which is all there is when tiles are off or cannot be had
// (then `onTilesFailed` is told, once each time tiles are turned on); a
// layer a file (file_layers.js: the tracks, routes as lines through their
// waypoints, waypoints with popups), a scale bar (nautical_scale.js), and
// a mark for the point the profile points at (map_mark.js).
import L from 'leaflet';
import { addCoast } from './coast.js';
import { DEFAULT_UNITS } from '../units.js';
import { createTiles } from './map_tiles.js';
import { createMark } from './map_mark.js';
import { NauticalScale } from './nautical_scale.js';
import { createFileLayers } from './file_layers.js';
import { measureOnResize, bringIntoView } from './map_box.js';

export function createMap(el, { onTilesFailed = () => {} } = {}) {
  const map = L.map(el, { zoomControl: true, preferCanvas: true, keyboard: true });
  const tiles = createTiles(map, onTilesFailed);
  const coast = addCoast(map);
  measureOnResize(map, el);
  let units = DEFAULT_UNITS;
  const scale = new NauticalScale({ metric: true, imperial: false }).addTo(map);
  // Routes and waypoints as SVG: a few hundred shapes, which a canvas of
  // their own (the map's size and a tenth around, held twice while shown)
  // drew for 6 MB more.
  const vectors = L.svg({ padding: 0.1 });
  const here = createMark(map, el);
  const files = createFileLayers(map, vectors, () => units);
  map.setView([54, 10], 3);

  return {
    map,
    coast,
    setTiles(on) {
      tiles.show(on);
      el.classList.toggle('plain', !on);
    },
    // The coast again in the page's colours (night mode turned on or off).
    restyle() {
      coast.canvas.redraw();
    },
    setUnits(u) {
      units = u;
      scale.setNautical(u.distance === 'nm');
      files.updatePopups();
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
        const { bounds } = files.show(card);
        if (bounds.isValid())
          map.fitBounds(bounds, { padding: [24, 24], maxZoom: 16, animate: false });
      } finally {
        map.brineHeld = false;
      }
      coast.canvas.redraw();
      files.redraw();
    },
    remove(card) {
      if (files.remove(card))
        here.remove();
    },
    openWaypoint(i) {
      const m = files.waypoint(i);
      if (!m)
        return;
      // On a phone the list is below the map: the map comes into view.
      bringIntoView(el);
      map.setView(m.getLatLng(), Math.max(map.getZoom(), 13), { animate: false });
      m.openPopup();
    },
    point: (lat, lon) => here.point(lat, lon),
    clear() {
      for (const card of files.cards())
        this.remove(card);
    },
  };
}
