// SPDX-License-Identifier: GPL-3.0-or-later
// The game page as the web build's browser test (browser_test.mjs) and its
// modules of checks drive it: the test's arguments and its one checker,
// chromium as it starts it, the page opened and watched for console
// errors, the texts it draws, its keys, its stored files, the human's turn
// as the rules find a tile for it, and the program's end.
// Arguments: page URL, korvelin-sim, source folder, node_modules folder,
// the page's folder.
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { readRecord } from './pointer.mjs';
import { checker } from './checks.mjs';

export const [url, sim, source, modules, site] = process.argv.slice(2);
export const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));

export const { check, summary } = checker();

export const titleText = '<S>tart  <I>nstructions  <A>bout  <E>xit';
export const consoleProblems = [];
let textCursor = 0;
// With no network the page's look for a new release fails, as it should.
let offline = false;
export const setOffline = (value) => { offline = value; };

export function watch(page) {
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    if (offline && message.text().includes('ERR_INTERNET_DISCONNECTED')) return;
    consoleProblems.push(message.text());
  });
  page.on('pageerror', (error) => consoleProblems.push('page error: ' + error.message));
}

export async function open(page, base = url) {
  textCursor = 0;
  await page.goto(base + '?test');
  await page.waitForFunction(() => window.Module && Module.korvelinTexts, null, { timeout: 20000 });
}

// Like the twin's expect-text: a text drawn since the last one matched.
export async function expectText(page, text, timeout = 60000) {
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

export async function key(page, name) {
  await page.keyboard.press(name);
  await page.waitForTimeout(100);
}

export async function readPlayFile(page, name) {
  return page.evaluate((file) => {
    try {
      return new TextDecoder('latin1').decode(Module.FS.readFile('/play/' + file));
    } catch {
      return null;
    }
  }, name);
}

export async function storageIdle(page) {
  await page.waitForFunction(() => !Module.korvelinSyncing(), null, { timeout: 10000 });
}

export function runHelper(name, record) {
  return execFileSync('python3', [path.join(source, 'tests', 'web', name)], {
    input: record.map((e) => JSON.stringify(e)).join('\n'),
  }).toString().trim();
}

// The rules' own choice of a square, as the twin's whole-road test makes it.
export function chooseMove(record) {
  const answer = runHelper('choose_move.py', record);
  return answer === '' ? null : answer.split(' ').map(Number);
}

// Waits for the human's (player 3's) first turn and returns the record.
export async function humanTurn(page, count = 1) {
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
export async function humanMove(page, label) {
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

// The text console after the graphics end: "Good bye ..." in light grey at
// row 12, column 37, as the page's own text.
export async function expectGoodbye(page) {
  try {
    await page.waitForFunction(() => {
      const panel = document.getElementById('console');
      const row = panel.textContent.split('\n')[11];
      const span = [...panel.querySelectorAll('span')].find((s) => s.textContent.endsWith('Good bye ...'));
      return row === ' '.repeat(36) + 'Good bye ...' && span && span.style.color === 'rgb(170, 170, 170)';
    }, null, { timeout: 10000, polling: 20 });
    check(true, '');
  } catch {
    check(false, 'the console did not say "Good bye ..." at row 12, column 37 in light grey');
  }
}

export async function expectExit(page) {
  try {
    await page.waitForFunction(() => document.documentElement.getAttribute('data-exit-status') === '0',
      null, { timeout: 10000 });
    check(true, '');
  } catch {
    check(false, 'the program did not end with status 0 after Exit');
  }
}

export const lowHall = Array.from({ length: 12 }, () => 'NOBODY\r\n 1/JAN/2000\r\n-30000\r\n').join('');

export async function writePlayFiles(page, files) {
  await storageIdle(page);
  await page.evaluate((entries) => new Promise((resolve, reject) => {
    for (const [name, text] of entries) Module.FS.writeFile('/play/' + name, text);
    Module.FS.syncfs(false, (error) => (error ? reject(error) : resolve()));
  }), Object.entries(files));
}

export const browserOptions = {
  executablePath: process.env.CHROMIUM || 'chromium',
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
};
