// SPDX-License-Identifier: GPL-3.0-or-later
// Room pages through a restart and a crash of their server, in Debian's
// chromium (playwright-core) against korvelin-server on loopback: a human
// game of two seats in its first turn; the server stopped (SIGTERM) and a
// new one started on the same play folder and port, then the same killed
// (SIGKILL): each time both pages say they are reconnecting, are back in
// their own seats within 5 s of the signal by themselves, and show the
// same picture; a click made while the server was away is not sent; then
// the seat to move places a tile the referee's rule allows.
// Arguments: the build folder (korvelin-server, korvelin-room), the source
// folder, the node_modules folder, a folder for pictures of a failure.
import path from 'node:path';

import { pagePoint, press } from './pointer.mjs';
import {
  canvasBytes, fittingTurn, openRoomPage, readRecord, roomState as room, sleep, twoSeatGame, waitRecord,
} from './roompages.mjs';
import { checker, launchForRooms } from './checks.mjs';
import { endRooms, serverWork, startRoomServer, stopped } from './roomserver.mjs';

const [build, source, modules, shots] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, watchPage, finish } = checker();
const { play, records, port, log, serverLog, remove } = await serverWork('korvelin-restart-');
const base = `http://127.0.0.1:${port}`;
const startServer = () => startRoomServer({ build, source, port, play, args: ['--records', records], log });

// The page's tries while no server listens are refused connections.
const openPage = (browser, url) => openRoomPage(browser, url, watchPage);

async function game(browser) {
  const host = await openPage(browser, base + '/room.html?new');
  const played = await twoSeatGame(host, (url) => openPage(browser, url), records, check);
  return played && { pages: played.pages, serial: played.serial, mover: played.pages[played.player - 1] };
}

async function samePictures(pages, where) {
  await sleep(1000);
  const [a, b] = await Promise.all(pages.map(canvasBytes));
  if (!check(a === b, `${where}: the seats' pictures differ`)) {
    for (const [i, page] of pages.entries()) await page.screenshot({ path: path.join(shots, `restart-${where}-${i + 1}.png`) });
  }
}

let server = await startServer();
const browser = await launchForRooms(chromium);
try {
  const played = await game(browser);
  if (played) {
    const { pages, serial, mover } = played;
    const seats = await Promise.all(pages.map(async (p) => (await room(p)).seat));
    for (const [name, signal] of [['restart', 'SIGTERM'], ['crash', 'SIGKILL']]) {
      const start = Date.now();
      await stopped(server, signal);
      const away = await Promise.all(pages.map((p) => p.waitForFunction(() =>
        document.getElementById('curtain-text').textContent.startsWith('Reconnecting'), null, { timeout: 3000 })
        .then(() => true, () => false)));
      check(away.every(Boolean), `${name}: a page did not say it is reconnecting`);
      if (signal === 'SIGTERM') {
        const said = await mover.textContent('#curtain-text');
        check(said.includes('restarting'), `${name}: the page says "${said}"`);
      }
      // A click while the server is away goes nowhere.
      await press(mover, 300, 300);
      server = await startServer();
      const back = await Promise.all(pages.map((p) => p.waitForFunction(() => window.korvelinRoom.link === 'open' &&
        !document.getElementById('curtain').classList.contains('shown'), null, { timeout: 10000 })
        .then(() => Date.now() - start, () => null)));
      check(back.every((ms) => ms !== null && ms <= 5000), `${name}: the pages were back after ${back.join(', ')} ms`);
      const again = await Promise.all(pages.map(async (p) => (await room(p)).seat));
      check(again.join() === seats.join(), `${name}: the seats ${seats} came back as ${again}`);
      await samePictures(pages, name);
    }
    check(!readRecord(records, serial).some((e) => e.ev === 'place'), 'a click made while the server was away placed a tile');

    // The game goes on where it was: the seat to move places a tile.
    const fitting = await fittingTurn(source, records, serial, pages);
    if (check(fitting !== null, 'no tile of the rack fitted anywhere in four turns')) {
      const { player, move: [slot, tile, column, row] } = fitting;
      const toMove = pages[player - 1];
      const qx = 20 + 25 * (column - 1) + 22, qy = 20 + 25 * (row - 1) + 22;
      await press(toMove, 396 + 32 * (slot - 1) + 8, 59 + 94 * (player - 1) + 8);
      const [vx, vy] = await pagePoint(toMove, qx, qy);
      await toMove.mouse.move(vx, vy, { steps: 10 });
      await sleep(400);
      await press(toMove, qx, qy);
      const placed = await waitRecord(records, serial, (r) => r.some((e) => e.ev === 'place'), 10000);
      const places = (placed || []).filter((e) => e.ev === 'place');
      check(places.length === 1 && places[0].tile === tile && places[0].player === player,
        `after the restarts the mover placed ${JSON.stringify(places)}, not tile ${tile}`);
    }
  }
} finally {
  await browser.close();
  await stopped(server, 'SIGTERM');
  endRooms(play);
}
finish('room restart test', { onFailure: () => console.log(serverLog()), onPass: remove });
