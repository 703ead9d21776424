// Where a track's points stand on the profile's chart: the chart's box
// inside the canvas, the x of each point (its distance along the track,
// the track's length across the box), and the way back from a pixel
// column, a pointer's place or a step of the arrow keys, to a point.
// `geo` is one track's geometry on the chart as last drawn.

export const PAD = { left: 52, right: 60, top: 14, bottom: 30 };

// The geometry of `track`'s points (`s` to `e`, their distance along in
// `along`, metres from the track's first point, one a point) on a box of
// pw by ph CSS pixels.
export function geometryOf(track, along, pw, ph) {
  const distAt = (i) => along[i - track.start];
  const s = track.start;
  const e = s + track.points;
  const d0 = distAt(s);
  const len = Math.max(distAt(e - 1) - d0, 1);
  return { s, e, d0, len, pw, ph, distAt };
}

// The x of point i on the chart, and its pixel column.
export function xOf(geo, i) {
  return PAD.left + ((geo.distAt(i) - geo.d0) / geo.len) * geo.pw;
}
export const columnOf = (geo, i) => Math.floor(xOf(geo, i) - PAD.left);

// The first point at or after the distance of pixel column c.
export function pointAt(geo, c) {
  const { s, e, d0, len, pw, distAt } = geo;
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
export function nearest(geo, c) {
  const i = pointAt(geo, c);
  if (i === geo.s)
    return i;
  const want = geo.d0 + (c / geo.pw) * geo.len;
  return want - geo.distAt(i - 1) <= geo.distAt(i) - want ? i - 1 : i;
}

// A step of `n` columns to the right (left where negative) from the
// point named (`cursor`, -1 for none): to the first point in the column
// reached, or, where the points are further apart than that, to the next
// point.
export function stepped(geo, cursor, n) {
  if (cursor < 0)
    return geo.s;
  const want = columnOf(geo, cursor) + n;
  let i = pointAt(geo, Math.max(0, Math.min(geo.pw, want)));
  if (n < 0 && columnOf(geo, i) > want)
    i = Math.max(geo.s, Math.min(i, cursor) - 1);
  if (n > 0 && i <= cursor)
    i = Math.min(geo.e - 1, cursor + 1);
  return i;
}
