// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the web build in headless chromium, as a phone (touch, 390 x 844
// at three device pixels per pixel): the download (gzip), the time from the
// start of the page's load to the title on the canvas at the first visit,
// at later visits (the page's files from its service worker) and with no
// network, and the CPU the page takes while the title waits for a key and
// while a human turn of a game of two humans waits for its player (the
// pointer resting on the board), each after some seconds untouched.
// Arguments: page URL, site folder, node_modules folder. Run by web_figures.sh.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [url, site, modules] = process.argv.slice(2);
const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
const loads = 5;
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const idleSeconds = 10;
// After the game starts, the browser goes on optimising its code for a few
// seconds in the background.
const settleSeconds = Number(process.env.KORVELIN_SETTLE || 12);

function downloadSizes() {
  let total = 0;
  for (const name of fs.readdirSync(site).sort()) {
    const bytes = fs.readFileSync(path.join(site, name));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    total += packed;
    console.log(`download ${name}: ${bytes.length} bytes, ${packed} gzip`);
  }
  console.log(`download total: ${total} bytes gzip (${(total / 1024).toFixed(1)} KiB)`);
}

// Milliseconds from the navigation's start to the first frame whose canvas
// shows the title's menu line.
async function loadToTitle(page) {
  await page.goto(url + '?test&figures=' + Math.random(), { waitUntil: 'commit' });
  return page.evaluate(() => new Promise((resolve) => {
    const look = () => {
      const texts = window.Module && Module.korvelinTexts;
      const canvas = document.getElementById('screen');
      if (texts && texts.some((t) => t.startsWith('<S>tart')) && canvas.style.display === 'block') {
        // A white pixel of the "<S>" of the menu line.
        const data = canvas.getContext('2d').getImageData(140, 360, 400, 30).data;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) return resolve(performance.now());
        }
      }
      requestAnimationFrame(look);
    };
    look();
  }));
}

function readProc(pid, file) {
  try {
    return fs.readFileSync(`/proc/${pid}/${file}`, 'latin1');
  } catch {
    return null;
  }
}

// Processor time in nanoseconds, from the scheduler's statistics of every
// thread, of the browser started on the profile and of its descendants, or
// of those of one --type (renderer) only.
function processNs(profile, type, threads = null) {
  const pids = fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p));
  const parent = {}, times = {}, cmdlines = {};
  for (const pid of pids) {
    const stat = readProc(pid, 'stat');
    if (!stat) continue;
    parent[pid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
    cmdlines[pid] = readProc(pid, 'cmdline') || '';
    let ns = 0;
    const kind = (cmdlines[pid].match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const line = readProc(pid, `task/${task}/schedstat`);
        if (!line) continue;
        ns += Number(line.split(' ')[0]);
        if (threads && cmdlines[pid].includes(profile)) {
          const name = `${kind}/${(readProc(pid, `task/${task}/comm`) || '').trim()}`;
          threads[name] = (threads[name] || 0) + Number(line.split(' ')[0]);
        }
      }
    } catch {
      continue;
    }
    times[pid] = ns;
  }
  const roots = Object.keys(times).filter((pid) => cmdlines[pid].includes(profile) &&
    !cmdlines[pid].includes('--type='));
  const inTree = (pid) => {
    for (let p = pid; p && p !== '0' && p !== '1'; p = parent[p]) if (roots.includes(p)) return true;
    return false;
  };
  let ns = 0;
  for (const pid of Object.keys(times)) {
    if (!inTree(pid)) continue;
    if (type && !cmdlines[pid].includes(`--type=${type}`)) continue;
    ns += times[pid];
  }
  return ns;
}

async function loadsToTitle(page, what) {
  const times = [];
  for (let i = 0; i < loads; i++) times.push(await loadToTitle(page));
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`load to title, ${what}: median ${sorted[loads >> 1].toFixed(0)} ms ` +
    `(${times.map((t) => t.toFixed(0)).join(', ')} ms over ${loads} loads)`);
}

async function main() {
  downloadSizes();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-figures-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || 'chromium',
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    ...phone,
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    // The idle figures come from the first load: the renderer still has
    // the work of pages it dropped to do for a while after a reload.
    console.log(`load to title, first visit: ${(await loadToTitle(page)).toFixed(0)} ms ` +
      '(the network, the storage filled)');

    const session = await context.newCDPSession(page);
    await session.send('Performance.enable');
    const metric = async (name) => (await session.send('Performance.getMetrics')).metrics
      .find((m) => m.name === name).value;
    const idle = async (name) => {
      await page.waitForTimeout(settleSeconds * 1000);
      const task0 = await metric('TaskDuration');
      const renderer0 = processNs(profile, 'renderer');
      const threads0 = {};
      const all0 = processNs(profile, null, threads0);
      const start = Date.now();
      await page.waitForTimeout(idleSeconds * 1000);
      const seconds = (Date.now() - start) / 1000;
      const task = (await metric('TaskDuration')) - task0;
      const renderer = (processNs(profile, 'renderer') - renderer0) / 1e9;
      const threads1 = {};
      const all = (processNs(profile, null, threads1) - all0) / 1e9;
      const busiest = Object.keys(threads1).map((t) => [t, threads1[t] - (threads0[t] || 0)])
        .sort((a, b) => b[1] - a[1]).slice(0, 3)
        .map(([t, ns]) => `${t} ${(100 * ns / 1e9 / seconds).toFixed(3)} %`).join(', ');
      console.log(`idle ${name} over ${seconds.toFixed(1)} s: page main thread ` +
        `${(100 * task / seconds).toFixed(3)} % of a core (CDP TaskDuration), renderer process ` +
        `${(100 * renderer / seconds).toFixed(3)} %, all of the browser's processes ${(100 * all / seconds).toFixed(3)} % ` +
        `(the busiest threads: ${busiest})`);
    };
    await idle('at the title');

    // A game of two humans; the first player's turn.
    const box = await page.locator('#screen').boundingBox();
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.5);
    await page.keyboard.press('s');
    await page.waitForTimeout(1000);
    await page.keyboard.type('alice', { delay: 80 });
    await page.keyboard.press('Enter');
    await page.keyboard.type('bob', { delay: 80 });
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => Module.korvelinTexts.some((t) => t.includes('ALICE')), null, { timeout: 20000 });
    await page.waitForTimeout(4000);
    await idle('in a human turn');
    // KORVELIN_SHOT=file.png keeps a picture of the page in the turn.
    if (process.env.KORVELIN_SHOT) await page.screenshot({ path: process.env.KORVELIN_SHOT });


    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    await loadsToTitle(page, 'online, later visits');
    await context.setOffline(true);
    await loadsToTitle(page, 'offline');
    await context.setOffline(false);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

await main();
