// Splits the bytes a program writes, chunk by chunk, into lines. Each
// complete line goes to onLine(bytes, start, end) without its line feed;
// a line cut by a chunk's end is carried over to the next chunk.
export function lineSplitter(onLine) {
  let carry = null;
  return {
    push(chunk) {
      let buf = chunk;
      if (carry) {
        buf = new Uint8Array(carry.length + chunk.length);
        buf.set(carry);
        buf.set(chunk, carry.length);
        carry = null;
      }
      let start = 0;
      for (;;) {
        const nl = buf.indexOf(10, start);
        if (nl < 0)
          break;
        onLine(buf, start, nl);
        start = nl + 1;
      }
      if (start < buf.length)
        carry = buf.slice(start);
    },
    end() {
      if (carry)
        onLine(carry, 0, carry.length);
      carry = null;
    },
  };
}

const utf8 = new TextDecoder('utf-8');

export function text(bytes, start, end) {
  return utf8.decode(bytes.subarray(start, end));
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
