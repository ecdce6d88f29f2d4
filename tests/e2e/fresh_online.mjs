// SPDX-License-Identifier: GPL-3.0-or-later
// The front page of tools/serve.sh after the web build, followed as a
// newcomer follows it in Debian's chromium: the game's page offers "Play
// online"; its link opens the room page, whose scripts load, and makes a
// room; the invitation opens the room's page in a second browser, which
// takes the second seat. Then, told on standard input that the server was
// stopped and started again, both pages must be back in their seats by
// themselves, having lost their connection meanwhile.
// Prints "joined" once both pages are seated, then waits for a line.
// Arguments: the server's address, the node_modules folder, a folder for a
// picture of a failure.
import path from 'node:path';
import readline from 'node:readline';

import { checker } from '../web/checks.mjs';

const [base, modules, outFolder] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
const { check, failures } = checker();
const problems = [];
// Every answer the pages asked for that came from this server, with its
// status: a missing file is a failure even where the page would go on.
const answers = [];

async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  // A socket that fails while the server is away is the page reconnecting,
  // not a fault.
  page.on('console', (m) => {
    if (m.type() === 'error' && !/^WebSocket connection to .* failed/.test(m.text())) problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('response', (r) => { if (r.url().startsWith(base)) answers.push([r.url(), r.status()]); });
  return page;
}

// Waits for a sign the page gives; false after ms.
async function shown(promise) {
  try {
    await promise;
    return true;
  } catch {
    return false;
  }
}

const loaded = (name) => answers.some(([url, status]) => new URL(url).pathname === '/' + name && status === 200);

async function newcomer(browser) {
  const host = await openPage(browser);
  await host.goto(base + '/');
  const online = host.getByRole('link', { name: 'Play online' });
  if (!check(await shown(online.waitFor({ state: 'visible', timeout: 20000 })),
    'the front page offers no "Play online"')) return host;
  await online.click();
  if (!check(await shown(host.waitForURL(/\/r\/[0-9a-f]{32}$/, { timeout: 20000 })),
    `"Play online" led to ${host.url()}, not to a room`)) return host;
  // Every script the room page names, as well as those it must have.
  const scripts = await host.evaluate(() => [...document.scripts].map((s) => new URL(s.src).pathname.slice(1)));
  for (const name of new Set(['room.html', 'room.js', 'shared.js', 'korvelin.css', ...scripts])) {
    check(loaded(name), `the room page's ${name} did not load`);
  }
  check(await shown(host.waitForFunction(() => window.korvelinRoom && window.korvelinRoom.frames > 0
    && window.korvelinRoom.seat === 1, null, { timeout: 20000 })), 'the room shows its host no picture');
  const invite = await host.inputValue('#invite');
  check(invite === host.url(), `the invitation ${invite} is not the room's page ${host.url()}`);

  const guest = await openPage(browser);
  const answer = await guest.goto(invite);
  check(answer !== null && answer.status() === 200, `the invitation answered ${answer && answer.status()}`);
  if (!check(await shown(guest.waitForFunction(() => window.korvelinRoom && window.korvelinRoom.frames > 0
    && window.korvelinRoom.seat === 2, null, { timeout: 20000 })), 'the invited page took no second seat')) {
    return host;
  }

  // Each page notes whether its connection was ever lost.
  const pages = [host, guest];
  for (const page of pages) {
    await page.evaluate(() => {
      window.lostOnce = false;
      setInterval(() => { if (window.korvelinRoom.link !== 'open') window.lostOnce = true; }, 20);
    });
  }
  console.log('joined');
  const lines = readline.createInterface({ input: process.stdin });
  const told = await new Promise((resolve) => {
    lines.once('line', resolve);
    lines.once('close', () => resolve(null));
  });
  lines.close();
  if (!check(told === 'restarted', 'the server was not started again')) return host;
  for (const [i, page] of pages.entries()) {
    const seat = i + 1;
    check(await shown(page.waitForFunction((n) => window.lostOnce && window.korvelinRoom.link === 'open'
      && window.korvelinRoom.seat === n, seat, { timeout: 30000 })),
    `seat ${seat} was not back in its seat after the server came back: ${JSON.stringify(
      await page.evaluate(() => [window.lostOnce, window.korvelinRoom.link, window.korvelinRoom.seat]))}`);
  }
  return host;
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox'] });
try {
  const host = await newcomer(browser);
  if (failures.length > 0) await host.screenshot({ path: path.join(outFolder, 'fresh-online.png') });
} finally {
  await browser.close();
}
const missing = answers.filter(([, status]) => status >= 400);
check(missing.length === 0, 'answers that failed: ' + missing.map(([u, s]) => `${u} ${s}`).join(', '));
check(problems.length === 0, 'errors in the pages\' consoles: ' + problems.join(' | '));
if (failures.length > 0) {
  console.log(failures.join('\n'));
  process.exit(1);
}
console.log('newcomer online: passed');
