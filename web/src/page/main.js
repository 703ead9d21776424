// The page: picks or takes a dropped file, hands it to a worker, and
// shows what comes back: the map, the summary, the profile, the downloads,
// or why the file cannot be read (the page's own sentence for a file that
// neither reader is for, the program's message for one its reader
// refuses).
import 'leaflet/dist/leaflet.css';
import './style.css';
import { createMap } from './map/map.js';
import { createProfile } from './profile/profile.js';
import { showSummary } from './summary.js';
import { showDownloads, setBusy, save, documentName } from './downloads.js';
import { csbPanel } from './csb_form.js';
import { CSB } from '../shared/csb_document.js';
import { legend } from './depth_colours.js';
import { onboard } from './onboard.js';
import { helpFor, ACCEPTS } from './advice.js';
import { layerList } from './layers.js';
import { ANSWER, REQUEST } from '../shared/messages.js';
import { setupLayout } from './layout.js';
import { mapKeyboard, escapeCloses } from './keyboard.js';
import { showAlert, hideAlert, announce } from './alerts.js';
import { damageHeadline } from './summary_text.js';
import { cardData } from '../shared/places.js';

const $ = (id) => document.getElementById(id);
// BRINE_KINDS: the table of kinds (src/kinds.def), put in by the build.
/* global BRINE_KINDS */
const KIND = Object.fromEntries(BRINE_KINDS.map((k) => [k.name, k]));
// What a file that no reader is for is not: each kind, and why not.
const NOT_READ = (() => {
  const not = BRINE_KINDS.map((k) => `${k.label} (${k.unlike})`);
  return not.length === 1 ? `This file is not ${not[0]}.`
    : `This file is neither ${not.slice(0, -1).join(', ')} nor ${not[not.length - 1]}.`;
})();
const NO_MEMORY = 'The browser refused the memory this file needs; close other tabs and try again, ' +
  'or convert it with the command line programs.';
// A message that says the memory ran out: the programs' "Cannot allocate
// memory", the reader's, and the browser's "Array buffer allocation failed".
const OUT_OF_MEMORY = /memory|allocat/i;
const NOT_SHOWN = 'The page could not show this card; its documents can still be written by the command line ' +
  'programs, or read in QGIS through the GDAL plugin.';

let jobs = new Set();
let card = null;
let map = null;
let profile = null;
let chosenAt = 0;
// For scripts that drive the page (the tests, the benchmark): the map, and
// milliseconds from the file's choice to its card's arrival and first
// drawing (and the worker's own time with the reader), and of the last
// document written.
const timings = {};
window.brine = { timings, get map() { return map && map.map; }, get coast() { return map && map.coast.canvas; } };

const params = new URLSearchParams(location.search);
// Tiles off until the user turns them on (or opens the page with
// ?tiles=on): they tell the tile hosts where the card's tracks are.
$('tiles').checked = params.get('tiles') === 'on';
const onBoard = onboard({ cardOpen: () => card !== null });
const layout = setupLayout();
let mapKeys = null;
escapeCloses(() => (mapKeys ? [mapKeys] : []));
$('tiles').addEventListener('change', () => map && map.setTiles($('tiles').checked));

function status(text, fraction = null) {
  $('status-text').textContent = text;
  const p = $('progress');
  p.hidden = fraction === null;
  if (fraction !== null)
    p.value = fraction;
}

function fail(message, help) {
  showAlert(message, help);
}

function megabytes(n) {
  return `${(n / 1048576).toFixed(1)} MiB`;
}

function lastLine(log) {
  const lines = log.split('\n').filter((l) => l.trim());
  return lines[lines.length - 1] ?? '';
}

// `kind`: the file's kind as the reader identified it ('fsh', 'adm'), null
// where it did not get that far. The advice names a cut copy as one where
// the kind's row says so, and a network that is down as the cause; a lack
// of memory says so.
function failedToOpen(message, log, kind) {
  document.body.dataset.state = 'failed';
  status('');
  layout.setCarded(false);
  const help = helpFor(message, kind && KIND[kind].advice, !navigator.onLine && !navigator.serviceWorker?.controller);
  fail(message, OUT_OF_MEMORY.test(message) && help === ACCEPTS ? NO_MEMORY : help);
  $('log').textContent = log;
}

// A card read but not shown: the page's own failure (what it was, and the
// advice on memory where it ran out), never a page left busy.
function notShown(err) {
  document.body.dataset.state = 'failed';
  status('');
  layout.setCarded(false);
  const message = `The page could not show this card: ${err?.message ?? err}`;
  fail(message, OUT_OF_MEMORY.test(message) || err instanceof RangeError ? NO_MEMORY : NOT_SHOWN);
}

function onFailed(m, request) {
  if (request.type === REQUEST.DOCUMENT) {
    document.body.dataset.state = 'failed';
    setBusy($('downloads'), false);
    $('log-save').disabled = false;
    status('');
    fail(`The ${request.format.toUpperCase()} document could not be written: ${m.error}`,
      OUT_OF_MEMORY.test(m.error) ? NO_MEMORY : 'The file may have changed since it was opened: choose it again.');
    return;
  }
  failedToOpen(m.error, '', null);
}

// The map, the profile and the legend, made once, while the first file is
// read (Leaflet sizes the map when the card is shown).
function prepareMap() {
  if (map)
    return;
  map = createMap($('map'), { onTilesFailed: () => onBoard.tilesFailed() });
  mapKeys = mapKeyboard(map.map);
  map.map.on('popupopen', () => onBoard.popupOpened());
  profile = createProfile($('profile'), $('readout'), (lat, lon) => map.point(lat, lon), $('readout-ddm'));
  legend($('legend'));
}

// Each file opened is added to the map as a layer of its own.
const layers = layerList($('layers-box'), $('layers'), {
  select: (c) => showCard(c),
  remove: (c) => {
    map.remove(c);
    if (layers.cards.length === 0) {
      card = null;
      layout.setCarded(false);
    }
  },
});

function onOpened(m) {
  timings.converted = performance.now() - chosenAt;
  timings.reader = m.readIn;
  status(`${m.name}: ${KIND[m.kind].label}, ` +
    `${megabytes(m.size)}, read in ${(timings.converted / 1000).toFixed(1)} s`);
  layers.add(m);
  showCard(m);
}

// The summary, profile and downloads of one file; its layer on the map.
// The map first: the profile and the track figures, which walk every
// point, come in the task after the frame that shows it.
function showCard(m) {
  card = m;
  layout.setCarded(true);
  $('card-name').textContent = m.name;
  map.setTiles($('tiles').checked);
  map.show(m);
  showSummary({
    counts: $('counts'), span: $('span'), damage: $('damage'), log: $('log'), logMore: $('log-more'),
    waypoints: $('waypoints'), waypointsBox: $('waypoints-box'),
    waypointsCount: $('waypoints-count'), search: $('waypoint-search'),
  }, m, (i) => map.openWaypoint(i));
  showDownloads($('downloads'), m.kind, requestDocument);
  csb.show(KIND[m.kind].csb);
  announce(m.damage.length ? `${m.name}: ${damageHeadline(m.damage, m.damageCount).replace(/ In its words:$/, '')} See the summary.` : '');
  requestAnimationFrame(() => {
    timings.mapDrawn = performance.now() - chosenAt;
    setTimeout(() => {
      try {
        if (card === m)
          showFigures(m);
      } catch (e) {
        notShown(e);
      }
    });
  });
}

function showFigures(m) {
  const sel = $('track');
  // One option a track, appended one by one: a card may hold more tracks
  // than a call's arguments may be.
  const options = document.createDocumentFragment();
  m.data.tracks.forEach((t, i) => options.append(new Option(`${t.name || `Track ${i + 1}`} (${t.points.toLocaleString('en')} points)`, i)));
  sel.replaceChildren(options);
  $('profile-box').hidden = m.data.tracks.length === 0;
  // Track points with as many decimals as the kind's documents give them
  // (the reader library's pointDecimals).
  const places = m.pointDecimals;
  sel.onchange = () => profile.show(m.arrays, m.data.tracks[sel.value], places);
  profile.show(m.arrays, m.data.tracks[0], places);
  onBoard.shown(m, map, profile);
  document.body.dataset.state = 'shown';
}

// The whole log, as the program writes it (the page keeps only a part of a
// long one): brinecast's standard error, saved as NAME.log.
$('log-save').addEventListener('click', () => card && requestDocument('log'));

function requestDocument(format, vessel) {
  hideAlert();
  setBusy($('downloads'), true);
  $('log-save').disabled = true;
  timings.documentAsked = performance.now();
  status(`Writing ${format.toUpperCase()}…`, 0);
  job({ type: REQUEST.DOCUMENT, file: card.file, kind: card.kind, format, vessel });
}
// The CSB button of a file csbcast converts, with the vessel form (csb_form.js).
const csb = csbPanel($('downloads'), { request: (vessel) => requestDocument(CSB.format, vessel), save });

function onDocument(m) {
  setBusy($('downloads'), false);
  $('log-save').disabled = false;
  timings.document = performance.now() - timings.documentAsked;
  timings.documentRan = m.ran;
  // The log is the program's whatever its status.
  if (m.status !== 0 && m.format !== 'log') {
    // A vessel file that csbcast refuses is shown in its form.
    if (m.format === CSB.format && csb.refused(lastLine(m.log))) {
      status('');
      return;
    }
    // The file changed since it was opened, or the program ran out of
    // memory: what it wrote is not the whole document and is not saved.
    onFailed({ error: lastLine(m.log) || `status ${m.status}` }, { type: REQUEST.DOCUMENT, format: m.format });
    return;
  }
  const name = documentName(card.name, m.format === CSB.format ? CSB.extension : m.format);
  status(`${name} written: ${megabytes(m.blob.size)}`);
  save(m.blob, name);
}

function onProgress(m) {
  const f = m.total ? m.read / m.total : 0;
  status(`${m.phase}: ${Math.round(f * 100)} % read${m.written ? `, ${megabytes(m.written)} written` : ''}`, f);
}

// One job in a worker of its own, ended when it answers.
function job(message) {
  let worker;
  try {
    worker = new Worker('worker.js');
  } catch (e) {
    // A browser that refuses the page a worker where it was opened (a
    // page opened from the disk, in some browsers).
    onFailed({ error: `The browser does not let this page start its converter here (${e.name}: ${e.message}).` }, message);
    return;
  }
  jobs.add(worker);
  const done = () => {
    worker.terminate();
    jobs.delete(worker);
  };
  worker.onmessage = ({ data: m }) => {
    if (m.type === ANSWER.PROGRESS)
      return onProgress(m);
    done();
    if (m.type === ANSWER.OPENED) {
      try {
        onOpened({ ...m.card, data: cardData(m.card), file: message.file });
      } catch (e) {
        notShown(e);
      }
    } else if (m.type === ANSWER.NOT_READ)
      failedToOpen(NOT_READ, '', null);
    else if (m.type === ANSWER.REFUSED)
      failedToOpen(lastLine(m.log) || 'The reader refused the file.', m.log, m.kind);
    else if (m.type === ANSWER.DOCUMENT)
      onDocument(m);
    else if (m.type === ANSWER.FAILED)
      onFailed(m, message);
  };
  worker.onerror = (e) => {
    e.preventDefault();
    done();
    onFailed({ error: e.message || (navigator.onLine || navigator.serviceWorker?.controller
      ? 'The conversion stopped: the browser may have run out of memory.'
      : 'The conversion stopped: the program could not be loaded with no network.') }, message);
  };
  worker.postMessage(message);
}

function openFile(file) {
  for (const w of jobs)
    w.terminate();
  jobs = new Set();
  card = null;
  hideAlert();
  document.body.dataset.state = 'busy';
  chosenAt = performance.now();
  status(`Reading ${file.name}…`, 0);
  job({ type: REQUEST.OPEN, file });
  prepareMap();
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
