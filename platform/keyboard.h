// The keyboard as a PC BIOS gave it: 8-bit codes in a buffer.
//
// Characters arrive as typed; Enter 13, Backspace 8, Tab 9, Escape 27. An
// extended key (arrows, Home, End, PgUp, PgDn, Ins, Del, F1..F12) gives the
// code 0 and then its PC scan code (Up 72, Left 75, Right 77, Down 80,
// F1 59 ...). A held key repeats. No key gives a line feed.
#pragma once

#include <cstdint>

// True while a code is waiting, also the second code of an extended key.
bool keyWaiting();
// Waits for one code and returns it.
uint8_t getKey();
// Drops every waiting code.
void flushKeys();
