// The files the page is given: the messages of a cut archive, of a file
// that is no card and of a network that is down, a file dragged over, and
// two files as two layers (onboard.mjs runs each case).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { native, choose, download } from './harness.mjs';
import { shot } from './pixels.mjs';
import { CUT, NETWORK, ACCEPTS } from '../../web/src/page/advice.js';
import { band, COLOURS } from '../../web/src/page/depth_colours.js';
import { brinecast, keelread, work, check, fixture, server, launch, kept } from './onboard_context.mjs';

// A cut archive is named as one, with the advice to copy it again; a file
// that is no card gets what the page reads; with no network and no kept
// copy, the failure to load the programs is the network's. A file dragged
// over the page lights it up.
export async function messagesCase() {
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
export async function layersCase() {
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

