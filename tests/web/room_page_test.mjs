// SPDX-License-Identifier: GPL-3.0-or-later
// The room page in Debian's chromium (playwright-core) against a scripted
// room: the test answers the page's WebSocket itself (routeWebSocket), so
// that every moment of a room can be staged exactly, the server's
// restarts and ends among them:
//  - the host's seat with the browser's storage refused: the token comes
//    in the fragment of the address the page was sent to, never stays in
//    the address, and takes the seat again after a reload;
//  - the header on every seat: whose move, the host standing in for a seat
//    that is away, a watcher, a seat with no player in the game, the names
//    typed by the host, the end of a game and of a room (the host's seat
//    choosers go, a room that ended while the page was away shows its end
//    over the picture);
//  - a lost connection is made again after growing delays with the seat's
//    token, "Reconnecting ..." over the picture; input made meanwhile is
//    not sent; the page gives up and offers to try again; which close
//    codes end the page's tries;
//  - a seat that may not act sends no pointer moves, the acting one at most
//    one per animation frame and per 16 ms (a 120 Hz screen's frames are
//    twice the room's);
//  - a link that stops answering: while its ping is unanswered the hand's
//    moves wait and only the newest goes when the pong comes; a link that
//    says nothing at all is given up and the seat joined again by itself;
//  - the picture stays inside its area when the header grows;
//  - a full server's answer is told in the page's own words.
// Arguments: the source folder, the node_modules folder, a folder for
// pictures.
// The scripted room and the page's reading are in room_page_room.mjs; the
// checks in room_page_texts.mjs, room_page_input.mjs and
// room_page_links.mjs, run here in one browser, their failures and the
// pages' console errors reported together at the end.
import fs from 'node:fs';
import path from 'node:path';
import { launchForRooms } from './checks.mjs';
import { finish, modules, serve, shots } from './room_page_room.mjs';
import { input } from './room_page_input.mjs';
import { reconnecting, stalledLink } from './room_page_links.mjs';
import { ends, fullServer, headers, hostWithoutStorage, layoutWithNotes, names } from './room_page_texts.mjs';

const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const server = await serve();
fs.mkdirSync(shots, { recursive: true });
const browser = await launchForRooms(chromium);
try {
  await hostWithoutStorage(browser);
  await fullServer(browser);
  await headers(browser);
  await input(browser);
  await names(browser);
  await ends(browser);
  await reconnecting(browser);
  await stalledLink(browser);
  await layoutWithNotes(browser);
} finally {
  await browser.close();
  server.close();
}
finish('room page test');
