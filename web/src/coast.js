// The land and its coastline under the map, from Natural Earth (public
// domain; world-atlas's TopoJSON of its 1:10 million land, land.json
// beside the page): drawn below the tiles, so that it shows where tiles
// are off, not yet loaded or not to be had. Fetched from the page's own
// host when the map is first made, and kept offline with the page.
import L from 'leaflet';
import { feature } from 'topojson-client';

export function addCoast(map) {
  const pane = map.createPane('coast');
  pane.style.zIndex = 150; // under the tiles' 200
  pane.classList.add('coast-pane');
  const renderer = L.canvas({ pane: 'coast', padding: 0.5 });
  const land = L.layerGroup().addTo(map);
  map.attributionControl.addAttribution('Coast: <a href="https://www.naturalearthdata.com/">Natural Earth</a>');
  const style = { renderer, pane: 'coast', interactive: false, color: '#6d7f6a', weight: 1, fillColor: '#ece8da', fillOpacity: 1 };
  const loaded = fetch('land.json')
    .then((r) => (r.ok ? r.json() : Promise.reject(new Error(`land.json: ${r.status}`))))
    .then((topo) => {
      // One polygon a layer (not one multipolygon for the world), so
      // that only those in view are drawn.
      for (const f of feature(topo, topo.objects.land).features) {
        const g = f.geometry;
        const polys = g.type === 'MultiPolygon' ? g.coordinates : g.type === 'Polygon' ? [g.coordinates] : [];
        for (const rings of polys)
          L.polygon(rings.map((ring) => ring.map(([lon, lat]) => [lat, lon])), style).addTo(land);
      }
      return true;
    })
    .catch(() => false);
  return { loaded };
}
