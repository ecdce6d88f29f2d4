// SPDX-License-Identifier: GPL-3.0-or-later
// JSON text for the lines that the headless twin writes (trace and record).
#pragma once

#include <string>

// The text as a JSON string, quotes included: quotes and backslashes
// escaped, control characters and bytes of 127 and above as \u00XX.
std::string jsonText(const std::string &text);
