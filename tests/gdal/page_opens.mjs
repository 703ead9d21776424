// SPDX-License-Identifier: MIT
// What the page makes of each file: its reader (reader.wasm through
// web/src/worker/reader.js, as the page's worker runs it) opens the file and
// tells its kind, whether its reader refused it, the track points it
// shows and the damage it reports. One JSON line a file.
//   node page_opens.mjs SOURCE_DIR WEB_BUILD_DIR FILE...
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [src, web, ...files] = process.argv.slice(2);
const { readerLibrary } = await import(pathToFileURL(join(src, 'web/src/worker/reader.js')).href);
const module = await WebAssembly.compile(readFileSync(join(web, 'reader.wasm')));
const lib = await readerLibrary(module);
for (const path of files) {
  const bytes = readFileSync(path);
  const card = await lib.open(bytes.length, (target) => target.set(bytes));
  const line = { path, kind: card.kind, refused: Boolean(card.refused) };
  if (card.kind && !card.refused) {
    line.points = card.count;
    line.damage = card.damage;
  }
  lib.close();
  console.log(JSON.stringify(line));
}
