// The README's pictures of the page: the sample archive opened, tiles off
// (Natural Earth's coast, as offline), on a laptop's screen (1366 x 768)
// with the profile pointed at, and on a phone's (390 x 844) with a waypoint chosen
// from the list.
//   node tests/page/screenshot.mjs PAGE_DIR ARCHIVE.FSH OUT.png [PHONE_OUT.png]
import { createRequire } from 'node:module';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, '..', '..', 'web') + '/')('playwright-core');
const [pageDir, archive, out, phoneOut] = process.argv.slice(2);
const server = await serve(pageDir);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
// A laptop's window: the map and the profile fill it under the bar.
const page = await browser.newPage({ viewport: { width: 1366, height: 768 }, timezoneId: 'Europe/Berlin' });
await page.goto(server.url);
await page.setInputFiles('#file', archive);
await page.waitForSelector('body[data-state=shown]');
await page.waitForTimeout(500);
const box = await page.locator('#profile').boundingBox();
await page.locator('#profile').hover({ position: { x: box.width * 0.62, y: box.height / 2 } });
await page.waitForTimeout(200);
await page.screenshot({ path: out });
if (phoneOut) {
  const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true, timezoneId: 'Europe/Berlin' });
  await phone.goto(server.url);
  await phone.selectOption('#unit-depth', 'ft');
  await phone.selectOption('#unit-distance', 'nm');
  await phone.setInputFiles('#file', archive);
  await phone.waitForSelector('body[data-state=shown]');
  await phone.click('#waypoints-box summary');
  await phone.click('#waypoints button >> nth=2');
  await phone.waitForTimeout(500);
  await phone.screenshot({ path: phoneOut });
}
await browser.close();
server.close();
