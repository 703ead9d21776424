// The one rule that tells an archive from an ADM file from anything else,
// as the page asks it of its reader (reader.wasm under node; the build's
// web folder in BRINE_WEB_DIR).
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { readerLibrary } from '../../../web/src/worker/reader.js';
import { kinds } from '../../../web/tools/formats.mjs';

const dir = process.env.BRINE_WEB_DIR;
if (!dir)
  throw new Error('BRINE_WEB_DIR: the build\'s web folder, which holds reader.wasm');
const lib = await readerLibrary(await WebAssembly.compile(readFileSync(join(dir, 'reader.wasm'))));

// A 45-byte ADM header with the fields given (offsets of the header's own
// fields), the rest zero, and `extra` bytes after it.
function adm(fields = {}, extra = 0) {
  const f = { hdrTbl: 45, hdrN: 3, dataTbl: 57, dataN: 0, start: 57, ...fields };
  const b = new Uint8Array(45 + extra);
  const dv = new DataView(b.buffer);
  dv.setUint32(21, f.hdrTbl, true);
  dv.setUint32(25, f.hdrN, true);
  dv.setUint32(29, f.dataTbl, true);
  dv.setUint32(33, f.dataN, true);
  dv.setUint32(37, f.start, true);
  return b;
}
const text = (s) => new TextEncoder().encode(s);
const magic = text('RL90 FLASH FILE');

test('the kind of a file from its first bytes', () => {
  const cases = [
    ['empty', new Uint8Array(0), null],
    ['the archive magic', Uint8Array.from([...magic, 0, ...new Uint8Array(12)]), 'fsh'],
    ['the magic alone, cut', magic, 'fsh'],
    ['the magic but for its last letter', magic.slice(0, 14), null],
    ['an ADM header', adm(), 'adm'],
    ['an ADM header, one byte short', adm().slice(0, 44), null],
    ['an ADM header whose data table lies anywhere', adm({ dataTbl: 0x7fffffff, dataN: 0xffffffff }), 'adm'],
    ['a header table of 4096 entries ending at 64 KiB', adm({ hdrTbl: 65536 - 4 * 4096, hdrN: 4096 }), 'adm'],
    ['a header table past 64 KiB', adm({ hdrTbl: 65536 - 4 * 4096 + 1, hdrN: 4096 }), null],
    ['a header table of 4097 entries', adm({ hdrN: 4097 }), null],
    ['no header table entries', adm({ hdrN: 0 }), null],
    ['a header table inside the header', adm({ hdrTbl: 44 }), null],
    ['a header data area inside the header', adm({ start: 44 }), null],
    ['a header data area right after the header', adm({ start: 45 }), 'adm'],
    ['a GPX document', text('<?xml version="1.0" encoding="UTF-8"?>\n<gpx xmlns="http://www.topografix.com/GPX/1/1">'), null],
  ];
  for (const [what, bytes, kind] of cases)
    assert.equal(lib.kindOf(bytes), kind, what);
});

test('an ADM header that begins with the archive magic is an archive', () => {
  const b = adm();
  b.set(magic);
  assert.equal(lib.kindOf(b), 'fsh');
});

// The page's build reads the table of kinds (src/kinds.def) with a parser
// of its own (formats.mjs), the library through the C++ compiler: the
// names the library gives the kinds it tells are the page's, in the same
// order.
test('the page\'s table of kinds is the reader library\'s, row for row', async () => {
  const module = await WebAssembly.compile(readFileSync(join(dir, 'reader.wasm')));
  const imports = {};
  for (const { module: m, name } of WebAssembly.Module.imports(module))
    (imports[m] ??= {})[name] = () => 8;
  const { exports: x } = await WebAssembly.instantiate(module, imports);
  x._initialize();
  const nameOf = (k) => {
    const p = x.brine_kind_name(k);
    if (!p)
      return null;
    const b = new Uint8Array(x.memory.buffer);
    return new TextDecoder().decode(b.subarray(p, b.indexOf(0, p)));
  };
  const page = kinds();
  assert.deepEqual(page.map((_, i) => nameOf(i + 1)), page.map((k) => k.name));
  assert.equal(nameOf(0), null, 'no name for a file of no kind');
  assert.equal(nameOf(page.length + 1), null, 'no kind past the table');
});
