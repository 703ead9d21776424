// What the browser tests share: playwright-core (which drives Debian's
// chromium and downloads no browser), the tally of checks, the native
// programs' runs to compare with, the fixtures built by fixgen, and a
// file chosen and a document saved as a user does it.
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import { openSync, closeSync, readdirSync, readFileSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { shot } from './pixels.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const { chromium } = createRequire(join(here, '..', '..', 'web') + '/')('playwright-core');

// How the tests launch Debian's chromium (as root, as CI runs them, it
// needs its sandbox off).
export const browserOptions = {
  executablePath: '/usr/bin/chromium',
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
};

// Every request of `context` (its pages, their workers and service
// worker) recorded in the list answered, in order; any for a host but
// `url` (the local server's) refused.
export async function ownHostOnly(context, url) {
  const requests = [];
  await context.route('**/*', (route) => {
    requests.push(route.request().url());
    if (route.request().url().startsWith(url))
      route.continue();
    else
      route.abort();
  });
  return requests;
}

// The checks of one case: check(ok, what, detail) counts a check and says
// what failed; finish() prints the count and ends the process with its
// status.
export function tally(kase) {
  let failures = 0;
  let passes = 0;
  return {
    check(ok, what, detail = '') {
      if (ok) {
        passes++;
      } else {
        failures++;
        console.log(`FAIL ${kase}: ${what}${detail ? `\n  ${detail}` : ''}`);
      }
    },
    finish() {
      console.log(`${kase}: ${passes} passed, ${failures} failed`);
      process.exit(failures ? 1 : 0);
    },
  };
}

// The native program's run: { out, err, status }; `at` freezes its clock
// (libfaketime) at a UTC time "YYYY-MM-DD HH:MM:SS".
export function native(prog, args, input, at = null) {
  const env = { ...process.env, TZ: 'UTC', LC_ALL: 'C' };
  if (at) {
    const lib = readdirSync('/usr/lib').map((d) => `/usr/lib/${d}/faketime/libfaketime.so.1`).find(existsSync);
    Object.assign(env, { LD_PRELOAD: lib, FAKETIME: at });
  }
  const fd = openSync(input, 'r');
  const r = spawnSync(prog, args, { stdio: [fd, 'pipe', 'pipe'], env, maxBuffer: 1 << 30 });
  closeSync(fd);
  return { out: r.stdout, err: r.stderr.toString(), status: r.status };
}

// The files of the built page at `dir`, as paths from it ("coast/54_10.bin"):
// what the page may ask its host for.
export function pageFiles(dir, under = '') {
  return readdirSync(join(dir, under), { withFileTypes: true }).flatMap((e) => (e.isDirectory()
    ? pageFiles(dir, join(under, e.name)) : [join(under, e.name)]));
}

// fixture(NAME): the file fixgen builds from DATA_DIR/NAME.txt in `work`
// (NAME.ADM for an ADM description adm_*, else NAME.FSH).
export function fixtures(fixgen, dataDir, work) {
  return (name) => {
    const path = join(work, name.startsWith('adm_') ? `${name}.ADM` : `${name}.FSH`);
    execFileSync(fixgen, [join(dataDir, `${name}.txt`), path], { stdio: 'ignore' });
    return path;
  };
}

// Chooses the file at `path`, with the box "Map tiles" set to `tiles`
// first; the page's state once it has shown or refused it.
export async function choose(page, path, tiles = false) {
  if ((await page.isChecked('#tiles')) !== tiles)
    await page.click('#tiles');
  await page.evaluate(() => delete document.body.dataset.state);
  await page.setInputFiles('#file', path);
  await page.waitForSelector('body[data-state=shown], body[data-state=failed]', { timeout: 60000 });
  return page.evaluate(() => document.body.dataset.state);
}

// Of the points of a grid 10 pixels apart over the map, how many show
// land in its colour: the coast drawn (more than a few).
export async function landSamples(page) {
  const img = shot(await page.locator('#map').screenshot());
  const box = await page.locator('#map').boundingBox();
  let land = 0;
  for (let y = 5; y < box.height; y += 10)
    for (let x = 5; x < box.width; x += 10)
      land += img.near(x, y, 0, '#ece8da') ? 1 : 0;
  return land;
}

// Presses the button of `format`: the saved document's name, bytes and
// media type (the type of the Blob the page saved, read back through the
// URL it saved it from).
export async function download(page, format) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click(`#downloads button[data-format=${format}]`)]);
  const type = await page.evaluate(async (url) => (await (await fetch(url)).blob()).type, dl.url());
  return { name: dl.suggestedFilename(), bytes: readFileSync(await dl.path()), type };
}
