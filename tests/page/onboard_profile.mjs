// The profile's cursor, readout and mark on one point, and its labels
// clear of each other (onboard.mjs runs the case).
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { choose, native } from './harness.mjs';
import { shot } from './pixels.mjs';
import { PAD } from '../../web/src/page/profile/profile.js';
import { fixgen, brinecast, keelread, work, check, fixture, server, launch, kept } from './onboard_context.mjs';

// The profile's cursor on the sample's track of 7 points, pointed at
// across the chart and moved by the arrow keys: its line, the readout and
// the map's mark name the same point every time (the line at the
// readout's distance along, the mark at its position), and a step that
// makes the map follow the mark draws neither of its canvases again. The
// readout of an archive's and an ADM file's first point, to the decimals
// of the kind's documents. Then a track whose
// deepest and shallowest points lie side by side near its end, 40 cm
// apart, on a
// laptop's and a phone's screen, in metres and in feet: the labels of the
// marks and of the temperature range never overlap and stay on the chart.
export async function profileCase() {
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

  // The readout gives a position to the decimals of the kind's documents:
  // a track's first point as brinecast's CSV listing writes it, as
  // keelread's OSM document does.
  const firstPoint = {
    sample: (input) => /BEGIN TRACKSEG -----\n(?:[^,]*, ){4}([^,]+), ([^,]+),/.exec(native(brinecast, ['-f', 'csv'], input).out),
    adm_sample: (input) => /<node [^>]* lat='([^']+)' lon='([^']+)'/.exec(native(keelread, ['-f', 'osm'], input).out),
  };
  for (const [name, first] of Object.entries(firstPoint)) {
    const input = fixture(name);
    const b = await launch();
    await b.page.goto(server.url);
    await choose(b.page, input);
    await b.page.focus('#profile');
    await b.page.keyboard.press('Home');
    await b.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const at = / at (\S+), (\S+)$/.exec(await b.page.textContent('#readout'))?.slice(1).join(', ');
    const want = first(input).slice(1).join(', ');
    check(at === want, `${name}: the readout's position as the documents write it`, `${at}, ${want} wanted`);
    errors.push(...b.errors);
    await b.browser.close();
  }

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
