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
    // Where what the program carries lies from the pointer, and the grid of
    // cells it goes down on (columns 0 for none).
    carried: [0, 0],
    grid: null,
    // The board brought to the finger while a tile is carried.
    zoom: null,
    // The finger as the page last saw it, in page pixels; null while up.
    finger: null,
    // The height the keys below the picture keep.
    keysHeight: 0,
    // A finger's press held until it lifts, as a held mouse button.
    fingerHeld: false,
    // The finger down began on a rack key.
    keyTouch: false,
    // When a finger last landed on a rack key.
    placeTouched: -1e9,
    // A tap picked a tile up and the program has not carried it yet: since
    // when, and where a finger that landed meanwhile lifted (null while
    // none has, or it is still down).
    pickSince: null,
    pickDrop: null,
    landedWhilePicking: false,
    // The listeners of this run of the program, taken away when it ends.
    listeners: [],
    lastRead: 0,
    busyTimer: null,
    exited: false,
    lastFinger: false,
    speech: null,
    // The page's controls and live region for play without sight (access.js).
    access: null,
    // The keys for fingers, while a touch screen has not shown a keyboard.
    keys: null,
    // The places a tap picks something up from, [x, y, width, height] each.
    places: [],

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
      if (KorvelinPage.canvas) listen(KorvelinPage.canvas, 'pointerdown', KorvelinPage.onPointerDown);
      // A long press opens no menu during play.
      listen(document, 'contextmenu', function (e) { e.preventDefault(); });
      listen(window, 'pointermove', KorvelinPage.onPointerMove);
      listen(window, 'pointerup', KorvelinPage.onPointerUp);
      listen(window, 'pointercancel', KorvelinPage.onPointerCancel);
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
        KorvelinPage.access = new window.KorvelinAccess({ click: KorvelinPage.clickAt });
        KorvelinPage.access.start();
      }
      KorvelinPage.keys = new KorvelinShared.FingerKeys(KorvelinPage.fingerKey, KorvelinPage.layout, listen);
      KorvelinPage.keys.start();
      Module['korvelinKeyCodes'] = KorvelinPage.keyCodes;
      Module['korvelinTexts'] = KorvelinPage.texts;
      Module['korvelinSyncing'] = function () { return KorvelinPage.syncing; };
      Module['korvelinZoom'] = KorvelinPage.zoomState;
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
        var needed = tall && root.classList.contains('finger-keys')
          ? Math.max(keys.offsetHeight, KorvelinKeysRoom.height(keys)) : 0;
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
      KorvelinPage.endZoom();
      if (KorvelinPage.keys) KorvelinPage.keys.stop();
      KorvelinPage.showPlaces([]);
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

    // The cell of the grid whose centre is nearest to the picture point,
    // with its centre; null off the grid (beyond half a pitch of its edge).
    nearestCell: function (x, y) {
      var g = KorvelinPage.grid;
      if (!g) return null;
      var half = Math.floor(g.size / 2);
      var column = Math.round((x - g.x - half) / g.pitch);
      var row = Math.round((y - g.y - half) / g.pitch);
      if (column < -1 || row < -1 || column > g.columns || row > g.rows) return null;
      column = Math.min(Math.max(column, 0), g.columns - 1);
      row = Math.min(Math.max(row, 0), g.rows - 1);
      var cx = g.x + column * g.pitch + half, cy = g.y + row * g.pitch + half;
      if (Math.abs(x - cx) > g.pitch || Math.abs(y - cy) > g.pitch) return null;
      return { column: column + 1, row: row + 1, x: cx, y: cy };
    },

    // Squares of at least 48 page pixels (a finger's 44 and a margin); a
    // tablet whose squares are that large already is not zoomed. The board
    // grows round the finger, at the page point finger: the picture point
    // under it stays there, held to the board. A finger beside the picture
    // (on a rack key) holds the board's nearest point at the picture's
    // nearest edge. shown: the finger's landing brought the board, to show
    // the square a tap will take.
    beginZoom: function (finger, shown) {
      var g = KorvelinPage.grid;
      if (!g || KorvelinPage.zoom) return;
      var scale = KorvelinPage.pictureScale;
      var factor = Math.max(1, 48 / (g.size * scale));
      var area = document.getElementById('area').getBoundingClientRect();
      var rect = KorvelinPage.canvas.getBoundingClientRect();
      var ax = Math.min(Math.max(finger[0], Math.max(area.left, rect.left)), Math.min(area.right, rect.right) - 1);
      var ay = Math.min(Math.max(finger[1], Math.max(area.top, rect.top)), Math.min(area.bottom, rect.bottom) - 1);
      var fx = (ax - rect.left) * 640 / rect.width, fy = (ay - rect.top) * 480 / rect.height;
      var cx = Math.min(Math.max(fx, g.x), g.x + g.columns * g.pitch);
      var cy = Math.min(Math.max(fy, g.y), g.y + g.rows * g.pitch);
      // The square tapped, as the whole board showed it.
      var tapped = shown ? KorvelinPage.nearestCell((finger[0] - rect.left) * 640 / rect.width,
        (finger[1] - rect.top) * 480 / rect.height) : null;
      KorvelinPage.zoom = { factor: factor, tx: 0, ty: 0, vx: cx, vy: cy, area: area,
        ax: ax, ay: ay, lifted: false, downAt: performance.now(), downX: finger[0],
        downY: finger[1], frame: null, target: null, shown: !!shown, tapped: tapped };
      KorvelinPage.placeZoom();
      document.documentElement.classList.add('zoomed');
      KorvelinPage.zoom.frame = requestAnimationFrame(KorvelinPage.panZoom);
    },

    // Once the tap that brought the board is over, the board fills the
    // area as far as it can: the point tapped lies as far across the area
    // as it lies across the board, so that every square near it shows, at
    // an edge too. The square shown stays the one tapped.
    spreadZoom: function () {
      var zoom = KorvelinPage.zoom, g = KorvelinPage.grid;
      if (!zoom || !g) return;
      var area = zoom.area, s = KorvelinPage.pictureScale * zoom.factor;
      var across = g.columns * g.pitch, down = g.rows * g.pitch;
      if (across * s > area.width) zoom.ax = area.left + area.width * (zoom.vx - g.x) / across;
      if (down * s > area.height) zoom.ay = area.top + area.height * (zoom.vy - g.y) / down;
      KorvelinPage.placeZoom();
      var rect = KorvelinPage.canvas.getBoundingClientRect();
      KorvelinPage.markTarget(zoom.target, rect, rect.width / 640);
    },

    endZoom: function () {
      var zoom = KorvelinPage.zoom;
      if (!zoom) return;
      if (zoom.frame !== null) cancelAnimationFrame(zoom.frame);
      KorvelinPage.zoom = null;
      var stage = document.getElementById('stage');
      if (stage) stage.style.transform = '';
      var mark = document.getElementById('target');
      if (mark) mark.style.display = 'none';
      document.documentElement.classList.remove('zoomed');
    },

    // The picture point (vx, vy) where the finger landed.
    placeZoom: function () {
      var zoom = KorvelinPage.zoom;
      var stage = document.getElementById('stage');
      stage.style.transform = '';
      var base = stage.getBoundingClientRect();
      var s = KorvelinPage.pictureScale * zoom.factor;
      zoom.tx = zoom.ax - base.left - zoom.vx * s;
      zoom.ty = zoom.ay - base.top - zoom.vy * s;
      stage.style.transformOrigin = '0 0';
      stage.style.transform = 'translate(' + zoom.tx + 'px,' + zoom.ty + 'px) scale(' + zoom.factor + ')';
    },

    // A finger held near an edge of the area moves the board the other way.
    panZoom: function () {
      var zoom = KorvelinPage.zoom;
      if (!zoom) return;
      zoom.frame = requestAnimationFrame(KorvelinPage.panZoom);
      var finger = KorvelinPage.finger;
      if (!finger) return;
      // A finger held still lifts the square above it, shown at once.
      if (!zoom.lifted && performance.now() - zoom.downAt > 250) {
        zoom.lifted = true;
        KorvelinPage.carryTo(finger);
      }
      var area = zoom.area, g = KorvelinPage.grid;
      // A finger still beside the area (on its way from a rack key) moves
      // nothing.
      if (finger[0] < area.left || finger[0] > area.right || finger[1] < area.top || finger[1] > area.bottom) return;
      var band = Math.min(56, area.width / 6, area.height / 6);
      var step = 6 / (KorvelinPage.pictureScale * zoom.factor);
      var dx = finger[0] < area.left + band ? -1 : finger[0] > area.right - band ? 1 : 0;
      var dy = finger[1] < area.top + band ? -1 : finger[1] > area.bottom - band ? 1 : 0;
      if (dx === 0 && dy === 0) return;
      var vx = Math.min(Math.max(zoom.vx + dx * step, g.x), g.x + g.columns * g.pitch);
      var vy = Math.min(Math.max(zoom.vy + dy * step, g.y), g.y + g.rows * g.pitch + g.pitch);
      if (vx === zoom.vx && vy === zoom.vy) return;
      zoom.vx = vx;
      zoom.vy = vy;
      KorvelinPage.placeZoom();
      KorvelinPage.carryTo(finger);
    },

    // Where the finger at a page point puts the carried middle: the square
    // under it for a tap; for a finger that slides (moved) or holds (lifted
    // by panZoom), the square a square and a half above it, where the
    // finger does not hide it. The pointer goes where the middle lands on
    // that square's centre. The lift happens only where it is shown (a
    // move, a frame): a finger's lift puts the tile where the frame was.
    aimAt: function (finger, moved) {
      var zoom = KorvelinPage.zoom;
      var rect = KorvelinPage.canvas.getBoundingClientRect();
      var perPixel = rect.width / 640;
      var fx = finger[0], fy = finger[1];
      if (zoom) {
        if (moved && !zoom.lifted && Math.hypot(fx - zoom.downX, fy - zoom.downY) > 8) zoom.lifted = true;
        if (zoom.lifted) fy -= 1.5 * KorvelinPage.grid.pitch * perPixel;
      }
      var x = (fx - rect.left) / perPixel, y = (fy - rect.top) / perPixel;
      // The finger that brought the board, until it slides, shows the
      // square it tapped on the whole board.
      var cell = zoom && zoom.tapped && !zoom.lifted ? zoom.tapped : KorvelinPage.nearestCell(x, y);
      if (cell) {
        x = cell.x;
        y = cell.y;
      }
      if (zoom) {
        zoom.target = cell;
        zoom.finger = [finger[0], finger[1]];
        KorvelinPage.markTarget(cell, rect, perPixel);
      }
      var px = Math.floor(x) - KorvelinPage.carried[0], py = Math.floor(y) - KorvelinPage.carried[1];
      return [Math.min(Math.max(px, 0), 639), Math.min(Math.max(py, 0), 479)];
    },

    // A frame round the square that will take the tile.
    markTarget: function (cell, rect, perPixel) {
      var mark = document.getElementById('target');
      if (!mark) return;
      if (!cell) {
        mark.style.display = 'none';
        return;
      }
      var g = KorvelinPage.grid, half = Math.floor(g.size / 2);
      mark.style.display = 'block';
      mark.style.left = rect.left + (cell.x - half) * perPixel + 'px';
      mark.style.top = rect.top + (cell.y - half) * perPixel + 'px';
      mark.style.width = mark.style.height = g.size * perPixel + 'px';
    },

    // For tests and measurements: the square's size in page pixels, the
    // square that will take the tile, where it and the finger are.
    zoomState: function () {
      var zoom = KorvelinPage.zoom, g = KorvelinPage.grid;
      if (!g) return null;
      var rect = KorvelinPage.canvas.getBoundingClientRect();
      var perPixel = rect.width / 640;
      var state = { square: g.size * perPixel, zoomed: zoom !== null, target: null, finger: null,
        area: null };
      if (zoom) {
        var a = zoom.area;
        state.area = { left: a.left, top: a.top, right: a.right, bottom: a.bottom };
        state.finger = zoom.finger || null;
      }
      var target = zoom && zoom.target;
      if (target) {
        var half = Math.floor(g.size / 2);
        state.target = { column: target.column, row: target.row,
          left: rect.left + (target.x - half) * perPixel, top: rect.top + (target.y - half) * perPixel,
          size: g.size * perPixel };
      }
      // The page point that aims at a square's centre with a sliding finger.
      state.aim = function (column, row, lifted) {
        var half = Math.floor(g.size / 2);
        var x = rect.left + (g.x + (column - 1) * g.pitch + half + 0.5) * perPixel;
        var y = rect.top + (g.y + (row - 1) * g.pitch + half + 0.5) * perPixel;
        return [x, lifted ? y + 1.5 * g.pitch * perPixel : y];
      };
      return state;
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

    // The program wakes once the handler has queued all it queues (a finger
    // lands as a position, a press and a release), never inside it.
    queue: function (event, wakeKind) {
      KorvelinPage.events.push(event);
      if (KorvelinPage.wake && (KorvelinPage.wakeMask & wakeKind) !== 0) {
        var wake = KorvelinPage.wake;
        Promise.resolve().then(wake);
      }
    },

    isFinger: function (event) {
      return event.pointerType === 'touch' || event.pointerType === 'pen';
    },

    // A finger has no pointer that hovers: it clicks where it lands, as one
    // short press of the left button, and the game's pointer follows it
    // while it is down. A tile the program picks up under it comes along,
    // the board brought to it, and goes down where the finger lifts (one
    // motion); a finger that lands while a tile is carried puts it down
    // where it lifts (tap, then tap). One that leaves by a gesture clicks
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
      KorvelinPage.lastFinger = finger;
      if (finger) {
        KorvelinPage.touch = event.pointerId;
        KorvelinPage.finger = [event.clientX, event.clientY];
        // A finger that lands while a tile is carried brings the board.
        if (KorvelinPage.grid && !KorvelinPage.zoom) KorvelinPage.beginZoom(KorvelinPage.finger, true);
        var zoom = KorvelinPage.zoom;
        if (zoom) {
          zoom.downAt = performance.now();
          zoom.downX = event.clientX;
          zoom.downY = event.clientY;
          zoom.lifted = false;
          KorvelinPage.onPointerMove(event);
          return;
        }
        // A finger that lands while a tile just picked up is not carried
        // yet waits for the board.
        if (KorvelinPage.picking()) {
          KorvelinPage.pickDrop = null;
          KorvelinPage.landedWhilePicking = true;
          return;
        }
        // On a button that is offered as a key, the finger presses nothing.
        if (KorvelinTouchGuard.stops(p)) return KorvelinPage.onPointerCancel(event);
        KorvelinPage.onPointerMove(event);
        KorvelinPage.queue([2, bit, p[0], p[1]], 2);
        if (KorvelinPage.places.length === 0) {
          // Nothing to pick up: the finger is a button held until it lifts
          // (held in a game of computers alone, it ends the game).
          KorvelinPage.fingerHeld = true;
          return;
        }
        // A tap that picks a tile up is over at once: the finger that stays
        // carries the tile.
        if (KorvelinPage.placeAt(p)) KorvelinPage.pickSince = performance.now();
        KorvelinPage.queue([3, bit, p[0], p[1]], 2);
        return;
      }
      KorvelinPage.queue([2, bit, p[0], p[1]], 2);
    },

    // Whether a tile picked up by a tap is still to be carried; a pick-up
    // the program has not made within a second never comes.
    picking: function () {
      if (KorvelinPage.pickSince === null) return false;
      if (performance.now() - KorvelinPage.pickSince < 1000) return true;
      KorvelinPage.pickSince = null;
      KorvelinPage.pickDrop = null;
      return false;
    },

    // Whether a picture point lies in a place a tap picks a tile up from.
    placeAt: function (p) {
      return KorvelinPage.places.some(function (r) {
        return p[0] >= r[0] && p[1] >= r[1] && p[0] < r[0] + r[2] && p[1] < r[1] + r[3];
      });
    },

    // The carried tile follows a finger on the board, the program told
    // where it goes.
    carryTo: function (finger) {
      var p = KorvelinPage.aimAt(finger, false);
      KorvelinPage.queueMotion(p);
    },

    // The pointer's new position: for the program (one motion in the queue
    // at most), and for the overlay at once.
    queueMotion: function (p) {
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

    onPointerUp: function (event) {
      if (!KorvelinPage.canvas) return;
      var finger = KorvelinPage.isFinger(event);
      if (finger && event.pointerId !== KorvelinPage.touch) return;
      var bit = finger ? 1 : KorvelinPage.buttonBit(event.button);
      if (bit === 0) return;
      if (finger) {
        KorvelinPage.touch = null;
        KorvelinPage.finger = null;
        if (KorvelinPage.fingerHeld) {
          KorvelinPage.fingerHeld = false;
          var q = KorvelinPage.picturePoint(event);
          KorvelinPage.queue([3, bit, q[0], q[1]], 2);
          return;
        }
        var fromKey = KorvelinPage.keyTouch;
        KorvelinPage.keyTouch = false;
        if (!KorvelinPage.zoom) {
          // The square is shown there once the program carries the tile.
          // (Not for the finger that picked the tile up.)
          if (KorvelinPage.picking() && KorvelinPage.landedWhilePicking && !fromKey) {
            KorvelinPage.pickDrop = [event.clientX, event.clientY];
          }
          return;
        }
        // A tap that brought the board only shows the square it will take
        // (of at least 48 page pixels now); the next tap puts the tile
        // down. A finger that slid or held puts it down where it lifts.
        var zoomed = KorvelinPage.zoom, a = zoomed.area;
        if (zoomed.shown && !zoomed.lifted) {
          zoomed.shown = false;
          zoomed.tapped = null;
          KorvelinPage.spreadZoom();
          return;
        }
        zoomed.tapped = null;
        // A finger that lifts beside the board's area (back on the keys)
        // puts nothing down: the whole board again, the tile still carried.
        if (event.clientX < a.left || event.clientX > a.right || event.clientY < a.top ||
            event.clientY > a.bottom) {
          KorvelinPage.endZoom();
          return;
        }
        KorvelinPage.dropAt([event.clientX, event.clientY]);
        return;
      }
      var p = KorvelinPage.picturePoint(event);
      KorvelinPage.queue([3, bit, p[0], p[1]], 2);
    },

    // The carried tile goes down where the page shows it would.
    dropAt: function (finger) {
      var aim = KorvelinPage.aimAt(finger, false);
      KorvelinPage.queue([1, aim[0], aim[1], 0], 2);
      KorvelinPage.queue([2, 1, aim[0], aim[1]], 2);
      KorvelinPage.queue([3, 1, aim[0], aim[1]], 2);
    },

    onPointerCancel: function (event) {
      if (event.pointerId !== KorvelinPage.touch) return;
      KorvelinPage.keyTouch = false;
      KorvelinPage.touch = null;
      KorvelinPage.finger = null;
      KorvelinPage.pickDrop = null;
      // A held button is let go where it is; a gesture clicks nowhere else.
      if (KorvelinPage.fingerHeld) {
        KorvelinPage.fingerHeld = false;
        KorvelinPage.queue([3, 1, KorvelinPage.pointer.x, KorvelinPage.pointer.y], 2);
      }
    },

    // The overlay follows the hand at once, as the mouse driver drew it; the
    // program learns the position at its next read.
    onPointerMove: function (event) {
      if (!KorvelinPage.canvas) return;
      var finger = KorvelinPage.isFinger(event);
      if (finger && event.pointerId !== KorvelinPage.touch) return;
      if (finger) KorvelinPage.finger = [event.clientX, event.clientY];
      // The program takes the pointer to the tile it picks up meanwhile.
      if (finger && !KorvelinPage.zoom && KorvelinPage.picking()) return;
      var p = finger && KorvelinPage.zoom ? KorvelinPage.aimAt(KorvelinPage.finger, true)
        : KorvelinPage.picturePoint(event);
      // A held finger lets go before it slides onto such a button.
      if (finger && KorvelinPage.fingerHeld && KorvelinTouchGuard.buttonAt(p)) return KorvelinPage.onPointerCancel(event);
      KorvelinPage.queueMotion(p);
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
      KorvelinPage.queue([4, codes[0], codes[1], 0], 1);
    },

    // The game's texts are single bytes, Latin-1.
    byteText: function (address) {
      var s = '';
      for (var i = address; HEAPU8[i] !== 0; i++) s += String.fromCharCode(HEAPU8[i]);
      return s;
    },

    // A key of the keys for fingers.
    // ---- The rack's places as keys -------------------------------------------

    // The places a tap picks something up from, as keys of at least 48
    // page pixels at the head of the keys panel, each showing the picture's
    // own pixels there. A tap on one is a finger's tap at the place's
    // centre, through the same road as a tap on the picture.
    showPlaces: function (places) {
      KorvelinPage.places = places;
      var panel = document.getElementById('keys');
      if (!panel) return;
      var strip = document.getElementById('places');
      if (!strip) {
        strip = document.createElement('div');
        strip.id = 'places';
        strip.setAttribute('role', 'group');
        strip.setAttribute('aria-label', 'Rack');
        panel.insertBefore(strip, panel.firstChild);
      }
      strip.textContent = '';
      places.forEach(function (p) {
        var button = document.createElement('button');
        button.type = 'button';
        button.tabIndex = -1;
        button.className = 'place';
        button.setAttribute('data-x', p[0]);
        button.setAttribute('data-y', p[1]);
        button.setAttribute('aria-label', p[4] || 'Tile ' + (strip.childElementCount + 1) + ' of the rack');
        var picture = document.createElement('canvas');
        picture.width = p[2] * 4;
        picture.height = p[3] * 4;
        button.appendChild(picture);
        button.addEventListener('mousedown', function (e) { e.preventDefault(); });
        // A finger picks the tile up as it lands, and carries it on if it
        // stays; the click that follows is its own.
        button.addEventListener('pointerdown', function (e) { KorvelinPage.fingerOnPlace(e, p); });
        button.addEventListener('click', function () {
          if (performance.now() - KorvelinPage.placeTouched > 1000) KorvelinPage.tapPlace(p);
        });
        strip.appendChild(button);
      });
      strip.hidden = places.length === 0;
      KorvelinPage.drawPlaces();
    },

    drawPlaces: function () {
      var strip = document.getElementById('places');
      if (!strip || !KorvelinPage.canvas || KorvelinPage.places.length === 0) return;
      var pictures = strip.querySelectorAll('canvas');
      KorvelinPage.places.forEach(function (p, i) {
        var picture = pictures[i];
        if (!picture) return;
        var context = picture.getContext('2d');
        context.imageSmoothingEnabled = false;
        context.drawImage(KorvelinPage.canvas, p[0], p[1], p[2], p[3], 0, 0, picture.width, picture.height);
      });
    },

    fingerOnPlace: function (event, p) {
      if (!KorvelinPage.isFinger(event) || !event.isPrimary || KorvelinPage.exited) return;
      event.preventDefault();
      KorvelinPage.placeTouched = performance.now();
      KorvelinPage.touch = event.pointerId;
      KorvelinPage.finger = [event.clientX, event.clientY];
      KorvelinPage.keyTouch = true;
      KorvelinPage.tapPlace(p);
    },

    tapPlace: function (p) {
      if (KorvelinPage.exited) return;
      KorvelinPage.startAudio();
      KorvelinPage.lastFinger = true;
      var x = p[0] + Math.floor(p[2] / 2), y = p[1] + Math.floor(p[3] / 2);
      KorvelinPage.queue([1, x, y, 0], 2);
      KorvelinPage.queue([2, 1, x, y], 2);
      KorvelinPage.queue([3, 1, x, y], 2);
      KorvelinPage.pickSince = performance.now();
      KorvelinPage.pickDrop = null;
    },

    // A control of the page that stands for a place of the picture: a
    // click of the left button there.
    clickAt: function (x, y) {
      if (KorvelinPage.exited) return;
      KorvelinPage.startAudio();
      KorvelinPage.queue([1, x, y, 0], 2);
      KorvelinPage.queue([2, 1, x, y], 2);
      KorvelinPage.queue([3, 1, x, y], 2);
    },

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
    KorvelinPage.drawPlaces();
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
  webOfferKeys: function (letters, typingLength, captions, buttons, count) {
    var words = KorvelinPage.byteText(captions);
    KorvelinTouchGuard.offer(KorvelinPage.byteText(letters), Array.from(HEAP32.subarray(buttons >> 2, (buttons >> 2) + 4 * count)));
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
    KorvelinPage.carried = [dx, dy];
    if (dx === 0 && dy === 0) {
      KorvelinPage.grid = null;
      KorvelinPage.endZoom();
      if (KorvelinPage.access) KorvelinPage.access.offerGrid(null, [], [0, 0]);
      return;
    }
    KorvelinPage.grid = columns > 0 ? { x: x, y: y, size: size, pitch: pitch, columns: columns, rows: rows } : null;
    var words = KorvelinPage.byteText(names);
    if (KorvelinPage.access) {
      KorvelinPage.access.offerGrid(KorvelinPage.grid, words === '' ? [] : words.split('\n'), [dx, dy]);
    }
    var drop = KorvelinPage.pickSince !== null ? KorvelinPage.pickDrop : null;
    KorvelinPage.pickSince = null;
    KorvelinPage.pickDrop = null;
    if (!KorvelinPage.lastFinger || !KorvelinPage.grid) return;
    // The finger that picked the tile up, or landed since, and is still
    // down carries it on; one that tapped meanwhile puts it down there;
    // after a tap the board comes when the finger lands again.
    if (KorvelinPage.finger) {
      KorvelinPage.beginZoom(KorvelinPage.finger, !KorvelinPage.keyTouch && KorvelinPage.finger !== null &&
        KorvelinPage.landedWhilePicking);
      KorvelinPage.carryTo(KorvelinPage.finger);
    } else if (drop) {
      // As if the finger had landed now: the square it tapped is shown.
      KorvelinPage.beginZoom(drop, true);
      KorvelinPage.carryTo(drop);
      KorvelinPage.zoom.shown = false;
      KorvelinPage.zoom.tapped = null;
      KorvelinPage.spreadZoom();
    }
    KorvelinPage.landedWhilePicking = false;
  },

  webOfferPlaces__deps: ['$KorvelinPage'],
  webOfferPlaces: function (rects, count, names) {
    var places = [];
    var words = KorvelinPage.byteText(names).split('\n');
    for (var i = 0; i < count; i++) {
      var at = (rects >> 2) + 4 * i;
      places.push([HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3], words[i] || '']);
    }
    KorvelinPage.showPlaces(places);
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
