// What each track of a card amounts to, from the track points the reader
// hands the page (reader.js: positions in degrees, depth in metres and
// water temperature in degrees Celsius, NaN where a point has none) and
// the distance along the track (along.js, the legs as brinecast's CSV
// listing measures them): its point count, its length, the least,
// greatest and mean depth of the points that have one, and the range of
// water temperature. The card's figures are those of all its tracks
// together. Pure: the page formats them in the chosen units.
import { trackDistances } from './along.js';

// `along`: the distance of each of the track's points from its first, in
// metres (entry k for point k), where the caller has it already.
export function trackStats(a, t, along = t.points ? trackDistances(a.lat, a.lon, t) : null) {
  const s = t.start;
  const e = t.start + t.points;
  let dMin = Infinity;
  let dMax = -Infinity;
  let dSum = 0;
  let dN = 0;
  let tMin = Infinity;
  let tMax = -Infinity;
  for (let i = s; i < e; i++) {
    const d = a.depth[i];
    if (!Number.isNaN(d)) {
      if (d < dMin)
        dMin = d;
      if (d > dMax)
        dMax = d;
      dSum += d;
      dN++;
    }
    const w = a.temp[i];
    if (!Number.isNaN(w)) {
      if (w < tMin)
        tMin = w;
      if (w > tMax)
        tMax = w;
    }
  }
  return {
    points: t.points,
    // Distance along starts at 0 with each track: the last is its length.
    length: t.points ? along[t.points - 1] : 0,
    depth: dN ? { min: dMin, max: dMax, mean: dSum / dN, sum: dSum, n: dN } : null,
    temp: tMin <= tMax ? { min: tMin, max: tMax } : null,
  };
}

export function cardStats(a, tracks) {
  const each = tracks.map((t) => trackStats(a, t));
  const all = { points: 0, length: 0, depth: null, temp: null };
  for (const s of each) {
    all.points += s.points;
    all.length += s.length;
    if (s.depth) {
      const d = all.depth ?? { min: Infinity, max: -Infinity, sum: 0, n: 0 };
      d.min = Math.min(d.min, s.depth.min);
      d.max = Math.max(d.max, s.depth.max);
      d.sum += s.depth.sum;
      d.n += s.depth.n;
      d.mean = d.sum / d.n;
      all.depth = d;
    }
    if (s.temp)
      all.temp = { min: Math.min(all.temp?.min ?? Infinity, s.temp.min), max: Math.max(all.temp?.max ?? -Infinity, s.temp.max) };
  }
  return { tracks: each, card: all };
}
