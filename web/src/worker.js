// The Web Worker that converts: one job each, after which the page ends
// the worker and with it all the memory the programs took. The job runs
// the programs on the chosen file and reads their documents into what the
// page shows, or hands a whole document over for download. Messages in:
// {type: 'open', file}, {type: 'document', file, kind, format}. Messages
// out: 'progress', then 'opened', 'document' or 'failed'.
import { run, canPause } from './runner.js';
import { kindOf, HEAD_BYTES } from './detect.js';
import { resolveSplit } from './read_fsh_osm.js';
import { cardReading } from './reading.js';

let file = null;
let kind = null;

const decoder = new TextDecoder('utf-8');

function progressReporter(phase) {
  let last = 0;
  let written = 0;
  return {
    onRead(pos) {
      const now = performance.now();
      if (now - last > 100) {
        last = now;
        postMessage({ type: 'progress', phase, read: pos, total: file.size, written });
      }
    },
    wrote(n) {
      written += n;
      const now = performance.now();
      if (now - last > 100) {
        last = now;
        postMessage({ type: 'progress', phase, read: file.size, total: file.size, written });
      }
    },
  };
}

// The most track points the file can hold: an archive's take 14 bytes, an
// ADM file's 21 (up to 4 million, beyond which the store grows as needed).
function capacity() {
  return Math.min(4 << 20, Math.ceil(file.size / (kind === 'adm' ? 21 : 14)));
}

// The reading of the documents: in a worker of its own where the program
// can wait for it (reader_worker.js), else here, each write as it comes.
const AHEAD = 4; // chunks the program may be ahead of its reader

function remoteReading() {
  const w = new Worker('reader_worker.js');
  const answers = [];
  let sent = 0;
  let acked = 0;
  let wake = null;
  const free = []; // buffers the reader has handed back
  w.onmessage = ({ data }) => {
    if (data.type !== 'ack') {
      answers.shift()(data);
      return;
    }
    free.push(data.buffer);
    acked++;
    if (wake && sent - acked < AHEAD) {
      wake();
      wake = null;
    }
  };
  const ask = (m) => new Promise((resolve) => {
    answers.push(resolve);
    w.postMessage(m);
  });
  return {
    begin: (reader, capacity) => w.postMessage({ type: 'begin', reader, capacity }),
    // Each write is copied into a buffer that goes to the reader and
    // comes back with its answer: a few buffers serve the whole document.
    chunk(view) {
      let buf = free.pop();
      if (!buf || buf.byteLength < view.length)
        buf = new ArrayBuffer(Math.max(view.length, 1 << 20));
      const bytes = new Uint8Array(buf, 0, view.length);
      bytes.set(view);
      sent++;
      w.postMessage({ type: 'chunk', bytes }, [buf]);
    },
    afterWrite: () => (sent - acked < AHEAD ? null : new Promise((resolve) => (wake = resolve))),
    end: async () => (await ask({ type: 'end' })).result,
    finish: () => ask({ type: 'finish' }),
  };
}

const reading = canPause ? remoteReading() : cardReading();

// Runs a program and reads its document with `reader` as it is written.
async function runInto(program, args, reader, phase) {
  const p = progressReporter(phase);
  reading.begin(reader, capacity());
  const { status, stderr } = await run(program, args, file, {
    onRead: p.onRead,
    onStdout: (chunk) => {
      p.wrote(chunk.length);
      reading.chunk(chunk);
    },
    afterWrite: reading.afterWrite,
  });
  return { status, log: decoder.decode(stderr), result: await reading.end() };
}

async function openFsh() {
  const r = await runInto('brinecast', ['-f', 'csv'], 'fsh-csv', 'Reading the card');
  if (r.status !== 0)
    return { failed: r };
  const data = r.result;
  const all = [...data.waypoints, ...data.routes.flatMap((rt) => rt.points)];
  if (all.some((w) => !w.split)) {
    const names = (await runInto('brinecast', ['-f', 'osm'], 'fsh-osm', 'Reading names')).result;
    all.forEach((w, i) => {
      if (!w.split && i < names.length)
        resolveSplit(w, names[i]);
    });
  }
  const times = all.map((w) => w.time).filter((t) => t).sort();
  return { data, log: r.log, first: times[0] ?? null, last: times[times.length - 1] ?? null };
}

async function openAdm() {
  const r = await runInto('keelread', ['-f', 'osm'], 'adm-osm', 'Reading the track file');
  if (r.status !== 0)
    return { failed: r };
  await runInto('keelread', ['-f', 'csv'], 'adm-csv', 'Reading temperatures');
  const o = r.result;
  const nameLine = o.summary.find((l) => l.startsWith('name: '));
  const track = { name: nameLine ? nameLine.slice(6) : '', start: 0, points: o.count, segments: [0] };
  return {
    data: { waypoints: [], routes: [], tracks: [track] },
    log: r.log,
    summary: o.summary,
    first: o.first,
    last: o.last,
  };
}

async function open(f) {
  file = f;
  const head = new Uint8Array(new FileReaderSync().readAsArrayBuffer(f.slice(0, HEAD_BYTES)));
  kind = kindOf(head, f.size) === 'adm' ? 'adm' : 'fsh';
  const r = kind === 'adm' ? await openAdm() : await openFsh();
  const pts = await reading.finish();
  if (r.failed) {
    postMessage({ type: 'failed', kind, status: r.failed.status, log: r.failed.log });
    return;
  }
  postMessage({ type: 'opened', kind, name: f.name, size: f.size, ...r, count: pts.count, arrays: pts.arrays },
    pts.buffers);
}

// The whole document of `format`, as the command line writes it, in a Blob
// built from parts of 8 MiB, each copied once from the program's memory.
const PART = 8 << 20;

async function documentOf(format) {
  const program = kind === 'adm' ? 'keelread' : 'brinecast';
  const p = progressReporter(`Writing ${format.toUpperCase()}`);
  const t0 = performance.now();
  const parts = [];
  const staging = new Uint8Array(PART);
  let fill = 0;
  const { status, stderr } = await run(program, ['-f', format], file, {
    onRead: p.onRead,
    onStdout: (bytes) => {
      p.wrote(bytes.length);
      for (let at = 0; at < bytes.length;) {
        const n = Math.min(PART - fill, bytes.length - at);
        staging.set(bytes.subarray(at, at + n), fill);
        fill += n;
        at += n;
        if (fill === PART) {
          parts.push(new Blob([staging]));
          fill = 0;
        }
      }
    },
  });
  parts.push(new Blob([staging.subarray(0, fill)]));
  const ran = performance.now() - t0;
  const type = format === 'csv' ? 'text/csv' : format === 'gpx' ? 'application/gpx+xml' : 'application/xml';
  postMessage({ type: 'document', format, status, log: decoder.decode(stderr), blob: new Blob(parts, { type }), ran });
}

self.onmessage = async (e) => {
  try {
    if (e.data.type === 'open')
      await open(e.data.file);
    else if (e.data.type === 'document')
      ({ file, kind } = e.data), await documentOf(e.data.format);
  } catch (err) {
    postMessage({ type: 'failed', kind, error: `${err.name}: ${err.message}`, request: e.data.type, format: e.data.format });
  }
};
