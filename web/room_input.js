// SPDX-License-Identifier: GPL-3.0-or-later
// The room page's input: the hand on the picture (presses, releases and
// the pointer's moves, held to the room's frames and to a link that
// answers) and the keys, from the keyboard or from the keys for fingers
// that the program offers. What goes out goes through room_link.js, and
// only from the page that may act.
(function () {
  'use strict';
  var Shared = window.KorvelinShared;
  var Page = window.KorvelinRoomPage = window.KorvelinRoomPage || {};
  var picture = Page.picture;

  var frameBox = document.getElementById('frame');
  var lastLocalMove = 0;
  // The newest position of the hand not yet sent, when it waits for its
  // time: the next frame of the room, or a link that answers again.
  var pendingMove = null;
  var moveTimer = 0;
  var lastMoveSent = -Infinity;
  // The buttons pressed through this connection, which alone may be
  // released through it.
  var pressed = 0;
  var keys = new Shared.FingerKeys(sendKey, picture.layout);
  var nameNumber = -1;
  var offer = { letters: '', typing: 0 };
  var offeredTyping = 0;

  // A connection that begins or ends takes no press and no move with it.
  function forget() {
    pressed = 0;
    pendingMove = null;
  }

  // The hand moved lately on this page, whose own pointer then follows it
  // rather than the room's echo of it.
  function movedLately() {
    return Page.words.acting() && performance.now() - lastLocalMove < 150;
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
    var wait = Math.max(0, lastMoveSent + Page.timing.frame - performance.now());
    moveTimer = setTimeout(flushMove, wait);
  }

  // A move held back while the link did not answer goes now.
  function linkAnswered() {
    if (pendingMove) scheduleMove();
  }

  function flushMove() {
    moveTimer = 0;
    if (!pendingMove || !Page.words.acting()) {
      pendingMove = null;
      return;
    }
    if (Page.link.stalled()) {
      // Looked at again a frame later; a pong looks at once.
      moveTimer = setTimeout(flushMove, Page.timing.frame);
      return;
    }
    if (Page.link.send(pointMessage(Page.link.MOVE, null, pendingMove))) lastMoveSent = performance.now();
    pendingMove = null;
  }

  function onPointerDown(event) {
    Page.speaker.start();
    var bit = Shared.buttonBit(event.button);
    if (bit === 0) return;
    event.preventDefault();
    if (event.target.setPointerCapture) event.target.setPointerCapture(event.pointerId);
    pendingMove = null;
    if (!Page.words.acting()) Page.words.hint();
    var at = Shared.picturePoint(picture.canvas, event);
    if (Page.link.send(pointMessage(Page.link.PRESS, bit, at))) pressed |= bit;
  }

  function onPointerUp(event) {
    var bit = Shared.buttonBit(event.button);
    if (bit === 0 || !picture.displayOpen() || !(pressed & bit)) return;
    pendingMove = null;
    pressed &= ~bit;
    Page.link.send(pointMessage(Page.link.RELEASE, bit, Shared.picturePoint(picture.canvas, event)));
  }

  function onPointerMove(event) {
    if (!picture.displayOpen() || !Page.words.acting()) return;
    var p = Shared.picturePoint(picture.canvas, event);
    pendingMove = p;
    scheduleMove();
    lastLocalMove = performance.now();
    picture.pointer.x = p[0];
    picture.pointer.y = p[1];
    if (picture.pointer.shown) picture.placePointer();
  }

  function sendKey(code, scanCode) {
    Page.speaker.start();
    if (!Page.words.acting()) Page.words.hint();
    Page.link.send(new Uint8Array([Page.link.KEY, code, scanCode]));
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
    offeredTyping = Page.words.acting() ? offer.typing : 0;
    keys.offerKeys(letters, offeredTyping, newName);
    if (Page.room.naming !== body[0] > 0) {
      Page.room.naming = body[0] > 0;
      Page.words.showWho();
    }
  }

  // When the page comes to act, or stops, the name field follows.
  function followOffer() {
    var typing = Page.words.acting() ? offer.typing : 0;
    if (typing !== offeredTyping) {
      offeredTyping = typing;
      keys.offerKeys(offer.letters, typing, false);
    }
  }

  function onKeyDown(event) {
    // The name field passes on what the device's keyboard types itself.
    if (event.target === keys.field) return;
    Page.speaker.start();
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

  function start() {
    keys.start();
    picture.canvas.addEventListener('pointerdown', onPointerDown);
    window.addEventListener('pointermove', onPointerMove);
    window.addEventListener('pointerup', onPointerUp);
    window.addEventListener('keydown', onKeyDown);
  }

  Page.input = {
    forget: forget,
    movedLately: movedLately,
    linkAnswered: linkAnswered,
    offerKeys: offerKeys,
    followOffer: followOffer,
    start: start,
  };
})();
