// SPDX-License-Identifier: GPL-3.0-or-later
// What the room pages' browser tests read: the rooms' game records, the
// page's own state and its picture.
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

// The room page's state as it shows it to tests.
export const roomState = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.korvelinRoom)));

// The picture on the page's canvas, as a text to compare.
export const canvasBytes = (page) => page.evaluate(() => {
  const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
  let text = '';
  for (let i = 0; i < data.length; i += 4096) text += String.fromCharCode(...data.subarray(i, i + 4096));
  return btoa(text);
});
