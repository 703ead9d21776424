// Bundles the page into one folder: node build.mjs OUTDIR. The modules of
// src/page/ (the page) and src/worker/ (its worker), with src/shared/ and
// their npm dependencies, become main.js (with main.css) and worker.js; index.html is copied beside them, and the coast made into
// land.bin (land.mjs). The .wasm modules (the two
// programs and the reader) are built into the same folder by the CMake
// build.
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { png, icon } from './icons.mjs';
import { formats, kinds } from './formats.mjs';
import { landBytes } from './land.mjs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The web folder: the page's sources, index.html and the npm packages.
const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const out = process.argv[2];
if (!out) {
  console.error('usage: node build.mjs OUTDIR');
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const common = {
  bundle: true,
  minify: true,
  sourcemap: false,
  target: ['chrome100', 'firefox100', 'safari15'],
  logLevel: 'warning',
  legalComments: 'linked',
  absWorkingDir: web,
  // The kinds of file and the formats each program writes, from the
  // tables the programs read.
  define: { BRINE_FORMATS: JSON.stringify(formats()), BRINE_KINDS: JSON.stringify(kinds()) },
};
await build({ ...common, entryPoints: ['src/page/main.js'], outdir: out, format: 'esm', loader: { '.png': 'file', '.svg': 'file' }, assetNames: '[name]' });
await build({ ...common, entryPoints: ['src/worker/worker.js'], outdir: out, format: 'iife' });
copyFileSync(join(web, 'index.html'), join(out, 'index.html'));
copyFileSync(join(web, 'manifest.webmanifest'), join(out, 'manifest.webmanifest'));
writeFileSync(join(out, 'land.bin'), landBytes(JSON.parse(readFileSync(join(web, 'node_modules/world-atlas/land-10m.json'), 'utf8'))));
for (const size of [192, 512])
  writeFileSync(join(out, `icon-${size}.png`), png(size, icon));
