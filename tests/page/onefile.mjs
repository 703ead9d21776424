// The page in one file (one_file.mjs), copied alone into an empty folder
// and opened from the disk as a double click opens it (a file://
// address), in Debian's chromium: the sample archive and the ADM sample
// are shown, and every document saved is byte for byte the program's; the
// browser asks for nothing but the file itself (no web server, no network,
// no file beside it); no service worker; the footer says what a page from
// the disk cannot do (be kept or installed, draw the full-resolution
// coast); and the page's index.html beside it, opened from the disk, says
// to open the one-file page instead.
//
//   node onefile.mjs ONE_FILE.html FIXGEN BRINECAST KEELREAD DATA_DIR
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium, browserOptions, landSamples, tally, native, fixtures, choose, download } from './harness.mjs';
import { formats } from '../../web/tools/formats.mjs';

const [oneFile, fixgen, brinecast, keelread, dataDir] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'brine-onefile-'));
const { check, finish } = tally('onefile');
const fixture = fixtures(fixgen, dataDir, work);

// brinecast's OSM ways carry the time of the run: the program is run
// again at the page's.
function osmAt(bytes, input) {
  const m = /<way id="[-\d]+" version ="1" timestamp="(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)Z">/.exec(bytes.toString());
  return native(brinecast, ['-f', 'osm'], input, m ? `${m[1]} ${m[2]}` : null).out;
}

const site = join(work, 'disk');
const page = join(site, 'brinecast.html');
// Alone in its folder: nothing the page could fetch lies beside it.
mkdirSync(site);
copyFileSync(oneFile, page);
const url = pathToFileURL(page).href;

const browser = await chromium.launch(browserOptions);
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1366, height: 768 } });
  const requests = [];
  const errors = [];
  context.on('request', (r) => requests.push(r.url()));
  const tab = await context.newPage();
  tab.on('pageerror', (e) => errors.push(e.message));
  await tab.goto(url);
  check(await tab.isHidden('#from-disk'), 'no notice that scripts do not run from the disk');
  const archive = fixture('sample');
  check((await choose(tab, archive)) === 'shown', 'the sample archive is shown');
  check((await tab.locator('#counts dd[data-count=track-points]').textContent()) === '7', 'its track points counted');
  for (const { name: format } of formats().brinecast) {
    const got = await download(tab, format);
    const want = format === 'osm' ? osmAt(got.bytes, archive) : native(brinecast, ['-f', format], archive).out;
    check(got.name === `sample.${format}`, `${format} named after the input`, got.name);
    check(Buffer.compare(got.bytes, want) === 0, `the sample's ${format.toUpperCase()} is the program's`, `${got.bytes.length} / ${want.length} bytes`);
  }
  const adm = fixture('adm_sample');
  check((await choose(tab, adm)) === 'shown', 'the ADM sample is shown');
  for (const format of ['osm', 'csv'])
    check(Buffer.compare((await download(tab, format)).bytes, native(keelread, ['-f', format], adm).out) === 0,
      `the ADM sample's ${format.toUpperCase()} is the program's`);
  // The coast comes from the file's own data: land is drawn on the map.
  await choose(tab, archive);
  await tab.waitForTimeout(300);
  const land = await landSamples(tab);
  check(land > 20, 'land is drawn on the map', `${land} samples of land colour`);
  const foreign = requests.filter((u) => u !== url && !u.startsWith('blob:') && !u.startsWith('data:'));
  check(foreign.length === 0, 'nothing asked for but the file itself', foreign.join(' '));
  // (Chromium refuses a file:// page service workers altogether.)
  check(await tab.evaluate(() => (navigator.serviceWorker?.getRegistrations() ?? Promise.resolve([]))
    .then((r) => r.length === 0, () => true)), 'no service worker');
  const kept = await tab.textContent('#kept');
  check(/one file/.test(kept) && /No browser keeps or installs/.test(kept), 'the footer says the page is one file, not kept by the browser', kept);
  check(/full-resolution coast .* not in it/.test(kept), 'and that it draws no full-resolution coast', kept);
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  // The hosted page's index.html beside it, opened from the disk, runs no
  // module script: it says so, and points to the one-file page.
  const folder = await context.newPage();
  await folder.goto(pathToFileURL(join(dirname(oneFile), 'index.html')).href);
  check(await folder.isVisible('#from-disk'), 'the page\'s folder opened from the disk says its scripts do not run there');
  check((await folder.textContent('#from-disk')).includes('brinecast.html'), 'and names the one-file page', await folder.textContent('#from-disk'));
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
finish();
