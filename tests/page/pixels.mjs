// The pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced, as
// Chromium writes them), and a look for a colour near a point.
import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function shot(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at);
    const type = png.toString('ascii', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0)
        throw new Error('only 8-bit RGB or RGBA PNG, not interlaced');
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0;
      const b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      const pred = f === 0 ? 0 : f === 1 ? a : f === 2 ? b : f === 3 ? (a + b) >> 1 : paeth(a, b, c);
      px[y * stride + x] = (src[x] + pred) & 255;
    }
  }
  const at2 = (x, y) => {
    const i = Math.round(y) * stride + Math.round(x) * channels;
    return [px[i], px[i + 1], px[i + 2]];
  };
  return {
    width,
    height,
    at: (x, y) => `rgb(${at2(x, y).join(',')})`,
    // Whether a pixel within r of (x, y) has the colour '#rrggbb' (to a
    // few levels, for the blending of the line's edge).
    near(x, y, r, hex) {
      const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
      for (let dy = -r; dy <= r; dy++)
        for (let dx = -r; dx <= r; dx++) {
          const xx = Math.round(x) + dx;
          const yy = Math.round(y) + dy;
          if (xx < 0 || yy < 0 || xx >= width || yy >= height)
            continue;
          const got = at2(xx, yy);
          if (got.every((v, i) => Math.abs(v - want[i]) <= 6))
            return true;
        }
      return false;
    },
  };
}
