// The page: picks or takes a dropped file, hands it to the worker, and
// shows what comes back: the map, the summary, the profile, the downloads,
// or the program's message when the file cannot be read.
import 'leaflet/dist/leaflet.css';
import './style.css';
import { createMap } from './map.js';
import { createProfile } from './profile.js';
import { showSummary } from './summary.js';
import { showDownloads, setBusy, save, documentName } from './downloads.js';
import { legend } from './depth_colours.js';
import { onboard } from './onboard.js';
import { helpFor, ACCEPTS } from './messages.js';
import { layerList } from './layers.js';

const $ = (id) => document.getElementById(id);
const NO_MEMORY = 'The browser refused the memory this file needs; close other tabs and try again, ' +
  'or convert it with the command line programs.';

let jobs = new Set();
let card = null;
let map = null;
let profile = null;
let chosenAt = 0;
let head = new Uint8Array(0); // the first bytes of the file being opened
// For scripts that drive the page (the tests, the benchmark): the map, and
// milliseconds from the file's choice to its conversion and first drawing,
// and of the last document written.
const timings = {};
window.brine = { timings, get map() { return map && map.map; } };

const params = new URLSearchParams(location.search);
// Tiles off until the user turns them on (or opens the page with
// ?tiles=on): they tell the tile hosts where the card's tracks are.
$('tiles').checked = params.get('tiles') === 'on';
const onBoard = onboard({ cardOpen: () => card !== null });
$('tiles').addEventListener('change', () => map && map.setTiles($('tiles').checked));

function status(text, fraction = null) {
  $('status-text').textContent = text;
  const p = $('progress');
  p.hidden = fraction === null;
  if (fraction !== null)
    p.value = fraction;
}

function fail(message, help) {
  $('error-message').textContent = message;
  $('error-help').textContent = help;
  $('error').hidden = false;
}

function megabytes(n) {
  return `${(n / 1048576).toFixed(1)} MiB`;
}

function lastLine(log) {
  const lines = log.split('\n').filter((l) => l.trim());
  return lines[lines.length - 1] ?? '';
}

function onFailed(m) {
  document.body.dataset.state = 'failed';
  if (m.request === 'document') {
    setBusy($('downloads'), false);
    status('');
    fail(`The ${m.format.toUpperCase()} document could not be written: ${m.error}`,
      /memory/i.test(m.error) ? NO_MEMORY : 'The file may have changed since it was opened: choose it again.');
    return;
  }
  status('');
  $('card').hidden = true;
  const message = m.error ?? (lastLine(m.log) || `The program ended with status ${m.status}.`);
  const memory = /memory|allocate/i.test(message);
  const help = helpFor(message, head, !navigator.onLine && !navigator.serviceWorker?.controller);
  fail(message, memory && help === ACCEPTS ? NO_MEMORY : help);
  $('log').textContent = m.log ?? '';
}

// Each file opened is added to the map as a layer of its own.
const layers = layerList($('layers-box'), $('layers'), {
  select: (c) => showCard(c),
  remove: (c) => {
    map.remove(c);
    if (layers.cards.length === 0) {
      card = null;
      $('card').hidden = true;
    }
  },
});

function onOpened(m) {
  timings.converted = performance.now() - chosenAt;
  status(`${m.name}: ${m.kind === 'adm' ? 'a Garmin ADM track file' : 'an ARCHIVE.FSH flash archive'}, ` +
    `${megabytes(m.size)}, read in ${(timings.converted / 1000).toFixed(1)} s`);
  layers.add(m);
  showCard(m);
}

// The summary, profile and downloads of one file; its layer on the map.
function showCard(m) {
  card = m;
  $('card').hidden = false;
  $('card-name').textContent = m.name;
  if (!map) {
    map = createMap($('map'), { onTilesFailed: () => onBoard.tilesFailed() });
    map.map.on('popupopen', () => onBoard.popupOpened());
    profile = createProfile($('profile'), $('readout'), (lat, lon) => map.point(lat, lon), $('readout-ddm'));
    legend($('legend'));
  }
  map.setTiles($('tiles').checked);
  map.map.invalidateSize();
  map.show(m);
  showSummary({
    counts: $('counts'), span: $('span'), damage: $('damage'), log: $('log'),
    waypoints: $('waypoints'), waypointsBox: $('waypoints-box'),
    waypointsCount: $('waypoints-count'), search: $('waypoint-search'),
  }, m, (i) => map.openWaypoint(i));
  showDownloads($('downloads'), m.kind, requestDocument);
  const sel = $('track');
  sel.replaceChildren(...m.data.tracks.map((t, i) => new Option(`${t.name || `Track ${i + 1}`} (${t.points.toLocaleString('en')} points)`, i)));
  $('profile-box').hidden = m.data.tracks.length === 0;
  // Track points: eight decimals in brinecast's CSV listing, seven in
  // keelread's OSM document.
  const places = m.kind === 'adm' ? 7 : 8;
  sel.onchange = () => profile.show(m.arrays, m.data.tracks[sel.value], places);
  profile.show(m.arrays, m.data.tracks[0], places);
  onBoard.shown(m, map, profile);
  requestAnimationFrame(() => {
    timings.mapDrawn = performance.now() - chosenAt;
    document.body.dataset.state = 'shown';
  });
}

function requestDocument(format) {
  $('error').hidden = true;
  setBusy($('downloads'), true);
  timings.documentAsked = performance.now();
  status(`Writing ${format.toUpperCase()}…`, 0);
  job({ type: 'document', file: card.file, kind: card.kind, format });
}

function onDocument(m) {
  setBusy($('downloads'), false);
  timings.document = performance.now() - timings.documentAsked;
  timings.documentRan = m.ran;
  if (m.status !== 0) {
    // The file changed since it was opened, or the program ran out of
    // memory: what it wrote is not the whole document and is not saved.
    onFailed({ request: 'document', format: m.format, error: lastLine(m.log) || `status ${m.status}` });
    return;
  }
  const name = documentName(card.name, m.format);
  status(`${name} written: ${megabytes(m.blob.size)}`);
  save(m.blob, name);
}

function onProgress(m) {
  const f = m.total ? m.read / m.total : 0;
  status(`${m.phase}: ${Math.round(f * 100)} % read${m.written ? `, ${megabytes(m.written)} written` : ''}`, f);
}

// One job in a worker of its own, ended when it answers.
function job(message) {
  const worker = new Worker('worker.js');
  jobs.add(worker);
  const done = () => {
    worker.terminate();
    jobs.delete(worker);
  };
  worker.onmessage = ({ data: m }) => {
    if (m.type === 'progress')
      return onProgress(m);
    done();
    if (m.type === 'opened')
      onOpened({ ...m, file: message.file });
    else if (m.type === 'failed')
      onFailed({ ...m, request: message.type, format: message.format });
    else if (m.type === 'document')
      onDocument(m);
  };
  worker.onerror = (e) => {
    e.preventDefault();
    done();
    onFailed({ error: e.message || (navigator.onLine || navigator.serviceWorker?.controller
      ? 'The conversion stopped: the browser may have run out of memory.'
      : 'The conversion stopped: the program could not be loaded with no network.'),
      request: message.type, format: message.format });
  };
  worker.postMessage(message);
}

async function openFile(file) {
  for (const w of jobs)
    w.terminate();
  jobs = new Set();
  card = null;
  $('error').hidden = true;
  document.body.dataset.state = 'busy';
  chosenAt = performance.now();
  status(`Reading ${file.name}…`, 0);
  head = new Uint8Array(await file.slice(0, 16).arrayBuffer().catch(() => new ArrayBuffer(0)));
  job({ type: 'open', file });
}

$('file').addEventListener('change', () => {
  const f = $('file').files[0];
  if (f)
    openFile(f);
});
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', (e) => {
  e.preventDefault();
  const f = e.dataTransfer.files[0];
  if (f)
    openFile(f);
});
