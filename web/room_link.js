// SPDX-License-Identifier: GPL-3.0-or-later
// The room page's link to its room: one WebSocket at a time, joined with
// the seat's token, watched for silence with pings, and joined again after
// a growing delay when it is lost, until the page gives up. Messages are
// taken one at a time, in order, and handed to the picture, the words and
// the keys; input goes out only through a connection the room welcomed.
// docs/protocol.md describes the messages.
(function () {
  'use strict';
  var Page = window.KorvelinRoomPage = window.KorvelinRoomPage || {};
  var HELLO = 1, KEY = 2, MOVE = 3, PRESS = 4, RELEASE = 5, SEATS = 6, PING = 7;
  var FRAME = 1, PALETTE = 2, POINTER = 3, TONE = 4, CONSOLE = 5, DISPLAY = 6, KEYS = 7, PONG = 8;

  var room = Page.room;
  var picture = Page.picture;
  var words = Page.words;
  var socket = null;
  // Messages are taken one at a time, in order: a frame is inflated before
  // the next message is looked at.
  var incoming = Promise.resolve();
  // A lost connection is made again after a growing delay, until the page
  // gives up; the test may shorten the delays.
  // About 50 s of tries, close together at first: a server that restarts
  // is back within a few seconds.
  // A link that goes silent is taken for dead after `silent` ms (the page
  // pings every `ping` ms, so a live server always says something), a try
  // that has not opened after `opening` ms is made anew, and after either
  // the tries come at most `stalled` ms apart: the network may be back any
  // moment. The hand's moves go out at most every `frame` ms (the room
  // draws no faster), and wait while a ping is unanswered for `held` ms.
  var timing = Page.timing = Object.assign({ first: 300, growth: 1.6, most: 5000, tries: 14, ping: 1000, silent: 3500,
    opening: 2000, stalled: 1000, frame: 16, held: 1000 }, window.korvelinRoomTiming || {});
  // The link's liveness: when anything last came, when the unanswered
  // ping went (0: none), when the try began.
  var lastHeard = 0;
  var pingSentAt = 0;
  var openedAt = 0;

  function takeBinary(bytes) {
    var kind = bytes[0];
    var body = bytes.subarray(1);
    var view = new DataView(body.buffer, body.byteOffset, body.byteLength);
    switch (kind) {
    case FRAME: return picture.showFrame(body);
    case PALETTE: if (body.length === 48) picture.setPalette(body); return null;
    case POINTER:
      if (body.length !== 5) return null;
      // The acting hand's own pointer follows it at once; the room's echo of
      // it would pull it back for a moment.
      if (!Page.input.movedLately()) {
        picture.pointer.x = view.getUint16(0, true);
        picture.pointer.y = view.getUint16(2, true);
      }
      picture.pointer.shown = body[4] !== 0;
      picture.placePointer();
      return null;
    case TONE: if (body.length === 2) Page.speaker.sound(view.getUint16(0, true)); return null;
    case CONSOLE: picture.showConsole(body); return null;
    case DISPLAY: picture.showDisplay(body[0] === 1); return null;
    case KEYS: if (body.length >= 2) Page.input.offerKeys(body); return null;
    default: return null;
    }
  }

  function takeText(message) {
    if (message.t === 'welcome') {
      room.seat = message.seat;
      room.serial = message.room;
      room.link = 'open';
      // A watcher has no seat to keep.
      if (message.seat > 0 && typeof message.token === 'string') Page.keepToken(message.token);
      retries = 0;
      words.note('');
      words.curtain('');
      words.showRoom();
    } else if (message.t === 'room') {
      room.state = message;
      words.showRoom();
    } else if (message.t === 'end') {
      room.ended = message;
      Page.speaker.sound(0);
      words.note('');
      // The last picture of a game that ended stays; a room that ended
      // otherwise is no game to look at.
      if (message.why !== 'exit' || room.frames === 0) {
        words.curtain(words.endText(message), 'Make a new room', function () {
          window.location.assign('/room.html?new');
        });
      }
      words.showRoom();
    }
  }

  // Closes that mean the room will not take this page again by itself;
  // every other close is a lost connection, 1012 among them (the server is
  // restarting), and the page joins again.
  function closedFor(event) {
    if (room.ended) return 'ended';
    if (event.code in words.refusals) return 'refused';
    return 'lost';
  }

  // The tries to join again since the link was last welcomed, and the
  // timer of the next one.
  var retries = 0;
  var retryTimer = 0;

  function connect() {
    clearTimeout(retryTimer);
    var scheme = window.location.protocol === 'https:' ? 'wss://' : 'ws://';
    var ws = new WebSocket(scheme + window.location.host + '/r/' + Page.code + '/ws');
    socket = ws;
    Page.input.forget();
    pingSentAt = 0;
    openedAt = performance.now();
    lastHeard = 0;
    ws.binaryType = 'arraybuffer';
    ws.onopen = function () {
      lastHeard = performance.now();
      var bytes = new TextEncoder().encode(Page.token);
      var hello = new Uint8Array(1 + bytes.length);
      hello[0] = HELLO;
      hello.set(bytes, 1);
      ws.send(hello);
    };
    ws.onmessage = function (event) {
      var data = event.data;
      lastHeard = performance.now();
      if (typeof data !== 'string' && data.byteLength === 1 && new Uint8Array(data)[0] === PONG) {
        pingSentAt = 0;
        Page.input.linkAnswered();
        return;
      }
      incoming = incoming.then(function () {
        if (typeof data === 'string') return takeText(JSON.parse(data));
        return takeBinary(new Uint8Array(data));
      }).catch(function (error) { console.warn('korvelin: a message was not understood', error); });
    };
    ws.onclose = function (event) {
      if (socket === ws) socket = null;
      Page.input.forget();
      incoming = incoming.then(function () { lost(event); });
    };
  }

  // A link that says nothing is dead, however the socket looks: a network
  // that dropped silently leaves TCP retrying for many seconds. It is let
  // go at once (its close would wait on the same dead network) and the
  // seat is joined again.
  function abandon(ws) {
    ws.onopen = ws.onmessage = ws.onclose = ws.onerror = null;
    try { ws.close(); } catch (e) { /* closing already */ }
    if (socket === ws) socket = null;
    Page.input.forget();
    incoming = incoming.then(function () { lost({ code: 1006, silent: true }); });
  }

  var lastWatch = 0;

  function watchLink() {
    var ws = socket;
    var now = performance.now();
    // A page in the background has its timers slowed: a watch that comes
    // late has not seen the silence, so the link gets a ping and its time
    // to answer from now.
    var late = now - lastWatch > 1000;
    lastWatch = now;
    if (!ws) return;
    if (late) {
      openedAt = Math.max(openedAt, now - timing.opening / 2);
      lastHeard = Math.max(lastHeard, now - timing.silent / 2);
      pingSentAt = 0;
    }
    if (ws.readyState === WebSocket.CONNECTING) {
      if (now - openedAt > timing.opening) abandon(ws);
      return;
    }
    if (ws.readyState !== WebSocket.OPEN) return;
    if (now - lastHeard > timing.silent) return abandon(ws);
    if (pingSentAt === 0 && room.link === 'open' && now - lastHeard >= timing.ping / 2) {
      pingSentAt = now;
      ws.send(new Uint8Array([PING]));
    }
  }

  function lost(event) {
    Page.speaker.sound(0);
    var why = closedFor(event);
    if (why === 'ended') {
      room.link = 'closed';
    } else if (why === 'refused') {
      room.link = 'closed';
      room.refused = event.code;
      if (event.code === 4001) {
        words.curtain(words.refusals[4001], 'Play here again', function () {
          room.refused = null;
          rejoin();
        });
      } else {
        words.curtain(words.refusals[event.code]);
      }
    } else if (retries < timing.tries) {
      // The same seat again, from the token, a little later each time.
      room.link = 'lost';
      var delay = Math.min(timing.first * Math.pow(timing.growth, retries), event.silent ? timing.stalled : timing.most);
      retries++;
      words.curtain(event.code === 1012 ? 'Reconnecting ... (the server is restarting)' : 'Reconnecting ...');
      retryTimer = setTimeout(connect, delay);
    } else {
      room.link = 'gave-up';
      words.curtain('The connection to the server was lost, and the page gave up joining again.', 'Try again',
        rejoin);
    }
    words.showRoom();
  }

  function rejoin() {
    retries = 0;
    room.link = 'joining';
    words.curtain('Reconnecting ...');
    words.showRoom();
    connect();
  }

  // Input goes only through a connection the room has welcomed, and never
  // from a watcher: what is typed or clicked while the page is joining
  // again is not sent later.
  function send(bytes) {
    if (!socket || socket.readyState !== WebSocket.OPEN || room.link !== 'open' || room.seat === 0) return false;
    socket.send(bytes);
    return true;
  }

  // The socket holds unsent data, or a ping has gone unanswered too long.
  function stalled() {
    return !socket || socket.bufferedAmount > 0 ||
      (pingSentAt !== 0 && performance.now() - pingSentAt > timing.held);
  }

  function sendSeats() {
    var bytes = new Uint8Array(5);
    bytes[0] = SEATS;
    for (var p = 0; p < 4; p++) bytes[p + 1] = Number(document.getElementById('player-seat-' + (p + 1)).value);
    send(bytes);
  }

  // Joins the room now, and watches the link from then on.
  function start() {
    setInterval(watchLink, 250);
    connect();
  }

  Page.link = {
    KEY: KEY,
    MOVE: MOVE,
    PRESS: PRESS,
    RELEASE: RELEASE,
    send: send,
    stalled: stalled,
    sendSeats: sendSeats,
    start: start,
  };
})();
