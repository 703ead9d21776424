// Runs one of the programs (a wasm32-wasi module) as the command line
// does: arguments, the chosen file on standard input, standard output and
// standard error as bytes, the exit status. Runs inside the worker.
import { WASI, Fd, File as MemoryFile, PreopenDirectory, wasi } from '@bjorn3/browser_wasi_shim';
import { compiledModule } from './modules.js';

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

// The end of standard error that run() keeps where no `onStderr` is given:
// enough for the program's last message, whatever the length of its log.
const ERR_KEPT = 64 << 10;

// Runs `name` with `args` on `blob`. `onStdout` takes each write of the
// document as the program makes it, a view into the program's memory that
// is valid only during the call (copy what is kept): the document is never
// copied whole; `onStderr` the same for standard error, if given. `onRead`
// takes the input position. `files` ({ name: bytes }) are the files the
// program may open by name, read-only, in its current folder (csbcast's
// vessel file). Resolves to { status, stderr } with the last ERR_KEPT
// bytes of standard error (none where `onStderr` takes them).
export async function run(name, args, blob, { onStdout, onStderr, onRead = () => {}, files = null }) {
  const mod = await compiledModule(name);
  const errParts = [];
  let errKept = 0;
  const keepErr = (b) => {
    errParts.push(b.slice(Math.max(0, b.length - ERR_KEPT)));
    errKept += errParts.at(-1).length;
    while (errKept - errParts[0].length >= ERR_KEPT)
      errKept -= errParts.shift().length;
  };
  const sinks = [null, onStdout, onStderr ?? keepErr];
  const fds = [new BlobInput(blob, onRead), new Output(), new Output()];
  if (files)
    fds.push(new PreopenDirectory('.', new Map(Object.entries(files).map(([n, b]) => [n, new MemoryFile(b, { readonly: true })]))));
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
  inst = await WebAssembly.instantiate(mod, { wasi_snapshot_preview1: { ...w.wasiImport, fd_write: fdWrite } });
  const status = w.start(inst);
  const stderr = new Uint8Array(errParts.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of errParts) {
    stderr.set(b, at);
    at += b.length;
  }
  return { status, stderr };
}
