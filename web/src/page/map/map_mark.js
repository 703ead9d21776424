// The profile's mark on the map: the point the profile's cursor names.
// A small element of its own above the shapes, which the browser moves
// without painting anything else again (as a shape among the waypoints it
// made the whole layer of them painted again at each step). Its colours
// are the page's (--mark): red at night, not white.
import L from 'leaflet';

// The mark of `map` in the box `el`, not shown.
export function createMark(map, el) {
  map.createPane('mark').style.zIndex = 620;
  const here = L.marker([0, 0], { icon: L.divIcon({ className: 'map-mark', iconSize: [14, 14] }), pane: 'mark',
    interactive: false, keyboard: false });
  return {
    remove: () => here.remove(),
    // The mark at (lat, lon), or none for a lat of null.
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
  };
}
