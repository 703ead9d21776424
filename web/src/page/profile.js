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
import { DEFAULT_UNITS, depthIn, depthUnit, distanceIn, distanceUnit, depthText, tempText, tempIn, tempUnit, ddmText } from './units.js';
import { fixed } from './numbers.js';
import { trackDistances } from './along.js';

export const PAD = { left: 52, right: 60, top: 14, bottom: 30 };

// Round steps (1, 2 or 5 times a power of ten) that cut `span` into about
// `parts` parts.
export function step(span, parts) {
  const raw = span / Math.max(parts, 1);
  const p = 10 ** Math.floor(Math.log10(raw));
  return [1, 2, 5, 10].map((m) => m * p).find((s) => s >= raw) ?? raw;
}

// The box a text takes, drawn at (x, y) (its baseline) with `align`.
function box(ctx, text, x, y, align) {
  const m = ctx.measureText(text);
  const w = m.width;
  const up = m.actualBoundingBoxAscent ?? 10;
  const down = m.actualBoundingBoxDescent ?? 3;
  const x0 = align === 'right' ? x - w : align === 'center' ? x - w / 2 : x;
  return { x0, y0: y - up, x1: x0 + w, y1: y + down };
}

function meets(a, b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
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
  let cursor = -1; // the point the cursor names (an index into the arrays)
  let geo = null;
  let decimals = 7;
  let extremes = null;
  let labels = [];
  // The chart as last drawn, without the cursor.
  const kept = document.createElement('canvas');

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
    geo = { s, e, d0, len, pw, ph };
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
    labels = [];
    if (tr) {
      ctx.textAlign = 'left';
      ctx.fillStyle = c.temp;
      for (const [v, y] of [[tr[1], PAD.top + 10], [tr[0], PAD.top + ph]]) {
        const text = `${fixed(tempIn(units, v), 1)} ${tempUnit(units)}`;
        ctx.fillText(text, PAD.left + pw + 4, y);
        labels.push({ text, ...box(ctx, text, PAD.left + pw + 4, y, 'left') });
      }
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
      const marks = [[hi, 'deepest'], [lo, 'shallowest']].map(([i, label]) => ({ i, label, x: X(distAt(i)), y: Yd(depth[i]) }));
      for (const m of marks) {
        ctx.beginPath();
        ctx.arc(m.x, m.y, 3.5, 0, 2 * Math.PI);
        ctx.fill();
      }
      // Each label beside its mark, at the first place (below or above,
      // to the right or the left, then further off) that stays inside the
      // chart and clear of the labels already placed and of the other
      // mark.
      const inner = { x0: PAD.left + 1, y0: PAD.top + 1, x1: PAD.left + pw - 1, y1: PAD.top + ph - 1 };
      for (const m of marks) {
        const text = `${m.label} ${depthText(units, depth[m.i])}`;
        const other = marks.find((n) => n !== m);
        const dot = { x0: other.x - 4, y0: other.y - 4, x1: other.x + 4, y1: other.y + 4 };
        let chosen = null;
        for (const off of [0, 14, 28, 42, 56, 70, 84, 98]) {
          for (const [dy, align] of [[14, 'left'], [14, 'right'], [-6, 'left'], [-6, 'right']]) {
            const y = m.y + dy + Math.sign(dy) * off;
            const b = box(ctx, text, m.x + (align === 'left' ? 6 : -6), y, align);
            if (b.x0 < inner.x0 || b.x1 > inner.x1 || b.y0 < inner.y0 || b.y1 > inner.y1)
              continue;
            if (labels.some((l) => meets(l, b)) || meets(dot, b))
              continue;
            chosen = { y, align, b };
            break;
          }
          if (chosen)
            break;
        }
        if (!chosen)
          continue; // no room: the mark stands alone
        ctx.textAlign = chosen.align;
        ctx.fillText(text, m.x + (chosen.align === 'left' ? 6 : -6), chosen.y);
        labels.push({ text, ...chosen.b });
      }
    }
    kept.width = canvas.width;
    kept.height = canvas.height;
    // (A chart not on the screen, as on a page with its profile folded
    // away, has no pixels to keep.)
    if (canvas.width && canvas.height)
      kept.getContext('2d').drawImage(canvas, 0, 0);
    drawCursor(false);
  }

  // The kept chart with the cursor's line over it, at its point.
  function drawCursor(restore = true) {
    if (!geo || cursor < 0)
      return;
    const ctx = canvas.getContext('2d');
    if (restore && kept.width && kept.height) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(kept, 0, 0);
      ctx.restore();
    }
    const x = Math.round(xOf(cursor)) + 0.5;
    ctx.save();
    ctx.strokeStyle = colours(canvas).ink;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(x, PAD.top);
    ctx.lineTo(x, PAD.top + geo.ph);
    ctx.stroke();
    ctx.restore();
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

  // The x of point i on the chart, and its pixel column.
  function xOf(i) {
    return PAD.left + ((distAt(i) - geo.d0) / geo.len) * geo.pw;
  }
  const columnOf = (i) => Math.floor(xOf(i) - PAD.left);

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

  // The point nearest to the distance of column c (x from the chart's
  // left edge).
  function nearest(c) {
    const i = pointAt(c);
    if (i === geo.s)
      return i;
    const want = geo.d0 + (c / geo.pw) * geo.len;
    return want - distAt(i - 1) <= distAt(i) - want ? i - 1 : i;
  }

  // A step of `n` columns to the right (left where negative) from the
  // point named: to the first point in the column reached, or, where the
  // points are further apart than that, to the next point.
  function stepped(n) {
    if (cursor < 0)
      return geo.s;
    const want = columnOf(cursor) + n;
    let i = pointAt(Math.max(0, Math.min(geo.pw, want)));
    if (n < 0 && columnOf(i) > want)
      i = Math.max(geo.s, Math.min(i, cursor) - 1);
    if (n > 0 && i <= cursor)
      i = Math.min(geo.e - 1, cursor + 1);
    return i;
  }

  // Names point i: the map's mark first (which measures the page), then
  // the readout and the cursor's line.
  function pick(i) {
    if (!geo)
      return;
    cursor = Math.max(geo.s, Math.min(geo.e - 1, i));
    onPoint(pts.lat[cursor], pts.lon[cursor]);
    const d = pts.depth[cursor];
    const t = pts.temp[cursor];
    readout.textContent = `${fixed(distanceIn(units, distAt(cursor) - geo.d0), 2)} ${distanceUnit(units)} along: depth ${depthText(units, d)}` +
      `${Number.isNaN(t) ? '' : `, water ${tempText(units, t)}`}, at ${fixed(pts.lat[cursor], decimals)}, ${fixed(pts.lon[cursor], decimals)}`;
    if (ddmOut)
      ddmOut.textContent = ddmText(pts.lat[cursor], pts.lon[cursor]);
    drawCursor();
  }

  // A pointer moving faster than the screen draws is answered once a
  // frame, at its last place.
  let pointerAt = null;
  canvas.addEventListener('pointermove', (ev) => {
    if (!geo)
      return;
    if (pointerAt === null)
      requestAnimationFrame(() => {
        const c = pointerAt;
        pointerAt = null;
        if (geo)
          pick(nearest(Math.max(0, Math.min(geo.pw, c))));
      });
    pointerAt = ev.offsetX - PAD.left;
  });
  canvas.addEventListener('keydown', (ev) => {
    if (!geo)
      return;
    const step = ev.shiftKey ? 20 : 1;
    if (ev.key === 'ArrowRight' || ev.key === 'ArrowLeft') {
      pick(stepped(ev.key === 'ArrowRight' ? step : -step));
      ev.preventDefault();
    } else if (ev.key === 'Home' || ev.key === 'End') {
      pick(ev.key === 'Home' ? geo.s : geo.e - 1);
      ev.preventDefault();
    }
  });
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
      return geo && cursor >= 0 ? { point: cursor, x: Math.round(xOf(cursor)) + 0.5 } : null;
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
