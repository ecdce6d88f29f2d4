// SPDX-License-Identifier: GPL-3.0-or-later
// The game page under fingers, on five screens (phones in landscape and
// portrait, a small phone, tablets both ways), in Debian's chromium through
// playwright-core with touch events:
//  - a ten-letter name ended by Enter in the name field is one player;
//  - the command bar and PASS as keys with the buttons' captions, exactly
//    while the program takes them (EXCHANGE gone after a placement);
//  - the rack's filled slots as keys of at least 44 x 44 page pixels, one
//    for each tile, none while the computer plays; a tap on one, then a tap
//    on a square, which shows it larger, and a tap on it there places that
//    tile;
//  - a rack tile dragged to a square in one motion: at the drop the square
//    is at least 44 x 44 page pixels and the one that takes the tile is
//    on the screen, clear of the finger, as the page's own state says;
//  - taps on the picture while the computer plays are dropped, with the
//    busy sign shown meanwhile;
//  - the message box and whose turn in the page's words;
//  - at the title, the entry, a turn and a question every key offered and
//    the picture whole on the screen without scrolling, and on phones the
//    page's words (the message, whose turn, the entry's hint) at 16 px or
//    more;
//  - QUIT and YES as keys, then Exit, then Play again starts anew;
//  - axe-core finds nothing serious or critical at the title and in a turn.
// Arguments: page URL, source folder, node_modules folder.
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { readRecord, squarePoint } from './pointer.mjs';
import { checker, launchForGame } from './checks.mjs';

const [url, source, modules] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, summary } = checker();

export const screens = {
  'phone landscape': { width: 844, height: 390 },
  'phone portrait': { width: 390, height: 844 },
  'small phone': { width: 360, height: 640 },
  'tablet portrait': { width: 768, height: 1024 },
  'tablet landscape': { width: 1024, height: 768 },
};
const turnKeys = ['HALL OF FAME', 'TILES LEFT', 'EXCHANGE TILES', 'QUIT', 'HINT', 'OPTIONS', 'PASS'];

async function touch(session, type, points) {
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y]) => ({ x, y, radiusX: 10, radiusY: 10, id: 1 })),
  });
}

async function texts(page) {
  return page.evaluate(() => Module.korvelinTexts.slice());
}

async function waitText(page, text, from = 0, timeout = 60000) {
  try {
    await page.waitForFunction(([wanted, start]) => Module.korvelinTexts.indexOf(wanted, start) >= 0,
      [text, from], { timeout, polling: 50 });
    return true;
  } catch {
    return false;
  }
}

async function captions(page) {
  return page.evaluate(() => [...document.querySelectorAll('#letters button')].map((b) => b.textContent));
}

async function waitKeys(page, wanted, timeout = 10000) {
  try {
    await page.waitForFunction((w) => [...document.querySelectorAll('#letters button')]
      .map((b) => b.textContent).join('|') === w.join('|'), wanted, { timeout, polling: 50 });
    return true;
  } catch {
    return false;
  }
}

async function tapKey(page, label) {
  await page.locator('#letters button').filter({ hasText: new RegExp(`^${label}$`) }).first().tap();
  await page.waitForTimeout(150);
}

// The rack's keys: where each one's slot lies in the picture, its size.
async function rackKeys(page) {
  return page.evaluate(() => [...document.querySelectorAll('#places button')].map((b) => {
    const r = b.getBoundingClientRect();
    return { x: Number(b.getAttribute('data-x')), y: Number(b.getAttribute('data-y')), width: r.width,
      height: r.height };
  }));
}

// Every key offered and the picture whole on the screen, with no scrolling,
// and the page's words of the moment at 16 CSS px or more.
async function wholeOnScreen(page, name, where) {
  const seen = await page.evaluate(() => {
    const inside = (r) => r.width > 0 && r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 &&
      r.bottom <= innerHeight + 0.5;
    const keys = [...document.querySelectorAll('#letters button, #places button')]
      .filter((b) => b.offsetParent !== null);
    // Inside the screen and inside the keys' panel, not scrolled out of it.
    const panel = document.getElementById('keys').getBoundingClientRect();
    const shown = (r) => inside(r) && r.top >= panel.top - 0.5 && r.bottom <= panel.bottom + 0.5 &&
      r.left >= panel.left - 0.5 && r.right <= panel.right + 0.5;
    const off = keys.filter((b) => !shown(b.getBoundingClientRect())).map((b) => b.textContent || b.ariaLabel);
    const small = keys.filter((b) => {
      const r = b.getBoundingClientRect();
      return r.width < 44 || r.height < 44;
    }).length;
    const picture = document.getElementById('screen').getBoundingClientRect();
    const frame = document.getElementById('frame').getBoundingClientRect();
    const whole = inside(picture) && picture.top >= frame.top - 0.5 && picture.bottom <= frame.bottom + 0.5 &&
      picture.left >= frame.left - 0.5 && picture.right <= frame.right + 0.5;
    const words = ['message', 'to-move', 'typing-hint'].map((id) => document.getElementById(id))
      .filter((e) => e && e.offsetParent !== null && e.textContent.trim() !== '')
      .map((e) => [e.id, parseFloat(getComputedStyle(e).fontSize)]);
    return { off, small, whole, picture: [picture.left, picture.top, picture.right, picture.bottom],
      scrolled: scrollY !== 0 || scrollX !== 0, words };
  });
  check(seen.off.length === 0, `${name}, ${where}: keys off the screen: ${seen.off.join(', ')}`);
  check(seen.small === 0, `${name}, ${where}: ${seen.small} keys smaller than 44 x 44`);
  check(seen.whole && !seen.scrolled, `${name}, ${where}: the picture ${seen.picture} is not whole on the screen`);
  // On a phone, where the picture's own words are a few pixels high.
  const tiny = name.startsWith('tablet') ? [] : seen.words.filter(([, size]) => size < 16);
  check(tiny.length === 0, `${name}, ${where}: words under 16 px: ${JSON.stringify(tiny)}`);
  return seen;
}

async function pagePoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}

async function turnOf(page, player, count) {
  await page.waitForFunction(([p, n]) => {
    try {
      const text = new TextDecoder().decode(Module.FS.readFile('/record.jsonl'));
      return text.split('"ev":"turn","player":' + p + ',').length - 1 >= n;
    } catch {
      return false;
    }
  }, [player, count], { timeout: 120000, polling: 100 });
}

function chooseMove(events) {
  const answer = execFileSync('python3', [path.join(source, 'tests', 'web', 'choose_move.py')], {
    input: events.map((e) => JSON.stringify(e)).join('\n') }).toString().trim();
  return answer === '' ? null : answer.split(' ').map(Number);
}

// The finger slides until the page shows the wanted square as the one that
// takes the tile, the board moved along where the square lies beyond the
// screen; returns the page's state then.
async function slideTo(page, session, start, column, row) {
  let at = start;
  for (let step = 0; step < 200; step++) {
    const aim = await page.evaluate(([c, r]) => {
      const z = Module.korvelinZoom();
      if (!z) return { area: null };
      return { point: z.aim(c, r, true), area: z.area, target: z.target };
    }, [column, row]);
    if (!aim.area) return null;
    const a = aim.area, band = Math.min(56, (a.right - a.left) / 6, (a.bottom - a.top) / 6) + 4;
    const [x, y] = aim.point;
    // Well clear of the band, where a finger at rest moves nothing.
    const clear = band + 16;
    const inside = x > a.left + clear && x < a.right - clear && y > a.top + clear && y < a.bottom - clear;
    // Into the edge band on the side where the square lies.
    const edge = (v, low, high) => (v < low + clear ? low + 2 : v > high - clear ? high - 2 : v);
    const next = inside ? [x, y] : [edge(x, a.left, a.right), edge(y, a.top, a.bottom)];
    // Whole pixels by small steps, as a finger moves.
    const dx = next[0] - at[0], dy = next[1] - at[1];
    const parts = Math.max(1, Math.ceil(Math.hypot(dx, dy) / 20));
    for (let i = 1; i <= parts; i++) {
      await touch(session, 'touchMove', [[at[0] + dx * i / parts, at[1] + dy * i / parts]]);
    }
    at = next;
    await page.waitForTimeout(inside ? 150 : 60);
    if (inside) {
      const state = await page.evaluate(() => {
        const z = Module.korvelinZoom();
        return { square: z.square, target: z.target, finger: z.finger, area: z.area };
      });
      if (state.target && state.target.column === column && state.target.row === row) return { state, at };
    }
  }
  return null;
}

// axe-core's violations of serious or critical impact; the others are told.
async function accessible(page, name, where) {
  await page.addScriptTag({ path: path.join(modules, 'axe-core', 'axe.min.js') });
  const found = await page.evaluate(async () => (await axe.run(document)).violations
    .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.length })));
  const grave = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  check(grave.length === 0, `${name}, ${where}: axe-core finds ${JSON.stringify(grave)}`);
  const others = found.filter((v) => !grave.includes(v));
  if (others.length > 0) console.log(`${name}, ${where}: axe-core also finds ${JSON.stringify(others)}`);
}

async function road(browser, name) {
  const size = screens[name];
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 2, isMobile: true,
    hasTouch: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  if (process.env.KORVELIN_DEBUG) page.on('console', (m) => console.log('console:', m.text()));
  const session = await context.newCDPSession(page);
  try {
    await page.goto(url + '?test');
    await page.waitForFunction(() => window.Module && Module.korvelinTexts, null, { timeout: 20000 });
    if (!check(await waitText(page, '<S>tart  <I>nstructions  <A>bout  <E>xit'), `${name}: no title`)) return;
    await page.waitForTimeout(300);
    // The note that the browser may clear the storage: once, and dismissed.
    const note = page.locator('#storage-kept');
    const noted = await note.isVisible();
    if (noted) {
      await note.locator('button').tap();
      check(!(await note.isVisible()), `${name}: the storage note stays after Dismiss`);
    }
    await accessible(page, name, 'the title');
    await wholeOnScreen(page, name, 'the title');
    await tapKey(page, 'S');
    if (!check(await waitText(page, 'Enter Names of Players :'), `${name}: no entry`)) return;
    await page.waitForTimeout(300);
    const entry = await wholeOnScreen(page, name, 'the entry');
    check(entry.words.some(([id]) => id === 'typing-hint'), `${name}: the entry's hint is not in the page's words`);
    // Ten letters, then Enter in the name field: one name, not the end.
    for (const typed of ['abcdefghij', 'comp1']) {
      await page.locator('#name').tap();
      await page.keyboard.type(typed, { delay: 40 });
      await page.waitForTimeout(150);
      await page.keyboard.press('Enter');
      await page.waitForTimeout(250);
    }
    await page.keyboard.press('Enter');
    await turnOf(page, 1, 1);
    const game = (await readRecord(page)).find((e) => e.ev === 'game');
    check(game && JSON.stringify(game.players) === '["ABCDEFGHIJ","COMP1"]',
      `${name}: the players entered are ${JSON.stringify(game && game.players)}`);

    // The command bar and PASS as keys, EXCHANGE among them before a tile is placed.
    check(await waitKeys(page, turnKeys), `${name}: the turn offers ${await captions(page)}`);
    const small = await page.evaluate(() => [...document.querySelectorAll('#letters button')]
      .map((b) => b.getBoundingClientRect()).filter((r) => r.width < 44 || r.height < 44).length);
    check(small === 0, `${name}: ${small} command keys are smaller than 44 x 44`);
    // The rack as keys: one for each tile, each at least 44 x 44.
    const keys = await rackKeys(page);
    check(keys.length === 7 && keys.every((k, i) => k.x === 396 + 32 * i && k.y === 59),
      `${name}: the rack keys are ${JSON.stringify(keys.map((k) => [k.x, k.y]))}`);
    const smallest = keys.reduce((m, k) => Math.min(m, k.width, k.height), Infinity);
    console.log(`${name}: rack keys ${keys.length > 0 ? keys[0].width + ' x ' + keys[0].height : 'none'} px`);
    check(smallest >= 44, `${name}: a rack key is ${smallest} page pixels`);
    await wholeOnScreen(page, name, 'a turn');
    const said = await page.evaluate(() => document.getElementById('to-move').textContent);
    check(said === 'ABCDEFGHIJ to move', `${name}: the page says "${said}"`);
    await accessible(page, name, 'a turn');

    // A rack tile dragged in one motion.
    const move = chooseMove(await readRecord(page));
    // A deal where no tile of the first rack fits (about one in a hundred)
    // is dealt again: the road needs a placement.
    if (move === null) return 'no fit';
    const [slot, , column, row] = move;
    const start = await pagePoint(page, 396 + 32 * (slot - 1) + 11, 59 + 11);
    await touch(session, 'touchStart', [start]);
    try {
      await page.waitForFunction(() => Module.korvelinZoom() && Module.korvelinZoom().zoomed, null,
        { timeout: 5000, polling: 20 });
    } catch {
      check(false, `${name}: the board did not come to the finger`);
      await page.screenshot({ path: `/tmp/korvelin-phone-${name.replace(' ', '-')}.png` });
    }
    const reached = await slideTo(page, session, start, column, row);
    if (check(reached !== null, `${name}: the finger never aimed at (${column}, ${row})`)) {
      const { state, at } = reached;
      const t = state.target, a = state.area;
      check(t.size >= 44, `${name}: the square at the drop is ${t.size} page pixels`);
      // On the screen, and clear of a fingertip of 44 pixels round the touch.
      check(t.left >= a.left && t.top >= a.top && t.left + t.size <= a.right && t.top + t.size <= a.bottom,
        `${name}: the target square ${JSON.stringify(t)} is off the area ${JSON.stringify(a)}`);
      const clear = t.top + t.size <= at[1] - 22 || t.top >= at[1] + 22 || t.left + t.size <= at[0] - 22 ||
        t.left >= at[0] + 22;
      check(clear, `${name}: the target square ${JSON.stringify(t)} is under the finger at ${at}`);
      await touch(session, 'touchEnd', []);
      await page.waitForTimeout(1500);
      const places = (await readRecord(page)).filter((e) => e.ev === 'place' && e.player === 1);
      check(places.length === 1 && places[0].col === column && places[0].row === row,
        `${name}: the drag placed ${JSON.stringify(places.map((e) => [e.col, e.row]))}, not (${column}, ${row})`);
    } else {
      await touch(session, 'touchEnd', []);
    }
    // After a placement EXCHANGE is not taken, and not offered.
    await page.waitForTimeout(500);
    const answer = await page.evaluate(() => Module.korvelinTexts.indexOf('Want A New Tile ?') >= 0);
    if (answer) {
      await tapKey(page, 'NO');
      await page.waitForTimeout(500);
    }
    check(await waitKeys(page, turnKeys.filter((k) => k !== 'EXCHANGE TILES')),
      `${name}: after a placement the turn offers ${await captions(page)}`);

    // PASS, then taps on QUIT and on a rack tile while the computer plays.
    const before = (await texts(page)).length;
    await tapKey(page, 'PASS');
    let busySeen = false;
    const quitPoint = await pagePoint(page, 38, 441);
    const rackPoint = await pagePoint(page, 396 + 11, 59 + 11);
    for (let i = 0; i < 6; i++) {
      await page.waitForTimeout(250);
      busySeen = busySeen || await page.evaluate(() => document.documentElement.classList.contains('busy'));
      const during = await page.evaluate(() => document.querySelectorAll('#places button').length);
      const computer = await page.evaluate(() => document.getElementById('to-move').textContent);
      if (computer === 'COMP1 to move') {
        check(during === 0, `${name}: ${during} rack keys while the computer plays`);
      }
      await page.touchscreen.tap(...(i % 2 === 0 ? quitPoint : rackPoint));
    }
    await turnOf(page, 1, 2);
    await page.waitForTimeout(1500);
    const later = (await texts(page)).slice(before);
    check(!later.includes('Want to Quit ?'), `${name}: a tap made while the computer played asked to quit`);
    check(await page.evaluate(() => Module.korvelinZoom() === null),
      `${name}: a tap made while the computer played picked up a tile`);
    check(busySeen, `${name}: no busy sign while the computer played`);
    check(await waitKeys(page, turnKeys), `${name}: the second turn offers ${await captions(page)}`);

    // A tap on a rack key, then a tap on a square, places that tile.
    const second = chooseMove(await readRecord(page));
    if (second !== null) {
      const [tapped, , c2, r2] = second;
      const placedBefore = (await readRecord(page)).filter((e) => e.ev === 'place' && e.player === 1).length;
      const key = page.locator(`#places button[data-x="${396 + 32 * (tapped - 1)}"]`);
      check(await key.count() === 1, `${name}: no rack key for slot ${tapped}`);
      await key.tap();
      try {
        await page.waitForFunction(() => Module.korvelinZoom() !== null, null, { timeout: 5000, polling: 20 });
      } catch {
        check(false, `${name}: a tap on the rack key picked up nothing`);
      }
      check(await page.evaluate(() => document.querySelectorAll('#places button').length) === 0,
        `${name}: the rack keys stay while a tile is carried`);
      const square = await page.evaluate(([c, r]) => Module.korvelinZoom().aim(c, r, false), [c2, r2]);
      await touch(session, 'touchStart', [square]);
      await page.waitForTimeout(60);
      const aimed = await page.evaluate(() => Module.korvelinZoom() && Module.korvelinZoom().target);
      await touch(session, 'touchEnd', []);
      // That tap shows the square larger; a tap on it there puts the tile down.
      await page.waitForTimeout(300);
      const shown = await page.evaluate(() => Module.korvelinZoom() && Module.korvelinZoom().target);
      check(shown && shown.column === c2 && shown.row === r2 && shown.size >= 44,
        `${name}: the tap on a square shows ${JSON.stringify(shown)}, not (${c2}, ${r2}) of 44 px or more`);
      const confirm = await squarePoint(page, c2, r2);
      await touch(session, 'touchStart', [confirm]);
      await page.waitForTimeout(60);
      await touch(session, 'touchEnd', []);
      await page.waitForTimeout(1500);
      const places = (await readRecord(page)).filter((e) => e.ev === 'place' && e.player === 1).slice(placedBefore);
      check(places.length === 1 && places[0].col === c2 && places[0].row === r2,
        `${name}: the key and a tap placed ${JSON.stringify(places.map((e) => [e.col, e.row]))} ` +
        `(aimed at ${JSON.stringify(aimed)}), not (${c2}, ${r2})`);
      if (places.length === 1 && places[0].slot !== undefined) {
        check(places[0].slot === tapped, `${name}: the key of slot ${tapped} placed slot ${places[0].slot}`);
      }
      await page.waitForTimeout(500);
      if (await page.evaluate(() => Module.korvelinTexts.indexOf('Want A New Tile ?') >= 0 &&
        document.querySelectorAll('#letters button').length === 2)) {
        await tapKey(page, 'NO');
        await page.waitForTimeout(500);
      }
      await waitKeys(page, turnKeys.filter((k) => k !== 'EXCHANGE TILES'));
    }

    // QUIT and YES as keys, the questions after the game, Exit, Play again.
    await tapKey(page, 'QUIT');
    check(await waitKeys(page, ['YES', 'NO']), `${name}: the question offers ${await captions(page)}`);
    await wholeOnScreen(page, name, 'a question');
    const message = await page.evaluate(() => {
      const element = document.getElementById('message');
      return { text: element.textContent, size: parseFloat(getComputedStyle(element).fontSize),
        height: element.getBoundingClientRect().height };
    });
    check(message.text === 'Want to Quit ?', `${name}: the page's message is "${message.text}"`);
    // In large type on a phone, where the picture's own is a few pixels high.
    if (!name.startsWith('tablet')) {
      check(message.size >= 18 && message.height > 0, `${name}: the message is shown at ${message.size} px`);
    }
    await tapKey(page, 'YES');
    for (let i = 0; i < 40; i++) {
      const shown = await texts(page);
      if (shown.includes('Want A New Game ?')) break;
      if (shown.includes('to Exit') && (await captions(page)).includes('HALL OF FAME')) await tapKey(page, 'HALL OF FAME');
      await page.waitForTimeout(300);
    }
    if (!check(await waitText(page, 'Want A New Game ?'), `${name}: no new-game question`)) return;
    await waitKeys(page, ['YES', 'NO']);
    await tapKey(page, 'NO');
    await waitKeys(page, ['S', 'I', 'A', 'E']);
    await tapKey(page, 'E');
    await page.waitForFunction(() => document.documentElement.getAttribute('data-exit-status') === '0', null,
      { timeout: 10000 });
    await page.locator('#play-again').tap();
    const again = await page.waitForFunction(() => window.Module && Module.korvelinTexts &&
      Module.korvelinTexts.includes('<S>tart  <I>nstructions  <A>bout  <E>xit'), null, { timeout: 20000 })
      .then(() => true, () => false);
    check(again, `${name}: Play again did not start the program anew`);
    if (noted) check(!(await note.isVisible()), `${name}: the storage note came back on the new run`);
    await waitKeys(page, ['S', 'I', 'A', 'E']);
    await tapKey(page, 'S');
    check(await waitText(page, 'Enter Names of Players :'), `${name}: after Play again the keys do not answer`);
    check(problems.length === 0, `${name}: page errors ${problems.join(' | ')}`);
  } finally {
    await context.close();
  }
}

async function main() {
  const browser = await launchForGame(chromium);
  try {
    const only = process.env.KORVELIN_SCREENS ? process.env.KORVELIN_SCREENS.split(',') : Object.keys(screens);
    for (const name of only) {
      try {
        let deals = 1;
        while ((await road(browser, name)) === 'no fit') {
          if (!check(deals < 4, `${name}: no tile of the rack fit anywhere in ${deals} deals`)) break;
          console.log(`${name}: no tile of the first rack fits; dealt again`);
          deals += 1;
        }
      } catch (error) {
        check(false, `${name}: ${error.message.split('\n')[0]}`);
      }
    }
  } finally {
    await browser.close();
  }
  return summary('phone');
}

if (import.meta.url === `file://${process.argv[1]}`) process.exitCode = await main();
