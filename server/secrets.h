// SPDX-License-Identifier: GPL-3.0-or-later
// Room codes and seat tokens: unguessable secrets, and comparing them.
#pragma once

#include <string>

// 128 bits from the operating system's random source, as 32 hex digits.
std::string newSecret();
// Compares without telling by its time how much matched.
bool sameSecret(const std::string &a, const std::string &b);

// Room codes are issued by a server, never chosen by a client: a code is 64
// random bits and 64 bits of their HMAC-SHA256 under the key, 32 hex digits
// in all. Every server of one play folder shares the key, so a room made
// behind a proxy on another server than the one that issued its code is
// still one of theirs.
std::string newRoomCode(const std::string &key);
bool issuedRoomCode(const std::string &key, const std::string &code);
// The play folder's key (made on first use, readable by its owner alone);
// empty when it can be neither read nor made.
std::string roomCodeKey(const std::string &playFolder);
