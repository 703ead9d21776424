// The close-scale coast as the page reads it (its files' layout:
// coast_cut.mjs, which writes them when the page is built): the index of
// the region's squares of one degree, and one square's rings of land.

export const WATER = 0;
export const LAND = 1;
export const SHORE = 2;
const UNIT = 65535;

// The index: the region (west, south, columns, rows, in degrees) and what
// each square holds (WATER, LAND or SHORE, row by row from the south);
// `at(lat, lon)` for the square whose south-west corner is given, null
// outside the region.
export function coastIndexOf(buffer) {
  if (buffer.byteLength < 8)
    throw new Error('coast-index.bin is not whole');
  const head = new DataView(buffer, 0, 8);
  const west = head.getInt16(0, true);
  const south = head.getInt16(2, true);
  const cols = head.getUint16(4, true);
  const rows = head.getUint16(6, true);
  if (buffer.byteLength !== 8 + cols * rows)
    throw new Error('coast-index.bin is not whole');
  const state = new Uint8Array(buffer, 8, cols * rows);
  return {
    west, south, cols, rows, state,
    at(lat, lon) {
      const c = lon - west;
      const r = lat - south;
      return c < 0 || r < 0 || c >= cols || r >= rows ? null : state[r * cols + c];
    },
  };
}

function mercY(lat) {
  const s = Math.sin((Math.max(-85.0511287798, Math.min(85.0511287798, lat)) * Math.PI) / 180);
  return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
}

// One square's land (south-west corner lat, lon): ring r's vertices from
// ringAt[r] to ringAt[r + 1], vertex v in Web Mercator's unit square at 2v
// of `xy`, and in `border` which of the square's edges it lies on (1 west,
// 2 east, 4 south, 8 north): a leg between two vertices on the same edge
// follows the square's border, not the shore.
export function coastSquareOf(buffer, lat, lon) {
  if (buffer.byteLength < 8)
    throw new Error('a coast square is not whole');
  const head = new DataView(buffer);
  const R = head.getUint32(0, true);
  const V = head.getUint32(4, true);
  if (R > V || buffer.byteLength !== 8 + 4 * (R + 1) + 4 * V)
    throw new Error('a coast square is not whole');
  const ringAt = new Uint32Array(R + 1);
  for (let r = 0; r <= R; r++)
    ringAt[r] = head.getUint32(8 + 4 * r, true);
  for (let r = 0; r < R; r++) {
    if (ringAt[r] > ringAt[r + 1])
      throw new Error('a coast square is not whole');
  }
  if (ringAt[0] !== 0 || ringAt[R] !== V)
    throw new Error('a coast square is not whole');
  const xy = new Float32Array(2 * V);
  const border = new Uint8Array(V);
  const at = 8 + 4 * (R + 1);
  for (let v = 0; v < V; v++) {
    const x = head.getUint16(at + 4 * v, true);
    const y = head.getUint16(at + 4 * v + 2, true);
    xy[2 * v] = (lon + x / UNIT + 180) / 360;
    xy[2 * v + 1] = mercY(lat + y / UNIT);
    border[v] = (x === 0 ? 1 : 0) | (x === UNIT ? 2 : 0) | (y === 0 ? 4 : 0) | (y === UNIT ? 8 : 0);
  }
  return { count: R, ringAt, xy, border };
}
