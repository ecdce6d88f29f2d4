// SPDX-License-Identifier: GPL-3.0-or-later
// Where a finger's tiles land on each phone, by each gesture, as a player
// places them: real touch events in headless chromium against the page
// served on localhost, a game of two people, and for each placement a rack
// tile and a square the rules allow (tests/web/choose_move.py, from the
// game's record). Every touch lands with a fingertip's scatter, normal with
// 8 page pixels standard deviation on each axis, round the point a player
// aims at, found from the picture as the screen shows it (never from the
// page's own aim):
//  - drag: the finger lands on the tile's rack key, stays until the board
//    comes, slides to a square and a half below the square (the carried
//    tile rides that far above the finger) and lifts;
//  - tap: a tap on the rack key, a tap on the square, which shows it
//    larger, and a tap on it there.
// What landed is read from the game's record: the tile aimed at on the
// square aimed at, another tile or square, or nothing; and whether any
// touch ended the turn or opened a screen it was not aimed at.
// Arguments: page URL, source folder, node_modules folder, placements per
// phone and gesture (default 32).
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { readRecord, squarePoint } from '../../tests/web/pointer.mjs';

const [url, source, modules, countText] = process.argv.slice(2);
const count = Number(countText || 32);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const phones = {
  'phone portrait 390 x 844': { width: 390, height: 844 },
  'phone landscape 844 x 390': { width: 844, height: 390 },
  'small phone 360 x 640': { width: 360, height: 640 },
};
const turnKeys = ['HALL OF FAME', 'TILES LEFT', 'EXCHANGE TILES', 'QUIT', 'HINT', 'OPTIONS', 'PASS'];

// A fixed sequence for each phone, so that two runs aim alike.
function randomFrom(seed) {
  let state = seed;
  const random = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  return () => {
    const u = Math.max(random(), 1e-12), v = random();
    return Math.sqrt(-2 * Math.log(u)) * Math.cos(2 * Math.PI * v);
  };
}

async function touch(session, type, points) {
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y]) => ({ x, y, radiusX: 10, radiusY: 10, id: 1 })),
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function tap(session, point) {
  await touch(session, 'touchStart', [point]);
  await sleep(70);
  await touch(session, 'touchEnd', []);
}

async function slide(session, from, to) {
  const parts = Math.max(1, Math.ceil(Math.hypot(to[0] - from[0], to[1] - from[1]) / 12));
  for (let i = 1; i <= parts; i++) {
    await touch(session, 'touchMove', [[from[0] + (to[0] - from[0]) * i / parts,
      from[1] + (to[1] - from[1]) * i / parts]]);
    await sleep(8);
  }
  return to;
}

async function offered(page) {
  return page.evaluate(() => [...document.querySelectorAll('#letters button')].map((b) => b.textContent));
}

async function waitKeys(page, wanted, timeout = 10000) {
  return page.waitForFunction((w) => [...document.querySelectorAll('#letters button')]
    .map((b) => b.textContent).join('|') === w, wanted.join('|'), { timeout, polling: 50 })
    .then(() => true, () => false);
}

async function tapKey(page, session, label) {
  const box = await page.locator('#letters button').filter({ hasText: new RegExp(`^${label}$`) }).first()
    .boundingBox();
  await tap(session, [box.x + box.width / 2, box.y + box.height / 2]);
}

function chooseMove(record) {
  // The rack as the turn began, less the tiles placed since.
  const at = record.map((e) => e.ev === 'turn').lastIndexOf(true);
  const rack = record[at].rack.slice();
  for (const e of record.slice(at)) if (e.ev === 'place') rack[e.slot - 1] = -1;
  const events = [...record.slice(0, at), { ...record[at], rack }, ...record.slice(at + 1)];
  const answer = execFileSync('python3', [path.join(source, 'tests', 'web', 'choose_move.py')], {
    input: events.map((e) => JSON.stringify(e)).join('\n') }).toString().trim();
  return answer === '' ? null : answer.split(' ').map(Number);
}

function keyCentre(box, gauss) {
  return [box.x + box.width / 2 + 8 * gauss(), box.y + box.height / 2 + 8 * gauss()];
}

// The board as the screen shows it, and the area it is seen in.
async function view(page) {
  return page.evaluate(() => {
    const r = document.getElementById('area').getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom,
      zoomed: document.getElementById('stage').style.transform !== '' };
  });
}

// The finger slides until the point a square and a half below the square's
// middle lies well inside the area, holding in the area's edge band while
// the board must move; then to that point with the fingertip's scatter.
async function slideBelow(page, session, at, column, row, gauss) {
  for (let step = 0; step < 200; step++) {
    const a = await view(page);
    const middle = await squarePoint(page, column, row);
    const pitch = (await squarePoint(page, column, row + 1))[1] - middle[1];
    const x = middle[0], y = middle[1] + 1.5 * pitch;
    const band = Math.min(56, (a.right - a.left) / 6, (a.bottom - a.top) / 6) + 4;
    const clear = band + 16;
    if (x > a.left + clear && x < a.right - clear && y > a.top + clear && y < a.bottom - clear) {
      // Once more if the board was still moving on the way; then the
      // fingertip's scatter round the point.
      const close = Math.hypot(x - at[0], y - at[1]) < 2;
      at = await slide(session, at, close ? [x + 8 * gauss(), y + 8 * gauss()] : [x, y]);
      if (close) return at;
      await sleep(60);
      continue;
    }
    const edge = (v, low, high) => (v < low + clear ? low + 2 : v > high - clear ? high - 2 : v);
    at = await slide(session, at, [edge(x, a.left, a.right), edge(y, a.top, a.bottom)]);
    await sleep(40);
  }
  return at;
}

async function place(page, session, gesture, move, gauss) {
  const [slot, , column, row] = move;
  const key = page.locator(`#places button[data-x="${396 + 32 * (slot - 1)}"]`);
  let box = null;
  for (let i = 0; i < 20 && !box; i++) {
    if (!(await key.waitFor({ timeout: 10000 }).then(() => true, () => false))) return 'no key';
    box = await key.boundingBox().catch(() => null);
  }
  if (!box) return 'no key';
  if (gesture === 'drag') {
    let at = keyCentre(box, gauss);
    await touch(session, 'touchStart', [at]);
    // The board comes to the finger once the tile is carried.
    await page.waitForFunction(() => document.getElementById('stage').style.transform !== '', null,
      { timeout: 2500, polling: 20 }).catch(() => {});
    at = await slideBelow(page, session, at, column, row, gauss);
    await sleep(150);
    if (process.env.KORVELIN_DEBUG) {
      console.log('before lift', at.map(Math.round), JSON.stringify(await page.evaluate(() => {
        const z = Module.korvelinZoom();
        return z && { zoomed: z.zoomed, target: z.target && [z.target.column, z.target.row], area: z.area };
      })));
    }
    await touch(session, 'touchEnd', []);
  } else {
    await tap(session, keyCentre(box, gauss));
    await sleep(400);
    const whole = await squarePoint(page, column, row);
    await tap(session, [whole[0] + 8 * gauss(), whole[1] + 8 * gauss()]);
    await sleep(400);
    const near = await squarePoint(page, column, row);
    const confirm = [near[0] + 8 * gauss(), near[1] + 8 * gauss()];
    if (process.env.KORVELIN_DEBUG) {
      console.log('shown', whole.map(Math.round), confirm.map(Math.round), JSON.stringify(await page.evaluate(() => {
        const z = Module.korvelinZoom();
        return z && { zoomed: z.zoomed, target: z.target && [z.target.column, z.target.row] };
      })));
    }
    await tap(session, confirm);
  }
  return 'done';
}

async function measure(browser, name, seed) {
  const context = await browser.newContext({ viewport: phones[name], deviceScaleFactor: 2, isMobile: true,
    hasTouch: true });
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  const results = {};
  try {
    await page.goto(url + '?test');
    await page.waitForFunction(() => window.Module && Module.korvelinTexts &&
      Module.korvelinTexts.includes('<S>tart  <I>nstructions  <A>bout  <E>xit'), null, { timeout: 30000 });
    await page.waitForTimeout(300);
    const note = page.locator('#storage-kept');
    if (await note.isVisible()) await note.locator('button').tap();
    await tapKey(page, session, 'S');
    await page.waitForFunction(() => Module.korvelinTexts.includes('Enter Names of Players :'));
    for (const typed of ['ann', 'bob']) {
      await page.locator('#name').tap();
      await page.keyboard.type(typed, { delay: 30 });
      await page.waitForTimeout(150);
      await page.keyboard.press('Enter');
      await page.waitForTimeout(250);
    }
    await page.keyboard.press('Enter');
    for (const gesture of ['drag', 'tap']) {
      const gauss = randomFrom(seed);
      const r = { aimed: 0, placed: 0, wrongTile: 0, wrongSquare: 0, nothing: 0, unaimed: 0 };
      results[gesture] = r;
      let inTurn = 0;
      while (r.aimed < count) {
        if (!(await waitKeys(page, turnKeys) || await waitKeys(page, turnKeys.filter((k) => k !== 'EXCHANGE TILES')))) {
          r.unaimed++;
          console.log(`${name}, ${gesture}: the turn's keys are gone: ${await offered(page)}`);
          break;
        }
        const record = await readRecord(page);
        const move = inTurn < 3 ? chooseMove(record) : null;
        if (process.env.KORVELIN_DEBUG) console.log(name, gesture, 'move', JSON.stringify(move), inTurn);
        if (move === null) {
          // The turn ends by PASS: the next player's turn.
          const turns = record.filter((e) => e.ev === 'turn').length;
          await tapKey(page, session, 'PASS');
          await page.waitForFunction((n) => new TextDecoder().decode(Module.FS.readFile('/record.jsonl'))
            .split('"ev":"turn"').length - 1 > n, turns, { timeout: 20000, polling: 50 });
          inTurn = 0;
          continue;
        }
        const before = record.length;
        const textsBefore = await page.evaluate(() => Module.korvelinTexts.length);
        if ((await place(page, session, gesture, move, gauss)) !== 'done') break;
        r.aimed++;
        inTurn++;
        await page.waitForTimeout(1200);
        const after = (await readRecord(page)).slice(before);
        const placed = after.filter((e) => e.ev === 'place');
        if (placed.length === 0) r.nothing++;
        else if (placed[0].slot !== move[0]) r.wrongTile++;
        else if (placed[0].col !== move[2] || placed[0].row !== move[3]) r.wrongSquare++;
        else r.placed++;
        const said = await page.evaluate((from) => Module.korvelinTexts.slice(from), textsBefore);
        if (after.some((e) => e.ev === 'turn' || e.ev === 'turnend')) r.unaimed++;
        if (said.includes('Want to Quit ?')) r.unaimed++;
        // The new tile's question is declined.
        if (said.includes('Want A New Tile ?') && await waitKeys(page, ['YES', 'NO'], 3000)) {
          await tapKey(page, session, 'NO');
          await page.waitForTimeout(500);
        }
      }
      // The other player goes on with the next gesture.
      if (gesture === 'drag') await tapKey(page, session, 'PASS');
    }
  } finally {
    await context.close();
  }
  return results;
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium', headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'] });
try {
  const names = process.env.KORVELIN_SCREENS ? process.env.KORVELIN_SCREENS.split(',') : Object.keys(phones);
  const all = await Promise.all(names.map((name, i) => measure(browser, name, 4242 + i)));
  console.log('| screen | drag | tap a rack key, then tap a square (shown larger), then tap it |');
  console.log('|---|---|---|');
  const cell = (r) => `${r.placed} / ${r.aimed} (${(100 * r.placed / Math.max(1, r.aimed)).toFixed(0)} %; ` +
    `${r.wrongTile} another tile, ${r.wrongSquare} another square, ${r.nothing} nothing; ` +
    `${r.unaimed} touches pressed what they did not aim at)`;
  names.forEach((name, i) => console.log(`| ${name} | ${cell(all[i].drag)} | ${cell(all[i].tap)} |`));
} finally {
  await browser.close();
}
