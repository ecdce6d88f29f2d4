// SPDX-License-Identifier: GPL-3.0-or-later
// A real korvelin-server for the room pages' browser scripts: a free
// loopback port, the server started on it (again on the same port after a
// restart), its stop, and the end of the rooms that outlive it; the
// scratch folder of a test that runs one.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { sleep } from './roompages.mjs';

// A loopback port nobody listens on now.
export const freePort = () => new Promise((resolve) => {
  const probe = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// The scratch folder of a test against a real server (prefix its name's
// start): a play folder whose halls of fame any score enters, a folder for
// the rooms' records and the server's log (log, a descriptor to append
// to), with a free loopback port for the server.
export async function serverWork(prefix) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const play = path.join(work, 'play');
  const records = path.join(work, 'records');
  fs.mkdirSync(play);
  fs.mkdirSync(records);
  for (const n of [2, 3, 4]) fs.writeFileSync(path.join(play, `HALL${n}.SCR`), 'NOBODY\r\n 1/JAN/2000\r\n-30000\r\n'.repeat(12));
  const port = await freePort();
  const logFile = path.join(work, 'server.log');
  return {
    work, play, records, port, log: fs.openSync(logFile, 'a'),
    serverLog: () => fs.readFileSync(logFile, 'utf8'),
    remove: () => fs.rmSync(work, { recursive: true, force: true }),
  };
}

// korvelin-server of the build folder on the port, serving the source
// folder's pages and data with the play folder and the further arguments,
// its errors appended to the log descriptor; once it answers the room page.
export async function startRoomServer({ build, source, port, play, args = [], log }) {
  const server = spawn(path.join(build, 'korvelin-server'), ['--port', String(port), '--play', play,
    '--site', path.join(source, 'web'), '--data', path.join(source, 'data'), ...args],
  { stdio: ['ignore', 'ignore', log] });
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/room.html`)).ok) return server;
    } catch { /* not yet */ }
    await sleep(50);
  }
  throw new Error('the server did not answer');
}

// Sends the signal to the server unless it has ended; resolves once it has.
export function stopped(server, signal) {
  if (server.exitCode !== null || server.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    server.once('exit', resolve);
    server.kill(signal);
  });
}

// The rooms outlive their server: those running in the play folder end.
export function endRooms(play) {
  const folder = fs.realpathSync(play);
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/cwd`) === folder &&
          path.basename(fs.readlinkSync(`/proc/${pid}/exe`)).startsWith('korvelin-room')) {
        process.kill(Number(pid), 'SIGKILL');
      }
    } catch { /* gone, or not ours to look at */ }
  }
}
