// SPDX-License-Identifier: GPL-3.0-or-later
// The board brought to the finger: while a tile is carried, a finger on the
// picture magnifies the board round itself so that its squares are large
// enough to aim at, pans it from the area's edges, aims the carried tile at
// the nearest square and frames that square.
// Linked into the program with --js-library, beside library.js (the calls
// the program makes) and finger.js (the finger that moves the board).

mergeInto(LibraryManager.library, {
  $KorvelinZoom__deps: ['$KorvelinPage', '$KorvelinFinger'],
  $KorvelinZoom: {
    // Where what the program carries lies from the pointer, and the grid of
    // cells it goes down on (columns 0 for none).
    carried: [0, 0],
    grid: null,
    // The board brought to the finger while a tile is carried.
    zoom: null,

    // The cell of the grid whose centre is nearest to the picture point,
    // with its centre; null off the grid (beyond half a pitch of its edge).
    nearestCell: function (x, y) {
      var g = KorvelinZoom.grid;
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
      var g = KorvelinZoom.grid;
      if (!g || KorvelinZoom.zoom) return;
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
      var tapped = shown ? KorvelinZoom.nearestCell((finger[0] - rect.left) * 640 / rect.width,
        (finger[1] - rect.top) * 480 / rect.height) : null;
      KorvelinZoom.zoom = { factor: factor, tx: 0, ty: 0, vx: cx, vy: cy, area: area,
        ax: ax, ay: ay, lifted: false, downAt: performance.now(), downX: finger[0],
        downY: finger[1], frame: null, target: null, shown: !!shown, tapped: tapped };
      KorvelinZoom.placeZoom();
      document.documentElement.classList.add('zoomed');
      KorvelinZoom.zoom.frame = requestAnimationFrame(KorvelinZoom.panZoom);
    },

    // Once the tap that brought the board is over, the board fills the
    // area as far as it can: the point tapped lies as far across the area
    // as it lies across the board, so that every square near it shows, at
    // an edge too. The square shown stays the one tapped.
    spreadZoom: function () {
      var zoom = KorvelinZoom.zoom, g = KorvelinZoom.grid;
      if (!zoom || !g) return;
      var area = zoom.area, s = KorvelinPage.pictureScale * zoom.factor;
      var across = g.columns * g.pitch, down = g.rows * g.pitch;
      if (across * s > area.width) zoom.ax = area.left + area.width * (zoom.vx - g.x) / across;
      if (down * s > area.height) zoom.ay = area.top + area.height * (zoom.vy - g.y) / down;
      KorvelinZoom.placeZoom();
      var rect = KorvelinPage.canvas.getBoundingClientRect();
      KorvelinZoom.markTarget(zoom.target, rect, rect.width / 640);
    },

    endZoom: function () {
      var zoom = KorvelinZoom.zoom;
      if (!zoom) return;
      if (zoom.frame !== null) cancelAnimationFrame(zoom.frame);
      KorvelinZoom.zoom = null;
      var stage = document.getElementById('stage');
      if (stage) stage.style.transform = '';
      var mark = document.getElementById('target');
      if (mark) mark.style.display = 'none';
      document.documentElement.classList.remove('zoomed');
    },

    // The picture point (vx, vy) where the finger landed.
    placeZoom: function () {
      var zoom = KorvelinZoom.zoom;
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
      var zoom = KorvelinZoom.zoom;
      if (!zoom) return;
      zoom.frame = requestAnimationFrame(KorvelinZoom.panZoom);
      var finger = KorvelinFinger.finger;
      if (!finger) return;
      // A finger held still lifts the square above it, shown at once.
      if (!zoom.lifted && performance.now() - zoom.downAt > 250) {
        zoom.lifted = true;
        KorvelinFinger.carryTo(finger);
      }
      var area = zoom.area, g = KorvelinZoom.grid;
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
      KorvelinZoom.placeZoom();
      KorvelinFinger.carryTo(finger);
    },

    // Where the finger at a page point puts the carried middle: the square
    // under it for a tap; for a finger that slides (moved) or holds (lifted
    // by panZoom), the square a square and a half above it, where the
    // finger does not hide it. The pointer goes where the middle lands on
    // that square's centre. The lift happens only where it is shown (a
    // move, a frame): a finger's lift puts the tile where the frame was.
    aimAt: function (finger, moved) {
      var zoom = KorvelinZoom.zoom;
      var rect = KorvelinPage.canvas.getBoundingClientRect();
      var perPixel = rect.width / 640;
      var fx = finger[0], fy = finger[1];
      if (zoom) {
        if (moved && !zoom.lifted && Math.hypot(fx - zoom.downX, fy - zoom.downY) > 8) zoom.lifted = true;
        if (zoom.lifted) fy -= 1.5 * KorvelinZoom.grid.pitch * perPixel;
      }
      var x = (fx - rect.left) / perPixel, y = (fy - rect.top) / perPixel;
      // The finger that brought the board, until it slides, shows the
      // square it tapped on the whole board.
      var cell = zoom && zoom.tapped && !zoom.lifted ? zoom.tapped : KorvelinZoom.nearestCell(x, y);
      if (cell) {
        x = cell.x;
        y = cell.y;
      }
      if (zoom) {
        zoom.target = cell;
        zoom.finger = [finger[0], finger[1]];
        KorvelinZoom.markTarget(cell, rect, perPixel);
      }
      var px = Math.floor(x) - KorvelinZoom.carried[0], py = Math.floor(y) - KorvelinZoom.carried[1];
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
      var g = KorvelinZoom.grid, half = Math.floor(g.size / 2);
      mark.style.display = 'block';
      mark.style.left = rect.left + (cell.x - half) * perPixel + 'px';
      mark.style.top = rect.top + (cell.y - half) * perPixel + 'px';
      mark.style.width = mark.style.height = g.size * perPixel + 'px';
    },

    // For tests and measurements: the square's size in page pixels, the
    // square that will take the tile, where it and the finger are.
    zoomState: function () {
      var zoom = KorvelinZoom.zoom, g = KorvelinZoom.grid;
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
  },
});
