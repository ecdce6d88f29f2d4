// Room codes and seat tokens: unguessable secrets, and comparing them.
#pragma once

#include <string>

// 128 bits from the operating system's random source, as 32 hex digits.
std::string newSecret();
// Compares without telling by its time how much matched.
bool sameSecret(const std::string &a, const std::string &b);
