// The page on a large card in headless Chromium, beside the native
// program in the same run: time from choosing the file to the first map,
// time from pressing GPX to the download (and the program's own run inside
// the worker), each best of three, and the peak memory of the page's
// renderer process (workers included) over what it held before the file,
// in a fresh browser that opens the card once and saves its GPX.
//   node bench/web.mjs PAGE_DIR ARCHIVE NATIVE_BRINECAST
import { createRequire } from 'node:module';
import { readFileSync, readdirSync, statSync, openSync, closeSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/test/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, '../web') + '/')('playwright-core');
const [pageDir, archive, brinecast] = process.argv.slice(2);
const size = statSync(archive).size;

function nativeGpx() {
  const fd = openSync(archive, 'r');
  const t0 = performance.now();
  spawnSync(brinecast, ['-q', '-f', 'gpx'], { stdio: [fd, 'ignore', 'ignore'] });
  closeSync(fd);
  return performance.now() - t0;
}

// Kernel's figures for a process: VmRSS and VmHWM (peak) in KiB.
function mem(pid) {
  const s = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (k) => Number(new RegExp(`${k}:\\s+(\\d+)`).exec(s)[1]);
  return { rss: kib('VmRSS'), peak: kib('VmHWM') };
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

async function open(page) {
  await page.setInputFiles('#file', []);
  await page.evaluate(() => delete document.body.dataset.state);
  await page.setInputFiles('#file', archive);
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

// Times: best of three in one browser, the native program run between.
let first = Infinity;
let gpx = Infinity;
let ran = Infinity;
let nat = Infinity;
{
  const { browser, page } = await fresh();
  for (let k = 0; k < Number(process.env.RUNS ?? 3); k++) {
    await open(page);
    first = Math.min(first, await page.evaluate(() => window.brine.timings.mapDrawn));
    nat = Math.min(nat, nativeGpx());
    gpx = Math.min(gpx, await gpxDownload(page));
    ran = Math.min(ran, await page.evaluate(() => window.brine.timings.documentRan));
    nat = Math.min(nat, nativeGpx());
  }
  await browser.close();
}

// Memory: a fresh browser, the card opened once and its GPX saved, as a
// user would; the renderer's peak over what it held before the file.
const { browser, page } = await fresh();
const before = new Map(renderers(process.pid).map((p) => [p, mem(p).rss]));
await open(page);
await gpxDownload(page);
const after = renderers(process.pid).map((p) => ({ p, ...mem(p), was: before.get(p) ?? 0 }));
const r = after.sort((a, b) => b.peak - a.peak)[0];
await browser.close();
server.close();

const mib = (kib) => kib / 1024;
const input = size / 1048576;
console.log(`archive: ${input.toFixed(1)} MiB`);
console.log(`first map drawn:        ${(first / 1000).toFixed(2)} s after the file was chosen (target 3 s)`);
console.log(`GPX download:           ${(gpx / 1000).toFixed(2)} s (program in the worker ${(ran / 1000).toFixed(2)} s); ` +
  `native ${(nat / 1000).toFixed(2)} s: ${(gpx / nat).toFixed(2)}x (target 2x)`);
console.log(`renderer peak memory:   ${mib(r.peak).toFixed(0)} MiB, before the file ${mib(r.was).toFixed(0)} MiB: ` +
  `${mib(r.peak - r.was).toFixed(0)} MiB for the card, ${((r.peak - r.was) / 1024 / input).toFixed(1)}x the input (target 4x)`);
