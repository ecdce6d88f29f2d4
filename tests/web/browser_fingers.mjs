// SPDX-License-Identifier: GPL-3.0-or-later
// The game page on a phone and on a tablet, with taps and the page's own
// keys only: the title, player entry typed in the name field, a placed
// tile, QUIT, YES, the hall of fame, the new-game question and Exit, the
// record sound to the referee; the picture as large as fits, no zoom,
// scroll or menu on it while the page may be zoomed.
import os from 'node:os';
import path from 'node:path';

import { pagePoint, readRecord, squarePoint } from './pointer.mjs';
import { check, expectExit, expectText, humanMove, lowHall, open, runHelper, titleText, watch,
  writePlayFiles } from './browser_page.mjs';

export const devices = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

async function tapPicture(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.touchscreen.tap(px, py);
}

async function offeredLetters(page, letters) {
  try {
    // A key with its button's caption carries its letter apart.
    await page.waitForFunction((wanted) => [...document.querySelectorAll('#letters button')]
      .map((b) => b.dataset.letter || b.textContent).join('') === wanted, letters, { timeout: 10000 });
    return true;
  } catch {
    const shown = await page.evaluate(() => document.getElementById('letters').textContent);
    return check(false, `the page offers the keys "${shown}", not "${letters}"`);
  }
}

export async function tapKey(page, label) {
  await page.locator('#keys button').filter({ hasText: new RegExp(`^${label}$`) }).first().tap();
  await page.waitForTimeout(150);
}

// The picture as large as the room beside the keys allows: a whole number
// of device pixels per picture pixel within a tenth of it, never blurred;
// the header one line on a phone; no pinch-zoom, scrolling or long-press
// menu.
async function checkScreen(page, name) {
  const look = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const area = document.getElementById('area');
    const header = document.querySelector('header');
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    return {
      width: canvas.getBoundingClientRect().width, height: canvas.getBoundingClientRect().height,
      areaWidth: area.clientWidth, areaHeight: area.clientHeight, ratio: devicePixelRatio,
      rendering: getComputedStyle(canvas).imageRendering,
      header: header.querySelector('p').innerText.trim(),
      headerLines: Math.round(header.querySelector('p').getBoundingClientRect().height /
        parseFloat(getComputedStyle(header.querySelector('p')).lineHeight)),
      turnShown: getComputedStyle(document.getElementById('turn')).display !== 'none',
      menuBlocked: !canvas.dispatchEvent(menu),
      // Every element takes the touch actions of its ancestors away too.
      gestures: [document.getElementById('frame')].map((element) => getComputedStyle(element).touchAction),
      viewport: document.querySelector('meta[name="viewport"]').content,
    };
  });
  const fit = Math.min(look.areaWidth / 640, look.areaHeight / 480);
  const devicePixels = look.width * look.ratio / 640;
  check(look.width <= look.areaWidth + 0.5 && look.height <= look.areaHeight + 0.5 &&
    look.width >= 0.9 * 640 * fit - 1 && (Number.isInteger(Math.round(devicePixels * 1000) / 1000) ||
    look.width >= 640 * fit - 1), `${name}: the picture is ${look.width} x ${look.height} in ` +
    `${look.areaWidth} x ${look.areaHeight}`);
  check(['pixelated', 'crisp-edges'].includes(look.rendering), `${name}: the picture is drawn ${look.rendering}`);
  check(look.menuBlocked, `${name}: a long press may open a menu`);
  const portrait = look.areaHeight > look.areaWidth;
  check(look.turnShown === (name === 'phone' && portrait), `${name}: the line asking to turn the phone ` +
    `is ${look.turnShown ? 'shown' : 'hidden'}`);
  if (name === 'phone') {
    check(look.headerLines === 1 && look.header === 'Tap a tile, then a square.',
      `${name}: the header has ${look.headerLines} lines: ${look.header}`);
  }
  // The browser is told that no gesture on the picture and its keys zooms
  // or scrolls them, while the page as a whole may still be zoomed (headless
  // chromium's synthetic pinch zooms no page, so it is read here).
  check(look.gestures.every((g) => g === 'none') && !/user-scalable=no|maximum-scale/.test(look.viewport),
    `${name}: gestures on the picture may zoom or scroll it, or the page may not be zoomed: ` +
    `${look.gestures} ${look.viewport}`);
}

// A key of the more keys area, opened first.
export async function moreKey(page, label) {
  if (!(await page.locator('#more-keys').evaluate((details) => details.open))) {
    await page.locator('#more-keys summary').tap();
  }
  await tapKey(page, label);
}

export async function typeName(page, name, enterKey) {
  await page.locator('#name').tap();
  await page.keyboard.type(name, { delay: 60 });
  if (enterKey) {
    await moreKey(page, 'Enter');
  } else {
    await page.keyboard.press('Enter');
  }
  await page.waitForTimeout(200);
}

export async function fingerRoad(browser, base, name) {
  const context = await browser.newContext(devices[name]);
  const page = await context.newPage();
  watch(page);
  try {
    // A table of very low scores, so that the human enters it.
    await open(page, base);
    if (!(await expectText(page, titleText))) return;
    await writePlayFiles(page, { 'HALL3.SCR': lowHall });
    await open(page, base);
    if (!(await expectText(page, titleText))) return;
    await offeredLetters(page, 'SIAE');
    await checkScreen(page, name);
    if (name === 'phone') {
      // On its side the phone shows the picture larger still.
      await page.setViewportSize({ width: 844, height: 390 });
      await page.waitForTimeout(300);
      await checkScreen(page, name);
    }
    // Fullscreen holds the picture and the keys.
    await page.locator('#fullscreen').tap();
    try {
      await page.waitForFunction(() => document.fullscreenElement === document.getElementById('frame'),
        null, { timeout: 5000 });
      check(true, '');
    } catch {
      check(false, `${name}: a tap on Fullscreen did not fill the screen with the picture and the keys`);
    }
    await page.locator('#fullscreen').evaluate(() => document.exitFullscreen().catch(() => {}));
    await tapKey(page, 'S');
    if (!(await expectText(page, 'Enter Names of Players :'))) return;
    await typeName(page, 'comp1', false);
    await typeName(page, 'comp2', false);
    await typeName(page, 'alice', true);
    await moreKey(page, 'Enter');
    check(await page.evaluate(() => document.documentElement.classList.contains('finger-keys')),
      `${name}: typing in the name field took the page's keys away`);

    const turn = await humanMove(page, `${name}: `);
    if (!turn) return;
    const { record, move } = turn;
    const names = record.filter((e) => e.ev === 'game').map((e) => e.names || e.players);
    const [slot, tile, column, row] = move;
    // A tap on the rack tile, then a short tap on the middle of the square,
    // which shows it larger, and a tap on it there.
    await tapPicture(page, 396 + 32 * (slot - 1) + 11, 59 + 94 * 2 + 11);
    await page.waitForTimeout(700);
    await tapPicture(page, 20 + 25 * (column - 1) + 11, 20 + 25 * (row - 1) + 11);
    await page.waitForTimeout(500);
    await page.touchscreen.tap(...(await squarePoint(page, column, row)));
    await page.waitForTimeout(2000);
    const places = (await readRecord(page)).filter((e) => e.ev === 'place' && e.player === 3);
    if (!check(places.length === 1 && places[0].col === column && places[0].row === row &&
        places[0].tile === tile, `${name}: the tapped placement ${JSON.stringify(places)} is not ` +
        `tile ${tile} from slot ${slot} on (${column}, ${row}) (players ${JSON.stringify(names)})`)) {
      await page.screenshot({ path: path.join(os.tmpdir(), `korvelin-web-${name}-tap.png`) });
    }

    // QUIT, then YES on the picture; the hall of fame's own button; N on
    // the page; E on the page.
    await tapPicture(page, 38, 441);
    if (!(await expectText(page, 'Want to Quit ?'))) return;
    await offeredLetters(page, 'YN');
    await tapPicture(page, 193 + 50, 386 + 54);
    if (!(await expectText(page, 'ALICE Just Entered'))) return;
    if (!(await expectText(page, '***   Hall Of Fame   ***'))) return;
    await page.waitForTimeout(300);
    await tapPicture(page, 38, 401);
    if (!(await expectText(page, 'Want A New Game ?'))) return;
    await offeredLetters(page, 'YN');
    await tapKey(page, 'NO');
    if (!(await expectText(page, titleText))) return;
    await offeredLetters(page, 'SIAE');
    await tapKey(page, 'E');
    await expectExit(page);
    // The same letters offered again with other captions show the new
    // ones (keys of their own, now that the program has ended).
    const relabelled = await page.evaluate(async () => {
      const labels = () => [...document.querySelectorAll('#letters button')].map((b) => b.textContent).join();
      const keys = new KorvelinShared.FingerKeys(() => {}, () => {});
      keys.field = document.getElementById('name');
      keys.offerKeys('SIAE', 0, false, ['S1', 'I1', 'A1', 'E1']);
      await Promise.resolve();
      keys.offerKeys('SIAE', 0, false, ['S2', 'I2', 'A2', 'E2']);
      await new Promise((resolve) => setTimeout(resolve, 0));
      const shown = labels();
      keys.offerKeys('SIAE', 0, false, []);
      await new Promise((resolve) => setTimeout(resolve, 0));
      return [shown, labels()];
    });
    check(relabelled.join(' / ') === 'S2,I2,A2,E2 / S,I,A,E', `${name}: new captions of the same keys show ${relabelled}`);
    const final = await readRecord(page);
    const halls = final.filter((e) => e.ev === 'hall');
    check(halls.length === 1 && halls[0].name === 'ALICE', `${name}: hall events ${JSON.stringify(halls)}`);
    const faults = runHelper('referee_check.py', final);
    check(faults === '', `${name}: the referee finds ${faults}`);
  } finally {
    await context.close();
  }
}
