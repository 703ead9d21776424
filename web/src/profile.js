// The depth profile of one track: depth (downwards) and water temperature
// against the distance along the track, drawn on a canvas one pixel column
// at a time (the deepest and shallowest point of each column). Pointing at
// it, or the arrow keys when it has the focus, picks the point whose
// values the readout shows and the map marks.
import { fixed } from './numbers.js';
import { trackDistances } from './along.js';

const DEPTH = '#1f5fa8';
const TEMP = '#c0392b';
const PAD = { left: 48, right: 60, top: 12, bottom: 30 };

export function createProfile(canvas, readout, onPoint) {
  let pts = null;
  let track = null;
  let along = null; // metres from the track's first point, one a point
  const distAt = (i) => along[i - track.start];
  let cursor = -1; // pixel column
  let geo = null;
  let decimals = 7;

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

    ctx.font = '12px system-ui, sans-serif';
    ctx.fillStyle = '#222';
    ctx.strokeStyle = '#bbb';
    ctx.lineWidth = 1;
    ctx.strokeRect(PAD.left, PAD.top, pw, ph);
    ctx.textAlign = 'right';
    ctx.fillText('0 m', PAD.left - 4, PAD.top + 10);
    ctx.fillText(`${dMax.toFixed(1)} m`, PAD.left - 4, PAD.top + ph);
    ctx.textAlign = 'center';
    ctx.fillText('0 km', PAD.left, h - 10);
    ctx.fillText(`${(len / 1000).toFixed(2)} km`, PAD.left + pw, h - 10);
    if (tr) {
      ctx.textAlign = 'left';
      ctx.fillStyle = TEMP;
      ctx.fillText(`${tr[1].toFixed(1)} °C`, PAD.left + pw + 4, PAD.top + 10);
      ctx.fillText(`${tr[0].toFixed(1)} °C`, PAD.left + pw + 4, PAD.top + ph);
    }
    column(ctx, depth, X, Yd, DEPTH);
    if (tr)
      column(ctx, temp, X, Yt, TEMP);
    if (cursor >= 0) {
      ctx.strokeStyle = '#000';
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
    readout.textContent = `${((distAt(i) - geo.d0) / 1000).toFixed(2)} km along: depth ${Number.isNaN(d) ? 'none' : `${d.toFixed(2)} m`}` +
      `${Number.isNaN(t) ? '' : `, water ${fixed(t, 1)} °C`}, at ${fixed(pts.lat[i], decimals)}, ${fixed(pts.lon[i], decimals)}`;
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
    // `places`: the decimals of the positions in the document read.
    show(points, t, places) {
      pts = points;
      decimals = places;
      track = t;
      along = t ? trackDistances(points.lat, points.lon, t) : null;
      cursor = -1;
      readout.textContent = t && t.points ? 'Point at the profile, or use the arrow keys, to see a point on the map.' : 'This track has no points.';
      draw();
      onPoint(null);
    },
  };
}
