// The README's picture of the page: the sample archive opened, the
// profile pointed at, tiles off (a plain background, as offline).
//   node web/test/screenshot.mjs PAGE_DIR ARCHIVE.FSH OUT.png
import { createRequire } from 'node:module';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, '..') + '/')('playwright-core');
const [pageDir, archive, out] = process.argv.slice(2);
const server = await serve(pageDir);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
const page = await browser.newPage({ viewport: { width: 1200, height: 860 } });
await page.goto(`${server.url}?tiles=off`);
await page.setInputFiles('#file', archive);
await page.waitForSelector('body[data-state=shown]');
const box = await page.locator('#profile').boundingBox();
await page.locator('#profile').hover({ position: { x: box.width * 0.62, y: box.height / 2 } });
await page.waitForTimeout(200);
await page.screenshot({ path: out, fullPage: true });
await browser.close();
server.close();
