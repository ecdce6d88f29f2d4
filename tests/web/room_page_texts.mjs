// SPDX-License-Identifier: GPL-3.0-or-later
// What the room page says and shows, against the scripted room:
//  - the host's seat with the browser's storage refused: the token comes
//    in the fragment of the address the page was sent to, never stays in
//    the address, and takes the seat again after a reload;
//  - a full server's answer is told in the page's own words;
//  - the header on every seat: whose move, the host standing in for a seat
//    that is away, a watcher, a seat with no player in the game, the names
//    typed by the host, the end of a game and of a room (the host's seat
//    choosers go, a room that ended while the page was away shows its end
//    over the picture);
//  - the picture stays inside its area when the header grows.
import path from 'node:path';
import { base, check, code, curtainText, hostToken, openRoom, Room, seatsOf, setServerFull, shots, sleep, state, waitFor,
  waitText, who } from './room_page_room.mjs';

export async function hostWithoutStorage(browser) {
  const { context, page, room } = await openRoom(browser, { path: '/room.html?new', noStorage: true, seat: 1 });
  try {
    const first = await room.connection(1);
    check(first && first.hello === hostToken, `the host's page said hello with ${first && JSON.stringify(first.hello)}, ` +
      'not the token of the room it made, with storage refused');
    check(page.url() === `${base}/r/${code}`, `the address keeps ${page.url()}`);
    check((await page.inputValue('#invite')) === `${base}/r/${code}`, 'the invitation is not the room\'s page');
    await page.reload();
    const again = await room.connection(2);
    check(again && again.hello === hostToken, 'after a reload with storage refused the host lost the seat\'s token');
  } finally {
    await context.close();
  }
}

// A full server's answer is said in the page's words, never written into it.
export async function fullServer(browser) {
  setServerFull(true);
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(`${base}/room.html?new`);
    const said = await waitFor(page, () => document.getElementById('note').textContent.startsWith('Every room'));
    check(said, 'a full server is not said on the page');
    check(await page.evaluate(() => window.korvelinWritten === undefined && !!document.getElementById('landing')),
      'the full server\'s answer was written into the page');
  } finally {
    setServerFull(false);
    await context.close();
  }
}

// What each seat's page says, for rooms staged one after the other.
export async function headers(browser) {
  const cases = [
    { name: 'acting seat', seat: 2, state: { act: 2, turn: 2, playing: true }, who: 'Your move.' },
    { name: 'another seat acts', seat: 2, state: { act: 3, turn: 3, playing: true }, who: 'Seat 3 is to act.' },
    { name: 'away, a guest', seat: 2, state: { act: 1, turn: 3, standIn: true, playing: true },
      who: 'Seat 3 is away: the host plays for them until they return.' },
    { name: 'away, the host', seat: 1, state: { act: 1, turn: 3, standIn: true, playing: true },
      who: 'Seat 3 is away: you play for them until they return.' },
    { name: 'watcher', seat: 0, state: { act: 2, turn: 2, playing: true, watchers: 2 },
      who: 'You are watching. Seat 2 is to act.', seats: '2 watchers, you among them' },
    { name: 'seat with no player', seat: 4, state: { seats: seatsOf([1, 2, 3, 4]), act: 2, turn: 2, playing: true },
      who: 'You are watching this game. Seat 2 is to act.', seats: 'Seat 4, watching, you' },
    { name: 'seat with no player, as the room counts them', seat: 3,
      state: { players: [1, 2, 3, 4], entered: 2, act: 2, turn: 2, playing: true },
      who: 'You are watching this game. Seat 2 is to act.', seats: 'Seat 3, watching, you' },
  ];
  for (const c of cases) {
    const { context, page } = await openRoom(browser, { seat: c.seat, start: state(c.state) });
    try {
      const shown = await waitText(page, c.who);
      check(shown, `${c.name}: the header says "${await who(page)}", not "${c.who}"`);
      if (c.seats) {
        const seats = await page.textContent('#seats');
        check(seats.includes(c.seats), `${c.name}: the seats say "${seats}"`);
      }
    } finally {
      await context.close();
    }
  }
}

// The entry of the names: a guest is told the host types them, and on a
// touch screen only the host has the name field.
export async function names(browser) {
  for (const seat of [1, 2]) {
    const { context, page, room } = await openRoom(browser, { seat, touch: true, start: state({ act: 1 }) });
    try {
      room.last.ws.send(Buffer.concat([Buffer.from([7, 10, 1]), Buffer.from('ABC', 'latin1')]));
      await waitFor(page, () => document.querySelectorAll('#letters button').length === 3);
      await sleep(100);
      const field = await page.isVisible('#name');
      check(field === (seat === 1), `at the entry of the names seat ${seat} ${field ? 'has' : 'has no'} name field`);
    } finally {
      await context.close();
    }
  }
  const { context, page, room } = await openRoom(browser, { seat: 2, start: state({ act: 1 }) });
  try {
    room.last.ws.send(Buffer.concat([Buffer.from([7, 10, 1]), Buffer.from('ABC', 'latin1')]));
    const told = await waitText(page, 'The host types every player\'s name; the game begins when the names are in.');
    check(told, `a guest at the entry of the names reads "${await who(page)}"`);
    await page.keyboard.press('x');
    check(await waitFor(page, () => document.getElementById('who').textContent.startsWith('The host types every name')),
      `a guest's typing at the entry is answered with "${await who(page)}"`);
  } finally {
    await context.close();
  }
}

// The room's ends: the header, the choosers, the picture.
export async function ends(browser) {
  const cases = [
    { name: 'the game ended', why: 'exit', who: 'The game has ended.', curtain: '' },
    { name: 'idle', why: 'idle', who: 'The room ended: nobody was left in it.', curtain: 'The room ended: nobody was left in it.' },
    { name: 'died', why: 'died', who: 'The room ended unexpectedly.', curtain: 'The room ended unexpectedly.' },
  ];
  for (const c of cases) {
    const { context, page, room } = await openRoom(browser, { seat: 1, start: state({ act: 1 }) });
    try {
      check(await page.locator('#placing select').count() === 4, `${c.name}: the host has no seat choosers before the end`);
      room.last.ws.send(JSON.stringify({ t: 'end', why: c.why, status: 0 }));
      room.last.ws.close({ code: 1000 });
      await waitFor(page, () => window.korvelinRoom.link === 'closed');
      await sleep(300);
      check(await who(page) === c.who, `${c.name}: the header says "${await who(page)}"`);
      check(await curtainText(page) === c.curtain, `${c.name}: over the picture "${await curtainText(page)}"`);
      check(await page.locator('#placing select').count() === 0, `${c.name}: the host's seat choosers stay`);
      check(await page.locator('#seats .acting').count() === 0, `${c.name}: a seat is still shown acting`);
      check(room.connections.length === 1, `${c.name}: the page joined again after the room ended`);
    } finally {
      await context.close();
    }
  }
  // A guest reopens the invitation of a room that everyone left: welcome,
  // the room, and its end before any picture.
  const context = await browser.newContext();
  const room = new Room();
  room.welcome = false;
  await room.attach(context);
  const page = await context.newPage();
  try {
    await page.goto(`${base}/r/${code}`);
    const connection = await room.connection(1);
    connection.ws.send(JSON.stringify({ t: 'welcome', seat: 2, token: 'c3'.repeat(16), room: 7 }));
    connection.ws.send(JSON.stringify(state({ act: 2, turn: 2, playing: true })));
    connection.ws.send(JSON.stringify({ t: 'end', why: 'idle', status: 0 }));
    connection.ws.close({ code: 1000 });
    await waitFor(page, () => window.korvelinRoom.link === 'closed');
    await sleep(200);
    check(await who(page) !== 'Your move.', 'a room that ended before its picture came says "Your move."');
    check((await curtainText(page)).includes('nobody was left'), 'a room that ended before its picture came shows no end over it');
    await page.screenshot({ path: path.join(shots, 'room-ended-on-arrival.png') });
  } finally {
    await context.close();
  }
}

// The header grows to two lines on a narrow window: the picture is laid
// out again inside its area, its top not cut off.
export async function layoutWithNotes(browser) {
  const { context, page, room } = await openRoom(browser, { seat: 2, viewport: { width: 560, height: 520 },
    start: state({ act: 2, turn: 2, playing: true }) });
  try {
    const inside = () => page.evaluate(() => {
      const area = document.getElementById('area').getBoundingClientRect();
      const picture = document.getElementById('screen').getBoundingClientRect();
      return picture.top >= area.top - 0.5 && picture.bottom <= area.bottom + 0.5 && picture.height > 100;
    });
    check(await inside(), 'the picture is not inside its area at first');
    room.last.ws.send(JSON.stringify(state({ act: 1, turn: 3, standIn: true, playing: true })));
    await waitText(page, 'Seat 3 is away: the host plays for them until they return.');
    await sleep(200);
    check(await inside(), 'the picture is cut off when the header grows');
    await page.screenshot({ path: path.join(shots, 'room-narrow-away.png') });
  } finally {
    await context.close();
  }
}
