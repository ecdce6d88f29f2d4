// SPDX-License-Identifier: GPL-3.0-or-later
// The game page on a desktop, with the mouse and the keyboard:
//  - the title, About and the entry screen are the headless twin's pictures,
//    pixel for pixel;
//  - a game of two computer opponents and a human: a rack tile dragged to a
//    square the rules allow (found from the game's record), QUIT, YES, the
//    human enters the hall of fame, NO, Exit;
//  - after a reload the entry is still in the browser's storage, and a
//    stored file is never overwritten by the installed one;
//  - the key codes of the page's keyboard events;
//  - the page's description, and the game's screen named for assistive
//    technology.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { pagePoint, press, readRecord } from './pointer.mjs';
import zlib from 'node:zlib';
import { browserOptions, check, chromium, expectExit, expectGoodbye, expectText, humanMove, key, lowHall, open,
  readPlayFile, sim, source, storageIdle, titleText, watch } from './browser_page.mjs';

// ---- The headless twin's pictures ------------------------------------------

// The twin's shots: RGB, 8 bits, filter 0 on every row.
function readPng(file) {
  const data = fs.readFileSync(file);
  const chunks = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') chunks.push(data.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const rgb = Buffer.alloc(640 * 480 * 3);
  for (let y = 0; y < 480; y++) raw.copy(rgb, y * 1920, y * 1921 + 1, y * 1921 + 1921);
  return rgb.toString('base64');
}

function twinShots(folder) {
  for (const name of fs.readdirSync(path.join(source, 'data')))
    fs.copyFileSync(path.join(source, 'data', name), path.join(folder, name));
  const script = [
    'expect-text <S>tart  <I>nstructions  <A>bout  <E>xit', 'shot title.png',
    'key a', 'expect-text <E>xit', 'shot about.png',
    'key e', 'expect-text <S>tart  <I>nstructions  <A>bout  <E>xit', 'shot title-again.png',
    'key s', 'expect-text Enter Names of Players :', 'shot entry.png', 'end',
  ];
  fs.writeFileSync(path.join(folder, 'script.txt'), script.join('\n') + '\n');
  try {
    execFileSync(sim, ['--script', 'script.txt'], { cwd: folder, stdio: 'pipe' });
  } catch (error) {
    if (error.status !== 123) throw error;
  }
  const shots = {};
  for (const name of ['title', 'about', 'title-again', 'entry']) shots[name] = readPng(path.join(folder, name + '.png'));
  return shots;
}

// Waits until the canvas shows the picture, which a frame may reach only at
// the program's next wait; a mismatch writes the canvas beside the twin's.
async function expectPicture(page, name, rgbBase64, outFolder) {
  const result = await page.evaluate(async ([expected, limit]) => {
    const bytes = Uint8Array.from(atob(expected), (c) => c.charCodeAt(0));
    const context = document.getElementById('screen').getContext('2d');
    const deadline = performance.now() + limit;
    let differing = 0, first = null;
    for (;;) {
      const data = context.getImageData(0, 0, 640, 480).data;
      differing = 0;
      first = null;
      for (let p = 0; p < 640 * 480; p++) {
        if (data[4 * p] !== bytes[3 * p] || data[4 * p + 1] !== bytes[3 * p + 1] ||
            data[4 * p + 2] !== bytes[3 * p + 2]) {
          if (first === null) first = [p % 640, Math.floor(p / 640)];
          differing++;
        }
      }
      if (differing === 0 || performance.now() > deadline) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { differing, first };
  }, [rgbBase64, 5000]);
  if (result.differing !== 0) {
    await page.locator('#screen').screenshot({ path: path.join(outFolder, `web-${name}.png`) });
  }
  return check(result.differing === 0,
    `${name}: ${result.differing} pixels differ from the twin's, the first at ${result.first}` +
    ` (the page's picture is in ${outFolder})`);
}

async function typeSlowly(page, text) {
  await page.keyboard.type(text, { delay: 100 });
}

// ---- The cases ---------------------------------------------------------------

async function keyCodes(page) {
  const cases = [
    [{ key: 'ArrowUp' }, [0, 72]], [{ key: 'ArrowDown' }, [0, 80]], [{ key: 'ArrowLeft' }, [0, 75]],
    [{ key: 'ArrowRight' }, [0, 77]], [{ key: 'Home' }, [0, 71]], [{ key: 'End' }, [0, 79]],
    [{ key: 'PageUp' }, [0, 73]], [{ key: 'PageDown' }, [0, 81]], [{ key: 'Insert' }, [0, 82]],
    [{ key: 'Delete' }, [0, 83]], [{ key: 'F1' }, [0, 59]], [{ key: 'F10' }, [0, 68]],
    [{ key: 'F11' }, [0, 133]], [{ key: 'F12' }, [0, 134]], [{ key: 'Enter' }, [13, 0]],
    [{ key: 'Backspace' }, [8, 0]], [{ key: 'Tab' }, [9, 0]], [{ key: 'Escape' }, [27, 0]],
    [{ key: 's' }, [115, 0]], [{ key: 'S', shiftKey: true }, [83, 0]], [{ key: ' ' }, [32, 0]],
    [{ key: 'é' }, [233, 0]], [{ key: '€' }, null], [{ key: 'Shift' }, null],
    [{ key: 'c', ctrlKey: true }, null], [{ key: '@', ctrlKey: true, altKey: true }, [64, 0]],
  ];
  const got = await page.evaluate((events) => events.map((e) => Module.korvelinKeyCodes(
    Object.assign({ ctrlKey: false, altKey: false, metaKey: false, shiftKey: false }, e))),
  cases.map((c) => c[0]));
  cases.forEach(([event, want], i) => check(JSON.stringify(got[i]) === JSON.stringify(want),
    `the key ${JSON.stringify(event)} gives ${JSON.stringify(got[i])}, not ${JSON.stringify(want)}`));
}

async function seedLowHall(page) {
  await storageIdle(page);
  await page.evaluate((text) => new Promise((resolve, reject) => {
    Module.FS.writeFile('/play/HALL3.SCR', text);
    Module.FS.syncfs(false, (error) => (error ? reject(error) : resolve()));
  }), lowHall);
}

async function wholeRoad(page, shots, outFolder) {
  await key(page, 'a');
  if (await expectText(page, '<E>xit')) await expectPicture(page, 'about', shots.about, outFolder);
  await key(page, 'e');
  if (await expectText(page, titleText)) await expectPicture(page, 'title-again', shots['title-again'], outFolder);
  await key(page, 's');
  if (!(await expectText(page, 'Enter Names of Players :'))) return;
  await expectPicture(page, 'entry', shots.entry, outFolder);
  for (const name of ['comp1', 'comp2', 'alice']) {
    await typeSlowly(page, name);
    await key(page, 'Enter');
  }
  await key(page, 'Enter');

  // The human's first turn, whoever opens the round.
  const turn = await humanMove(page, '');
  if (!turn) return;
  const { record, move } = turn;
  const [slot, tile, column, row] = move;
  // Rack slot of player 3, and where the pointer puts the carried tile's
  // middle in the square.
  const sx = 396 + 32 * (slot - 1) + 8, sy = 59 + 94 * 2 + 8;
  const textsBefore = await page.evaluate(() => Module.korvelinTexts.length);
  const x1 = 20 + 25 * (column - 1), y1 = 20 + 25 * (row - 1);
  await press(page, sx, sy);
  const [vx, vy] = await pagePoint(page, x1 + 22, y1 + 22);
  await page.mouse.move(vx, vy, { steps: 10 });
  await page.waitForTimeout(400);
  await press(page, x1 + 22, y1 + 22);
  await page.waitForTimeout(2000);
  const places = (await readRecord(page)).filter((e) => e.ev === 'place' && e.player === 3);
  if (!check(places.length === 1 && places[0].col === column && places[0].row === row &&
        places[0].tile === tile,
  `the human's placement ${JSON.stringify(places)} is not tile ${tile} from slot ${slot} on ` +
  `(${column}, ${row})`)) {
    const texts = await page.evaluate((from) => Module.korvelinTexts.slice(from), textsBefore);
    console.log('texts drawn since the drag began:', JSON.stringify(texts));
    console.log('the record:', JSON.stringify(record));
    await page.locator('#screen').screenshot({ path: path.join(outFolder, 'web-drag.png') });
  }

  await key(page, 'q');
  if (!(await expectText(page, 'Want to Quit ?'))) return;
  await key(page, 'y');
  if (!(await expectText(page, 'ALICE Just Entered'))) return;
  if (!(await expectText(page, '***   Hall Of Fame   ***'))) return;
  await page.waitForTimeout(300);
  await key(page, 'f');
  if (!(await expectText(page, 'Want A New Game ?'))) return;
  await key(page, 'n');
  if (!(await expectText(page, titleText))) return;
  // The title after a game is drawn on a cleared screen, as after About.
  await expectPicture(page, 'title-after-game', shots['title-again'], outFolder);
  await key(page, 'e');
  await expectGoodbye(page);
  await expectExit(page);
  const halls = (await readRecord(page)).filter((e) => e.ev === 'hall');
  check(halls.length === 1 && halls[0].name === 'ALICE' && halls[0].players === 3,
    `hall events ${JSON.stringify(halls)}`);
  await storageIdle(page);
}

// The desktop's road in a profile of its own, its pictures and scratch
// files in work.
export async function desktop(work) {
  const shots = twinShots(fs.mkdtempSync(path.join(work, 'twin-')));
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    ...browserOptions, viewport: { width: 1300, height: 1000 } });
  try {
    const page = context.pages()[0] || await context.newPage();
    watch(page);

    // The first visit seeds the storage; the title is the twin's.
    await open(page);
    if (await expectText(page, titleText)) await expectPicture(page, 'title', shots.title, work);
    await keyCodes(page);
    const description = await page.locator('meta[name="description"]').getAttribute('content');
    check(description !== null && description.includes('Korvelin'), `the page's description is ${description}`);
    check(await page.getByRole('img', { name: 'Korvelin game screen', exact: true }).count() === 1,
      'the game screen has no accessible name');
    const seeded = await readPlayFile(page, 'HALL3.SCR');
    check(seeded === fs.readFileSync(path.join(source, 'data', 'HALL3.SCR'), 'latin1'),
      'the play folder was not seeded with the installed HALL3.SCR');

    // A table of very low scores, so that the human enters whatever the
    // penalty; the installed file must not replace it at the next visit.
    await seedLowHall(page);
    await open(page);
    await expectText(page, titleText);
    check(await readPlayFile(page, 'HALL3.SCR') === lowHall,
      'the stored HALL3.SCR was overwritten by the installed one');

    await wholeRoad(page, shots, work);

    // The entry outlives the visit.
    await open(page);
    await expectText(page, titleText);
    const hall = await readPlayFile(page, 'HALL3.SCR');
    check(hall !== null && hall.startsWith('ALICE\r\n'),
      `after a reload HALL3.SCR begins ${JSON.stringify((hall || '').slice(0, 20))}`);
    await page.waitForTimeout(200);
  } finally {
    await context.close();
  }
}
