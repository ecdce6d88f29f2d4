// Figures of the web build in headless chromium, as a phone (touch, 390 x 844
// at three device pixels per pixel): the download (gzip), the time from the
// start of the page's load to the title on the canvas at the first visit,
// at later visits (the page's files from its service worker) and with no
// network, and the CPU the page takes while the title waits for a key.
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

// CPU ticks of the browser started on the profile and of its descendants,
// or of those of one --type (renderer) only.
function processTicks(profile, type) {
  const pids = fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p));
  const parent = {}, stats = {}, cmdlines = {};
  for (const pid of pids) {
    const stat = readProc(pid, 'stat');
    if (!stat) continue;
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent[pid] = fields[1];
    stats[pid] = Number(fields[11]) + Number(fields[12]);
    cmdlines[pid] = readProc(pid, 'cmdline') || '';
  }
  const roots = Object.keys(stats).filter((pid) => cmdlines[pid].includes(profile) &&
    !cmdlines[pid].includes('--type='));
  const inTree = (pid) => {
    for (let p = pid; p && p !== '0' && p !== '1'; p = parent[p]) if (roots.includes(p)) return true;
    return false;
  };
  let ticks = 0;
  for (const pid of Object.keys(stats)) {
    if (!inTree(pid)) continue;
    if (type && !cmdlines[pid].includes(`--type=${type}`)) continue;
    ticks += stats[pid];
  }
  return ticks;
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
    console.log(`load to title, first visit: ${(await loadToTitle(page)).toFixed(0)} ms ` +
      '(the network, the storage filled)');
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    await loadsToTitle(page, 'online, later visits');
    await context.setOffline(true);
    await loadsToTitle(page, 'offline');
    await context.setOffline(false);
    await loadToTitle(page);

    await page.waitForTimeout(2000);
    const session = await context.newCDPSession(page);
    await session.send('Performance.enable');
    const metric = async (name) => (await session.send('Performance.getMetrics')).metrics
      .find((m) => m.name === name).value;
    const hz = 100;
    const task0 = await metric('TaskDuration');
    const renderer0 = processTicks(profile, 'renderer');
    const all0 = processTicks(profile, null);
    const start = Date.now();
    await page.waitForTimeout(idleSeconds * 1000);
    const seconds = (Date.now() - start) / 1000;
    const task = (await metric('TaskDuration')) - task0;
    const renderer = (processTicks(profile, 'renderer') - renderer0) / hz;
    const all = (processTicks(profile, null) - all0) / hz;
    console.log(`phone, idle at the title over ${seconds.toFixed(1)} s: page main thread ` +
      `${(100 * task / seconds).toFixed(2)} % of a core (CDP TaskDuration), renderer process ` +
      `${(100 * renderer / seconds).toFixed(2)} %, all of the browser's processes ${(100 * all / seconds).toFixed(2)} %`);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

await main();
