// The page's icons for the home screen, drawn here rather than stored as
// binaries: a sounding line over the sea, in PNG (the image format every
// browser installs an app with), written with node's zlib.
import { deflateSync } from 'node:zlib';

const CRC = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++)
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes)
    c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An RGB PNG of size x size pixels, each the colour that pixel(x, y) gives
// for the pixel's centre in [0, 1) x [0, 1).
export function png(size, pixel) {
  const rows = Buffer.alloc(size * (1 + 3 * size));
  for (let y = 0; y < size; y++) {
    const at = y * (1 + 3 * size);
    rows[at] = 0; // no filter
    for (let x = 0; x < size; x++) {
      const [r, g, b] = pixel((x + 0.5) / size, (y + 0.5) / size);
      rows[at + 1 + 3 * x] = r;
      rows[at + 2 + 3 * x] = g;
      rows[at + 3 + 3 * x] = b;
    }
  }
  const head = Buffer.alloc(13);
  head.writeUInt32BE(size, 0);
  head.writeUInt32BE(size, 4);
  head[8] = 8; // bits per sample
  head[9] = 2; // RGB
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', head),
    chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// Deep blue, the sea below a white sounding line, within the middle 80 %
// (what a round mask leaves).
export function icon(x, y) {
  const line = 0.52 + 0.1 * Math.sin(2 * Math.PI * (x * 1.2 + 0.1));
  if (Math.abs(y - line) < 0.035 && x > 0.14 && x < 0.86)
    return [255, 255, 255];
  if (y > line)
    return y > 0.8 ? [11, 60, 120] : [31, 111, 190];
  return [11, 92, 173];
}
