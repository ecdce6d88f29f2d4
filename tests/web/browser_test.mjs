// SPDX-License-Identifier: GPL-3.0-or-later
// The web build in a real browser (Debian's chromium through playwright-core),
// against the page served on localhost:
//  - the title, About and the entry screen are the headless twin's pictures,
//    pixel for pixel;
//  - a game of two computer opponents and a human: a rack tile dragged to a
//    square the rules allow (found from the game's record), QUIT, YES, the
//    human enters the hall of fame, NO, Exit;
//  - after a reload the entry is still in the browser's storage, and a
//    stored file is never overwritten by the installed one;
//  - the key codes of the page's keyboard events;
//  - the page's description, and the game's screen named for assistive
//    technology;
//  - on a phone and on a tablet, with taps and the page's own keys only: the
//    title, player entry typed in the name field, a placed tile, QUIT, YES,
//    the hall of fame, the new-game question and Exit, the record sound to
//    the referee; the picture as large as fits, no zoom, scroll or menu on
//    it while the page may be zoomed;
//  - the page installable, starting with no network, a new release taken
//    at the next load with the hall of fame kept, and the data files the
//    program only reads refreshed in storage while those it writes stay;
//  - no error in the browser's console at any moment.
// Arguments: page URL, korvelin-sim, source folder, node_modules folder,
// the page's folder.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { pagePoint, press, readRecord, squarePoint } from './pointer.mjs';
import zlib from 'node:zlib';
import { checker } from './checks.mjs';

const [url, sim, source, modules, site] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const { check, failures, counts } = checker();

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

// ---- The page ----------------------------------------------------------------

const titleText = '<S>tart  <I>nstructions  <A>bout  <E>xit';
const consoleProblems = [];
let textCursor = 0;
// With no network the page's look for a new release fails, as it should.
let offline = false;

function watch(page) {
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    if (offline && message.text().includes('ERR_INTERNET_DISCONNECTED')) return;
    consoleProblems.push(message.text());
  });
  page.on('pageerror', (error) => consoleProblems.push('page error: ' + error.message));
}

async function open(page, base = url) {
  textCursor = 0;
  await page.goto(base + '?test');
  await page.waitForFunction(() => window.Module && Module.korvelinTexts, null, { timeout: 20000 });
}

// Like the twin's expect-text: a text drawn since the last one matched.
async function expectText(page, text, timeout = 60000) {
  try {
    const index = await page.waitForFunction(([wanted, from]) => {
      const texts = Module.korvelinTexts;
      for (let i = from; i < texts.length; i++) if (texts[i] === wanted) return i + 1;
      return 0;
    }, [text, textCursor], { timeout, polling: 20 });
    textCursor = await index.jsonValue();
    return true;
  } catch {
    return check(false, `the text "${text}" was not drawn`);
  }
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

async function key(page, name) {
  await page.keyboard.press(name);
  await page.waitForTimeout(100);
}

async function typeSlowly(page, text) {
  await page.keyboard.type(text, { delay: 100 });
}

async function readPlayFile(page, name) {
  return page.evaluate((file) => {
    try {
      return new TextDecoder('latin1').decode(Module.FS.readFile('/play/' + file));
    } catch {
      return null;
    }
  }, name);
}

async function storageIdle(page) {
  await page.waitForFunction(() => !Module.korvelinSyncing(), null, { timeout: 10000 });
}

function runHelper(name, record) {
  return execFileSync('python3', [path.join(source, 'tests', 'web', name)], {
    input: record.map((e) => JSON.stringify(e)).join('\n'),
  }).toString().trim();
}

// The rules' own choice of a square, as the twin's whole-road test makes it.
function chooseMove(record) {
  const answer = runHelper('choose_move.py', record);
  return answer === '' ? null : answer.split(' ').map(Number);
}

// Waits for the human's (player 3's) first turn and returns the record.
async function humanTurn(page, count = 1) {
  try {
    await page.waitForFunction((turns) => {
      try {
        const text = new TextDecoder().decode(Module.FS.readFile('/record.jsonl'));
        return text.split('"ev":"turn","player":3,').length - 1 >= turns;
      } catch {
        return false;
      }
    }, count, { timeout: 120000, polling: 200 });
    return await readRecord(page);
  } catch {
    check(false, 'the human had no turn within two minutes');
    return null;
  }
}

// The human's turn and a tile of the rack that fits: a rack none of whose
// tiles fits anywhere (about one deal in a hundred) is passed with P until
// one does.
async function humanMove(page, label) {
  for (let turns = 1; turns <= 4; turns++) {
    const record = await humanTurn(page, turns);
    if (!record) return null;
    await page.waitForTimeout(1500);
    const move = chooseMove(record);
    if (move !== null) return { record, move };
    await key(page, 'p');
  }
  check(false, `${label}no tile of the rack fitted anywhere in four turns`);
  return null;
}

async function expectExit(page) {
  try {
    await page.waitForFunction(() => document.documentElement.getAttribute('data-exit-status') === '0',
      null, { timeout: 10000 });
    check(true, '');
  } catch {
    check(false, 'the program did not end with status 0 after Exit');
  }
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

const lowHall = Array.from({ length: 12 }, () => 'NOBODY\r\n 1/JAN/2000\r\n-30000\r\n').join('');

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
  await expectExit(page);
  const halls = (await readRecord(page)).filter((e) => e.ev === 'hall');
  check(halls.length === 1 && halls[0].name === 'ALICE' && halls[0].players === 3,
    `hall events ${JSON.stringify(halls)}`);
  await storageIdle(page);
}

// ---- Fingers, offline and a new release --------------------------------------

const browserOptions = {
  executablePath: process.env.CHROMIUM || 'chromium',
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
};

const devices = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

// The page's folder, served as a release is: its files may change between
// two loads.
function serveFolder(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
    fs.readFile(path.join(folder, name), (error, bytes) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
        'Cache-Control': 'no-cache' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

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

async function tapKey(page, label) {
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
async function moreKey(page, label) {
  if (!(await page.locator('#more-keys').evaluate((details) => details.open))) {
    await page.locator('#more-keys summary').tap();
  }
  await tapKey(page, label);
}

async function typeName(page, name, enterKey) {
  await page.locator('#name').tap();
  await page.keyboard.type(name, { delay: 60 });
  if (enterKey) {
    await moreKey(page, 'Enter');
  } else {
    await page.keyboard.press('Enter');
  }
  await page.waitForTimeout(200);
}

async function fingerRoad(browser, base, name) {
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

    // QUIT, then YES, then the hall of fame's button, by their keys (a
    // finger on the picture's own buttons presses nothing while they are
    // keys); NO, then E.
    await tapKey(page, 'QUIT');
    if (!(await expectText(page, 'Want to Quit ?'))) return;
    await offeredLetters(page, 'YN');
    await tapKey(page, 'YES');
    if (!(await expectText(page, 'ALICE Just Entered'))) return;
    if (!(await expectText(page, '***   Hall Of Fame   ***'))) return;
    await offeredLetters(page, 'F');
    await tapKey(page, 'HALL OF FAME');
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

async function installable(page) {
  const session = await page.context().newCDPSession(page);
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  await session.detach();
  return check(installabilityErrors.length === 0,
    `the page is not installable: ${JSON.stringify(installabilityErrors)}`);
}

async function workerReady(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null &&
    navigator.serviceWorker.controller.state === 'activated', null, { timeout: 20000 });
}

async function writePlayFiles(page, files) {
  await storageIdle(page);
  await page.evaluate((entries) => new Promise((resolve, reject) => {
    for (const [name, text] of entries) Module.FS.writeFile('/play/' + name, text);
    Module.FS.syncfs(false, (error) => (error ? reject(error) : resolve()));
  }), Object.entries(files));
}

// Offline and a new release, on one phone's storage, in a profile of its
// own: a page is installable only from there.
async function releases(base, folder, profile) {
  const context = await chromium.launchPersistentContext(profile, { ...browserOptions, ...devices.phone });
  const page = context.pages()[0] || await context.newPage();
  watch(page);
  try {
    await open(page, base);
    await expectText(page, titleText);
    await workerReady(page);
    await installable(page);
    const kept = await page.evaluate(() => [Module.korvelinStorageKept,
      getComputedStyle(document.getElementById('storage-kept')).display !== 'none']);
    check(kept[0] !== undefined && kept[1] === !kept[0], `storage kept ${kept[0]}, the note shown ${kept[1]}`);

    // An old release's files in storage: those the program only reads give
    // way to the page's, those it writes stay.
    const installed = (name) => fs.readFileSync(path.join(source, 'data', name), 'latin1');
    const stored = { 'KORVELIN.TXT': 'old pages\r\n', 'TILES.TXT': 'old tiles\r\n',
      'HALL3.SCR': lowHall, 'KORVELIN.INI': '3\r\n2\r\n0\r\n' };
    await writePlayFiles(page, stored);

    offline = true;
    await context.setOffline(true);
    await open(page, base);
    if (await expectText(page, titleText)) {
      for (const [file, old] of Object.entries(stored)) {
        const want = file.endsWith('.TXT') ? installed(file) : old;
        check(await readPlayFile(page, file) === want, `offline: the stored ${file} is not ` +
          (file.endsWith('.TXT') ? 'the page\'s' : 'kept'));
      }
      const left = await page.evaluate(() => Module.FS.readdir('/play').filter((n) => n.includes('partial')));
      check(left.length === 0, `temporary files left in storage: ${left}`);
      await tapKey(page, 'S');
      if (await expectText(page, 'Enter Names of Players :')) {
        await typeName(page, 'comp1', false);
        await typeName(page, 'comp2', false);
        await moreKey(page, 'Enter');
        await expectText(page, 'COMP1', 60000);
      }
    }
    await context.setOffline(false);
    offline = false;

    // A release: another page and another worker beside it.
    const page2 = path.join(folder, 'index.html');
    fs.writeFileSync(page2, fs.readFileSync(page2, 'latin1').replace('<title>Korvelin</title>',
      '<title>Korvelin</title><meta name="korvelin-test-release" content="2">'), 'latin1');
    const worker = path.join(folder, 'sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'latin1')
      .replace(/const release = '([0-9a-f]+)'/, "const release = '$1-2'"), 'latin1');
    await open(page, base);
    await expectText(page, titleText);
    const release = await page.evaluate(() => document.querySelector('meta[name="korvelin-test-release"]') !== null);
    check(release, 'the new release was not taken at the next load');
    check(await readPlayFile(page, 'HALL3.SCR') === lowHall, 'the new release lost the hall of fame');
  } finally {
    await context.close();
  }
}

async function fingers(work) {
  const folder = fs.mkdtempSync(path.join(work, 'site-'));
  for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(folder, name));
  const server = await serveFolder(folder);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch(browserOptions);
  try {
    await fingerRoad(browser, base, 'phone');
    await fingerRoad(browser, base, 'tablet');
    await releases(base, folder, fs.mkdtempSync(path.join(work, 'phone-profile-')));
  } finally {
    await browser.close();
    server.close();
  }
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-web-'));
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
  await fingers(work);
  check(consoleProblems.length === 0, `errors in the browser console: ${consoleProblems.join(' | ')}`);
  for (const f of failures) console.log('FAIL:', f);
  console.log(`web: ${counts.passed} passed, ${failures.length} failed`);
  if (failures.length === 0) fs.rmSync(work, { recursive: true, force: true });
  return failures.length === 0 ? 0 : 1;
}

process.exitCode = await main();
