// SPDX-License-Identifier: GPL-3.0-or-later
// The game page installable, starting with no network, a new release taken
// at the next load with the hall of fame kept, and the data files the
// program only reads refreshed in storage while those it writes stay.
import fs from 'node:fs';
import path from 'node:path';

import { browserOptions, check, chromium, expectText, lowHall, open, readPlayFile, setOffline, source, titleText, watch,
  writePlayFiles } from './browser_page.mjs';
import { devices, moreKey, tapKey, typeName } from './browser_fingers.mjs';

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

// Offline and a new release, on one phone's storage, in a profile of its
// own: a page is installable only from there.
export async function releases(base, folder, profile) {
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

    setOffline(true);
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
    setOffline(false);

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
