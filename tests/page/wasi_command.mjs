// SPDX-License-Identifier: MIT
// Runs a WASI command module of the build's tests with the arguments
// given, on this process's standard output and error, and exits with its
// status.
//
//   node wasi_command.mjs MODULE.wasm [ARG ...]
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { setFlagsFromString } from 'node:v8';

// As in cli.mjs: node 20's fast calls into WASI may start a garbage
// collection where none may run.
setFlagsFromString('--no-turbo-fast-api-calls');
process.removeAllListeners('warning');
const { WASI } = await import('node:wasi');

const [path, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [basename(path, '.wasm'), ...args], env: {}, returnOnExit: true });
const module = await WebAssembly.compile(readFileSync(path));
// getImportObject() is node 20's (and 19.8's); Debian 12's node 18 has
// only wasiImport, the preview 1 functions.
const imports = typeof wasi.getImportObject === 'function'
  ? wasi.getImportObject() : { wasi_snapshot_preview1: wasi.wasiImport };
process.exitCode = wasi.start(await WebAssembly.instantiate(module, imports));
