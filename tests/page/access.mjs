// The page for every user, in Debian's chromium through playwright-core:
// axe-core's judgement, the layout at a laptop's and a phone's size, the
// keyboard, and messages where the eye is.
//
//   node access.mjs CASE PAGE_DIR FIXGEN BRINECAST KEELREAD DATA_DIR
//
// CASE:
//   axe       axe-core (npm, as playwright-core) finds no violation at
//             390 x 844 and 1366 x 768, by day and in night mode: before a
//             file, with the sample shown, with a waypoint's popup open,
//             and with the ADM sample and the CSB button's form open
//   layout    before a file the chooser and the promise are in view; with
//             the sample shown, on a laptop the map and the profile fill
//             the window under a slim bar with the summary, the figures
//             and the downloads beside them; on a phone the map starts
//             within the screen's first fifth and the profile within 1.2
//             screens of the page's top, and the figures say they scroll;
//             a card without tracks (no profile) has the map centred on
//             it in the box it grows to, its canvases covering it
//   keyboard  every tab stop has a name; the map's waypoints are buttons
//             that Enter opens; Escape closes a popup wherever the focus
//             is, and gives the focus back; after a save the focus is on
//             the button again; the skip link leads to the map
//   messages  a cut archive's message and advice are in view and in the
//             alert region, also from a page scrolled to its foot; a
//             damaged card is announced
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { chromium, browserOptions, ownHostOnly, tally, native, fixtures, choose } from './harness.mjs';
import { CUT } from '../../web/src/page/advice.js';

const here = dirname(fileURLToPath(import.meta.url));
const [kase, pageDir, fixgen, brinecast, keelread, dataDir] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'brine-access-'));
const { check, finish } = tally(kase);
const fixture = fixtures(fixgen, dataDir, work);
const AXE = readFileSync(createRequire(join(here, '..', '..', 'web') + '/').resolve('axe-core/axe.min.js'), 'utf8');

const LAPTOP = { width: 1366, height: 768 };
const PHONE = { width: 390, height: 844 };
let server = null;
let browser = null;

async function open(viewport, extra = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport, ...extra });
  await ownHostOnly(context, server.url);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  return { page, errors, close: () => context.close() };
}

function inView(box, viewport) {
  return box && box.y >= -0.5 && box.y + box.height <= viewport.height + 0.5 && box.x >= -0.5 && box.x + box.width <= viewport.width + 0.5;
}

// axe-core's violations on the page as it stands, one line each.
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window)))
    await page.addScriptTag({ content: AXE });
  // With the check of touch targets' size too (off in axe-core's defaults,
  // on in Lighthouse's).
  const found = await page.evaluate(() => axe.run(document, { rules: { 'target-size': { enabled: true } } }).then((r) => r.violations.map((v) =>
    `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).slice(0, 4).join(', ')}`)));
  return found;
}

async function axeCase() {
  for (const [name, viewport, extra] of [['phone', PHONE, { isMobile: true, hasTouch: true }], ['laptop', LAPTOP, {}]]) {
    for (const theme of ['light', 'dark']) {
      const { page, errors, close } = await open(viewport, { ...extra, colorScheme: theme });
      const what = `${name}, ${theme === 'dark' ? 'night mode' : 'day'}`;
      let v = await violations(page);
      check(v.length === 0, `${what}, before a file: no violation`, v.join('\n  '));
      await choose(page, fixture('sample'));
      await page.waitForTimeout(300);
      v = await violations(page);
      check(v.length === 0, `${what}, the sample shown: no violation`, v.join('\n  '));
      await page.click('#waypoints-box summary').catch(() => {});
      if (!(await page.isVisible('#waypoints button')))
        await page.click('#waypoints-box summary');
      await page.click('#waypoints button >> nth=0');
      await page.waitForSelector('.leaflet-popup-content');
      // (once it has faded in)
      await page.waitForFunction(() => getComputedStyle(document.querySelector('.leaflet-popup')).opacity === '1');
      v = await violations(page);
      check(v.length === 0, `${what}, a waypoint's popup open: no violation`, v.join('\n  '));
      // An ADM file, with the CSB button's vessel form open, all of it.
      await choose(page, fixture('adm_sample'));
      await page.waitForTimeout(300);
      await page.click('#downloads button[data-format=csb]');
      await page.click('#csb-vessel summary');
      v = await violations(page);
      check(v.length === 0, `${what}, the ADM sample with the CSB form open: no violation`, v.join('\n  '));
      check(errors.length === 0, `${what}: no error in the page`, errors.join('; '));
      await close();
    }
  }
}

async function layoutCase() {
  // Before a file: the title, the promise and the chooser in view.
  for (const [name, viewport] of [['phone', PHONE], ['laptop', LAPTOP]]) {
    const { page, close } = await open(viewport);
    for (const sel of ['h1', '#promise', '#file'])
      check(inView(await page.locator(sel).boundingBox(), viewport), `${name}, before a file: ${sel} in view`, JSON.stringify(await page.locator(sel).boundingBox()));
    check(/^Nothing leaves this machine: [^.]+\.$/.test(await page.textContent('#promise')), `${name}: the promise in one sentence`, await page.textContent('#promise'));
    await close();
  }
  // A laptop: the bar slim, the map and the profile under it to the
  // window's foot, the summary's column beside them with the downloads and
  // the figures in view.
  {
    const { page, close } = await open(LAPTOP);
    await choose(page, fixture('sample'));
    await page.waitForTimeout(300);
    const bar = await page.locator('#bar').boundingBox();
    const map = await page.locator('#map').boundingBox();
    const profile = await page.locator('#profile-box').boundingBox();
    const summary = await page.locator('#summary').boundingBox();
    check(bar.height <= 90, 'laptop: the bar is slim', JSON.stringify(bar));
    check(map.y <= bar.y + bar.height + 16 && map.height >= LAPTOP.height * 0.55, 'laptop: the map starts under the bar and takes most of the window', JSON.stringify(map));
    check(inView(profile, LAPTOP) && profile.y >= map.y + map.height - 1, 'laptop: the profile under the map, whole in the window', JSON.stringify(profile));
    check(LAPTOP.height - (profile.y + profile.height) < 24, 'laptop: the map and the profile reach the window\'s foot', JSON.stringify(profile));
    check(summary.x >= map.x + map.width && summary.y < map.y + 10, 'laptop: the summary beside the map', JSON.stringify(summary));
    for (const sel of ['#downloads button >> nth=0', '#stats', '#card-name'])
      check(inView(await page.locator(sel).boundingBox(), LAPTOP), `laptop: ${sel} in view beside the map`, JSON.stringify(await page.locator(sel).boundingBox()));
    check(await page.evaluate(() => document.scrollingElement.scrollTop === 0), 'laptop: the page is not scrolled');
    await close();
  }
  // A card of waypoints alone (1,056 of them, all at 0, 0): the profile's
  // box, there while the card is read, goes once the figures find no track,
  // and the map grows into its room. Leaflet keeps the size it measured
  // until it is told: then the card's centre stood half the profile's
  // height above the box's middle and the canvases (the coast's, the
  // waypoints') were smaller than the map, so a part of it stayed blank.
  {
    const { page, errors, close } = await open(LAPTOP);
    const desc = join(work, 'waypoints.txt');
    writeFileSync(desc, 'archive flobs=auto\nflob\nrepeat 1056 wpt guid=0-0-0-1\n');
    const path = join(work, 'WPTS.FSH');
    execFileSync(fixgen, [desc, path], { stdio: 'ignore' });
    await choose(page, path);
    await page.waitForTimeout(300);
    check(await page.isHidden('#profile-box'), 'waypoints alone: no profile (the case the map grows in)');
    const got = await page.evaluate(() => {
      const el = document.getElementById('map');
      const size = window.brine.map.getSize();
      const at = window.brine.map.latLngToContainerPoint([0, 0]);
      const cover = (c) => {
        const r = c.getBoundingClientRect();
        const m = el.getBoundingClientRect();
        return r.left <= m.left + 0.5 && r.top <= m.top + 0.5 && r.right >= m.right - 0.5 && r.bottom >= m.bottom - 0.5;
      };
      return {
        box: [el.clientWidth, el.clientHeight], size: [size.x, size.y], at: [at.x, at.y],
        canvases: [...el.querySelectorAll('canvas.leaflet-zoom-animated')].map(cover),
      };
    });
    const what = JSON.stringify(got);
    check(got.size[0] === got.box[0] && got.size[1] === got.box[1], 'waypoints alone: the map knows its box\'s size', what);
    check(Math.abs(got.at[0] - got.box[0] / 2) <= 2 && Math.abs(got.at[1] - got.box[1] / 2) <= 2,
      'waypoints alone: the card in the middle of the map', what);
    check(got.canvases.length >= 2 && got.canvases.every((c) => c), 'waypoints alone: the coast\'s and the waypoints\' canvases cover the map', what);
    check(errors.length === 0, 'waypoints alone: no error in the page', errors.join('; '));
    await close();
  }
  // Narrower windows: the bar wraps, nothing is wider than the window, the
  // profile is still whole in it.
  for (const viewport of [{ width: 1024, height: 768 }, { width: 800, height: 600 }]) {
    const { page, close } = await open(viewport);
    await choose(page, fixture('sample'));
    await page.waitForTimeout(300);
    const what = `${viewport.width} x ${viewport.height}`;
    check(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${what}: nothing wider than the window`,
      String(await page.evaluate(() => document.documentElement.scrollWidth)));
    check(inView(await page.locator('#profile-box').boundingBox(), viewport), `${what}: the profile whole in the window`,
      JSON.stringify(await page.locator('#profile-box').boundingBox()));
    await close();
  }
  // A phone: the map within the first fifth of the screen, the profile's
  // top within 1.2 screens of the page's top; the figures' table, wider
  // than the screen, says that it scrolls and takes the focus.
  {
    const { page, close } = await open(PHONE, { isMobile: true, hasTouch: true });
    await choose(page, fixture('sample'));
    await page.waitForTimeout(300);
    const top = async (sel) => page.evaluate((s) => document.querySelector(s).getBoundingClientRect().top + window.scrollY, sel);
    check((await top('#map')) <= PHONE.height / 5, 'phone: the map starts within the first fifth of the screen', String(await top('#map')));
    check((await top('#profile')) <= PHONE.height * 1.2, 'phone: the profile within 1.2 screens of the top', String(await top('#profile')));
    check(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'phone: nothing wider than the screen');
    const wide = await page.evaluate(() => { const s = document.getElementById('stats'); return s.scrollWidth > s.clientWidth; });
    check(wide, 'phone: the figures are wider than the screen (the case the hint is for)');
    check(await page.isVisible('#stats-hint'), 'phone: the figures say they scroll sideways');
    check((await page.getAttribute('#stats', 'tabindex')) === '0', 'phone: the figures take the focus, to scroll by keyboard');
    check(await page.isHidden('#settings'), 'phone: the settings folded into the bar\'s button');
    await page.click('#settings-box summary');
    check(await page.isVisible('#unit-depth'), 'phone: the bar\'s button opens the settings');
    check(inView(await page.locator('#settings').boundingBox(), PHONE), 'phone: the settings\' panel whole on the screen',
      JSON.stringify(await page.locator('#settings').boundingBox()));
    await close();
  }
}

// Leaflet takes a popup away once it has faded out.
const popupGone = (page) => page.waitForSelector('.leaflet-popup', { state: 'detached', timeout: 3000 }).then(() => true, () => false);

async function keyboardCase() {
  const { page, errors, close } = await open(LAPTOP);
  const sample = fixture('sample');
  await choose(page, sample);
  await page.waitForTimeout(300);
  // Every tab stop, once round the page: its name and what it is.
  await page.evaluate(() => document.activeElement?.blur());
  const stops = [];
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press('Tab');
    const s = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body)
        return null;
      e.dataset.stop = e.dataset.stop ?? String(Math.random());
      const labels = e.labels ? [...e.labels].map((l) => l.textContent).join(' ') : '';
      const by = (e.getAttribute('aria-labelledby') ?? '').split(' ').map((id) => document.getElementById(id)?.textContent ?? '').join(' ');
      const name = (e.getAttribute('aria-label') || by.trim() || labels.trim() || e.getAttribute('title') || e.textContent || '').trim();
      return { id: e.dataset.stop, tag: e.tagName.toLowerCase(), role: e.getAttribute('role'), name };
    });
    if (!s || stops.some((x) => x.id === s.id))
      break;
    stops.push(s);
  }
  check(stops.length > 10, 'the tab stops were walked', String(stops.length));
  const unnamed = stops.filter((s) => !s.name);
  check(unnamed.length === 0, 'every tab stop has a name', JSON.stringify(unnamed));
  const shapes = stops.filter((s) => ['path', 'circle', 'g', 'svg'].includes(s.tag));
  check(shapes.length === 4 && shapes.every((s) => s.role === 'button' && /^Waypoint /.test(s.name)),
    'the map\'s shapes that are tab stops are its four waypoints, as buttons', JSON.stringify(shapes));
  // A popup opened from the list, Escape with the focus on the search box,
  // then with the focus in the popup itself: closed, the focus back on the
  // list's button. (Before the map has had the focus: Leaflet's own Escape
  // works only while it has.)
  for (const where of ['search', 'popup']) {
    await page.click('#waypoints button >> nth=1');
    await page.waitForSelector('.leaflet-popup-content');
    if (where === 'search')
      await page.focus('#waypoint-search');
    else
      await page.focus('.leaflet-popup-close-button');
    await page.keyboard.press('Escape');
    check(await popupGone(page), `Escape closes a popup, the focus on the ${where}`);
    if (where === 'popup')
      check(await page.evaluate(() => document.activeElement.textContent === 'Friedrichsort'), 'the focus back on the list\'s button',
        await page.evaluate(() => document.activeElement.outerHTML.slice(0, 80)));
  }
  // Enter on a waypoint opens its popup; Escape closes it, the focus stays.
  const first = page.locator('#map path[role=button]').first();
  await first.focus();
  const name = await first.getAttribute('aria-label');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.leaflet-popup-content');
  check(name.endsWith((await page.textContent('.leaflet-popup-content strong'))), 'Enter on a waypoint opens its popup', name);
  await page.keyboard.press('Escape');
  check(await popupGone(page), 'Escape closes it');
  check(await page.evaluate(() => document.activeElement.getAttribute('role') === 'button' && document.activeElement.tagName === 'path'),
    'the focus is on the waypoint again');
  // A save: the focus is on the button pressed once the document is written.
  for (const format of ['gpx', 'csv']) {
    await page.focus(`#downloads button[data-format=${format}]`);
    const [dl] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    await dl.path();
    await page.waitForFunction(() => !document.querySelector('#downloads button:disabled'));
    check(await page.evaluate((f) => document.activeElement.dataset.format === f, format), `after ${format.toUpperCase()} the focus is on its button`,
      await page.evaluate(() => document.activeElement.outerHTML.slice(0, 80)));
  }
  // The skip link: the first tab stop, it leads to the map.
  // (Tab from the page's start: the body focused.)
  await page.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute('tabindex');
  });
  await page.keyboard.press('Tab');
  check(await page.evaluate(() => document.activeElement.id === 'skip'), 'the first tab stop is the skip link');
  check(await page.isVisible('#skip'), 'the skip link shows when it has the focus');
  await page.keyboard.press('Enter');
  check(await page.evaluate(() => document.activeElement.id === 'map'), 'the skip link leads to the map');
  // On a phone, Escape folds the settings' panel.
  const phone = await open(PHONE, { isMobile: true, hasTouch: true });
  await choose(phone.page, sample);
  await phone.page.click('#settings-box summary');
  await phone.page.focus('#unit-depth');
  await phone.page.keyboard.press('Escape');
  check(await phone.page.isHidden('#settings'), 'phone: Escape folds the settings\' panel');
  check(await phone.page.evaluate(() => document.activeElement === document.querySelector('#settings-box summary')), 'and gives the focus to its button');
  await phone.close();
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await close();
}

async function messagesCase() {
  const cut = join(work, 'CUT.FSH');
  writeFileSync(cut, readFileSync(fixture('sample')).subarray(0, 65536 + 28));
  const want = native(brinecast, ['-f', 'csv'], cut).err.split('\n').filter((l) => l.trim()).pop();
  const { page, close } = await open(PHONE, { isMobile: true, hasTouch: true });
  // At the top of the page, then with a card shown and the page scrolled
  // to its foot (a second file chosen by dropping it there).
  for (const from of ['top', 'foot']) {
    if (from === 'foot') {
      await choose(page, fixture('sample'));
      await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      await page.evaluate(() => delete document.body.dataset.state);
      const bytes = [...readFileSync(cut)];
      await page.evaluate((b) => {
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array(b)], 'CUT.FSH'));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
      }, bytes);
      await page.waitForSelector('body[data-state=failed]');
    } else {
      check((await choose(page, cut)) === 'failed', 'the cut archive is refused');
    }
    await page.waitForTimeout(200);
    for (const sel of ['#error-message', '#error-help'])
      check(inView(await page.locator(sel).boundingBox(), PHONE), `from the ${from}: ${sel} in view`, JSON.stringify(await page.locator(sel).boundingBox()));
    const alert = await page.evaluate(() => {
      const r = document.getElementById('error-message').closest('[role=alert], [aria-live]');
      return r ? { live: r.getAttribute('role') ?? r.getAttribute('aria-live'), text: r.textContent } : null;
    });
    check(alert && (alert.live === 'alert' || alert.live === 'assertive'), `from the ${from}: the message is in an alert region`, JSON.stringify(alert));
    check(alert && alert.text.includes(want) && alert.text.includes(CUT), `from the ${from}: the region holds the program's message and the advice`, JSON.stringify(alert));
  }
  await close();
  // A damaged card that is shown: announced, politely.
  const { page: p2, close: close2 } = await open(LAPTOP);
  check((await choose(p2, fixture('damaged'))) === 'shown', 'a damaged card is shown');
  const said = await p2.evaluate(() => {
    const el = document.getElementById('announce');
    return { live: el.getAttribute('aria-live'), text: el.textContent };
  });
  check(said.live === 'polite' && /damaged/.test(said.text), 'and announced as damaged', JSON.stringify(said));
  await close2();
}

const CASES = { axe: axeCase, layout: layoutCase, keyboard: keyboardCase, messages: messagesCase };
server = await serve(pageDir);
browser = await chromium.launch(browserOptions);
try {
  await CASES[kase]();
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
finish();
