// The page on board, in Debian's chromium through playwright-core: kept
// for use with no network, installable, replaced by a new version with a
// notice; no host asked before tiles are turned on, the coast drawn
// without them; a phone's screen; the units; night mode; the messages of
// a cut archive and of a network that is down; a file dragged over; two
// files as two layers.
//
//   node onboard.mjs CASE PAGE_DIR FIXGEN BRINECAST KEELREAD DATA_DIR
//
// CASE: offline, install, update, requests, coast, phone, units, night, messages, layers, profile.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, writeFileSync, rmSync, statSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { chromium, browserOptions, ownHostOnly, landSamples, tally, native, fixtures, choose, download, pageFiles } from './harness.mjs';
import { formats } from '../../web/tools/formats.mjs';
import { shot } from './pixels.mjs';
import { CUT, NETWORK, ACCEPTS } from '../../web/src/page/advice.js';
import { band, COLOURS } from '../../web/src/page/depth_colours.js';
import { PAD } from '../../web/src/page/profile.js';

const here = dirname(fileURLToPath(import.meta.url));
const [kase, pageDir, fixgen, brinecast, keelread, dataDir] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'brine-onboard-'));
const { check, finish } = tally(kase);
const fixture = fixtures(fixgen, dataDir, work);

let server = null;

// A browser with one page; every request of the page, its workers and its
// service worker is recorded, and none may leave the local server.
// `profile`: a browser profile of its own on the disk, as a user's (an
// app cannot be installed from an incognito one).
async function launch({ viewport = { width: 1280, height: 900 }, serviceWorkers = 'allow', timezoneId = 'Europe/Berlin', colorScheme = 'light', profile = false } = {}) {
  const options = { acceptDownloads: true, viewport, serviceWorkers, timezoneId, colorScheme };
  const browser = profile
    ? await chromium.launchPersistentContext(mkdtempSync(join(work, 'profile-')), { ...browserOptions, ...options })
    : await chromium.launch(browserOptions);
  const context = profile ? browser : await browser.newContext(options);
  const requests = await ownHostOnly(context, server.url);
  const errors = [];
  const page = profile ? context.pages()[0] ?? await context.newPage() : await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  return { browser, context, page, requests, errors };
}

// The page kept: its service worker active and in control.
async function kept(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await page.waitForSelector('#kept:has-text("kept on this device")');
}

// Every document of the sample archive and of the ADM sample, byte for
// byte the command line's.
async function convertsExactly(page, what) {
  const archive = fixture('sample');
  check((await choose(page, archive)) === 'shown', `${what}: the sample is shown`);
  for (const { name: format } of formats().brinecast) {
    const got = (await download(page, format)).bytes;
    let want = native(brinecast, ['-f', format], archive).out;
    if (format === 'osm') {
      // The ways carry the time of the run: the program is run at the
      // page's.
      const m = /<way id="[-\d]+" version ="1" timestamp="(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)Z">/.exec(got.toString());
      want = native(brinecast, ['-f', 'osm'], archive, m ? `${m[1]} ${m[2]}` : null).out;
    }
    check(Buffer.compare(got, want) === 0, `${what}: the sample's ${format.toUpperCase()} is the program's`);
  }
  const adm = fixture('adm_sample');
  check((await choose(page, adm)) === 'shown', `${what}: the ADM file is shown`);
  for (const format of ['osm', 'csv'])
    check(Buffer.compare((await download(page, format)).bytes, native(keelread, ['-f', format], adm).out) === 0,
      `${what}: the ADM file's ${format.toUpperCase()} is the program's`);
}

// Visited once, then with no network (the browser offline and the server
// asked nothing more): the page opens again and converts both kinds of
// file exactly.
async function offlineCase() {
  const { browser, context, page, requests, errors } = await launch();
  await page.goto(server.url);
  await kept(page);
  await context.setOffline(true);
  const before = requests.length;
  const served = server.requests.length;
  await page.reload();
  check((await page.title()).startsWith('Brinecast'), 'the page opens offline', await page.title());
  await convertsExactly(page, 'offline');
  check(server.requests.length === served, 'nothing asked of the server offline', server.requests.slice(served).join(' '));
  check(requests.slice(before).every((u) => u.startsWith(server.url)), 'nothing asked of another host');
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// Chromium finds nothing that keeps the page from being installed, and
// the manifest's icons are there.
async function installCase() {
  const { browser, context, page } = await launch({ profile: true });
  await page.goto(server.url);
  await kept(page);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, 'no installability error', JSON.stringify(installabilityErrors));
  const manifest = await cdp.send('Page.getAppManifest');
  check(manifest.errors.length === 0, 'the manifest parses', JSON.stringify(manifest.errors));
  const icons = JSON.parse(manifest.data).icons;
  for (const icon of icons) {
    const r = await page.request.get(new URL(icon.src, server.url).href);
    const png = await r.body();
    const [w, h] = icon.sizes.split('x').map(Number);
    check(r.ok() && png.readUInt32BE(16) === w && png.readUInt32BE(20) === h, `icon ${icon.src} is a ${icon.sizes} PNG`);
  }
  await browser.close();
}

// A new version on the server (a page file changed, the service worker
// written again) replaces the kept one at the next visit: with no file
// open the page reloads into it and says so; with a file open it says
// that a new version is ready, and the reload button brings it.
async function updateCase() {
  const dir = join(work, 'site');
  cpSync(pageDir, dir, { recursive: true });
  server.close();
  server = await serve(dir);
  const { browser, page, errors } = await launch();
  const release = (n) => {
    const html = readFileSync(join(pageDir, 'index.html'), 'utf8').replace('<footer>', `<footer data-release="${n}">`);
    writeFileSync(join(dir, 'index.html'), html);
    execFileSync(process.execPath, [join(here, '..', '..', 'web', 'tools', 'offline_build.mjs'), dir]);
  };
  release(1);
  await page.goto(server.url);
  await kept(page);
  release(2);
  await page.goto(server.url);
  await page.waitForSelector('footer[data-release="2"]', { timeout: 30000 });
  check(await page.isVisible('#notices [data-notice=update]'), 'the page says it was updated');
  check((await page.textContent('#notices [data-notice=update]')).startsWith('This page was updated to its new version'),
    'the notice of the update', await page.textContent('#notices'));
  // A file open when the next version comes: it stays, and the notice
  // offers the reload.
  await page.reload();
  await kept(page);
  await choose(page, fixture('sample'));
  release(3);
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.waitForSelector('#notices [data-notice=update] button:has-text("Reload")', { timeout: 30000 });
  check(await page.isVisible('#card'), 'the open card stays');
  await page.click('#notices [data-notice=update] button:has-text("Reload")');
  await page.waitForSelector('footer[data-release="3"]', { timeout: 30000 });
  check(true, 'the reload brings the new version');
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// Opened as a user would (no query), the page asks nothing of any host but
// its own until tiles are turned on: the tiles box is off, the sentence
// beside it says what turning it on tells the tile hosts, and the map
// shows Natural Earth's land in its colour. Tiles that cannot be had (here
// refused) are said to have failed.
async function requestsCase() {
  const { browser, page, requests } = await launch();
  await page.goto(server.url);
  check(!(await page.isChecked('#tiles')), 'tiles are off at first');
  check(/tells the tile hosts/.test(await page.textContent('#tiles-tell')), 'what tiles tell, beside the box');
  await convertsExactly(page, 'tiles off');
  await choose(page, fixture('sample'));
  await page.waitForTimeout(500);
  const own = new Set(['', ...pageFiles(pageDir)]);
  const foreign = requests.filter((u) => !u.startsWith(server.url) || !own.has(new URL(u).pathname.slice(1)));
  check(foreign.length === 0, 'nothing asked but the page\'s own files', foreign.join(' '));
  check(requests.some((u) => u.endsWith('/land.bin')), 'the coast comes from the page\'s own host');
  const land = await landSamples(page);
  check(land > 20, 'land is drawn on the map', `${land} samples of land colour`);
  check(await page.isHidden('#notices [data-notice=tiles]'), 'no notice of tiles while they are off');
  await page.click('#tiles');
  await page.waitForSelector('#notices [data-notice=tiles]', { timeout: 10000 });
  check((await page.textContent('#notices [data-notice=tiles]')).startsWith('Map tiles could not be loaded'),
    'tiles that fail are said to', await page.textContent('#notices'));
  check(requests.some((u) => u.includes('openstreetmap')), 'tiles asked for once turned on');
  await browser.close();
}

// Land and water of the map's pixels on a grid over `box` (the colours
// `land` and `sea`), and where GSHHG at full resolution puts each
// (gmt select): the share of the pixels of either colour that agree, and
// how many were land and water.
async function coastAgrees(page, land, sea) {
  const img = shot(await page.locator('#map').screenshot());
  const box = await page.locator('#map').boundingBox();
  const grid = [];
  for (let y = 8; y < box.height - 24; y += 12)
    for (let x = 8; x < box.width - 8; x += 12)
      grid.push({ x, y, land: img.near(x, y, 0, land), sea: img.near(x, y, 0, sea) });
  const seen = grid.filter((p) => p.land || p.sea);
  const at = await page.evaluate((ps) => ps.map((p) => window.brine.map.containerPointToLatLng([p.x, p.y])), seen);
  const cwd = mkdtempSync(join(work, 'gmt-'));
  const r = spawnSync('gmt', ['select', '-Df', '-Ns/k', '-R-180/180/-90/90'], { cwd, encoding: 'utf8',
    input: at.map((p, i) => `${p.lng.toFixed(7)} ${p.lat.toFixed(7)} ${i}`).join('\n') + '\n' });
  const dry = new Set(r.stdout.split('\n').filter((l) => l.trim()).map((l) => Number(l.trim().split(/\s+/).at(-1))));
  const agree = seen.filter((p, i) => p.land === dry.has(i)).length;
  return { share: agree / Math.max(seen.length, 1), land: seen.filter((p) => p.land).length, sea: seen.filter((p) => p.sea).length, status: r.status };
}

// Zoomed on the sample's marina (Kiel), the coast drawn is GSHHG's at full
// resolution: the pixels of land and of water are where it has them, all
// but one in a hundred (Natural Earth's 1:10 million, a fjord of straight
// lines there, misses one in twenty). Its square
// is asked of the page's own host only then, never at the first visit
// (which grows by the index of the squares alone, less than the small
// scales' coast), and is kept: with no network the page draws it again.
async function coastCase() {
  const { browser, context, page, requests, errors } = await launch();
  await page.goto(server.url);
  await kept(page);
  const squares = () => requests.filter((u) => new URL(u).pathname.includes('/coast/'));
  check(squares().length === 0, 'no square of the coast asked for at the first visit', squares().join(' '));
  const files = JSON.parse(/const FILES = (\[.*\]);/.exec(readFileSync(join(pageDir, 'sw.js'), 'utf8'))[1]);
  check(files.includes('coast-index.bin') && !files.some((f) => f.startsWith('coast/')), 'the squares are not stored at install, their index is');
  check(statSync(join(pageDir, 'coast-index.bin')).size < statSync(join(pageDir, 'land.bin')).size,
    'the first visit grows by less than the small scales\' coast');
  const marina = async () => {
    await page.evaluate(() => window.brine.map.setView([54.3233, 10.1394], 14, { animate: false }));
    const drawn = await page.waitForFunction(() => window.brine.coast.fullSquares().includes('54_10'), null, { timeout: 20000 })
      .then(() => true, () => false);
    check(drawn, 'Kiel\'s square drawn at full resolution');
    await page.waitForTimeout(300);
    return coastAgrees(page, '#ece8da', '#dce9f2');
  };
  await choose(page, fixture('sample'));
  const got = await marina();
  check(got.status === 0, 'gmt select answers');
  check(got.share >= 0.99 && got.land > 100 && got.sea > 100, 'zoomed on the marina, land and water where GSHHG has them',
    `${(got.share * 100).toFixed(1)} % agree; ${got.land} land, ${got.sea} water`);
  check(squares().some((u) => u.startsWith(server.url) && u.endsWith('/coast/54_10.bin')), 'Kiel\'s square from the page\'s own host');
  await context.setOffline(true);
  const served = server.requests.length;
  await page.reload();
  await choose(page, fixture('sample'));
  const again = await marina();
  check(again.share >= 0.99 && again.sea > 100, 'offline, the same coast', `${(again.share * 100).toFixed(1)} % agree`);
  check(server.requests.length === served, 'nothing asked of the server offline', server.requests.slice(served).join(' '));
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// The profile's cursor on the sample's track of 7 points, pointed at
// across the chart and moved by the arrow keys: its line, the readout and
// the map's mark name the same point every time (the line at the
// readout's distance along, the mark at its position), and a step that
// makes the map follow the mark draws neither of its canvases again. Then a track whose
// deepest and shallowest points lie side by side near its end, 40 cm
// apart, on a
// laptop's and a phone's screen, in metres and in feet: the labels of the
// marks and of the temperature range never overlap and stay on the chart.
async function profileCase() {
  const { browser, page, errors } = await launch();
  await page.goto(server.url);
  await choose(page, fixture('sample'));
  const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.focus('#profile');
  await page.keyboard.press('End');
  const last = await page.textContent('#readout');
  const total = Number(/^([\d.]+) km along/.exec(last)[1]);
  const named = async (what) => {
    await frame();
    const readout = await page.textContent('#readout');
    const m = /^([\d.]+) km along: .* at (-?[\d.]+), (-?[\d.]+)$/.exec(readout);
    if (!m) {
      check(false, `${what}: the readout names a point`, readout);
      return;
    }
    const [km, lat, lon] = m.slice(1).map(Number);
    const box = await page.locator('#profile').boundingBox();
    const img = shot(await page.locator('#profile').screenshot());
    const ink = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--ink').trim());
    const pw = box.width - PAD.left - PAD.right;
    const ph = box.height - PAD.top - PAD.bottom;
    // The cursor's line: the column of the chart that is ink from top to
    // foot.
    const lines = [];
    for (let x = PAD.left; x <= PAD.left + pw; x++) {
      let n = 0;
      for (let y = PAD.top + 2; y < PAD.top + ph - 2; y++)
        n += img.near(x, y, 0, ink) ? 1 : 0;
      if (n > 0.8 * (ph - 4))
        lines.push(x);
    }
    const want = PAD.left + (km / total) * pw;
    check(lines.length > 0 && lines.every((x) => Math.abs(x - want) <= 1.5), `${what}: the cursor's line at the readout's ${km} km`,
      `line at ${lines.join(', ') || 'none'}, ${want.toFixed(1)} wanted`);
    const mark = await page.locator('#map .map-mark').boundingBox();
    const mapBox = await page.locator('#map').boundingBox();
    const p = await page.evaluate(([lat, lon]) => window.brine.map.latLngToContainerPoint([lat, lon]), [lat, lon]);
    const off = mark ? Math.hypot(mark.x + mark.width / 2 - mapBox.x - p.x, mark.y + mark.height / 2 - mapBox.y - p.y) : Infinity;
    check(off <= 1.5, `${what}: the map's mark at the readout's ${lat}, ${lon}`, `${off.toFixed(1)} px off`);
  };
  const box = await page.locator('#profile').boundingBox();
  const pw = box.width - PAD.left - PAD.right;
  for (const f of [0.02, 0.1, 0.2, 0.29, 0.33, 0.45, 0.5, 0.62, 0.7, 0.85, 0.98]) {
    await page.mouse.move(box.x + PAD.left + f * pw, box.y + box.height / 2);
    await named(`pointed at ${f} of the chart`);
  }
  await page.focus('#profile');
  await page.keyboard.press('Home');
  await named('Home');
  const seen = new Set();
  for (let k = 0; k < 8; k++) {
    await page.keyboard.press('ArrowRight');
    seen.add(await page.textContent('#readout'));
    await named(`ArrowRight ${k + 1}`);
  }
  // (Two of the points, 30 m apart, share a pixel column: one step
  // passes both.)
  check(seen.size >= 5 && (await page.textContent('#readout')) === last, 'the arrow keys step along the track to its last point',
    `${seen.size} points named`);
  for (let k = 0; k < 3; k++) {
    await page.keyboard.press('ArrowLeft');
    await named(`ArrowLeft ${k + 1}`);
  }
  // Moving the mark redraws neither the tracks nor the coast: with the
  // next point 40 px past the map's right edge, a step makes the map follow
  // it a little, and a spot put on each of the two canvases stays.
  await page.evaluate(() => window.brine.map.setView([54.3233, 10.1394], 13, { animate: false }));
  await page.focus('#profile');
  await page.keyboard.press('Home');
  await page.evaluate(() => {
    const m = window.brine.map;
    const p = m.latLngToContainerPoint([54.34, 10.16]);
    m.panBy([p.x - (m.getSize().x + 40), p.y - m.getSize().y / 2], { animate: false });
  });
  await frame();
  const spot = (put) => page.evaluate((put) => [...document.querySelectorAll('#map canvas')].map((c) => {
    const ctx = c.getContext('2d');
    if (put) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = '#ff00ff';
      ctx.fillRect(0, 0, 3, 3);
      ctx.restore();
    }
    const [r, g, b] = ctx.getImageData(1, 1, 1, 1).data;
    return r === 255 && g === 0 && b === 255;
  }), put);
  check((await spot(true)).length === 2, 'two canvases on the map (the coast, the tracks)');
  const centre = await page.evaluate(() => window.brine.map.getCenter());
  await page.keyboard.press('ArrowRight');
  await named('the step past the edge');
  const moved = await page.evaluate((c) => !window.brine.map.getCenter().equals(c), centre);
  check(moved, 'the map followed the mark past its edge');
  check((await spot(false)).every((kept) => kept), 'neither canvas drawn again for the mark', JSON.stringify(await spot(false)));
  await browser.close();

  const desc = join(work, 'labels.txt');
  const pts = [];
  for (let k = 0; k < 40; k++)
    pts.push(`pt pos=${(54.3 + k * 0.002).toFixed(4)},10.1000 tempr=${29000 - k * 5} depth=${k === 37 ? 1480 : k === 38 ? 1520 : 1490 + (k % 3) * 10} c=0`);
  writeFileSync(desc, ['archive flobs=1', 'flob h=0x0001',
    'tmeta guid=0-2-0-1 name="Labels" segs=0-2-1-1', 'tseg guid=0-2-1-1', ...pts, ''].join('\n'));
  const input = join(work, 'LABELS.FSH');
  execFileSync(fixgen, [desc, input], { stdio: 'ignore' });
  for (const viewport of [{ width: 1280, height: 900 }, { width: 390, height: 844 }]) {
    const b = await launch({ viewport });
    await b.page.goto(server.url);
    await choose(b.page, input);
    for (const unit of ['m', 'ft']) {
      // (On a phone the settings are folded behind their button.)
      if (!(await b.page.isVisible('#unit-depth')))
        await b.page.click('#settings-box > summary');
      await b.page.selectOption('#unit-depth', unit);
      if (await b.page.evaluate(() => document.getElementById('settings-box').open && matchMedia('(max-width: 760px)').matches))
        await b.page.click('#settings-box > summary');
      await b.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const { labels, size } = await b.page.evaluate(() => ({ labels: window.brine.profile.labels,
        size: [document.getElementById('profile').clientWidth, document.getElementById('profile').clientHeight] }));
      const what = `${viewport.width} px, ${unit}`;
      check(labels.length === 4 && labels.some((l) => l.text.startsWith('deepest')) && labels.some((l) => l.text.startsWith('shallowest')),
        `${what}: both depth labels and the temperature range shown`, labels.map((l) => l.text).join(' | '));
      for (const l of labels)
        check(l.x0 >= 0 && l.y0 >= 0 && l.x1 <= size[0] && l.y1 <= size[1], `${what}: "${l.text}" on the chart`, JSON.stringify(l));
      for (let i = 0; i < labels.length; i++)
        for (let j = i + 1; j < labels.length; j++) {
          const [a, c] = [labels[i], labels[j]];
          check(!(a.x0 < c.x1 && c.x0 < a.x1 && a.y0 < c.y1 && c.y0 < a.y1), `${what}: "${a.text}" clear of "${c.text}"`,
            `${JSON.stringify(a)} ${JSON.stringify(c)}`);
        }
    }
    errors.push(...b.errors);
    await b.browser.close();
  }
  check(errors.length === 0, 'no error in the page', errors.join('; '));
}

// An element's box once it stops moving (a popup pans the map into place,
// animated).
async function settledBox(locator) {
  let box = await locator.boundingBox();
  for (let i = 0; i < 50; i++) {
    await new Promise((r) => setTimeout(r, 100));
    const now = await locator.boundingBox();
    if (JSON.stringify(now) === JSON.stringify(box))
      return now;
    box = now;
  }
  return box;
}

function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

function inside(a, b, slack = 0.5) {
  return a.x >= b.x - slack && a.y >= b.y - slack && a.x + a.width <= b.x + b.width + slack && a.y + a.height <= b.y + b.height + slack;
}

// 390 x 844: the map fills the first screen above the profile, which sits
// right under it; the legend is folded and never covers a popup; a
// waypoint chosen from the folded, searchable list is brought into view
// with its popup whole on the screen; the point the profile marks is on
// the map in view.
async function phoneCase() {
  const { browser, page, errors } = await launch({ viewport: { width: 390, height: 844 } });
  await page.goto(server.url);
  await choose(page, fixture('sample'));
  await page.waitForTimeout(300);
  const screen = { x: 0, y: 0, width: 390, height: 844 };
  const map = await page.locator('#map').boundingBox();
  check(inside(map, screen) && map.height >= 844 * 0.6 && map.width >= 370, 'the map fills the first screen', JSON.stringify(map));
  const profile = await page.locator('#profile-box').boundingBox();
  check(profile.y - (map.y + map.height) >= 0 && profile.y - (map.y + map.height) < 40, 'the profile right under the map', JSON.stringify(profile));
  check(!(await page.evaluate(() => document.getElementById('legend-box').open)), 'the legend is folded');
  check(!(await page.evaluate(() => document.getElementById('waypoints-box').open)), 'the waypoint list is folded');
  await page.click('#waypoints-box summary');
  await page.fill('#waypoint-search', 'light');
  const listed = await page.locator('#waypoints button:visible').allTextContents();
  check(listed.join('|') === 'Kiel Lighthouse', 'the search leaves the waypoints whose names hold it', listed.join('|'));
  await page.click('#waypoints button:visible');
  await page.waitForSelector('.leaflet-popup-content');
  const popup = await settledBox(page.locator('.leaflet-popup-content-wrapper'));
  const legend = await page.locator('#legend-box').boundingBox();
  check(inside(popup, screen), 'the popup is on the screen', JSON.stringify(popup));
  check(inside(popup, await page.locator('#map').boundingBox()), 'the popup is inside the map', JSON.stringify(popup));
  check(!overlap(popup, legend), 'the legend does not cover the popup', `${JSON.stringify(popup)} ${JSON.stringify(legend)}`);
  const zoom = await page.locator('.leaflet-control-zoom').boundingBox();
  check(!overlap(popup, zoom), 'the zoom buttons do not cover the popup', `${JSON.stringify(popup)} ${JSON.stringify(zoom)}`);
  // Open the legend, then a popup: the legend folds away again.
  await page.click('.leaflet-popup-close-button');
  await page.click('#legend-box summary');
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.click('#waypoints button:visible');
  await page.waitForSelector('.leaflet-popup-content');
  check(!(await page.evaluate(() => document.getElementById('legend-box').open)), 'a popup folds the legend');
  check(inside(await settledBox(page.locator('.leaflet-popup-content-wrapper')), screen), 'the popup is on the screen, from the foot of the page');
  // The profile's mark: at either end of the track, on the map and in view.
  await page.click('.leaflet-popup-close-button');
  await page.evaluate(() => {
    window.brine.map.setView([54.0, 10.9], 14, { animate: false });
  });
  // Also with the page scrolled so far that the map's top is above the
  // screen.
  for (const [key, scroll] of [['Home', 0], ['End', 0], ['Home', 250], ['End', 250]]) {
    await page.focus('#profile');
    if (scroll) {
      await page.evaluate((s) => window.scrollTo(0, window.scrollY + document.getElementById('map').getBoundingClientRect().top + s), scroll);
      await page.evaluate(() => window.brine.map.setView([54.0, 10.9], 14, { animate: false }) && undefined);
    }
    await page.keyboard.press(key);
    const readout = await page.textContent('#readout');
    const [lat, lon] = /at (-?[\d.]+), (-?[\d.]+)$/.exec(readout).slice(1).map(Number);
    const p = await page.evaluate(([lat, lon]) => window.brine.map.latLngToContainerPoint([lat, lon]), [lat, lon]);
    const m = await page.locator('#map').boundingBox();
    const at = { x: m.x + p.x, y: m.y + p.y, width: 1, height: 1 };
    check(inside(at, m) && inside(at, screen), `the ${key} mark is on the map, on the screen (map's top ${scroll} px above it)`, `${JSON.stringify(at)} ${JSON.stringify(m)}`);
  }
  check(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'nothing wider than the screen');
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// Track points of the CSV listing, per track: depth m, temperature °C,
// leg m.
function listingTracks(csv) {
  const tracks = [];
  for (const line of csv.split('\n')) {
    if (line.startsWith('# ----- BEGIN TRACK -----'))
      tracks.push([]);
    else if (/^\d+, \d+, /.test(line) && tracks.length) {
      const f = line.split(', ');
      tracks[tracks.length - 1].push({ depth: f[6] === '-1' ? NaN : Number(f[6]) / 100, temp: f[7] === 'N/A' ? NaN : Number(f[7]), leg: Number(f[10]) });
    }
  }
  return tracks;
}

const UNITS = {
  metric: { depth: 'm', distance: 'km', temp: 'C', d: (m) => m, dUnit: 'm', x: (m) => m / 1000, xUnit: 'km', t: (c) => c, tUnit: '°C' },
  feet: { depth: 'ft', distance: 'nm', temp: 'F', d: (m) => m / 0.3048, dUnit: 'ft', x: (m) => m / 1852, xUnit: 'nm', t: (c) => c * 1.8 + 32, tUnit: '°F' },
  fathoms: { depth: 'fathom', distance: 'nm', temp: 'C', d: (m) => m / 1.8288, dUnit: 'fm', x: (m) => m / 1852, xUnit: 'nm', t: (c) => c, tUnit: '°C' },
};

// Every value shown, in each choice of units, equal to the programs'
// documents converted: a waypoint's popup (the GPX), the figures of the
// track (the CSV listing), the profile's readout at the track's end; the
// choice kept over a reload.
async function unitsCase() {
  const { browser, page, errors } = await launch();
  await page.goto(server.url);
  const input = fixture('sample');
  await choose(page, input);
  // The first waypoint of the listing: GUID, LAT, LON, SYM, TEMPR [C],
  // DEPTH [cm], ...
  const csv = native(brinecast, ['-f', 'csv'], input).out.toString();
  const wpt = csv.split('\n').find((l) => /^\d+-\d+-\d+-\d+, /.test(l)).split(', ');
  const tempC = Number(wpt[4]);
  const depthM = Number(wpt[5]) / 100;
  const tracks = listingTracks(csv);
  const last = tracks[0][tracks[0].length - 1];
  for (const [name, u] of Object.entries(UNITS)) {
    await page.selectOption('#unit-depth', u.depth);
    await page.selectOption('#unit-distance', u.distance);
    await page.selectOption('#unit-temp', u.temp);
    await page.click('#waypoints button >> nth=0');
    const rows = Object.fromEntries(await page.locator('.leaflet-popup-content tr').evaluateAll((trs) =>
      trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent])));
    check(rows.Depth === `${u.d(depthM).toFixed(2)} ${u.dUnit}`, `${name}: the popup's depth`, `${rows.Depth}, document ${depthM} m`);
    check(rows['Water temperature'] === `${u.t(tempC).toFixed(1)} ${u.tUnit}`, `${name}: the popup's temperature`, rows['Water temperature']);
    check(rows['Position in degrees and minutes'] === '54°19.398′ N, 010°08.364′ E', `${name}: the popup's degrees and minutes`, rows['Position in degrees and minutes']);
    check(rows['Local time'] === '2024-06-15 10:00:00 (UTC+02:00)', `${name}: the popup's local time (Europe/Berlin)`, rows['Local time']);
    await page.click('.leaflet-popup-close-button');
    // The track's figures.
    const t = tracks[0];
    const depths = t.map((p) => p.depth).filter((d) => !Number.isNaN(d));
    const temps = t.map((p) => p.temp).filter((d) => !Number.isNaN(d));
    const metres = t.reduce((s, p) => s + p.leg, 0);
    const len = u.distance === 'nm' ? `${(metres / 1852).toFixed(2)} nm (${(metres / 1000).toFixed(2)} km)` : `${(metres / 1000).toFixed(2)} km (${(metres / 1852).toFixed(2)} nm)`;
    const dtext = (m) => `${u.d(m).toFixed(2)} ${u.dUnit}`;
    const want = {
      points: String(t.length),
      length: len,
      depth: `${dtext(Math.min(...depths))} / ${dtext(depths.reduce((a, b) => a + b, 0) / depths.length)} / ${dtext(Math.max(...depths))}`,
      temp: `${u.t(Math.min(...temps)).toFixed(1)} ${u.tUnit} to ${u.t(Math.max(...temps)).toFixed(1)} ${u.tUnit}`,
    };
    for (const [k, v] of Object.entries(want)) {
      const shown = await page.textContent(`#stats tr[data-row="0"] td[data-stat=${k}]`);
      check(shown === v, `${name}: the track's ${k}`, `page ${shown}, documents ${v}`);
    }
    const bar = await page.textContent('.leaflet-control-scale-line');
    check(u.distance === 'nm' ? / (nm|cbl)$/.test(bar) : / (m|km)$/.test(bar), `${name}: the scale bar`, bar);
    const band = name === 'metric' ? '0–2 m' : `0–${u.d(2).toFixed(1)} ${u.dUnit}`;
    check((await page.locator('#legend li').first().textContent()) === band, `${name}: the legend's first band`,
      await page.locator('#legend li').first().textContent());
    await page.focus('#profile');
    await page.keyboard.press('End');
    const readout = await page.textContent('#readout');
    const along = `${u.x(metres - t[0].leg).toFixed(2)} ${u.xUnit} along: depth ${dtext(last.depth)}, water ${u.t(last.temp).toFixed(1)} ${u.tUnit}, at `;
    check(readout.startsWith(along), `${name}: the profile's readout`, `${readout} / ${along}`);
  }
  // The profile marks the track's first deepest and first shallowest
  // points of the listing.
  const ex = await page.evaluate(() => window.brine.profile.extremes);
  const depths = tracks[0].map((p) => p.depth);
  const known = depths.filter((d) => !Number.isNaN(d));
  check(ex && ex.deepest === depths.indexOf(Math.max(...known)) && ex.shallowest === depths.indexOf(Math.min(...known)),
    'the profile marks the deepest and the shallowest point', JSON.stringify(ex));
  await page.reload();
  check(await page.inputValue('#unit-depth') === 'fathom' && await page.inputValue('#unit-distance') === 'nm', 'the units are kept');
  await choose(page, input);
  await page.focus('#profile');
  await page.keyboard.press('End');
  check(/ nm along: depth [\d.]+ fm/.test(await page.textContent('#readout')), 'kept units shown', await page.textContent('#readout'));
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// Night mode follows the system's dark setting, and the switch overrides
// it either way; the choice is kept. At night nothing bright is left, and
// land and water are told apart.
async function nightCase() {
  const { browser, page } = await launch({ colorScheme: 'dark' });
  await page.goto(server.url);
  await choose(page, fixture('sample'));
  const theme = () => page.evaluate(() => document.documentElement.dataset.theme);
  const bg = () => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  check((await theme()) === 'night' && (await bg()) === 'rgb(0, 0, 0)', 'dark system, night page', `${await theme()} ${await bg()}`);
  const ink = await page.evaluate(() => getComputedStyle(document.getElementById('card-name')).color);
  const [r, g, b] = ink.match(/\d+/g).map(Number);
  check(r > 200 && g < 140 && b < 140, 'night text is red', ink);
  // Nothing white or light grey left on the page, the profile's mark on
  // the map shown: a pixel whose three channels are all lit and close
  // together is one.
  await page.locator('#profile').scrollIntoViewIfNeeded();
  const pb = await page.locator('#profile').boundingBox();
  await page.mouse.move(pb.x + pb.width / 2, pb.y + pb.height / 2);
  await page.waitForTimeout(300);
  const img = shot(await page.screenshot({ fullPage: true }));
  const bright = [];
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      const c = img.at(x, y).match(/\d+/g).map(Number);
      if (Math.min(...c) > 110 && Math.max(...c) - Math.min(...c) < 80)
        bright.push(`${x},${y}: ${img.at(x, y)}`);
    }
  }
  check(bright.length === 0, 'nothing bright at night', `${bright.length} pixels, ${bright.slice(0, 5).join('; ')}`);
  // Land and water told apart: their colours differ by a contrast of 1.5
  // at least, and each is where GSHHG has it.
  const colour = (v) => page.evaluate((v) => getComputedStyle(document.getElementById('map')).getPropertyValue(v).trim(), v);
  const [land, sea] = [await colour('--land'), await colour('--sea')];
  const lum = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
    .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)).reduce((a, c, i) => a + c * [0.2126, 0.7152, 0.0722][i], 0);
  const contrast = (lum(land) + 0.05) / (lum(sea) + 0.05);
  check(/^#[0-9a-f]{6}$/i.test(land) && /^#[0-9a-f]{6}$/i.test(sea) && (contrast >= 1.5 || 1 / contrast >= 1.5),
    'night land and sea far enough apart', `${land} on ${sea}: ${contrast.toFixed(2)}`);
  await page.evaluate(() => window.brine.map.setView([54.3233, 10.1394], 14, { animate: false }));
  await page.waitForFunction(() => window.brine.coast.fullSquares().includes('54_10'), null, { timeout: 20000 }).catch(() => {});
  await page.waitForTimeout(300);
  const night = await coastAgrees(page, land, sea);
  check(night.share >= 0.99 && night.land > 100 && night.sea > 100, 'at night, land and water drawn in their colours where they are',
    `${(night.share * 100).toFixed(1)} % agree; ${night.land} land, ${night.sea} water`);
  await page.emulateMedia({ colorScheme: 'light' });
  await page.waitForFunction(() => document.documentElement.dataset.theme === 'day', null, { timeout: 5000 }).catch(() => {});
  check((await theme()) === 'day', 'light system, day page');
  await page.selectOption('#night', 'night');
  check((await theme()) === 'night', 'the switch turns night on');
  await page.reload();
  check((await theme()) === 'night' && (await page.inputValue('#night')) === 'night', 'night mode kept');
  await browser.close();
}

// A cut archive is named as one, with the advice to copy it again; a file
// that is no card gets what the page reads; with no network and no kept
// copy, the failure to load the programs is the network's. A file dragged
// over the page lights it up.
async function messagesCase() {
  const { browser, context, page } = await launch({ serviceWorkers: 'block' });
  await page.goto(server.url);
  const cut = join(work, 'CUT.FSH');
  writeFileSync(cut, readFileSync(fixture('sample')).subarray(0, 65536 + 28));
  const cutSmall = join(work, 'CUT2.FSH');
  writeFileSync(cutSmall, readFileSync(fixture('sample')).subarray(0, 2000));
  const empty = join(work, 'EMPTY.FSH');
  writeFileSync(empty, '');
  const text = join(work, 'NOTES.FSH');
  writeFileSync(text, 'short\n');
  // The cut copies are archives that brinecast refuses: its message; the
  // empty file and the text are for neither reader: the page's own
  // sentence.
  const NOT_READ = /^This file is neither an ARCHIVE\.FSH flash archive .* nor a Garmin ADM track file /;
  for (const [path, help] of [[cut, CUT], [cutSmall, CUT], [empty, ACCEPTS], [text, ACCEPTS]]) {
    check((await choose(page, path)) === 'failed', `${path}: not read`);
    const want = native(brinecast, ['-f', 'csv'], path).err.split('\n').filter((l) => l.trim()).pop();
    const shown = await page.textContent('#error-message');
    check(help === CUT ? shown === want : NOT_READ.test(shown), `${path}: ${help === CUT ? 'the program\'s message' : 'the page\'s own sentence'}`, shown);
    check((await page.textContent('#error-help')) === help, `${path}: the advice`, await page.textContent('#error-help'));
  }
  // A drag of a file over the page, and its end.
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.items.add(new File(['x'], 'ARCHIVE.FSH'));
    document.body.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true }));
  });
  check(await page.evaluate(() => document.body.classList.contains('dragging')), 'a file dragged over lights the page up');
  await page.evaluate(() => document.body.dispatchEvent(new DragEvent('dragleave', { bubbles: true })));
  check(!(await page.evaluate(() => document.body.classList.contains('dragging'))), 'and the light goes when it leaves');
  // The network gone before a file was opened, nothing kept.
  await context.setOffline(true);
  check((await choose(page, fixture('sample'))) === 'failed', 'offline with nothing kept: the file is not read');
  check((await page.textContent('#error-help')) === NETWORK, 'the network is named', await page.textContent('#error'));
  check(!/memory/.test(await page.textContent('#error')), 'no word of memory', await page.textContent('#error'));
  await browser.close();
}

// Two files as two layers: an archive and an ADM file. Each one's legs
// are drawn in their colours together; choosing a file in the list shows
// its summary and its downloads, which are its program's documents; a
// layer taken off the map is no longer drawn.
async function layersCase() {
  const { browser, page, errors } = await launch();
  await page.goto(server.url);
  const archive = fixture('sample');
  const adm = fixture('adm_sample');
  await choose(page, archive);
  check(await page.isHidden('#layers-box'), 'one file: no list of layers');
  await choose(page, adm);
  check((await page.locator('#layers button[aria-pressed]').allTextContents()).join('|') === 'sample.FSH|adm_sample.ADM', 'both files listed');
  check((await page.textContent('#layers button[aria-pressed=true]')) === 'adm_sample.ADM', 'the last file is chosen');
  // The ADM track's time span: from its document's first to its last time.
  const times = [...native(keelread, ['-f', 'osm'], adm).out.toString().matchAll(/<node [^>]*timestamp='([^']+)'/g)].map((m) => m[1]).sort();
  const span = await page.textContent('#stats tr[data-row="0"] td[data-stat=time]');
  check(span.startsWith(`${times[0]} to ${times[times.length - 1]} (`), 'the ADM track\'s time span', `${span} / ${times[0]} ${times[times.length - 1]}`);
  // A leg of each, from its CSV listing: [lat, lon, depth] at both ends.
  const leg = (csv, kind) => {
    const pts = [];
    for (const line of csv.split('\n')) {
      if (kind === 'fsh' && /^\d+, \d+, /.test(line)) {
        const f = line.split(', ');
        pts.push([Number(f[4]), Number(f[5]), f[6] === '-1' ? NaN : Number(f[6]) / 100]);
      } else if (kind === 'adm' && /^ *\d+: /.test(line)) {
        const f = line.split(': ')[1].split(',');
        pts.push([Number(f[1]), Number(f[2]), Number(f[3])]);
      }
    }
    return [pts[0], pts[1]];
  };
  const legs = [leg(native(brinecast, ['-f', 'csv'], archive).out.toString(), 'fsh'), leg(native(keelread, ['-f', 'csv'], adm).out.toString(), 'adm')];
  const drawn = async () => {
    await page.waitForTimeout(200);
    const img = shot(await page.locator('#map').screenshot());
    return Promise.all(legs.map(async ([a, b]) => {
      const c = await page.evaluate(([a, b]) => window.brine.map.latLngToContainerPoint([(a[0] + b[0]) / 2, (a[1] + b[1]) / 2]), [a, b]);
      return img.near(c.x, c.y, 2, COLOURS[band(a[2])]);
    }));
  };
  // Both in view, at a zoom where each leg is long enough to see.
  for (const [i, [a, b]] of legs.entries()) {
    await page.evaluate(([a, b]) => {
      window.brine.map.setView([(a[0] + b[0]) / 2, (a[1] + b[1]) / 2], 14, { animate: false });
    }, [a, b]);
    check((await drawn())[i], `the ${i ? 'ADM file' : 'archive'}'s leg is drawn with the other file open`);
  }
  await page.click('#layers button:has-text("sample.FSH")');
  check((await page.textContent('#card-name')) === 'sample.FSH', 'choosing the archive shows its summary');
  check((await page.locator('#downloads button').allTextContents()).join(' ') === 'GPX OSM CSV', 'and its downloads');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#downloads button[data-format=gpx]')]);
  check(Buffer.compare(readFileSync(await dl.path()), native(brinecast, ['-f', 'gpx'], archive).out) === 0, 'the archive\'s GPX is the program\'s');
  await page.click('#layers button[aria-label="Take adm_sample.ADM off the map"]');
  await page.evaluate(([a, b]) => {
    window.brine.map.setView([(a[0] + b[0]) / 2, (a[1] + b[1]) / 2], 14, { animate: false });
  }, legs[1]);
  check(!(await drawn())[1], 'the ADM file taken off the map is no longer drawn');
  check(await page.isHidden('#layers-box'), 'one file left: no list');
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

const CASES = { layers: layersCase, offline: offlineCase, install: installCase, update: updateCase, requests: requestsCase, coast: coastCase, phone: phoneCase, units: unitsCase, night: nightCase, messages: messagesCase, profile: profileCase };
server = await serve(pageDir);
try {
  await CASES[kase]();
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
finish();
