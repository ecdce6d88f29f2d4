// SPDX-License-Identifier: GPL-3.0-or-later
// A hall-of-fame file through showHallOfFame and enterHallOfFame: the table
// shown, and the file rewritten when a player enters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/halloffame.h"
#include "game/hall.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "tests/fuzz/fuzz_support.h"

namespace
{

const char *const hallFile = "HALL2.SCR";

struct Entrant {
    const char *name;
    int16_t score;
};
// BOB beats any entry but one of 32767; ALICE is then compared with the
// table BOB left.
const Entrant entrants[3] = {{"", 0}, {"BOB", 32767}, {"ALICE", 500}};

void setUpGame()
{
    setUpScreen();
    gameState.playerCount = 2;
    gameState.currentPlayer = 1;
    for (int p = 1; p <= 2; p++) {
        players[p].name = entrants[p].name;
        players[p].score = entrants[p].score;
        players[p].hintUsed = false;
    }
    // The table goes when its button's hot key is pressed.
    headlessOnRead = [](ReadKind kind) {
        if (kind == ReadKind::keyboard && input.keys.empty()) headlessPushKey('F');
    };
}

std::vector<std::string> shownRows()
{
    std::vector<std::string> rows;
    for (const HeadlessText &t : headlessTexts())
        if ((t.x == 40 || t.x == 188) && t.y >= 121 && t.y <= 297) rows.push_back(t.text);
    return rows;
}

void checkShownTable()
{
    std::vector<std::string> rows = shownRows();
    if (rows.size() != 24) finding("the table shows " + std::to_string(rows.size()) + " texts");
    for (size_t i = 0; i < rows.size(); i += 2) {
        // "NN. " and a name padded to 10; a date of up to 15, a blank, a score
        // of four to five digits, or of a sign and up to five digits.
        if (rows[i].size() != 14) finding("a name row of " + std::to_string(rows[i].size()));
        if (rows[i + 1].size() < 5 || rows[i + 1].size() > 22)
            finding("a date and score row of " + std::to_string(rows[i + 1].size()));
    }
}

bool announced(const char *name)
{
    for (const HeadlessText &t : headlessTexts())
        if (t.text == std::string(name) + " Just Entered") return true;
    return false;
}

bool isScoreText(const std::string &line)
{
    if (line.empty()) return false;
    size_t digits = line.size() - (line[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 5) return false;
    for (size_t i = line.size() - digits; i < line.size(); i++)
        if (line[i] < '0' || line[i] > '9') return false;
    long value = std::stol(line);
    bool leadingZero = line[line.size() - digits] == '0' && digits > 1;
    return !leadingZero && value >= -32768 && value <= 32767 && line != "-0";
}

// Twelve entries of name, date and score, CR LF after each line, highest
// score first, every entrant who was announced among them.
void checkRewrittenTable(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) finding("the rewritten file ends without CR LF");
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() != 36) finding("the rewritten file has " + std::to_string(lines.size()));
    long previous = 32767;
    std::vector<std::string> names;
    for (int i = 0; i < 12; i++) {
        const std::string &name = lines[3 * i], &date = lines[3 * i + 1], &score = lines[3 * i + 2];
        if (name.size() > 10 || date.size() > 15) finding("a name or date too long in the file");
        if (!isScoreText(score)) finding("a score line \"" + score + "\" in the rewritten file");
        long value = std::stol(score);
        if (value > previous) finding("the rewritten table is not sorted");
        previous = value;
        for (int p = 1; p <= 2; p++)
            if (name == entrants[p].name && value == entrants[p].score) names.push_back(name);
    }
    for (int p = 1; p <= 2; p++) {
        bool listed = false;
        for (const std::string &n : names)
            listed |= n == entrants[p].name;
        if (announced(entrants[p].name) && !listed)
            finding(std::string(entrants[p].name) + " was announced but is not in the file");
    }
}

void showHall()
{
    showHallOfFame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);

    resetMachine();
    setUpGame();
    putDataFile(hallFile, data, size);
    int status = runReader(showHall);
    if (status == readerReturned)
        checkShownTable();
    else if (status != 106)
        finding("showing a readable table ended the program with " + std::to_string(status));
    if (dataFileBytes(hallFile) != input) finding("showing the table changed the file");

    resetMachine();
    setUpGame();
    status = runReader(enterHallOfFame);
    if (otherFilesInFolder(hallFile) != 0) finding("a file was left beside the table");
    bool entered = announced("BOB") || announced("ALICE");
    if (status != readerReturned) {
        if (status != 106)
            finding("entering a readable table ended the program with " + std::to_string(status));
        if (entered) finding("an entry was announced before the table was read whole");
    }
    std::string after = dataFileBytes(hallFile);
    if (!entered) {
        if (after != input) finding("the file changed though nobody entered");
        return 0;
    }
    checkRewrittenTable(after);
    // What the program wrote, it reads back.
    resetMachine();
    setUpGame();
    status = runReader(showHall);
    if (status != readerReturned)
        finding("the rewritten table ended the program with " + std::to_string(status));
    checkShownTable();
    return 0;
}
