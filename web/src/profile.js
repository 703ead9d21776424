// The depth profile of one track: depth (downwards) and water temperature
// against the distance along the track, drawn on a canvas one pixel column
// at a time (the deepest and shallowest point of each column). Pointing at
// it, or the arrow keys when it has the focus, picks the point whose
// values the readout shows and the map marks. A grid at round steps of
// the chosen units, and the deepest and shallowest points marked with
// their depths. The distance along is along.js's; values are printed as
// the documents print them.
import { DEFAULT_UNITS, depthIn, depthUnit, distanceIn, distanceUnit, depthText, tempText, tempIn, tempUnit, ddmText } from './units.js';
import { fixed } from './numbers.js';
import { trackDistances } from './along.js';

const PAD = { left: 52, right: 60, top: 14, bottom: 30 };

// Round steps (1, 2 or 5 times a power of ten) that cut `span` into about
// `parts` parts.
export function step(span, parts) {
  const raw = span / Math.max(parts, 1);
  const p = 10 ** Math.floor(Math.log10(raw));
  return [1, 2, 5, 10].map((m) => m * p).find((s) => s >= raw) ?? raw;
}

function colours(canvas) {
  const cs = getComputedStyle(canvas);
  const v = (name, dflt) => cs.getPropertyValue(name).trim() || dflt;
  return { ink: v('--ink', '#222'), grid: v('--grid', '#ddd'), frame: v('--frame', '#bbb'), depth: v('--depth', '#1f5fa8'), temp: v('--temp', '#c0392b') };
}

export function createProfile(canvas, readout, onPoint, ddmOut = null) {
  let units = DEFAULT_UNITS;
  let pts = null;
  let track = null;
  let along = null; // metres from the track's first point, one a point
  const distAt = (i) => along[i - track.start];
  let cursor = -1; // pixel column
  let geo = null;
  let decimals = 7;
  let extremes = null;

  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const w = canvas.clientWidth;
    const h = canvas.clientHeight;
    canvas.width = Math.round(w * dpr);
    canvas.height = Math.round(h * dpr);
    const ctx = canvas.getContext('2d');
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    return { ctx, w, h, pw: Math.max(1, w - PAD.left - PAD.right), ph: Math.max(1, h - PAD.top - PAD.bottom) };
  }

  function range(a, s, e) {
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

  function draw() {
    const { ctx, w, h, pw, ph } = layout();
    ctx.clearRect(0, 0, w, h);
    if (!track || track.points === 0) {
      geo = null;
      return;
    }
    const { depth, temp } = pts;
    const s = track.start;
    const e = s + track.points;
    const d0 = distAt(s);
    const len = Math.max(distAt(e - 1) - d0, 1);
    const dr = range(depth, s, e) ?? [0, 1];
    const tr = range(temp, s, e);
    const dMax = Math.max(dr[1], 1);
    geo = { s, e, d0, len, pw };
    const X = (d) => PAD.left + ((d - d0) / len) * pw;
    const Yd = (v) => PAD.top + (v / dMax) * ph;
    const Yt = tr ? (v) => PAD.top + ph - ((v - tr[0]) / Math.max(tr[1] - tr[0], 0.1)) * ph : null;

    const c = colours(canvas);
    ctx.font = '12px system-ui, sans-serif';
    ctx.lineWidth = 1;
    // The grid: depth down the left in the chosen unit, distance along
    // the foot.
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
    if (tr) {
      ctx.textAlign = 'left';
      ctx.fillStyle = c.temp;
      ctx.fillText(`${fixed(tempIn(units, tr[1]), 1)} ${tempUnit(units)}`, PAD.left + pw + 4, PAD.top + 10);
      ctx.fillText(`${fixed(tempIn(units, tr[0]), 1)} ${tempUnit(units)}`, PAD.left + pw + 4, PAD.top + ph);
    }
    column(ctx, depth, X, Yd, c.depth);
    if (tr)
      column(ctx, temp, X, Yt, c.temp);
    // The extremes: the first deepest and first shallowest point.
    extremes = null;
    if (range(depth, s, e)) {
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
      extremes = { shallowest: lo, deepest: hi };
      ctx.fillStyle = c.ink;
      for (const [i, label, below] of [[hi, 'deepest', false], [lo, 'shallowest', true]]) {
        const x = X(distAt(i));
        const y = Yd(depth[i]);
        ctx.beginPath();
        ctx.arc(x, y, 3.5, 0, 2 * Math.PI);
        ctx.fill();
        ctx.textAlign = x > PAD.left + pw * 0.7 ? 'right' : 'left';
        const ty = below ? Math.min(y + 14, PAD.top + ph - 2) : Math.max(y - 6, PAD.top + 10);
        ctx.fillText(`${label} ${depthText(units, depth[i])}`, x + (ctx.textAlign === 'left' ? 5 : -5), ty);
      }
    }
    if (cursor >= 0) {
      ctx.strokeStyle = c.ink;
      ctx.beginPath();
      ctx.moveTo(PAD.left + cursor + 0.5, PAD.top);
      ctx.lineTo(PAD.left + cursor + 0.5, PAD.top + ph);
      ctx.stroke();
    }
  }

  // One line through each pixel column's extremes; a point without a value
  // breaks the line.
  function column(ctx, a, X, Y, colour) {
    const { s, e } = geo;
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

  // The first point at or after the distance of pixel column c.
  function pointAt(c) {
    const { s, e, d0, len, pw } = geo;
    const want = d0 + (c / pw) * len;
    let a = s;
    let b = e - 1;
    while (a < b) {
      const m = (a + b) >> 1;
      if (distAt(m) < want)
        a = m + 1;
      else
        b = m;
    }
    return a;
  }

  function pick(c) {
    if (!geo)
      return;
    cursor = Math.max(0, Math.min(geo.pw, c));
    const i = pointAt(cursor);
    const d = pts.depth[i];
    const t = pts.temp[i];
    readout.textContent = `${fixed(distanceIn(units, distAt(i) - geo.d0), 2)} ${distanceUnit(units)} along: depth ${depthText(units, d)}` +
      `${Number.isNaN(t) ? '' : `, water ${tempText(units, t)}`}, at ${fixed(pts.lat[i], decimals)}, ${fixed(pts.lon[i], decimals)}`;
    if (ddmOut)
      ddmOut.textContent = ddmText(pts.lat[i], pts.lon[i]);
    draw();
    onPoint(pts.lat[i], pts.lon[i]);
  }

  canvas.addEventListener('pointermove', (ev) => pick(ev.offsetX - PAD.left));
  canvas.addEventListener('keydown', (ev) => {
    const step = ev.shiftKey ? 20 : 1;
    if (ev.key === 'ArrowRight' || ev.key === 'ArrowLeft') {
      pick((cursor < 0 ? 0 : cursor) + (ev.key === 'ArrowRight' ? step : -step));
      ev.preventDefault();
    } else if (ev.key === 'Home' || ev.key === 'End') {
      pick(ev.key === 'Home' ? 0 : Infinity);
      ev.preventDefault();
    }
  });
  new ResizeObserver(() => draw()).observe(canvas);

  return {
    setUnits(u) {
      units = u;
      if (geo && cursor >= 0)
        pick(cursor);
      else
        draw();
    },
    redraw: () => draw(),
    // The points marked as the deepest and shallowest (indexes into the
    // arrays), for scripts that check them.
    get extremes() {
      return extremes;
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
      readout.textContent = t && t.points ? 'Point at the profile, or use the arrow keys, to see a point on the map.' : 'This track has no points.';
      draw();
      onPoint(null);
    },
  };
}
