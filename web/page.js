// SPDX-License-Identifier: GPL-3.0-or-later
// The page round the program: its elements, the picture's size in the page
// and the keys below it, the busy sign, the keyboard, the speaker and the
// storage of the play folder; and a run of the program's hold on the page,
// let go when it ends.
// Linked into the program with --js-library, beside library.js (the calls
// the program makes), finger.js (the hand on the picture) and zoom.js (the
// board brought to the finger). What the room page shares with it (the key
// codes, the pointer's arrow, the scale, the fullscreen toggle, the
// speaker, the console's colours) is in shared.js, which the page loads
// first.

mergeInto(LibraryManager.library, {
  $KorvelinPage__deps: ['$FS', '$KorvelinFinger', '$KorvelinZoom', '$KorvelinQueue'],
  $KorvelinPage: {
    started: false,
    canvas: null,
    context: null,
    overlay: null,
    consolePanel: null,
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
    // The height the keys below the picture keep.
    keysHeight: 0,
    // The listeners of this run of the program, taken away when it ends.
    listeners: [],
    // What tells the page that the area's size changed.
    observer: null,
    lastRead: 0,
    busyTimer: null,
    exited: false,
    speech: null,
    // The page's controls and live region for play without sight (access.js).
    access: null,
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
      document.documentElement.classList.add('program-started');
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
      var listen = KorvelinPage.listen;
      if (KorvelinPage.canvas) listen(KorvelinPage.canvas, 'pointerdown', KorvelinFinger.onPointerDown);
      // A long press opens no menu during play.
      listen(document, 'contextmenu', function (e) { e.preventDefault(); });
      listen(window, 'pointermove', KorvelinFinger.onPointerMove);
      listen(window, 'pointerup', KorvelinFinger.onPointerUp);
      listen(window, 'pointercancel', KorvelinFinger.onPointerCancel);
      listen(window, 'keydown', KorvelinPage.onKeyDown);
      listen(window, 'resize', KorvelinPage.layout);
      // The area changes without the window too: the keys below or beside
      // it, a line of the message above it.
      var area = document.getElementById('area');
      if (area && window.ResizeObserver) {
        var observer = new ResizeObserver(function () { KorvelinPage.layout(); });
        observer.observe(area);
        KorvelinPage.observer = observer;
      }
      listen(document, 'fullscreenchange', KorvelinPage.layout);
      listen(document, 'webkitfullscreenchange', KorvelinPage.layout);
      var button = document.getElementById('fullscreen');
      if (button) {
        var frame = document.getElementById('frame');
        if (frame && !frame.requestFullscreen && !frame.webkitRequestFullscreen) button.hidden = true;
        listen(button, 'click', function () {
          KorvelinPage.toggleFullscreen();
          button.blur();
        });
      }
      KorvelinPage.lastRead = performance.now();
      KorvelinPage.busyTimer = setInterval(KorvelinPage.showBusy, 100);
      KorvelinPage.speech = new KorvelinShared.GameSpeech();
      if (window.KorvelinAccess) {
        KorvelinPage.access = new window.KorvelinAccess({ click: KorvelinFinger.clickAt });
        KorvelinPage.access.start();
      }
      KorvelinPage.keys = new KorvelinShared.FingerKeys(KorvelinFinger.fingerKey, KorvelinPage.layout, listen);
      KorvelinPage.keys.start();
      Module['korvelinKeyCodes'] = KorvelinPage.keyCodes;
      Module['korvelinTexts'] = KorvelinPage.texts;
      Module['korvelinSyncing'] = function () { return KorvelinPage.syncing; };
      Module['korvelinZoom'] = KorvelinZoom.zoomState;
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
      // Below the picture the keys keep the largest height they have
      // needed, so that the picture never moves as the offers change
      // (under a finger that aims at a square, least of all).
      var keys = document.getElementById('keys');
      if (keys) {
        var needed = tall && root.classList.contains('finger-keys') ? keys.offsetHeight : 0;
        if (needed === 0 || needed > KorvelinPage.keysHeight) {
          KorvelinPage.keysHeight = needed;
          keys.style.minHeight = needed > 0 ? needed + 'px' : '';
        }
      }
      var area = document.getElementById('area') || document.body;
      KorvelinPage.pictureScale = KorvelinShared.layout(canvas, area, KorvelinPage.consolePanel);
      KorvelinPage.placeOverlay();
    },

    listen: function (target, type, handler) {
      target.addEventListener(type, handler);
      KorvelinPage.listeners.push([target, type, handler]);
    },

    // The program has ended: this run's page code lets go of the page, so
    // that a new run can take it.
    stop: function () {
      KorvelinPage.listeners.forEach(function (l) { l[0].removeEventListener(l[1], l[2]); });
      KorvelinPage.listeners = [];
      if (KorvelinPage.observer) KorvelinPage.observer.disconnect();
      KorvelinPage.observer = null;
      if (KorvelinPage.busyTimer !== null) clearInterval(KorvelinPage.busyTimer);
      KorvelinPage.busyTimer = null;
      KorvelinPage.exited = true;
      KorvelinZoom.endZoom();
      if (KorvelinPage.keys) KorvelinPage.keys.stop();
      KorvelinFinger.showPlaces([]);
      if (KorvelinPage.access) KorvelinPage.access.stop();
      document.documentElement.classList.remove('busy');
    },

    // A quiet sign while the program has not read its input for over half
    // a second (a flying tile, the computer's turn). A wait for a key, which
    // lasts up to half a second and is told before and after, is reading.
    showBusy: function () {
      var busy = !KorvelinPage.exited && KorvelinPage.context !== null &&
        performance.now() - KorvelinPage.lastRead > 600;
      document.documentElement.classList.toggle('busy', busy);
    },

    // ---- The board brought to the finger ----------------------------------

    placeOverlay: function () {
      KorvelinShared.placeOverlay(KorvelinPage.overlay, KorvelinPage.pointer, KorvelinPage.pictureScale);
    },

    // The picture and the keys fill the screen; a phone then keeps to
    // landscape where it can.
    toggleFullscreen: function () {
      KorvelinShared.toggleFullscreen(document.getElementById('frame'), KorvelinPage.keys.on);
    },


    onKeyDown: function (event) {
      // The name field passes on what the device's keyboard types itself.
      if (event.target === KorvelinPage.keys.field) return;
      // The page's own controls keep Tab and the keys that work them.
      if (KorvelinPage.access && KorvelinPage.access.keepsKey(event)) return;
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
      KorvelinQueue.key(codes[0], codes[1]);
    },

    // The game's texts are single bytes, Latin-1.
    byteText: function (address) {
      var s = '';
      for (var i = address; HEAPU8[i] !== 0; i++) s += String.fromCharCode(HEAPU8[i]);
      return s;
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
});
