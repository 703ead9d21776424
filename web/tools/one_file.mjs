// Writes the page as one HTML file that opens from the disk (a file://
// address, by a double click) as well as from any host:
//   node one_file.mjs PAGE_DIR OUT.html
// PAGE_DIR is the built page (build.mjs, with the three .wasm modules).
// The file holds the page's own files unchanged: the same main.js and
// worker.js, the same programs' modules, so that it converts exactly as
// the hosted page does. What a page opened from the disk cannot do is done
// inside the file instead:
//   - main.js and main.css are written into the page (a browser runs no
//     module script that a file:// page names, and Leaflet's images in the
//     style sheet become data: addresses);
//   - every other file the page or its worker fetches by name (the coast,
//     the programs' modules) is carried base64 in a <script> element of
//     its own type, which the browser neither runs nor shows, and the
//     page's fetch answers those names from there (a small script before
//     main.js);
//   - the worker, which a browser will not start from a file:// address,
//     is started from a blob: address made of worker.js with the modules'
//     bytes and the same answer to fetch before it.
// Left out: the full-resolution coast (below), the service worker and the manifest (no browser lets a page
// opened from the disk be kept or installed; the footer says so), and the
// node runner. The licences of the bundled libraries (main.js.LEGAL.txt)
// head the file in a comment.
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';

const [dir, out] = process.argv.slice(2);
if (!dir || !out) {
  console.error('usage: node one_file.mjs PAGE_DIR OUT.html');
  process.exit(2);
}

// Files of the page that are written into the file's text, or that it has
// no use for; every other file (below PAGE_DIR too) is carried as data.
const WRITTEN_IN = new Set(['index.html', 'main.js', 'main.css', 'main.js.LEGAL.txt', 'worker.js', 'sw.js', 'cli.mjs',
  'manifest.webmanifest', 'brinecast.html']);
const read = (name) => readFileSync(join(dir, name));
const text = (name) => read(name).toString('utf8');

// Replaces `what` in `s` once, and stops the build where it is not there
// (index.html changed): a one-file page that silently lost a part would
// still open.
function once(s, what, by) {
  const at = typeof what === 'string' ? s.indexOf(what) : s.search(what);
  if (at < 0)
    throw new Error(`one_file.mjs: ${what} is not in the page any more`);
  return s.replace(what, () => by);
}

// Text inside a <script> element ends at the first "</script": in the
// page's scripts that can only stand in a string, a regular expression or
// a comment, where "<\/script" means the same.
const inScript = (s) => s.replace(/<\/(script)/gi, '<\\/$1');

function filesBelow(d) {
  return readdirSync(d).flatMap((f) => {
    const p = join(d, f);
    return statSync(p).isDirectory() ? filesBelow(p) : [relative(dir, p)];
  });
}
// The full-resolution coast's squares (7 MiB, fetched square by square
// from a host) stay out too, with their index: a page opened from the
// disk draws Natural Earth's coast at every scale.
const carried = filesBelow(dir).filter((f) => !WRITTEN_IN.has(f) && f !== 'coast-index.bin' && !f.startsWith('coast/')).sort();

// The style sheet's images as data: addresses.
const TYPES = { png: 'image/png', svg: 'image/svg+xml' };
const css = text('main.css').replace(/url\(("?)([\w.-]+\.(png|svg))\1\)/g, (m, q, name, ext) =>
  carried.includes(name) ? `url("data:${TYPES[ext]};base64,${read(name).toString('base64')}")` : m);

// Before main.js: fetch answers the carried files' names, and `new
// Worker('worker.js')` starts the worker carried in the page. Each file's
// bytes are decoded when asked for.
function pageSide(workerSideSource) {
  const carried = (name) => document.getElementById(`brine-file:${name}`);
  const bytes = (b64) => {
    const s = atob(b64);
    const a = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++)
      a[i] = s.charCodeAt(i);
    return a;
  };
  const fetched = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const el = typeof input === 'string' && carried(input);
    if (!el)
      return fetched(input, init);
    return Promise.resolve(new Response(bytes(el.textContent), { headers: { 'Content-Type': el.dataset.type } }));
  };
  const PageWorker = window.Worker;
  let url = null;
  const workerUrl = () => {
    const modules = {};
    for (const el of document.querySelectorAll('script[data-worker]'))
      modules[el.id.slice('brine-file:'.length)] = { type: el.dataset.type, b64: el.textContent };
    const source = `(${workerSideSource})(${JSON.stringify(modules)});\n${document.getElementById('brine-worker').textContent}`;
    return URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  };
  window.Worker = class extends PageWorker {
    constructor(u, options) {
      super(u === 'worker.js' ? (url ??= workerUrl()) : u, options);
    }
  };
}

// At the head of the worker: fetch answers the programs' modules' names.
function workerSide(modules) {
  const fetched = self.fetch.bind(self);
  self.fetch = (input, init) => {
    const m = typeof input === 'string' && modules[input];
    if (!m)
      return fetched(input, init);
    const s = atob(m.b64);
    const a = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++)
      a[i] = s.charCodeAt(i);
    return Promise.resolve(new Response(a, { headers: { 'Content-Type': m.type } }));
  };
}

const TYPE_OF = (f) => (f.endsWith('.wasm') ? 'application/wasm' : f.endsWith('.png') ? 'image/png' : 'application/octet-stream');
const islands = carried.map((f) =>
  `<script type="application/octet-stream" id="brine-file:${f}" data-type="${TYPE_OF(f)}"${f.endsWith('.wasm') ? ' data-worker' : ''}>` +
  `${read(f).toString('base64')}</script>`);

let html = text('index.html');
html = once(html, '<link rel="manifest" href="manifest.webmanifest">\n', '');
html = html.replace(/href="(icon-\d+\.png)"/g, (m, name) => `href="data:image/png;base64,${read(name).toString('base64')}"`);
html = once(html, '<link rel="stylesheet" href="main.css">', `<style>\n${css.replace(/<\/(style)/gi, '<\\/$1')}</style>`);
html = once(html, '<script type="module" src="main.js"></script>',
  `<script>(${pageSide})(${JSON.stringify(workerSide.toString())});</script>\n` +
  `<script type="module">\n${inScript(text('main.js'))}</script>`);
// The notice for the folder's index.html opened from the disk is not for
// this file, which runs there.
html = once(html, /<p id="from-disk"[^]*?<\/script>\n/, '');
html = once(html, 'The page works with no network once it has been opened here (install it as an app: see the browser\'s menu).',
  'This page is one file: it works from the disk, with no network and no web server.');
html = once(html, '<p id="kept"></p>', '<p id="kept">This page is one file, opened as it is: it needs no network and no web server. ' +
  'No browser keeps or installs a page opened from the disk as an app; keep the file itself (copy it to a phone or a ' +
  'laptop as any file). The full-resolution coast of the hosted page is not in it: the map draws Natural Earth\'s ' +
  'coast (at 1:10 million) at every scale.</p>');
html = once(html, 'To host it, copy this folder to any web server; it needs no server code.',
  'The page is this one file: copy it anywhere and open it.');
html = once(html, '</body>', `<script type="text/plain" id="brine-worker">\n${inScript(text('worker.js'))}</script>\n${islands.join('\n')}\n</body>`);
const legal = text('main.js.LEGAL.txt').replace(/--/g, '- -');
html = once(html, '<!doctype html>\n', `<!doctype html>\n<!--\n${legal}-->\n`);
writeFileSync(out, html);
