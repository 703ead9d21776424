// Writes the service worker of the built page: node offline_build.mjs
// OUTDIR. It lists every file of OUTDIR the page may ask for (all but the
// node runner, the worker itself and the page in one file, which holds
// them all again) and names the version after a hash
// of their contents, so that a change of any of them (a page file, a
// program's module) makes a new service worker, which the browser installs
// at the next visit. The close-scale coast's squares (OUTDIR/coast/) are
// not listed: the worker keeps each as the page first fetches it, in a
// cache named after a hash of them all (COAST), which outlives new
// versions of the page as long as the coast stays the same.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error('usage: node offline_build.mjs OUTDIR');
  process.exit(2);
}
const LEFT_OUT = new Set(['cli.mjs', 'sw.js', 'brinecast.html']);
const files = readdirSync(out).filter((f) => !LEFT_OUT.has(f) && statSync(join(out, f)).isFile()).sort();
const hash = createHash('sha256');
for (const f of files)
  hash.update(`${f}\0`).update(readFileSync(join(out, f)));
const version = hash.update(readFileSync(join(here, '..', 'sw.js'))).digest('hex').slice(0, 16);
const coast = createHash('sha256');
let squares = [];
try {
  squares = readdirSync(join(out, 'coast')).sort();
} catch {
  // No close-scale coast in this folder.
}
for (const f of squares)
  coast.update(`${f}\0`).update(readFileSync(join(out, 'coast', f)));
writeFileSync(join(out, 'sw.js'),
  `const VERSION = ${JSON.stringify(version)};\nconst COAST = ${JSON.stringify(coast.digest('hex').slice(0, 16))};\n` +
  `const FILES = ${JSON.stringify(files)};\n` +
  readFileSync(join(here, '..', 'sw.js'), 'utf8'));
