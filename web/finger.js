// SPDX-License-Identifier: GPL-3.0-or-later
// The hand on the picture: the mouse's presses and motion, and a finger,
// which has no pointer that hovers: its taps, its drags of a carried tile
// (with the board brought to it, zoom.js) and the rack's places offered as
// keys below the picture, whose gestures are a tap on the picture's own.
// Linked into the program with --js-library, beside library.js, whose
// queue takes what the hand does to the program.

mergeInto(LibraryManager.library, {
  $KorvelinFinger__deps: ['$KorvelinPage', '$KorvelinZoom', '$KorvelinQueue'],
  $KorvelinFinger: {
    // A finger on the canvas: it clicks where it lifts.
    touch: null,
    // The finger as the page last saw it, in page pixels; null while up.
    finger: null,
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
    // The last hand on the picture was a finger.
    lastFinger: false,
    // The places a tap picks something up from, [x, y, width, height] each.
    places: [],

    // The picture pixel under a page position; for a finger, the pointer
    // that puts what the program carries under it.
    picturePoint: function (event) {
      return KorvelinShared.picturePoint(KorvelinPage.canvas, event,
        KorvelinFinger.isFinger(event) ? KorvelinZoom.carried : null);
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
      var finger = KorvelinFinger.isFinger(event);
      if (finger && !event.isPrimary) return;
      var bit = finger ? 1 : KorvelinShared.buttonBit(event.button);
      if (bit === 0) return;
      event.preventDefault();
      // The release comes here even when the hand lets go outside the page.
      if (event.target.setPointerCapture) event.target.setPointerCapture(event.pointerId);
      if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      var p = KorvelinFinger.picturePoint(event);
      KorvelinFinger.lastFinger = finger;
      if (finger) {
        KorvelinFinger.touch = event.pointerId;
        KorvelinFinger.finger = [event.clientX, event.clientY];
        // A finger that lands while a tile is carried brings the board.
        if (KorvelinZoom.grid && !KorvelinZoom.zoom) KorvelinZoom.beginZoom(KorvelinFinger.finger, true);
        var zoom = KorvelinZoom.zoom;
        if (zoom) {
          zoom.downAt = performance.now();
          zoom.downX = event.clientX;
          zoom.downY = event.clientY;
          zoom.lifted = false;
          KorvelinFinger.onPointerMove(event);
          return;
        }
        // A finger that lands while a tile just picked up is not carried
        // yet waits for the board.
        if (KorvelinFinger.picking()) {
          KorvelinFinger.pickDrop = null;
          KorvelinFinger.landedWhilePicking = true;
          return;
        }
        KorvelinFinger.onPointerMove(event);
        KorvelinQueue.press(bit, p[0], p[1]);
        if (KorvelinFinger.places.length === 0) {
          // Nothing to pick up: the finger is a button held until it lifts
          // (held in a game of computers alone, it ends the game).
          KorvelinFinger.fingerHeld = true;
          return;
        }
        // A tap that picks a tile up is over at once: the finger that stays
        // carries the tile.
        if (KorvelinFinger.placeAt(p)) KorvelinFinger.pickSince = performance.now();
        KorvelinQueue.release(bit, p[0], p[1]);
        return;
      }
      KorvelinQueue.press(bit, p[0], p[1]);
    },

    // Whether a tile picked up by a tap is still to be carried; a pick-up
    // the program has not made within a second never comes.
    picking: function () {
      if (KorvelinFinger.pickSince === null) return false;
      if (performance.now() - KorvelinFinger.pickSince < 1000) return true;
      KorvelinFinger.pickSince = null;
      KorvelinFinger.pickDrop = null;
      return false;
    },

    // Whether a picture point lies in a place a tap picks a tile up from.
    placeAt: function (p) {
      return KorvelinFinger.places.some(function (r) {
        return p[0] >= r[0] && p[1] >= r[1] && p[0] < r[0] + r[2] && p[1] < r[1] + r[3];
      });
    },

    // The carried tile follows a finger on the board, the program told
    // where it goes.
    carryTo: function (finger) {
      var p = KorvelinZoom.aimAt(finger, false);
      KorvelinFinger.queueMotion(p);
    },

    // The pointer's new position: for the program, and for the overlay at
    // once.
    queueMotion: function (p) {
      KorvelinQueue.motion(p[0], p[1]);
      var pointer = KorvelinPage.pointer;
      pointer.x = p[0];
      pointer.y = p[1];
      if (pointer.shown) KorvelinPage.placeOverlay();
    },

    onPointerUp: function (event) {
      if (!KorvelinPage.canvas) return;
      var finger = KorvelinFinger.isFinger(event);
      if (finger && event.pointerId !== KorvelinFinger.touch) return;
      var bit = finger ? 1 : KorvelinShared.buttonBit(event.button);
      if (bit === 0) return;
      if (finger) {
        KorvelinFinger.touch = null;
        KorvelinFinger.finger = null;
        if (KorvelinFinger.fingerHeld) {
          KorvelinFinger.fingerHeld = false;
          var q = KorvelinFinger.picturePoint(event);
          KorvelinQueue.release(bit, q[0], q[1]);
          return;
        }
        var fromKey = KorvelinFinger.keyTouch;
        KorvelinFinger.keyTouch = false;
        if (!KorvelinZoom.zoom) {
          // The square is shown there once the program carries the tile.
          // (Not for the finger that picked the tile up.)
          if (KorvelinFinger.picking() && KorvelinFinger.landedWhilePicking && !fromKey) {
            KorvelinFinger.pickDrop = [event.clientX, event.clientY];
          }
          return;
        }
        // A tap that brought the board only shows the square it will take
        // (of at least 48 page pixels now); the next tap puts the tile
        // down. A finger that slid or held puts it down where it lifts.
        var zoomed = KorvelinZoom.zoom, a = zoomed.area;
        if (zoomed.shown && !zoomed.lifted) {
          zoomed.shown = false;
          zoomed.tapped = null;
          KorvelinZoom.spreadZoom();
          return;
        }
        zoomed.tapped = null;
        // A finger that lifts beside the board's area (back on the keys)
        // puts nothing down: the whole board again, the tile still carried.
        if (event.clientX < a.left || event.clientX > a.right || event.clientY < a.top ||
            event.clientY > a.bottom) {
          KorvelinZoom.endZoom();
          return;
        }
        KorvelinFinger.dropAt([event.clientX, event.clientY]);
        return;
      }
      var p = KorvelinFinger.picturePoint(event);
      KorvelinQueue.release(bit, p[0], p[1]);
    },

    // The carried tile goes down where the page shows it would.
    dropAt: function (finger) {
      var aim = KorvelinZoom.aimAt(finger, false);
      KorvelinQueue.click(aim[0], aim[1]);
    },

    onPointerCancel: function (event) {
      if (event.pointerId !== KorvelinFinger.touch) return;
      KorvelinFinger.keyTouch = false;
      KorvelinFinger.touch = null;
      KorvelinFinger.finger = null;
      KorvelinFinger.pickDrop = null;
      // A held button is let go where it is; a gesture clicks nowhere else.
      if (KorvelinFinger.fingerHeld) {
        KorvelinFinger.fingerHeld = false;
        KorvelinQueue.release(1, KorvelinPage.pointer.x, KorvelinPage.pointer.y);
      }
    },

    // The overlay follows the hand at once, as the mouse driver drew it; the
    // program learns the position at its next read.
    onPointerMove: function (event) {
      if (!KorvelinPage.canvas) return;
      var finger = KorvelinFinger.isFinger(event);
      if (finger && event.pointerId !== KorvelinFinger.touch) return;
      if (finger) KorvelinFinger.finger = [event.clientX, event.clientY];
      // The program takes the pointer to the tile it picks up meanwhile.
      if (finger && !KorvelinZoom.zoom && KorvelinFinger.picking()) return;
      var p = finger && KorvelinZoom.zoom ? KorvelinZoom.aimAt(KorvelinFinger.finger, true)
        : KorvelinFinger.picturePoint(event);
      KorvelinFinger.queueMotion(p);
    },

    // The program carries a tile over the grid now. The finger that picked
    // it up, or landed since, and is still down carries it on; one that
    // tapped meanwhile puts it down there; after a tap the board comes when
    // the finger lands again.
    tileCarried: function () {
      var drop = KorvelinFinger.pickSince !== null ? KorvelinFinger.pickDrop : null;
      KorvelinFinger.pickSince = null;
      KorvelinFinger.pickDrop = null;
      if (!KorvelinFinger.lastFinger || !KorvelinZoom.grid) return;
      if (KorvelinFinger.finger) {
        KorvelinZoom.beginZoom(KorvelinFinger.finger, !KorvelinFinger.keyTouch && KorvelinFinger.finger !== null &&
          KorvelinFinger.landedWhilePicking);
        KorvelinFinger.carryTo(KorvelinFinger.finger);
      } else if (drop) {
        // As if the finger had landed now: the square it tapped is shown.
        KorvelinZoom.beginZoom(drop, true);
        KorvelinFinger.carryTo(drop);
        KorvelinZoom.zoom.shown = false;
        KorvelinZoom.zoom.tapped = null;
        KorvelinZoom.spreadZoom();
      }
      KorvelinFinger.landedWhilePicking = false;
    },

    // ---- The rack's places as keys -------------------------------------------

    // The places a tap picks something up from, as keys of at least 48
    // page pixels at the head of the keys panel, each showing the picture's
    // own pixels there. A tap on one is a finger's tap at the place's
    // centre, through the same road as a tap on the picture.
    showPlaces: function (places) {
      KorvelinFinger.places = places;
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
        button.addEventListener('pointerdown', function (e) { KorvelinFinger.fingerOnPlace(e, p); });
        button.addEventListener('click', function () {
          if (performance.now() - KorvelinFinger.placeTouched > 1000) KorvelinFinger.tapPlace(p);
        });
        strip.appendChild(button);
      });
      strip.hidden = places.length === 0;
      KorvelinFinger.drawPlaces();
    },

    drawPlaces: function () {
      var strip = document.getElementById('places');
      if (!strip || !KorvelinPage.canvas || KorvelinFinger.places.length === 0) return;
      var pictures = strip.querySelectorAll('canvas');
      KorvelinFinger.places.forEach(function (p, i) {
        var picture = pictures[i];
        if (!picture) return;
        var context = picture.getContext('2d');
        context.imageSmoothingEnabled = false;
        context.drawImage(KorvelinPage.canvas, p[0], p[1], p[2], p[3], 0, 0, picture.width, picture.height);
      });
    },

    fingerOnPlace: function (event, p) {
      if (!KorvelinFinger.isFinger(event) || !event.isPrimary || KorvelinPage.exited) return;
      event.preventDefault();
      KorvelinFinger.placeTouched = performance.now();
      KorvelinFinger.touch = event.pointerId;
      KorvelinFinger.finger = [event.clientX, event.clientY];
      KorvelinFinger.keyTouch = true;
      KorvelinFinger.tapPlace(p);
    },

    tapPlace: function (p) {
      if (KorvelinPage.exited) return;
      KorvelinPage.startAudio();
      KorvelinFinger.lastFinger = true;
      var x = p[0] + Math.floor(p[2] / 2), y = p[1] + Math.floor(p[3] / 2);
      KorvelinQueue.click(x, y);
      KorvelinFinger.pickSince = performance.now();
      KorvelinFinger.pickDrop = null;
    },

    // A control of the page that stands for a place of the picture: a
    // click of the left button there.
    clickAt: function (x, y) {
      if (KorvelinPage.exited) return;
      KorvelinPage.startAudio();
      KorvelinQueue.click(x, y);
    },

    fingerKey: function (code, scanCode) {
      KorvelinPage.startAudio();
      KorvelinQueue.key(code, scanCode);
    },
  },
});
