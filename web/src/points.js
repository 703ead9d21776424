// The track points of a card in flat typed arrays: position as the
// document prints it, depth in metres and water temperature in degrees
// Celsius (NaN: none), distance along the track in metres. 28 bytes a
// point. Room is made once for as many points as the file can hold
// (`capacity`, from its size), so the arrays are not copied as they fill;
// a card whose segment blocks serve several tracks can write more, and
// then they grow by doubling.
const FIELDS = { lat: Float64Array, lon: Float64Array, depth: Float32Array, temp: Float32Array, dist: Float32Array };

export function pointStore(capacity = 4096) {
  let cap = Math.max(16, capacity);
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
      n++;
    },
    setTemp(i, t) {
      if (i < n)
        a.temp[i] = t;
    },
    // The arrays (possibly longer than count) and the buffers to transfer.
    finish() {
      return { count: n, arrays: a, buffers: Object.values(a).map((t) => t.buffer) };
    },
  };
}
