// What the page shows of every fixture, read by the page's reader
// (reader.wasm through web/src/worker/reader.js, under node), against the programs'
// own documents: each track point's position, depth and temperature, each
// waypoint's and route waypoint's, every name and comment, the structure
// (tracks, segments, routes), the time span and the log. Numbers are
// compared as the documents print them (numbers.js rounds as printf does),
// names with the OSM document's (mended, escaped, cut to 63 bytes).
//
//   node values.mjs PAGE_DIR FIXGEN BRINECAST KEELREAD DATA_DIR
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, openSync, closeSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readerLibrary } from '../../web/src/worker/reader.js';
import { fixed } from '../../web/src/page/numbers.js';

const [pageDir, fixgen, brinecast, keelread, dataDir] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'brine-values-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));
const module = await WebAssembly.compile(readFileSync(join(pageDir, 'reader.wasm')));

function native(prog, args, input) {
  const fd = openSync(input, 'r');
  const r = spawnSync(prog, args, { stdio: [fd, 'pipe', 'pipe'], env: { ...process.env, TZ: 'UTC', LC_ALL: 'C' }, maxBuffer: 1 << 30 });
  closeSync(fd);
  return { out: r.stdout.toString('latin1'), utf8: r.stdout.toString(), err: r.stderr.toString(), status: r.status };
}

async function cardOf(path) {
  const lib = await readerLibrary(module);
  const bytes = readFileSync(path);
  const card = await lib.open(bytes.length, (target) => target.set(bytes));
  lib.close();
  return card;
}

const unescape = (t) => t.replace(/&#(\d+);/g, (_, n) => String.fromCodePoint(Number(n)))
  .replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');

// A name as the OSM document gives it: whole, or cut by its writer's
// 64-byte field (a name whose escaped text nears 63 bytes).
function sameName(shown, escaped, what) {
  const doc = unescape(escaped);
  if (shown !== doc)
    assert.ok(Buffer.byteLength(escaped) >= 56 && shown.startsWith(doc), `${what}: ${JSON.stringify(shown)} / document ${JSON.stringify(doc)}`);
}

// The OSM document's nodes of one fsh:type, and its ways, with their tags.
function osmElements(osm) {
  const out = [];
  for (const m of osm.matchAll(/^ {3}<(node|way) ([^>]*)>\n((?: {6}<.*\n)*?) {3}<\/\1>/gm)) {
    const tags = {};
    for (const t of m[3].matchAll(/<tag k="([^"]*)" v="([^"]*)"\/>/g))
      tags[t[1]] = t[2];
    out.push({ element: m[1], attrs: m[2], tags });
  }
  return out;
}

// The CSV listing's lines of waypoints (numbers from the front, the time
// last), of track points, and its structure.
function fshListing(csv) {
  const places = [];
  const tracks = [];
  for (const line of csv.split('\n')) {
    if (line.startsWith('# ----- BEGIN TRACK -----')) {
      tracks.push({ segments: [] });
    } else if (line.startsWith('# ----- BEGIN TRACKSEG')) {
      tracks.at(-1).segments.push([]);
    } else if (/^\d+-\d+-\d+-\d+, /.test(line)) {
      const f = line.split(', ');
      places.push({ lat: f[1], lon: f[2], temp: f[4], depth: f[5], time: f.at(-1) });
    } else if (/^\d+, \d+, /.test(line)) {
      const f = line.split(', ');
      tracks.at(-1).segments.at(-1).push({ lat: f[4], lon: f[5], depth: f[6], temp: f[7] });
    }
  }
  return { places, tracks };
}

function checkFsh(card, input) {
  const csv = native(brinecast, ['-f', 'csv'], input);
  const osm = native(brinecast, ['-f', 'osm'], input).utf8;
  assert.equal(card.log, csv.err, 'the log is the program\'s');
  const listing = fshListing(csv.out);

  const places = [...card.data.waypoints, ...[...card.data.routes].flatMap((r) => [...r.points])];
  assert.equal(places.length, listing.places.length, 'waypoints and route waypoints');
  places.forEach((w, i) => {
    const d = listing.places[i];
    const at = `place ${i}`;
    assert.equal(fixed(w.lat, 7), d.lat, `${at} latitude`);
    assert.equal(fixed(w.lon, 7), d.lon, `${at} longitude`);
    assert.equal(w.temp === null ? 'N/A' : fixed(w.temp, 1), d.temp, `${at} temperature`);
    assert.equal(w.depth === null ? 'N/A' : String(Math.round(w.depth * 100)), d.depth, `${at} depth`);
    assert.equal(fixed(w.depth ?? 0, 2), fixed(d.depth === 'N/A' ? 0 : Number(d.depth) / 100, 2), `${at} depth in metres`);
    assert.equal(w.time, d.time, `${at} time`);
  });
  const elements = osmElements(osm);
  const named = elements.filter((e) => e.tags['fsh:type'] === 'waypoint' || e.tags['fsh:type'] === 'routepoint');
  assert.equal(named.length, places.length, 'named nodes of the OSM document');
  named.forEach((e, i) => {
    sameName(places[i].name, e.tags.name, `place ${i} name`);
    sameName(places[i].cmt, e.tags.description, `place ${i} comment`);
  });
  const ways = (type) => elements.filter((e) => e.element === 'way' && e.tags['fsh:type'] === type);
  assert.equal(card.data.routes.length, ways('route').length, 'routes');
  card.data.routes.forEach((r, i) => sameName(r.name, ways('route')[i].tags.name, `route ${i} name`));

  assert.equal(card.data.tracks.length, listing.tracks.length, 'tracks');
  const { lat, lon, depth, temp } = card.arrays;
  card.data.tracks.forEach((t, k) => {
    const doc = listing.tracks[k];
    const docPoints = doc.segments.flat();
    assert.equal(t.points, docPoints.length, `track ${k} points`);
    let at = t.start;
    assert.deepEqual(t.segments, doc.segments.map((s) => ((at += s.length) - s.length)), `track ${k} segment starts`);
    docPoints.forEach((d, j) => {
      const i = t.start + j;
      const where = `track ${k} point ${j}`;
      assert.equal(fixed(lat[i], 8), d.lat, `${where} latitude`);
      assert.equal(fixed(lon[i], 8), d.lon, `${where} longitude`);
      assert.equal(Number.isNaN(depth[i]) ? '-1' : String(Math.round(depth[i] * 100)), d.depth, `${where} depth`);
      // No temperature: the listing prints the stored 0xffff as 382.2.
      assert.equal(Number.isNaN(temp[i]) ? '382.2' : fixed(temp[i], 1), d.temp, `${where} temperature`);
    });
  });
  const trackWays = ways('track');
  card.data.tracks.forEach((t, k) => trackWays[k] && sameName(t.name, trackWays[k].tags.name, `track ${k} name`));
  const times = places.map((w) => w.time).filter((t) => t).sort();
  assert.equal(card.first, times[0] ?? null, 'first time');
  assert.equal(card.last, times.at(-1) ?? null, 'last time');
  const damage = csv.err.split('\n').filter((l) => /^# block \d+-\d+-\d+-\d+, type 0x[0-9a-f]+: /.test(l) || /truncated, read \d+ of \d+$/.test(l));
  assert.deepEqual(card.damage, damage, 'the lines of cut and skipped records');
}

function checkAdm(card, input) {
  const csv = native(keelread, ['-f', 'csv'], input);
  const osm = native(keelread, ['-f', 'osm'], input).utf8;
  assert.equal(card.log, csv.err, 'the log is the program\'s');
  assert.deepEqual(card.damage, csv.err.split('\n').filter((l) => l), 'the report of what is left out');
  const summary = /<!--\n([^]*?)\n-->/.exec(osm)[1].split('\n');
  assert.deepEqual(card.summary, summary, 'the summary of the OSM document');
  // The comment keeps two "-" apart with a space, which the name has not.
  assert.equal(card.data.tracks[0].name.replace(/-(?=-)/g, '- '), summary.find((l) => l.startsWith('name: ')).slice(6), 'track name');
  const nodes = [...osm.matchAll(/<node id='-\d+' timestamp='([^']*)' version='1' lat='([^']*)' lon='([^']*)'>\n<tag k='seamark:sounding' v='([^']*)'\/>/g)];
  const temps = [...csv.out.matchAll(/^ *\d+: [^,]*,[^,]*,[^,]*,[^,]*,(.*)$/gm)].map((m) => m[1]);
  const t = card.data.tracks[0];
  assert.equal(t.points, nodes.length, 'points');
  assert.equal(temps.length, nodes.length, 'CSV lines');
  const { lat, lon, depth, temp } = card.arrays;
  nodes.forEach(([, , la, lo, de], j) => {
    const i = t.start + j;
    assert.equal(fixed(lat[i], 7), la, `point ${j} latitude`);
    assert.equal(fixed(lon[i], 7), lo, `point ${j} longitude`);
    assert.equal(Number.isNaN(depth[i]) ? 'nan' : fixed(depth[i], 1), de, `point ${j} depth`);
    assert.equal(Number.isNaN(temp[i]) ? 'nan' : fixed(temp[i], 1), temps[j], `point ${j} temperature`);
  });
  const times = nodes.map((n) => n[1]).filter((x) => x).sort();
  assert.equal(card.first, times[0] ?? null, 'first time');
  assert.equal(card.last, times.at(-1) ?? null, 'last time');
}

for (const f of readdirSync(dataDir).filter((f) => f.endsWith('.txt')).sort()) {
  const name = f.slice(0, -4);
  test(name, async () => {
    const adm = name.startsWith('adm_');
    const input = join(work, `${name}.${adm ? 'ADM' : 'FSH'}`);
    execFileSync(fixgen, [join(dataDir, f), input], { stdio: 'ignore' });
    const card = await cardOf(input);
    const status = native(adm ? keelread : brinecast, ['-f', 'csv'], input).status;
    if (card.kind === null) {
      // Neither reader is for it: the program given it refuses it, or it
      // is not of that program's kind at all.
      assert.ok(status !== 0 || !adm, `${name}: not read, but the program converts it`);
      return;
    }
    assert.equal(card.kind, adm ? 'adm' : 'fsh', 'the reader of its kind');
    if (card.refused) {
      assert.notEqual(status, 0, 'refused by the reader, and by the program');
      assert.equal(card.log, native(brinecast, ['-f', 'csv'], input).err, 'the program\'s log and message');
      return;
    }
    assert.equal(status, 0, 'read by the reader, and by the program');
    (adm ? checkAdm : checkFsh)(card, input);
  });
}

// The log the page keeps is bounded whatever the card: the program's first
// 1,000 lines, then only the lines on cut or skipped records, 1,000 of them
// at most, with "[N lines left out]" where lines are left out; the counts
// are of the program's whole log. A card of the smallest records, which
// makes about 8 times its size in log lines.
function flobs(count, line) {
  const desc = join(work, 'many.txt');
  writeFileSync(desc, `archive flobs=auto\n${`flob\n${line}\n`.repeat(count)}`);
  const path = join(work, 'MANY.FSH');
  execFileSync(fixgen, [desc, path], { stdio: 'ignore' });
  return path;
}
const damaged = (l) => /^# block \d+-\d+-\d+-\d+, type 0x[0-9a-f]+: /.test(l) || /truncated, read \d+ of \d+$/.test(l);

// The log kept from the program's lines (each with its line feed).
function kept(lines) {
  let out = '';
  let gap = 0;
  let damage = 0;
  lines.forEach((l, i) => {
    const keepDamage = damaged(l) && damage < 1000;
    damage += keepDamage;
    if (i < 1000 || keepDamage) {
      out += gap ? `[${gap} lines left out]\n` : '';
      out += `${l}\n`;
      gap = 0;
    } else {
      gap++;
    }
  });
  return out + (gap ? `[${gap} lines left out]\n` : '');
}

test('the log kept: first lines and damage, in the order of the log', async () => {
  // Routes with no points between whole ones: each is cut ("ends before
  // its hdr2"), and the whole ones between are not.
  const input = flobs(16, 'repeat 400 route guid=0-0-0-2\nroute guid=0-0-0-3 name="whole" guids=0-0-0-1\nrepeat 100 route guid=0-0-0-4');
  const card = await cardOf(input);
  const log = native(brinecast, ['-f', 'csv'], input).err;
  const lines = log.split('\n').slice(0, -1);
  assert.equal(card.refused, undefined);
  assert.equal(card.logLines, lines.length, 'lines of the whole log');
  assert.equal(card.damageCount, lines.filter(damaged).length, 'lines on damage in the whole log');
  assert.ok(card.damageCount > 1000 && card.logLines > card.damageCount + 1000, 'more lines than are kept');
  assert.equal(card.log, kept(lines), 'the first lines, and those on damage up to the bound');
  assert.deepEqual(card.damage, lines.filter(damaged).slice(0, 1000), 'the first lines on damage');
  assert.equal(card.logLeftOut, lines.length - card.log.split('\n').filter((l) => l.startsWith('# ')).length, 'lines left out');
});

test('64 MiB of the smallest routes open, with a bounded log', async () => {
  const input = flobs(1024, 'repeat 2978 route guid=0-0-0-2');
  const card = await cardOf(input);
  assert.equal(card.refused, undefined, 'not refused');
  assert.equal(card.data.routes.length, 1024 * 2978, 'every route');
  const count = spawnSync('sh', ['-c', '"$0" -f osm < "$1" 2>&1 > /dev/null | wc -l', brinecast, input]);
  assert.equal(card.logLines, Number(count.stdout.toString()), 'lines of the whole log');
  assert.equal(card.damageCount, 1024 * 2978, 'each route is cut');
  assert.ok(card.log.length < 256 << 10, `the log kept is ${card.log.length} bytes`);
  assert.equal(card.damage.length, 1000, 'a thousand lines on damage');
  assert.match(card.log, /\n\[\d+ lines left out\]\n$/, 'the log ends saying what was left out');
  rmSync(input);
});
