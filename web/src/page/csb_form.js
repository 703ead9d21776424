// The CSB button of an ADM file and the vessel form behind it: the
// soundings saved as crowdsourced bathymetry (GeoJSON CSB 3.1), written by
// csbcast itself with the vessel file this browser keeps.
//
// The vessel file is the one csbcast reads (-m VESSEL.json): a JSON object
// with trustedNode and platform, under the format's own field names. The
// form shows the fields a volunteer fills in; a file imported with more
// (another sensor, an IMO number) keeps them, and one imported and left as
// it is goes to csbcast as it was written. The rules are csbcast's: when
// it refuses the vessel file, its sentence is shown at the field it names.
import { CSB } from '../shared/csb_document.js';

const KEY = 'brinecast.csb.vessel';

// path: where the field lies in the vessel file; kind: text, number,
// choice (with its options), or one of the vessel's own (mmsi, sounder).
const FIELDS = [
  { id: 'csb-org', path: ['trustedNode', 'providerOrganizationName'], label: 'Trusted node', required: true,
    help: 'The name of your trusted node, the organisation that forwards soundings to the IHO\'s data centre (not your own name).' },
  { id: 'csb-email', path: ['trustedNode', 'providerEmail'], label: 'Trusted node\'s email', required: true,
    help: 'The trusted node\'s email address, for questions about the data.' },
  { id: 'csb-id', path: ['trustedNode', 'uniqueVesselID'], label: 'Vessel ID', required: true,
    help: 'Your vessel\'s ID, given by the trusted node: its prefix, a hyphen and a UUID (NODE-123e4567-e89b-12d3-a456-426614174000).' },
  { id: 'csb-logger', path: ['trustedNode', 'providerLogger'], label: 'Logger', required: true,
    help: 'The plotter or logger that recorded the depths: its make and model.' },
  { id: 'csb-logger-version', path: ['trustedNode', 'providerLoggerVersion'], label: 'Logger version', required: true,
    help: 'Its software or firmware version.' },
  { id: 'csb-position', path: ['trustedNode', 'vesselPositionReferencePoint'], label: 'Position taken at', required: true,
    kind: 'choice', options: ['GNSS', 'Transducer', 'ReferencePlace'],
    help: 'Where the position is measured: the GNSS antenna, for most plotters.' },
  { id: 'csb-vertical', path: ['trustedNode', 'verticalReferenceOfDepth'], label: 'Depths measured from',
    kind: 'choice', options: ['Unknown', 'Transducer', 'Waterline'],
    help: 'Below the transducer or below the waterline, as the plotter\'s offset is set; Unknown if you are not sure.' },
  { id: 'csb-name', path: ['platform', 'name'], label: 'Vessel name',
    help: 'Optional; leave it empty to stay anonymous.' },
  { id: 'csb-type', path: ['platform', 'type'], label: 'Vessel type',
    help: 'Optional, such as Sailing Vessel or Pleasure Craft.' },
  { id: 'csb-length', path: ['platform', 'length'], label: 'Length overall (m)', kind: 'number',
    help: 'Optional, in whole metres.' },
  { id: 'csb-mmsi', path: ['platform', 'IDNumber'], label: 'MMSI', kind: 'mmsi',
    help: 'Optional: the vessel\'s nine-digit MMSI.' },
  { id: 'csb-sounder-make', path: ['platform', 'sensors', 'make'], label: 'Sounder make', kind: 'sounder',
    help: 'Optional: the echo sounder\'s maker.' },
  { id: 'csb-sounder-model', path: ['platform', 'sensors', 'model'], label: 'Sounder model', kind: 'sounder',
    help: 'Optional: its model.' },
  { id: 'csb-forward', path: ['platform', 'sensors', 'position', 0], label: 'Sounder forward of the antenna (m)',
    kind: 'sounder-number', help: 'Optional, with the two below: where the sounder sits from the GNSS antenna.' },
  { id: 'csb-starboard', path: ['platform', 'sensors', 'position', 1], label: 'Sounder to starboard (m)',
    kind: 'sounder-number', help: 'Metres to starboard of the antenna (to port: negative).' },
  { id: 'csb-down', path: ['platform', 'sensors', 'position', 2], label: 'Sounder below the antenna (m)',
    kind: 'sounder-number', help: 'Metres below the antenna.' },
  { id: 'csb-draft', path: ['platform', 'sensors', 'draft'], label: 'Draft at the sounder (m)', kind: 'sounder-number',
    help: 'Optional: how deep the vessel sits in the water there.' },
];

const ABOUT = 'CSB (crowdsourced bathymetry) is the IHO\'s map of the world\'s sea floor made from the depths that '
  + 'ordinary vessels log: the CSB button saves this track\'s soundings as a file for you to send to your trusted '
  + 'node (the organisation that forwards them to the IHO\'s data centre), and this page sends nothing anywhere.';

function element(tag, props = {}, ...children) {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
}

function sounderOf(v) {
  const list = v.platform?.sensors;
  return Array.isArray(list) ? list.find((s) => s && s.type === 'Sounder') : undefined;
}

// The field's value in the vessel file `v`, as the form shows it.
function valueOf(v, f) {
  if (f.kind === 'mmsi')
    return v.platform?.IDType === 'MMSI' ? String(v.platform.IDNumber ?? '') : '';
  if (f.kind === 'sounder' || f.kind === 'sounder-number') {
    const s = sounderOf(v);
    const x = f.path.length === 4 ? s?.position?.[f.path[3]] : s?.[f.path[2]];
    return x === undefined || x === null ? '' : String(x);
  }
  const x = v[f.path[0]]?.[f.path[1]];
  return x === undefined || x === null ? (f.kind === 'choice' ? f.options[0] : '') : String(x);
}

function number(text) {
  return text.trim() === '' ? null : Number(text);
}

// The vessel file `base` with the form's values put in: an empty field is
// left out, and what the form does not show is kept.
export function vesselWith(base, values) {
  const v = structuredClone(base && typeof base === 'object' && !Array.isArray(base) ? base : {});
  for (const part of ['trustedNode', 'platform'])
    if (!v[part] || typeof v[part] !== 'object' || Array.isArray(v[part]))
      v[part] = {};
  const set = (obj, key, x) => {
    if (x === '' || x === null)
      delete obj[key];
    else
      obj[key] = x;
  };
  for (const f of FIELDS) {
    const text = values[f.id] ?? '';
    if (!f.kind || f.kind === 'choice')
      set(v[f.path[0]], f.path[1], text.trim());
    else if (f.kind === 'number')
      set(v.platform, f.path[1], number(text));
  }
  const mmsi = (values['csb-mmsi'] ?? '').trim();
  if (mmsi) {
    v.platform.IDType = 'MMSI';
    v.platform.IDNumber = mmsi;
  } else if (v.platform.IDType === 'MMSI') {
    delete v.platform.IDType;
    delete v.platform.IDNumber;
  }
  // The sounder: its make and model, its position (all three offsets, or
  // what is given, for csbcast to say what is missing) and the draft.
  const t = (id) => (values[id] ?? '').trim();
  const pos = ['csb-forward', 'csb-starboard', 'csb-down'].map((id) => number(t(id)));
  const any = t('csb-sounder-make') || t('csb-sounder-model') || pos.some((x) => x !== null) || t('csb-draft');
  const sensors = Array.isArray(v.platform.sensors) ? v.platform.sensors : [];
  let s = sensors.find((x) => x && x.type === 'Sounder');
  if (any) {
    if (!s) {
      s = { type: 'Sounder' };
      sensors.unshift(s);
    }
    set(s, 'make', t('csb-sounder-make'));
    set(s, 'model', t('csb-sounder-model'));
    set(s, 'position', pos.every((x) => x === null) ? null : pos);
    set(s, 'draft', number(t('csb-draft')));
  } else if (s) {
    sensors.splice(sensors.indexOf(s), 1);
  }
  set(v.platform, 'sensors', sensors.length ? sensors : null);
  if (Object.keys(v.platform).length === 0)
    delete v.platform;
  return v;
}

export function vesselText(v) {
  return `${JSON.stringify(v, null, 2)}\n`;
}

// The panel beside the downloads: `request(vesselText)` writes the CSB
// document; `save(blob, name)` saves a file.
export function csbPanel(downloads, { request, save, storage = globalThis.localStorage }) {
  const message = element('p', { id: 'csb-message', role: 'alert', hidden: true });
  const inputs = new Map();
  const rows = FIELDS.map((f) => {
    const help = element('span', { id: `${f.id}-help`, className: 'csb-help', textContent: f.help });
    const input = f.kind === 'choice'
      ? element('select', {}, ...f.options.map((o) => new Option(o, o)))
      : element('input', { type: 'text', autocomplete: 'off', inputMode: f.kind?.endsWith('number') ? 'decimal' : 'text' });
    Object.assign(input, { id: f.id, name: f.id, required: !!f.required });
    input.setAttribute('aria-describedby', help.id);
    input.addEventListener('input', () => {
      edited = true;
      input.removeAttribute('aria-invalid');
    });
    inputs.set(f.id, input);
    return element('div', { className: 'csb-row' }, element('label', { htmlFor: f.id, textContent: f.label }), input, help);
  });
  // The vessel's own fields are optional: folded away until wanted.
  const vesselPart = element('details', { id: 'csb-vessel' }, element('summary', { textContent: 'The vessel (optional)' }),
    element('fieldset', {}, ...rows.slice(7)));
  const importInput = element('input', { type: 'file', id: 'csb-import', accept: '.json,application/json' });
  const exportButton = element('button', { type: 'button', id: 'csb-export', textContent: 'Export the vessel file' });
  const cancel = element('button', { type: 'button', id: 'csb-cancel', textContent: 'Cancel' });
  const form = element('form', { id: 'csb-form', hidden: true, noValidate: true },
    element('h4', { textContent: 'Your vessel, once' }),
    element('p', { textContent: 'Your trusted node gives you its name, its email address and your vessel\'s ID. '
      + 'This browser keeps what you enter here for the next track; export it to keep it as a file, which csbcast '
      + 'reads too (csbcast -m VESSEL.json).' }),
    element('fieldset', {}, element('legend', { textContent: 'The trusted node and the logger (required)' }), ...rows.slice(0, 7)),
    vesselPart,
    message,
    element('div', { className: 'csb-actions' },
      element('button', { type: 'submit', id: 'csb-save', textContent: 'Save CSB' }), exportButton,
      element('label', { htmlFor: 'csb-import', className: 'csb-import', textContent: 'Import a vessel file' }), importInput,
      cancel));
  const edit = element('button', { type: 'button', id: 'csb-edit', textContent: 'Vessel details', hidden: true });
  const panel = element('section', { id: 'csb', hidden: true, ariaLabel: 'Crowdsourced bathymetry' },
    element('p', { id: 'csb-about', textContent: ABOUT }), edit, form);
  downloads.after(panel);

  // The vessel file as the browser keeps it: its text, and its value when
  // it reads as JSON.
  // A browser whose storage is off (or full) still writes the document:
  // the vessel file is then kept for this visit only.
  const keep = (text) => {
    try {
      storage?.setItem(KEY, text);
    } catch {
      // kept in `stored` only
    }
  };
  let stored = null;
  try {
    stored = storage?.getItem(KEY) ?? null;
  } catch {
    stored = null;
  }
  let base = {};
  let imported = null;  // a file's own text, while the form is as it left it
  let edited = false;
  const parse = (text) => {
    try {
      return JSON.parse(text);
    } catch {
      return null;
    }
  };
  const fill = (v) => {
    for (const f of FIELDS)
      inputs.get(f.id).value = valueOf(v ?? {}, f);
    vesselPart.open = FIELDS.some((f) => f.path[0] === 'platform' && inputs.get(f.id).value !== '');
    edited = false;
  };
  const values = () => Object.fromEntries([...inputs].map(([id, i]) => [id, i.value]));
  const current = () => (imported !== null && !edited ? imported : vesselText(vesselWith(base, values())));
  const say = (text) => {
    message.textContent = text;
    message.hidden = !text;
  };
  const open = () => {
    base = parse(stored ?? '') ?? {};
    fill(base);
    imported = stored !== null && !edited ? stored : null;
    form.hidden = false;
    edit.hidden = true;
    inputs.get(FIELDS[0].id).focus();
  };
  const close = () => {
    form.hidden = true;
    edit.hidden = stored === null;
    say('');
  };

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    stored = current();
    keep(stored);
    close();
    request(stored);
  });
  cancel.addEventListener('click', close);
  edit.addEventListener('click', open);
  exportButton.addEventListener('click', () => save(new Blob([current()], { type: 'application/json' }), 'VESSEL.json'));
  importInput.addEventListener('change', async () => {
    const f = importInput.files[0];
    importInput.value = '';
    if (!f)
      return;
    const text = await f.text();
    const v = parse(text);
    if (v === null || typeof v !== 'object' || Array.isArray(v)) {
      say(`${f.name} is not a vessel file: not a JSON object.`);
      return;
    }
    base = v;
    fill(v);
    imported = text;
    say(`${f.name} imported.`);
  });

  const button = element('button', { type: 'button', textContent: 'CSB' });
  button.dataset.format = CSB.format;
  button.setAttribute('aria-describedby', 'csb-about');
  button.addEventListener('click', () => {
    if (stored === null)
      open();
    else
      request(stored);
  });

  return {
    // Shows the button and the panel for a file of a kind csbcast converts
    // (its row of kinds.def says so), nothing for another.
    show(csb) {
      panel.hidden = !csb;
      if (csb)
        downloads.append(button);
      close();
    },
    // csbcast refused: true when it is the vessel file's fault, which the
    // form then shows, at the field named.
    refused(line) {
      const m = new RegExp(`^csbcast: ${CSB.vesselName.replace('.', '\\.')}: (.*)$`).exec(line ?? '');
      if (!m)
        return false;
      open();
      say(`The vessel file: ${m[1]}`);
      const at = /^(trustedNode|platform)\.([A-Za-z]+)/.exec(m[1]);
      const f = at && FIELDS.find((x) => x.path[0] === at[1] && (x.path[1] === at[2] || (at[2] === 'IDType' && x.kind === 'mmsi')));
      if (f) {
        vesselPart.open ||= f.path[0] === 'platform';
        inputs.get(f.id).setAttribute('aria-invalid', 'true');
        inputs.get(f.id).focus();
      }
      return true;
    },
  };
}
