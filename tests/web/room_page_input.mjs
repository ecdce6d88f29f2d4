// SPDX-License-Identifier: GPL-3.0-or-later
// The room page's input against the scripted room: a seat that may not act
// sends no pointer moves, the acting one at most one per animation frame
// and per 16 ms (a 120 Hz screen's frames are twice the room's).
import { canvasPoint, check, kinds, MOVE, openRoom, PRESS, sleep, state, waitText, who } from './room_page_room.mjs';

// A watcher's and a waiting seat's input; the acting seat's moves.
export async function input(browser) {
  const watcher = await openRoom(browser, { seat: 0, start: state({ act: 1 }) });
  try {
    const [x, y] = await canvasPoint(watcher.page, 300, 200);
    await watcher.page.mouse.move(x, y, { steps: 5 });
    await watcher.page.mouse.click(x, y);
    await watcher.page.keyboard.press('s');
    await sleep(300);
    check(watcher.room.last.input.length === 0, `a watcher's page sent ${watcher.room.last.input.length} messages`);
    check((await who(watcher.page)).includes('watching'), 'a watcher\'s key is not answered on its page');
  } finally {
    await watcher.context.close();
  }

  const { context, page, room } = await openRoom(browser, { seat: 2, start: state({ act: 1 }) });
  try {
    const ws = room.last.ws;
    const [x0, y0] = await canvasPoint(page, 100, 100);
    const [x1, y1] = await canvasPoint(page, 500, 400);
    await page.mouse.move(x0, y0);
    await page.mouse.move(x1, y1, { steps: 30 });
    await page.mouse.click(x1, y1);
    await sleep(200);
    check(kinds(room.last, MOVE).length === 0, `a seat that may not act sent ${kinds(room.last, MOVE).length} pointer moves`);
    check(kinds(room.last, PRESS).length === 1, 'a waiting seat\'s click did not reach the room (which counts it)');
    check((await who(page)).startsWith('Not your move'), `a waiting seat's click is answered with "${await who(page)}"`);

    // Its turn: the moves go out, one an animation frame at most.
    ws.send(JSON.stringify(state({ act: 2, turn: 2, playing: true })));
    await waitText(page, 'Your move.', 4000);
    await page.evaluate(() => {
      window.frameCount = 0;
      const count = () => { window.frameCount++; window.requestAnimationFrame(count); };
      window.requestAnimationFrame(count);
    });
    const began = Date.now();
    for (let i = 0; i < 60; i++) await page.mouse.move(x0 + i * 3, y0 + i * 2);
    await sleep(100);
    const frames = await page.evaluate(() => window.frameCount);
    const elapsed = Date.now() - began;
    const moves = kinds(room.last, MOVE).length;
    check(moves > 0 && moves <= frames + 1 && moves <= elapsed / 16 + 1,
      `60 pointer events in ${frames} frames and ${elapsed} ms sent ${moves} moves`);
  } finally {
    await context.close();
  }
}
