// SPDX-License-Identifier: GPL-3.0-or-later
// The instructions KORVELIN.TXT through showInstructionPage, every page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/title.h"
#include "platform/headless/headless.h"
#include "tests/fuzz/fuzz_support.h"

namespace
{

// A variable outside showPage because runReader takes a function without arguments; the fuzz loop
// sets it and showPage reads it.
int page = 1;

void showPage()
{
    showInstructionPage(page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetMachine();
    putDataFile("KORVELIN.TXT", data, size);
    for (page = 1; page <= 11; page++) {
        // The text log grows over calls, so without this the count of 21 would include the lines
        // of earlier pages.
        headlessTexts().clear();
        int status = runReader(showPage);
        if (status != readerReturned)
            finding("page " + std::to_string(page) + " of a readable file ended the program with " +
                    std::to_string(status));
        const std::vector<HeadlessText> &texts = headlessTexts();
        if (texts.size() != 21)
            finding("page " + std::to_string(page) + " shows " + std::to_string(texts.size()));
        // Row r belongs at y = 20 * r + 1: the first line at 1, the twenty-first at 401.
        for (size_t r = 0; r < texts.size(); r++) {
            if (texts[r].y != static_cast<int>(20 * r + 1)) finding("a line out of its place");
            if (texts[r].text.size() > 255 || texts[r].text.find('\n') != std::string::npos)
                finding("a line of " + std::to_string(texts[r].text.size()) + " characters");
        }
    }
    return 0;
}
