// SPDX-License-Identifier: GPL-3.0-or-later
// The small text helpers used all over the program.
#include "base/text.h"

#include <climits>

std::string repeatChar(char c, int count)
{
    if (count <= 0) return {};
    return std::string(static_cast<size_t>(count), c);
}

std::string leftPart(const std::string &text, int n)
{
    if (n <= 0) return {};
    return text.substr(0, static_cast<size_t>(n));
}

// Callers pass n no greater than the length; a larger n gives the whole text.
std::string rightPart(const std::string &text, int n)
{
    if (n <= 0) return {};
    size_t count = static_cast<size_t>(n);
    if (count >= text.size()) return text;
    return text.substr(text.size() - count);
}

char upperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(const std::string &text)
{
    std::string result = text;
    for (char &c : result)
        c = upperChar(c);
    return result;
}

std::string trimLeft(const std::string &text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first);
}

std::string trimRight(const std::string &text)
{
    size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) return {};
    return text.substr(0, last + 1);
}

std::string numberText(long number)
{
    return std::to_string(number);
}

// An optional sign and at least one digit, nothing else; a value beyond the
// range of long is no number either.
long textToNumber(const std::string &text, bool *ok)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        i++;
    }
    bool valid = i < text.size();
    long value = 0;
    for (; valid && i < text.size(); i++) {
        char c = text[i];
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        int digit = c - '0';
        if (value > (LONG_MAX - digit) / 10) {
            valid = false;
            break;
        }
        value = value * 10 + digit;
    }
    if (ok != nullptr) *ok = valid;
    if (!valid) return 0;
    return negative ? -value : value;
}

// A negative number keeps all its digits, and zeros go between its sign and
// its digits, so that -86 reads "-086" and never "0-86".
std::string padNumber(int16_t value, char fill, int width)
{
    std::string text = numberText(value);
    int missing = width - static_cast<int>(text.size());
    if (value < 0 && fill == '0') return "-" + repeatChar(fill, missing) + text.substr(1);
    return repeatChar(fill, missing) + text;
}
