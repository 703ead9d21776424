// A Web Worker that reads a document (reading.js) while the conversion
// worker's program goes on writing it, where the program can be paused at
// a write until the reader has caught up: the two overlap, and no more
// than a few chunks wait between them. Each chunk is answered by 'ack'
// (which hands its buffer back), 'end' by 'result', 'finish' by 'points'.
import { cardReading } from './reading.js';

const reading = cardReading();

self.onmessage = ({ data: m }) => {
  if (m.type === 'begin') {
    reading.begin(m.reader, m.capacity);
  } else if (m.type === 'chunk') {
    reading.chunk(m.bytes);
    postMessage({ type: 'ack', buffer: m.bytes.buffer }, [m.bytes.buffer]);
  } else if (m.type === 'end') {
    postMessage({ type: 'result', result: reading.end() });
  } else if (m.type === 'finish') {
    const p = reading.finish();
    postMessage({ type: 'points', ...p }, p.buffers);
  }
};
