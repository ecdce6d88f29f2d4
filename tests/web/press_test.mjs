// SPDX-License-Identifier: GPL-3.0-or-later
// How long a press lasts on the game page, in Debian's chromium through
// playwright-core, fingers by real touch events:
//  - in a game of computers alone a held mouse button, and a held finger,
//    end the game ("Terminating Game"); a quick click does not;
//  - a finger held still on the board before it lifts puts the carried tile
//    on the square the page showed would take it;
//  - a tap on a square made soon after the tap on a rack key, before the
//    page has shown the tile carried, shows that square, and the next tap
//    on it places the tile there.
// Every result is read from the game's record or the program's texts.
// Arguments: page URL, source folder, node_modules folder.
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { pagePoint, readRecord, squarePoint } from './pointer.mjs';
import { checker, launchForGame } from './checks.mjs';

const [url, source, modules] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, summary } = checker();
const titleText = '<S>tart  <I>nstructions  <A>bout  <E>xit';

async function touch(session, type, points) {
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y]) => ({ x, y, radiusX: 10, radiusY: 10, id: 1 })),
  });
}

// A finger's tap: down, a person's short moment, up.
async function tap(session, point, holdMs = 60) {
  await touch(session, 'touchStart', [point]);
  await new Promise((resolve) => setTimeout(resolve, holdMs));
  await touch(session, 'touchEnd', []);
}

async function waitText(page, text, from = 0, timeout = 60000) {
  return page.waitForFunction(([wanted, start]) => Module.korvelinTexts.indexOf(wanted, start) >= 0,
    [text, from], { timeout, polling: 50 }).then(() => true, () => false);
}

async function textCount(page) {
  return page.evaluate(() => Module.korvelinTexts.length);
}

async function keysOffered(page, wanted) {
  return page.waitForFunction((w) => [...document.querySelectorAll('#letters button')]
    .map((b) => b.textContent).join('|') === w, wanted.join('|'), { timeout: 15000, polling: 50 })
    .then(() => true, () => false);
}

async function recordCount(page, pattern) {
  return page.evaluate((p) => {
    try {
      return new TextDecoder().decode(Module.FS.readFile('/record.jsonl')).split(p).length - 1;
    } catch {
      return 0;
    }
  }, pattern);
}

async function waitRecord(page, pattern, count, timeout = 120000) {
  return page.waitForFunction(([p, n]) => {
    try {
      return new TextDecoder().decode(Module.FS.readFile('/record.jsonl')).split(p).length - 1 >= n;
    } catch {
      return false;
    }
  }, [pattern, count], { timeout, polling: 50 }).then(() => true, () => false);
}

function chooseMove(events) {
  const answer = execFileSync('python3', [path.join(source, 'tests', 'web', 'choose_move.py')], {
    input: events.map((e) => JSON.stringify(e)).join('\n') }).toString().trim();
  return answer === '' ? null : answer.split(' ').map(Number);
}

async function tapKey(page, label) {
  await page.locator('#letters button').filter({ hasText: new RegExp(`^${label}$`) }).first().tap();
}

// The page opened, and a game of the players named begun: by the keyboard,
// or for fingers by the page's keys and name field.
async function startGame(page, names, finger) {
  await page.goto(url + '?test');
  await page.waitForFunction(() => window.Module && Module.korvelinTexts, null, { timeout: 20000 });
  if (!(await waitText(page, titleText))) return false;
  if (finger) {
    await page.waitForTimeout(300);
    const note = page.locator('#storage-kept');
    if (await note.isVisible()) await note.locator('button').tap();
    await tapKey(page, 'S');
  } else {
    await page.keyboard.press('s');
  }
  if (!(await waitText(page, 'Enter Names of Players :'))) return false;
  for (const name of names) {
    if (finger) await page.locator('#name').tap();
    await page.keyboard.type(name, { delay: 30 });
    await page.waitForTimeout(150);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(250);
  }
  await page.keyboard.press('Enter');
  return waitRecord(page, '"ev":"turn"', 1, 30000);
}

// ---- A held button in a game of computers alone ----------------------------

const holds = [
  // what, how long it is held, whether it ends the game
  { what: 'a click with press and release back to back', holdMs: 0, ends: false },
  { what: 'a button held', holdMs: 20000, ends: true },
];

async function heldEnds(browser, finger) {
  const context = await browser.newContext(finger
    ? { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true }
    : { viewport: { width: 1000, height: 800 } });
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  const device = finger ? 'finger' : 'mouse';
  try {
    if (!check(await startGame(page, ['comp1', 'comp2'], finger), `${device}: no game of computers began`)) return;
    // Over the middle of the board, far from any button.
    const point = await pagePoint(page, 190, 190);
    for (const { what, holdMs, ends } of holds) {
      // During a computer's turn, between its placements.
      if (!(await waitRecord(page, '"ev":"place"', (await recordCount(page, '"ev":"place"')) + 1))) {
        check(false, `${device}: the computers placed nothing`);
        return;
      }
      const from = await textCount(page);
      if (finger) {
        await touch(session, 'touchStart', [point]);
      } else {
        await page.mouse.move(...point);
        await page.mouse.down();
      }
      const ended = holdMs > 0 ? await waitText(page, 'Terminating Game', from, holdMs) : false;
      if (finger) await touch(session, 'touchEnd', []);
      else await page.mouse.up();
      if (!ends) {
        // Three of the computers' reads of the buttons later.
        await waitRecord(page, '"ev":"place"', (await recordCount(page, '"ev":"place"')) + 3, 30000);
        check(!(await waitText(page, 'Terminating Game', from, 100)), `${device}: ${what} ended the game`);
      } else {
        check(ended, `${device}: ${what} for ${holdMs / 1000} s did not end the game`);
      }
    }
  } finally {
    await context.close();
  }
}

// ---- A finger on a carried tile --------------------------------------------

// The human's turn (player 2 after comp1) with a tile that fits; a rack
// none of whose tiles fits is passed.
async function humanMove(page, session) {
  for (let turn = 1; turn <= 4; turn++) {
    if (!(await waitRecord(page, '"ev":"turn","player":2,', turn))) return null;
    await page.waitForTimeout(800);
    // The rack as the turn began, less the tiles placed since (each new
    // tile's offer is declined).
    const record = await readRecord(page);
    const at = record.map((e) => e.ev === 'turn' && e.player === 2).lastIndexOf(true);
    const rack = record[at].rack.slice();
    for (const e of record.slice(at)) if (e.ev === 'place' && e.player === 2) rack[e.slot - 1] = -1;
    const move = chooseMove([...record.slice(0, at), { ...record[at], rack }, ...record.slice(at + 1)]);
    if (move !== null) return move;
    await tapKey(page, 'PASS');
  }
  return null;
}

async function rackKeyPoint(page, slot) {
  const key = page.locator(`#places button[data-x="${396 + 32 * (slot - 1)}"]`);
  if (!(await key.waitFor({ timeout: 10000 }).then(() => true, () => false))) return null;
  const box = await key.boundingBox();
  return box ? [box.x + box.width / 2, box.y + box.height / 2] : null;
}

// The new tile's question after a placement, answered NO.
async function settle(page) {
  await page.waitForTimeout(700);
  if (await page.evaluate(() => Module.korvelinTexts.indexOf('Want A New Tile ?') >= 0 &&
    [...document.querySelectorAll('#letters button')].map((b) => b.textContent).join() === 'YES,NO')) {
    await tapKey(page, 'NO');
  }
}

// How a finger puts down the tile a tap picked up (on its rack key, or on
// the picture's rack): how long after that tap it lands, and how long it
// stays still.
const drops = [
  { what: 'a tap 220 ms after the key', afterMs: 220, holdMs: 60 },
  { what: 'a tap 240 ms after the key', afterMs: 240, holdMs: 60 },
  { what: "a tap 240 ms after the picture's tile", onPicture: true, afterMs: 240, holdMs: 60 },
  { what: "a tap 700 ms after the picture's tile", onPicture: true, afterMs: 700, holdMs: 60 },
  { what: 'a finger held still for 700 ms', afterMs: 900, holdMs: 700 },
];

async function fingerDrops(browser) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2,
    isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  try {
    if (!check(await startGame(page, ['comp1', 'alice'], true), 'fingers: no game began')) return;
    for (const { what, onPicture, afterMs, holdMs } of drops) {
      const move = await humanMove(page, session);
      if (!check(move !== null, `${what}: no tile of the rack fitted in four turns`)) return;
      const [slot, , column, row] = move;
      const before = await recordCount(page, '"ev":"place","player":2');
      // The square's middle on the board as it is now; a finger that
      // stays lifts the square above it, a square and a half, so it lands
      // below its aim.
      const held = holdMs > 250;
      const middle = await squarePoint(page, column, row);
      const pitch = (await squarePoint(page, column, row + 1))[1] - middle[1];
      const aim = [middle[0], held ? middle[1] + 1.5 * pitch : middle[1]];
      const key = onPicture ? await pagePoint(page, 396 + 32 * (slot - 1) + 11, 59 + 94 + 11)
        : await rackKeyPoint(page, slot);
      if (!check(key !== null, `${what}: no rack key for slot ${slot}`)) return;
      const tapped = Date.now();
      await tap(session, key);
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, afterMs - (Date.now() - tapped))));
      await touch(session, 'touchStart', [aim]);
      await new Promise((resolve) => setTimeout(resolve, holdMs));
      // What the page shows while the finger is down.
      const shown = await page.evaluate(() => {
        const z = Module.korvelinZoom();
        return z && z.target ? [z.target.column, z.target.row] : null;
      });
      await touch(session, 'touchEnd', []);
      if (!held) {
        // The tap showed the square; the next one, on the square as the
        // board shows it now, puts the tile down.
        const showing = await page.waitForFunction(() => {
          const z = Module.korvelinZoom();
          return z && z.zoomed && z.target ? [z.target.column, z.target.row] : null;
        }, null, { timeout: 4000, polling: 20 }).then((h) => h.jsonValue(), () => null);
        check(showing !== null && showing[0] === column && showing[1] === row,
          `${what}: the tap showed ${JSON.stringify(showing)}, not (${column}, ${row})`);
        await page.waitForTimeout(200);
        await tap(session, await squarePoint(page, column, row));
      }
      await waitRecord(page, '"ev":"place","player":2', before + 1, 4000);
      const places = (await readRecord(page)).filter((e) => e.ev === 'place' && e.player === 2).slice(before);
      const landed = places.map((e) => [e.col, e.row]);
      if (!check(places.length === 1 && places[0].col === column && places[0].row === row,
        `${what}: placed ${JSON.stringify(landed)}, not (${column}, ${row})`) && process.env.KORVELIN_DEBUG) {
        console.log(what, await page.evaluate(() => Module.korvelinTexts.slice(-12)));
        await page.screenshot({ path: `/tmp/korvelin-press-${afterMs}.png` });
      }
      if (held) {
        check(shown !== null && places.length === 1 && shown[0] === places[0].col && shown[1] === places[0].row,
          `${what}: the page showed ${JSON.stringify(shown)} and the tile went to ${JSON.stringify(landed)}`);
      }
      await settle(page);
      await keysOffered(page, ['HALL OF FAME', 'TILES LEFT', 'QUIT', 'HINT', 'OPTIONS', 'PASS']);
    }
  } finally {
    await context.close();
  }
}

async function main() {
  const browser = await launchForGame(chromium);
  const roads = { mouse: () => heldEnds(browser, false), finger: () => heldEnds(browser, true),
    drops: () => fingerDrops(browser) };
  try {
    const only = process.env.KORVELIN_ROADS ? process.env.KORVELIN_ROADS.split(',') : Object.keys(roads);
    // One after the other: each measures the page's own timing.
    for (const name of only) {
      try {
        await roads[name]();
      } catch (error) {
        check(false, `${name}: ${error.message.split('\n')[0]}`);
      }
    }
  } finally {
    await browser.close();
  }
  return summary('press');
}

process.exitCode = await main();
