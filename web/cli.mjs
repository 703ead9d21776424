// SPDX-License-Identifier: MIT
// Runs a program of the web build as the native one runs: the same
// arguments, standard input, output and error, and exit status.
//
//   node build/web/cli.mjs brinecast -f gpx < ARCHIVE.FSH > ARCHIVE.gpx
//   node build/web/cli.mjs keelread -f csv < TRACK.ADM
//   node build/web/cli.mjs csbcast -m VESSEL.json < TRACK.ADM
//
// The module (brinecast.wasm, keelread.wasm or csbcast.wasm, beside this file) gets this
// process's descriptors 0, 1 and 2 as its own, so brinecast can seek in an
// archive redirected from a file just as natively. Imported, it gives
// run(), which the tests use to make many runs in one process.
// Node's process.stdin, stdout and stderr are never touched (nor node:process
// imported, whose namespace creates them): creating them switches pipes to
// non-blocking mode, and the program's writes into a full pipe would fail
// with EAGAIN instead of waiting.
import { fstatSync, readFileSync, realpathSync, statSync, writeSync } from 'node:fs';
import { setFlagsFromString } from 'node:v8';

// Node 20 (V8 11) calls its WASI functions from the module as V8's "fast
// API calls", which must not set off a garbage collection; but the WASI
// layer's allocations tell V8 of their external memory, and that can start
// one in the middle of such a call. The heap is then left inconsistent, and
// node dies later of SIGSEGV or SIGTRAP in whatever JavaScript runs next
// (16 MiB of waypoints, 300,000 of the smallest routes: the more calls
// and the more the module's memory grows, the likelier; node's issue
// 46777). Node 18's V8 has these calls off by default. Off here too,
// before node:wasi is loaded and any module compiled; the calls then take
// V8's ordinary path, at no cost a run can measure.
setFlagsFromString('--no-turbo-fast-api-calls');

// node:wasi announces itself as experimental on standard error, which is
// the program's own stream here: that warning is silenced, others are not.
const warningListeners = process.listeners('warning');
process.removeAllListeners('warning');
process.on('warning', (w) => {
  if (!(w.name === 'ExperimentalWarning' && /WASI/.test(w.message)))
    for (const l of warningListeners) l(w);
});
const { WASI } = await import('node:wasi');

const programs = ['brinecast', 'keelread', 'csbcast'];
const modules = new Map();

// WASI's errnos for a descriptor that is not open and for a directory.
const ERRNO_BADF = 8;
const ERRNO_ISDIR = 31;

// Node opens /dev/null, for reading and writing, on each of descriptors 0,
// 1 and 2 that it was started without, before any of its JavaScript runs:
// a program run with `>&-` would write its document into the null device
// and end with status 0, where natively its write fails with EBADF. Such a
// descriptor is told from a redirection to the null device by its access
// mode, which Linux gives in /proc/self/fdinfo: a shell's `> /dev/null`
// opens it for writing only, `< /dev/null` for reading only. A parent that
// hands over the null device opened for both (`1<>/dev/null`, Python's
// subprocess.DEVNULL, node's stdio 'ignore') is taken to have closed the
// descriptor: node leaves no other trace of what it found. Returns the
// descriptors of 0, 1 and 2 that were closed.
export function closedAtStart() {
  const closed = new Set();
  let nul;
  try {
    nul = statSync('/dev/null');
  } catch {
    return closed;
  }
  for (const fd of [0, 1, 2]) {
    try {
      const s = fstatSync(fd);
      if (!s.isCharacterDevice() || s.rdev !== nul.rdev) continue;
      const flags = /^flags:\s*([0-7]+)$/m.exec(readFileSync(`/proc/self/fdinfo/${fd}`, 'utf8'));
      if (flags && (parseInt(flags[1], 8) & 3) === 2) closed.add(fd);
    } catch {
      // No /proc: the descriptor is taken as it is.
    }
  }
  return closed;
}

function isDirectory(fd) {
  try {
    return fstatSync(fd).isDirectory();
  } catch {
    return false;
  }
}

// csbcast opens its vessel file (-m VESSEL.json) by name: the folder it is
// named from is opened for it, the current folder for a relative name, the
// root for an absolute one (WASI's C library finds a relative name only
// where no preopened "/" competes for it). The other programs open no file.
function vesselFolder(args) {
  let path = null;
  for (let k = 0; k < args.length; k++) {
    if (args[k] === '--') break;
    if (/^-[th]*m$/.test(args[k])) path = args[++k] ?? null;
    else if (/^-[th]*m./.test(args[k])) path = args[k].slice(args[k].indexOf('m') + 1);
  }
  return path?.startsWith('/') ? { '/': '/' } : { '.': process.cwd() };
}

// Runs program `name` once with `args`, on descriptors stdin, stdout and
// stderr of this process; returns its exit status. Each run gets a fresh
// instance (the programs' state is their globals); the compiled module is
// kept. `now` (seconds since 1970, for tests) stops the clocks at that
// time. `closed` holds the program's descriptors (0, 1, 2) that are closed:
// every call on them fails with EBADF, as natively.
export async function run(name, args, { stdin = 0, stdout = 1, stderr = 2, env = process.env, now, closed } = {}) {
  if (!programs.includes(name)) throw new Error(`no program ${name}`);
  if (!modules.has(name))
    modules.set(name, await WebAssembly.compile(readFileSync(new URL(`${name}.wasm`, import.meta.url))));
  const wasi = new WASI({ version: 'preview1', args: [name, ...args], env, stdin, stdout, stderr, returnOnExit: true,
    preopens: name === 'csbcast' ? vesselFolder(args) : {} });
  // getImportObject() is node 20's (and 19.8's); the node 18 of Debian 12
  // has only wasiImport, the preview 1 functions, bound to their instance.
  const imports = typeof wasi.getImportObject === 'function'
    ? wasi.getImportObject() : { wasi_snapshot_preview1: { ...wasi.wasiImport } };
  let instance;
  const wasiFns = imports.wasi_snapshot_preview1;
  for (const fd of closed ?? []) {
    for (const [fn, call] of Object.entries(wasiFns)) {
      if (fn.startsWith('fd_') && typeof call === 'function')
        wasiFns[fn] = (f, ...rest) => (f === fd ? ERRNO_BADF : call(f, ...rest));
    }
  }
  // A directory on a descriptor: natively a read of it fails with EISDIR
  // ("read: Is a directory"); node's WASI gives the directory no right to
  // be read and answers EBADF. Its reads are answered as natively.
  [stdin, stdout, stderr].forEach((hostFd, fd) => {
    if (closed?.has?.(fd) || !isDirectory(hostFd))
      return;
    for (const fn of ['fd_read', 'fd_pread']) {
      const call = wasiFns[fn];
      wasiFns[fn] = (f, ...rest) => (f === fd ? ERRNO_ISDIR : call(f, ...rest));
    }
  });
  if (now !== undefined) {
    imports.wasi_snapshot_preview1.clock_time_get = (id, precision, out) => {
      new DataView(instance.exports.memory.buffer).setBigUint64(out, BigInt(now) * 1000000000n, true);
      return 0;
    };
  }
  instance = await WebAssembly.instantiate(modules.get(name), imports);
  return wasi.start(instance);
}

if (process.argv[1] && new URL(import.meta.url).pathname === realpathSync(process.argv[1])) {
  const [name, ...args] = process.argv.slice(2);
  if (!programs.includes(name)) {
    writeSync(2, `usage: node cli.mjs ${programs.join('|')} [OPTIONS] < INPUT > OUTPUT\n`);
    process.exit(2);
  }
  process.exitCode = await run(name, args, { closed: closedAtStart() });
}
