// The offline version of the built page (offline_build.mjs): the service
// worker it writes lists the page's files and is named after them and after
// the worker's own code, so that a change of either reaches pages already
// installed. The script is run as the build runs it, from a copy of it
// in tools/ beside a copy of sw.js (which a case changes), on a small
// build folder.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'web');

function offlineBuild(src, out) {
  const p = spawnSync(process.execPath, [join(src, 'tools', 'offline_build.mjs'), out], { encoding: 'utf8' });
  assert.equal(p.status, 0, `offline_build.mjs: ${p.stderr}`);
  const sw = readFileSync(join(out, 'sw.js'), 'utf8');
  const m = /^const VERSION = "([0-9a-f]{16})";\nconst COAST = "([0-9a-f]{16})";\nconst FILES = (\[.*\]);\n/.exec(sw);
  assert.ok(m, `the worker begins with its version, its coast's and files: ${sw.slice(0, 200)}`);
  return { version: m[1], coast: m[2], files: JSON.parse(m[3]), rest: sw.slice(m[0].length) };
}

test('the offline version: a new one for a change of a page file or of the worker, the same otherwise', (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'offline-build-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const src = join(dir, 'src');
  const out = join(dir, 'out');
  mkdirSync(join(src, 'tools'), { recursive: true });
  mkdirSync(join(out, 'icons'), { recursive: true });
  for (const f of ['tools/offline_build.mjs', 'sw.js'])
    copyFileSync(join(web, f), join(src, f));
  const page = { 'index.html': '<!doctype html>\n', 'main.js': 'console.log(1);\n', 'brinecast.wasm': '\0asm', 'cli.mjs': '// runner\n',
    'brinecast.html': '<!doctype html>\n' };
  for (const [f, text] of Object.entries(page))
    writeFileSync(join(out, f), text);

  const first = offlineBuild(src, out);
  assert.deepEqual(first.files, ['brinecast.wasm', 'index.html', 'main.js'],
    'the files listed: the page\'s, not the runner, the worker, the page in one file (all of them again) or a folder');
  assert.equal(first.rest, readFileSync(join(src, 'sw.js'), 'utf8'), 'the worker\'s code follows, as written');

  // Each step changes one thing and says whether the version must change,
  // and the coast's (the close-scale coast's squares, kept apart from the
  // page's files).
  const steps = [
    ['built again, nothing changed', () => {}, false],
    ['the node runner changed (the page never asks for it)', () => appendFileSync(join(out, 'cli.mjs'), '// more\n'), false],
    ['the page in one file changed (the hosted page never asks for it)', () => appendFileSync(join(out, 'brinecast.html'), '<p>\n'), false],
    ['a page file changed', () => appendFileSync(join(out, 'main.js'), 'console.log(2);\n'), true],
    ['a program\'s module changed', () => appendFileSync(join(out, 'brinecast.wasm'), '\x01'), true],
    ['one line of the service worker changed', () => appendFileSync(join(src, 'sw.js'), '// a change of the worker alone\n'), true],
    ['a page file added', () => writeFileSync(join(out, 'style.css'), 'body {}\n'), true],
    ['a square of the coast added', () => writeFileSync(join(out, 'coast', '54_10.bin'), '\x01'), false, true],
    ['a square of the coast changed', () => appendFileSync(join(out, 'coast', '54_10.bin'), '\x02'), false, true],
    ['the coast\'s index changed (a page file)', () => writeFileSync(join(out, 'coast-index.bin'), '\x03'), true, false],
  ];
  let last = first;
  mkdirSync(join(out, 'coast'));
  for (const [what, change, newVersion, newCoast = false] of steps) {
    change();
    const now = offlineBuild(src, out);
    if (newCoast)
      assert.notEqual(now.coast, last.coast, `${what}: a new coast`);
    else
      assert.equal(now.coast, last.coast, `${what}: the same coast`);
    if (newVersion)
      assert.notEqual(now.version, last.version, `${what}: a new version`);
    else
      assert.equal(now.version, last.version, `${what}: the same version`);
    assert.equal(now.rest, readFileSync(join(src, 'sw.js'), 'utf8'), `${what}: the worker's code as written`);
    last = now;
  }
  assert.deepEqual(last.files, ['brinecast.wasm', 'coast-index.bin', 'index.html', 'main.js', 'style.css'],
    'the files listed at the end: not the coast\'s squares');
});
