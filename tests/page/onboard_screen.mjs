// What the screen shows: a phone's screen, the values in each choice of
// units, night mode (onboard.mjs runs each case).
import { native, choose } from './harness.mjs';
import { shot } from './pixels.mjs';
import { band } from '../../web/src/page/depth_colours.js';
import { brinecast, check, fixture, server, launch, kept, coastAgrees } from './onboard_context.mjs';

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
export async function phoneCase() {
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
export async function unitsCase() {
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
export async function nightCase() {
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
