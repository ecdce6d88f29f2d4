// SPDX-License-Identifier: GPL-3.0-or-later
// The service worker in Debian's chromium (playwright-core), the built page
// served on loopback beside the room page, as the rooms' server serves them:
//  - a new release served while the worker of the one before still holds
//    the site: the room page (/r/CODE) runs the new release's room
//    scripts, shared.js and stylesheet together, never one from the cache beside
//    one from the network, and again after a reload;
//  - two copies of the game in two folders of one site (/stable/ and
//    /beta/): a new release of /beta/ removes only /beta/'s old cache
//    (also one named the way caches were named before), and /stable/ still
//    starts with no network.
// Arguments: the built site folder, the source folder, the node_modules
// folder.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { checker, launchForRooms } from './checks.mjs';

const [site, source, modules] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, watchPage, finish } = checker();
const code = '0123456789abcdef0123456789abcdef';
const titleText = '<S>tart  <I>nstructions  <A>bout  <E>xit';
// The room page's own scripts, beside room.html.
const roomScripts = fs.readdirSync(path.join(source, 'web')).filter((name) => /^room.*\.js$/.test(name));

// The site's folder as the rooms' server serves it: plain files, and the
// room page at /r/CODE.
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (/^\/r\/[0-9a-f]{32}$/.test(name)) name = '/room.html';
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(404);
      response.end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The built page and the room page's files in one folder.
function copySite(folder) {
  fs.mkdirSync(folder, { recursive: true });
  for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(folder, name));
  for (const name of ['room.html', ...roomScripts]) {
    fs.copyFileSync(path.join(source, 'web', name), path.join(folder, name));
  }
}

// A new release of the folder: each file named gets a mark of it, and the
// worker a new name.
function newRelease(folder, mark, names) {
  const append = (name, text) => fs.appendFileSync(path.join(folder, name), text);
  for (const name of names) {
    if (name.endsWith('.js')) append(name, `\nwindow.korvelinMarks = Object.assign(window.korvelinMarks || {}, { '${name}': ${mark} });\n`);
    if (name.endsWith('.css')) append(name, `\nbody { --release: ${mark}; }\n`);
  }
  const worker = path.join(folder, 'sw.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8')
    .replace(/const release = '([^']+)'/, `const release = '$1-${mark}'`));
}

// The room's WebSocket, answered in the page's place: a seat and a room
// at the title, so that the page has nothing to complain of.
async function fakeRoom(context) {
  await context.routeWebSocket(/\/r\/[0-9a-f]{32}\/ws$/, (ws) => {
    ws.onMessage(() => {
      ws.send(JSON.stringify({ t: 'welcome', seat: 2, token: 'a'.repeat(32), room: 1 }));
      ws.send(JSON.stringify({ t: 'room', seats: [{ taken: true, here: true }, { taken: true, here: true },
        { taken: false, here: false }, { taken: false, here: false }], players: [1, 2, 0, 0], act: 1,
      turn: 0, standIn: false, playing: false, dropped: 0 }));
    });
  });
}

// An offline page's failed requests are no fault.
const watch = (page) => watchPage(page, /ERR_INTERNET_DISCONNECTED/);

async function workerReady(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null &&
    navigator.serviceWorker.controller.state === 'activated', null, { timeout: 20000 });
}

async function gamePage(page, address) {
  try {
    await page.goto(address + '?test');
    await page.waitForFunction((text) => window.Module && Module.korvelinTexts &&
      Module.korvelinTexts.includes(text), titleText, { timeout: 30000 });
    return true;
  } catch {
    return false;
  }
}

// What the room page runs: the marks of its scripts and its stylesheet.
const roomMarks = (page) => page.evaluate((scripts) => ({
  shared: (window.korvelinMarks || {})['shared.js'] || 1,
  room: scripts.map((name) => (window.korvelinMarks || {})[name] || 1),
  css: Number(getComputedStyle(document.body).getPropertyValue('--release')) || 1,
  controlled: navigator.serviceWorker.controller !== null,
  keys: document.querySelectorAll('#more-keys-list button').length,
}), roomScripts);

async function roomPageAfterRelease(browser, base, folder) {
  const context = await browser.newContext();
  await fakeRoom(context);
  const page = await context.newPage();
  watch(page);
  try {
    check(await gamePage(page, base + '/'), 'the game page did not start');
    await workerReady(page);
    await page.goto(base + '/r/' + code);
    await page.waitForFunction(() => window.korvelinRoom && window.korvelinRoom.seat === 2);
    const before = await roomMarks(page);
    check(before.controlled, 'the room page is not under the worker, so the test shows nothing');
    check(before.shared === 1 && before.room.every((mark) => mark === 1) && before.css === 1 && before.keys > 0,
      `the first release's room page runs ${JSON.stringify(before)}`);

    // The next release, while the worker of the first still holds the site.
    newRelease(folder, 2, ['shared.js', ...roomScripts, 'korvelin.css']);
    for (const reload of [false, true]) {
      if (reload) await page.reload();
      else await page.goto(base + '/r/' + code);
      await page.waitForFunction(() => window.korvelinRoom && window.korvelinRoom.seat === 2);
      const after = await roomMarks(page);
      check(after.shared === 2 && after.room.every((mark) => mark === 2) && after.css === 2 && after.keys > 0,
        `the room page ${reload ? 'reloaded ' : ''}after a new release runs ` +
        `shared.js ${after.shared}, ${roomScripts.map((name, i) => `${name} ${after.room[i]}`).join(', ')}, ` +
        `the stylesheet ${after.css}`);
    }
  } finally {
    await context.close();
  }
}

async function folders(browser, base) {
  const context = await browser.newContext();
  const page = await context.newPage();
  watch(page);
  const cacheNames = () => page.evaluate(() => caches.keys());
  try {
    for (const folder of ['stable', 'beta']) {
      check(await gamePage(page, `${base}/${folder}/`), `the page in /${folder}/ did not start`);
      await workerReady(page);
    }
    const first = await cacheNames();
    const of = (names, folder) => names.filter((n) => n.includes(`/${folder}/ `));
    check(of(first, 'stable').length === 1 && of(first, 'beta').length === 1,
      `the caches of two folders are ${JSON.stringify(first)}`);
    // Caches named the way they were before they were named by folder.
    await page.evaluate(async (origin) => {
      for (const [name, file] of [['korvelin-oldbeta', '/beta/index.html'], ['korvelin-oldstable', '/stable/index.html']]) {
        const cache = await caches.open(name);
        await cache.put(origin + file, new Response('old'));
      }
    }, base);

    newRelease(path.join(work, 'root', 'beta'), 2, ['shared.js']);
    await gamePage(page, `${base}/beta/`);
    await page.waitForFunction(() => window.korvelinMarks && window.korvelinMarks['shared.js'] === 2,
      null, { timeout: 20000 }).catch(() => check(false, 'the new release of /beta/ was not taken'));
    await page.waitForFunction(() => caches.keys().then((names) => !names.includes('korvelin-oldbeta')),
      null, { timeout: 10000 }).catch(() => {});
    const after = await cacheNames();
    check(of(after, 'beta').length === 1 && of(after, 'beta')[0] !== of(first, 'beta')[0],
      `after a release of /beta/ its caches are ${JSON.stringify(of(after, 'beta'))}`);
    check(of(after, 'stable').length === 1 && of(after, 'stable')[0] === of(first, 'stable')[0],
      `a release of /beta/ left /stable/ the caches ${JSON.stringify(of(after, 'stable'))}`);
    check(!after.includes('korvelin-oldbeta') && after.includes('korvelin-oldstable'),
      `a release of /beta/ left the old caches ${JSON.stringify(after.filter((n) => n.startsWith('korvelin-')))}`);

    await context.setOffline(true);
    check(await gamePage(page, `${base}/stable/`), '/stable/ does not start with no network after a release of /beta/');
    await context.setOffline(false);
  } finally {
    await context.close();
  }
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-worker-'));
copySite(path.join(work, 'root'));
copySite(path.join(work, 'root', 'stable'));
copySite(path.join(work, 'root', 'beta'));
const server = await serve(path.join(work, 'root'));
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launchForRooms(chromium);
try {
  await roomPageAfterRelease(browser, base, path.join(work, 'root'));
  await folders(browser, base);
} finally {
  await browser.close();
  server.close();
}
finish('service worker test', {
  onFailure: () => console.log('the pages are in ' + work),
  onPass: () => fs.rmSync(work, { recursive: true, force: true }),
});
