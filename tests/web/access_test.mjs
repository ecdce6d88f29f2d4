// SPDX-License-Identifier: GPL-3.0-or-later
// The game page played as a player who cannot see it: through roles and
// names only, what a screen reader offers, never a coordinate of the
// picture, its pixels or the page's own state. On a desktop screen by the
// keyboard alone and on a phone screen by touch (its screen reader's
// double tap, a click on the control it names), a whole game against
// COMP1:
//  - the title's keys and the entry heard, the players entered;
//  - each turn: the rack read from its keys' names (the numbers), a tile
//    picked up by its key, the board read from its squares' names while
//    the tile is carried, a square where the tile fits chosen from those
//    names and activated; the live region says the placement with the
//    points and every player's score, which match the board and the rack
//    that follow;
//  - the computer's placements heard, each found on the board at the next
//    carry where the live region said;
//  - QUIT, YES, the final scores, ALICE's score in the hall of fame heard;
//  - nothing said twice in a row, the deal's countdown said once;
//  - the tab order is the order of the screen; axe-core finds no
//    violation at the title, in a turn and with a tile carried.
// Arguments: page URL, node_modules folder.
import path from 'node:path';

import { checker, launchForGame } from './checks.mjs';

const [url, modules] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
const { check, summary } = checker();

const modes = {
  'desktop by keyboard': { viewport: { width: 1280, height: 800 } },
  'phone by touch': { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

// ---- What a square's name says ----------------------------------------------

const kinds = { plus: 1, minus: 2, times: 3, divide: 4, double: 5, triple: 6 };

// "row 6, column 7, plus square, empty" | "row 7, column 7: 1"
export function readSquare(name) {
  const filled = /^row (\d+), column (\d+): (\d+)$/.exec(name);
  if (filled) return { row: +filled[1], column: +filled[2], value: +filled[3], kind: 0 };
  const empty = /^row (\d+), column (\d+), (?:(\w+) square, )?empty$/.exec(name);
  if (!empty) return null;
  return { row: +empty[1], column: +empty[2], value: -1, kind: empty[3] ? kinds[empty[3]] : 0 };
}

function fits(kind, value, near, far) {
  const sum = value === near + far, difference = value === Math.abs(near - far);
  const product = value === near * far;
  const quotient = value !== 0 && near !== 0 && far !== 0 && (near === value * far || far === value * near);
  return [sum || difference || product || quotient, sum, difference, product, quotient][kind <= 4 ? kind : 0];
}

// The points a tile scores on a square of the board, or -1 where it does not fit.
export function points(board, column, row, value) {
  const at = (c, r) => (c >= 1 && c <= 14 && r >= 1 && r <= 14 ? board[r][c] : null);
  const square = at(column, row);
  if (!square || square.value >= 0) return -1;
  let lines = 0;
  for (const [dc, dr] of [[1, 0], [-1, 0], [0, -1], [0, 1]]) {
    const near = at(column + dc, row + dr), far = at(column + 2 * dc, row + 2 * dr);
    if (!near || !far || near.value < 0 || far.value < 0) continue;
    if (fits(square.kind, value, near.value, far.value)) lines++;
  }
  if (lines === 0) return -1;
  return value * lines * (square.kind === 5 ? 2 : square.kind === 6 ? 3 : 1);
}

// The best placement of any of the tiles: [tile, column, row, points] or null.
function bestMove(board, tiles) {
  let best = null;
  for (const tile of tiles)
    for (let r = 1; r <= 14; r++)
      for (let c = 1; c <= 14; c++) {
        const p = points(board, c, r, tile);
        if (p >= 0 && (!best || p > best[3] || (p === best[3] && tile > best[0]))) best = [tile, c, r, p];
      }
  return best;
}

// ---- One road ---------------------------------------------------------------

async function road(browser, mode) {
  const keyboard = mode === 'desktop by keyboard';
  const context = await browser.newContext(modes[mode]);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // What the live region says, as a screen reader hears it: each addition.
  const heard = [];
  // The region gathers what changed within a moment into one message
  // ("ALICE passes. COMP1 to move."): each player's sentence is heard on
  // its own, as a listener takes it.
  const sentences = (text) => text.split(/(?<=\.) (?=(?:ALICE|COMP1) (?:to move|placed|passes|changed|took|gave)\b)/);
  await page.exposeFunction('korvelinHeard', (text) => {
    heard.push(...sentences(text));
    if (process.env.KORVELIN_DEBUG) console.log(`${mode} hears: ${text}`);
  });
  try {
    await page.goto(url + '?test');
    const log = page.getByRole('log', { name: 'Game' });
    await log.evaluate((region) => new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes) window.korvelinHeard(node.textContent);
    }).observe(region, { childList: true }));

    let from = 0;
    const hear = async (pattern, timeout = 60000) => {
      const end = Date.now() + timeout;
      for (;;) {
        for (let i = from; i < heard.length; i++) {
          const m = pattern.exec(heard[i]);
          if (m) {
            from = i + 1;
            return m;
          }
        }
        if (Date.now() > end) throw new Error(`never heard ${pattern} (last: ${heard.slice(-3).join(' | ')})`);
        await page.waitForTimeout(50);
      }
    };
    const button = (name, within = page) => within.getByRole('button', { name, exact: true });
    // A key of the program: typed, or tapped among the page's keys.
    const command = async (letter, caption) => {
      if (keyboard) await page.keyboard.press(letter);
      else await button(caption).tap();
    };
    const activate = async (control) => {
      if (keyboard) {
        // Tab, as a person would, until the control has the focus.
        for (let i = 0; i < 60 && !(await control.evaluate((e) => e === document.activeElement)); i++) {
          await page.keyboard.press('Tab');
        }
        await page.keyboard.press('Enter');
      } else {
        // A screen reader's double tap activates what it names.
        await control.dispatchEvent('click');
      }
    };

    await hear(/^Keys: S, I, A, E\.$/);
    await axe(page, mode, 'the title');
    await command('s', 'S');
    for (const [i, name] of ['alice', 'comp1', ''].entries()) {
      await hear(new RegExp(`^Name of player ${i + 1}: type it, then Enter\\.`));
      if (keyboard) {
        await page.keyboard.type(name, { delay: 30 });
      } else {
        const field = page.getByRole('textbox', { name: "Player's name" });
        await field.tap();
        await page.keyboard.type(name, { delay: 30 });
      }
      await page.keyboard.press('Enter');
    }
    await hear(/^New game: ALICE, COMP1\.$/);

    // The rack's keys: over the picture, or beside it on a touch screen.
    const rack = () => page.getByRole('group', { name: 'Rack' });
    const rackKeys = () => rack().getByRole('button');
    const rackTiles = async () => {
      await rackKeys().first().waitFor();
      return (await rackKeys().evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label')))).map(Number);
    };
    const readBoard = async () => {
      const group = page.getByRole('group', { name: 'Board' });
      await group.getByRole('button').first().waitFor();
      const names = await group.getByRole('button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label')));
      const board = [];
      for (let r = 1; r <= 14; r++) board[r] = [];
      for (const name of names) {
        const s = readSquare(name);
        if (s) board[s.row][s.column] = s;
      }
      return { board, count: names.length };
    };

    let aliceScore = 0, turns = 0, placed = 0, computerPlaced = 0;
    let computerSaid = [];
    for (;;) {
      const begun = await hear(/^(ALICE|COMP1) to move\.(?: Your rack: ([\d, ]*)\.)?/, 120000);
      if (begun[1] === 'COMP1') {
        // The computer's turn: its placements as the live region says them.
        const done = await hear(/^ALICE to move\./, 120000);
        void done;
        from -= 1;
        const said = heard.slice(0, from).reverse();
        const back = said.findIndex((t) => /^COMP1 to move\./.test(t));
        for (const t of said.slice(0, back)) {
          const m = /^COMP1 placed (\d+) on row (\d+), column (\d+) for (\d+) points?\. Scores: ALICE (-?\d+), COMP1 (-?\d+)\.$/.exec(t);
          if (m) computerSaid.push(m.slice(1).map(Number));
        }
        continue;
      }
      turns++;
      const told = begun[2].split(', ').map(Number).sort((a, b) => a - b);
      let tiles = await rackTiles();
      check(JSON.stringify([...tiles].sort((a, b) => a - b)) === JSON.stringify(told),
        `${mode}: the rack's keys ${tiles} are not the rack said ${told}`);
      if (turns === 1) {
        await axe(page, mode, 'a turn');
        if (keyboard) await tabOrder(page, mode);
      }
      // Tiles placed while one fits; the first carry reads the board.
      for (let attempt = 0; attempt < 14 && tiles.length > 0; attempt++) {
        const tile = tiles[0];
        // Two tiles of one number are one name: either will do.
        await activate(button(String(tile), rack()).first());
        const { board, count } = await readBoard();
        check(count === 196, `${mode}: the board has ${count} squares`);
        if (turns <= 3 && attempt === 0) {
          for (const [t, r, c] of computerSaid) {
            check(board[r][c] && board[r][c].value === t, `${mode}: COMP1's ${t} is not on row ${r}, column ${c}`);
            computerPlaced++;
          }
          computerSaid = [];
          if (turns === 1) {
            await axe(page, mode, 'a tile carried');
            await squaresOverPicture(page, mode);
          }
        }
        const move = bestMove(board, tiles);
        // The carried tile goes where it fits, or where it does not and
        // comes back; then the one that fits is picked up.
        const target = move && move[0] === tile ? move : null;
        const occupied = [7, 7];
        await putOn(page, keyboard, target ? { column: target[1], row: target[2] }
          : { column: occupied[0], row: occupied[1] }, activate);
        if (!target) {
          await hear(/^Invalid Move !$/);
          if (!move) break;
          tiles = [move[0], ...tiles.filter((t, i) => i !== tiles.indexOf(move[0]))];
          continue;
        }
        const m = await hear(new RegExp(`^ALICE placed ${tile} on row ${target[2]}, column ${target[1]} for (\\d+) points?\\. Scores: ALICE (-?\\d+), COMP1 (-?\\d+)\\.$`));
        check(+m[1] === target[3], `${mode}: ${tile} on row ${target[2]}, column ${target[1]} said ${m[1]} points, not ${target[3]}`);
        check(+m[2] === aliceScore + target[3], `${mode}: ALICE's score said ${m[2]} after ${aliceScore} + ${target[3]}`);
        aliceScore = +m[2];
        placed++;
        // A new tile after an operator square: NO; the question's keys said.
        if (board[target[2]][target[1]].kind >= 1 && board[target[2]][target[1]].kind <= 4) {
          await hear(/^Want A New Tile \? Keys: Y YES, N NO\.$/);
          await command('n', 'NO');
        }
        // The rack's keys back: the turn takes commands again.
        if (tiles.length > 1) await rackKeys().first().waitFor();
        tiles.splice(tiles.indexOf(tile), 1);
      }
      // The rack as the turn left it: what was said less what was placed.
      const penalty = tiles.reduce((a, b) => a + b, 0);
      if (aliceScore - penalty > 0 && turns >= 2) break;
      if (tiles.length > 0) await rackKeys().first().waitFor();
      if (!check(turns < 40, `${mode}: ALICE does not get ahead of her rack in 40 turns`)) return;
      await command('p', 'PASS');
    }
    check(placed > 0 && computerPlaced > 0, `${mode}: ${placed} tiles placed, ${computerPlaced} of COMP1's checked`);
    await command('q', 'QUIT');
    await hear(/^Want to Quit \? Keys: Y YES, N NO\.$/);
    await command('y', 'YES');
    const final = await hear(/^Final scores: ALICE (-?\d+), COMP1 (-?\d+)\.$/);
    const hall = await hear(/^Hall of fame, 2-player games: (.*)\.$/);
    check(hall[1].includes(`ALICE ${final[1]}`), `${mode}: the hall of fame says ${hall[1]}, not ALICE ${final[1]}`);
    await hear(/^Click On HALL OF FAME to Exit$/);
    await command('f', 'HALL OF FAME');
    await hear(/^Want A New Game \? Keys: Y YES, N NO\.$/);
    await command('n', 'NO');
    await hear(/(?:^| )Keys: S, I, A, E\.$/);
    // Nothing twice in a row; the deal's countdown once.
    const twice = heard.filter((t, i) => i > 0 && t === heard[i - 1]);
    check(twice.length === 0, `${mode}: said twice: ${twice.join(' | ')}`);
    const firstPlacement = heard.findIndex((t) => / placed /.test(t));
    const dealt = heard.slice(0, firstPlacement).filter((t) => /Tiles Left/.test(t));
    check(dealt.join(' | ') === 'Tiles Left: 92', `${mode}: the deal's countdown is said as ${dealt.join(' | ')}`);
    check(problems.length === 0, `${mode}: page errors ${problems.join(' | ')}`);
    if (process.env.KORVELIN_ACCESS_SAID) console.log(`${mode}: heard\n  ${heard.join('\n  ')}`);
  } finally {
    await context.close();
  }
}

// The carried tile put on the square: by the arrow keys from the focused
// square, or by the screen reader's activation of the square's control.
async function putOn(page, keyboard, square, activate) {
  const group = page.getByRole('group', { name: 'Board' });
  const control = group.getByRole('button', { name: new RegExp(`^row ${square.row}, column ${square.column}[:,]`) });
  if (!keyboard) return activate(control);
  for (let step = 0; step < 40; step++) {
    const focused = readSquare(await page.evaluate(() => document.activeElement.getAttribute('aria-label') || ''));
    if (!focused) throw new Error('the focus is not on a square');
    if (focused.row === square.row && focused.column === square.column) break;
    const key = focused.row < square.row ? 'ArrowDown' : focused.row > square.row ? 'ArrowUp'
      : focused.column < square.column ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.press(key);
  }
  await page.keyboard.press('Enter');
}

// Each square's control lies over the picture, row by row, column by
// column, where a screen reader's touch exploration finds it.
async function squaresOverPicture(page, mode) {
  const screenBox = await page.getByRole('img', { name: 'Korvelin game screen' }).boundingBox();
  const group = page.getByRole('group', { name: 'Board' });
  const corners = [];
  for (const [r, c] of [[1, 1], [1, 14], [14, 1], [7, 8]]) {
    corners.push(await group.getByRole('button', { name: new RegExp(`^row ${r}, column ${c}[:,]`) }).boundingBox());
  }
  const inside = corners.every((b) => b && b.x >= screenBox.x && b.y >= screenBox.y &&
    b.x + b.width <= screenBox.x + screenBox.width + 1 && b.y + b.height <= screenBox.y + screenBox.height + 1);
  check(inside && corners[1].x > corners[0].x && corners[2].y > corners[0].y && corners[0].width > 0,
    `${mode}: the squares' controls do not lie over the picture: ${JSON.stringify(corners)}`);
}

async function axe(page, mode, where) {
  await page.addScriptTag({ path: path.join(modules, 'axe-core', 'axe.min.js') });
  const found = await page.evaluate(async () => (await axe.run(document)).violations
    .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 3) })));
  check(found.length === 0, `${mode}, ${where}: axe-core finds ${JSON.stringify(found)}`);
}

// Tab goes through the page's controls in the order they stand on the
// screen: row by row, left to right within a row.
async function tabOrder(page, mode) {
  const stops = [];
  for (let i = 0; i < 30; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const r = e.getBoundingClientRect();
      return { name: e.getAttribute('aria-label') || e.textContent.trim(), x: r.x, y: r.y, bottom: r.bottom };
    });
    if (!stop || stops.some((s) => s.name === stop.name && s.x === stop.x && s.y === stop.y)) break;
    stops.push(stop);
  }
  const wrong = stops.filter((s, i) => i > 0 && !(s.y >= stops[i - 1].bottom - 1 ||
    (s.y < stops[i - 1].bottom && s.bottom > stops[i - 1].y && s.x >= stops[i - 1].x)));
  check(stops.length > 0 && wrong.length === 0,
    `${mode}: the tab order ${stops.map((s) => s.name).join(' > ')} goes against the screen at ${wrong.map((s) => s.name)}`);
}

async function main() {
  const browser = await launchForGame(chromium);
  try {
    const only = process.env.KORVELIN_MODES ? process.env.KORVELIN_MODES.split(',') : Object.keys(modes);
    // The two roads side by side, each in a context of its own.
    await Promise.all(only.map(async (mode) => {
      try {
        await road(browser, mode);
      } catch (error) {
        check(false, `${mode}: ${error.message.split('\n')[0]}`);
      }
    }));
  } finally {
    await browser.close();
  }
  return summary('access');
}

if (import.meta.url === `file://${process.argv[1]}`) process.exitCode = await main();
