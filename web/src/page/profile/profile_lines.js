// The profile's lines, drawn one pixel column at a time: a million
// points on a chart some hundreds of pixels wide are as many strokes as
// it has columns.
import { PAD } from './profile_geometry.js';

// One line through each pixel column's extremes of a[geo.s] to
// a[geo.e - 1] (X: a distance's x, Y: a value's y); a point without a
// value breaks the line.
export function drawColumns(ctx, a, geo, X, Y, colour) {
  const { s, e, distAt } = geo;
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  let col = -1;
  let lo = 0;
  let hi = 0;
  let open = false;
  const flush = () => {
    if (col < 0)
      return;
    const x = PAD.left + col + 0.5;
    if (open)
      ctx.lineTo(x, Y(lo));
    else
      ctx.moveTo(x, Y(lo));
    ctx.lineTo(x, Y(hi));
    open = true;
  };
  for (let i = s; i < e; i++) {
    const v = a[i];
    if (Number.isNaN(v)) {
      flush();
      col = -1;
      open = false;
      continue;
    }
    const c = Math.floor(X(distAt(i)) - PAD.left);
    if (c !== col) {
      flush();
      col = c;
      lo = hi = v;
    } else {
      lo = Math.min(lo, v);
      hi = Math.max(hi, v);
    }
  }
  flush();
  ctx.stroke();
}
