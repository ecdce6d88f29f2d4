// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser backend: the canvas and the pointer overlay,
// the input events, the keys for fingers, the waits that give the browser its
// turn, the clock, the speaker, the console panel and the storage of the play
// folder.
// Linked into the program with --js-library. What the room page shares with
// it (the key codes, the pointer's arrow, the scale, the fullscreen toggle,
// the speaker, the console's colours) is in shared.js, which the page loads
// first.

mergeInto(LibraryManager.library, {
  $KorvelinPage__deps: ['$callUserCallback', '$FS'],
  $KorvelinPage: {
    started: false,
    canvas: null,
    context: null,
    overlay: null,
    consolePanel: null,
    events: [],
    // The program's wait in progress: its kinds of input, its wake-up.
    wake: null,
    wakeMask: 0,
    channel: null,
    channelWake: null,
    pointer: { x: 320, y: 240, shown: false },
    pictureScale: 1,
    speaker: null,
    syncing: false,
    syncAgain: false,
    texts: [],
    startDate: 0,
    startClock: 0,
    clock: { second: -1, fields: null },
    // A finger on the canvas: it clicks where it lifts.
    touch: null,
    // Where what the program carries lies from the pointer.
    carried: [0, 0],
    // The keys for fingers, while a touch screen has not shown a keyboard.
    keys: null,

    // The PC's codes of a keyboard event [code, scan code], or null for a
    // key the game does not get (the browser keeps its shortcuts).
    keyCodes: function (event) {
      return KorvelinShared.keyCodes(event);
    },

    start: function () {
      if (KorvelinPage.started) return;
      KorvelinPage.started = true;
      KorvelinPage.startDate = Date.now();
      KorvelinPage.startClock = performance.now();
      KorvelinPage.canvas = document.getElementById('screen');
      KorvelinPage.overlay = document.getElementById('pointer');
      KorvelinPage.consolePanel = document.getElementById('console');
      KorvelinPage.channel = new MessageChannel();
      KorvelinPage.channel.port1.onmessage = function () {
        var wake = KorvelinPage.channelWake;
        KorvelinPage.channelWake = null;
        if (wake) wake();
      };
      KorvelinShared.drawPointerShape(KorvelinPage.overlay);
      if (KorvelinPage.canvas) {
        KorvelinPage.canvas.addEventListener('pointerdown', KorvelinPage.onPointerDown);
      }
      // A long press opens no menu during play.
      document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      window.addEventListener('pointermove', KorvelinPage.onPointerMove);
      window.addEventListener('pointerup', KorvelinPage.onPointerUp);
      window.addEventListener('pointercancel', KorvelinPage.onPointerCancel);
      window.addEventListener('keydown', KorvelinPage.onKeyDown);
      window.addEventListener('resize', KorvelinPage.layout);
      document.addEventListener('fullscreenchange', KorvelinPage.layout);
      document.addEventListener('webkitfullscreenchange', KorvelinPage.layout);
      var button = document.getElementById('fullscreen');
      if (button) {
        var frame = document.getElementById('frame');
        if (frame && !frame.requestFullscreen && !frame.webkitRequestFullscreen) button.hidden = true;
        button.addEventListener('click', function () {
          KorvelinPage.toggleFullscreen();
          button.blur();
        });
      }
      KorvelinPage.keys = new KorvelinShared.FingerKeys(KorvelinPage.fingerKey, KorvelinPage.layout);
      KorvelinPage.keys.start();
      Module['korvelinKeyCodes'] = KorvelinPage.keyCodes;
      Module['korvelinTexts'] = KorvelinPage.texts;
      Module['korvelinSyncing'] = function () { return KorvelinPage.syncing; };
      KorvelinPage.layout();
    },

    // The largest picture that fits beside the keys (KorvelinShared.layout).
    layout: function () {
      var canvas = KorvelinPage.canvas;
      if (!canvas) return;
      var root = document.documentElement;
      var tall = window.innerHeight > window.innerWidth;
      root.classList.toggle('portrait', tall);
      root.classList.toggle('phone', Math.min(window.innerWidth, window.innerHeight) < 600);
      var area = document.getElementById('area') || document.body;
      KorvelinPage.pictureScale = KorvelinShared.layout(canvas, area, KorvelinPage.consolePanel);
      KorvelinPage.placeOverlay();
    },

    placeOverlay: function () {
      KorvelinShared.placeOverlay(KorvelinPage.overlay, KorvelinPage.pointer, KorvelinPage.pictureScale);
    },

    // The picture and the keys fill the screen; a phone then keeps to
    // landscape where it can.
    toggleFullscreen: function () {
      KorvelinShared.toggleFullscreen(document.getElementById('frame'), KorvelinPage.keys.on);
    },

    // The picture pixel under a page position; for a finger, the pointer
    // that puts what the program carries under it.
    picturePoint: function (event) {
      var rect = KorvelinPage.canvas.getBoundingClientRect();
      var x = Math.floor((event.clientX - rect.left) * 640 / rect.width);
      var y = Math.floor((event.clientY - rect.top) * 480 / rect.height);
      if (KorvelinPage.isFinger(event)) {
        x -= KorvelinPage.carried[0];
        y -= KorvelinPage.carried[1];
      }
      return [Math.min(Math.max(x, 0), 639), Math.min(Math.max(y, 0), 479)];
    },

    buttonBit: function (button) {
      return button === 0 ? 1 : button === 2 ? 2 : button === 1 ? 4 : 0;
    },

    queue: function (event, wakeKind) {
      KorvelinPage.events.push(event);
      if (KorvelinPage.wake && (KorvelinPage.wakeMask & wakeKind) !== 0) KorvelinPage.wake();
    },

    isFinger: function (event) {
      return event.pointerType === 'touch' || event.pointerType === 'pen';
    },

    // A finger has no pointer that hovers: the game's pointer follows it
    // while it is down, and it clicks, as one short press of the left
    // button, where it lifts. A tap is thus a click, and a finger that slides
    // carries a picked-up tile with it; one that leaves by a gesture clicks
    // nowhere.
    onPointerDown: function (event) {
      KorvelinPage.startAudio();
      var finger = KorvelinPage.isFinger(event);
      if (finger && !event.isPrimary) return;
      var bit = finger ? 1 : KorvelinPage.buttonBit(event.button);
      if (bit === 0) return;
      event.preventDefault();
      // The release comes here even when the hand lets go outside the page.
      if (event.target.setPointerCapture) event.target.setPointerCapture(event.pointerId);
      if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      var p = KorvelinPage.picturePoint(event);
      if (finger) {
        KorvelinPage.touch = event.pointerId;
        KorvelinPage.onPointerMove(event);
        return;
      }
      KorvelinPage.queue([2, bit, p[0], p[1]], 2);
    },

    onPointerUp: function (event) {
      if (!KorvelinPage.canvas) return;
      var finger = KorvelinPage.isFinger(event);
      if (finger && event.pointerId !== KorvelinPage.touch) return;
      var bit = finger ? 1 : KorvelinPage.buttonBit(event.button);
      if (bit === 0) return;
      var p = KorvelinPage.picturePoint(event);
      if (finger) {
        KorvelinPage.touch = null;
        KorvelinPage.queue([2, bit, p[0], p[1]], 2);
      }
      KorvelinPage.queue([3, bit, p[0], p[1]], 2);
    },

    onPointerCancel: function (event) {
      if (event.pointerId === KorvelinPage.touch) KorvelinPage.touch = null;
    },

    // The overlay follows the hand at once, as the mouse driver drew it; the
    // program learns the position at its next read.
    onPointerMove: function (event) {
      if (!KorvelinPage.canvas) return;
      if (KorvelinPage.isFinger(event) && event.pointerId !== KorvelinPage.touch) return;
      var p = KorvelinPage.picturePoint(event);
      var events = KorvelinPage.events;
      var last = events.length > 0 ? events[events.length - 1] : null;
      if (last && last[0] === 1) {
        last[1] = p[0];
        last[2] = p[1];
      } else {
        KorvelinPage.queue([1, p[0], p[1], 0], 2);
      }
      var pointer = KorvelinPage.pointer;
      pointer.x = p[0];
      pointer.y = p[1];
      if (pointer.shown) KorvelinPage.placeOverlay();
    },

    onKeyDown: function (event) {
      // The name field passes on what the device's keyboard types itself.
      if (event.target === KorvelinPage.keys.field) return;
      KorvelinPage.startAudio();
      KorvelinPage.keys.keyboardKey(event);
      if (event.key === 'Enter' && event.altKey) {
        event.preventDefault();
        if (!event.repeat) KorvelinPage.toggleFullscreen();
        return;
      }
      var codes = KorvelinPage.keyCodes(event);
      if (!codes) return;
      event.preventDefault();
      KorvelinPage.queue([4, codes[0], codes[1], 0], 1);
    },

    // The game's texts are single bytes, Latin-1.
    byteText: function (address) {
      var s = '';
      for (var i = address; HEAPU8[i] !== 0; i++) s += String.fromCharCode(HEAPU8[i]);
      return s;
    },

    // A key of the keys for fingers.
    fingerKey: function (code, scanCode) {
      KorvelinPage.startAudio();
      KorvelinPage.queue([4, code, scanCode, 0], 1);
    },

    // Browsers hold sound until the user has acted on the page.
    startAudio: function () {
      KorvelinPage.theSpeaker().start();
    },

    // A tone asked for before the page's start sounds from the first input.
    theSpeaker: function () {
      if (!KorvelinPage.speaker) KorvelinPage.speaker = new KorvelinShared.Speaker();
      return KorvelinPage.speaker;
    },

    sound: function (frequency) {
      KorvelinPage.theSpeaker().sound(frequency);
    },

    consoleChar: function (code) {
      if (code === 205) return '\u2550';
      if (code < 32 || code === 127 || (code >= 128 && code < 160)) return ' ';
      if (code === 38) return '&amp;';
      if (code === 60) return '&lt;';
      if (code === 62) return '&gt;';
      return String.fromCharCode(code);
    },

    persist: function () {
      if (KorvelinPage.syncing) {
        KorvelinPage.syncAgain = true;
        return;
      }
      KorvelinPage.syncing = true;
      FS.syncfs(false, function (error) {
        KorvelinPage.syncing = false;
        if (error) console.warn('korvelin: the play folder could not be stored', error);
        if (KorvelinPage.syncAgain) {
          KorvelinPage.syncAgain = false;
          KorvelinPage.persist();
        }
      });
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
  },

  webShowPointer__deps: ['$KorvelinPage'],
  webShowPointer: function (x, y, shown) {
    var pointer = KorvelinPage.pointer;
    pointer.x = x;
    pointer.y = y;
    pointer.shown = shown !== 0;
    KorvelinPage.placeOverlay();
  },

  webNextEvent__deps: ['$KorvelinPage'],
  webNextEvent: function (values) {
    var event = KorvelinPage.events.shift();
    if (!event) return 0;
    for (var i = 1; i < event.length; i++) HEAP32[(values >> 2) + i - 1] = event[i];
    return event[0];
  },

  webDropMotion__deps: ['$KorvelinPage'],
  webDropMotion: function () {
    KorvelinPage.events = KorvelinPage.events.filter(function (e) { return e[0] !== 1; });
  },

  // The program's stack unwinds here and winds up again when the time is up
  // or, for the kinds of input in the mask, when such input comes.
  webWait__deps: ['$KorvelinPage', '$callUserCallback'],
  webWait: function (ms, wakeMask) {
    Asyncify.handleSleep(function (wakeUp) {
      var timer = null;
      var done = false;
      var finish = function () {
        if (done) return;
        done = true;
        if (timer !== null) clearTimeout(timer);
        KorvelinPage.wake = null;
        KorvelinPage.wakeMask = 0;
        callUserCallback(wakeUp);
      };
      KorvelinPage.wake = finish;
      KorvelinPage.wakeMask = wakeMask;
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
  webShowConsole: function (chars, colours) {
    var panel = KorvelinPage.consolePanel;
    if (!panel) return;
    var html = '';
    for (var row = 0; row < 25; row++) {
      var line = '';
      var end = 80;
      while (end > 0 && HEAPU8[chars + row * 80 + end - 1] === 32) end--;
      var colour = -1;
      for (var column = 0; column < end; column++) {
        var cell = row * 80 + column;
        var c = HEAPU8[colours + cell];
        if (c !== colour) {
          if (colour >= 0) line += '</span>';
          colour = c;
          line += '<span style="color:' + KorvelinShared.consoleColours[c & 15] + '"' +
            ((c & 16) !== 0 ? ' class="blink"' : '') + '>';
        }
        line += KorvelinPage.consoleChar(HEAPU8[chars + cell]);
      }
      if (colour >= 0) line += '</span>';
      html += line + '\n';
    }
    panel.innerHTML = html;
  },

  webOfferKeys__deps: ['$KorvelinPage'],
  webOfferKeys: function (letters, typingLength) {
    if (KorvelinPage.keys) KorvelinPage.keys.offerKeys(KorvelinPage.byteText(letters), typingLength, typingLength > 0);
  },

  webPointerCarries__deps: ['$KorvelinPage'],
  webPointerCarries: function (dx, dy) {
    KorvelinPage.carried = [dx, dy];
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
    if (KorvelinPage.canvas) KorvelinPage.canvas.style.display = 'none';
    KorvelinPage.pointer.shown = false;
    KorvelinPage.placeOverlay();
    if (KorvelinPage.consolePanel) KorvelinPage.consolePanel.style.display = 'block';
    var ended = document.getElementById('ended');
    if (ended) {
      ended.textContent = status === 0 ? 'The game has ended. Reload the page to play again.'
        : 'The game stopped (status ' + status + '). Reload the page to start again.';
      ended.style.display = 'block';
    }
    document.documentElement.setAttribute('data-exit-status', String(status));
  },
});
