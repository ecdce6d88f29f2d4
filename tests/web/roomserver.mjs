// SPDX-License-Identifier: GPL-3.0-or-later
// A real korvelin-server for the room pages' browser scripts: a free
// loopback port, the server started on it (again on the same port after a
// restart), its stop, and the end of the rooms that outlive it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { sleep } from './roompages.mjs';

// A loopback port nobody listens on now.
export const freePort = () => new Promise((resolve) => {
  const probe = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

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
