// The Web Worker of one job, after which the page ends it and with it all
// the memory the job took: either the card read for the map by the
// programs' readers (reader.wasm, through reader.js), or one document
// written by the program itself for download. Requests and answers:
// messages.js.
import { ANSWER, REQUEST } from '../shared/messages.js';
import { compiledModule } from './modules.js';
import { readerLibrary } from './reader.js';
import { cardBuffers } from '../shared/places.js';
import { documentParts } from './document_parts.js';
import { run } from './runner.js';
import { CSB } from '../shared/csb_document.js';

const decoder = new TextDecoder('utf-8');
// The file is read into the reader's memory a window at a time: each read
// is a round trip to the browser, and the file is never held twice whole.
// Where the browser reads a file into a buffer it is given (a byte
// stream), one buffer serves the whole file and the copy leaves nothing
// behind for the collector; elsewhere each window is a buffer of its own.
const WINDOW = 4 << 20;

async function fileInto(file, target, onRead) {
  let at = 0;
  let stream = null;
  try {
    stream = file.stream().getReader({ mode: 'byob' });
  } catch {
    stream = null;
  }
  if (stream) {
    let buffer = new ArrayBuffer(1 << 20);
    for (;;) {
      const { value, done } = await stream.read(new Uint8Array(buffer));
      if (done)
        break;
      if (at + value.length > target.length)
        throw new Error('The file is longer than when it was chosen: choose it again.');
      target.set(value, at);
      at += value.length;
      buffer = value.buffer;
      onRead(at);
    }
  } else {
    const reader = new FileReaderSync();
    while (at < target.length) {
      const bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(at, Math.min(at + WINDOW, target.length))));
      if (bytes.length === 0)
        break;
      target.set(bytes, at);
      at += bytes.length;
      onRead(at);
    }
  }
  if (at !== target.length)
    throw new Error('The file is shorter than when it was chosen: choose it again.');
}

function progressReporter(phase, total) {
  let last = 0;
  let read = 0;
  let written = 0;
  const post = () => {
    const now = performance.now();
    if (now - last > 100) {
      last = now;
      postMessage({ type: ANSWER.PROGRESS, phase, read, total, written });
    }
  };
  return {
    onRead(pos) {
      read = pos;
      post();
    },
    wrote(n) {
      read = total;
      written += n;
      post();
    },
  };
}

// The card of `file` as the page draws it (reader.js), or why it is not
// one: the answer to send.
async function cardAnswer(file) {
  const t0 = performance.now();
  const library = await readerLibrary(await compiledModule('reader'));
  const reader = new FileReaderSync();
  const head = new Uint8Array(reader.readAsArrayBuffer(file.slice(0, library.headBytes)));
  if (library.kindOf(head) === null)
    return { message: { type: ANSWER.NOT_READ } };
  const p = progressReporter('Reading the card', file.size);
  const card = await library.open(file.size, (target) => fileInto(file, target, p.onRead));
  library.close();
  if (card.refused)
    return { message: { type: ANSWER.REFUSED, kind: card.kind, log: card.log } };
  // The columns alone (the page makes its views of them anew), handed
  // over without a copy.
  delete card.data;
  card.name = file.name;
  card.size = file.size;
  card.readIn = performance.now() - t0;
  return { message: { type: ANSWER.OPENED, card }, transfer: cardBuffers(card) };
}

// The whole document of `format`, as the command line writes it, in a Blob
// built from parts of 8 MiB, each copied once from the program's memory.
const PART = 8 << 20;

// The CSB document is csbcast's, with the vessel file the page keeps
// (csb_form.js) given to it under the name it is asked for by. The format
// 'log' is brinecast's (or keelread's) standard error, its whole log, as
// it writes it with a document, which is dropped. brinecast writes a
// document with the log off (-q: the same document; the page shows only
// the program's last message, and a long log is 8 times a card of the
// smallest records).
async function documentAnswer(file, kind, format, vessel) {
  const csb = format === CSB.format;
  const log = format === 'log';
  /* global BRINE_KINDS */
  const program = csb ? 'csbcast' : BRINE_KINDS.find((k) => k.name === kind).program;
  const p = progressReporter(`Writing ${log ? 'the log' : format.toUpperCase()}`, file.size);
  const t0 = performance.now();
  const parts = documentParts(PART, (bytes) => new Blob([bytes]));
  const take = (bytes) => {
    p.wrote(bytes.length);
    parts.push(bytes);
  };
  const args = csb ? ['-m', CSB.vesselName] : log ? ['-f', 'osm'] : program === 'brinecast' ? ['-q', '-f', format] : ['-f', format];
  const { status, stderr } = await run(program, args, file, {
    files: csb ? { [CSB.vesselName]: new TextEncoder().encode(vessel) } : null,
    onRead: p.onRead,
    onStdout: log ? () => {} : take,
    onStderr: log ? take : undefined,
  });
  const blobs = parts.finish();
  const ran = performance.now() - t0;
  /* global BRINE_FORMATS */
  const { type } = csb ? CSB : log ? { type: 'text/plain' } : BRINE_FORMATS[program].find((f) => f.name === format);
  return { message: { type: ANSWER.DOCUMENT, format, status, log: decoder.decode(stderr), blob: new Blob(blobs, { type }), ran } };
}

self.onmessage = async ({ data: m }) => {
  try {
    const { message, transfer = [] } = m.type === REQUEST.OPEN
      ? await cardAnswer(m.file) : await documentAnswer(m.file, m.kind, m.format, m.vessel);
    postMessage(message, transfer);
  } catch (err) {
    postMessage({ type: ANSWER.FAILED, error: `${err.name}: ${err.message}` });
  }
};
