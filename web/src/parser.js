// The Web Worker that reads the documents the conversion worker hands it,
// chunk by chunk while the program is still writing, so that reading the
// document and writing it overlap. Messages in: {type: 'begin', reader},
// {type: 'chunk', bytes}, {type: 'end'} (answered by 'result'), and
// {type: 'finish'} (answered by 'points', the arrays transferred).
import { lineSplitter } from './lines.js';
import { pointStore } from './points.js';
import { fshCsvReader } from './read_fsh_csv.js';
import { fshOsmNames } from './read_fsh_osm.js';
import { admOsmReader, admCsvTemps } from './read_adm.js';

// The first reader of a card starts its point store; the others add to it.
const READERS = {
  'fsh-csv': (store) => fshCsvReader(store),
  'fsh-osm': () => fshOsmNames(),
  'adm-osm': (store) => admOsmReader(store),
  'adm-csv': (store) => admCsvTemps(store),
};
const FIRST = new Set(['fsh-csv', 'adm-osm']);

let store = pointStore();
let reader = null;
let split = null;

self.onmessage = ({ data: m }) => {
  if (m.type === 'begin') {
    if (FIRST.has(m.reader))
      store = pointStore();
    reader = READERS[m.reader](store);
    split = lineSplitter(reader.line);
  } else if (m.type === 'chunk') {
    split.push(m.bytes);
  } else if (m.type === 'end') {
    split.end();
    postMessage({ type: 'result', result: reader.result ? reader.result() : null });
  } else if (m.type === 'finish') {
    const p = store.finish();
    postMessage({ type: 'points', count: p.count, arrays: p.arrays }, p.buffers);
    store = pointStore();
  }
};
