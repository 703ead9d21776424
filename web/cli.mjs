// SPDX-License-Identifier: MIT
// Runs a program of the web build as the native one runs: the same
// arguments, standard input, output and error, and exit status.
//
//   node build/web/cli.mjs brinecast -f gpx < ARCHIVE.FSH > ARCHIVE.gpx
//   node build/web/cli.mjs keelread -f csv < TRACK.ADM
//
// The module (brinecast.wasm or keelread.wasm, beside this file) gets this
// process's descriptors 0, 1 and 2 as its own, so brinecast can seek in an
// archive redirected from a file just as natively.
// Node's process.stdin, stdout and stderr are never touched (nor node:process
// imported, whose namespace creates them): creating them switches pipes to
// non-blocking mode, and the program's writes into a full pipe would fail
// with EAGAIN instead of waiting.
import { readFileSync, writeSync } from 'node:fs';

// node:wasi announces itself as experimental on standard error, which is
// the program's own stream here: that warning is silenced, others are not.
const warningListeners = process.listeners('warning');
process.removeAllListeners('warning');
process.on('warning', (w) => {
  if (!(w.name === 'ExperimentalWarning' && /WASI/.test(w.message)))
    for (const l of warningListeners) l(w);
});
const { WASI } = await import('node:wasi');

const programs = ['brinecast', 'keelread'];
const [name, ...args] = process.argv.slice(2);
if (!programs.includes(name)) {
  writeSync(2, `usage: node cli.mjs ${programs.join('|')} [OPTIONS] < INPUT > OUTPUT\n`);
  process.exit(2);
}

const wasi = new WASI({
  version: 'preview1',
  args: [name, ...args],
  env: process.env,
  stdin: 0,
  stdout: 1,
  stderr: 2,
  returnOnExit: true,
});
const module = await WebAssembly.compile(readFileSync(new URL(`${name}.wasm`, import.meta.url)));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
