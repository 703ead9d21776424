// The page on a large card in headless Chromium, beside the native
// program in the same run, in three fresh browsers: time from choosing the
// file to the first map, the peak memory of the page's renderer process
// (workers included) over what it held before the file, before any
// download and once the GPX is saved, and the time from pressing GPX to
// the download (and the program's own run inside the worker); and the
// same growth with a card of a few points (SMALL), which is what the page
// takes for any card: the map shown, the browser's code first used; and
// the resident memory by kind a second after the map is shown. Then, in a
// browser of its own with the CPU slowed 4 times (as a phone's), how the
// profile and the map keep up on the card: the longest answer to an arrow
// key on the profile and the longest task while pointing along it, and
// the longest task while panning, zooming and choosing a waypoint. Each
// figure is printed beside its target.
//   node bench/web.mjs PAGE_DIR ARCHIVE NATIVE_BRINECAST [SMALL]
import { createRequire } from 'node:module';
import { readFileSync, readdirSync, statSync, openSync, closeSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/page/serve.mjs';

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
  const bytes = statSync(await dl.path()).size;
  return { wall, bytes };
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
  const { wall: gpx, bytes: doc } = await gpxDownload(page);
  const ran = await page.evaluate(() => window.brine.timings.documentRan);
  runs.push({ first, opened, gpx, ran, saved: grown(), kind, doc });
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
// The profile and the map on the card with the CPU slowed 4 times: the
// answers to input (Event Timing: from the key to the frame that shows
// its effect) and the long tasks of the page, while each is done.
async function keepingUp() {
  const { browser, page } = await fresh();
  await open(page);
  await page.waitForTimeout(1500);
  // A card without tracks has no profile to step along.
  if (await page.isHidden('#profile-box')) {
    await browser.close();
    return null;
  }
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.evaluate(() => {
    window.lag = { events: [], long: [] };
    new PerformanceObserver((l) => l.getEntries().forEach((e) => window.lag.events.push({ name: e.name, ms: e.duration })))
      .observe({ type: 'event', durationThreshold: 16, buffered: false });
    new PerformanceObserver((l) => l.getEntries().forEach((e) => window.lag.long.push(e.duration))).observe({ type: 'longtask' });
  });
  const during = async (what) => {
    await page.evaluate(() => {
      window.lag.events = [];
      window.lag.long = [];
    });
    await what();
    await page.waitForTimeout(1000);
    const { events, long } = await page.evaluate(() => window.lag);
    return { events: Math.max(0, ...events.map((e) => e.ms)), task: Math.max(0, ...long) };
  };
  const out = {};
  await page.focus('#profile');
  out.arrows = await during(async () => {
    for (let i = 0; i < 30; i++) {
      await page.keyboard.press('ArrowRight');
      await page.waitForTimeout(60);
    }
  });
  const chart = await page.locator('#profile').boundingBox();
  out.hover = await during(async () => {
    for (let i = 0; i < 30; i++) {
      await page.mouse.move(chart.x + 60 + ((chart.width - 120) * i) / 30, chart.y + chart.height / 2);
      await page.waitForTimeout(40);
    }
  });
  const m = await page.locator('#map').boundingBox();
  await page.locator('#map').scrollIntoViewIfNeeded();
  const before = await page.evaluate(() => window.brine.map.getCenter());
  out.pan = await during(async () => {
    await page.mouse.move(m.x + m.width / 2, m.y + m.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 12; i++) {
      await page.mouse.move(m.x + m.width / 2 + i * 25, m.y + m.height / 2 + i * 12);
      await page.waitForTimeout(30);
    }
    await page.mouse.up();
  });
  const after = await page.evaluate(() => window.brine.map.getCenter());
  out.panned = before.lat !== after.lat || before.lng !== after.lng;
  out.zoom = await during(async () => {
    await page.click('.leaflet-control-zoom-in');
    await page.waitForTimeout(500);
    await page.click('.leaflet-control-zoom-out');
  });
  // A card of fewer than 8 waypoints has none to choose here.
  if ((await page.locator('#waypoints button').count()) > 7) {
    if (!(await page.isVisible('#waypoints button')))
      await page.click('#waypoints-box summary');
    out.waypoint = await during(() => page.click('#waypoints button >> nth=7'));
  }
  await browser.close();
  return out;
}
const lag = await keepingUp();
server.close();

const median = (k) => runs.map((r) => r[k]).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
const all = (k, f) => runs.map((r) => f(r[k])).join(' / ');
const input = size / 1048576;
const mib = (kib) => (kib / 1024).toFixed(0);
const times = (ms) => (ms / 1000).toFixed(2);
console.log(`archive: ${input.toFixed(1)} MiB, ${RUNS} fresh browsers`);
console.log(`first map drawn:        median ${times(median('first'))} s after the file was chosen (${all('first', times)} s; target 1 s)`);
const growthTarget = 60 + 2 * input;
console.log(`renderer memory growth: ${mib(Math.max(...runs.map((r) => r.opened)))} MiB at most before any download, ` +
  `${(Math.max(...runs.map((r) => r.opened)) / 1024 / input).toFixed(1)}x the input (${all('opened', mib)} MiB; ` +
  `target 60 MiB + 2x the input = ${growthTarget.toFixed(0)} MiB); ${mib(Math.max(...runs.map((r) => r.saved)))} MiB once the GPX is saved`);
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
  console.log(`  the card's own private memory: median ${mib(own)} MiB, ${(own / 1024 / input).toFixed(1)}x the input (target 2x)`);
}
console.log(`GPX download:           median ${times(median('gpx'))} s (program in the worker ${times(median('ran'))} s); ` +
  `native ${times(nat)} s: ${(median('gpx') / nat).toFixed(2)}x (target 1.5x)`);
const docMiB = median('doc') / 1048576;
const savedOver = Math.max(...runs.map((r) => r.saved - r.opened)) / 1024;
console.log(`  the GPX document is ${docMiB.toFixed(0)} MiB; saving it grew the renderer's peak by ${savedOver.toFixed(0)} MiB more ` +
  `(${(savedOver / docMiB).toFixed(2)}x the document; target under 2x: never held twice)`);
const ms = (v) => `${v.toFixed(0)} ms`;
if (!lag) {
  console.log('CPU slowed 4x:          not measured (the card has no track to step along)');
} else {
  console.log(`CPU slowed 4x:          an arrow key on the profile answered in ${ms(lag.arrows.events)} at most (target 50 ms); ` +
    `pointing along it, the longest task ${ms(lag.hover.task)} (target 50 ms)`);
  console.log(`  the longest task while panning ${ms(lag.pan.task)}${lag.panned ? '' : ' (the map did not move)'}, zooming ` +
    `${ms(lag.zoom.task)}, choosing a waypoint ${lag.waypoint ? ms(lag.waypoint.task) : 'not measured (no waypoints)'} (target 100 ms)`);
}
