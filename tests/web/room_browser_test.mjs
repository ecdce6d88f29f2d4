// SPDX-License-Identifier: GPL-3.0-or-later
// A room in real browsers (Debian's chromium through playwright-core), three
// players in separate contexts against korvelin-server on loopback:
//  - the host chooses "Play online" and gets the invitation; two guests open
//    it and take seats 2 and 3; a forged seat token and a wrong room code
//    are refused;
//  - the host types three names; the seat of the player to move places a
//    tile the referee's rule allows, while another seat's clicks change
//    nothing (no move in the record, the drop counter rose);
//  - a guest reloads its page and is back in its seat;
//  - a host whose browser refuses storage has seat 1, also after a reload;
//  - a game of a guest against a computer opponent: a visitor who comes
//    during it watches; the guest leaves in its turn, every page says the
//    host plays for the seat, the host places a tile for it, and the guest
//    comes back to its seat and its move;
//  - QUIT, YES, the hall of fame, NO, Exit, and every seat is told the room
//    ended;
//  - every seat's canvas equals the others' pixel for pixel at each
//    checkpoint, and the referee passes the room's record;
//  - no error in any page's console.
// Arguments: the server's address, its record folder, the source folder,
// the node_modules folder, a folder for pictures of a failure.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { pagePoint, press } from './pointer.mjs';
import {
  canvasBytes, chooseMove, fittingTurn, readRecord, roomState as room, sleep, waitRecord,
} from './roompages.mjs';
import { checker, launchForRooms } from './checks.mjs';

const [base, records, source, modules, outFolder] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, watchPage, finish } = checker();

// Until no page has had a frame for quietMs.
async function settle(pages, quietMs = 1000, limitMs = 20000) {
  let last = await Promise.all(pages.map((p) => p.evaluate(() => window.korvelinRoom.frames)));
  let since = Date.now();
  for (const end = Date.now() + limitMs; Date.now() < end;) {
    await sleep(100);
    const now = await Promise.all(pages.map((p) => p.evaluate(() => window.korvelinRoom.frames)));
    if (now.some((n, i) => n !== last[i])) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= quietMs) {
      return;
    }
  }
}

// A key at a question: the picture changes, then settles.
async function answer(page, key, pages) {
  const before = (await room(page)).frames;
  await page.keyboard.press(key);
  try {
    await page.waitForFunction((n) => window.korvelinRoom.frames > n, before, { timeout: 10000 });
  } catch {
    check(false, `the key ${key} changed nothing`);
  }
  await settle(pages);
}

async function samePictures(pages, where) {
  await settle(pages);
  const pictures = await Promise.all(pages.map(canvasBytes));
  for (let i = 1; i < pages.length; i++) {
    if (!check(pictures[i] === pictures[0], `${where}: seat ${i + 1}'s canvas differs from the host's`)) {
      await pages[0].locator('#screen').screenshot({ path: path.join(outFolder, `room-${where}-host.png`) });
      await pages[i].locator('#screen').screenshot({ path: path.join(outFolder, `room-${where}-seat${i + 1}.png`) });
    }
  }
}

async function openPage(browser, url, touch = false, noStorage = false) {
  const context = await browser.newContext({ viewport: { width: 900, height: 640 }, hasTouch: touch, isMobile: touch });
  if (noStorage) {
    // The browser refuses the site any storage, as it may.
    await context.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('The user denied storage', 'SecurityError'); } });
    });
  }
  const page = await context.newPage();
  watchPage(page);
  if (url) await page.goto(url);
  return page;
}

async function play(browser) {
  const host = await openPage(browser, base + '/room.html?new');
  await host.waitForURL(/\/r\/[0-9a-f]{32}$/, { timeout: 10000 });
  await host.waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat === 1);
  const invite = await host.inputValue('#invite');
  const code = invite.split('/r/')[1];
  check(invite === host.url(), `the invitation ${invite} is not the room's page`);
  const guests = [];
  for (let i = 0; i < 2; i++) {
    const guest = await openPage(browser, invite);
    await guest.waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat > 0);
    guests.push(guest);
  }
  check((await room(guests[0])).seat === 2 && (await room(guests[1])).seat === 3, 'the guests are not seats 2 and 3');
  const pages = [host, ...guests];
  const serial = (await room(host)).serial;

  // A forged token and a wrong room code get nothing.
  const forger = await openPage(browser, null);
  await forger.goto(base + '/room.html');
  await forger.evaluate((c) => window.localStorage.setItem('korvelin-seat-' + c, 'f'.repeat(32)), code);
  await forger.goto(invite);
  await forger.waitForFunction(() => window.korvelinRoom.refused !== null, null, { timeout: 10000 })
    .catch(() => check(false, 'a forged seat token was not refused'));
  check((await room(forger)).refused === 4403 && (await room(forger)).seat === 0, 'a forged token took a seat');
  await forger.context().close();
  const wrong = await fetch(base + '/r/' + '0'.repeat(32));
  check(wrong.status === 404, `a wrong room code's page answered ${wrong.status}`);
  await samePictures(pages, 'title');

  await host.keyboard.press('s');
  await sleep(800);
  for (const name of ['ann', 'bob', 'cat']) {
    await host.keyboard.type(name, { delay: 60 });
    await host.keyboard.press('Enter');
    await sleep(200);
  }
  await host.keyboard.press('Enter');
  let record = await waitRecord(records, serial, (r) => r.some((e) => e.ev === 'turn'), 30000);
  if (!check(record !== null, 'no turn began')) return;
  await samePictures(pages, 'first-turn');
  const fitting = await fittingTurn(source, records, serial, pages);
  if (!check(fitting !== null, 'no tile of the rack fitted anywhere in four turns')) return;
  const { player, move: [slot, tile, column, row] } = fitting;
  const mover = pages[player - 1];
  const other = pages[player % 3];
  const sx = 396 + 32 * (slot - 1) + 8, sy = 59 + 94 * (player - 1) + 8;
  const qx = 20 + 25 * (column - 1) + 22, qy = 20 + 25 * (row - 1) + 22;

  // Another seat's clicks in this turn change nothing.
  const dropped = (await room(host)).state.dropped;
  const before = await canvasBytes(host);
  await press(other, sx, sy);
  await press(other, qx, qy);
  await sleep(1000);
  check(!readRecord(records, serial).some((e) => e.ev === 'place'), "another seat's clicks placed a tile");
  check((await room(host)).state.dropped > dropped, "another seat's clicks were not counted as dropped");
  check((await canvasBytes(host)) === before, "another seat's clicks changed the picture");

  // The seat to move carries the tile to its square.
  await press(mover, sx, sy);
  const [vx, vy] = await pagePoint(mover, qx, qy);
  await mover.mouse.move(vx, vy, { steps: 10 });
  await sleep(400);
  await press(mover, qx, qy);
  record = await waitRecord(records, serial, (r) => r.some((e) => e.ev === 'place'), 10000);
  const places = (record || []).filter((e) => e.ev === 'place');
  check(places.length === 1 && places[0].player === player && places[0].tile === tile &&
    places[0].col === column && places[0].row === row,
  `the placement ${JSON.stringify(places)} is not tile ${tile} on (${column}, ${row})`);
  await samePictures(pages, 'placed');

  // A guest reloads and is back in its seat.
  await guests[1].reload();
  await guests[1].waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat > 0);
  check((await room(guests[1])).seat === 3, 'the reloaded guest is not in seat 3');
  await samePictures(pages, 'reloaded');

  await answer(mover, 'q', pages);
  await mover.keyboard.press('y');
  record = await waitRecord(records, serial, (r) => r.filter((e) => e.ev === 'hall').length === 3, 40000);
  check(record !== null, 'the players did not enter the hall of fame after QUIT, YES');
  await sleep(800);
  await samePictures(pages, 'hall-of-fame');
  await answer(host, 'f', pages);
  await answer(host, 'n', pages);
  await samePictures(pages, 'title-after-game');
  await host.keyboard.press('e');
  for (const page of pages) {
    await page.waitForFunction(() => window.korvelinRoom.ended !== null, null, { timeout: 15000 })
      .catch(() => check(false, 'a seat was not told the room ended'));
  }
  const ended = (await room(host)).ended;
  check(ended && ended.why === 'exit' && ended.status === 0, `the room ended with ${JSON.stringify(ended)}`);
  try {
    execFileSync('python3', [path.join(source, 'tests', 'referee', 'referee.py'),
      path.join(records, `room-${serial}.jsonl`)], { stdio: 'pipe' });
  } catch (error) {
    check(false, 'the referee refused the room\'s record: ' + error.stdout);
  }
}

// On a touch screen the title's letters are keys beside the picture, the
// same on every seat, and a tap on one acts as the key.
async function fingers(browser) {
  const host = await openPage(browser, base + '/room.html?new', true);
  await host.waitForURL(/\/r\/[0-9a-f]{32}$/, { timeout: 10000 });
  await host.waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat === 1);
  const guest = await openPage(browser, host.url(), true);
  await guest.waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat > 0);
  const letters = (page) => page.evaluate(() =>
    [...document.querySelectorAll('#letters button')].map((b) => b.textContent).join(''));
  await settle([host, guest]);
  const offered = await letters(host);
  check([...offered].sort().join('') === 'AEIS', `the title offers the keys ${offered}`);
  check(await host.isVisible('#letters button'), 'the keys for fingers are not shown');
  check((await letters(guest)) === offered, `a guest sees the keys ${await letters(guest)}, the host ${offered}`);
  const before = await canvasBytes(host);
  await host.tap('#letters button:text-is("A")');
  await host.waitForFunction((o) => [...document.querySelectorAll('#letters button')]
    .map((b) => b.textContent).join('') !== o, offered, { timeout: 10000 })
    .catch(() => check(false, 'a tap on A did not change the keys offered'));
  await settle([host, guest]);
  check((await canvasBytes(host)) !== before, 'a tap on A did not change the picture');
  check((await letters(guest)) === (await letters(host)), 'after A a guest sees other keys than the host');
  await guest.context().close();
  await host.context().close();
}

// Without storage the room's maker still has seat 1, and keeps it through
// a reload; a guest then has seat 2.
async function noStorage(browser) {
  const host = await openPage(browser, base + '/room.html?new', false, true);
  try {
    await host.waitForURL(/\/r\/[0-9a-f]{32}$/, { timeout: 10000 });
    await host.waitForFunction(() => window.korvelinRoom.link === 'open', null, { timeout: 10000 });
    check((await room(host)).seat === 1, `with storage refused the room's maker has seat ${(await room(host)).seat}`);
    check(!host.url().includes('#'), `the seat's token stays in the address ${host.url()}`);
    await host.reload();
    await host.waitForFunction(() => window.korvelinRoom.link === 'open', null, { timeout: 10000 });
    check((await room(host)).seat === 1, `after a reload with storage refused the maker has seat ${(await room(host)).seat}`);
    const guest = await openPage(browser, host.url(), false, true);
    await guest.waitForFunction(() => window.korvelinRoom.link === 'open', null, { timeout: 10000 });
    check((await room(guest)).seat === 2, `with storage refused a guest has seat ${(await room(guest)).seat}`);
    await guest.context().close();
  } finally {
    await host.context().close();
  }
}

const who = (page) => page.textContent('#who');

async function whoSays(page, text, ms = 15000) {
  try {
    await page.waitForFunction((t) => document.getElementById('who').textContent === t, text, { timeout: ms });
    return true;
  } catch {
    return check(false, `a page says "${await who(page)}", not "${text}"`);
  }
}

// The host plays no player: the guest's player 1 meets a computer opponent.
async function away(browser) {
  const host = await openPage(browser, base + '/room.html?new');
  const pages = [host];
  try {
    await host.waitForURL(/\/r\/[0-9a-f]{32}$/, { timeout: 10000 });
    await host.waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat === 1);
    const invite = host.url();
    const guest = await openPage(browser, invite);
    pages.push(guest);
    await guest.waitForFunction(() => window.korvelinRoom.seat === 2 && window.korvelinRoom.frames > 0);
    const serial = (await room(host)).serial;
    await host.selectOption('#player-seat-2', '0');
    await host.selectOption('#player-seat-1', '2');
    await host.waitForFunction(() => window.korvelinRoom.state.players[0] === 2 &&
      window.korvelinRoom.state.players[1] === 0);
    await settle(pages);
    await host.keyboard.press('s');
    await sleep(800);
    for (const name of ['ann', 'comp1']) {
      await host.keyboard.type(name, { delay: 60 });
      await host.keyboard.press('Enter');
      await sleep(200);
    }
    await host.keyboard.press('Enter');
    const turn = await guest.waitForFunction(() => window.korvelinRoom.state.act === 2 &&
      window.korvelinRoom.state.playing, null, { timeout: 60000 }).then(() => true, () => false);
    if (!check(turn, 'the guest\'s turn did not come')) return;
    await whoSays(guest, 'Your move.');

    // A newcomer during the game watches.
    const watcher = await openPage(browser, invite);
    pages.push(watcher);
    await watcher.waitForFunction(() => window.korvelinRoom.link === 'open' && window.korvelinRoom.frames > 0);
    check((await room(watcher)).seat === 0, `a visitor during the game has seat ${(await room(watcher)).seat}`);
    await whoSays(watcher, 'You are watching. Seat 2 is to act.');

    // The guest goes away in its turn: the host plays for the seat.
    await guest.goto('about:blank');
    await whoSays(host, 'Seat 2 is away: you play for them until they return.');
    await whoSays(watcher, 'Seat 2 is away: the host plays for them until they return.');
    await sleep(300);
    for (const [page, name] of [[host, 'host'], [watcher, 'watcher']]) {
      await page.screenshot({ path: path.join(outFolder, `away-${name}.png`) });
    }
    // A rack none of whose tiles fits (about one deal in a hundred) leaves
    // the host's move for the seat out: a pass would end the seat's turn.
    let record = readRecord(records, serial);
    const chosen = chooseMove(source, record);
    if (chosen === null) console.log('no tile of the away seat\'s rack fits: its move is not made');
    else {
      const [slot, tile, column, row] = chosen;
      const qx = 20 + 25 * (column - 1) + 22, qy = 20 + 25 * (row - 1) + 22;
      await press(host, 396 + 32 * (slot - 1) + 8, 59 + 8);
      const [vx, vy] = await pagePoint(host, qx, qy);
      await host.mouse.move(vx, vy, { steps: 10 });
      await sleep(400);
      await press(host, qx, qy);
      // The computer opponent may have moved first.
      const ann = (r) => r.filter((e) => e.ev === 'place' && e.player === 1);
      record = await waitRecord(records, serial, (r) => ann(r).length > 0, 10000);
      const places = ann(record || []);
      check(places.length === 1 && places[0].tile === tile,
        `the host playing for the away seat placed ${JSON.stringify(places)}, not tile ${tile}`);
    }

    // The guest comes back to its seat and its move.
    await guest.goto(invite);
    await guest.waitForFunction(() => window.korvelinRoom.link === 'open' && window.korvelinRoom.frames > 0);
    check((await room(guest)).seat === 2, `the guest came back to seat ${(await room(guest)).seat}`);
    await whoSays(guest, 'Your move.');
    await whoSays(host, 'Seat 2 is to act.');
    await settle(pages);
    for (const [page, name] of [[host, 'host'], [guest, 'guest'], [watcher, 'watcher']]) {
      await page.screenshot({ path: path.join(outFolder, `back-${name}.png`) });
    }
  } finally {
    for (const page of pages) await page.context().close();
  }
}

const browser = await launchForRooms(chromium);
try {
  await fingers(browser);
  await noStorage(browser);
  await away(browser);
  await play(browser);
} finally {
  await browser.close();
}
finish('room browser test');
