// The map's tiles, which the user turns on (the page asks no host before):
// OpenStreetMap's, with OpenSeaMap's seamarks over them. Tiles that cannot
// be had (no network, or the hosts refuse) are said once each time they
// are turned on (`onTilesFailed`); the coast below them is then all the
// map shows.
import L from 'leaflet';

const OSM = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
const SEAMARKS = 'https://tiles.openseamap.org/seamark/{z}/{x}/{y}.png';

// The tiles of `map`, off: turned on and off with show(on).
export function createTiles(map, onTilesFailed) {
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
  return {
    show(on) {
      if (on && !map.hasLayer(tiles)) {
        tileCame = false;
        failSaid = false;
      }
      if (on)
        tiles.addTo(map);
      else
        tiles.remove();
    },
  };
}
