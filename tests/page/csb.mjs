// The page's CSB button, in Debian's chromium through playwright-core, as a
// volunteer uses it: the vessel form the first time, the vessel file kept
// by the browser, exported and imported, a vessel file that csbcast
// refuses shown at its field, and every saved document byte for byte what
// the native csbcast writes with the same vessel file.
//
//   node csb.mjs CASE PAGE_DIR FIXGEN BRINECAST KEELREAD DATA_DIR
//
// CASE: fixtures (every ADM fixture with the imported vessel file, and an
// archive, which has no CSB button), form (the fields typed in, kept across
// a reload, exported), refused (a vessel file that breaks a rule), offline
// (with no network once the page was kept).
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { serve } from './serve.mjs';
import { chromium, browserOptions, ownHostOnly, tally, native, fixtures, choose } from './harness.mjs';

const [kase, pageDir, fixgen, , keelread, dataDir] = process.argv.slice(2);
const csbcast = join(dirname(keelread), 'csbcast');
const work = mkdtempSync(join(tmpdir(), 'brine-csb-'));
const { check, finish } = tally(kase);
const fixture = fixtures(fixgen, dataDir, work);
const vesselFile = join(dataDir, 'vessel.json');
let server = null;

async function launch() {
  const browser = await chromium.launch(browserOptions);
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  const requests = await ownHostOnly(context, server.url);
  const errors = [];
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  return { browser, context, page, requests, errors };
}

// The native csbcast with the vessel file at `vessel`, run from its folder
// under the name the page gives it.
function nativeCsb(input, vessel) {
  const dir = mkdtempSync(join(work, 'v-'));
  writeFileSync(join(dir, 'vessel.json'), readFileSync(vessel));
  const cwd = process.cwd();
  process.chdir(dir);
  try {
    return native(csbcast, ['-m', 'vessel.json'], input);
  } finally {
    process.chdir(cwd);
  }
}

// The CSB button, or the form's save button where the form is open.
async function csbSelector(page) {
  return (await page.isVisible('#csb-form')) ? '#csb-save' : '#downloads button[data-format=csb]';
}

// What pressing `selector` saves: its name, bytes and media type.
async function saved(page, selector) {
  const [dl] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click(selector)]);
  const type = await page.evaluate(async (url) => (await (await fetch(url)).blob()).type, dl.url());
  return { name: dl.suggestedFilename(), bytes: readFileSync(await dl.path()), type };
}

async function sameAsNative(page, name, input, vessel, what) {
  const got = await saved(page, await csbSelector(page));
  const want = nativeCsb(input, vessel);
  check(want.status === 0, `${what}: csbcast converts ${name}`, want.err);
  check(got.name === `${name}.csb.geojson`, `${what}: saved as ${name}.csb.geojson`, got.name);
  check(got.type === 'application/geo+json', `${what}: saved as application/geo+json`, got.type);
  check(Buffer.compare(got.bytes, want.out) === 0, `${what}: the CSB document is csbcast's, byte for byte`,
    `page ${got.bytes.length} bytes, csbcast ${want.out.length}`);
}

async function fixturesCase() {
  const { browser, page, requests, errors } = await launch();
  const names = readdirSync(dataDir).filter((f) => /^adm_.*\.txt$/.test(f)).map((f) => f.slice(0, -4)).sort();
  let first = true;
  for (const name of names) {
    const input = fixture(name);
    if ((await choose(page, input)) !== 'shown')
      continue;  // a file the page does not show (page.mjs checks why)
    const buttons = await page.locator('#downloads button').evaluateAll((bs) => bs.map((b) => b.dataset.format));
    check(buttons.join(' ') === 'osm csv csb', `${name}: the CSB button after OSM and CSV`, buttons.join(' '));
    const want = nativeCsb(input, vesselFile);
    if (first) {
      // The first time: the form, and what CSB is, where it goes, that
      // the page sends nothing.
      await page.click('#downloads button[data-format=csb]');
      check(await page.isVisible('#csb-form'), 'the first CSB asks for the vessel');
      const about = await page.textContent('#csb-about');
      check(/crowdsourced bathymetry/.test(about) && /trusted node/.test(about) && /sends nothing/.test(about),
        'one sentence on what CSB is, where it goes and that nothing is sent', about);
      const unexplained = await page.locator('#csb-form input:not([type=file]), #csb-form select').evaluateAll((is) =>
        is.filter((i) => !document.getElementById(i.getAttribute('aria-describedby'))?.textContent).map((i) => i.id));
      check(unexplained.length === 0, 'each field explained in a sentence', unexplained.join(' '));
      await page.setInputFiles('#csb-import', vesselFile);
      await page.waitForSelector('#csb-message:has-text("imported")');
      check(await page.inputValue('#csb-email') === 'csb@seafloor.example.org', 'the imported file fills the form');
      first = false;
    }
    if (want.status === 0) {
      await sameAsNative(page, name, input, vesselFile, name);
    } else {
      // No sounding: csbcast's sentence, and nothing saved.
      await page.click(await csbSelector(page));
      await page.waitForSelector('#error:not([hidden])');
      const last = want.err.trim().split('\n').pop();
      check((await page.textContent('#error-message')).includes(last), `${name}: csbcast's refusal shown`,
        await page.textContent('#error-message'));
    }
    check(await page.isHidden('#csb-form'), `${name}: the kept vessel file is used without asking again`);
  }
  // An archive has no CSB document.
  check((await choose(page, fixture('sample'))) === 'shown', 'the sample archive is shown');
  const buttons = await page.locator('#downloads button').evaluateAll((bs) => bs.map((b) => b.dataset.format));
  check(!buttons.includes('csb') && await page.isHidden('#csb'), 'no CSB for an archive', buttons.join(' '));
  check(requests.every((u) => u.startsWith(server.url)), 'nothing asked of another host');
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// The fields typed in, as a volunteer does: the document is csbcast's
// with the vessel file the page exports; the browser keeps it for the
// next visit.
async function formCase() {
  const { browser, page, errors } = await launch();
  const input = fixture('adm_sample');
  await choose(page, input);
  await page.click('#downloads button[data-format=csb]');
  check(!(await page.getAttribute('#csb-vessel', 'open') !== null), 'the vessel\'s own fields folded away at first');
  await page.click('#csb-vessel summary');
  const typed = {
    '#csb-org': 'Sea Floor Friends', '#csb-email': 'csb@seafloor.example.org',
    '#csb-id': 'SFF-123e4567-e89b-12d3-a456-426614174000', '#csb-logger': 'Chart plotter',
    '#csb-logger-version': '4.2', '#csb-name': 'Gull', '#csb-length': '11', '#csb-mmsi': '211234560',
    '#csb-sounder-make': 'Acme', '#csb-sounder-model': 'DS-1', '#csb-forward': '1.5', '#csb-starboard': '0',
    '#csb-down': '0.8', '#csb-draft': '1.7',
  };
  for (const [sel, text] of Object.entries(typed))
    await page.fill(sel, text);
  await page.selectOption('#csb-vertical', 'Transducer');
  const exported = await saved(page, '#csb-export');
  check(exported.name === 'VESSEL.json', 'the vessel file exported as VESSEL.json', exported.name);
  const vessel = join(work, 'VESSEL.json');
  writeFileSync(vessel, exported.bytes);
  const v = JSON.parse(exported.bytes.toString());
  check(v.trustedNode.verticalReferenceOfDepth === 'Transducer' && v.platform.IDNumber === '211234560' &&
    JSON.stringify(v.platform.sensors[0].position) === '[1.5,0,0.8]', 'the export holds the fields typed in',
    exported.bytes.toString());
  await sameAsNative(page, 'adm_sample', input, vessel, 'typed in');
  // Kept: a reload and the same file save at once, without the form.
  await page.reload();
  await choose(page, input);
  check(await page.isVisible('#csb-edit'), 'the vessel details can be changed later');
  await sameAsNative(page, 'adm_sample', input, vessel, 'after a reload');
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// A vessel file that csbcast refuses: its sentence at the field it names,
// nothing saved; mended, the document is saved.
async function refusedCase() {
  const { browser, page, errors } = await launch();
  const input = fixture('adm_sample');
  await choose(page, input);
  await page.click('#downloads button[data-format=csb]');
  await page.setInputFiles('#csb-import', vesselFile);
  await page.waitForSelector('#csb-message:has-text("imported")');
  await page.fill('#csb-mmsi', '21123456');
  let downloads = 0;
  page.on('download', () => downloads++);
  await page.click('#csb-save');
  await page.waitForSelector('#csb-message:has-text("MMSI")');
  const said = await page.textContent('#csb-message');
  check(said === 'The vessel file: platform.IDNumber: an MMSI must be nine digits, as in 211234560',
    'csbcast\'s rule shown in the form', said);
  check(await page.getAttribute('#csb-mmsi', 'aria-invalid') === 'true', 'at the field it names');
  check(await page.isHidden('#error'), 'no other error shown');
  await page.fill('#csb-mmsi', '211234560');
  const vessel = join(work, 'mended.json');
  writeFileSync(vessel, (await saved(page, '#csb-export')).bytes);
  await sameAsNative(page, 'adm_sample', input, vessel, 'mended');
  check(downloads === 2, 'nothing saved for the refused vessel file', `${downloads} downloads`);
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

// Kept by the browser, then with no network: the CSB document all the same.
async function offlineCase() {
  const { browser, context, page, errors } = await launch();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await page.waitForSelector('#kept:has-text("kept on this device")');
  await context.setOffline(true);
  const served = server.requests.length;
  await page.reload();
  const input = fixture('adm_sample');
  await choose(page, input);
  await page.click('#downloads button[data-format=csb]');
  await page.setInputFiles('#csb-import', vesselFile);
  await page.waitForSelector('#csb-message:has-text("imported")');
  await sameAsNative(page, 'adm_sample', input, vesselFile, 'offline');
  check(server.requests.length === served, 'nothing asked of the server offline', server.requests.slice(served).join(' '));
  check(errors.length === 0, 'no error in the page', errors.join('; '));
  await browser.close();
}

server = await serve(pageDir);
const cases = { fixtures: fixturesCase, form: formCase, refused: refusedCase, offline: offlineCase };
if (!cases[kase]) {
  console.error(`no case ${kase}`);
  process.exit(2);
}
await cases[kase]();
server.close();
finish();
