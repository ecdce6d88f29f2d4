// SPDX-License-Identifier: GPL-3.0-or-later
// The console when standard output is not a terminal: plain lines, and
// the game's bytes as UTF-8. Input lines as the game's single bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/support/scratch.h"

namespace
{

// Binary mode keeps the bytes as they were written, line ends included. A file that cannot be
// opened reads as an empty string.
std::string fileText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the writes with standard output going to a file; returns what came out.
template <typename Writes> std::string captured(Writes writes)
{
    std::string path = processScratchPath("console_out.txt");
    // Text still in the buffer from before would otherwise end up in the file.
    std::fflush(stdout);
    // Keeps the real standard output, so it can be put back after the writes.
    int saved = dup(STDOUT_FILENO);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
    writes();
    // Must come before the output is put back, or what is still buffered would go to the real one
    // and be missing from the file.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return fileText(path);
}

TEST(PlainConsole, WritesRowsAsLinesWithTheDoubleLine)
{
    std::string out = captured([] {
        backendConsoleClear();
        backendConsoleWrite(1, 1, 15, "Korvelin");
        // The first text ends in column 8 and this one starts in column 10, so one blank fills the
        // gap. The byte CD is the double line of the game's character set.
        backendConsoleWrite(10, 1, 7, "\xCD\xCD");
        backendConsoleWrite(3, 2, 14 + 16, "Path ?");
        backendConsoleClearLine(1, 3);
        backendConsoleWrite(1, 25, 7, "one");
        // After the scroll, row 25 is a new line, so "two" follows "one" and does not overwrite
        // it.
        backendConsoleScroll();
        backendConsoleWrite(1, 25, 7, "two");
        // Escape and delete come out as blanks, so no control sequence gets through.
        backendConsoleWrite(1, 24, 7, "a\x1b[2J\x7f\xE9");
        sdlFinishConsole();
    });
    EXPECT_EQ(out, "Korvelin \u2550\u2550\n  Path ?\none\ntwo\na [2J \u00e9\n");
}

TEST(PlainConsole, ReadsLinesAsBytesUntilTheEnd)
{
    std::string path = processScratchPath("console_in.txt");
    // The line end loses its carriage return. In the second line the accented letter becomes one
    // byte, while the euro sign and the Cyrillic letter have none and are left out.
    std::ofstream(path, std::ios::binary) << "C:\\KORVELIN\r\n\xC3\xA9t\xE2\x82\xAC\xD0\x96\n";
    int saved = dup(STDIN_FILENO);
    int file = open(path.c_str(), O_RDONLY);
    dup2(file, STDIN_FILENO);
    close(file);
    std::string line;
    std::vector<std::string> lines;
    while (backendConsoleReadLine(line))
        lines.push_back(line);
    dup2(saved, STDIN_FILENO);
    close(saved);
    // Reading to the end can leave the end-of-file marks set, which would stop later reads from
    // the restored input.
    std::cin.clear();
    std::clearerr(stdin);
    EXPECT_EQ(lines, (std::vector<std::string>{"C:\\KORVELIN", "\xE9t"}));
}

TEST(TypedText, KeepsPrintableLatin1Only)
{
    struct Case {
        const char *utf8, *bytes;
    };
    // Broken input costs only itself: a lone lead byte gives nothing, and a stray continuation
    // byte is skipped without taking the z after it.
    for (Case c : {Case{"abc", "abc"}, Case{"\xC3\xA9", "\xE9"}, Case{"\xC2\xA0", "\xA0"},
                   Case{"\xE2\x82\xAC", ""}, Case{"\xF0\x9F\x98\x80x", "x"}, Case{"\xC2\x85", ""},
                   Case{"\n\r\x7f", ""}, Case{"\xC3", ""}, Case{"\x80z", "z"}}) {
        EXPECT_EQ(latin1FromUtf8(c.utf8), c.bytes) << c.utf8;
    }
}

} // namespace
