// The files' layers on the map, one a file, and the one of them whose
// waypoints the list opens. A file's layer: its tracks on a canvas of
// their own (tracklayer.js), its routes as lines through their waypoints
// and its waypoints with popups. Up to SHAPES_MAX waypoints, routes and route
// points are shapes of their own (a tooltip each, a tab stop each); more
// are drawn on a canvas (placelayer.js), which a click opens popups on.
import L from 'leaflet';
import { TrackCanvas } from './tracklayer.js';
import { PlaceCanvas } from './placelayer.js';
import { popupHtml, POPUP } from './waypoint_popup.js';
import { boundsOf } from './card_bounds.js';

export const SHAPES_MAX = 2000;

// The layers of `map`: `vectors` the renderer of the shapes, `units()`
// the units chosen now.
export function createFileLayers(map, vectors, units) {
  const layers = new Map();
  let current = null;
  return {
    // The layer of `card`, added the first time, made the current one.
    show(card) {
      if (!layers.has(card))
        layers.set(card, fileLayer(map, card, vectors, units, () => current));
      current = layers.get(card);
      return current;
    },
    // Takes the layer of `card` off the map; false where there is none.
    remove(card) {
      const l = layers.get(card);
      if (!l)
        return false;
      removeFileLayer(map, l);
      layers.delete(card);
      if (current === l)
        current = null;
      return true;
    },
    cards: () => [...layers.keys()],
    // Each layer's canvases drawn again, where the map is now.
    redraw() {
      for (const l of layers.values()) {
        l.tracks.redrawWhole();
        l.places?._update();
      }
    },
    // Each popup is built when it opens; one open now is built again.
    updatePopups() {
      for (const l of layers.values())
        l.markers.forEach((m) => m.isPopupOpen() && m.getPopup().update());
    },
    // Waypoint i of the current layer (waypointMarker).
    waypoint: (i) => waypointMarker(current, i),
  };
}

// The layer of `card`, added to `map`: `vectors` the renderer of the
// shapes, `units()` the units chosen now, `current()` the layer whose
// waypoints the list opens now (a click opens popups on its canvas
// alone).
function fileLayer(map, card, vectors, units, current) {
  const overlay = L.layerGroup().addTo(map);
  const { waypoints, routes } = card.data;
  if (waypoints.length + routes.length + routes.pointCount > SHAPES_MAX)
    return placesOnCanvas(map, card, overlay, units, current);
  return placesAsShapes(map, card, overlay, vectors, units);
}

function placesOnCanvas(map, card, overlay, units, current) {
  const markers = [];
  const { waypoints, routes } = card.data;
  const places = new PlaceCanvas();
  places.addTo(map);
  places.setPlaces(waypoints, routes);
  const open = (i) => L.popup(POPUP).setLatLng([waypoints.lat(i), waypoints.lon(i)])
    .setContent(() => popupHtml(waypoints.at(i), units())).openOn(map);
  const onClick = (e) => {
    if (current()?.places !== places)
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

function placesAsShapes(map, card, overlay, vectors, units) {
  const markers = [];
  for (const r of card.data.routes) {
    L.polyline(r.points.latLngs(), { color: '#c2185b', weight: 2, dashArray: '6 4', renderer: vectors })
      .bindTooltip(`Route ${r.name}`).addTo(overlay);
  }
  for (const w of card.data.waypoints) {
    const m = L.circleMarker([w.lat, w.lon], { radius: 6, weight: 2, fillColor: '#c2185b', fillOpacity: 1, className: 'map-waypoint', renderer: vectors })
      .bindPopup(() => popupHtml(w, units()), POPUP).bindTooltip(w.name).addTo(overlay);
    markers.push(m);
  }
  const tracks = new TrackCanvas();
  tracks.addTo(map);
  tracks.setTracks({ arrays: card.arrays }, card.data.tracks);
  return { overlay, markers, tracks, waypoints: card.data.waypoints, bounds: boundsOf(card) };
}

// Takes layer `l` off `map`.
function removeFileLayer(map, l) {
  l.overlay.remove();
  l.tracks.remove();
  if (l.places) {
    l.places.remove();
    map.off('click', l.onClick);
    map.closePopup();
  }
}

// Waypoint i of layer `l` (null for none) as something the map opens:
// its marker, or for waypoints on a canvas a stand-in with the marker's
// two calls; null where there is no such waypoint.
function waypointMarker(l, i) {
  return l?.markers[i] ?? (l?.places && i >= 0 && i < l.waypoints.length
    ? { getLatLng: () => L.latLng(l.waypoints.lat(i), l.waypoints.lon(i)), openPopup: () => l.open(i) }
    : null);
}
