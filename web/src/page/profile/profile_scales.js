// The profile's scales: a grid at round steps of the chosen units (depth
// down the left, distance along the foot) in a frame, and the ends of the
// temperature range at the right.
import { depthIn, depthUnit, distanceIn, distanceUnit, tempIn, tempUnit } from '../units.js';
import { fixed } from '../numbers.js';
import { PAD } from './profile_geometry.js';
import { box } from './profile_labels.js';

// Round steps (1, 2 or 5 times a power of ten) that cut `span` into about
// `parts` parts.
export function step(span, parts) {
  const raw = span / Math.max(parts, 1);
  const p = 10 ** Math.floor(Math.log10(raw));
  return [1, 2, 5, 10].map((m) => m * p).find((s) => s >= raw) ?? raw;
}

// The lowest and highest of a[s] to a[e - 1] that have a value, or null
// where none has.
export function range(a, s, e) {
  let lo = Infinity;
  let hi = -Infinity;
  for (let i = s; i < e; i++) {
    const v = a[i];
    if (v < lo)
      lo = v;
    if (v > hi)
      hi = v;
  }
  return lo <= hi ? [lo, hi] : null;
}

// The grid and its figures, depths from 0 to dMax metres, distances over
// the track's length; then the frame. `c`: the page's colours; `h` the
// canvas's height in CSS pixels.
export function drawGrid(ctx, c, units, geo, dMax, h) {
  const { len, pw, ph } = geo;
  const du = depthUnit(units);
  const dSpan = depthIn(units, dMax);
  const dStep = step(dSpan, Math.max(2, Math.floor(ph / 36)));
  ctx.strokeStyle = c.grid;
  ctx.fillStyle = c.ink;
  ctx.textAlign = 'right';
  for (let v = 0; v <= dSpan + 1e-9; v += dStep) {
    const y = Math.round(PAD.top + (v / dSpan) * ph) + 0.5;
    ctx.beginPath();
    ctx.moveTo(PAD.left, y);
    ctx.lineTo(PAD.left + pw, y);
    ctx.stroke();
    if (y < PAD.top + ph - 8 || v === 0)
      ctx.fillText(`${+v.toFixed(6)} ${du}`, PAD.left - 4, y + 4);
  }
  ctx.fillText(`${fixed(dSpan, 1)} ${du}`, PAD.left - 4, PAD.top + ph + 4);
  const xu = distanceUnit(units);
  const xSpan = distanceIn(units, len);
  const xStep = step(xSpan, Math.max(2, Math.floor(pw / 70)));
  ctx.textAlign = 'center';
  for (let v = 0; v <= xSpan + 1e-9; v += xStep) {
    const x = Math.round(PAD.left + (v / xSpan) * pw) + 0.5;
    ctx.beginPath();
    ctx.moveTo(x, PAD.top);
    ctx.lineTo(x, PAD.top + ph);
    ctx.stroke();
    if (x < PAD.left + pw - 56 || v === 0)
      ctx.fillText(`${+v.toFixed(6)}`, x, h - 12);
  }
  ctx.fillText(`${fixed(xSpan, 2)} ${xu}`, PAD.left + pw - 16, h - 12);
  ctx.strokeStyle = c.frame;
  ctx.strokeRect(PAD.left, PAD.top, pw, ph);
}

// The highest and lowest temperature (`tr`, degrees Celsius) at the top
// and the foot of the chart's right side; their boxes, which the other
// labels keep clear of.
export function drawTempRange(ctx, c, units, geo, tr) {
  const { pw, ph } = geo;
  const labels = [];
  ctx.textAlign = 'left';
  ctx.fillStyle = c.temp;
  for (const [v, y] of [[tr[1], PAD.top + 10], [tr[0], PAD.top + ph]]) {
    const text = `${fixed(tempIn(units, v), 1)} ${tempUnit(units)}`;
    ctx.fillText(text, PAD.left + pw + 4, y);
    labels.push({ text, ...box(ctx, text, PAD.left + pw + 4, y, 'left') });
  }
  return labels;
}
