// The depth profile of one track: depth (downwards) and water temperature
// against the distance along the track, drawn on a canvas one pixel column
// at a time (the deepest and shallowest point of each column). Pointing at
// it, or the arrow keys when it has the focus, picks the point whose
// values the readout shows and the map marks. A grid at round steps of
// the chosen units, and the deepest and shallowest points marked with
// their depths. The distance along is along.js's; values are printed as
// the documents print them.
//
// The cursor names one point: its line stands at that point's distance,
// and the readout and the map's mark are that point's. The chart is drawn
// once for a track (and again for new units or size) and kept; moving the
// cursor puts the kept chart back and draws the line over it, and moves
// the map's mark, nothing more. The marks' labels (the deepest and
// shallowest depths, the temperature range) are placed where they overlap
// neither each other nor the chart's edges.
import { DEFAULT_UNITS, ddmText } from '../units.js';
import { trackDistances } from '../along.js';
import { drawChart } from './profile_chart.js';
import { createCursorLine, cursorX } from './profile_cursor.js';
import { pickWithPointerAndKeys } from './profile_input.js';
import { pointText, promptText } from './profile_readout.js';

// (The chart's box in its canvas, for scripts that point at the chart.)
export { PAD } from './profile_geometry.js';

export function createProfile(canvas, readout, onPoint, ddmOut = null) {
  let units = DEFAULT_UNITS;
  let pts = null;
  let track = null;
  let along = null; // metres from the track's first point, one a point
  let cursor = -1; // the point the cursor names (an index into the arrays)
  let geo = null;
  let decimals = 7;
  let extremes = null;
  let labels = [];
  const cursorLine = createCursorLine(canvas);

  function draw() {
    const chart = drawChart(canvas, units, pts, track, along);
    if (!chart) {
      geo = null;
      return;
    }
    ({ geo, extremes, labels } = chart);
    cursorLine.keep();
    cursorLine.draw(geo, cursor, false);
  }

  // Names point i: the map's mark first (which measures the page), then
  // the readout and the cursor's line.
  function pick(i) {
    if (!geo)
      return;
    cursor = Math.max(geo.s, Math.min(geo.e - 1, i));
    onPoint(pts.lat[cursor], pts.lon[cursor]);
    readout.textContent = pointText(units, pts, cursor, geo.distAt(cursor) - geo.d0, decimals);
    if (ddmOut)
      ddmOut.textContent = ddmText(pts.lat[cursor], pts.lon[cursor]);
    cursorLine.draw(geo, cursor);
  }

  pickWithPointerAndKeys(canvas, () => geo, () => cursor, pick);
  new ResizeObserver(() => draw()).observe(canvas);

  return {
    setUnits(u) {
      units = u;
      draw();
      if (geo && cursor >= 0)
        pick(cursor);
    },
    redraw: () => draw(),
    // The points marked as the deepest and shallowest (indexes into the
    // arrays), the labels' boxes on the chart (CSS pixels), and the point
    // the cursor names with the x of its line, for scripts that check
    // them.
    get extremes() {
      return extremes;
    },
    get labels() {
      return labels;
    },
    get cursor() {
      return geo && cursor >= 0 ? { point: cursor, x: cursorX(geo, cursor) } : null;
    },
    // `places`: the decimals of the positions in the document read.
    show(points, t, places) {
      pts = points;
      decimals = places;
      track = t;
      along = t ? trackDistances(points.lat, points.lon, t) : null;
      cursor = -1;
      if (ddmOut)
        ddmOut.textContent = '';
      readout.textContent = promptText(t);
      draw();
      onPoint(null);
    },
  };
}
