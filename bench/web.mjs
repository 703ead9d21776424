// The page on a large card in headless Chromium, beside the native
// program in the same run, in three fresh browsers: time from choosing the
// file to the first map, the peak memory of the page's renderer process
// (workers included) over what it held before the file, before any
// download and once the GPX is saved, and the time from pressing GPX to
// the download (and the program's own run inside the worker); and the
// same growth with a card of a few points (SMALL), which is what the page
// takes for any card: the map shown, the browser's code first used; and
// the resident memory by kind a second after the map is shown.
//   node bench/web.mjs PAGE_DIR ARCHIVE NATIVE_BRINECAST [SMALL]
import { createRequire } from 'node:module';
import { readFileSync, readdirSync, statSync, openSync, closeSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/test/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, '../web') + '/')('playwright-core');
const [pageDir, archive, brinecast, small] = process.argv.slice(2);
const size = statSync(archive).size;

function nativeGpx() {
  const fd = openSync(archive, 'r');
  const t0 = performance.now();
  spawnSync(brinecast, ['-q', '-f', 'gpx'], { stdio: [fd, 'ignore', 'ignore'] });
  closeSync(fd);
  return performance.now() - t0;
}

// Kernel's figures for a process in KiB: VmRSS and VmHWM (peak), and the
// resident memory by kind: private (RssAnon), shared (RssShmem: the
// canvases and raster the renderer shares with the compositor) and pages
// of files (RssFile: the browser's own code, first used).
function mem(pid) {
  const s = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (k) => Number(new RegExp(`${k}:\\s+(\\d+)`).exec(s)[1]);
  return { rss: kib('VmRSS'), peak: kib('VmHWM'), anon: kib('RssAnon'), shmem: kib('RssShmem'), file: kib('RssFile') };
}

// What each kind grew by in the renderer that grew most, from `before`
// (each process's figures before the file).
function kinds(before) {
  const grown = renderers(process.pid).map((p) => {
    const now = mem(p);
    const was = before.get(p) ?? { rss: 0, anon: 0, shmem: 0, file: 0 };
    return { rss: now.rss - was.rss, anon: now.anon - was.anon, shmem: now.shmem - was.shmem, file: now.file - was.file };
  });
  return grown.sort((a, b) => b.rss - a.rss)[0];
}

function renderers(root) {
  const kids = new Map();
  for (const d of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const ppid = Number(readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      (kids.get(ppid) ?? kids.set(ppid, []).get(ppid)).push(Number(d));
    } catch {}
  }
  const out = [];
  const walk = (p) => (kids.get(p) ?? []).forEach((c) => {
    if (readFileSync(`/proc/${c}/cmdline`, 'utf8').includes('--type=renderer'))
      out.push(c);
    walk(c);
  });
  walk(root);
  return out;
}

const server = await serve(pageDir);
const args = process.getuid() === 0 ? ['--no-sandbox'] : [];

async function open(page, file = archive) {
  await page.setInputFiles('#file', []);
  await page.evaluate(() => delete document.body.dataset.state);
  await page.setInputFiles('#file', file);
  await page.waitForSelector('body[data-state=shown]', { timeout: 120000 });
}

async function gpxDownload(page) {
  const t0 = performance.now();
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#downloads button[data-format=gpx]')]);
  const wall = performance.now() - t0;
  await dl.path();
  return wall;
}

async function fresh() {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const page = await browser.newPage({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  await page.goto(server.url + '?tiles=off');
  await page.waitForTimeout(500);
  return { browser, page };
}

// Three fresh browsers, each as a user's: the card chosen once (the time
// to its first map, the renderer's peak over what it held before the file,
// before any download), then its GPX saved (the time, the program's own run
// in the worker, the peak again), the native program run between.
const RUNS = Number(process.env.RUNS ?? 3);
const runs = [];
let nat = Infinity;
for (let k = 0; k < RUNS; k++) {
  const { browser, page } = await fresh();
  const was = new Map(renderers(process.pid).map((p) => [p, mem(p)]));
  const before = new Map([...was].map(([p, m]) => [p, m.rss]));
  await open(page);
  const first = await page.evaluate(() => window.brine.timings.mapDrawn);
  const grown = () => Math.max(...renderers(process.pid).map((p) => mem(p).peak - (before.get(p) ?? 0)));
  const opened = grown();
  await page.waitForTimeout(1000);
  const kind = kinds(was);
  nat = Math.min(nat, nativeGpx());
  const gpx = await gpxDownload(page);
  const ran = await page.evaluate(() => window.brine.timings.documentRan);
  runs.push({ first, opened, gpx, ran, saved: grown(), kind });
  await browser.close();
  nat = Math.min(nat, nativeGpx());
  if (small) {
    const s = await fresh();
    const was = new Map(renderers(process.pid).map((p) => [p, mem(p)]));
    await open(s.page, small);
    runs.at(-1).small = Math.max(...renderers(process.pid).map((p) => mem(p).peak - (was.get(p)?.rss ?? 0)));
    await s.page.waitForTimeout(1000);
    runs.at(-1).smallKind = kinds(was);
    await s.browser.close();
  }
}
server.close();

const median = (k) => runs.map((r) => r[k]).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
const all = (k, f) => runs.map((r) => f(r[k])).join(' / ');
const input = size / 1048576;
const mib = (kib) => (kib / 1024).toFixed(0);
const times = (ms) => (ms / 1000).toFixed(2);
console.log(`archive: ${input.toFixed(1)} MiB, ${RUNS} fresh browsers`);
console.log(`first map drawn:        median ${times(median('first'))} s after the file was chosen (${all('first', times)} s; target 1 s)`);
console.log(`renderer memory growth: ${mib(Math.max(...runs.map((r) => r.opened)))} MiB at most before any download, ` +
  `${(Math.max(...runs.map((r) => r.opened)) / 1024 / input).toFixed(1)}x the input (${all('opened', mib)} MiB; target 4x); ` +
  `${mib(Math.max(...runs.map((r) => r.saved)))} MiB once the GPX is saved`);
if (small)
  console.log(`with a card of 9 points: ${mib(Math.max(...runs.map((r) => r.small)))} MiB at most (${all('small', mib)} MiB), ` +
    'what the page takes for any card (the map shown, the browser\'s code first used)');
// By kind, a second after the map is shown: only the private memory
// grows with the card; the shared memory and the browser's code pages are
// what showing any card takes.
const kindText = (k) => runs.map((r) => `${mib(r[k].anon)} private, ${mib(r[k].shmem)} shared, ${mib(r[k].file)} code`).join(' / ');
console.log(`by kind, 1 s after:     ${kindText('kind')} MiB`);
if (small) {
  console.log(`  the card of 9 points: ${kindText('smallKind')} MiB`);
  const own = runs.map((r) => r.kind.anon - r.smallKind.anon).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
  console.log(`  the card's own private memory: median ${mib(own)} MiB, ${(own / 1024 / input).toFixed(1)}x the input`);
}
console.log(`GPX download:           median ${times(median('gpx'))} s (program in the worker ${times(median('ran'))} s); ` +
  `native ${times(nat)} s: ${(median('gpx') / nat).toFixed(2)}x (target 1.5x)`);
