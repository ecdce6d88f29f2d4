// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse on the game's canvas, and the game page's record, for the browser
// tests.

// A point of the 640 x 480 picture in page coordinates: its pixel's middle.
export async function pagePoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}

// Held for a person's 200 ms, so that whichever test of a polling pass looks
// sees it.
export async function press(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.move(px, py);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.up();
}

// The game's record as the page's program wrote it so far, one event a
// line; none before the program has written any.
export async function readRecord(page) {
  const text = await page.evaluate(() => {
    try {
      return new TextDecoder().decode(Module.FS.readFile('/record.jsonl'));
    } catch {
      return '';
    }
  });
  return text.split('\n').filter((line) => line.trim() !== '').map((line) => JSON.parse(line));
}

// The page point of a board square's middle as the picture shows it now,
// the board brought closer to a finger included.
export async function squarePoint(page, column, row) {
  return page.evaluate(([c, r]) => {
    const rect = document.getElementById('screen').getBoundingClientRect();
    const perPixel = rect.width / 640;
    return [rect.left + (20 + 25 * (c - 1) + 11.5) * perPixel, rect.top + (20 + 25 * (r - 1) + 11.5) * perPixel];
  }, [column, row]);
}
