// The page kept for use with no network, installable, replaced by a new
// version with a notice; no host asked before tiles are turned on; the
// coast at full resolution, asked of the page's own host and kept
// (onboard.mjs runs each case).
import { execFileSync } from 'node:child_process';
import { cpSync, readFileSync, writeFileSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { landSamples, choose, pageFiles } from './harness.mjs';
import { pageDir, work, check, fixture, server, setServer, launch, kept, convertsExactly, coastAgrees } from './onboard_context.mjs';

const here = dirname(fileURLToPath(import.meta.url));

// Visited once, then with no network (the browser offline and the server
// asked nothing more): the page opens again and converts both kinds of
// file exactly.
export async function offlineCase() {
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
export async function installCase() {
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
export async function updateCase() {
  const dir = join(work, 'site');
  cpSync(pageDir, dir, { recursive: true });
  server.close();
  setServer(await serve(dir));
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
export async function requestsCase() {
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

// Zoomed on the sample's marina (Kiel), the coast drawn is GSHHG's at full
// resolution: the pixels of land and of water are where it has them, all
// but one in a hundred (Natural Earth's 1:10 million, a fjord of straight
// lines there, misses one in twenty). Its square
// is asked of the page's own host only then, never at the first visit
// (which grows by the index of the squares alone, less than the small
// scales' coast), and is kept: with no network the page draws it again.
export async function coastCase() {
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
