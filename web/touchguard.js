// SPDX-License-Identifier: GPL-3.0-or-later
// A finger never presses the picture's own small buttons while the same
// buttons are offered as keys for fingers: the keys are the way to press
// them, and a finger that misses a rack tile or a square by a few pixels
// must not end the turn with PASS or open a screen. A mouse clicks them as
// before. The program tells the page where the buttons of its offer lie
// (webOfferKeys); the page asks here before a finger's press goes to the
// program, and the key that the button stands for shows briefly, so that
// the player sees where to press instead.
(function () {
  'use strict';

  // The key that answers a finger on its button shows this long.
  var pointOutMs = 700;

  var guard = {
    // The buttons of the offer, [x, y, width, height, letter] each, in
    // pixels of the picture.
    buttons: [],
    timer: null,

    // The program's offer: letters, and a flat list of four numbers for
    // each letter's button (none when the offer names no buttons).
    offer: function (letters, rects) {
      var buttons = [];
      for (var i = 0; i + 3 < rects.length && i / 4 < letters.length; i += 4) {
        buttons.push([rects[i], rects[i + 1], rects[i + 2], rects[i + 3], letters[i / 4]]);
      }
      guard.buttons = buttons;
    },

    // The button whose letter is offered as a key at a picture point, or
    // null; while the keys are not shown (a keyboard took their place),
    // none.
    buttonAt: function (point) {
      if (!document.documentElement.classList.contains('finger-keys')) return null;
      for (var i = 0; i < guard.buttons.length; i++) {
        var b = guard.buttons[i];
        if (point[0] >= b[0] && point[1] >= b[1] && point[0] < b[0] + b[2] && point[1] < b[1] + b[3]) return b;
      }
      return null;
    },

    // Whether a finger landing at a picture point is kept from the
    // program; its button's key is then pointed out.
    stops: function (point) {
      var b = guard.buttonAt(point);
      if (!b) return false;
      guard.pointOut(b[4]);
      return true;
    },

    pointOut: function (letter) {
      var keys = document.querySelectorAll('#letters button');
      for (var i = 0; i < keys.length; i++) {
        keys[i].classList.toggle('pointed-out', keys[i].getAttribute('data-letter') === letter);
      }
      clearTimeout(guard.timer);
      guard.timer = setTimeout(function () {
        var shown = document.querySelectorAll('#letters button.pointed-out');
        for (var j = 0; j < shown.length; j++) shown[j].classList.remove('pointed-out');
      }, pointOutMs);
    },
  };

  window.KorvelinTouchGuard = guard;
})();
