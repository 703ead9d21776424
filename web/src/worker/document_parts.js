// A document as the program writes it, gathered into parts of `size`
// bytes (the last one shorter), each copied once from the writes: a
// download of any size is a Blob of a few large parts, never one copy of
// the whole document. `makePart(bytes)` turns a filled part into what is
// kept (a Blob in the page; the bytes are reused after the call).
export function documentParts(size, makePart) {
  const staging = new Uint8Array(size);
  const parts = [];
  let fill = 0;
  return {
    push(bytes) {
      for (let at = 0; at < bytes.length;) {
        const n = Math.min(size - fill, bytes.length - at);
        staging.set(bytes.subarray(at, at + n), fill);
        fill += n;
        at += n;
        if (fill === size) {
          parts.push(makePart(staging));
          fill = 0;
        }
      }
    },
    // The parts, the last (possibly empty) one included.
    finish() {
      parts.push(makePart(staging.subarray(0, fill)));
      fill = 0;
      return parts;
    },
  };
}
