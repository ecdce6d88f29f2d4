// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard as a PC BIOS gave it: 8-bit codes in a buffer.
//
// Characters arrive as typed; Enter 13, Backspace 8, Tab 9, Escape 27. An
// extended key (arrows, Home, End, PgUp, PgDn, Ins, Del, F1..F12) gives the
// code 0 and then its PC scan code (Up 72, Left 75, Right 77, Down 80,
// F1 59 ...). A held key repeats. No key gives a line feed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True while a code is waiting, also the second code of an extended key.
bool keyWaiting();
// Waits for one code and returns it.
uint8_t getKey();
// Drops every waiting code.
void flushKeys();

// Hints for a device without a keyboard, which can then offer keys of its
// own; the keys still arrive through getKey. The letters the program waits
// for now (empty when the wait is over).
void offerLetters(const std::string &letters);
// The same with the caption of each letter, the words of what it answers,
// for keys that show words.
void offerLetters(const std::string &letters, const std::vector<std::string> &captions);
// A line of up to maxLength characters is being typed (0 when it is done).
void offerTyping(int maxLength);
