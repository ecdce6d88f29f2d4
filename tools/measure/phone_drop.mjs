// SPDX-License-Identifier: GPL-3.0-or-later
// How often a finger that aims at a board square puts the carried tile on
// that square, with a fingertip scatter of 5 page pixels, on each phone.
// In headless chromium with touch events against the page served on
// localhost: a game is started, a rack tile picked up (the board comes to
// the finger), and for each try a square is drawn at random, the finger
// slides to where the page shows it aims at that square (moving the board
// along where the square lies beyond the screen), and then to a point
// scattered round it (normal, 5 page pixels standard deviation on each
// axis); the try succeeds when the square the page then shows as taking the
// tile, the one a lift would drop it on, is the one aimed at. The tile is
// never let go, so a try costs no game time; the drop itself is the page's
// same reading of the finger, and the browser test checks that a lift puts
// the tile on the square shown.
// Arguments: page URL, node_modules folder, tries per phone (default 200).
import path from 'node:path';

const [url, modules, triesText] = process.argv.slice(2);
const tries = Number(triesText || 200);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

const phones = {
  'phone landscape 844 x 390': { width: 844, height: 390 },
  'phone portrait 390 x 844': { width: 390, height: 844 },
  'small phone 360 x 640': { width: 360, height: 640 },
};

// A fixed sequence, so that two runs aim alike.
let seed = 12345;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}
function gauss() {
  const u = Math.max(random(), 1e-12), v = random();
  return Math.sqrt(-2 * Math.log(u)) * Math.cos(2 * Math.PI * v);
}

async function touch(session, type, points) {
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y]) => ({ x, y, radiusX: 10, radiusY: 10, id: 1 })),
  });
}

async function slide(session, from, to) {
  const parts = Math.max(1, Math.ceil(Math.hypot(to[0] - from[0], to[1] - from[1]) / 20));
  for (let i = 1; i <= parts; i++) {
    await touch(session, 'touchMove', [[from[0] + (to[0] - from[0]) * i / parts,
      from[1] + (to[1] - from[1]) * i / parts]]);
  }
  return to;
}

// The finger at the page's aim point for the square, the board moved along
// first while that point lies in the edge band or beyond the area.
async function aimAt(page, session, at, column, row) {
  for (let step = 0; step < 300; step++) {
    const aim = await page.evaluate(([c, r]) => {
      const z = Module.korvelinZoom();
      return { point: z.aim(c, r, true), area: z.area };
    }, [column, row]);
    const a = aim.area, band = Math.min(56, (a.right - a.left) / 6, (a.bottom - a.top) / 6) + 4;
    const [x, y] = aim.point;
    // Well clear of the band, where a finger at rest moves nothing, as a
    // player who sees the square framed would hold it.
    const clear = band + 16;
    if (x > a.left + clear && x < a.right - clear && y > a.top + clear && y < a.bottom - clear) {
      // Once more if the board was still moving on the way.
      at = await slide(session, at, [x, y]);
      await page.waitForTimeout(30);
      const again = await page.evaluate(([c, r]) => Module.korvelinZoom().aim(c, r, true), [column, row]);
      if (Math.hypot(again[0] - at[0], again[1] - at[1]) < 2) return at;
      continue;
    }
    // Into the edge band on the side where the square lies.
    const edge = (v, low, high) => (v < low + clear ? low + 2 : v > high - clear ? high - 2 : v);
    at = await slide(session, at, [edge(x, a.left, a.right), edge(y, a.top, a.bottom)]);
    await page.waitForTimeout(40);
  }
  return null;
}

async function measure(browser, name) {
  const context = await browser.newContext({ viewport: phones[name], deviceScaleFactor: 2, isMobile: true,
    hasTouch: true });
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  try {
    await page.goto(url + '?test');
    await page.waitForFunction(() => window.Module && Module.korvelinTexts &&
      Module.korvelinTexts.includes('<S>tart  <I>nstructions  <A>bout  <E>xit'), null, { timeout: 30000 });
    await page.waitForTimeout(300);
    for (const key of ['s', 'a', 'n', 'n', 'Enter', 'c', 'o', 'm', 'p', '1', 'Enter', 'Enter']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(100);
    }
    // ANN's turn: the keys of the command bar are offered.
    await page.waitForFunction(() => {
      const text = new TextDecoder().decode(Module.FS.readFile('/record.jsonl'));
      return text.includes('"ev":"turn","player":1,') && document.querySelectorAll('#letters button').length === 7;
    }, null, { timeout: 120000, polling: 100 });
    const box = await page.locator('#screen').boundingBox();
    let at = [box.x + (396 + 11.5) * box.width / 640, box.y + (59 + 11.5) * box.height / 480];
    await touch(session, 'touchStart', [at]);
    await page.waitForFunction(() => Module.korvelinZoom() && Module.korvelinZoom().zoomed, null,
      { timeout: 10000 });
    let hits = 0, smallest = Infinity;
    for (let i = 0; i < tries; i++) {
      const column = 1 + Math.floor(random() * 14), row = 1 + Math.floor(random() * 14);
      at = await aimAt(page, session, at, column, row);
      if (!at) {
        if (process.env.KORVELIN_DEBUG) console.log('stuck', column, row, JSON.stringify(await page.evaluate(([c, r]) => { const z = Module.korvelinZoom(); return [z.aim(c, r, true), z.area, z.finger]; }, [column, row])));
        break;
      }
      at = await slide(session, at, [at[0] + 5 * gauss(), at[1] + 5 * gauss()]);
      await page.waitForTimeout(20);
      const shown = await page.evaluate(() => {
        const z = Module.korvelinZoom();
        return { target: z.target, square: z.square };
      });
      smallest = Math.min(smallest, shown.square);
      if (shown.target && shown.target.column === column && shown.target.row === row) hits++;
      else if (process.env.KORVELIN_DEBUG) console.log('miss', column, row, JSON.stringify(shown.target), at.map(Math.round));
    }
    await touch(session, 'touchEnd', []);
    console.log(`${name}: ${hits} of ${tries} tries on the square aimed at ` +
      `(${(100 * hits / tries).toFixed(1)} %), squares of ${smallest.toFixed(1)} page pixels`);
  } finally {
    await context.close();
  }
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium', headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'] });
try {
  for (const name of Object.keys(phones)) await measure(browser, name);
} finally {
  await browser.close();
}
