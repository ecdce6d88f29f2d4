// SPDX-License-Identifier: GPL-3.0-or-later
// The room page's picture: what the room shows and sounds. The 640 x 480
// picture as the rectangles each frame sends, through the room's palette;
// the game's pointer over it; the text console in its place while the
// graphics are closed; the speaker; the layout of all of it in the page's
// area. Only room_link.js gives it what the room sent.
(function () {
  'use strict';
  var Shared = window.KorvelinShared;
  var Page = window.KorvelinRoomPage = window.KorvelinRoomPage || {};

  var canvas = document.getElementById('screen');
  var overlay = document.getElementById('pointer');
  var panel = document.getElementById('console');
  var area = document.getElementById('area');
  var context = canvas.getContext('2d', { alpha: false });
  var image = context.createImageData(640, 480);
  var pixels = new Uint8Array(640 * 480);
  var colours = new Uint32Array(16);
  var words = new Uint32Array(image.data.buffer);
  // The game's pointer as the overlay shows it, in picture pixels.
  var pointer = { x: 0, y: 0, shown: false };
  var scale = 1;

  function layout() {
    scale = Shared.layout(canvas, area, panel);
    Shared.placeOverlay(overlay, pointer, scale);
  }

  function placePointer() {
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
    Page.room.frames++;
  }

  // A frame's rectangles, compressed; the promise is kept once they are drawn.
  function showFrame(body) {
    return inflate(body).then(applyFrame);
  }

  function setPalette(bytes) {
    for (var entry = 0; entry < 16; entry++) {
      // Little-endian words: the canvas's R, G, B, A bytes in that order.
      colours[entry] = (0xff000000 | (bytes[3 * entry + 2] << 16) | (bytes[3 * entry + 1] << 8) |
        bytes[3 * entry]) >>> 0;
    }
    paint(0, 0, 640, 480);
  }

  // The console's rows as UTF-8 text, as the page's own text.
  function showConsole(body) {
    panel.textContent = new TextDecoder().decode(body);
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

  // Whether the picture shows (and the console does not).
  function displayOpen() {
    return canvas.style.display === 'block';
  }

  function start() {
    Shared.drawPointerShape(overlay);
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    // The picture is laid out again whenever its area changes: a note
    // line, a header of two lines, the keys.
    if (window.ResizeObserver) new ResizeObserver(layout).observe(area);
    layout();
  }

  Page.picture = {
    canvas: canvas,
    pointer: pointer,
    layout: layout,
    placePointer: placePointer,
    showFrame: showFrame,
    setPalette: setPalette,
    showConsole: showConsole,
    showDisplay: showDisplay,
    displayOpen: displayOpen,
    start: start,
  };
  Page.speaker = new Shared.Speaker();
})();
