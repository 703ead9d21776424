// Memory that runs out in the WebAssembly builds ends the run with the
// programs' own message, never a trap, a hang or a write through a null
// pointer. The three modules built with a small memory (brinecast_small,
// keelread_small and reader_small.wasm: 24 MiB, 8 of them the stack) are
// fed cards beyond it: the programs through the node runner, as a user
// types it, end with "malloc: Cannot allocate memory" (or realloc's) and
// status 1; the page's reader refuses the card with the same message; the
// page in Chromium, given the small reader, shows that message with its
// memory advice. A card within the memory converts and opens as with the
// full modules.
//
//   node out_of_memory.mjs SMALL_DIR PAGE_DIR FIXGEN BRINECAST KEELREAD DATA_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, openSync, closeSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './serve.mjs';
import { chromium, browserOptions, tally, native, fixtures, choose } from './harness.mjs';
import { readerLibrary } from '../../web/src/worker/reader.js';

const [smallDir, pageDir, fixgen, brinecast, keelread, dataDir] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'brine-oom-'));
const { check, finish } = tally('out_of_memory');
const fixture = fixtures(fixgen, dataDir, work);

// A card of `flobs` FLOBs, each `line` repeated as often as a FLOB holds.
function card(name, flobs, line) {
  const desc = join(work, `${name}.txt`);
  writeFileSync(desc, `archive flobs=auto\n${`flob\n${line}\n`.repeat(flobs)}`);
  const path = join(work, name);
  execFileSync(fixgen, [desc, path], { stdio: 'ignore' });
  return path;
}
const waypoints = (mib) => card(`WPT${mib}.FSH`, 16 * mib, 'repeat 1056 wpt guid=0-0-0-1');
const routes = (mib) => card(`RTE${mib}.FSH`, 16 * mib, 'repeat 2978 route guid=0-0-0-2');
function adm(points) {
  const desc = join(work, 'big_adm.txt');
  writeFileSync(desc, `adm\nfield type=0x2c text="big"\nfield type=0x30 int=points size=4\npoints ${points} seed=3\n`);
  const path = join(work, 'BIG.ADM');
  execFileSync(fixgen, [desc, path], { stdio: 'ignore' });
  return path;
}

// The programs through the node runner, beside which the small modules
// lie under the programs' own names.
const runner = join(work, 'runner');
execFileSync('mkdir', ['-p', runner]);
copyFileSync(join(pageDir, 'cli.mjs'), join(runner, 'cli.mjs'));
for (const p of ['brinecast', 'keelread'])
  copyFileSync(join(smallDir, `${p}_small.wasm`), join(runner, `${p}.wasm`));

function viaRunner(prog, args, input) {
  const fd = openSync(input, 'r');
  const r = spawnSync(process.execPath, [join(runner, 'cli.mjs'), prog, ...args],
    { stdio: [fd, 'pipe', 'pipe'], maxBuffer: 1 << 30 });
  closeSync(fd);
  return { out: r.stdout, err: r.stderr.toString(), status: r.status, signal: r.signal };
}

const NO_MEMORY_LINE = /^(malloc|realloc): Cannot allocate memory$/;
const lastLine = (text) => text.split('\n').filter((l) => l.trim()).pop() ?? '';

const sample = fixture('sample');
const admSample = fixture('adm_sample');
// [program, arguments, input, whether it is beyond the small memory]
const runs = [
  ['brinecast', ['-q', '-c'], sample, false],
  ['brinecast', ['-f', 'gpx'], sample, false],
  ['keelread', ['-f', 'csv'], admSample, false],
  ['brinecast', ['-q', '-c'], waypoints(16), true],
  ['brinecast', ['-q', '-f', 'gpx'], routes(4), true],
  ['brinecast', [], routes(16), true],
  ['keelread', ['-f', 'csv'], adm(1200000), true],
];
for (const [prog, args, input, beyond] of runs) {
  const what = `${prog} ${args.join(' ')} < ${input.replace(/.*\//, '')}`;
  const got = viaRunner(prog, args, input);
  if (beyond) {
    check(got.status === 1 && got.signal === null, `${what}: status 1`, `status ${got.status}, signal ${got.signal}`);
    check(NO_MEMORY_LINE.test(lastLine(got.err)), `${what}: the programs' message on memory`, got.err.slice(-300));
  } else {
    const want = native(prog === 'brinecast' ? brinecast : keelread, args, input);
    check(got.status === want.status && got.err === want.err && Buffer.compare(got.out, want.out) === 0,
      `${what}: within the memory, what the native program writes`, got.err.slice(-300));
  }
}

// The page's reader: a card beyond its memory is refused with the
// message, whatever the allocation that failed (the archive's blocks, the
// records' lists, the log); a small card opens.
const small = await WebAssembly.compile(readFileSync(join(smallDir, 'reader_small.wasm')));
async function open(path) {
  const bytes = readFileSync(path);
  const lib = await readerLibrary(small);
  try {
    return await lib.open(bytes.length, (target) => target.set(bytes));
  } catch (e) {
    return { threw: `${e.name}: ${e.message}` };
  }
}
const opened = await open(sample);
check(!opened.threw && !opened.refused && opened.data.waypoints.length > 0, 'the small reader opens the sample',
  JSON.stringify(opened).slice(0, 300));
for (const path of [waypoints(4), waypoints(8), routes(4), routes(8)]) {
  const r = await open(path);
  check(r.refused === true && r.kind === 'fsh' && NO_MEMORY_LINE.test(lastLine(r.log)),
    `${path.replace(/.*\//, '')}: the reader refuses it for want of memory, with the message`,
    r.threw ?? JSON.stringify(r).slice(0, 300));
}

// The page, its reader the small one: the message and the advice on
// memory, nothing else in the way.
const server = await serve(pageDir);
const browser = await chromium.launch(browserOptions);
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const smallReader = readFileSync(join(smallDir, 'reader_small.wasm'));
  await page.context().route('**/*', (route) => {
    const url = route.request().url();
    if (!url.startsWith(server.url))
      return route.abort();
    if (new URL(url).pathname.endsWith('/reader.wasm'))
      return route.fulfill({ status: 200, contentType: 'application/wasm', body: smallReader });
    return route.continue();
  });
  await page.goto(server.url);
  const state = await choose(page, waypoints(8));
  check(state === 'failed', 'the page says it cannot open a card beyond its reader\'s memory', state);
  const message = await page.textContent('#error-message');
  check(NO_MEMORY_LINE.test(message), 'the page shows the message on memory', message);
  const help = await page.textContent('#error-help');
  check(help.startsWith('The browser refused the memory this file needs'), 'the advice on memory', help);
  check(await page.isHidden('#card'), 'no card shown');
  check(errors.length === 0, 'no error in the page', errors.join('; '));
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
finish();
