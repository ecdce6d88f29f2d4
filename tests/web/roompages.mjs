// SPDX-License-Identifier: GPL-3.0-or-later
// What the room pages' browser tests read: the rooms' game records, the
// page's own state and its picture; a page opened, a game of two begun.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The record of room serial in the folder records, one event a line; none
// yet while the room has written nothing.
export function readRecord(records, serial) {
  try {
    return fs.readFileSync(path.join(records, `room-${serial}.jsonl`), 'utf8')
      .split('\n').filter((line) => line.trim()).map((line) => JSON.parse(line));
  } catch {
    return [];
  }
}

// The record once condition(record) holds, or null after ms.
export async function waitRecord(records, serial, condition, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const record = readRecord(records, serial);
    if (condition(record)) return record;
  }
  return null;
}

// A page in a context of its own at url, in a window of 900 x 640, watched
// by the checker's watchPage: a WebSocket try that fails while the server
// or the network is away is no fault.
export async function openRoomPage(browser, url, watchPage) {
  const context = await browser.newContext({ viewport: { width: 900, height: 640 } });
  const page = await context.newPage();
  watchPage(page, /WebSocket connection to .* failed/);
  await page.goto(url);
  return page;
}

// The room page's state as it shows it to tests.
export const roomState = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.korvelinRoom)));

// The picture on the page's canvas, as a text to compare.
export const canvasBytes = (page) => page.evaluate(() => {
  const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
  let text = '';
  for (let i = 0; i < data.length; i += 4096) text += String.fromCharCode(...data.subarray(i, i + 4096));
  return btoa(text);
});

// The rules' choice for the latest human turn of a record, as the twin's
// whole-road test makes it: [slot, tile, column, row], or null when no tile
// of the rack fits anywhere.
export function chooseMove(source, record) {
  const answer = execFileSync('python3', [path.join(source, 'tests', 'web', 'choose_move.py')],
    { input: record.map((e) => JSON.stringify(e)).join('\n') }).toString().trim();
  return answer === '' ? null : answer.split(' ').map(Number);
}

const turns = (record) => record.filter((e) => e.ev === 'turn').length;

// At a turn of room serial, whose players are all people and whose pages
// sit in the order of the players: { record, player, move } once a tile of
// the rack fits somewhere. A rack none of whose tiles fits (about one deal in
// a hundred) is passed with P on the page to move, for up to four turns;
// null after that.
export async function fittingTurn(source, records, serial, pages) {
  for (let tries = 0; tries < 4; tries++) {
    const record = readRecord(records, serial);
    const player = record.filter((e) => e.ev === 'turn').at(-1).player;
    const move = chooseMove(source, record);
    if (move !== null) return { record, player, move };
    console.log(`player ${player}: no tile of the rack fits anywhere; passed`);
    await pages[player - 1].keyboard.press('p');
    if (await waitRecord(records, serial, (r) => turns(r) > turns(record), 30000) === null) return null;
    await sleep(1000);
  }
  return null;
}

// A game of two people in a room the host's page is making: once the host
// holds seat 1, a second page from guestOf(host's address) takes seat 2,
// the host names ANN and BOB and starts, and the page of the seat to move
// shows that it may act. Gives the pages, the room's serial and the seat to
// move, or null (with the failed check) when no turn began.
export async function twoSeatGame(host, guestOf, records, check) {
  await host.waitForURL(/\/r\/[0-9a-f]{32}$/, { timeout: 10000 });
  await host.waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat === 1);
  const guest = await guestOf(host.url());
  await guest.waitForFunction(() => window.korvelinRoom.frames > 0 && window.korvelinRoom.seat === 2);
  const pages = [host, guest];
  const serial = (await roomState(host)).serial;
  await sleep(800);
  await host.keyboard.press('s');
  await sleep(800);
  for (const name of ['ann', 'bob']) {
    await host.keyboard.type(name, { delay: 60 });
    await host.keyboard.press('Enter');
    await sleep(200);
  }
  await host.keyboard.press('Enter');
  const record = await waitRecord(records, serial, (r) => r.some((e) => e.ev === 'turn'), 30000);
  if (!check(record !== null, 'no turn began')) return null;
  const player = record.filter((e) => e.ev === 'turn').at(-1).player;
  await pages[player - 1].waitForFunction((s) => window.korvelinRoom.state && window.korvelinRoom.state.act === s,
    player, { timeout: 10000 });
  await sleep(1000);
  return { pages, serial, player };
}
