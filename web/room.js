// SPDX-License-Identifier: GPL-3.0-or-later
// The room page: a thin client of a game that runs on the server. It shows
// the picture, the pointer, the console and the sounds the room sends, and
// sends the keys and the mouse; the server lets through only the input of
// the seat that may act. No game runs here. docs/protocol.md describes the
// messages.
(function () {
  'use strict';
  var Shared = window.KorvelinShared;
  var HELLO = 1, KEY = 2, MOVE = 3, PRESS = 4, RELEASE = 5, SEATS = 6, PING = 7;
  var FRAME = 1, PALETTE = 2, POINTER = 3, TONE = 4, CONSOLE = 5, DISPLAY = 6, KEYS = 7, PONG = 8;

  var canvas = document.getElementById('screen');
  var overlay = document.getElementById('pointer');
  var panel = document.getElementById('console');
  var frameBox = document.getElementById('frame');
  var area = document.getElementById('area');
  var context = canvas.getContext('2d', { alpha: false });
  var image = context.createImageData(640, 480);
  var pixels = new Uint8Array(640 * 480);
  var colours = new Uint32Array(16);
  var words = new Uint32Array(image.data.buffer);
  var speaker = new Shared.Speaker();
  var pointer = { x: 0, y: 0, shown: false };
  var scale = 1;
  var socket = null;
  var code = null;
  // The seat's token: kept in memory for the visit, in the page's history
  // entry and in local storage to survive a reload (when the browser keeps
  // storage), and handed over in the address's fragment from the page that
  // made the room (a fragment never goes to a server).
  var token = '';
  // What the page knows of the room, for the panel and for tests. `link`
  // is the connection: joining, open, lost (joining again), gave-up or
  // closed (refused, taken over or ended).
  var room = { seat: 0, serial: 0, state: null, ended: null, refused: null, frames: 0, link: 'joining',
    naming: false };
  window.korvelinRoom = room;
  // Messages are taken one at a time, in order: a frame is inflated before
  // the next message is looked at.
  var incoming = Promise.resolve();
  var lastLocalMove = 0;
  // The newest position of the hand not yet sent, when it waits for its
  // time: the next frame of the room, or a link that answers again.
  var pendingMove = null;
  var moveTimer = 0;
  var lastMoveSent = -Infinity;
  // The buttons pressed through this connection, which alone may be
  // released through it.
  var pressed = 0;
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
  var timing = Object.assign({ first: 300, growth: 1.6, most: 5000, tries: 14, ping: 1000, silent: 3500,
    opening: 2000, stalled: 1000, frame: 16, held: 1000 }, window.korvelinRoomTiming || {});
  // The link's liveness: when anything last came, when the unanswered
  // ping went (0: none), when the try began.
  var lastHeard = 0;
  var pingSentAt = 0;
  var openedAt = 0;
  var retries = 0;
  var retryTimer = 0;
  var keys = new Shared.FingerKeys(sendKey, layout);
  var nameNumber = -1;
  var offer = { letters: '', typing: 0 };
  var offeredTyping = 0;
  var hintUntil = 0;
  var hintTimer = 0;

  function note(text) {
    var element = document.getElementById('note');
    if (element.textContent === text) return;
    element.textContent = text;
    element.style.display = text ? 'block' : 'none';
    // The line takes its height from the picture.
    layout();
  }

  // Over the picture: why the room cannot be played now, and what to do.
  function curtain(text, buttonText, action) {
    var element = document.getElementById('curtain');
    document.getElementById('curtain-text').textContent = text || '';
    element.classList.toggle('shown', !!text);
    var button = document.getElementById('curtain-button');
    button.hidden = !buttonText;
    button.textContent = buttonText || '';
    button.onclick = action || null;
  }

  function storageKey() { return 'korvelin-seat-' + code; }

  function storedToken() {
    try { return window.localStorage.getItem(storageKey()) || ''; } catch (e) { return ''; }
  }

  function keepToken(value) {
    token = value;
    try {
      window.history.replaceState({ korvelinSeat: value }, '', window.location.pathname + window.location.search);
    } catch (e) { /* kept in memory */ }
    try { window.localStorage.setItem(storageKey(), value); } catch (e) { /* kept for this visit only */ }
  }

  // The token of this page's seat: from the fragment the room's maker was
  // sent here with, from this history entry, or from storage.
  function startingToken() {
    var fragment = /^#([0-9a-f]{32})$/.exec(window.location.hash);
    if (fragment) {
      keepToken(fragment[1]);
      return fragment[1];
    }
    var state = window.history.state;
    if (state && typeof state.korvelinSeat === 'string') return state.korvelinSeat;
    return storedToken();
  }

  // ---- The picture -------------------------------------------------------------

  function layout() {
    scale = Shared.layout(canvas, area, panel);
    Shared.placeOverlay(overlay, pointer, scale);
  }

  function paint(x, y, w, h) {
    for (var row = y; row < y + h; row++) {
      var at = row * 640;
      for (var column = x; column < x + w; column++) words[at + column] = colours[pixels[at + column] & 15];
    }
    context.putImageData(image, 0, 0, x, y, w, h);
  }

  function inflate(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Response(stream).arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  }

  function applyFrame(raw) {
    var view = new DataView(raw.buffer, raw.byteOffset, raw.byteLength);
    var at = 0;
    while (at + 8 <= raw.length) {
      var x = view.getUint16(at, true), y = view.getUint16(at + 2, true);
      var w = view.getUint16(at + 4, true), h = view.getUint16(at + 6, true);
      at += 8;
      if (x + w > 640 || y + h > 480 || at + w * h > raw.length) return;
      for (var row = 0; row < h; row++) {
        pixels.set(raw.subarray(at, at + w), (y + row) * 640 + x);
        at += w;
      }
      paint(x, y, w, h);
    }
    room.frames++;
  }

  function setPalette(bytes) {
    for (var entry = 0; entry < 16; entry++) {
      // Little-endian words: the canvas's R, G, B, A bytes in that order.
      colours[entry] = (0xff000000 | (bytes[3 * entry + 2] << 16) | (bytes[3 * entry + 1] << 8) |
        bytes[3 * entry]) >>> 0;
    }
    paint(0, 0, 640, 480);
  }

  function showDisplay(open) {
    canvas.style.display = open ? 'block' : 'none';
    panel.style.display = open ? 'none' : 'block';
    if (!open) {
      pointer.shown = false;
      Shared.placeOverlay(overlay, pointer, scale);
    }
    layout();
  }

  function takeBinary(bytes) {
    var kind = bytes[0];
    var body = bytes.subarray(1);
    var view = new DataView(body.buffer, body.byteOffset, body.byteLength);
    switch (kind) {
    case FRAME: return inflate(body).then(applyFrame);
    case PALETTE: if (body.length === 48) setPalette(body); return null;
    case POINTER:
      if (body.length !== 5) return null;
      // The acting hand's own pointer follows it at once; the room's echo of
      // it would pull it back for a moment.
      if (!(acting() && performance.now() - lastLocalMove < 150)) {
        pointer.x = view.getUint16(0, true);
        pointer.y = view.getUint16(2, true);
      }
      pointer.shown = body[4] !== 0;
      Shared.placeOverlay(overlay, pointer, scale);
      return null;
    case TONE: if (body.length === 2) speaker.sound(view.getUint16(0, true)); return null;
    case CONSOLE: panel.textContent = new TextDecoder().decode(body); return null;
    case DISPLAY: showDisplay(body[0] === 1); return null;
    case KEYS: if (body.length >= 2) offerKeys(body); return null;
    default: return null;
    }
  }

  // ---- The room ----------------------------------------------------------------

  // The page may act: its seat is the one whose input the room takes, and
  // the room is there to take it.
  function acting() {
    return room.link === 'open' && !room.ended && room.seat > 0 && room.state !== null &&
      room.state.act === room.seat;
  }

  // The players a seat plays in this game. A room that says how many
  // players entered leaves out the others.
  function playersOf(state, seat) {
    var players = [];
    var entered = typeof state.entered === 'number' ? state.entered : 4;
    for (var p = 0; p < 4; p++) if (state.players[p] === seat && p < entered) players.push(p + 1);
    return players;
  }

  var endTexts = {
    exit: 'The game has ended.',
    idle: 'The room ended: nobody was left in it.',
    stopped: 'The server has stopped; the room ended.',
  };

  function endText(ended) {
    return endTexts[ended.why] || 'The room ended unexpectedly.';
  }

  // The header's line: whose move it is, or why nobody moves.
  function whoText() {
    var state = room.state;
    if (room.ended) return endText(room.ended);
    if (room.refused !== null) return refusals[room.refused] || 'The room is closed to this page.';
    if (room.link === 'lost') return 'Reconnecting ...';
    if (room.link === 'gave-up') return 'Not connected.';
    if (!state || room.link !== 'open') return 'Joining the room ...';
    if (state.standIn && state.turn > 0) {
      return 'Seat ' + state.turn + ' is away: ' + (room.seat === 1 ? 'you play' : 'the host plays') +
        ' for them until they return.';
    }
    if (room.naming && state.act === 1 && room.seat !== 1) {
      return 'The host types every player\'s name; the game begins when the names are in.';
    }
    if (acting()) return 'Your move.';
    if (room.seat === 0) return 'You are watching. Seat ' + state.act + ' is to act.';
    if (state.playing && room.seat !== 1 && playersOf(state, room.seat).length === 0) {
      return 'You are watching this game. Seat ' + state.act + ' is to act.';
    }
    return 'Seat ' + state.act + ' is to act.';
  }

  function showWho() {
    if (performance.now() < hintUntil) return;
    document.getElementById('who').textContent = whoText();
  }

  // Said for a moment when this page's keys or clicks cannot go to the game.
  function hint() {
    if (acting() || room.ended || !room.state || room.link !== 'open') return;
    var text = room.seat === 0 ? 'You are watching: this page\'s keys and clicks go nowhere.' :
      room.naming && room.state.act === 1 ? 'The host types every name; your keys are not taken now.' :
      'Not your move: seat ' + room.state.act + ' is to act, and your keys and clicks wait for your turn.';
    document.getElementById('who').textContent = text;
    hintUntil = performance.now() + 2500;
    clearTimeout(hintTimer);
    hintTimer = setTimeout(function () {
      hintUntil = 0;
      showWho();
    }, 2600);
  }

  function showRoom() {
    var state = room.state;
    showWho();
    showPlacing();
    followOffer();
    if (!state) return;
    var seats = document.getElementById('seats');
    var parts = [];
    for (var s = 1; s <= 4; s++) {
      var seat = state.seats[s - 1];
      if (!seat.taken) continue;
      var players = playersOf(state, s);
      var text = 'Seat ' + s + (s === 1 ? ' (host)' : '') +
        (players.length ? ', player ' + players.join(', ') : state.playing && s !== 1 ? ', watching' : '') +
        (seat.here ? '' : ', away') + (s === room.seat ? ', you' : '');
      var acts = room.link === 'open' && !room.ended && state.act === s;
      parts.push('<span' + (acts ? ' class="acting"' : '') + '>' + text + '</span>');
    }
    var watchers = typeof state.watchers === 'number' ? state.watchers : 0;
    if (watchers > 0) {
      parts.push('<span>' + watchers + (watchers === 1 ? ' watcher' : ' watchers') +
        (room.seat === 0 ? ', you among them' : '') + '</span>');
    } else if (room.seat === 0) {
      parts.push('<span>Watching</span>');
    }
    seats.innerHTML = parts.join('');
  }

  // The host places the seats on the players of the entry, before a game.
  function showPlacing() {
    var placing = document.getElementById('placing');
    var state = room.state;
    if (room.seat !== 1 || !state || state.playing || room.ended || room.link !== 'open') {
      placing.innerHTML = '';
      return;
    }
    if (placing.childElementCount === 0) {
      for (var p = 0; p < 4; p++) {
        var label = document.createElement('label');
        label.textContent = ' Player ' + (p + 1) + ' ';
        var select = document.createElement('select');
        select.id = 'player-seat-' + (p + 1);
        for (var s = 0; s <= 4; s++) {
          var option = document.createElement('option');
          option.value = String(s);
          option.textContent = s === 0 ? 'host' : 'seat ' + s;
          select.appendChild(option);
        }
        select.addEventListener('change', sendSeats);
        label.appendChild(select);
        placing.appendChild(label);
      }
    }
    for (var q = 0; q < 4; q++) document.getElementById('player-seat-' + (q + 1)).value = String(state.players[q]);
  }

  function sendSeats() {
    var bytes = new Uint8Array(5);
    bytes[0] = SEATS;
    for (var p = 0; p < 4; p++) bytes[p + 1] = Number(document.getElementById('player-seat-' + (p + 1)).value);
    send(bytes);
  }

  function takeText(message) {
    if (message.t === 'welcome') {
      room.seat = message.seat;
      room.serial = message.room;
      room.link = 'open';
      // A watcher has no seat to keep.
      if (message.seat > 0 && typeof message.token === 'string') keepToken(message.token);
      retries = 0;
      note('');
      curtain('');
      showRoom();
    } else if (message.t === 'room') {
      room.state = message;
      showRoom();
    } else if (message.t === 'end') {
      room.ended = message;
      speaker.sound(0);
      note('');
      // The last picture of a game that ended stays; a room that ended
      // otherwise is no game to look at.
      if (message.why !== 'exit' || room.frames === 0) {
        curtain(endText(message), 'Make a new room', function () { window.location.assign('/room.html?new'); });
      }
      showRoom();
    }
  }

  var refusals = {
    4403: 'This seat is not yours: the invitation does not hold a seat you have taken.',
    4404: 'There is no such room, or it has ended. Ask for a new invitation.',
    4409: 'This room is full.',
    4400: 'The page sent something the server does not take.',
    4429: 'The page sent too much too fast.',
    4001: 'This seat was taken up by another page.',
  };

  // Closes that mean the room will not take this page again by itself;
  // every other close is a lost connection, 1012 among them (the server is
  // restarting), and the page joins again.
  function closedFor(event) {
    if (room.ended) return 'ended';
    if (event.code in refusals) return 'refused';
    return 'lost';
  }

  function connect() {
    clearTimeout(retryTimer);
    var scheme = window.location.protocol === 'https:' ? 'wss://' : 'ws://';
    var ws = new WebSocket(scheme + window.location.host + '/r/' + code + '/ws');
    socket = ws;
    pressed = 0;
    pendingMove = null;
    pingSentAt = 0;
    openedAt = performance.now();
    lastHeard = 0;
    ws.binaryType = 'arraybuffer';
    ws.onopen = function () {
      lastHeard = performance.now();
      var bytes = new TextEncoder().encode(token);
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
        // A move held back while the link did not answer goes now.
        if (pendingMove) scheduleMove();
        return;
      }
      incoming = incoming.then(function () {
        if (typeof data === 'string') return takeText(JSON.parse(data));
        return takeBinary(new Uint8Array(data));
      }).catch(function (error) { console.warn('korvelin: a message was not understood', error); });
    };
    ws.onclose = function (event) {
      if (socket === ws) socket = null;
      pendingMove = null;
      pressed = 0;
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
    pendingMove = null;
    pressed = 0;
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
    speaker.sound(0);
    var why = closedFor(event);
    if (why === 'ended') {
      room.link = 'closed';
    } else if (why === 'refused') {
      room.link = 'closed';
      room.refused = event.code;
      if (event.code === 4001) {
        curtain(refusals[4001], 'Play here again', function () {
          room.refused = null;
          rejoin();
        });
      } else {
        curtain(refusals[event.code]);
      }
    } else if (retries < timing.tries) {
      // The same seat again, from the token, a little later each time.
      room.link = 'lost';
      var delay = Math.min(timing.first * Math.pow(timing.growth, retries), event.silent ? timing.stalled : timing.most);
      retries++;
      curtain(event.code === 1012 ? 'Reconnecting ... (the server is restarting)' : 'Reconnecting ...');
      retryTimer = setTimeout(connect, delay);
    } else {
      room.link = 'gave-up';
      curtain('The connection to the server was lost, and the page gave up joining again.', 'Try again', rejoin);
    }
    showRoom();
  }

  function rejoin() {
    retries = 0;
    room.link = 'joining';
    curtain('Reconnecting ...');
    showRoom();
    connect();
  }

  // ---- Input -----------------------------------------------------------------

  // Input goes only through a connection the room has welcomed, and never
  // from a watcher: what is typed or clicked while the page is joining
  // again is not sent later.
  function send(bytes) {
    if (!socket || socket.readyState !== WebSocket.OPEN || room.link !== 'open' || room.seat === 0) return false;
    socket.send(bytes);
    return true;
  }

  function pointMessage(kind, buttons, p) {
    var bytes = new Uint8Array(buttons === null ? 5 : 6);
    var view = new DataView(bytes.buffer);
    bytes[0] = kind;
    var at = 1;
    if (buttons !== null) bytes[at++] = buttons;
    view.setUint16(at, p[0], true);
    view.setUint16(at + 2, p[1], true);
    return bytes;
  }

  // Motion goes out at most once a room's frame, the newest position only,
  // and only from the page that may act: the room would drop the others'.
  // While the socket holds unsent data or a ping goes unanswered the link
  // is stalled: the newest position waits, standing for all the others,
  // and goes when the link answers.
  function scheduleMove() {
    if (moveTimer) return;
    var wait = Math.max(0, lastMoveSent + timing.frame - performance.now());
    moveTimer = setTimeout(flushMove, wait);
  }

  function linkStalled() {
    return !socket || socket.bufferedAmount > 0 ||
      (pingSentAt !== 0 && performance.now() - pingSentAt > timing.held);
  }

  function flushMove() {
    moveTimer = 0;
    if (!pendingMove || !acting()) {
      pendingMove = null;
      return;
    }
    if (linkStalled()) {
      // Looked at again a frame later; a pong looks at once.
      moveTimer = setTimeout(flushMove, timing.frame);
      return;
    }
    if (send(pointMessage(MOVE, null, pendingMove))) lastMoveSent = performance.now();
    pendingMove = null;
  }

  function onPointerDown(event) {
    speaker.start();
    var bit = Shared.buttonBit(event.button);
    if (bit === 0) return;
    event.preventDefault();
    if (event.target.setPointerCapture) event.target.setPointerCapture(event.pointerId);
    pendingMove = null;
    if (!acting()) hint();
    if (send(pointMessage(PRESS, bit, Shared.picturePoint(canvas, event)))) pressed |= bit;
  }

  function onPointerUp(event) {
    var bit = Shared.buttonBit(event.button);
    if (bit === 0 || canvas.style.display !== 'block' || !(pressed & bit)) return;
    pendingMove = null;
    pressed &= ~bit;
    send(pointMessage(RELEASE, bit, Shared.picturePoint(canvas, event)));
  }

  function onPointerMove(event) {
    if (canvas.style.display !== 'block' || !acting()) return;
    var p = Shared.picturePoint(canvas, event);
    pendingMove = p;
    scheduleMove();
    lastLocalMove = performance.now();
    pointer.x = p[0];
    pointer.y = p[1];
    if (pointer.shown) Shared.placeOverlay(overlay, pointer, scale);
  }

  function sendKey(code, scanCode) {
    speaker.start();
    if (!acting()) hint();
    send(new Uint8Array([KEY, code, scanCode]));
  }

  // The keys the program offers: the longest name, the name's number, the letters.
  // The name field is offered only to the page that may act: the others'
  // typing would go nowhere.
  function offerKeys(body) {
    var letters = '';
    for (var i = 2; i < body.length; i++) letters += String.fromCharCode(body[i]);
    var newName = body[0] > 0 && body[1] !== nameNumber;
    nameNumber = body[1];
    offer = { letters: letters, typing: body[0] };
    offeredTyping = acting() ? offer.typing : 0;
    keys.offerKeys(letters, offeredTyping, newName);
    if (room.naming !== body[0] > 0) {
      room.naming = body[0] > 0;
      showWho();
    }
  }

  // When the page comes to act, or stops, the name field follows.
  function followOffer() {
    var typing = acting() ? offer.typing : 0;
    if (typing !== offeredTyping) {
      offeredTyping = typing;
      keys.offerKeys(offer.letters, typing, false);
    }
  }

  function onKeyDown(event) {
    // The name field passes on what the device's keyboard types itself.
    if (event.target === keys.field) return;
    speaker.start();
    keys.keyboardKey(event);
    if (event.target && event.target.tagName === 'SELECT') return;
    if (event.key === 'Enter' && event.altKey) {
      event.preventDefault();
      if (!event.repeat) Shared.toggleFullscreen(frameBox);
      return;
    }
    var codes = Shared.keyCodes(event);
    if (!codes) return;
    event.preventDefault();
    sendKey(codes[0], codes[1]);
  }

  // ---- Making a room ---------------------------------------------------------------

  function createRoom() {
    note('Making a room ...');
    fetch('/rooms/new', { method: 'POST' })
      .then(function (answer) { return answer.json(); })
      .then(function (made) {
        return fetch('/r/' + made.code + '/create', { method: 'POST' }).then(function (answer) {
          if (answer.status === 503) {
            // Said in the page's own words: an answer is never written
            // into the page.
            note('Every room of this server is in use, or none could be started. Please try again later.');
            return null;
          }
          if (!answer.ok) throw new Error('status ' + answer.status);
          return answer.json().then(function (seat) {
            code = made.code;
            // The seat goes with the page in the fragment, which no server
            // sees; storage only keeps it past a reload, where it may.
            keepToken(seat.token);
            window.location.replace('/r/' + made.code + '#' + seat.token);
          });
        });
      })
      .catch(function () { note('No room could be made. Please try again.'); });
  }

  function start() {
    var match = /^\/r\/([0-9a-f]{32})$/.exec(window.location.pathname);
    if (!match) {
      document.getElementById('landing').style.display = 'block';
      document.getElementById('create').addEventListener('click', createRoom);
      if (new URLSearchParams(window.location.search).has('new')) createRoom();
      return;
    }
    code = match[1];
    document.getElementById('panel').style.display = 'flex';
    var invite = document.getElementById('invite');
    invite.value = window.location.origin + '/r/' + code;
    document.getElementById('copy').addEventListener('click', function () {
      invite.select();
      if (navigator.clipboard) navigator.clipboard.writeText(invite.value).catch(function () {});
    });
    Shared.drawPointerShape(overlay);
    keys.start();
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    window.addEventListener('pointermove', onPointerMove);
    window.addEventListener('pointerup', onPointerUp);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    // The picture is laid out again whenever its area changes: a note
    // line, a header of two lines, the keys.
    if (window.ResizeObserver) new ResizeObserver(layout).observe(area);
    layout();
    token = startingToken();
    setInterval(watchLink, 250);
    connect();
  }

  start();
})();
