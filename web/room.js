// SPDX-License-Identifier: GPL-3.0-or-later
// The room page: a thin client of a game that runs on the server. It shows
// the picture, the pointer, the console and the sounds the room sends, and
// sends the keys and the mouse; the server lets through only the input of
// the seat that may act. No game runs here. docs/protocol.md describes the
// messages.
//
// The page's scripts, loaded in this order by room.html, each add their
// part to window.KorvelinRoomPage: room_picture.js (the picture, the
// pointer, the console, the speaker), room_words.js (the room as the page
// knows it and what the page says of it), room_input.js (the hand and the
// keys), room_link.js (the WebSocket) and this one: the seat's token,
// making a room and the start.
(function () {
  'use strict';
  var Page = window.KorvelinRoomPage;
  // The room's code, from the page's address.
  Page.code = null;
  // The seat's token: kept in memory for the visit, in the page's history
  // entry and in local storage to survive a reload (when the browser keeps
  // storage), and handed over in the address's fragment from the page that
  // made the room (a fragment never goes to a server).
  Page.token = '';

  function storageKey() { return 'korvelin-seat-' + Page.code; }

  function storedToken() {
    try { return window.localStorage.getItem(storageKey()) || ''; } catch (e) { return ''; }
  }

  function keepToken(value) {
    Page.token = value;
    try {
      window.history.replaceState({ korvelinSeat: value }, '', window.location.pathname + window.location.search);
    } catch (e) { /* kept in memory */ }
    try { window.localStorage.setItem(storageKey(), value); } catch (e) { /* kept for this visit only */ }
  }
  Page.keepToken = keepToken;

  // The token of this page's seat: from the fragment the room's maker was
  // sent here with, from this history entry, or from storage.
  function startingToken() {
    var fragment = /^#([0-9a-f]{32})$/.exec(window.location.hash);
    if (fragment) {
      keepToken(fragment[1]);
      return fragment[1];
    }
    var state = window.history.state;
    if (state && typeof state.korvelinSeat === 'string') return state.korvelinSeat;
    return storedToken();
  }

  // ---- Making a room ---------------------------------------------------------------

  function createRoom() {
    var note = Page.words.note;
    note('Making a room ...');
    fetch('/rooms/new', { method: 'POST' })
      .then(function (answer) { return answer.json(); })
      .then(function (made) {
        return fetch('/r/' + made.code + '/create', { method: 'POST' }).then(function (answer) {
          if (answer.status === 503) {
            // Said in the page's own words: an answer is never written
            // into the page.
            note('Every room of this server is in use, or none could be started. Please try again later.');
            return null;
          }
          if (!answer.ok) throw new Error('status ' + answer.status);
          return answer.json().then(function (seat) {
            Page.code = made.code;
            // The seat goes with the page in the fragment, which no server
            // sees; storage only keeps it past a reload, where it may.
            keepToken(seat.token);
            window.location.replace('/r/' + made.code + '#' + seat.token);
          });
        });
      })
      .catch(function () { note('No room could be made. Please try again.'); });
  }

  function start() {
    var match = /^\/r\/([0-9a-f]{32})$/.exec(window.location.pathname);
    if (!match) {
      document.getElementById('landing').style.display = 'block';
      document.getElementById('create').addEventListener('click', createRoom);
      if (new URLSearchParams(window.location.search).has('new')) createRoom();
      return;
    }
    Page.code = match[1];
    document.getElementById('panel').style.display = 'flex';
    var invite = document.getElementById('invite');
    invite.value = window.location.origin + '/r/' + Page.code;
    document.getElementById('copy').addEventListener('click', function () {
      invite.select();
      if (navigator.clipboard) navigator.clipboard.writeText(invite.value).catch(function () {});
    });
    Page.input.start();
    Page.picture.start();
    Page.token = startingToken();
    Page.link.start();
  }

  start();
})();
