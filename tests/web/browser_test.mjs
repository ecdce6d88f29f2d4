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
//  - no error in the browser's console at any moment.
// Arguments: page URL, korvelin-sim, source folder, node_modules folder.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [url, sim, source, modules] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const failures = [];
let passed = 0;
function check(condition, text) {
  if (condition) passed++;
  else failures.push(text);
  return condition;
}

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

function watch(page) {
  page.on('console', (message) => {
    if (message.type() === 'error') consoleProblems.push(message.text());
  });
  page.on('pageerror', (error) => consoleProblems.push('page error: ' + error.message));
}

async function open(page) {
  textCursor = 0;
  await page.goto(url + '?test');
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

// A point of the 640 x 480 picture in page coordinates: its pixel's middle.
async function pagePoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}

// Held for a person's 200 ms, so that whichever test of a polling pass looks
// sees it.
async function press(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.move(px, py);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.up();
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

async function readRecord(page) {
  const text = await page.evaluate(() => {
    try {
      return new TextDecoder().decode(Module.FS.readFile('/record.jsonl'));
    } catch {
      return '';
    }
  });
  return text.split('\n').filter((line) => line.trim() !== '').map((line) => JSON.parse(line));
}

async function storageIdle(page) {
  await page.waitForFunction(() => !Module.korvelinSyncing(), null, { timeout: 10000 });
}

// The rules' own choice of a square, as the twin's whole-road test makes it.
function chooseMove(record) {
  const helper = path.join(source, 'tests', 'web', 'choose_move.py');
  const answer = execFileSync('python3', [helper], {
    input: record.map((e) => JSON.stringify(e)).join('\n'),
  }).toString().trim();
  return answer === '' ? null : answer.split(' ').map(Number);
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
  let record = [];
  try {
    await page.waitForFunction(() => {
      try {
        const text = new TextDecoder().decode(Module.FS.readFile('/record.jsonl'));
        return text.includes('"ev":"turn","player":3,');
      } catch {
        return false;
      }
    }, null, { timeout: 120000, polling: 200 });
    record = await readRecord(page);
  } catch {
    check(false, 'the human had no turn within two minutes');
    return;
  }
  await page.waitForTimeout(1500);
  const move = chooseMove(record);
  if (!check(move !== null, 'no tile of the rack fits anywhere')) return;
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
  try {
    await page.waitForFunction(() => document.documentElement.getAttribute('data-exit-status') === '0',
      null, { timeout: 10000 });
    check(true, '');
  } catch {
    check(false, 'the program did not end with status 0 after Exit');
  }
  const halls = (await readRecord(page)).filter((e) => e.ev === 'hall');
  check(halls.length === 1 && halls[0].name === 'ALICE' && halls[0].players === 3,
    `hall events ${JSON.stringify(halls)}`);
  await storageIdle(page);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-web-'));
  const shots = twinShots(fs.mkdtempSync(path.join(work, 'twin-')));
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || 'chromium',
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1300, height: 1000 },
  });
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
  check(consoleProblems.length === 0, `errors in the browser console: ${consoleProblems.join(' | ')}`);
  for (const f of failures) console.log('FAIL:', f);
  console.log(`web: ${passed} passed, ${failures.length} failed`);
  if (failures.length === 0) fs.rmSync(work, { recursive: true, force: true });
  return failures.length === 0 ? 0 : 1;
}

process.exitCode = await main();
