// What every case of the page on board (onboard.mjs) shares: the
// arguments, the work folder, the tally of checks, the fixtures, the
// local server, a browser on the page, and the checks that more than one
// case makes.
import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, browserOptions, ownHostOnly, tally, native, fixtures, choose, download } from './harness.mjs';
import { formats } from '../../web/tools/formats.mjs';
import { shot } from './pixels.mjs';

const [kase, pageDir, fixgen, brinecast, keelread, dataDir] = process.argv.slice(2);
export { kase, pageDir, fixgen, brinecast, keelread, dataDir };
export const work = mkdtempSync(join(tmpdir(), 'brine-onboard-'));
export const { check, finish } = tally(kase);
export const fixture = fixtures(fixgen, dataDir, work);

// The local server of the page (a case may serve another folder).
export let server = null;
export function setServer(s) {
  server = s;
}

// A browser with one page; every request of the page, its workers and its
// service worker is recorded, and none may leave the local server.
// `profile`: a browser profile of its own on the disk, as a user's (an
// app cannot be installed from an incognito one).
export async function launch({ viewport = { width: 1280, height: 900 }, serviceWorkers = 'allow', timezoneId = 'Europe/Berlin', colorScheme = 'light', profile = false } = {}) {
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
export async function kept(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await page.waitForSelector('#kept:has-text("kept on this device")');
}

// Every document of the sample archive and of the ADM sample, byte for
// byte the command line's.
export async function convertsExactly(page, what) {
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

// Land and water of the map's pixels on a grid over `box` (the colours
// `land` and `sea`), and where GSHHG at full resolution puts each
// (gmt select): the share of the pixels of either colour that agree, and
// how many were land and water.
export async function coastAgrees(page, land, sea) {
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
