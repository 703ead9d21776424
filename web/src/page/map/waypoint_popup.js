// A waypoint's popup on the map: what it shows and where it opens.
import { DEFAULT_UNITS, depthText, tempText, ddmText, localText } from '../units.js';
import { fixed } from '../numbers.js';

function esc(s) {
  const d = document.createElement('div');
  d.textContent = s;
  return d.innerHTML;
}

// The popup of a waypoint: its values as the documents print them (the
// depth in metres to the centimetre the card stores, the temperature in
// degrees Celsius to a tenth), converted from them to other units; its
// position also in degrees and decimal minutes, and its UTC time also in
// the browser's time zone.
export function popupHtml(w, units = DEFAULT_UNITS) {
  const local = localText(w.time);
  const rows = [
    ['Depth', depthText(units, w.depth)],
    ['Water temperature', tempText(units, w.temp)],
    ['Time', w.time],
    ['Comment', w.cmt],
    ['Position', `${fixed(w.lat, 7)}, ${fixed(w.lon, 7)}`],
    // A header the eye does without (the row under the position), named
    // for a screen reader.
    ['<span class="visually-hidden">Position in degrees and minutes</span>', ddmText(w.lat, w.lon)],
  ];
  if (local)
    rows.push(['Local time', local]);
  return `<strong>${esc(w.name)}</strong><table>${rows
    .map(([k, v]) => `<tr><th>${k}</th><td>${esc(v)}</td></tr>`).join('')}</table>`;
}

// Popups keep clear of the zoom buttons and the folded legend at the
// map's top.
export const POPUP = { autoPanPaddingTopLeft: [10, 100], autoPanPaddingBottomRight: [10, 10], maxWidth: 280 };
