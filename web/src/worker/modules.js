// The WebAssembly modules beside the page (brinecast.wasm, keelread.wasm,
// csbcast.wasm, reader.wasm), each fetched and compiled once per worker
// (later workers get the bytes from the browser's cache). Fetched by their
// names alone, relative to the worker's own address, which in the one-file
// page is a blob: address that no name resolves against: there the page's
// fetch answers them from the page itself (one_file.mjs).
const compiled = new Map();

// Compiled while it downloads where the host serves it as application/wasm;
// a host that names it otherwise gets it compiled after the download.
async function compile(url) {
  try {
    return await WebAssembly.compileStreaming(fetch(url));
  } catch (e) {
    if (!(e instanceof TypeError))
      throw e;
    return WebAssembly.compile(await (await fetch(url)).arrayBuffer());
  }
}

export function compiledModule(name) {
  if (!compiled.has(name))
    compiled.set(name, compile(`${name}.wasm`));
  return compiled.get(name);
}
