// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser backend: the calls the program makes
// (platform/web/web_backend.h), and the queue of input the page's handlers
// fill and the program takes when it wakes.
// Linked into the program with --js-library, with page.js (the page round
// the program), finger.js (the hand on the picture) and zoom.js (the board
// brought to the finger).

mergeInto(LibraryManager.library, {
  // The kinds of input the program takes from webNextEvent, and the kinds
  // that end its webWait early, numbered as platform/web/web_backend.h
  // numbers them (tests/room/wire_constants.py checks that they agree).
  $KorvelinWire: {
    webMotion: 1,
    webButtonDown: 2,
    webButtonUp: 3,
    webKey: 4,
    wakeOnKey: 1,
    wakeOnMouse: 2,
  },

  // ---- How a click or a tap reaches the program -------------------------
  //
  // The whole rule, from the page's handlers to the frame that carries a
  // tile; the backend's holding (platform/web/web_backend.cpp) and the
  // carrying loop (dragTileToBoard, turns/human.cpp) point here.
  //
  // 1. The page's handlers queue the input here. The program, asleep in
  //    webWait, wakes once the handler has queued all it queues, never
  //    inside it, and takes the whole queue before it runs on.
  // 2. The mouse's buttons go down and up as the hand works them. What
  //    stands for a whole click (a rack key, a control of the page, a tile
  //    put down on the board brought to the finger, a finger's tap that
  //    picks a tile up) is a press and its release queued together at one
  //    point (click). A finger that lands where nothing is to be picked up
  //    is a button held until it lifts.
  // 3. A press's position goes ahead of it: a press away from where the
  //    program last read the pointer moves the pointer there, and the
  //    press waits in the backend until one more read of the buttons has
  //    passed. A carrying frame reads the pointer, waits 125 ms, then reads
  //    the buttons, and only that read counts: a tap made during the wait
  //    brings the tile to it in one frame and puts it down there in the
  //    next, where the page showed it would go.
  // 4. A release waits until its press has been with the program 100 ms,
  //    as long as a person's click, so that every test of a polling pass
  //    sees a short tap.
  // 5. A press waits for a read only 200 ms (one carrying frame and a
  //    margin) at each of its two steps. A tap that no read takes in time
  //    was made on a picture that has gone (the computer's turn, a flying
  //    tile) and is dropped with its release; a button still held reaches
  //    the program however late its next read comes.
  // 6. A tap that picks a tile up is over at once; the finger that stays,
  //    or lands again before the program carries the tile (within a
  //    second), carries it on (tileCarried in finger.js).
  $KorvelinQueue__deps: ['$KorvelinWire'],
  $KorvelinQueue: {
    // The input not yet taken, [kind, three values] each.
    events: [],
    // The program's wait in progress: its kinds of input, its wake-up.
    wake: null,
    wakeMask: 0,

    // The program wakes once the handler has queued all it queues (a finger
    // lands as a position, a press and a release), never inside it.
    push: function (event, wakeKind) {
      KorvelinQueue.events.push(event);
      if (KorvelinQueue.wake && (KorvelinQueue.wakeMask & wakeKind) !== 0) {
        var wake = KorvelinQueue.wake;
        Promise.resolve().then(wake);
      }
    },

    // The pointer's new position; one motion in the queue at most.
    motion: function (x, y) {
      var events = KorvelinQueue.events;
      var last = events.length > 0 ? events[events.length - 1] : null;
      if (last && last[0] === KorvelinWire.webMotion) {
        last[1] = x;
        last[2] = y;
      } else {
        KorvelinQueue.push([KorvelinWire.webMotion, x, y, 0], KorvelinWire.wakeOnMouse);
      }
    },

    // The buttons of bits pressed or released with the pointer at (x, y).
    press: function (bits, x, y) {
      KorvelinQueue.push([KorvelinWire.webButtonDown, bits, x, y], KorvelinWire.wakeOnMouse);
    },

    release: function (bits, x, y) {
      KorvelinQueue.push([KorvelinWire.webButtonUp, bits, x, y], KorvelinWire.wakeOnMouse);
    },

    // The left button pressed and released at once at (x, y); the backend
    // puts the pointer there first (3 of the rule above).
    click: function (x, y) {
      KorvelinQueue.press(1, x, y);
      KorvelinQueue.release(1, x, y);
    },

    // A key by its PC codes: the character, or 0 and the scan code.
    key: function (code, scanCode) {
      KorvelinQueue.push([KorvelinWire.webKey, code, scanCode, 0], KorvelinWire.wakeOnKey);
    },
  },

  webStartPage__deps: ['$KorvelinPage'],
  webStartPage: function () {
    KorvelinPage.start();
  },

  webOpenDisplay__deps: ['$KorvelinPage'],
  webOpenDisplay: function () {
    KorvelinPage.start();
    var canvas = KorvelinPage.canvas;
    if (!canvas) return 0;
    canvas.width = 640;
    canvas.height = 480;
    KorvelinPage.context = canvas.getContext('2d', { alpha: false });
    if (!KorvelinPage.context) return 0;
    canvas.style.display = 'block';
    if (KorvelinPage.consolePanel) KorvelinPage.consolePanel.style.display = 'none';
    KorvelinPage.layout();
    return 1;
  },

  webCloseDisplay__deps: ['$KorvelinPage'],
  webCloseDisplay: function () {
    if (KorvelinPage.canvas) KorvelinPage.canvas.style.display = 'none';
    if (KorvelinPage.consolePanel) KorvelinPage.consolePanel.style.display = 'block';
  },

  webPresent__deps: ['$KorvelinPage'],
  webPresent: function (rgba) {
    var context = KorvelinPage.context;
    if (!context) return;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 480 * 4);
    context.putImageData(new ImageData(bytes, 640, 480), 0, 0);
    KorvelinFinger.drawPlaces();
  },

  webShowPointer__deps: ['$KorvelinPage'],
  webShowPointer: function (x, y, shown) {
    var pointer = KorvelinPage.pointer;
    pointer.x = x;
    pointer.y = y;
    pointer.shown = shown !== 0;
    KorvelinPage.placeOverlay();
  },

  webNextEvent__deps: ['$KorvelinQueue'],
  webNextEvent: function (values) {
    var event = KorvelinQueue.events.shift();
    if (!event) return 0;
    for (var i = 1; i < event.length; i++) HEAP32[(values >> 2) + i - 1] = event[i];
    return event[0];
  },

  webDropMotion__deps: ['$KorvelinQueue', '$KorvelinWire'],
  webDropMotion: function () {
    KorvelinQueue.events = KorvelinQueue.events.filter(function (e) { return e[0] !== KorvelinWire.webMotion; });
  },

  // The program's stack unwinds here and winds up again when the time is up
  // or, for the kinds of input in the mask, when such input comes.
  webWait__deps: ['$KorvelinPage', '$KorvelinQueue', '$callUserCallback'],
  webWait: function (ms, wakeMask) {
    Asyncify.handleSleep(function (wakeUp) {
      var timer = null;
      var done = false;
      var finish = function () {
        if (done) return;
        done = true;
        if (timer !== null) clearTimeout(timer);
        KorvelinQueue.wake = null;
        KorvelinQueue.wakeMask = 0;
        callUserCallback(wakeUp);
      };
      KorvelinQueue.wake = finish;
      KorvelinQueue.wakeMask = wakeMask;
      // The program goes on from a message, never from the timer itself: a
      // timer set from a timer's callback, five deep, waits at least 4 ms,
      // which would stretch every short wait of a polling loop.
      var hop = function () {
        KorvelinPage.channelWake = finish;
        KorvelinPage.channel.port2.postMessage(0);
      };
      if (ms > 0) {
        timer = setTimeout(function () {
          timer = null;
          hop();
        }, ms);
      } else {
        hop();
      }
    });
  },

  webMilliseconds: function () {
    return performance.now();
  },

  // One steady clock: the date at the start moved on by performance.now,
  // so that the time of day never steps back within a visit.
  webNow__deps: ['$KorvelinPage'],
  // A busy loop reads it hundreds of thousands of times a second (the timing
  // calibration): the date is looked at once a second, and no read leaves
  // garbage behind.
  webNow: function (fields) {
    var ms = KorvelinPage.startDate + performance.now() - KorvelinPage.startClock;
    var second = Math.floor(ms / 1000);
    var clock = KorvelinPage.clock;
    if (clock.second !== second) {
      var now = new Date(second * 1000);
      clock.second = second;
      clock.fields = [now.getHours(), now.getMinutes(), now.getSeconds(), 0,
        now.getFullYear(), now.getMonth() + 1, now.getDate()];
    }
    var base = fields >> 2;
    for (var i = 0; i < 7; i++) HEAP32[base + i] = clock.fields[i];
    HEAP32[base + 3] = Math.floor((ms - second * 1000) / 10);
  },

  webToneOn__deps: ['$KorvelinPage'],
  webToneOn: function (frequency) {
    KorvelinPage.sound(frequency);
  },

  webRestSpeaker__deps: ['$KorvelinPage'],
  webRestSpeaker: function () {
    KorvelinPage.theSpeaker().rest();
  },

  webToneOff__deps: ['$KorvelinPage'],
  webToneOff: function () {
    KorvelinPage.sound(0);
  },

  webShowConsole__deps: ['$KorvelinPage'],
  webShowConsole: function (json) {
    var panel = KorvelinPage.consolePanel;
    if (!panel) return;
    var shown = document.createDocumentFragment();
    JSON.parse(UTF8ToString(json)).forEach(function (runs) {
      runs.forEach(function (run) {
        var span = document.createElement('span');
        span.style.color = KorvelinShared.consoleColours[run[0] & 15];
        if ((run[0] & 16) !== 0) span.className = 'blink';
        span.textContent = run[1];
        shown.appendChild(span);
      });
      shown.appendChild(document.createTextNode('\n'));
    });
    panel.replaceChildren(shown);
  },

  webOfferKeys__deps: ['$KorvelinPage'],
  webOfferKeys: function (letters, typingLength, captions) {
    var words = KorvelinPage.byteText(captions);
    if (KorvelinPage.keys) {
      KorvelinPage.keys.offerKeys(KorvelinPage.byteText(letters), typingLength, typingLength > 0,
        words === '' ? [] : words.split('\n'));
    }
    if (KorvelinPage.access) {
      KorvelinPage.access.offerKeys(KorvelinPage.byteText(letters), words === '' ? [] : words.split('\n'),
        typingLength > 0);
    }
  },

  webPointerCarries__deps: ['$KorvelinPage'],
  webPointerCarries: function (dx, dy, x, y, size, pitch, columns, rows, names) {
    KorvelinZoom.carried = [dx, dy];
    if (dx === 0 && dy === 0) {
      KorvelinZoom.grid = null;
      KorvelinZoom.endZoom();
      if (KorvelinPage.access) KorvelinPage.access.offerGrid(null, [], [0, 0]);
      return;
    }
    KorvelinZoom.grid = columns > 0 ? { x: x, y: y, size: size, pitch: pitch, columns: columns, rows: rows } : null;
    var words = KorvelinPage.byteText(names);
    if (KorvelinPage.access) {
      KorvelinPage.access.offerGrid(KorvelinZoom.grid, words === '' ? [] : words.split('\n'), [dx, dy]);
    }
    KorvelinFinger.tileCarried();
  },

  webOfferPlaces__deps: ['$KorvelinPage'],
  webOfferPlaces: function (rects, count, names) {
    var places = [];
    var words = KorvelinPage.byteText(names).split('\n');
    for (var i = 0; i < count; i++) {
      var at = (rects >> 2) + 4 * i;
      places.push([HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3], words[i] || '']);
    }
    KorvelinFinger.showPlaces(places);
    if (KorvelinPage.access) KorvelinPage.access.offerPlaces(places);
  },

  webInputRead__deps: ['$KorvelinPage'],
  webInputRead: function () {
    KorvelinPage.lastRead = performance.now();
  },

  webPictureSays__deps: ['$KorvelinPage'],
  webPictureSays: function (text) {
    var words = KorvelinPage.byteText(text);
    KorvelinPage.speech.message(words);
    if (KorvelinPage.access) KorvelinPage.access.message(words);
  },

  webGameEvent__deps: ['$KorvelinPage'],
  webGameEvent: function (json) {
    var event = JSON.parse(KorvelinPage.byteText(json));
    KorvelinPage.speech.gameEvent(event.kind, event.player, event.name, event.score, event.names,
      event.scores);
    if (KorvelinPage.access) KorvelinPage.access.gameEvent(event);
  },

  webPersistFiles__deps: ['$KorvelinPage'],
  webPersistFiles: function () {
    KorvelinPage.persist();
  },

  webTestMode: function () {
    return new URLSearchParams(window.location.search).has('test') ? 1 : 0;
  },

  webTextDrawn__deps: ['$KorvelinPage'],
  webTextDrawn: function (text) {
    KorvelinPage.texts.push(KorvelinPage.byteText(text));
  },

  webExit__deps: ['$KorvelinPage'],
  webExit: function (status) {
    KorvelinPage.sound(0);
    KorvelinPage.stop();
    if (KorvelinPage.canvas) KorvelinPage.canvas.style.display = 'none';
    KorvelinPage.pointer.shown = false;
    KorvelinPage.placeOverlay();
    if (KorvelinPage.consolePanel) KorvelinPage.consolePanel.style.display = 'block';
    var ended = document.getElementById('ended');
    if (ended) {
      ended.textContent = status === 0 ? 'The game has ended.'
        : 'The game stopped (status ' + status + ').';
      ended.style.display = 'block';
    }
    // A new run of the program on the same page, once the play folder is stored.
    var again = document.getElementById('play-again');
    if (again && window.korvelinStart) {
      again.hidden = false;
      again.onclick = function () {
        again.hidden = true;
        if (ended) ended.style.display = 'none';
        var go = function () {
          if (KorvelinPage.syncing) return setTimeout(go, 50);
          document.documentElement.removeAttribute('data-exit-status');
          window.korvelinStart();
        };
        go();
      };
    }
    document.documentElement.setAttribute('data-exit-status', String(status));
  },
});
