// The colours of depth, shallow water warm and deep water dark, in bands
// of metres; the legend shows the same bands.
import { DEFAULT_UNITS, depthIn, depthUnit } from './units.js';
export const BANDS = [
  { upTo: 2, colour: '#d7191c' },
  { upTo: 5, colour: '#f07c1e' },
  { upTo: 10, colour: '#c9a300' },
  { upTo: 20, colour: '#1a9641' },
  { upTo: 50, colour: '#2b83ba' },
  { upTo: 100, colour: '#5e3c99' },
  { upTo: Infinity, colour: '#1b1b4f' },
];
export const NO_DEPTH = BANDS.length;
export const NO_DEPTH_COLOUR = '#7a7a7a';
export const COLOURS = [...BANDS.map((b) => b.colour), NO_DEPTH_COLOUR];

// The band of a depth in metres (NaN: none).
export function band(depth) {
  if (Number.isNaN(depth))
    return NO_DEPTH;
  let k = 0;
  while (depth >= BANDS[k].upTo)
    k++;
  return k;
}

// The bands' bounds in the chosen unit (`units`: units.js): whole metres,
// feet and fathoms to a tenth.
export function legend(el, units = DEFAULT_UNITS) {
  el.replaceChildren();
  const h = document.createElement('h3');
  h.textContent = 'Depth';
  el.append(h);
  const list = document.createElement('ul');
  const u = depthUnit(units);
  const v = (m) => (m === 0 ? '0' : units.depth === 'm' ? String(m) : depthIn(units, m).toFixed(1));
  let from = 0;
  for (const b of BANDS) {
    list.append(item(b.colour, b.upTo === Infinity ? `${v(from)} ${u} and deeper` : `${v(from)}–${v(b.upTo)} ${u}`));
    from = b.upTo;
  }
  list.append(item(NO_DEPTH_COLOUR, 'no depth'));
  el.append(list);
}

function item(colour, label) {
  const li = document.createElement('li');
  const sw = document.createElement('span');
  sw.className = 'swatch';
  sw.style.background = colour;
  li.append(sw, label);
  return li;
}
