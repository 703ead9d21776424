// The page on board, in Debian's chromium through playwright-core: kept
// for use with no network, installable, replaced by a new version with a
// notice; no host asked before tiles are turned on, the coast drawn
// without them; a phone's screen; the units; night mode; the messages of
// a cut archive and of a network that is down; a file dragged over; two
// files as two layers.
//
//   node onboard.mjs CASE PAGE_DIR FIXGEN BRINECAST KEELREAD DATA_DIR
//
// CASE: offline, install, update, requests, coast, phone, units, night, messages, layers, profile.
// The cases, by subject: onboard_kept.mjs (offline, install, update,
// requests, coast), onboard_profile.mjs, onboard_screen.mjs (phone, units,
// night), onboard_files.mjs (messages, layers); what they share:
// onboard_context.mjs.
import { rmSync } from 'node:fs';
import { serve } from './serve.mjs';
import { kase, pageDir, work, finish, server, setServer } from './onboard_context.mjs';
import { offlineCase, installCase, updateCase, requestsCase, coastCase } from './onboard_kept.mjs';
import { profileCase } from './onboard_profile.mjs';
import { phoneCase, unitsCase, nightCase } from './onboard_screen.mjs';
import { messagesCase, layersCase } from './onboard_files.mjs';

const CASES = { layers: layersCase, offline: offlineCase, install: installCase, update: updateCase, requests: requestsCase, coast: coastCase, phone: phoneCase, units: unitsCase, night: nightCase, messages: messagesCase, profile: profileCase };
setServer(await serve(pageDir));
try {
  await CASES[kase]();
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
finish();
