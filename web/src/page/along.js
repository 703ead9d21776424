// Distance along each track, for the profile's axis: each leg measured as
// a great circle on the sphere whose minute of arc is a nautical mile (as
// brinecast's CSV listing measures legs), none across the break between
// two segments. An ADM file's documents carry no distances at all; the
// profile measures its track the same way.
const RADIUS = (1852 * 60 * 180) / Math.PI; // metres
const RAD = Math.PI / 180;

function leg(lat1, lon1, lat2, lon2) {
  const a = Math.sin(((lat2 - lat1) * RAD) / 2) ** 2 +
    Math.cos(lat1 * RAD) * Math.cos(lat2 * RAD) * Math.sin(((lon2 - lon1) * RAD) / 2) ** 2;
  return 2 * RADIUS * Math.asin(Math.min(1, Math.sqrt(a)));
}

// The distance in metres of each point of `track` ({ start, points,
// segments } over the arrays `lat` and `lon`) from its first point: entry
// k for the track's point k.
export function trackDistances(lat, lon, track) {
  const dist = new Float32Array(track.points);
  const breaks = new Set(track.segments);
  let along = 0;
  for (let k = 1; k < track.points; k++) {
    const i = track.start + k;
    if (!breaks.has(i))
      along += leg(lat[i - 1], lon[i - 1], lat[i], lon[i]);
    dist[k] = along;
  }
  return dist;
}
