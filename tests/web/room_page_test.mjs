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
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { checker, launchForRooms } from './checks.mjs';

const [source, modules, shots] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, watchPage, finish } = checker();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const code = '00112233445566778899aabbccddeeff';
const hostToken = 'a1'.repeat(16);
const HELLO = 1, KEY = 2, MOVE = 3, PRESS = 4, PING = 7, PONG = 8;
let serverFull = false;

// The web folder as the rooms' server serves it, and its two requests that
// make a room.
function serve() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname;
    if (request.method === 'POST' && serverFull && name === `/r/${code}/create`) {
      response.writeHead(503, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><title>Server full</title><script>window.korvelinWritten = true</script>');
      return;
    }
    if (request.method === 'POST') {
      const body = name === '/rooms/new' ? { code } : name === `/r/${code}/create` ? { token: hostToken } : null;
      response.writeHead(body ? 200 : 404, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(body || {}));
      return;
    }
    const file = name === `/r/${code}` ? 'room.html' : name.slice(1);
    if (!/^[a-z_]+\.(html|js|css)$/.test(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    fs.readFile(path.join(source, 'web', file), (error, bytes) => {
      response.writeHead(error ? 404 : 200, { 'Content-Type': types[path.extname(file)], 'Cache-Control': 'no-store' });
      response.end(error ? '' : bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- The scripted room ------------------------------------------------------------

const seatsOf = (taken) => [1, 2, 3, 4].map((s) => ({ taken: taken.includes(s), here: taken.includes(s) }));
const state = (fields) => ({ t: 'room', seats: seatsOf([1, 2, 3]), players: [1, 2, 3, 0], act: 1, turn: 0,
  standIn: false, playing: false, dropped: 0, ...fields });

// A whole state: a palette, the graphics screen and one frame of it.
function wholePicture(ws) {
  const palette = Buffer.alloc(49);
  palette[0] = 2;
  for (let i = 1; i < 49; i++) palette[i] = (i * 37) & 255;
  ws.send(palette);
  ws.send(Buffer.from([6, 1]));
  const raw = Buffer.alloc(8 + 640 * 480);
  raw.writeUInt16LE(640, 4);
  raw.writeUInt16LE(480, 6);
  for (let i = 0; i < 640 * 480; i++) raw[8 + i] = (i >> 6) & 15;
  ws.send(Buffer.concat([Buffer.from([1]), zlib.deflateSync(raw)]));
}

// Every connection of a page to the room, with what the page sent on it.
// By default each hello is welcomed to `seat` with the room `start`.
class Room {
  constructor() {
    this.connections = [];
    this.seat = 2;
    this.start = state({});
    this.welcome = true;
    // The room answers a ping at once, as the server does, while this holds.
    this.answers = true;
  }

  async attach(context) {
    await context.routeWebSocket(/\/r\/[0-9a-f]{32}\/ws$/, (ws) => {
      const connection = { ws, at: Date.now(), hello: null, input: [], closed: false };
      this.connections.push(connection);
      ws.onMessage((message) => {
        const bytes = Buffer.from(message);
        if (connection.hello === null && bytes[0] === HELLO) {
          connection.hello = bytes.subarray(1).toString('latin1');
          if (!this.welcome) return;
          connection.token = this.seat > 0 ? connection.hello || 'b2'.repeat(16) : '';
          ws.send(JSON.stringify({ t: 'welcome', seat: this.seat, token: connection.token, room: 7 }));
          ws.send(JSON.stringify(this.start));
          wholePicture(ws);
        } else if (bytes.length === 1 && bytes[0] === PING) {
          connection.pings = (connection.pings || 0) + 1;
          if (this.answers) ws.send(Buffer.from([PONG]));
          else connection.unanswered = (connection.unanswered || 0) + 1;
        } else {
          connection.input.push(bytes);
        }
      });
      ws.onClose(() => { connection.closed = true; });
    });
  }

  get last() { return this.connections.at(-1); }

  async connection(count, ms = 5000) {
    for (const end = Date.now() + ms; Date.now() < end; await sleep(20)) {
      if (this.connections.length >= count && this.connections[count - 1].hello !== null) return this.connections[count - 1];
    }
    return null;
  }
}

async function openRoom(browser, options = {}) {
  const context = await browser.newContext({ viewport: options.viewport || { width: 900, height: 640 },
    hasTouch: !!options.touch, isMobile: !!options.touch });
  if (options.timing) {
    await context.addInitScript((timing) => { window.korvelinRoomTiming = timing; }, options.timing);
  }
  if (options.noStorage) {
    // The browser refuses the page any storage, as it may for a site.
    await context.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('The user denied storage', 'SecurityError'); } });
    });
  }
  const room = new Room();
  if (options.seat !== undefined) room.seat = options.seat;
  if (options.start) room.start = options.start;
  await room.attach(context);
  const page = await context.newPage();
  watchPage(page);
  await page.goto(`${base}${options.path || '/r/' + code}`);
  await page.waitForFunction(() => window.korvelinRoom && window.korvelinRoom.link === 'open' &&
    window.korvelinRoom.frames > 0, null, { timeout: 10000 }).catch(() => {});
  return { context, page, room };
}

const who = (page) => page.textContent('#who');
const curtainText = (page) => page.evaluate(() =>
  (document.getElementById('curtain').classList.contains('shown') ? document.getElementById('curtain-text').textContent : ''));
const kinds = (connection, kind) => connection.input.filter((m) => m[0] === kind);

async function waitFor(page, test, argument, ms = 5000) {
  try {
    await page.waitForFunction(test, argument, { timeout: ms });
    return true;
  } catch {
    return false;
  }
}

async function waitText(page, text, ms = 3000) {
  return waitFor(page, (t) => document.getElementById('who').textContent === t, text, ms);
}

async function canvasPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}

// ---- The tests ----------------------------------------------------------------------

async function hostWithoutStorage(browser) {
  const { context, page, room } = await openRoom(browser, { path: '/room.html?new', noStorage: true, seat: 1 });
  try {
    const first = await room.connection(1);
    check(first && first.hello === hostToken, `the host's page said hello with ${first && JSON.stringify(first.hello)}, ` +
      'not the token of the room it made, with storage refused');
    check(page.url() === `${base}/r/${code}`, `the address keeps ${page.url()}`);
    check((await page.inputValue('#invite')) === `${base}/r/${code}`, 'the invitation is not the room\'s page');
    await page.reload();
    const again = await room.connection(2);
    check(again && again.hello === hostToken, 'after a reload with storage refused the host lost the seat\'s token');
  } finally {
    await context.close();
  }
}

// A full server's answer is said in the page's words, never written into it.
async function fullServer(browser) {
  serverFull = true;
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(`${base}/room.html?new`);
    const said = await waitFor(page, () => document.getElementById('note').textContent.startsWith('Every room'));
    check(said, 'a full server is not said on the page');
    check(await page.evaluate(() => window.korvelinWritten === undefined && !!document.getElementById('landing')),
      'the full server\'s answer was written into the page');
  } finally {
    serverFull = false;
    await context.close();
  }
}

// What each seat's page says, for rooms staged one after the other.
async function headers(browser) {
  const cases = [
    { name: 'acting seat', seat: 2, state: { act: 2, turn: 2, playing: true }, who: 'Your move.' },
    { name: 'another seat acts', seat: 2, state: { act: 3, turn: 3, playing: true }, who: 'Seat 3 is to act.' },
    { name: 'away, a guest', seat: 2, state: { act: 1, turn: 3, standIn: true, playing: true },
      who: 'Seat 3 is away: the host plays for them until they return.' },
    { name: 'away, the host', seat: 1, state: { act: 1, turn: 3, standIn: true, playing: true },
      who: 'Seat 3 is away: you play for them until they return.' },
    { name: 'watcher', seat: 0, state: { act: 2, turn: 2, playing: true, watchers: 2 },
      who: 'You are watching. Seat 2 is to act.', seats: '2 watchers, you among them' },
    { name: 'seat with no player', seat: 4, state: { seats: seatsOf([1, 2, 3, 4]), act: 2, turn: 2, playing: true },
      who: 'You are watching this game. Seat 2 is to act.', seats: 'Seat 4, watching, you' },
    { name: 'seat with no player, as the room counts them', seat: 3,
      state: { players: [1, 2, 3, 4], entered: 2, act: 2, turn: 2, playing: true },
      who: 'You are watching this game. Seat 2 is to act.', seats: 'Seat 3, watching, you' },
  ];
  for (const c of cases) {
    const { context, page } = await openRoom(browser, { seat: c.seat, start: state(c.state) });
    try {
      const shown = await waitText(page, c.who);
      check(shown, `${c.name}: the header says "${await who(page)}", not "${c.who}"`);
      if (c.seats) {
        const seats = await page.textContent('#seats');
        check(seats.includes(c.seats), `${c.name}: the seats say "${seats}"`);
      }
    } finally {
      await context.close();
    }
  }
}

// A watcher's and a waiting seat's input; the acting seat's moves.
async function input(browser) {
  const watcher = await openRoom(browser, { seat: 0, start: state({ act: 1 }) });
  try {
    const [x, y] = await canvasPoint(watcher.page, 300, 200);
    await watcher.page.mouse.move(x, y, { steps: 5 });
    await watcher.page.mouse.click(x, y);
    await watcher.page.keyboard.press('s');
    await sleep(300);
    check(watcher.room.last.input.length === 0, `a watcher's page sent ${watcher.room.last.input.length} messages`);
    check((await who(watcher.page)).includes('watching'), 'a watcher\'s key is not answered on its page');
  } finally {
    await watcher.context.close();
  }

  const { context, page, room } = await openRoom(browser, { seat: 2, start: state({ act: 1 }) });
  try {
    const ws = room.last.ws;
    const [x0, y0] = await canvasPoint(page, 100, 100);
    const [x1, y1] = await canvasPoint(page, 500, 400);
    await page.mouse.move(x0, y0);
    await page.mouse.move(x1, y1, { steps: 30 });
    await page.mouse.click(x1, y1);
    await sleep(200);
    check(kinds(room.last, MOVE).length === 0, `a seat that may not act sent ${kinds(room.last, MOVE).length} pointer moves`);
    check(kinds(room.last, PRESS).length === 1, 'a waiting seat\'s click did not reach the room (which counts it)');
    check((await who(page)).startsWith('Not your move'), `a waiting seat's click is answered with "${await who(page)}"`);

    // Its turn: the moves go out, one an animation frame at most.
    ws.send(JSON.stringify(state({ act: 2, turn: 2, playing: true })));
    await waitText(page, 'Your move.', 4000);
    await page.evaluate(() => {
      window.frameCount = 0;
      const count = () => { window.frameCount++; window.requestAnimationFrame(count); };
      window.requestAnimationFrame(count);
    });
    const began = Date.now();
    for (let i = 0; i < 60; i++) await page.mouse.move(x0 + i * 3, y0 + i * 2);
    await sleep(100);
    const frames = await page.evaluate(() => window.frameCount);
    const elapsed = Date.now() - began;
    const moves = kinds(room.last, MOVE).length;
    check(moves > 0 && moves <= frames + 1 && moves <= elapsed / 16 + 1,
      `60 pointer events in ${frames} frames and ${elapsed} ms sent ${moves} moves`);
  } finally {
    await context.close();
  }
}

// The entry of the names: a guest is told the host types them, and on a
// touch screen only the host has the name field.
async function names(browser) {
  for (const seat of [1, 2]) {
    const { context, page, room } = await openRoom(browser, { seat, touch: true, start: state({ act: 1 }) });
    try {
      room.last.ws.send(Buffer.concat([Buffer.from([7, 10, 1]), Buffer.from('ABC', 'latin1')]));
      await waitFor(page, () => document.querySelectorAll('#letters button').length === 3);
      await sleep(100);
      const field = await page.isVisible('#name');
      check(field === (seat === 1), `at the entry of the names seat ${seat} ${field ? 'has' : 'has no'} name field`);
    } finally {
      await context.close();
    }
  }
  const { context, page, room } = await openRoom(browser, { seat: 2, start: state({ act: 1 }) });
  try {
    room.last.ws.send(Buffer.concat([Buffer.from([7, 10, 1]), Buffer.from('ABC', 'latin1')]));
    const told = await waitText(page, 'The host types every player\'s name; the game begins when the names are in.');
    check(told, `a guest at the entry of the names reads "${await who(page)}"`);
    await page.keyboard.press('x');
    check(await waitFor(page, () => document.getElementById('who').textContent.startsWith('The host types every name')),
      `a guest's typing at the entry is answered with "${await who(page)}"`);
  } finally {
    await context.close();
  }
}

// The room's ends: the header, the choosers, the picture.
async function ends(browser) {
  const cases = [
    { name: 'the game ended', why: 'exit', who: 'The game has ended.', curtain: '' },
    { name: 'idle', why: 'idle', who: 'The room ended: nobody was left in it.', curtain: 'The room ended: nobody was left in it.' },
    { name: 'died', why: 'died', who: 'The room ended unexpectedly.', curtain: 'The room ended unexpectedly.' },
  ];
  for (const c of cases) {
    const { context, page, room } = await openRoom(browser, { seat: 1, start: state({ act: 1 }) });
    try {
      check(await page.locator('#placing select').count() === 4, `${c.name}: the host has no seat choosers before the end`);
      room.last.ws.send(JSON.stringify({ t: 'end', why: c.why, status: 0 }));
      room.last.ws.close({ code: 1000 });
      await waitFor(page, () => window.korvelinRoom.link === 'closed');
      await sleep(300);
      check(await who(page) === c.who, `${c.name}: the header says "${await who(page)}"`);
      check(await curtainText(page) === c.curtain, `${c.name}: over the picture "${await curtainText(page)}"`);
      check(await page.locator('#placing select').count() === 0, `${c.name}: the host's seat choosers stay`);
      check(await page.locator('#seats .acting').count() === 0, `${c.name}: a seat is still shown acting`);
      check(room.connections.length === 1, `${c.name}: the page joined again after the room ended`);
    } finally {
      await context.close();
    }
  }
  // A guest reopens the invitation of a room that everyone left: welcome,
  // the room, and its end before any picture.
  const context = await browser.newContext();
  const room = new Room();
  room.welcome = false;
  await room.attach(context);
  const page = await context.newPage();
  try {
    await page.goto(`${base}/r/${code}`);
    const connection = await room.connection(1);
    connection.ws.send(JSON.stringify({ t: 'welcome', seat: 2, token: 'c3'.repeat(16), room: 7 }));
    connection.ws.send(JSON.stringify(state({ act: 2, turn: 2, playing: true })));
    connection.ws.send(JSON.stringify({ t: 'end', why: 'idle', status: 0 }));
    connection.ws.close({ code: 1000 });
    await waitFor(page, () => window.korvelinRoom.link === 'closed');
    await sleep(200);
    check(await who(page) !== 'Your move.', 'a room that ended before its picture came says "Your move."');
    check((await curtainText(page)).includes('nobody was left'), 'a room that ended before its picture came shows no end over it');
    await page.screenshot({ path: path.join(shots, 'room-ended-on-arrival.png') });
  } finally {
    await context.close();
  }
}

// Lost connections: which closes join again, with which token, how soon.
async function reconnecting(browser) {
  const timing = { first: 150, most: 600, tries: 4 };
  const cases = [
    { name: 'server restarting', close: 1012, again: true, curtain: 'Reconnecting ... (the server is restarting)' },
    { name: 'connection lost', close: 1011, again: true, curtain: 'Reconnecting ...' },
    { name: 'closed without an end', close: 1000, again: true, curtain: 'Reconnecting ...' },
    { name: 'taken over', close: 4001, again: false, curtain: 'This seat was taken up by another page.' },
    { name: 'no such room', close: 4404, again: false,
      curtain: 'There is no such room, or it has ended. Ask for a new invitation.' },
  ];
  for (const c of cases) {
    const { context, page, room } = await openRoom(browser, { seat: 2, timing, start: state({ act: 2, turn: 2, playing: true }) });
    try {
      const token = room.last.token;
      room.welcome = false;
      room.last.ws.close({ code: c.close });
      await waitFor(page, (t) => document.getElementById('curtain-text').textContent === t, c.curtain, 2000);
      check(await curtainText(page) === c.curtain, `${c.name}: over the picture "${await curtainText(page)}"`);
      // Input in the gap goes nowhere, now or later.
      const [x, y] = await canvasPoint(page, 300, 300);
      await page.mouse.click(x, y);
      await page.keyboard.press('q');
      const second = await room.connection(2, 2000);
      check(!!second === c.again, `${c.name}: the page ${second ? 'joined' : 'did not join'} again`);
      if (!second) continue;
      check(second.hello === token && token.length === 32, `${c.name}: the page joined again with "${second.hello}"`);
      room.welcome = true;
      second.ws.send(JSON.stringify({ t: 'welcome', seat: 2, token, room: 7 }));
      second.ws.send(JSON.stringify(state({ act: 2, turn: 2, playing: true })));
      wholePicture(second.ws);
      check(await waitFor(page, () => !document.getElementById('curtain').classList.contains('shown'), null, 2000),
        `${c.name}: the curtain stays after the page joined again`);
      await sleep(300);
      check(second.input.length === 0, `${c.name}: input from the gap was sent after joining again: ` +
        second.input.map((m) => m[0]).join(','));
      await page.keyboard.press('q');
      await sleep(200);
      check(kinds(second, KEY).length === 1, `${c.name}: a key after joining again did not go out`);
    } finally {
      await context.close();
    }
  }

  // A server that is gone: growing delays, then the page gives up and
  // offers to try again.
  const { context, page, room } = await openRoom(browser, { seat: 2, timing, start: state({ act: 2, turn: 2, playing: true }) });
  try {
    room.welcome = false;
    const refuse = () => { const c = room.last; if (c && !c.closed) c.ws.close({ code: 1011 }); };
    room.last.ws.close({ code: 1011 });
    for (let n = 2; n <= timing.tries + 1; n++) {
      const next = await room.connection(n, 3000);
      if (!check(next !== null, `the page did not try a ${n - 1}. time`)) break;
      refuse();
    }
    const gaps = room.connections.slice(1).map((c, i) => c.at - room.connections[i].at);
    check(gaps.every((g, i) => i === 0 || g >= gaps[i - 1] - 30) && gaps.at(-1) > gaps[0] * 2,
      `the page tried again after ${gaps.join(', ')} ms`);
    const gaveUp = await waitFor(page, () => document.getElementById('curtain-text').textContent.includes('gave up'), null, 3000);
    check(gaveUp, `a page whose server is gone says "${await curtainText(page)}"`);
    check(await who(page) === 'Not connected.', `a page that gave up says "${await who(page)}"`);
    await page.screenshot({ path: path.join(shots, 'room-gave-up.png') });
    const tries = room.connections.length;
    await sleep(timing.most + 200);
    check(room.connections.length === tries, 'the page went on trying after it gave up');
    room.welcome = true;
    if (check(await page.isVisible('#curtain-button'), 'a page that gave up offers no way to try again')) {
      await page.click('#curtain-button');
      check(await room.connection(tries + 1, 3000) !== null, 'Try again did not join again');
      check(await waitFor(page, () => window.korvelinRoom.link === 'open'), 'Try again did not bring the page back');
    }
  } finally {
    await context.close();
  }
}

// The last position a move message carries.
const movedTo = (message) => [message.readUInt16LE(1), message.readUInt16LE(3)];

// A link that stops answering, then falls silent.
async function stalledLink(browser) {
  const { context, page, room } = await openRoom(browser, { seat: 2, start: state({ act: 2, turn: 2, playing: true }),
    timing: { ping: 400, held: 400, silent: 2500, first: 100 } });
  try {
    const connection = room.last;
    const sent = () => kinds(connection, MOVE).length;
    const hand = async (count, from) => {
      for (let i = 0; i < count; i++) {
        const [x, y] = await canvasPoint(page, from + i, 200);
        await page.mouse.move(x, y);
        await sleep(16);
      }
    };
    await hand(20, 100);
    check(sent() > 5, `a hand on a live link sent ${sent()} moves`);
    check(connection.pings > 0, 'the page sent no ping');
    room.answers = false;
    // The ping now unanswered goes at most 400 ms after the last answer,
    // and is held unanswered for 400 ms: past that, nothing goes.
    await sleep(900);
    const before = sent();
    await hand(40, 200);
    check(sent() === before, `a hand on a link that does not answer sent ${sent() - before} moves`);
    // The pong: the newest position alone goes.
    room.answers = true;
    connection.ws.send(Buffer.from([PONG]));
    await sleep(200);
    const after = kinds(connection, MOVE).slice(before);
    check(after.length === 1 && movedTo(after[0])[0] === 239,
      `after the pong the page sent ${JSON.stringify(after.map(movedTo))}, not the newest position alone`);
    check(room.connections.length === 1, 'a link that kept answering was given up');

    // Nothing comes at all: the page gives the link up and is back by itself.
    room.answers = false;
    const silentSince = Date.now();
    const again = await room.connection(2, 6000);
    check(again !== null && again.hello === connection.token,
      `a silent link was not given up for a new one with the seat's token after ${Date.now() - silentSince} ms`);
    check(Date.now() - silentSince >= 2000, `a link was given up after ${Date.now() - silentSince} ms of silence`);
    room.answers = true;
    check(await waitFor(page, () => window.korvelinRoom.link === 'open'), 'the page did not come back by itself');
  } finally {
    await context.close();
  }
}

// The header grows to two lines on a narrow window: the picture is laid
// out again inside its area, its top not cut off.
async function layoutWithNotes(browser) {
  const { context, page, room } = await openRoom(browser, { seat: 2, viewport: { width: 560, height: 520 },
    start: state({ act: 2, turn: 2, playing: true }) });
  try {
    const inside = () => page.evaluate(() => {
      const area = document.getElementById('area').getBoundingClientRect();
      const picture = document.getElementById('screen').getBoundingClientRect();
      return picture.top >= area.top - 0.5 && picture.bottom <= area.bottom + 0.5 && picture.height > 100;
    });
    check(await inside(), 'the picture is not inside its area at first');
    room.last.ws.send(JSON.stringify(state({ act: 1, turn: 3, standIn: true, playing: true })));
    await waitText(page, 'Seat 3 is away: the host plays for them until they return.');
    await sleep(200);
    check(await inside(), 'the picture is cut off when the header grows');
    await page.screenshot({ path: path.join(shots, 'room-narrow-away.png') });
  } finally {
    await context.close();
  }
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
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
