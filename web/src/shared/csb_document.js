// The CSB document of an ADM file (crowdsourced bathymetry, GeoJSON CSB
// 3.1), which csbcast writes: its button's format, the name of the vessel
// file the program is given, the saved file's extension and media type.
export const CSB = Object.freeze({
  format: 'csb',
  vesselName: 'vessel.json',
  extension: 'csb.geojson',
  type: 'application/geo+json',
});
