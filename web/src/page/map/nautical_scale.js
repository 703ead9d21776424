// Leaflet's scale bar, in nautical miles (or cables, a tenth of one, for
// short spans) when they are chosen, in metres and kilometres otherwise.
import L from 'leaflet';

export const NauticalScale = L.Control.Scale.extend({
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
