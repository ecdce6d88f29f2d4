// SPDX-License-Identifier: GPL-3.0-or-later
// The game page for a player who cannot see the picture: what the program
// tells the page in words becomes native controls over the picture and one
// polite live region.
//  - The rack of the player to move: a button over each filled slot, named
//    by its tile's number (on a touch screen the rack's keys beside the
//    picture carry the same names instead).
//  - While a tile is carried, the board: a button over each square, named
//    by its row, its column, its kind and what lies on it, one stop of the
//    tab order, the arrow keys moving between squares.
//  - The live region: each thing that changed, once.
// The controls lie over the picture and let the pointer through, so that a
// mouse or a finger plays the picture as before; activating one is a click
// at its place of the picture, through the page's own road for clicks.
// A plain script that sets window.KorvelinAccess, loaded before the program;
// the page's library (web/library.js) feeds it.
(function () {
  'use strict';

  // How long the messages of a deal's countdown must rest before the count
  // is said, and how long words wait for the ones that belong with them
  // (a question and its keys).
  var countRestMs = 700;
  var gatherMs = 60;
  var questionWaitMs = 2000;
  // A computer's bonus and new tile wait this long at most for the
  // placement they belong to (its flight and pauses come between).
  var heldWaitMs = 4000;
  // The live region keeps this many of its last sayings.
  var keptSayings = 30;

  // The page's hooks: click(x, y) at a point of the picture, as a click of
  // the left button there.
  function Access(hooks) {
    this.hooks = hooks;
    this.root = null;
    this.rack = null;
    this.board = null;
    this.log = null;
    this.grid = null;
    this.current = 0; // the square the board's tab stop is on, 0..195
    this.names = [];
    this.scores = [];
    this.computer = false;
    this.inTurn = false;
    this.pending = [];
    this.held = [];
    this.heldTimer = null;
    this.gatherTimer = null;
    this.countTimer = null;
    this.count = '';
    this.saidCount = '';
    this.question = '';
    this.questionKeys = false;
    this.questionTimer = null;
    this.keys = '';
    this.focusRack = false;
    this.fromRack = false;
    this.saidKeys = '';
    this.typing = false;
    this.typed = 0; // names asked for since the last letters offered
    this.givenBack = 0; // tiles given back in this turn
  }

  function element(tag, attributes, parent) {
    var e = document.createElement(tag);
    for (var name in attributes) e.setAttribute(name, attributes[name]);
    if (parent) parent.appendChild(e);
    return e;
  }

  // A rectangle of the picture as a place over it, in parts of its size.
  function placeOver(e, x, y, width, height) {
    e.style.left = (x * 100 / 640) + '%';
    e.style.top = (y * 100 / 480) + '%';
    e.style.width = (width * 100 / 640) + '%';
    e.style.height = (height * 100 / 480) + '%';
  }

  Access.prototype.start = function () {
    var stage = document.getElementById('stage');
    if (!stage) return;
    this.stop();
    this.root = element('div', { id: 'access' }, stage);
    this.rack = element('div', { id: 'access-rack', role: 'group', 'aria-label': 'Rack' }, this.root);
    this.board = element('div', { id: 'access-board', role: 'group', 'aria-label': 'Board' }, this.root);
    this.board.hidden = true;
    this.log = document.getElementById('spoken');
    if (!this.log) {
      this.log = element('div', { id: 'spoken', role: 'log', 'aria-live': 'polite', 'aria-label': 'Game' },
        document.body);
    }
    var access = this;
    this.board.addEventListener('keydown', function (event) { access.boardKey(event); });
  };

  Access.prototype.stop = function () {
    if (this.root) this.root.remove();
    this.root = this.rack = this.board = null;
    if (this.gatherTimer !== null) clearTimeout(this.gatherTimer);
    if (this.countTimer !== null) clearTimeout(this.countTimer);
    if (this.questionTimer !== null) clearTimeout(this.questionTimer);
    if (this.heldTimer !== null) clearTimeout(this.heldTimer);
    this.gatherTimer = this.countTimer = this.questionTimer = this.heldTimer = null;
    this.held = [];
    this.question = '';
    this.pending = [];
  };

  // Keys the page keeps for its own controls instead of giving them to the
  // game: Tab always (the game takes none), and the keys that work a
  // control while one of ours has the focus.
  Access.prototype.keepsKey = function (event) {
    if (event.key === 'Tab') return true;
    if (!this.root || !this.root.contains(event.target)) return false;
    return ['Enter', ' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End']
      .indexOf(event.key) >= 0;
  };

  Access.prototype.ownsFocus = function () {
    var active = document.activeElement;
    return !!(this.root && active && active !== document.body && this.root.contains(active));
  };

  // ---- The rack --------------------------------------------------------------

  // The places a click picks a tile up from: [x, y, width, height, name].
  Access.prototype.offerPlaces = function (places) {
    if (!this.rack) return;
    var hadFocus = this.ownsFocus() || this.focusRack;
    this.rack.textContent = '';
    var access = this;
    places.forEach(function (p) {
      var button = element('button', { type: 'button', 'aria-label': p[4] || 'Tile' }, access.rack);
      placeOver(button, p[0], p[1], p[2], p[3]);
      button.addEventListener('click', function () {
        access.focusRack = false;
        access.fromRack = true;
        access.hooks.click(p[0] + Math.floor(p[2] / 2), p[1] + Math.floor(p[3] / 2));
      });
    });
    // The focus comes back to the rack after a tile is put down.
    if (places.length > 0 && (hadFocus || document.activeElement === document.body)) {
      this.focusRack = false;
      if (hadFocus) this.rack.firstChild.focus();
    }
  };

  // ---- The board while a tile is carried ---------------------------------------

  // grid: {x, y, size, pitch, columns, rows} or null; names, one for each
  // cell row by row; carried: where the tile's middle lies from the pointer.
  Access.prototype.offerGrid = function (grid, names, carried) {
    if (!this.board) return;
    var hadFocus = this.ownsFocus();
    this.board.textContent = '';
    this.grid = grid && names.length === grid.columns * grid.rows ? grid : null;
    this.board.hidden = !this.grid;
    if (!this.grid) {
      if (hadFocus) this.focusRack = true;
      return;
    }
    var access = this;
    names.forEach(function (name, i) {
      var column = i % grid.columns, row = Math.floor(i / grid.columns);
      var x = grid.x + column * grid.pitch, y = grid.y + row * grid.pitch;
      var button = element('button', { type: 'button', 'aria-label': name }, access.board);
      button.tabIndex = i === access.current ? 0 : -1;
      placeOver(button, x, y, grid.size, grid.size);
      button.addEventListener('click', function () {
        access.current = i;
        var middle = Math.floor(grid.size / 2);
        access.hooks.click(x + middle - carried[0], y + middle - carried[1]);
      });
      button.addEventListener('focus', function () { access.moveTo(i, false); });
    });
    // The board takes the focus from the rack key that picked the tile up.
    if (hadFocus || this.fromRack) this.board.children[this.current].focus();
    this.fromRack = false;
  };

  Access.prototype.moveTo = function (i, focus) {
    var cells = this.board.children;
    if (i < 0 || i >= cells.length) return;
    cells[this.current].tabIndex = -1;
    this.current = i;
    cells[i].tabIndex = 0;
    if (focus) cells[i].focus();
  };

  Access.prototype.boardKey = function (event) {
    var g = this.grid;
    if (!g) return;
    var column = this.current % g.columns, row = Math.floor(this.current / g.columns);
    var moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    var move = moves[event.key];
    if (event.key === 'Home') move = [-column, 0];
    if (event.key === 'End') move = [g.columns - 1 - column, 0];
    if (!move) return;
    event.preventDefault();
    var c = Math.min(Math.max(column + move[0], 0), g.columns - 1);
    var r = Math.min(Math.max(row + move[1], 0), g.rows - 1);
    this.moveTo(r * g.columns + c, true);
  };

  // ---- The live region -----------------------------------------------------------

  Access.prototype.say = function (words) {
    if (!words) return;
    this.pending.push(words);
    this.gather();
  };

  // A computer opponent's bonus and new tile come before its placement's
  // score is counted: they are said after the placement they follow.
  Access.prototype.sayAfterPlacement = function (words) {
    this.held.push(words);
    var access = this;
    if (this.heldTimer === null) {
      this.heldTimer = setTimeout(function () {
        access.heldTimer = null;
        access.pending = access.pending.concat(access.held);
        access.held = [];
        access.flush();
      }, heldWaitMs);
    }
  };

  Access.prototype.gather = function () {
    var access = this;
    if (this.gatherTimer === null) this.gatherTimer = setTimeout(function () { access.flush(); }, gatherMs);
  };

  // What gathered is said as one saying; a question with its keys, once
  // they are offered, as one of its own.
  Access.prototype.flush = function () {
    if (this.gatherTimer !== null) clearTimeout(this.gatherTimer);
    this.gatherTimer = null;
    if (this.pending.length > 0) this.append(this.pending.join(' '));
    this.pending = [];
    if (this.question && this.questionKeys) {
      this.append(this.question + ' Keys: ' + this.keys + '.');
      this.question = '';
      this.questionKeys = false;
      if (this.questionTimer !== null) clearTimeout(this.questionTimer);
      this.questionTimer = null;
    }
  };

  Access.prototype.append = function (words) {
    if (!this.log) return;
    var p = document.createElement('p');
    p.textContent = words;
    this.log.appendChild(p);
    while (this.log.childElementCount > keptSayings) this.log.removeChild(this.log.firstChild);
  };

  // The count of the tiles left is said once it has rested, on its own, and
  // only when it differs from the count said last: a deal's countdown once,
  // at its end.
  Access.prototype.sayCount = function () {
    if (this.countTimer !== null) clearTimeout(this.countTimer);
    this.countTimer = null;
    if (this.count === this.saidCount) return;
    this.saidCount = this.count;
    this.flush();
    this.append(this.count);
  };

  Access.prototype.scoreWords = function () {
    var scores = this.scores;
    return this.names.map(function (n, i) { return n + ' ' + scores[i]; }).join(', ');
  };

  // The words of the picture's message box.
  Access.prototype.message = function (text) {
    if (/^Tiles Left: \d+$/.test(text)) {
      this.count = text;
      var access = this;
      if (this.countTimer !== null) clearTimeout(this.countTimer);
      this.countTimer = setTimeout(function () { access.sayCount(); }, countRestMs);
      return;
    }
    // While a computer opponent plays, the facts say what it does.
    if (text === '' || (this.inTurn && this.computer)) return;
    if (/\?$/.test(text)) {
      // Its keys are offered after its sound; it waits for them a while.
      this.question = text;
      this.questionKeys = false;
      var waiting = this;
      if (this.questionTimer !== null) clearTimeout(this.questionTimer);
      this.questionTimer = setTimeout(function () {
        waiting.questionTimer = null;
        if (!waiting.question) return;
        waiting.questionKeys = true;
        waiting.keys = '';
        waiting.flush();
      }, questionWaitMs);
      return;
    }
    this.say(text);
  };

  // The keys the program takes now, with their buttons' captions; a
  // question is said with them.
  // Outside a turn (the title, its screens) the letters are said when they
  // change, and a line to type when it begins.
  Access.prototype.offerKeys = function (letters, captions, typing) {
    var words = [];
    for (var i = 0; i < letters.length; i++) {
      words.push(captions[i] ? letters[i] + ' ' + captions[i] : letters[i]);
    }
    this.keys = words.join(', ');
    if (this.question && letters !== '') {
      this.questionKeys = true;
      this.gather();
    }
    if (typing && !this.typing) {
      this.typed += 1;
      this.say('Name of player ' + this.typed + ': type it, then Enter.' +
        (this.typed > 2 ? ' Enter alone starts the game.' : ''));
    }
    this.typing = typing;
    if (letters === '') this.saidKeys = '';
    if (letters !== '') this.typed = 0;
    if (this.inTurn || letters === '' || captions.length > 0 || this.keys === this.saidKeys) return;
    this.saidKeys = this.keys;
    this.say('Keys: ' + this.keys + '.');
  };

  // A moment of the game, its fields as the program gave them.
  Access.prototype.gameEvent = function (e) {
    var rackWords = function () {
      return e.rack.filter(function (v) { return v >= 0; }).join(', ');
    };
    if (e.kind !== 10) {
      this.names = e.names;
      this.scores = e.scores;
    }
    switch (e.kind) {
    case 0:
      this.saidCount = '';
      return this.say('New game: ' + e.names.join(', ') + '.');
    case 1:
      this.inTurn = true;
      this.givenBack = 0;
      this.computer = e.computer;
      return this.say(e.computer ? e.name + ' to move.'
        : e.name + ' to move. Your rack: ' + rackWords() + '. Scores: ' + this.scoreWords() + '.');
    case 2:
      this.inTurn = false;
      if (this.computer && this.givenBack > 0) this.say(e.name + ' changed ' + this.givenBack + ' tiles.');
      this.givenBack = 0;
      return;
    case 3:
      this.inTurn = false;
      return this.say('Final scores: ' + this.scoreWords() + '.');
    case 4:
      this.inTurn = false;
      return this.say('The game is over.');
    case 5:
      this.say(e.name + ' placed ' + e.tile + ' on row ' + e.row + ', column ' + e.column +
        ' for ' + e.points + (e.points === 1 ? ' point' : ' points') + '. Scores: ' + this.scoreWords() + '.');
      this.pending = this.pending.concat(this.held);
      this.held = [];
      if (this.heldTimer !== null) clearTimeout(this.heldTimer);
      this.heldTimer = null;
      return;
    case 6:
      // A person's bonus is the message box's to say.
      if (this.computer) this.sayAfterPlacement(e.name + ' won a 50-point bonus.');
      return;
    case 7:
      if (this.computer) return this.sayAfterPlacement(e.name + ' took a new tile.');
      return this.say('New tile: ' + e.tile + '.');
    case 8:
      // A computer's change is said whole at its turn's end; a person's
      // tiles one by one, counted, so that two of one number differ.
      this.givenBack += 1;
      if (this.computer) return;
      return this.say(e.name + ' gave back ' + e.tile + ' (tile ' + this.givenBack + ').');
    case 9:
      return this.say(e.name + ' passes.');
    case 10: {
      var entries = [];
      e.names.forEach(function (n, i) {
        if (n.trim() !== '') entries.push((i + 1) + '. ' + n.trim() + ' ' + e.scores[i]);
      });
      // A table is a saying of its own.
      this.flush();
      return this.append('Hall of fame, ' + e.players + '-player games: ' +
        (entries.length > 0 ? entries.join(', ') : 'empty') + '.');
    }
    default:
      return;
    }
  };

  window.KorvelinAccess = Access;
})();
