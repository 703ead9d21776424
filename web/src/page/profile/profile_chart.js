// The profile's chart of one track, drawn whole: the canvas sized to its
// box at the screen's pixel ratio, the scales, the depth line and the
// temperature line, and the extremes marked.
import { PAD, geometryOf } from './profile_geometry.js';
import { range, drawGrid, drawTempRange } from './profile_scales.js';
import { drawColumns } from './profile_lines.js';
import { drawExtremes } from './profile_extremes.js';

// The page's colours for the chart (its CSS variables, night mode's
// among them).
export function colours(canvas) {
  const cs = getComputedStyle(canvas);
  const v = (name, dflt) => cs.getPropertyValue(name).trim() || dflt;
  return { ink: v('--ink', '#222'), grid: v('--grid', '#ddd'), frame: v('--frame', '#bbb'), depth: v('--depth', '#1f5fa8'), temp: v('--temp', '#c0392b') };
}

function layout(canvas) {
  const dpr = window.devicePixelRatio || 1;
  const w = canvas.clientWidth;
  const h = canvas.clientHeight;
  canvas.width = Math.round(w * dpr);
  canvas.height = Math.round(h * dpr);
  const ctx = canvas.getContext('2d');
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  return { ctx, w, h, pw: Math.max(1, w - PAD.left - PAD.right), ph: Math.max(1, h - PAD.top - PAD.bottom) };
}

// Draws `track` of the points `pts` (`along`: each point's distance
// along it) in `units` on `canvas`: { geo, extremes, labels } (the
// track's geometry, its deepest and shallowest points, the labels'
// boxes), or null for no track or a track without points (the canvas then
// cleared).
export function drawChart(canvas, units, pts, track, along) {
  const { ctx, w, h, pw, ph } = layout(canvas);
  ctx.clearRect(0, 0, w, h);
  if (!track || track.points === 0)
    return null;
  const { depth, temp } = pts;
  const geo = geometryOf(track, along, pw, ph);
  const { s, e, d0, len } = geo;
  const dr = range(depth, s, e) ?? [0, 1];
  const tr = range(temp, s, e);
  const dMax = Math.max(dr[1], 1);
  const X = (d) => PAD.left + ((d - d0) / len) * pw;
  const Yd = (v) => PAD.top + (v / dMax) * ph;
  const Yt = tr ? (v) => PAD.top + ph - ((v - tr[0]) / Math.max(tr[1] - tr[0], 0.1)) * ph : null;

  const c = colours(canvas);
  ctx.font = '12px system-ui, sans-serif';
  ctx.lineWidth = 1;
  drawGrid(ctx, c, units, geo, dMax, h);
  const labels = tr ? drawTempRange(ctx, c, units, geo, tr) : [];
  drawColumns(ctx, depth, geo, X, Yd, c.depth);
  if (tr)
    drawColumns(ctx, temp, geo, X, Yt, c.temp);
  const extremes = drawExtremes(ctx, c, units, depth, geo, X, Yd, labels);
  return { geo, extremes, labels };
}
