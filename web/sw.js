// The service worker that keeps the page for use with no network: at
// install it stores every file of the page's folder (the page, its scripts
// and styles, the reader's and both programs' modules, the map's images
// and its coastline) in a cache named after this version, and answers the
// page's requests from there, the network only for what the cache lacks. Map tiles (other
// hosts) are left to the browser. A new version (this file changes with
// any file of the folder: VERSION is a hash of them all) is stored whole
// beside the old one, takes over at once and removes the old cache; the
// page says so. The close-scale coast's squares (coast/) are stored one
// by one as the page first asks for them, in a cache of their own that a
// new version keeps while the coast (COAST, a hash of its squares) is the
// same. VERSION, COAST and FILES are written above this text by
// offline_build.mjs.
const CACHE = `brine-${VERSION}`;
const COAST_CACHE = `brine-coast-${COAST}`;

self.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the server, never from the browser's HTTP cache: a file
    // of the old version must not be stored as the new one.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('brine-') && name !== CACHE && name !== COAST_CACHE)
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (e) => {
  const req = e.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin)
    return;
  if (url.pathname.startsWith(new URL('coast/', self.registration.scope).pathname)) {
    e.respondWith(coastSquare(req));
    return;
  }
  e.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself under any query (?tiles=on) and as its folder.
    const hit = req.mode === 'navigate' || url.pathname.endsWith('/')
      ? await cache.match('index.html')
      : await cache.match(req, { ignoreSearch: true });
    return hit ?? fetch(req);
  })());
});

// A square of the coast: the one kept, else the network's, kept when it
// comes whole.
async function coastSquare(req) {
  const cache = await caches.open(COAST_CACHE);
  const hit = await cache.match(req, { ignoreSearch: true });
  if (hit)
    return hit;
  const r = await fetch(req);
  if (r.ok)
    await cache.put(req, r.clone());
  return r;
}

self.addEventListener('message', (e) => {
  if (e.data === 'version')
    e.source.postMessage({ version: VERSION });
});
