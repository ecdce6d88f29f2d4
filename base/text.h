// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers used all over the program.
#pragma once

#include <cstdint>
#include <string>

std::string repeatChar(char c, int count);
std::string leftPart(const std::string &text, int n);
std::string rightPart(const std::string &text, int n);
char upperChar(char c);                         // a-z only
std::string upperCase(const std::string &text); // a-z only
std::string trimLeft(const std::string &text);  // blanks (32) only
std::string trimRight(const std::string &text);
std::string numberText(long number);
// The value of a text of decimal digits; ok false when it is not one.
long textToNumber(const std::string &text, bool *ok = nullptr);
// The decimal text of value, filled on the left with fill up to width
// characters; zeros fill a negative number after its sign.
std::string padNumber(int16_t value, char fill, int width);
