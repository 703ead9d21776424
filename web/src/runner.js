// Runs one of the programs (a wasm32-wasi module) as the command line
// does: arguments, the chosen file on standard input, standard output and
// standard error as bytes, the exit status. Runs inside the worker.
import { WASI, WASIProcExit, Fd, wasi } from '@bjorn3/browser_wasi_shim';

// Standard input over the chosen file itself, read a window of 4 MiB at a
// time: each read of the file is a round trip to the browser, too slow for
// the program's reads of 64 KiB, and a whole large card need never be held
// twice. It is a seekable regular file, as both programs need.
const WINDOW = 4 << 20;

class BlobInput extends Fd {
  constructor(blob, onRead) {
    super();
    this.blob = blob;
    this.pos = 0;
    this.onRead = onRead;
    this.reader = new FileReaderSync();
    this.win = new Uint8Array(0);
    this.winAt = 0;
  }
  fd_fdstat_get() {
    return { ret: 0, fdstat: new wasi.Fdstat(wasi.FILETYPE_REGULAR_FILE, 0) };
  }
  fd_filestat_get() {
    return { ret: 0, filestat: new wasi.Filestat(0n, wasi.FILETYPE_REGULAR_FILE, BigInt(this.blob.size)) };
  }
  bytes(at, size) {
    const end = Math.min(this.blob.size, at + size);
    if (end <= at)
      return new Uint8Array(0);
    if (at < this.winAt || end > this.winAt + this.win.length) {
      this.winAt = at;
      this.win = new Uint8Array(this.reader.readAsArrayBuffer(this.blob.slice(at, Math.max(end, at + WINDOW))));
    }
    return this.win.subarray(at - this.winAt, end - this.winAt);
  }
  fd_read(size) {
    const data = this.bytes(this.pos, size);
    this.pos += data.length;
    this.onRead(this.pos);
    return { ret: 0, data };
  }
  fd_pread(size, offset) {
    return { ret: 0, data: this.bytes(Number(offset), size) };
  }
  fd_seek(offset, whence) {
    const base = whence === wasi.WHENCE_SET ? 0 : whence === wasi.WHENCE_CUR ? this.pos : this.blob.size;
    const to = base + Number(offset);
    if (whence > wasi.WHENCE_END || to < 0)
      return { ret: wasi.ERRNO_INVAL, offset: 0n };
    this.pos = to;
    return { ret: 0, offset: BigInt(to) };
  }
  fd_tell() {
    return { ret: 0, offset: BigInt(this.pos) };
  }
}

// Standard output and error as the program sees them (a character
// device); their writes are taken straight from the program's memory by
// run() below.
class Output extends Fd {
  fd_fdstat_get() {
    const fdstat = new wasi.Fdstat(wasi.FILETYPE_CHARACTER_DEVICE, 0);
    fdstat.fs_rights_base = BigInt(wasi.RIGHTS_FD_WRITE);
    return { ret: 0, fdstat };
  }
}

const modules = new Map();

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

// The compiled module of a program, fetched from beside the page (later
// jobs get it from the browser's cache).
function program(name) {
  if (!modules.has(name))
    modules.set(name, compile(new URL(`${name}.wasm`, self.location.href)));
  return modules.get(name);
}

// Whether a program can be paused at a write until its reader has caught
// up (WebAssembly's JavaScript promise integration).
export const canPause = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';

// Runs `name` with `args` on `blob`. `onStdout` takes each write of the
// document as the program makes it, a view into the program's memory that
// is valid only during the call (copy what is kept): the document is never
// copied whole. `onRead` takes the input position. Where the program can
// be paused, it waits after each write of its document for `afterWrite`.
// Resolves to { status, stderr } with standard error as bytes.
export async function run(name, args, blob, { onStdout, onRead = () => {}, afterWrite = null }) {
  const mod = await program(name);
  const errParts = [];
  const sinks = [null, onStdout, (b) => errParts.push(b.slice())];
  const fds = [new BlobInput(blob, onRead), new Output(), new Output()];
  const w = new WASI([name, ...args], [], fds, { debug: false });
  let inst = null;
  const fdWrite = (fd, iovs, iovsLen, nwritten) => {
    if (fd !== 1 && fd !== 2)
      return w.wasiImport.fd_write(fd, iovs, iovsLen, nwritten);
    const mem = inst.exports.memory.buffer;
    const dv = new DataView(mem);
    let n = 0;
    for (let k = 0; k < iovsLen; k++) {
      const len = dv.getUint32(iovs + 8 * k + 4, true);
      if (len)
        sinks[fd](new Uint8Array(mem, dv.getUint32(iovs + 8 * k, true), len));
      n += len;
    }
    dv.setUint32(nwritten, n, true);
    return wasi.ERRNO_SUCCESS;
  };
  const pause = afterWrite && canPause;
  const fdWriteThenWait = pause && new WebAssembly.Suspending(async (fd, iovs, iovsLen, nwritten) => {
    const r = fdWrite(fd, iovs, iovsLen, nwritten);
    if (fd === 1)
      await afterWrite();
    return r;
  });
  inst = await WebAssembly.instantiate(mod, { wasi_snapshot_preview1: { ...w.wasiImport, fd_write: pause ? fdWriteThenWait : fdWrite } });
  let status = 0;
  if (pause) {
    w.inst = inst;
    try {
      await WebAssembly.promising(inst.exports._start)();
    } catch (e) {
      if (!(e instanceof WASIProcExit))
        throw e;
      status = e.code;
    }
  } else {
    status = w.start(inst);
  }
  const stderr = new Uint8Array(errParts.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of errParts) {
    stderr.set(b, at);
    at += b.length;
  }
  return { status, stderr };
}
