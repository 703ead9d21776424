// The deepest and the shallowest point of the profile: each marked with a
// dot on the depth line, and its depth beside it where there is room.
import { depthText } from '../units.js';
import { PAD } from './profile_geometry.js';
import { range } from './profile_scales.js';
import { placeBeside } from './profile_labels.js';

// The first deepest and first shallowest of depth[s] to depth[e - 1]
// that have a value (indexes into the arrays), or null where none has.
function extremesOf(depth, s, e) {
  if (!range(depth, s, e))
    return null;
  let lo = -1;
  let hi = -1;
  for (let i = s; i < e; i++) {
    const v = depth[i];
    if (Number.isNaN(v))
      continue;
    if (lo < 0 || v < depth[lo])
      lo = i;
    if (hi < 0 || v > depth[hi])
      hi = i;
  }
  return { shallowest: lo, deepest: hi };
}

// Marks the extremes (X, Yd: a distance's x, a depth's y) and places
// their labels clear of `labels`, which it adds them to; the extremes.
export function drawExtremes(ctx, c, units, depth, geo, X, Yd, labels) {
  const extremes = extremesOf(depth, geo.s, geo.e);
  if (!extremes)
    return null;
  const { shallowest: lo, deepest: hi } = extremes;
  const { pw, ph, distAt } = geo;
  ctx.fillStyle = c.ink;
  const marks = [[hi, 'deepest'], [lo, 'shallowest']].map(([i, label]) => ({ i, label, x: X(distAt(i)), y: Yd(depth[i]) }));
  for (const m of marks) {
    ctx.beginPath();
    ctx.arc(m.x, m.y, 3.5, 0, 2 * Math.PI);
    ctx.fill();
  }
  const inner = { x0: PAD.left + 1, y0: PAD.top + 1, x1: PAD.left + pw - 1, y1: PAD.top + ph - 1 };
  for (const m of marks) {
    const text = `${m.label} ${depthText(units, depth[m.i])}`;
    const other = marks.find((n) => n !== m);
    const dot = { x0: other.x - 4, y0: other.y - 4, x1: other.x + 4, y1: other.y + 4 };
    const chosen = placeBeside(ctx, text, m, inner, labels, dot);
    if (!chosen)
      continue; // no room: the mark stands alone
    ctx.textAlign = chosen.align;
    ctx.fillText(text, m.x + (chosen.align === 'left' ? 6 : -6), chosen.y);
    labels.push({ text, ...chosen.b });
  }
  return extremes;
}
