// SPDX-License-Identifier: GPL-3.0-or-later
// The room as the page knows it, and everything the page says of it in
// words: the header's line (whose move, or why nobody moves), the hint
// when this page's input goes nowhere, the seats, the host's placing of
// the seats on the players, the note below the panel and the curtain over
// the picture. Everything here is shown as the page's own text: nothing the
// server sends is written into the page as markup.
(function () {
  'use strict';
  var Page = window.KorvelinRoomPage = window.KorvelinRoomPage || {};

  // What the page knows of the room, for the panel and for tests. `link`
  // is the connection: joining, open, lost (joining again), gave-up or
  // closed (refused, taken over or ended).
  var room = { seat: 0, serial: 0, state: null, ended: null, refused: null, frames: 0, link: 'joining',
    naming: false };
  window.korvelinRoom = room;
  Page.room = room;
  var hintUntil = 0;
  var hintTimer = 0;

  // The page may act: its seat is the one whose input the room takes, and
  // the room is there to take it.
  function acting() {
    return room.link === 'open' && !room.ended && room.seat > 0 && room.state !== null &&
      room.state.act === room.seat;
  }

  // The players a seat plays in this game. A room that says how many
  // players entered leaves out the others.
  function playersOf(state, seat) {
    var players = [];
    var entered = typeof state.entered === 'number' ? state.entered : 4;
    for (var p = 0; p < 4; p++) if (state.players[p] === seat && p < entered) players.push(p + 1);
    return players;
  }

  var endTexts = {
    exit: 'The game has ended.',
    idle: 'The room ended: nobody was left in it.',
    stopped: 'The server has stopped; the room ended.',
  };

  function endText(ended) {
    return endTexts[ended.why] || 'The room ended unexpectedly.';
  }

  // The closes by which the room refuses this page, in the page's words.
  var refusals = {
    4403: 'This seat is not yours: the invitation does not hold a seat you have taken.',
    4404: 'There is no such room, or it has ended. Ask for a new invitation.',
    4409: 'This room is full.',
    4400: 'The page sent something the server does not take.',
    4429: 'The page sent too much too fast.',
    4001: 'This seat was taken up by another page.',
  };

  function note(text) {
    var element = document.getElementById('note');
    if (element.textContent === text) return;
    element.textContent = text;
    element.style.display = text ? 'block' : 'none';
    // The line takes its height from the picture.
    Page.picture.layout();
  }

  // Over the picture: why the room cannot be played now, and what to do.
  function curtain(text, buttonText, action) {
    var element = document.getElementById('curtain');
    document.getElementById('curtain-text').textContent = text || '';
    element.classList.toggle('shown', !!text);
    var button = document.getElementById('curtain-button');
    button.hidden = !buttonText;
    button.textContent = buttonText || '';
    button.onclick = action || null;
  }

  // The header's line: whose move it is, or why nobody moves.
  function whoText() {
    var state = room.state;
    if (room.ended) return endText(room.ended);
    if (room.refused !== null) return refusals[room.refused] || 'The room is closed to this page.';
    if (room.link === 'lost') return 'Reconnecting ...';
    if (room.link === 'gave-up') return 'Not connected.';
    if (!state || room.link !== 'open') return 'Joining the room ...';
    if (state.standIn && state.turn > 0) {
      return 'Seat ' + state.turn + ' is away: ' + (room.seat === 1 ? 'you play' : 'the host plays') +
        ' for them until they return.';
    }
    if (room.naming && state.act === 1 && room.seat !== 1) {
      return 'The host types every player\'s name; the game begins when the names are in.';
    }
    if (acting()) return 'Your move.';
    if (room.seat === 0) return 'You are watching. Seat ' + state.act + ' is to act.';
    if (state.playing && room.seat !== 1 && playersOf(state, room.seat).length === 0) {
      return 'You are watching this game. Seat ' + state.act + ' is to act.';
    }
    return 'Seat ' + state.act + ' is to act.';
  }

  function showWho() {
    if (performance.now() < hintUntil) return;
    document.getElementById('who').textContent = whoText();
  }

  // Said for a moment when this page's keys or clicks cannot go to the game.
  function hint() {
    if (acting() || room.ended || !room.state || room.link !== 'open') return;
    var text = room.seat === 0 ? 'You are watching: this page\'s keys and clicks go nowhere.' :
      room.naming && room.state.act === 1 ? 'The host types every name; your keys are not taken now.' :
      'Not your move: seat ' + room.state.act + ' is to act, and your keys and clicks wait for your turn.';
    document.getElementById('who').textContent = text;
    hintUntil = performance.now() + 2500;
    clearTimeout(hintTimer);
    hintTimer = setTimeout(function () {
      hintUntil = 0;
      showWho();
    }, 2600);
  }

  function showRoom() {
    var state = room.state;
    showWho();
    showPlacing();
    Page.input.followOffer();
    if (!state) return;
    var seats = document.getElementById('seats');
    var parts = [];
    for (var s = 1; s <= 4; s++) {
      var seat = state.seats[s - 1];
      if (!seat.taken) continue;
      var players = playersOf(state, s);
      var text = 'Seat ' + s + (s === 1 ? ' (host)' : '') +
        (players.length ? ', player ' + players.join(', ') : state.playing && s !== 1 ? ', watching' : '') +
        (seat.here ? '' : ', away') + (s === room.seat ? ', you' : '');
      var acts = room.link === 'open' && !room.ended && state.act === s;
      parts.push('<span' + (acts ? ' class="acting"' : '') + '>' + text + '</span>');
    }
    var watchers = typeof state.watchers === 'number' ? state.watchers : 0;
    if (watchers > 0) {
      parts.push('<span>' + watchers + (watchers === 1 ? ' watcher' : ' watchers') +
        (room.seat === 0 ? ', you among them' : '') + '</span>');
    } else if (room.seat === 0) {
      parts.push('<span>Watching</span>');
    }
    seats.innerHTML = parts.join('');
  }

  // The host places the seats on the players of the entry, before a game.
  function showPlacing() {
    var placing = document.getElementById('placing');
    var state = room.state;
    if (room.seat !== 1 || !state || state.playing || room.ended || room.link !== 'open') {
      placing.innerHTML = '';
      return;
    }
    if (placing.childElementCount === 0) {
      for (var p = 0; p < 4; p++) {
        var label = document.createElement('label');
        label.textContent = ' Player ' + (p + 1) + ' ';
        var select = document.createElement('select');
        select.id = 'player-seat-' + (p + 1);
        for (var s = 0; s <= 4; s++) {
          var option = document.createElement('option');
          option.value = String(s);
          option.textContent = s === 0 ? 'host' : 'seat ' + s;
          select.appendChild(option);
        }
        select.addEventListener('change', Page.link.sendSeats);
        label.appendChild(select);
        placing.appendChild(label);
      }
    }
    for (var q = 0; q < 4; q++) document.getElementById('player-seat-' + (q + 1)).value = String(state.players[q]);
  }

  Page.words = {
    acting: acting,
    endText: endText,
    refusals: refusals,
    note: note,
    curtain: curtain,
    showWho: showWho,
    hint: hint,
    showRoom: showRoom,
  };
})();
