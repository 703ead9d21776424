// Tells an ARCHIVE.FSH archive from an ADM track file by their content, as
// the GDAL drivers do (docs/GDAL.md): an archive begins with its magic; an
// ADM file has none, so it is taken for one only when its header's
// structure holds together in the first 64 KiB and the file's size.
// Anything else goes to brinecast, whose own message says what is wrong.
export const HEAD_BYTES = 65536;
const FSH_MAGIC = 'RL90 FLASH FILE';
const ADM_HEADER = 45;
const ADM_POINT = 21;

function isFsh(p) {
  if (p.length < FSH_MAGIC.length)
    return false;
  for (let i = 0; i < FSH_MAGIC.length; i++)
    if (p[i] !== FSH_MAGIC.charCodeAt(i))
      return false;
  return true;
}

// The field of `size` bytes as an unsigned little-endian number, its low
// 32 bits kept, as keelread stores a point count or offset.
function fieldU32(p, at, size) {
  let v = 0;
  for (let i = Math.min(size, 4) - 1; i >= 0; i--)
    v = v * 256 + p[at + i];
  return v;
}

function isAdm(p, fileSize) {
  const have = p.length;
  if (have < ADM_HEADER || isFsh(p))
    return false;
  const dv = new DataView(p.buffer, p.byteOffset, p.byteLength);
  const hdrTbl = dv.getUint32(21, true);
  const hdrN = dv.getUint32(25, true);
  const dataTbl = dv.getUint32(29, true);
  const dataN = dv.getUint32(33, true);
  const start = dv.getUint32(37, true);
  if (hdrTbl < ADM_HEADER || hdrN < 1 || hdrN > 4096 || dataTbl < ADM_HEADER || dataN > 4096 || start < ADM_HEADER)
    return false;
  if (hdrTbl + 4 * hdrN > have || dataTbl + 4 * dataN > have)
    return false;
  let hlen = 0;
  let count = false;
  let numtp = 0;
  let dstart = null;
  for (let k = 0; k < hdrN; k++) {
    const type = p[hdrTbl + 4 * k];
    const size = dv.getUint16(hdrTbl + 4 * k + 2, true);
    const at = start + hlen;
    hlen += size;
    if (type !== 0x2c && type !== 0x2d && type !== 0x30)
      continue;
    if (at + size > have)
      return false;
    if (type === 0x2d) {
      count = true;
      numtp = fieldU32(p, at, size);
    } else if (type === 0x30) {
      dstart = fieldU32(p, at, size);
    }
  }
  return count && dstart !== null && dstart >= ADM_HEADER && dstart + ADM_POINT * numtp <= fileSize;
}

// 'fsh', 'adm' or 'other' for the first bytes `head` of a file of `size`.
export function kindOf(head, size) {
  if (isFsh(head))
    return 'fsh';
  return isAdm(head, size) ? 'adm' : 'other';
}
