// The coast's land.bin as the page reads it: its bytes taken as they
// come, as arrays (the file's layout: land.mjs, which writes it when the
// page is built).

// The polygons of land.bin (its layout: land.mjs), as views into its
// bytes: the box of polygon p (west, east, south, north) at 4p of `box`,
// its rings from ringAt[p] to ringAt[p + 1], ring r's vertices from
// vertexAt[r] to vertexAt[r + 1], vertex v's x and y at 2v of `xy`.
export function landOf(buffer) {
  if (buffer.byteLength < 12)
    throw new Error('land.bin is not whole');
  const [P, R, V] = new Uint32Array(buffer, 0, 3);
  let at = 12;
  const size = 12 + 16 * P + 4 * (P + 1) + 4 * (R + 1) + 8 * V;
  if (size !== buffer.byteLength)
    throw new Error('land.bin is not whole');
  const box = new Float32Array(buffer, at, 4 * P);
  at += 16 * P;
  const ringAt = new Uint32Array(buffer, at, P + 1);
  at += 4 * (P + 1);
  const vertexAt = new Uint32Array(buffer, at, R + 1);
  at += 4 * (R + 1);
  const xy = new Float32Array(buffer, at, 2 * V);
  if (ringAt[P] !== R || vertexAt[R] !== V)
    throw new Error('land.bin is not whole');
  return { count: P, box, ringAt, vertexAt, xy };
}
