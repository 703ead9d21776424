// The page's reader: reader.wasm, the archive and ADM readers of the
// programs built as a library (web/wasm/reader_api.cpp), and what the page
// makes of a file through it. It runs in the worker and, for the tests,
// under node: it needs nothing but WebAssembly and a compiled module.
//
// The library holds one file at a time. Its records come out as columns
// of numbers, a chunk at a time, copied into arrays of exactly the card's
// size (reader_card.js); its texts (names through the programs' one text
// mend, times, the log) as UTF-8.

import { TEXT, memoryViews } from './reader_abi.js';
import { ReaderExit, wasiStubs } from './reader_wasi.js';
import { cardRead } from './reader_card.js';

export { ReaderExit };

// What brine_open answers for a file its reader refuses (else the kind,
// which the library names: brine_kind_name).
const REFUSED = -1;

const utf8 = new TextDecoder('utf-8');

// A fresh instance of the compiled library, with its C interface.
export async function readerLibrary(module) {
  const imports = { wasi_snapshot_preview1: {} };
  let instance = null;
  const stubs = wasiStubs(() => instance.exports.memory);
  for (const { module: m, name } of WebAssembly.Module.imports(module)) {
    if (m !== 'wasi_snapshot_preview1' || !stubs[name])
      throw new Error(`reader.wasm asks for ${m}.${name}`);
    imports[m][name] = stubs[name];
  }
  instance = await WebAssembly.instantiate(module, imports);
  instance.exports._initialize();
  return libraryOf(instance.exports);
}

function libraryOf(x) {
  const views = memoryViews(x);
  const { bytes, text } = views;
  // The name of a kind, from the library's table of kinds; null for none.
  const kindName = (k) => {
    const p = x.brine_kind_name(k);
    if (!p)
      return null;
    const b = bytes();
    return utf8.decode(b.subarray(p, b.indexOf(0, p)));
  };
  return {
    // 'fsh', 'adm' or null for the first bytes of a file (at least
    // headBytes of them where the file has them).
    headBytes: x.brine_file_kind_bytes(),
    kindOf(head) {
      const p = x.brine_alloc(head.length);
      if (!p)
        throw new RangeError('The reader could not get the memory for this file.');
      bytes().set(head, p);
      const k = x.brine_file_kind(p, head.length);
      x.brine_free(p);
      return kindName(k);
    },
    // Opens a file of `size` bytes, which `fill(target)` puts into the
    // library's memory (`target` a view of `size` bytes there; it may
    // resolve later). The answer: { kind: null } for a file neither reader
    // is for; { kind, refused: true, log } when its reader refuses it (the
    // log ends with the program's message) or the library ran out of
    // memory (the log is then its message alone: the instance is spent);
    // else the card (cardRead).
    async open(size, fill) {
      const p = x.brine_alloc(size);
      if (!p)
        throw new RangeError('The reader could not get the memory for this file.');
      await fill(new Uint8Array(x.memory.buffer, p, size));
      const kind = kindName(x.brine_file_kind(p, size));
      try {
        const r = x.brine_open(p, size);
        if (kind === null)
          return { kind };
        if (r === REFUSED)
          return { kind, refused: true, log: text(TEXT.log) };
        return cardRead(x, views, kind);
      } catch (e) {
        if (e instanceof ReaderExit)
          return { kind, refused: true, log: `${e.message}\n` };
        throw e;
      }
    },
    close: () => x.brine_close(),
  };
}
