// Reads the documents of the programs, chunk by chunk as the program
// writes them, into what the page shows: begin(reader) before a run,
// chunk(bytes) for each write, end() after it (the reader's result), and
// finish() for the track points of the card (all runs of one card share
// one point store). Reading each chunk as it is written keeps no more of
// a document than one chunk, however large the card.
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

export function cardReading() {
  let store = pointStore(0);
  let reader = null;
  let split = null;
  return {
    // `capacity`: the most track points the file can hold.
    begin(name, capacity) {
      if (FIRST.has(name))
        store = pointStore(capacity);
      reader = READERS[name](store);
      split = lineSplitter(reader.line);
    },
    chunk(bytes) {
      split.push(bytes);
    },
    end() {
      split.end();
      return reader.result ? reader.result() : null;
    },
    finish() {
      return store.finish();
    },
  };
}
