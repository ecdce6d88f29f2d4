// SPDX-License-Identifier: GPL-3.0-or-later
// What the game's pages share: the canvas's scale, the pointer overlay, the
// PC's key codes of keyboard events, the pointer's picture position, the
// square-wave speaker and the console's colours. A plain script that sets
// window.KorvelinShared, loaded before the page's own code: the WebAssembly
// page's library (web/library.js and the files it is linked with) and the
// room page (web/room*.js) use it.
(function () {
  'use strict';

  // Extended keys give 0 and then the PC scan code.
  var extendedKeys = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134,
  };
  var namedKeys = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };

  // The PC's codes of a keyboard event [code, scan code], or null for a key
  // the game does not get (the browser keeps its shortcuts).
  function keyCodes(event) {
    if (event.metaKey || (event.ctrlKey && !event.altKey)) return null;
    if (event.key in namedKeys) return [namedKeys[event.key], 0];
    if (event.key in extendedKeys) return [0, extendedKeys[event.key]];
    if (event.key.length !== 1) return null;
    var code = event.key.charCodeAt(0);
    // The game's characters are single bytes: printable Latin-1 only.
    if ((code >= 32 && code < 127) || (code >= 160 && code <= 255)) return [code, 0];
    return null;
  }

  // The classic arrow, hot spot at its tip: X outline, o fill.
  var arrowShape = [
    'X          ', 'XX         ', 'XoX        ', 'XooX       ', 'XoooX      ',
    'XooooX     ', 'XoooooX    ', 'XooooooX   ', 'XoooooooX  ', 'XooooooooX ',
    'XoooooooooX', 'XooooooXXXX', 'XoooXooX   ', 'XooXXooX   ', 'XoX  XooX  ',
    'XX   XooX  ', 'X     XooX ', '      XooX ', '       XX  ',
  ];

  function drawPointerShape(overlay) {
    if (!overlay) return;
    overlay.width = 11;
    overlay.height = 19;
    var context = overlay.getContext('2d');
    var image = context.createImageData(11, 19);
    for (var y = 0; y < 19; y++) {
      for (var x = 0; x < 11; x++) {
        var c = arrowShape[y][x];
        var i = 4 * (y * 11 + x);
        var v = c === 'o' ? 255 : 0;
        image.data[i] = image.data[i + 1] = image.data[i + 2] = v;
        image.data[i + 3] = c === ' ' ? 0 : 255;
      }
    }
    context.putImageData(image, 0, 0);
  }

  // The largest picture that fits the area: a whole number of device pixels
  // per picture pixel when that comes within a tenth of it, else the largest
  // size, nearest-neighbour, so that it is never blurred. Sizes the canvas
  // and the console panel; returns the scale in page pixels.
  function layout(canvas, area, panel) {
    var ratio = window.devicePixelRatio || 1;
    var fit = Math.min(area.clientWidth * ratio / 640, area.clientHeight * ratio / 480);
    var whole = Math.floor(fit);
    var devicePixels = whole >= 1 && whole >= 0.9 * fit ? whole : Math.max(fit, 0.25);
    var width = Math.floor(640 * devicePixels) / ratio;
    var height = Math.floor(480 * devicePixels) / ratio;
    var scale = width / 640;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    if (panel) panel.style.fontSize = Math.max(8, Math.floor(16 * scale)) + 'px';
    return scale;
  }

  function placeOverlay(overlay, pointer, scale) {
    if (!overlay) return;
    overlay.style.display = pointer.shown ? 'block' : 'none';
    overlay.style.width = 11 * scale + 'px';
    overlay.style.height = 19 * scale + 'px';
    overlay.style.transform = 'translate(' + pointer.x * scale + 'px,' + pointer.y * scale + 'px)';
  }

  // The picture pixel under a page position, less offset [dx, dy] when
  // given, held inside the picture.
  function picturePoint(canvas, event, offset) {
    var rect = canvas.getBoundingClientRect();
    var x = Math.floor((event.clientX - rect.left) * 640 / rect.width);
    var y = Math.floor((event.clientY - rect.top) * 480 / rect.height);
    if (offset) {
      x -= offset[0];
      y -= offset[1];
    }
    return [Math.min(Math.max(x, 0), 639), Math.min(Math.max(y, 0), 479)];
  }

  function buttonBit(button) {
    return button === 0 ? 1 : button === 2 ? 2 : button === 1 ? 4 : 0;
  }

  // The frame fills the screen, or the screen is left; with landscape, a
  // phone then keeps to landscape where it can.
  function toggleFullscreen(frame, landscape) {
    if (!frame) return;
    var quietly = function (result) {
      if (result && result.catch) result.catch(function () {});
      return result;
    };
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      quietly((document.exitFullscreen || document.webkitExitFullscreen).call(document));
      return;
    }
    var enter = frame.requestFullscreen || frame.webkitRequestFullscreen;
    if (!enter) return;
    var entered = quietly(enter.call(frame));
    if (entered && entered.then && landscape && screen.orientation && screen.orientation.lock) {
      entered.then(function () { quietly(screen.orientation.lock('landscape')); });
    }
  }

  // The PC speaker as a square-wave oscillator. Browsers hold sound until
  // the user has acted on the page: start() at the first click or key; a
  // tone asked for before then sounds from that moment.
  function Speaker() {
    this.audio = null;
    this.oscillator = null;
    this.volume = null;
    this.frequency = 0;
    this.silentSince = 0;
  }
  Speaker.prototype.start = function () {
    if (this.audio) {
      this.wake();
      return;
    }
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    var audio = new Context();
    var oscillator = audio.createOscillator();
    var volume = audio.createGain();
    oscillator.type = 'square';
    volume.gain.value = 0;
    oscillator.connect(volume);
    volume.connect(audio.destination);
    oscillator.start();
    this.audio = audio;
    this.oscillator = oscillator;
    this.volume = volume;
    if (this.frequency > 0) this.sound(this.frequency);
  };
  // A silent speaker's audio rendering rests while the program idles (it
  // would otherwise run without pause for nothing); input or a tone wakes
  // it, the tone set while it wakes.
  Speaker.prototype.rest = function () {
    var audio = this.audio;
    if (!audio || audio.state !== 'running' || this.frequency > 0) return;
    if (performance.now() - this.silentSince < 250) return;
    audio.suspend().catch(function () {});
  };
  Speaker.prototype.wake = function () {
    var audio = this.audio;
    if (audio && audio.state === 'suspended') audio.resume().catch(function () {});
  };
  // A tone of the frequency, or silence for 0. The edges ramp over 2 ms so
  // that they do not click.
  Speaker.prototype.sound = function (frequency) {
    this.frequency = frequency;
    if (frequency <= 0) this.silentSince = performance.now();
    var audio = this.audio;
    if (!audio) return;
    if (frequency > 0) this.wake();
    var now = audio.currentTime;
    var gain = this.volume.gain;
    if (frequency > 0) this.oscillator.frequency.setValueAtTime(Math.min(frequency, audio.sampleRate / 2), now);
    gain.cancelScheduledValues(now);
    gain.setValueAtTime(gain.value, now);
    gain.linearRampToValueAtTime(frequency > 0 ? 0.15 : 0, now + 0.002);
  };

  var consoleColours = [
    '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
    '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
  ];

  // ---- The keys for fingers --------------------------------------------------------

  // The panel's parts, the same on both pages: the letters, the name
  // field (shown while a name is typed) and the keys no screen names.
  function buildKeysPanel(panel) {
    if (panel.childElementCount > 0) return;
    var letters = document.createElement('div');
    letters.id = 'letters';
    var typing = document.createElement('div');
    typing.id = 'typing';
    typing.hidden = true;
    var field = document.createElement('input');
    field.id = 'name';
    field.type = 'text';
    field.maxLength = 10;
    field.placeholder = 'Name';
    field.spellcheck = false;
    field.enterKeyHint = 'next';
    var attributes = { autocomplete: 'off', autocorrect: 'off', autocapitalize: 'characters',
      'aria-label': "Player's name" };
    for (var name in attributes) field.setAttribute(name, attributes[name]);
    typing.appendChild(field);
    // The entry screen's hint, in the page's own type: in the picture it
    // is a few pixels high on a phone.
    var hint = document.createElement('p');
    hint.id = 'typing-hint';
    hint.textContent = '(Type name starting with COMP for a computer-opponent)';
    typing.appendChild(hint);
    var more = document.createElement('details');
    more.id = 'more-keys';
    var summary = document.createElement('summary');
    summary.textContent = 'More keys';
    var list = document.createElement('div');
    list.id = 'more-keys-list';
    more.appendChild(summary);
    more.appendChild(list);
    panel.appendChild(letters);
    panel.appendChild(typing);
    panel.appendChild(more);
  }

  // The keys a keyboard has and the screens do not name: [label, code, scan code].
  var moreKeys = [['Enter', 13, 0], ['\u232b', 8, 0], ['Esc', 27, 0],
    ['\u2190', 0, 75], ['\u2191', 0, 72], ['\u2193', 0, 80], ['\u2192', 0, 77]];

  // The keys beside the picture on a touch screen, until a key of a real
  // keyboard is pressed: the letters the program offers, the field of a
  // name and the keys no screen names. Each key goes to sendKey(code,
  // scan code); found() is told when a real keyboard turns up.
  function FingerKeys(sendKey, found, listen) {
    this.sendKey = sendKey;
    this.found = found;
    // The page's listen(target, type, handler), which it can undo.
    this.listen = listen || function (target, type, handler) { target.addEventListener(type, handler); };
    this.captions = [];
    this.on = false;
    this.offer = { letters: '', typing: 0, serial: 0 };
    this.shown = { letters: null, captions: '', serial: -1 };
    this.due = false;
    this.typed = '';
    this.enterSent = false;
    this.field = null;
  }

  FingerKeys.prototype.queueKey = function (code, scanCode) {
    // Enter ends a name: what is typed next is the next name's.
    if (code === 13 && this.offer.typing > 0) {
      this.field.value = '';
      this.typed = '';
      this.enterSent = true;
    }
    this.sendKey(code, scanCode);
  };

  FingerKeys.prototype.keyButton = function (label, code, scanCode) {
    var keys = this;
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.tabIndex = -1;
    // The name field keeps the focus, and with it the device's keyboard.
    button.addEventListener('mousedown', function (e) { e.preventDefault(); });
    button.addEventListener('click', function () { keys.queueKey(code, scanCode); });
    return button;
  };

  // The game page: a key labelled with its button's caption.
  FingerKeys.prototype.captionedButton = function (letter, caption) {
    var button = this.keyButton(caption, letter.charCodeAt(0), 0);
    button.className = 'caption';
    button.setAttribute('data-letter', letter);
    return button;
  };

  // The game page's next run of the program starts from empty keys.
  FingerKeys.prototype.stop = function () {
    ['letters', 'more-keys-list'].forEach(function (id) {
      var element = document.getElementById(id);
      if (element) element.textContent = '';
    });
    if (this.field) {
      this.field.value = '';
      document.getElementById('typing').hidden = true;
    }
    document.documentElement.classList.remove('keys-offered');
  };

  FingerKeys.prototype.start = function () {
    var keys = this;
    var panel = document.getElementById('keys');
    if (!panel) return;
    buildKeysPanel(panel);
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    this.on = navigator.maxTouchPoints > 0 || coarse;
    document.documentElement.classList.toggle('finger-keys', this.on);
    var more = document.getElementById('more-keys-list');
    moreKeys.forEach(function (k) { more.appendChild(keys.keyButton(k[0], k[1], k[2])); });
    var field = document.getElementById('name');
    this.field = field;
    this.listen(field, 'input', function () { keys.onNameInput(); });
    this.listen(field, 'keydown', function (event) {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      keys.queueKey(13, 0);
    });
    this.showOffer();
  };

  // A key of a real keyboard (not typed into the name field) puts the keys away.
  FingerKeys.prototype.keyboardKey = function (event) {
    if (!this.on || event.repeat || event.target === this.field) return;
    this.on = false;
    document.documentElement.classList.remove('finger-keys');
    this.found();
  };

  // What the field gained is typed, what it lost is taken back with
  // Backspace: voice typing and the keyboard's corrections come through.
  FingerKeys.prototype.onNameInput = function () {
    var before = this.typed, now = this.field.value;
    var same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) same++;
    for (var i = same; i < before.length; i++) this.queueKey(8, 0);
    for (var j = same; j < now.length; j++) {
      var code = now.charCodeAt(j);
      if ((code >= 32 && code < 127) || (code >= 160 && code <= 255)) this.queueKey(code, 0);
    }
    this.typed = now;
  };

  // The program's offer; newName when a name begins (in an empty field).
  // It is shown a moment later, so that one wait that ends and the next
  // that begins at once do not blink.
  FingerKeys.prototype.offerKeys = function (letters, typing, newName, captions) {
    var keys = this;
    this.captions = captions || [];
    this.offer.letters = letters;
    this.offer.typing = typing;
    if (newName) this.offer.serial++;
    if (this.due) return;
    this.due = true;
    Promise.resolve().then(function () { keys.showOffer(); });
  };

  FingerKeys.prototype.showOffer = function () {
    this.due = false;
    var offer = this.offer, shown = this.shown;
    var letters = document.getElementById('letters');
    if (!letters || !this.field) return;
    var captions = this.captions.join('\n');
    if (offer.letters !== shown.letters || captions !== shown.captions) {
      letters.textContent = '';
      for (var i = 0; i < offer.letters.length; i++) {
        var c = offer.letters[i];
        var caption = this.captions[i];
        letters.appendChild(caption ? this.captionedButton(c, caption) : this.keyButton(c, c.charCodeAt(0), 0));
      }
      letters.classList.toggle('captions', this.captions.length > 0);
      shown.letters = offer.letters;
      shown.captions = captions;
    }
    var field = this.field;
    var typing = offer.typing > 0;
    document.getElementById('typing').hidden = !typing;
    if (typing && offer.serial !== shown.serial) {
      // A name the program ended itself, full, is cleared here.
      if (!this.enterSent) {
        field.value = '';
        this.typed = '';
      }
      this.enterSent = false;
      field.maxLength = offer.typing;
      if (this.on) field.focus();
    }
    if (!typing && document.activeElement === field) field.blur();
    shown.serial = offer.serial;
    document.documentElement.classList.toggle('keys-offered', offer.letters !== '' || typing);
  };

  // ---- The game page's words: the message, whose turn, the scores ----------

  // The page says in its own text what the picture's message box says, who
  // is to move and the scores: in a live region for a screen reader, and the
  // message in the header's large type on a small screen. The players and
  // the scores come with the game's moments.
  function GameSpeech() {
    this.names = [];
    this.scores = [];
    this.player = 0;
    this.text = '';
  }
  GameSpeech.prototype.message = function (text) {
    this.text = text;
    this.show();
  };
  // A moment of the game: 0 the players entered, 1 a turn began, 2 one
  // ended, 3 the game scored, 4 it ended, 5..9 a step of a turn, 10 the hall
  // of fame shown; the player (1..4), name, score, and where the page is
  // told them, every player's names and scores.
  GameSpeech.prototype.gameEvent = function (kind, player, name, score, names, scores) {
    if (kind === 10) return;
    if (kind >= 5) {
      this.takeScores(names, scores);
      this.show();
      return;
    }
    if (kind === 0) {
      this.names = [];
      this.scores = [];
      this.player = 0;
    } else if (kind === 1 || kind === 2) {
      this.names[player - 1] = name;
      this.scores[player - 1] = score;
      this.player = kind === 1 ? player : this.player;
    } else {
      this.player = 0;
    }
    this.takeScores(names, scores);
    this.show();
  };
  GameSpeech.prototype.takeScores = function (names, scores) {
    if (!names || !scores || names.length === 0) return;
    this.names = names.slice();
    this.scores = scores.slice();
  };
  GameSpeech.prototype.show = function () {
    var speech = this;
    var message = document.getElementById('message');
    var turn = document.getElementById('to-move');
    var scores = document.getElementById('scores');
    if (message) message.textContent = this.text;
    if (turn) {
      var name = this.player > 0 ? this.names[this.player - 1] : '';
      turn.textContent = name ? name + ' to move' : '';
    }
    if (scores) {
      scores.textContent = this.names.length === 0 ? '' : 'Scores: ' + this.names.map(function (n, i) {
        return (n || 'Player ' + (i + 1)) + ' ' + (speech.scores[i] || 0);
      }).join(', ');
    }
    document.documentElement.classList.toggle('message-shown', this.text !== '');
  };

  window.KorvelinShared = {
    keyCodes: keyCodes,
    drawPointerShape: drawPointerShape,
    layout: layout,
    placeOverlay: placeOverlay,
    picturePoint: picturePoint,
    buttonBit: buttonBit,
    toggleFullscreen: toggleFullscreen,
    Speaker: Speaker,
    FingerKeys: FingerKeys,
    GameSpeech: GameSpeech,
    consoleColours: consoleColours,
  };
})();
