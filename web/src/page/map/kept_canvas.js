// A canvas layer of the map that keeps its drawing while it still covers
// the map: Leaflet draws a renderer's canvas again at the end of every
// move, but the canvas reaches past each edge of the map (its padding),
// and at the same zoom and pixel origin what it shows stays right where it
// is. A pan within the padding (the map following the profile's mark, a
// drag of a few pixels) leaves it as it is; a larger pan, a zoom, a new
// view or new data draws it again. Included in the map's canvases
// (tracklayer.js, coast.js), which call redraw() when what they show
// changes, and note what they drew with drawn().
import L from 'leaflet';

export const KeptCanvas = {
  _update() {
    const map = this._map;
    const d = this._drawn;
    if (d && !this._forced && map && !map._animatingZoom && map.getZoom() === d.zoom && map.getPixelOrigin().equals(d.origin)) {
      const size = map.getSize();
      const seen = L.bounds(map.containerPointToLayerPoint([0, 0]), map.containerPointToLayerPoint(size));
      if (d.bounds.contains(seen))
        return;
    }
    this._forced = false;
    L.Canvas.prototype._update.call(this);
  },

  // Draws again whatever the view.
  redraw() {
    this._forced = true;
    this._drawn = null;
    if (this._map)
      this._update();
  },

  // What the drawing covers: called by the layer's _draw once it has
  // drawn.
  drawn() {
    this._drawn = { zoom: this._map.getZoom(), origin: this._map.getPixelOrigin(), bounds: this._bounds };
  },
};
