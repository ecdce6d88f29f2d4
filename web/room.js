// The room page: a thin client of a game that runs on the server. It shows
// the picture, the pointer, the console and the sounds the room sends, and
// sends the keys and the mouse; the server lets through only the input of
// the seat that may act. No game runs here. docs/protocol.md describes the
// messages.
(function () {
  'use strict';
  var Shared = window.KorvelinShared;
  var HELLO = 1, KEY = 2, MOVE = 3, PRESS = 4, RELEASE = 5, SEATS = 6;
  var FRAME = 1, PALETTE = 2, POINTER = 3, TONE = 4, CONSOLE = 5, DISPLAY = 6, KEYS = 7;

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
  // What the page knows of the room, for the panel and for tests.
  var room = { seat: 0, serial: 0, state: null, ended: null, refused: null, frames: 0 };
  window.korvelinRoom = room;
  // Messages are taken one at a time, in order: a frame is inflated before
  // the next message is looked at.
  var incoming = Promise.resolve();
  var lastLocalMove = 0;
  var pendingMove = null;
  var retries = 0;
  var keys = new Shared.FingerKeys(sendKey, layout);
  var nameNumber = -1;

  function note(text) {
    var element = document.getElementById('note');
    element.textContent = text;
    element.style.display = text ? 'block' : 'none';
  }

  function storageKey() { return 'korvelin-seat-' + code; }

  function storedToken() {
    try { return window.localStorage.getItem(storageKey()) || ''; } catch (e) { return ''; }
  }

  function storeToken(token) {
    try { window.localStorage.setItem(storageKey(), token); } catch (e) { /* kept for this visit only */ }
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

  function acting() { return room.state !== null && room.state.act === room.seat; }

  function showRoom() {
    var state = room.state;
    if (!state) return;
    var seats = document.getElementById('seats');
    var parts = [];
    for (var s = 1; s <= 4; s++) {
      var seat = state.seats[s - 1];
      if (!seat.taken) continue;
      var players = [];
      for (var p = 0; p < 4; p++) if (state.players[p] === s) players.push(p + 1);
      var text = 'Seat ' + s + (s === 1 ? ' (host)' : '') + (players.length ? ', player ' + players.join(', ') : '') +
        (seat.here ? '' : ', away') + (s === room.seat ? ', you' : '');
      parts.push('<span' + (state.act === s ? ' class="acting"' : '') + '>' + text + '</span>');
    }
    seats.innerHTML = parts.join('');
    document.getElementById('who').textContent = acting() ? 'Your move.' : 'Seat ' + state.act + ' is to act.';
    showPlacing();
  }

  // The host places the seats on the players of the entry, before a game.
  function showPlacing() {
    var placing = document.getElementById('placing');
    var state = room.state;
    if (room.seat !== 1 || state.playing) {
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
      storeToken(message.token);
      retries = 0;
      note('');
    } else if (message.t === 'room') {
      room.state = message;
      showRoom();
    } else if (message.t === 'end') {
      room.ended = message;
      speaker.sound(0);
      note(message.why === 'exit' ? 'The game has ended.' :
        message.why === 'idle' ? 'The room ended: nobody was left in it.' :
        message.why === 'stopped' ? 'The server has stopped; the room ended.' :
        'The room ended unexpectedly.');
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

  function connect() {
    var scheme = window.location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + window.location.host + '/r/' + code + '/ws');
    socket.binaryType = 'arraybuffer';
    socket.onopen = function () {
      var token = new TextEncoder().encode(storedToken());
      var hello = new Uint8Array(1 + token.length);
      hello[0] = HELLO;
      hello.set(token, 1);
      socket.send(hello);
    };
    socket.onmessage = function (event) {
      var data = event.data;
      incoming = incoming.then(function () {
        if (typeof data === 'string') return takeText(JSON.parse(data));
        return takeBinary(new Uint8Array(data));
      }).catch(function (error) { console.warn('korvelin: a message was not understood', error); });
    };
    socket.onclose = function (event) {
      socket = null;
      incoming = incoming.then(function () {
        if (event.code in refusals) {
          room.refused = event.code;
          note(refusals[event.code]);
        } else if (!room.ended && retries < 30) {
          // The connection was lost: the same seat again, from the token.
          retries++;
          note('The connection was lost; joining again ...');
          setTimeout(connect, 1000);
        }
      });
    };
  }

  // ---- Input -----------------------------------------------------------------

  function send(bytes) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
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

  // Motion goes out at most once a frame, the latest position only.
  function flushMove() {
    if (pendingMove) send(pointMessage(MOVE, null, pendingMove));
    pendingMove = null;
  }

  function onPointerDown(event) {
    speaker.start();
    var bit = Shared.buttonBit(event.button);
    if (bit === 0) return;
    event.preventDefault();
    if (event.target.setPointerCapture) event.target.setPointerCapture(event.pointerId);
    pendingMove = null;
    send(pointMessage(PRESS, bit, Shared.picturePoint(canvas, event)));
  }

  function onPointerUp(event) {
    var bit = Shared.buttonBit(event.button);
    if (bit === 0 || canvas.style.display !== 'block') return;
    pendingMove = null;
    send(pointMessage(RELEASE, bit, Shared.picturePoint(canvas, event)));
  }

  function onPointerMove(event) {
    if (canvas.style.display !== 'block') return;
    var p = Shared.picturePoint(canvas, event);
    if (!pendingMove) window.requestAnimationFrame(flushMove);
    pendingMove = p;
    if (acting()) {
      lastLocalMove = performance.now();
      pointer.x = p[0];
      pointer.y = p[1];
      if (pointer.shown) Shared.placeOverlay(overlay, pointer, scale);
    }
  }

  function sendKey(code, scanCode) {
    speaker.start();
    send(new Uint8Array([KEY, code, scanCode]));
  }

  // The keys the program offers: the longest name, the name's number, the letters.
  function offerKeys(body) {
    var letters = '';
    for (var i = 2; i < body.length; i++) letters += String.fromCharCode(body[i]);
    var newName = body[0] > 0 && body[1] !== nameNumber;
    nameNumber = body[1];
    keys.offerKeys(letters, body[0], newName);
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
            // The server's own page says why (every room is in use).
            return answer.text().then(function (html) {
              document.open();
              document.write(html);
              document.close();
            });
          }
          if (!answer.ok) throw new Error('status ' + answer.status);
          return answer.json().then(function (seat) {
            code = made.code;
            storeToken(seat.token);
            window.location.replace('/r/' + made.code);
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
    layout();
    connect();
  }

  start();
})();
