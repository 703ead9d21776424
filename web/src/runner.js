// Runs one of the programs (a wasm32-wasi module) as the command line
// does: arguments, the chosen file on standard input, standard output and
// standard error as bytes, the exit status. Runs inside the worker.
import { WASI, Fd, ConsoleStdout, wasi } from '@bjorn3/browser_wasi_shim';

// Standard input over the chosen file itself: each read the program makes
// is read from the file then, so the page never holds a second copy of a
// large card. It is a seekable regular file, as both programs need.
class BlobInput extends Fd {
  constructor(blob, onRead) {
    super();
    this.blob = blob;
    this.pos = 0;
    this.onRead = onRead;
    this.reader = new FileReaderSync();
  }
  fd_fdstat_get() {
    return { ret: 0, fdstat: new wasi.Fdstat(wasi.FILETYPE_REGULAR_FILE, 0) };
  }
  fd_filestat_get() {
    return { ret: 0, filestat: new wasi.Filestat(0n, wasi.FILETYPE_REGULAR_FILE, BigInt(this.blob.size)) };
  }
  fd_read(size) {
    const end = Math.min(this.blob.size, this.pos + size);
    const data = end > this.pos
      ? new Uint8Array(this.reader.readAsArrayBuffer(this.blob.slice(this.pos, end)))
      : new Uint8Array(0);
    this.pos += data.length;
    this.onRead(this.pos);
    return { ret: 0, data };
  }
  fd_pread(size, offset) {
    const at = Number(offset);
    const end = Math.min(this.blob.size, at + size);
    const data = end > at ? new Uint8Array(this.reader.readAsArrayBuffer(this.blob.slice(at, end))) : new Uint8Array(0);
    return { ret: 0, data };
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

const modules = new Map();

// The compiled module of a program, fetched once from beside the page.
function program(name) {
  if (!modules.has(name))
    modules.set(name, WebAssembly.compileStreaming(fetch(new URL(`${name}.wasm`, self.location.href))));
  return modules.get(name);
}

// Runs `name` with `args` on `blob`. `onStdout` takes each chunk of the
// document as the program writes it; `onRead` the input position.
// Resolves to { status, stderr } with standard error as bytes.
export async function run(name, args, blob, { onStdout, onRead = () => {} }) {
  const mod = await program(name);
  const errParts = [];
  const fds = [
    new BlobInput(blob, onRead),
    new ConsoleStdout(onStdout),
    new ConsoleStdout((b) => errParts.push(b)),
  ];
  const w = new WASI([name, ...args], [], fds, { debug: false });
  const inst = await WebAssembly.instantiate(mod, { wasi_snapshot_preview1: w.wasiImport });
  const status = w.start(inst);
  const stderr = new Uint8Array(errParts.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of errParts) {
    stderr.set(b, at);
    at += b.length;
  }
  return { status, stderr };
}
