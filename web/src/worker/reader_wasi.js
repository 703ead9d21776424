// The WASI functions reader.wasm's C library refers to. The library uses
// no descriptor but standard error, for the message it ends with when it
// cannot go on (memory it could not get): the other descriptors are
// "bad", standard error's writes are kept, and proc_exit is thrown
// (ReaderExit) through the library's frames to the page's call.

const ERRNO_BADF = 8;
const utf8 = new TextDecoder('utf-8');

// The library ended its run as a program ends one it cannot go on with
// (memory it could not get): its message on standard error, then
// proc_exit. The instance is spent; `message` is what it said.
export class ReaderExit extends Error {
  constructor(message, status) {
    super(message);
    this.name = 'ReaderExit';
    this.status = status;
  }
}

// The functions, by name; `memory()` the instance's memory.
export function wasiStubs(memory) {
  let said = '';
  const fdWrite = (fd, iovs, iovsLen, nwritten) => {
    if (fd !== 2)
      return ERRNO_BADF;
    const dv = new DataView(memory().buffer);
    let n = 0;
    for (let k = 0; k < iovsLen; k++) {
      const at = dv.getUint32(iovs + 8 * k, true);
      const len = dv.getUint32(iovs + 8 * k + 4, true);
      said += utf8.decode(new Uint8Array(memory().buffer, at, len));
      n += len;
    }
    dv.setUint32(nwritten, n, true);
    return 0;
  };
  return {
    fd_close: () => ERRNO_BADF, fd_read: () => ERRNO_BADF, fd_seek: () => ERRNO_BADF, fd_write: fdWrite,
    proc_exit: (status) => {
      throw new ReaderExit(said.trim() || `The reader stopped with status ${status}.`, status);
    },
  };
}
