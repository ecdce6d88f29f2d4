// SPDX-License-Identifier: GPL-3.0-or-later
// The one text-file object through which every data file is read and
// written, and the failure numbers that stop the program. The file system's
// part (opening, the replacement of a written file, links) is the
// platform's; the reading of lines and numbers, the exit statuses and the
// line on the terminal are the program's.
#include "base/datafiles.h"

#include <cstdio>
#include <string>

#include "base/text.h"
#include "platform/files.h"
#include "platform/system.h"

namespace
{

// The program's own failure numbers, after the PC ones of the file calls.
constexpr int notOpenForInput = 104;
constexpr int notOpenForOutput = 105;
constexpr int invalidNumber = 106;

constexpr int longestLine = 255;

void forget(TextFile &file)
{
    file.opened = OpenFile{};
    file.open = false;
}

// Drops whatever is still open, so that one user's mistake does not leak
// into the next file.
void abandon(TextFile &file)
{
    fileClose(file.opened);
    forget(file);
}

std::string openResult(TextFile &file, int number)
{
    if (number != 0)
        forget(file);
    else
        file.open = true;
    return fileMessage(number);
}

bool isLineEnd(int c)
{
    return c == '\n' || c == '\r';
}
bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}

void checkReadError(const TextFile &file)
{
    if (std::ferror(file.opened.stream)) fileFailure(file, diskReadError);
}

void requireInput(const TextFile &file)
{
    if (!file.open || file.writing) fileFailure(file, notOpenForInput);
}

} // namespace

std::string fileMessage(int number)
{
    switch (number) {
    case 0: return "OK";
    case fileNotFound: return "File ~N~O~T Found";
    case pathNotFound: return "Path ~N~O~T Found";
    case diskReadError: return "Disk Read Error";
    case 152: return "Drive ~N~O~T Ready";
    default: return "IO-Error Code: " + numberText(number);
    }
}

std::string openForReading(TextFile &file, const std::string &directory, const std::string &name)
{
    abandon(file);
    file.path = directory + name;
    file.writing = false;
    return openResult(file, fileOpenForReading(file.path, file.opened));
}

std::string openForWriting(TextFile &file, const std::string &directory, const std::string &name)
{
    abandon(file);
    file.path = directory + name;
    file.writing = true;
    return openResult(file, fileBeginReplace(file.path, file.opened));
}

std::string readLine(TextFile &file, int maxLength)
{
    requireInput(file);
    std::FILE *stream = file.opened.stream;
    if (maxLength < 0) maxLength = 0;
    if (maxLength > longestLine) maxLength = longestLine;
    std::string line;
    int c;
    while ((c = std::getc(stream)) != EOF && c != '\n') {
        if (c == '\r') {
            int next = std::getc(stream);
            if (next == '\n') break;
            if (next != EOF) std::ungetc(next, stream);
        }
        if (static_cast<int>(line.size()) < maxLength) line.push_back(static_cast<char>(c));
    }
    checkReadError(file);
    return line;
}

long readNumberLine(TextFile &file)
{
    requireInput(file);
    std::FILE *stream = file.opened.stream;
    int c = std::getc(stream);
    while (c != EOF && (isBlank(c) || isLineEnd(c)))
        c = std::getc(stream);
    checkReadError(file);
    if (c == EOF) return 0;

    std::string word;
    while (c != EOF && !isBlank(c) && !isLineEnd(c)) {
        // Longer than any number: not a decimal number whatever follows.
        if (word.size() <= longestLine) word.push_back(static_cast<char>(c));
        c = std::getc(stream);
    }
    while (c != EOF && c != '\n')
        c = std::getc(stream);
    checkReadError(file);

    bool ok = false;
    long value = textToNumber(word, &ok);
    if (!ok) fileFailure(file, invalidNumber);
    return value;
}

void writeLine(TextFile &file, const std::string &text)
{
    if (!file.open || !file.writing) fileFailure(file, notOpenForOutput);
    int failure = fileWrite(file.opened, text.data(), text.size());
    if (failure == 0) failure = fileWrite(file.opened, "\r\n", 2);
    if (failure != 0) fileFailure(file, failure);
}

void closeFile(TextFile &file)
{
    if (!file.open || !file.writing) {
        abandon(file);
        return;
    }
    int failure = fileFinishReplace(file.opened, file.path);
    if (failure != 0) fileFailure(file, failure);
    forget(file);
}

void fileFailure(const TextFile &file, int status)
{
    if (file.writing) fileDropTemporary(file.opened);
    const char *what = file.writing ? "cannot write" : "cannot read";
    if (status == invalidNumber) what = "found no decimal number in";
    std::fprintf(stderr, "korvelin: %s %s (exit status %d)\n", what, file.path.c_str(), status);
    exitProgram(status);
}
