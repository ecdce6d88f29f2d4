// SPDX-License-Identifier: GPL-3.0-or-later
// The web build in a real browser (Debian's chromium through playwright-core),
// against the page served on localhost:
//  - the title, About and the entry screen are the headless twin's pictures,
//    pixel for pixel;
//  - a game of two computer opponents and a human: a rack tile dragged to a
//    square the rules allow (found from the game's record), QUIT, YES, the
//    human enters the hall of fame, NO, Exit;
//  - after a reload the entry is still in the browser's storage, and a
//    stored file is never overwritten by the installed one;
//  - the key codes of the page's keyboard events;
//  - the page's description, and the game's screen named for assistive
//    technology;
//  - on a phone and on a tablet, with taps and the page's own keys only: the
//    title, player entry typed in the name field, a placed tile, QUIT, YES,
//    the hall of fame, the new-game question and Exit, the record sound to
//    the referee; the picture as large as fits, no zoom, scroll or menu on
//    it while the page may be zoomed;
//  - the page installable, starting with no network, a new release taken
//    at the next load with the hall of fame kept, and the data files the
//    program only reads refreshed in storage while those it writes stay;
//  - no error in the browser's console at any moment.
// Arguments: page URL, korvelin-sim, source folder, node_modules folder,
// the page's folder.
// The page's driving is in browser_page.mjs; the checks in
// browser_desktop.mjs, browser_fingers.mjs and browser_releases.mjs, run
// here one after the other with one checker, so that their failures and
// the console's errors are reported together at the end.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { browserOptions, check, chromium, consoleProblems, site, summary } from './browser_page.mjs';
import { desktop } from './browser_desktop.mjs';
import { fingerRoad } from './browser_fingers.mjs';
import { releases } from './browser_releases.mjs';

// The page's folder, served as a release is: its files may change between
// two loads.
function serveFolder(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
    fs.readFile(path.join(folder, name), (error, bytes) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
        'Cache-Control': 'no-cache' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function fingers(work) {
  const folder = fs.mkdtempSync(path.join(work, 'site-'));
  for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(folder, name));
  const server = await serveFolder(folder);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch(browserOptions);
  try {
    await fingerRoad(browser, base, 'phone');
    await fingerRoad(browser, base, 'tablet');
    await releases(base, folder, fs.mkdtempSync(path.join(work, 'phone-profile-')));
  } finally {
    await browser.close();
    server.close();
  }
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-web-'));
  await desktop(work);
  await fingers(work);
  check(consoleProblems.length === 0, `errors in the browser console: ${consoleProblems.join(' | ')}`);
  const status = summary('web');
  if (status === 0) fs.rmSync(work, { recursive: true, force: true });
  return status;
}

process.exitCode = await main();
