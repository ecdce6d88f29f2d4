// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted room of the room page's browser test (room_page_test.mjs),
// which its modules of checks share: the test's arguments and checks, the
// web folder served as the rooms' server serves it, and a room that answers
// the page's WebSocket itself (routeWebSocket), so that every moment of a
// room can be staged exactly; the page opened against it and read.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { checker } from './checks.mjs';

export const [source, modules, shots] = process.argv.slice(2);

export const { check, watchPage, finish } = checker();
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
export const code = '00112233445566778899aabbccddeeff';
export const hostToken = 'a1'.repeat(16);
export const HELLO = 1, KEY = 2, MOVE = 3, PRESS = 4, PING = 7, PONG = 8;
let serverFull = false;
// The page's address once serve has answered: http://127.0.0.1:PORT.
export let base = '';

// While full holds, the server answers the making of a room as a full one.
export const setServerFull = (full) => { serverFull = full; };

// The web folder as the rooms' server serves it, and its two requests that
// make a room.
export function serve() {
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
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    base = `http://127.0.0.1:${server.address().port}`;
    resolve(server);
  }));
}

// ---- The scripted room ------------------------------------------------------------

export const seatsOf = (taken) => [1, 2, 3, 4].map((s) => ({ taken: taken.includes(s), here: taken.includes(s) }));
export const state = (fields) => ({ t: 'room', seats: seatsOf([1, 2, 3]), players: [1, 2, 3, 0], act: 1, turn: 0,
  standIn: false, playing: false, dropped: 0, ...fields });

// A whole state: a palette, the graphics screen and one frame of it.
export function wholePicture(ws) {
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
export class Room {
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

export async function openRoom(browser, options = {}) {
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

export const who = (page) => page.textContent('#who');
export const curtainText = (page) => page.evaluate(() =>
  (document.getElementById('curtain').classList.contains('shown') ? document.getElementById('curtain-text').textContent : ''));
export const kinds = (connection, kind) => connection.input.filter((m) => m[0] === kind);

export async function waitFor(page, test, argument, ms = 5000) {
  try {
    await page.waitForFunction(test, argument, { timeout: ms });
    return true;
  } catch {
    return false;
  }
}

export async function waitText(page, text, ms = 3000) {
  return waitFor(page, (t) => document.getElementById('who').textContent === t, text, ms);
}

export async function canvasPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}
