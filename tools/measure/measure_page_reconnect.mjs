// SPDX-License-Identifier: GPL-3.0-or-later
// The gap a player sees when korvelin-server restarts (SIGTERM, then a new
// server on the same play folder and port) and when it crashes (SIGKILL,
// then a new server): rooms of a host and a guest page each, in headless
// chromium on loopback, and for every page the time from the signal to
// the picture coming again (the page joined again and drew the room's
// whole picture), found by polling each page once an animation frame
// (about 16 ms). Rooms outlive their server only where the server adopts
// them; otherwise the pages say the room is gone and the figures say so.
// Arguments: the build folder (korvelin-server, korvelin-room), the source
// folder, the node_modules folder, the number of rooms (5 unless given).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { sleep } from '../../tests/web/roompages.mjs';
import { endRooms, freePort, startRoomServer, stopped } from '../../tests/web/roomserver.mjs';

const [build, source, modules, roomsArgument] = process.argv.slice(2);
const roomCount = Number(roomsArgument || 5);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-reconnect-'));
const play = path.join(work, 'play');
fs.mkdirSync(play);
const port = await freePort();
const base = `http://127.0.0.1:${port}`;
const log = fs.openSync(path.join(work, 'server.log'), 'a');
const startServer = () => startRoomServer({ build, source, port, play, log, args: ['--rooms', String(roomCount + 4),
  // Every page comes from one address here.
  '--rooms-per-address', String(roomCount + 4), '--connections-per-address', String(20 * roomCount + 20)] });

const back = (page, frames) => page.waitForFunction((n) => window.korvelinRoom.link === 'open' &&
  window.korvelinRoom.frames > n, frames, { timeout: 30000, polling: 'raf' }).then(() => Date.now(), () => null);

function summary(name, gaps) {
  const got = gaps.filter((g) => g !== null).sort((a, b) => a - b);
  if (got.length === 0) return `${name}: no page came back`;
  const at = (q) => got[Math.min(got.length - 1, Math.floor(q * got.length))];
  return `${name}: ${got.length} of ${gaps.length} pages back; from the signal to the picture: ` +
    `min ${got[0]} ms, median ${at(0.5)} ms, p90 ${at(0.9)} ms, max ${got.at(-1)} ms`;
}

let server = await startServer();
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox'] });
const pages = [];
try {
  for (let r = 0; r < roomCount; r++) {
    const host = await (await browser.newContext()).newPage();
    await host.goto(base + '/room.html?new');
    await host.waitForURL(/\/r\/[0-9a-f]{32}$/, { timeout: 10000 });
    const guest = await (await browser.newContext()).newPage();
    await guest.goto(host.url());
    pages.push(host, guest);
  }
  await Promise.all(pages.map((p) => p.waitForFunction(() => window.korvelinRoom.frames > 0, null, { timeout: 20000 })));
  for (const [name, signal] of [['planned restart (SIGTERM)', 'SIGTERM'], ['crash (SIGKILL)', 'SIGKILL']]) {
    const frames = await Promise.all(pages.map((p) => p.evaluate(() => window.korvelinRoom.frames)));
    const start = Date.now();
    const waits = pages.map((p, i) => back(p, frames[i]));
    await stopped(server, signal);
    server = await startServer();
    const gaps = (await Promise.all(waits)).map((at) => (at === null ? null : at - start));
    console.log(summary(name, gaps));
  }
  // The rooms end with their games: Exit at the title.
  for (let i = 0; i < pages.length; i += 2) await pages[i].keyboard.press('e');
  await sleep(1500);
} finally {
  await browser.close();
  await stopped(server, 'SIGTERM');
  endRooms(play);
}
console.log(`${roomCount} rooms of two pages, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)} ` +
  '(one minute) at the end; the work folder was ' + work);
fs.rmSync(work, { recursive: true, force: true });
