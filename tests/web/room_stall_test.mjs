// SPDX-License-Identifier: GPL-3.0-or-later
// Room pages over a network that stalls and one that dies, in Debian's
// chromium (playwright-core) against korvelin-server on loopback. Each page
// reaches the server through a TCP relay of this test that can stop
// forwarding (it stops reading, so what is sent piles up in the sockets as
// on a stalled link). When the link returns, a connection made before the
// stall stays held for 9 s more, as TCP's retransmission backoff holds it
// on a real network after a 10 s stall; one made since flows at once:
//  - a human game of two seats in its first turn; the seat to move moves
//    its hand 60 times a second all through a 10 s stall of both links:
//    after it, the mover is still in its seat and was never refused, and
//    the other seat's pointer follows the hand again within 3 s of the
//    links' return;
//  - then the other seat's link dies for good without a word: the mover's
//    page is told that seat is away within a few seconds.
// Arguments: the build folder (korvelin-server, korvelin-room), the source
// folder, the node_modules folder, a folder for pictures of a failure.
import net from 'node:net';
import path from 'node:path';

import { pagePoint } from './pointer.mjs';
import { openRoomPage, roomState as room, sleep, twoSeatGame } from './roompages.mjs';
import { checker, launchForRooms } from './checks.mjs';
import { endRooms, serverWork, startRoomServer, stopped } from './roomserver.mjs';

const [build, source, modules, shots] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, failures, watchPage, finish } = checker();
const { play, records, port, log, serverLog, remove } = await serverWork('korvelin-stall-');

// A loopback relay to the server that forwards, or holds everything (its
// sockets unread) while stalled. New connections are held as well.
function relay() {
  const sockets = new Set();
  const link = { stalled: false, port: 0, stalls: 0 };
  const backoff = 9000;
  const hold = (socket) => {
    if (link.stalled) return socket.pause();
    if (socket.madeInStall === link.stalls) return socket.resume();
    // Made before the last stall: its retry timer has grown.
    const stall = link.stalls;
    setTimeout(() => {
      if (!link.stalled && link.stalls === stall) socket.resume();
    }, backoff);
  };
  link.server = net.createServer((inner) => {
    const outer = net.connect(port, '127.0.0.1');
    for (const [from, to] of [[inner, outer], [outer, inner]]) {
      sockets.add(from);
      from.madeInStall = link.stalls;
      from.on('data', (data) => to.write(data));
      from.on('error', () => to.destroy());
      from.on('close', () => {
        sockets.delete(from);
        to.end();
      });
      hold(from);
    }
  });
  link.stall = (on) => {
    link.stalled = on;
    if (on) link.stalls++;
    for (const socket of sockets) hold(socket);
  };
  link.close = () => {
    for (const socket of sockets) socket.destroy();
    link.server.close();
  };
  return new Promise((resolve) => link.server.listen(0, '127.0.0.1', () => {
    link.port = link.server.address().port;
    resolve(link);
  }));
}

// The page's tries that a stalled link never answers are given up.
const openPage = (browser, url) => openRoomPage(browser, url, watchPage);

async function game(browser, links) {
  const host = await openPage(browser, `http://127.0.0.1:${links[0].port}/room.html?new`);
  const guestOf = (url) => openPage(browser, `http://127.0.0.1:${links[1].port}${new URL(url).pathname}`);
  return twoSeatGame(host, guestOf, records, check);
}

// The hand of a person: a move every 16 ms over the board, until stopped.
function moveHand(page) {
  const hand = { moving: true, moves: 0 };
  hand.done = (async () => {
    const [x0, y0] = await pagePoint(page, 0, 0);
    const [x1, y1] = await pagePoint(page, 1, 1);
    const next = Date.now();
    for (let i = 0; hand.moving; i++) {
      await page.mouse.move(x0 + (x1 - x0) * (100 + (i * 7) % 300), y0 + (y1 - y0) * (100 + (i * 3) % 200));
      hand.moves++;
      // 60 a second, on time however long a move took.
      await sleep(Math.max(0, next + (i + 1) * 1000 / 60 - Date.now()));
    }
  })();
  return hand;
}

// Where the page shows the room's pointer.
const shownPointer = (page) => page.evaluate(() => document.getElementById('pointer').style.transform);

// Ms until the page's shown pointer has moved three times, or null after ms.
async function pointerMoves(page, ms) {
  const start = Date.now();
  let last = await shownPointer(page);
  for (let changes = 0; Date.now() - start < ms; await sleep(20)) {
    const now = await shownPointer(page);
    if (now !== last && ++changes === 3) return Date.now() - start;
    last = now;
  }
  return null;
}

let server = await startRoomServer({ build, source, port, play, args: ['--records', records], log });
const links = [await relay(), await relay()];
const browser = await launchForRooms(chromium);
try {
  const played = await game(browser, links);
  if (played) {
    const { pages, player } = played;
    const mover = pages[player - 1], other = pages[2 - player];
    const hand = moveHand(mover);
    check(await pointerMoves(other, 3000) !== null, 'the other seat\'s pointer did not follow the hand before the stall');

    const movedBefore = hand.moves;
    for (const link of links) link.stall(true);
    await sleep(10000);
    console.log(`the hand moved ${hand.moves - movedBefore} times during the 10 s stall`);
    for (const link of links) link.stall(false);
    const [followed, back] = await Promise.all([pointerMoves(other, 3000),
      mover.waitForFunction(() => window.korvelinRoom.link === 'open', null, { timeout: 3000 })
        .then(() => true, () => false)]);
    check(followed !== null, 'the other seat\'s pointer did not follow the hand within 3 s of the link\'s return');
    if (followed !== null) console.log(`after the stall, the other seat's pointer moved again in ${followed} ms`);
    const after = await room(mover);
    check(back && after.refused === null && after.seat === player,
      `after the stall the mover is ${JSON.stringify({ link: after.link, refused: after.refused, seat: after.seat })}`);
    hand.moving = false;
    await hand.done;

    // The other seat's network dies silently; the mover's page learns it is away.
    const otherSeat = 3 - player;
    links[otherSeat - 1].stall(true);
    const start = Date.now();
    const away = await mover.waitForFunction((s) => window.korvelinRoom.state &&
      !window.korvelinRoom.state.seats[s - 1].here, otherSeat, { timeout: 8000 })
      .then(() => Date.now() - start, () => null);
    check(away !== null && away <= 6500, `the silent seat was known gone after ${away} ms`);
    if (away !== null) console.log(`the silent seat was known gone after ${away} ms`);
    if (failures.length > 0) {
      for (const [i, page] of pages.entries()) await page.screenshot({ path: path.join(shots, `stall-${i + 1}.png`) });
    }
  }
} finally {
  await browser.close();
  for (const link of links) link.close();
  await stopped(server, 'SIGTERM');
  endRooms(play);
}
finish('room stall test', { onFailure: () => console.log(serverLog()), onPass: remove });
