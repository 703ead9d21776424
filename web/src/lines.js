// Splits the bytes a program writes, chunk by chunk, into lines. Each
// complete line goes to onLine(bytes, start, end) without its line feed;
// a line cut by a chunk's end is carried over to the next chunk.
export function lineSplitter(onLine) {
  let carry = null;
  return {
    push(chunk) {
      let start = 0;
      if (carry) {
        // The line begun in the last chunk, made whole on its own: the
        // chunk itself is never copied.
        const nl = chunk.indexOf(10);
        const tail = nl < 0 ? chunk : chunk.subarray(0, nl);
        const line = new Uint8Array(carry.length + tail.length);
        line.set(carry);
        line.set(tail, carry.length);
        if (nl < 0) {
          carry = line;
          return;
        }
        carry = null;
        onLine(line, 0, line.length);
        start = nl + 1;
      }
      for (;;) {
        const nl = chunk.indexOf(10, start);
        if (nl < 0)
          break;
        onLine(chunk, start, nl);
        start = nl + 1;
      }
      if (start < chunk.length)
        carry = chunk.slice(start);
    },
    end() {
      if (carry)
        onLine(carry, 0, carry.length);
      carry = null;
    },
  };
}

const utf8 = new TextDecoder('utf-8');

// Length of the valid UTF-8 sequence at b[i] (a byte of 0x80 or above)
// before `end`, or 0: the reading of the programs' XML writers, which take
// any other byte for the Latin-1 character of its value.
function utf8Length(b, i, end) {
  const c = b[i];
  const n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
  if (n === 0 || i + n > end)
    return 0;
  let cp = c & (0x7f >> n);
  for (let k = 1; k < n; k++) {
    if ((b[i + k] & 0xc0) !== 0x80)
      return 0;
    cp = (cp << 6) | (b[i + k] & 0x3f);
  }
  if ((n === 3 && cp < 0x800) || (n === 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff) ||
      cp === 0xfffe || cp === 0xffff)
    return 0;
  return n;
}

// The text of the bytes at [start, end) as the GPX and OSM documents give
// it: UTF-8 where the bytes are UTF-8, else each byte the Latin-1
// character of its value, and a control character that XML forbids as
// U+FFFD.
export function text(b, start, end) {
  let plain = true;
  for (let i = start; i < end && plain; i++)
    plain = b[i] >= 0x20 && b[i] < 0x80;
  if (plain)
    return utf8.decode(b.subarray(start, end));
  let s = '';
  for (let i = start; i < end;) {
    const c = b[i];
    const n = c >= 0x80 ? utf8Length(b, i, end) : 0;
    if (n) {
      s += utf8.decode(b.subarray(i, i + n));
      i += n;
      continue;
    }
    s += c < 0x20 && c !== 9 && c !== 10 && c !== 13 ? '\ufffd' : String.fromCharCode(c);
    i++;
  }
  return s;
}

// A decimal number as the documents print it ("-12.345", "7", "nan") read
// from the bytes at [start, end): the digits as one integer, divided once
// by the power of ten, which rounds exactly as parseFloat does.
export function decimal(b, start, end) {
  let i = start;
  let neg = false;
  if (b[i] === 45) {
    neg = true;
    i++;
  }
  let v = 0;
  let scale = 1;
  let frac = false;
  for (; i < end; i++) {
    const c = b[i];
    if (c === 46) {
      frac = true;
    } else if (c >= 48 && c <= 57) {
      v = v * 10 + (c - 48);
      if (frac)
        scale *= 10;
    } else {
      return NaN;
    }
  }
  if (i === start)
    return NaN;
  v /= scale;
  return neg ? -v : v;
}
