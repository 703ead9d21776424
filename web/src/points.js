// The track points of a card in flat typed arrays, grown by doubling:
// position as the document prints it, depth in metres and water
// temperature in degrees Celsius (NaN: none), distance along the track in
// metres, and the Web Mercator x and y (0..1) the map draws from.
const FIELDS = { lat: Float64Array, lon: Float64Array, depth: Float32Array, temp: Float32Array, dist: Float64Array, x: Float32Array, y: Float32Array };

export function pointStore() {
  let cap = 4096;
  let n = 0;
  const a = {};
  for (const [k, T] of Object.entries(FIELDS))
    a[k] = new T(cap);
  function grow() {
    cap *= 2;
    for (const [k, T] of Object.entries(FIELDS)) {
      const b = new T(cap);
      b.set(a[k]);
      a[k] = b;
    }
  }
  return {
    get count() {
      return n;
    },
    push(lat, lon, depth, temp, dist) {
      if (n === cap)
        grow();
      a.lat[n] = lat;
      a.lon[n] = lon;
      a.depth[n] = depth;
      a.temp[n] = temp;
      a.dist[n] = dist;
      a.x[n] = (lon + 180) / 360;
      const s = Math.sin((Math.max(-85.0511287798, Math.min(85.0511287798, lat)) * Math.PI) / 180);
      a.y[n] = 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
      n++;
    },
    setTemp(i, t) {
      if (i < n)
        a.temp[i] = t;
    },
    // The arrays (longer than count) and the buffers to transfer.
    finish() {
      return { count: n, arrays: a, buffers: Object.values(a).map((t) => t.buffer) };
    },
  };
}
