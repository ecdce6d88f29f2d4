// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file KORVELIN.INI through readSettings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/settings.h"
#include "frontend/options.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetMachine();
    const std::string input(reinterpret_cast<const char *>(data), size);
    putDataFile("KORVELIN.INI", data, size);
    int status = runReader(readSettings);
    // The file is there and readable: only its first number can be wrong.
    if (status != readerReturned && status != 106)
        finding("a readable settings file ended the program with " + std::to_string(status));
    if (status == readerReturned && speedName.size() > 6)
        finding("a speed word of " + std::to_string(speedName.size()) + " characters");
    if (dataFileBytes("KORVELIN.INI") != input) finding("reading the settings changed the file");
    return 0;
}
