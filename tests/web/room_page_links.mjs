// SPDX-License-Identifier: GPL-3.0-or-later
// The room page's link against the scripted room:
//  - a lost connection is made again after growing delays with the seat's
//    token, "Reconnecting ..." over the picture; input made meanwhile is
//    not sent; the page gives up and offers to try again; which close
//    codes end the page's tries;
//  - a link that stops answering: while its ping is unanswered the hand's
//    moves wait and only the newest goes when the pong comes; a link that
//    says nothing at all is given up and the seat joined again by itself.
import path from 'node:path';
import { canvasPoint, check, curtainText, KEY, kinds, MOVE, openRoom, PONG, shots, sleep, state, waitFor, who,
  wholePicture } from './room_page_room.mjs';

// Lost connections: which closes join again, with which token, how soon.
export async function reconnecting(browser) {
  const timing = { first: 150, most: 600, tries: 4 };
  const cases = [
    { name: 'server restarting', close: 1012, again: true, curtain: 'Reconnecting ... (the server is restarting)' },
    { name: 'connection lost', close: 1011, again: true, curtain: 'Reconnecting ...' },
    { name: 'closed without an end', close: 1000, again: true, curtain: 'Reconnecting ...' },
    { name: 'taken over', close: 4001, again: false, curtain: 'This seat was taken up by another page.' },
    { name: 'no such room', close: 4404, again: false,
      curtain: 'There is no such room, or it has ended. Ask for a new invitation.' },
  ];
  for (const c of cases) {
    const { context, page, room } = await openRoom(browser, { seat: 2, timing, start: state({ act: 2, turn: 2, playing: true }) });
    try {
      const token = room.last.token;
      room.welcome = false;
      room.last.ws.close({ code: c.close });
      await waitFor(page, (t) => document.getElementById('curtain-text').textContent === t, c.curtain, 2000);
      check(await curtainText(page) === c.curtain, `${c.name}: over the picture "${await curtainText(page)}"`);
      // Input in the gap goes nowhere, now or later.
      const [x, y] = await canvasPoint(page, 300, 300);
      await page.mouse.click(x, y);
      await page.keyboard.press('q');
      const second = await room.connection(2, 2000);
      check(!!second === c.again, `${c.name}: the page ${second ? 'joined' : 'did not join'} again`);
      if (!second) continue;
      check(second.hello === token && token.length === 32, `${c.name}: the page joined again with "${second.hello}"`);
      room.welcome = true;
      second.ws.send(JSON.stringify({ t: 'welcome', seat: 2, token, room: 7 }));
      second.ws.send(JSON.stringify(state({ act: 2, turn: 2, playing: true })));
      wholePicture(second.ws);
      check(await waitFor(page, () => !document.getElementById('curtain').classList.contains('shown'), null, 2000),
        `${c.name}: the curtain stays after the page joined again`);
      await sleep(300);
      check(second.input.length === 0, `${c.name}: input from the gap was sent after joining again: ` +
        second.input.map((m) => m[0]).join(','));
      await page.keyboard.press('q');
      await sleep(200);
      check(kinds(second, KEY).length === 1, `${c.name}: a key after joining again did not go out`);
    } finally {
      await context.close();
    }
  }

  // A server that is gone: growing delays, then the page gives up and
  // offers to try again.
  const { context, page, room } = await openRoom(browser, { seat: 2, timing, start: state({ act: 2, turn: 2, playing: true }) });
  try {
    room.welcome = false;
    const refuse = () => { const c = room.last; if (c && !c.closed) c.ws.close({ code: 1011 }); };
    room.last.ws.close({ code: 1011 });
    for (let n = 2; n <= timing.tries + 1; n++) {
      const next = await room.connection(n, 3000);
      if (!check(next !== null, `the page did not try a ${n - 1}. time`)) break;
      refuse();
    }
    const gaps = room.connections.slice(1).map((c, i) => c.at - room.connections[i].at);
    check(gaps.every((g, i) => i === 0 || g >= gaps[i - 1] - 30) && gaps.at(-1) > gaps[0] * 2,
      `the page tried again after ${gaps.join(', ')} ms`);
    const gaveUp = await waitFor(page, () => document.getElementById('curtain-text').textContent.includes('gave up'), null, 3000);
    check(gaveUp, `a page whose server is gone says "${await curtainText(page)}"`);
    check(await who(page) === 'Not connected.', `a page that gave up says "${await who(page)}"`);
    await page.screenshot({ path: path.join(shots, 'room-gave-up.png') });
    const tries = room.connections.length;
    await sleep(timing.most + 200);
    check(room.connections.length === tries, 'the page went on trying after it gave up');
    room.welcome = true;
    if (check(await page.isVisible('#curtain-button'), 'a page that gave up offers no way to try again')) {
      await page.click('#curtain-button');
      check(await room.connection(tries + 1, 3000) !== null, 'Try again did not join again');
      check(await waitFor(page, () => window.korvelinRoom.link === 'open'), 'Try again did not bring the page back');
    }
  } finally {
    await context.close();
  }
}

// The last position a move message carries.
const movedTo = (message) => [message.readUInt16LE(1), message.readUInt16LE(3)];

// A link that stops answering, then falls silent.
export async function stalledLink(browser) {
  const { context, page, room } = await openRoom(browser, { seat: 2, start: state({ act: 2, turn: 2, playing: true }),
    timing: { ping: 400, held: 400, silent: 2500, first: 100 } });
  try {
    const connection = room.last;
    const sent = () => kinds(connection, MOVE).length;
    const hand = async (count, from) => {
      for (let i = 0; i < count; i++) {
        const [x, y] = await canvasPoint(page, from + i, 200);
        await page.mouse.move(x, y);
        await sleep(16);
      }
    };
    await hand(20, 100);
    check(sent() > 5, `a hand on a live link sent ${sent()} moves`);
    check(connection.pings > 0, 'the page sent no ping');
    room.answers = false;
    // The ping now unanswered goes at most 400 ms after the last answer,
    // and is held unanswered for 400 ms: past that, nothing goes.
    await sleep(900);
    const before = sent();
    await hand(40, 200);
    check(sent() === before, `a hand on a link that does not answer sent ${sent() - before} moves`);
    // The pong: the newest position alone goes.
    room.answers = true;
    connection.ws.send(Buffer.from([PONG]));
    await sleep(200);
    const after = kinds(connection, MOVE).slice(before);
    check(after.length === 1 && movedTo(after[0])[0] === 239,
      `after the pong the page sent ${JSON.stringify(after.map(movedTo))}, not the newest position alone`);
    check(room.connections.length === 1, 'a link that kept answering was given up');

    // Nothing comes at all: the page gives the link up and is back by itself.
    room.answers = false;
    const silentSince = Date.now();
    const again = await room.connection(2, 6000);
    check(again !== null && again.hello === connection.token,
      `a silent link was not given up for a new one with the seat's token after ${Date.now() - silentSince} ms`);
    check(Date.now() - silentSince >= 2000, `a link was given up after ${Date.now() - silentSince} ms of silence`);
    room.answers = true;
    check(await waitFor(page, () => window.korvelinRoom.link === 'open'), 'the page did not come back by itself');
  } finally {
    await context.close();
  }
}
