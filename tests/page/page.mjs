// The page in a real browser (Debian's chromium through playwright-core),
// used as a user would: choose a file, wait for the map, press the
// buttons, and compare what is downloaded, byte for byte, with what the
// native programs write for the same file.
//
//   node page.mjs CASE PAGE_DIR FIXGEN BRINECAST KEELREAD DATA_DIR
//
// CASE is a fixture of DATA_DIR (tests/data/NAME.txt) or one of: errors,
// requests, narrow, replace, names, large, hostile_16, hostile_64. PAGE_DIR is the built page (build/web).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './serve.mjs';
import { chromium, browserOptions, ownHostOnly, tally, native, fixtures, choose, download, pageFiles } from './harness.mjs';
import { band, COLOURS } from '../../web/src/page/depth_colours.js';
import { shot } from './pixels.mjs';

const [kase, pageDir, fixgen, brinecast, keelread, dataDir] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'brine-page-'));
const { check, finish } = tally(kase);
const fixture = fixtures(fixgen, dataDir, work);

async function launch(viewport = { width: 1280, height: 900 }) {
  const browser = await chromium.launch(browserOptions);
  const page = await browser.newPage({ acceptDownloads: true, viewport });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // Requests of the page and its workers; nothing may go past the local
  // server (a tile request is answered with nothing and recorded).
  const requests = await ownHostOnly(page.context(), server.url);
  return { browser, page, requests, errors };
}

function firstDiff(a, b) {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i < n && a[i] === b[i])
    i++;
  return `sizes ${a.length} and ${b.length}, first difference at byte ${i}: ` +
    `${JSON.stringify(a.subarray(i, i + 60).toString())} vs ${JSON.stringify(b.subarray(i, i + 60).toString())}`;
}

// The media type each document is saved under, as a browser or a file
// manager is to take it: the GPX type in common use (IANA registers none),
// XML for the OSM document (IANA's vendor type for OSM data is one that few
// programs know), CSV's of RFC 4180. Written here, not read from the table
// of formats that the page's build takes them from.
const MEDIA_TYPES = { gpx: 'application/gpx+xml', osm: 'application/xml', csv: 'text/csv' };
// The documents of each kind of file, in the order of their buttons; an
// ADM file's CSB button follows them (csb.mjs presses it).
const DOCUMENTS = { fsh: ['gpx', 'osm', 'csv'], adm: ['osm', 'csv'] };
const BUTTONS = { fsh: DOCUMENTS.fsh, adm: [...DOCUMENTS.adm, 'csb'] };

// brinecast's OSM ways carry the time of the run: the native program is
// run again at the time the page's document gives.
function nativeOsmLike(bytes, input) {
  const m = /<way id="[-\d]+" version ="1" timestamp="(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)Z">/.exec(bytes.toString());
  return native(brinecast, ['-f', 'osm'], input, m ? `${m[1]} ${m[2]}` : null).out;
}

const COUNTS = {
  fsh: (gpx) => ({
    waypoints: (gpx.match(/^ {3}<wpt /gm) ?? []).length,
    routes: (gpx.match(/^ {3}<rte>/gm) ?? []).length,
    tracks: (gpx.match(/^ <trk>/gm) ?? []).length,
    'track-points': (gpx.match(/^ {3}<trkpt /gm) ?? []).length,
  }),
  adm: (csv) => ({ tracks: 1, 'track-points': (csv.match(/^ *\d+: /gm) ?? []).length }),
};

// Track legs as the CSV listing gives them: [lat, lon, depth m] pairs of
// consecutive written points of one segment (brinecast) or of the track
// (keelread).
function legs(kind, csv) {
  const out = [];
  let prev = null;
  for (const line of csv.split('\n')) {
    if (line.startsWith('# ----- BEGIN TRACKSEG') || line.startsWith('# ----- BEGIN TRACK'))
      prev = null;
    let p = null;
    if (kind === 'fsh' && /^\d+, \d+, /.test(line)) {
      const f = line.split(', ');
      p = [Number(f[4]), Number(f[5]), f[6] === '-1' ? NaN : Number(f[6]) / 100];
    } else if (kind === 'adm' && /^ *\d+: /.test(line)) {
      const f = line.split(': ')[1].split(',');
      p = [Number(f[1]), Number(f[2]), Number(f[3])];
    }
    if (p) {
      if (prev)
        out.push([prev, p]);
      prev = p;
    }
  }
  return out;
}

// The map shows each track leg in the colour of its depth: the middle of
// each long enough leg is looked up in a screenshot of the map.
async function checkDrawn(page, kind, csv) {
  const all = legs(kind, csv);
  if (all.length === 0)
    return;
  await page.waitForTimeout(100);
  const img = shot(await page.locator('#map').screenshot());
  const box = await page.locator('#map').boundingBox();
  const onScreen = await page.evaluate((all) => all.map((leg) => leg.map((p) => window.brine.map.latLngToContainerPoint([p[0], p[1]]))), all);
  let looked = 0;
  for (const [k, [a]] of all.entries()) {
    const [pa, pb] = onScreen[k];
    const len = Math.hypot(pb.x - pa.x, pb.y - pa.y);
    const mx = (pa.x + pb.x) / 2;
    const my = (pa.y + pb.y) / 2;
    if (len < 30 || mx < 10 || my < 10 || mx > box.width - 10 || my > box.height - 10)
      continue;
    const colour = COLOURS[band(a[2])];
    looked++;
    check(img.near(mx, my, 2, colour), `track leg at ${a[0]},${a[1]} drawn in ${colour}`,
      `pixel there: ${img.at(mx, my)}`);
    if (looked === 12)
      break;
  }
  // Legs too short to see where the map fits the card (a damaged card's,
  // points close together) are looked at closer: the map centred on each
  // and zoomed in until it is long enough. A card with a leg of any length
  // must show one.
  const lengthy = all.filter(([a, b]) => a[0] !== b[0] || a[1] !== b[1]);
  // The listing prints positions rounded (to 8 decimals, an ADM file's to
  // 4) and the map draws them exact: the zoom stops where half a unit of
  // the last decimal is a pixel, and the leg is looked for that much
  // further.
  const half = kind === 'adm' ? 0.5e-4 : 0.5e-8;
  const deepest = Math.floor(Math.log2(360 / (256 * half)));
  for (const [a, b] of looked ? [] : lengthy.slice(0, 6)) {
    const ends = await page.evaluate(([a, b, deepest]) => {
      const m = window.brine.map;
      const pa = m.latLngToContainerPoint([a[0], a[1]]);
      const pb = m.latLngToContainerPoint([b[0], b[1]]);
      const len = Math.max(Math.hypot(pb.x - pa.x, pb.y - pa.y), 1e-6);
      const zoom = Math.min(m.getMaxZoom(), deepest, m.getZoom() + Math.ceil(Math.log2(80 / len)));
      m.setView([(a[0] + b[0]) / 2, (a[1] + b[1]) / 2], zoom, { animate: false });
      return [m.latLngToContainerPoint([a[0], a[1]]), m.latLngToContainerPoint([b[0], b[1]]), 256 * 2 ** zoom / 360];
    }, [a, b, deepest]);
    const [pa, pb, pxPerDegree] = ends;
    if (Math.hypot(pb.x - pa.x, pb.y - pa.y) < 20)
      continue;
    await page.waitForTimeout(200);
    const near = shot(await page.locator('#map').screenshot());
    const colour = COLOURS[band(a[2])];
    looked++;
    const r = 2 + Math.ceil(half * pxPerDegree * Math.SQRT2);
    check(near.near((pa.x + pb.x) / 2, (pa.y + pb.y) / 2, r, colour), `track leg at ${a[0]},${a[1]} drawn in ${colour}, zoomed in`,
      `pixel there: ${near.at((pa.x + pb.x) / 2, (pa.y + pb.y) / 2)}, looked within ${r} px`);
  }
  if (lengthy.length)
    check(looked > 0, 'a track leg looked at', `${lengthy.length} legs of some length`);
}

// Fixtures that neither reader is for: the page says so in its own words
// (no program's message), with what it reads. Every other ADM fixture,
// however damaged, is one that keelread converts, and the page shows it.
const NEITHER = {
  adm_short: 'shorter than the 45-byte ADM header',
  bad_magic: 'no archive magic, and no ADM header',
};
const NOT_READ = /^This file is neither an ARCHIVE\.FSH flash archive .* nor a Garmin ADM track file /;

async function fixtureCase(name) {
  const input = fixture(name);
  const { browser, page, errors } = await launch();
  await page.goto(server.url);
  const state = await choose(page, input);
  const kindNative = name.startsWith('adm_') ? 'adm' : 'fsh';
  const prog = kindNative === 'adm' ? keelread : brinecast;
  const csv = native(prog, ['-f', 'csv'], input);
  if (NEITHER[name]) {
    check(state === 'failed', `the page does not read a file that is ${NEITHER[name]}`);
    check(NOT_READ.test(await page.textContent('#error-message')), 'the page\'s own sentence on what the file is not',
      await page.textContent('#error-message'));
    check((await page.textContent('#error-help')).includes('ARCHIVE.FSH'), 'a sentence on what the page accepts');
  } else if (csv.status !== 0 || state === 'failed') {
    // The page says what the program said, and what it accepts.
    check(state === 'failed' && csv.status !== 0, 'the page refuses what the program refuses, and only that',
      `native status ${csv.status}, page ${state}`);
    const last = csv.err.split('\n').filter((l) => l.trim()).pop();
    check((await page.textContent('#error-message')) === last, 'the program\'s own message',
      `page: ${await page.textContent('#error-message')} / program: ${last}`);
    check((await page.textContent('#error-help')).includes('ARCHIVE.FSH'), 'a sentence on what the page accepts');
  } else {
    const buttons = await page.locator('#downloads button').evaluateAll((bs) => bs.map((b) => b.dataset.format));
    check(buttons.join(' ') === BUTTONS[kindNative].join(' '), 'a button for each document, in order', buttons.join(' '));
    for (const format of DOCUMENTS[kindNative]) {
      const got = await download(page, format);
      check(got.name === `${name}.${format}`, `${format} named after the input`, got.name);
      check(got.type === MEDIA_TYPES[format], `${format} saved as ${MEDIA_TYPES[format]}`, got.type);
      const want = kindNative === 'fsh' && format === 'osm' ? nativeOsmLike(got.bytes, input) : native(prog, ['-f', format], input).out;
      check(Buffer.compare(got.bytes, want) === 0, `${format.toUpperCase()} download is the program's document`, firstDiff(got.bytes, want));
    }
    const counts = kindNative === 'adm' ? COUNTS.adm(csv.out.toString()) : COUNTS.fsh(native(brinecast, ['-f', 'gpx'], input).out.toString());
    for (const [k, v] of Object.entries(counts)) {
      const shown = await page.textContent(`#counts dd[data-count=${k}]`);
      check(Number(shown.replace(/,/g, '')) === v, `count of ${k}`, `page ${shown}, document ${v}`);
    }
    // Only what the kind holds is counted: an ADM file's track, no waypoints.
    const counted = await page.locator('#counts dd').evaluateAll((ds) => ds.map((d) => d.dataset.count));
    check(counted.join(' ') === Object.keys(counts).join(' '), 'the counts of what the kind holds, no others', counted.join(' '));
    await page.click('#log-box summary');
    const log = await page.textContent('#log');
    check(log.endsWith(csv.err), 'the log panel holds the program\'s log');
    // The records the program says it cut or left out, by the form of its
    // lines: brinecast names each damaged record's block ("# block GUID,
    // type T: ...") and each block cut by the end of the file ("...
    // truncated, read N of M"); keelread reports under its own name.
    const damaged = kindNative === 'adm'
      ? (l) => l.startsWith('keelread: ')
      : (l) => /^# block \d+-\d+-\d+-\d+, type 0x[0-9a-f]+: /.test(l) || /truncated, read \d+ of \d+$/.test(l);
    const damage = csv.err.split('\n').filter(damaged).map((l) => l.replace(/^# /, ''));
    const shownDamage = await page.locator('#damage li').allTextContents();
    check(shownDamage.join('\n') === damage.join('\n') && (await page.isVisible('#damage')) === (damage.length > 0),
      'cut and skipped records called out in the program\'s words', `page ${JSON.stringify(shownDamage)}, log ${JSON.stringify(damage)}`);
    await checkDrawn(page, kindNative, csv.out.toString());
    if (kindNative === 'fsh')
      await checkWaypoints(page, native(brinecast, ['-f', 'gpx'], input).out.toString());
  }
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// The waypoints are listed with the names the GPX document gives (whose
// writer cuts a name to 63 bytes); the sample's first opens its popup with
// the document's values, its comment holding a ", " that the CSV listing
// leaves ambiguous.
async function checkWaypoints(page, gpx) {
  const unescape = (t) => t.replace(/&#(\d+);/g, (_, n) => String.fromCharCode(Number(n)));
  const escaped = [...gpx.matchAll(/^ {3}<wpt [^]*?<name>(.*)<\/name>/gm)].map((m) => m[1]);
  const shown = await page.locator('#waypoints button').allTextContents();
  check(shown.length === escaped.length, 'every waypoint listed', `${shown.length} of ${escaped.length}`);
  escaped.forEach((e, i) => {
    const n = unescape(e);
    // A name whose escaped text nears 63 bytes may have been cut.
    const whole = Buffer.byteLength(e) < 57;
    if (n !== '')
      check(whole ? shown[i] === n : shown[i].startsWith(n), `waypoint ${i} named as in the document`, `${shown[i]} / ${n}`);
  });
  if (kase === 'sample') {
    await page.click('#waypoints button >> nth=0');
    const popup = await page.textContent('.leaflet-popup-content');
    check(popup.startsWith('Kiel MarinaDepth4.50 mWater temperature17.5 °CTime2024-06-15T08:00:00ZCommentStart, fuel dock' +
      'Position54.3233000, 10.1394000'), 'the popup of Kiel Marina', popup);
    await page.click('.leaflet-popup-close-button');
  }
}

// Names and comments that hold ", ", which the CSV listing writes as they
// are: the page still tells them apart (from the OSM document).
async function namesCase() {
  const desc = join(work, 'names.txt');
  writeFileSync(desc, [
    'archive flobs=1',
    'flob h=0x0001',
    'wpt guid=0-1-1-1 pos=54.3233,10.1394 depth=450 date=19889 tod=28800 name="Pier 4, north" cmt="Fuel, water, ice"',
    'wpt guid=0-1-1-2 pos=54.4167,10.2333 date=19889 tod=32400 name="Buoy, red" cmt=""',
    '',
  ].join('\n'));
  const input = join(work, 'NAMES.FSH');
  execFileSync(fixgen, [desc, input], { stdio: 'ignore' });
  const { browser, page } = await launch();
  await page.goto(server.url);
  await choose(page, input);
  check((await page.locator('#waypoints button').allTextContents()).join('|') === 'Pier 4, north|Buoy, red', 'names with ", " whole');
  await page.click('#waypoints button >> nth=0');
  check((await page.textContent('.leaflet-popup-content')).includes('CommentFuel, water, ice'), 'comment with ", " whole');
  await page.click('.leaflet-popup-close-button');
  await page.click('#waypoints button >> nth=1');
  const second = await page.locator('.leaflet-popup-content', { hasText: 'Buoy, red' }).textContent();
  check(/Comment(Position|$)/.test(second), 'an empty comment stays empty', second);
  await browser.close();
}

// A card whose documents are larger than the worker's staging part of 8
// MiB (a GPX of about 10 MB: parts of it are cut inside the program's
// writes), chosen under the name ".FSH": a name that is its extension alone
// keeps it, the page names the documents ".FSH.gpx" and ".FSH.csv" (which
// Chromium saves without the leading dot of a hidden file's name), byte
// for byte the program's.
async function largeCase() {
  const desc = join(work, 'large.txt');
  writeFileSync(desc, 'archive flobs=auto\n' +
    'generate waypoints=20 tracks=4 segments=8 points=4000 routes=1 route_wpts=5 seed=30\n');
  const input = join(work, '.FSH');
  execFileSync(fixgen, [desc, input], { stdio: 'ignore' });
  const { browser, page, errors } = await launch();
  await page.goto(server.url);
  check((await choose(page, input)) === 'shown', 'the large card is shown');
  for (const format of ['gpx', 'csv']) {
    const got = await download(page, format);
    const want = native(brinecast, ['-f', format], input).out;
    check(want.length > 8 << 20, `the ${format.toUpperCase()} document is larger than 8 MiB`, `${want.length} bytes`);
    check(got.name === `FSH.${format}`, `${format} of .FSH saved as (.)FSH.${format}`, got.name);
    check(Buffer.compare(got.bytes, want) === 0, `${format.toUpperCase()} download is the program's document`,
      firstDiff(got.bytes, want));
  }
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// An empty file, a GPX document by mistake, a card cut short.
async function errorsCase() {
  const { browser, page } = await launch();
  await page.goto(server.url);
  const empty = join(work, 'EMPTY.FSH');
  writeFileSync(empty, '');
  const gpx = join(work, 'ARCHIVE.gpx');
  writeFileSync(gpx, native(brinecast, ['-f', 'gpx'], fixture('sample')).out);
  const cut = join(work, 'CUT.FSH');
  writeFileSync(cut, readFileSync(fixture('sample')).subarray(0, 65536 + 28));
  // The empty file and the GPX are for neither reader: the page's own
  // sentence. The cut card is an archive that brinecast refuses: its
  // message.
  for (const [path, own] of [[empty, true], [gpx, true], [cut, false]]) {
    const state = await choose(page, path);
    const want = native(brinecast, ['-f', 'csv'], path).err.split('\n').filter((l) => l.trim()).pop();
    check(state === 'failed', `${path}: the page says it cannot read it`);
    const shown = await page.textContent('#error-message');
    check(own ? NOT_READ.test(shown) : shown === want, `${path}: ${own ? 'the page\'s own sentence' : 'the program\'s message'}`, shown);
    check((await page.textContent('#error-help')).startsWith(path === cut ? 'This is an ARCHIVE.FSH flash archive, but it ends early' : 'This page reads'),
      `${path}: what the page accepts`, await page.textContent('#error-help'));
    check(await page.isHidden('#card'), `${path}: no card left from before`);
  }
  // A file that changes on the disk after it was opened: no document is
  // saved, and the page says why.
  const changing = join(work, 'CHANGING.FSH');
  writeFileSync(changing, readFileSync(fixture('sample')));
  await choose(page, changing);
  writeFileSync(changing, readFileSync(fixture('sample')).subarray(0, 65536 + 28));
  let saved = false;
  page.once('download', () => (saved = true));
  await page.click('#downloads button[data-format=gpx]');
  await page.waitForSelector('#error:not([hidden])');
  check(!saved, 'nothing saved from a file that changed');
  check((await page.textContent('#error-message')).startsWith('The GPX document could not be written: '), 'the page says the GPX was not written',
    await page.textContent('#error-message'));
  await browser.close();
}

// With tiles off the page asks for nothing but its own files; with tiles
// on it asks the tile servers (answered with nothing here).
async function requestsCase() {
  const { browser, page, requests } = await launch();
  await page.goto(server.url);
  await choose(page, fixture('sample'), false);
  await download(page, 'gpx');
  await choose(page, fixture('adm_sample'), false);
  await download(page, 'csv');
  const own = new Set(['', 'index.html', ...pageFiles(pageDir)]);
  const foreign = requests.filter((u) => !u.startsWith(server.url) || !own.has(new URL(u).pathname.slice(1)));
  check(foreign.length === 0, 'with tiles off, only the page\'s own files are asked for', foreign.join(' '));
  check(requests.some((u) => u.endsWith('/brinecast.wasm')) && requests.some((u) => u.endsWith('/keelread.wasm')),
    'both programs are loaded from beside the page');
  const before = requests.length;
  await page.click('#tiles');
  await page.waitForTimeout(500);
  const tiles = requests.slice(before).filter((u) => !u.startsWith(server.url));
  check(tiles.some((u) => u.includes('openstreetmap')) && tiles.some((u) => u.includes('openseamap')),
    'with tiles on, OpenStreetMap and OpenSeaMap tiles are asked for', tiles.slice(0, 3).join(' '));
  await browser.close();
}

// A phone-sized screen, used by keyboard alone.
async function narrowCase() {
  const { browser, page } = await launch({ width: 360, height: 740 });
  await page.goto(server.url);
  await choose(page, fixture('sample'));
  const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
  check(fits, 'nothing wider than the screen');
  const map = await page.locator('#map').boundingBox();
  check(map.width >= 300 && map.height >= 250, 'the map fills the width', JSON.stringify(map));
  for (const b of await page.locator('#downloads button').all()) {
    const bb = await b.boundingBox();
    check(bb.height >= 44 && bb.x + bb.width <= 360, `button ${await b.textContent()} large enough to tap, on screen`);
  }
  check((await page.locator('#downloads button').allTextContents()).join(' ') === 'GPX OSM CSV', 'buttons labelled GPX, OSM, CSV');
  // Tab from the top reaches the GPX button; Enter saves the document.
  await page.focus('#file');
  let label = '';
  for (let i = 0; i < 40 && label !== 'GPX'; i++) {
    await page.keyboard.press('Tab');
    label = await page.evaluate(() => document.activeElement.textContent);
  }
  check(label === 'GPX', 'the GPX button is reached by Tab');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  check(dl.suggestedFilename() === 'sample.gpx', 'Enter on GPX saves sample.gpx', dl.suggestedFilename());
  // The profile takes the arrow keys and names the point it is at.
  await page.focus('#profile');
  await page.keyboard.press('End');
  const readout = await page.textContent('#readout');
  check(/km along: depth 18\.20 m, water 15\.0 °C, at 54\.49359998, 10\.27750000$/.test(readout), 'End on the profile reads the last point', readout);
  await browser.close();
}

// A second file replaces the first whole.
async function replaceCase() {
  const { browser, page } = await launch();
  await page.goto(server.url);
  await choose(page, fixture('sample'));
  await choose(page, fixture('adm_sample'));
  check((await page.locator('#downloads button').allTextContents()).join(' ') === 'OSM CSV CSB', 'an ADM file has OSM, CSV and CSB');
  check(await page.isHidden('#waypoints-box'), 'no waypoints left from the archive');
  check((await page.textContent('#card-name')) === 'adm_sample.ADM', 'the new file\'s name');
  const got = await download(page, 'osm');
  check(Buffer.compare(got.bytes, native(keelread, ['-f', 'osm'], fixture('adm_sample')).out) === 0, 'the new file\'s document');
  await browser.close();
}

// Cards of each layout at their worst, of MIB MiB: the smallest
// waypoints (1,056 a FLOB), routes without waypoints (2,978 a FLOB, each
// cut: a line on damage each) and full track segments. The page shows
// each, with its counts, whatever the length of its lists: a thousand
// waypoints listed (the search finds the others), a thousand lines on
// damage and the count of the rest, the log in part with the whole one
// saved as the program writes it, the waypoints on a canvas that opens
// their popups.
async function hostileCase(mib) {
  const flobs = 16 * mib;
  const card = (name, body) => {
    const desc = join(work, `${name}.txt`);
    writeFileSync(desc, body);
    const path = join(work, name);
    const said = execFileSync(fixgen, [desc, path]).toString();
    return { path, trackPoints: Number(/track_points=(\d+)/.exec(said)?.[1] ?? 0) };
  };
  const layouts = [
    ['WPTS.FSH', `archive flobs=auto\n${'flob\nrepeat 1056 wpt guid=0-0-0-1\n'.repeat(flobs)}`,
      { waypoints: 1056 * flobs, routes: 0, tracks: 0 }],
    ['ROUTES.FSH', `archive flobs=auto\n${'flob\nrepeat 2978 route guid=0-0-0-2\n'.repeat(flobs)}`,
      { waypoints: 0, routes: 2978 * flobs, tracks: 0 }],
    ['TRACKS.FSH', `archive flobs=auto\ngenerate tracks=${4 * mib} segments=4 points=4630 seed=5\n`,
      { waypoints: 0, routes: 0, tracks: 4 * mib }],
  ];
  const { browser, page, errors } = await launch();
  await page.goto(server.url);
  for (const [name, body, want] of layouts) {
    const { path, trackPoints } = card(name, body);
    check((await stat(path)).size >= mib << 20, `${name} is ${mib} MiB`);
    const state = await choose(page, path);
    check(state === 'shown', `${name} of ${mib} MiB is shown`, `${state}: ${await page.textContent('#error-message')}`);
    const counts = { waypoints: want.waypoints, routes: want.routes, tracks: want.tracks, 'track-points': trackPoints };
    for (const [k, v] of Object.entries(counts)) {
      const shown = await page.textContent(`#counts dd[data-count=${k}]`);
      check(Number(shown.replace(/,/g, '')) === v, `${name}: count of ${k}`, `page ${shown}, card ${v}`);
    }
    if (want.waypoints) {
      check((await page.locator('#waypoints li button').count()) === 1000, `${name}: a thousand waypoints listed`);
      check(/and [\d,]+ more/.test(await page.textContent('#waypoints li.more')), `${name}: the rest counted`);
      // All the waypoints lie at 0, 0.
      const box = await page.locator('#map').boundingBox();
      const at = await page.evaluate(() => window.brine.map.latLngToContainerPoint([0, 0]));
      await page.mouse.click(box.x + at.x, box.y + at.y);
      check(await page.isVisible('#map .leaflet-popup'), `${name}: a click on a waypoint opens its popup`);
    }
    if (want.routes) {
      check((await page.textContent('#damage p')).includes(`cut or skipped ${want.routes.toLocaleString('en')} records`),
        `${name}: every cut record counted`, await page.textContent('#damage p'));
      check((await page.textContent('#announce')).includes(`cut or skipped ${want.routes.toLocaleString('en')} records`),
        `${name}: and announced with the same count`, await page.textContent('#announce'));
      check((await page.locator('#damage li').count()) === 1001, `${name}: a thousand lines on damage and the count of the rest`);
    }
    check((await page.getAttribute('#log-more', 'hidden')) === null &&
      /lines of [\d,]+ are left out here/.test(await page.textContent('#log-more')), `${name}: the log said to be kept in part`,
    await page.textContent('#log-more'));
    if (mib === 16 && name === 'WPTS.FSH') {
      const log = native(brinecast, ['-f', 'osm'], path).err;
      await page.click('#log-box summary');
      const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#log-save')]);
      check(dl.suggestedFilename() === 'WPTS.log', `${name}: the log saved as WPTS.log`, dl.suggestedFilename());
      check(readFileSync(await dl.path()).toString() === log, `${name}: the whole log saved is the program's`);
      await page.click('#log-box summary');
    }
    rmSync(path);
  }
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

const server = await serve(pageDir);
try {
  if (kase === 'errors')
    await errorsCase();
  else if (kase === 'requests')
    await requestsCase();
  else if (kase === 'narrow')
    await narrowCase();
  else if (kase === 'replace')
    await replaceCase();
  else if (kase === 'names')
    await namesCase();
  else if (kase === 'large')
    await largeCase();
  else if (/^hostile_\d+$/.test(kase))
    await hostileCase(Number(kase.slice(8)));
  else
    await fixtureCase(kase);
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
finish();
