// The coast the page draws, made once when the page is built: Natural
// Earth's 1:10 million land (world-atlas's TopoJSON) as land.bin, every
// polygon's rings already in Web Mercator's unit square, so that the page
// takes the file's bytes as arrays as they come (src/page/map/land.js) and never parses the 3 MB
// of JSON (which took it 80 MB and a sixth of a second on every visit).
//
// land.bin, little-endian, 4-byte words:
//   u32 polygons P, rings R, vertices V
//   P x f32 west, east, south, north      each polygon's box, in degrees
//   (P + 1) x u32                         each polygon's first ring, then R
//   (R + 1) x u32                         each ring's first vertex, then V
//   V x (f32 x, f32 y)                    Mercator x and y, 0 to 1 (west to east, north to south)
// A float's 24 bits place a vertex within 2^-24 of the world's width,
// 2.4 m on the ground: far closer than a coast drawn at 1:10 million.
import { feature } from 'topojson-client';

function mercY(lat) {
  const s = Math.sin((Math.max(-85.0511287798, Math.min(85.0511287798, lat)) * Math.PI) / 180);
  return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
}

export function landBytes(topo) {
  const polygons = [];
  for (const f of feature(topo, topo.objects.land).features) {
    const g = f.geometry;
    polygons.push(...(g.type === 'MultiPolygon' ? g.coordinates : g.type === 'Polygon' ? [g.coordinates] : []));
  }
  const rings = polygons.flat();
  const vertices = rings.reduce((n, r) => n + r.length, 0);
  const P = polygons.length;
  const R = rings.length;
  const words = 3 + 4 * P + (P + 1) + (R + 1) + 2 * vertices;
  const buf = new ArrayBuffer(4 * words);
  const u32 = new Uint32Array(buf);
  const f32 = new Float32Array(buf);
  u32.set([P, R, vertices]);
  const boxAt = 3;
  const ringAt = boxAt + 4 * P;
  const vertexAt = ringAt + P + 1;
  const xyAt = vertexAt + R + 1;
  let ring = 0;
  let vertex = 0;
  polygons.forEach((rs, p) => {
    let w = 180, e = -180, s = 90, n = -90;
    u32[ringAt + p] = ring;
    for (const r of rs) {
      u32[vertexAt + ring++] = vertex;
      for (const [lon, lat] of r) {
        f32[xyAt + 2 * vertex] = (lon + 180) / 360;
        f32[xyAt + 2 * vertex + 1] = mercY(lat);
        vertex++;
        w = Math.min(w, lon);
        e = Math.max(e, lon);
        s = Math.min(s, lat);
        n = Math.max(n, lat);
      }
    }
    // Rounded outwards, so that the box still holds the whole polygon.
    f32.set([Math.fround(w) > w ? w - 1e-4 : w, Math.fround(e) < e ? e + 1e-4 : e,
      Math.fround(s) > s ? s - 1e-4 : s, Math.fround(n) < n ? n + 1e-4 : n], boxAt + 4 * p);
  });
  u32[ringAt + P] = ring;
  u32[vertexAt + R] = vertex;
  return new Uint8Array(buf);
}
