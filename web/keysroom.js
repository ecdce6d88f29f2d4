// SPDX-License-Identifier: GPL-3.0-or-later
// The room the keys for fingers take below the picture (a screen upright),
// known before the program offers any: the height of the largest offers of
// a game, a turn's (a rack of seven and the turn's seven command keys) and
// the entry's (the name field, its hint). The page keeps the keys' panel at
// least this high from the start, so that the picture's place is fixed
// before the program starts and stays so as the offers come and go.
// Loaded in the page's head, before anything is drawn.
(function () {
  'use strict';

  var turnCaptions = ['HALL OF FAME', 'TILES LEFT', 'EXCHANGE TILES', 'QUIT', 'HINT', 'OPTIONS', 'PASS'];
  var rackLength = 7;
  // The last measure, for the panel's width then.
  var measured = { width: -1, height: 0 };

  // A copy of the panel out of sight, at its width, showing an offer.
  function copyOf(panel, width) {
    var copy = panel.cloneNode(true);
    copy.setAttribute('aria-hidden', 'true');
    copy.style.cssText = 'position:absolute;left:0;top:0;visibility:hidden;pointer-events:none;' +
      'width:' + width + 'px;min-height:0;height:auto';
    return copy;
  }

  function heightOf(copy, parent) {
    parent.appendChild(copy);
    var height = copy.offsetHeight;
    parent.removeChild(copy);
    return height;
  }

  function turn(copy) {
    var letters = copy.querySelector('#letters');
    var places = copy.querySelector('#places');
    var typing = copy.querySelector('#typing');
    if (typing) typing.hidden = true;
    if (!places) {
      places = document.createElement('div');
      places.id = 'places';
      copy.insertBefore(places, copy.firstChild);
    }
    places.hidden = false;
    places.textContent = '';
    for (var i = 0; i < rackLength; i++) {
      var place = document.createElement('button');
      place.className = 'place';
      place.appendChild(document.createElement('canvas'));
      places.appendChild(place);
    }
    if (letters) {
      letters.textContent = '';
      letters.classList.add('captions');
      turnCaptions.forEach(function (caption) {
        var key = document.createElement('button');
        key.className = 'caption';
        key.textContent = caption;
        letters.appendChild(key);
      });
    }
  }

  function entry(copy) {
    var letters = copy.querySelector('#letters');
    var places = copy.querySelector('#places');
    var typing = copy.querySelector('#typing');
    if (letters) letters.textContent = '';
    if (places) places.hidden = true;
    if (typing) typing.hidden = false;
  }

  // The height the panel needs for the largest offer at its present width;
  // 0 while it is not shown.
  function height(panel) {
    if (!panel || !panel.parentNode || panel.offsetParent === null) return 0;
    var width = panel.getBoundingClientRect().width;
    if (width === measured.width) return measured.height;
    var needed = 0;
    [turn, entry].forEach(function (offer) {
      var copy = copyOf(panel, width);
      offer(copy);
      needed = Math.max(needed, heightOf(copy, panel.parentNode));
    });
    measured.width = width;
    measured.height = needed;
    return needed;
  }

  // The kind of screen, as the page's layout and its keys tell it later:
  // marked on the page before it is first drawn, so that the room the
  // lines and the keys take is reserved from the first frame.
  function markScreen() {
    var root = document.documentElement;
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    root.classList.toggle('finger-keys', navigator.maxTouchPoints > 0 || coarse);
    root.classList.toggle('portrait', window.innerHeight > window.innerWidth);
    root.classList.toggle('phone', Math.min(window.innerWidth, window.innerHeight) < 600);
  }

  // Once the page is read, before the program has loaded: the keys' panel
  // built and its room kept, and the picture's blank canvas laid out where
  // the program will draw.
  function placeBeforeStart() {
    var panel = document.getElementById('keys');
    var canvas = document.getElementById('screen');
    var area = document.getElementById('area');
    var shared = window.KorvelinShared;
    if (!panel || !canvas || !area || !shared) return;
    var root = document.documentElement;
    if (root.classList.contains('finger-keys')) {
      shared.buildKeysPanel(panel);
      if (root.classList.contains('portrait')) panel.style.minHeight = height(panel) + 'px';
    }
    var text = document.getElementById('console');
    if (text) text.style.display = 'none';
    canvas.style.display = 'block';
    shared.layout(canvas, area, text);
  }

  markScreen();
  window.KorvelinKeysRoom = { height: height, placeBeforeStart: placeBeforeStart };
})();
