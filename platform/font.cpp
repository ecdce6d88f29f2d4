// SPDX-License-Identifier: GPL-3.0-or-later
// The small stroked font: our own vector glyphs for the printable characters
// 32..126, loaded from STROKE.FNT and drawn as 1-pixel polylines.
//
// The file is plain text; its lines are
//   # a comment             (also blank lines: both are skipped)
//   KORVELIN-STROKE-FONT 1  (the first line that is not skipped)
//   height H                (the cell height in units, 1..32)
//   C A | x,y x,y ... | x,y ...
// one line per character: its code C (32..126, each exactly once), its
// advance A in units (0..32), then its strokes, each opened by "|" and
// holding one or more points "x,y" joined by lines in order; a stroke of one
// point is a dot. Every point lies in the glyph's cell: 0 <= x < A and
// 0 <= y < H, which is what keeps every drawn pixel inside the text's
// measured box. At most 16 strokes a glyph and 32 points a stroke.
//
// At size 4 a unit is a pixel. A scaled point is placed at the pixel under the
// scaled middle of its unit, floor((2u + 1) * mult / (2 * div)), and a text
// measures ceil(units * mult / div): the last unit's middle always falls
// inside that measure, at every scale.
#include "platform/font.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/pacing.h"
#include "platform/state.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

constexpr int maxHeight = 32;
constexpr int maxAdvance = 32;
constexpr int maxStrokes = 16;
constexpr int maxPoints = 32;
constexpr size_t maxFileBytes = 256 * 1024;
constexpr size_t maxLineBytes = 2048;
// SetUserCharSize factors beyond this would only overflow the arithmetic.
constexpr int maxScaleFactor = 1000;

// ---- Loading -------------------------------------------------------------

// A cursor over one line of the file; every read checks its bounds.
struct LineReader {
    const std::string &text;
    size_t at = 0;

    void skipBlanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }
    bool atEnd()
    {
        skipBlanks();
        return at >= text.size();
    }
    bool peek(char c)
    {
        skipBlanks();
        return at < text.size() && text[at] == c;
    }
    // A decimal number of at most four digits, no sign.
    bool number(int &value)
    {
        skipBlanks();
        size_t start = at;
        value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 4) {
            value = value * 10 + (text[at] - '0');
            ++at;
        }
        if (at == start) return false;
        return at >= text.size() || text[at] < '0' || text[at] > '9';
    }
    bool word(const char *expected)
    {
        skipBlanks();
        for (const char *c = expected; *c != '\0'; ++c, ++at)
            if (at >= text.size() || text[at] != *c) return false;
        return true;
    }
};

bool parsePoint(LineReader &reader, int advance, int height, GlyphPoint &point)
{
    if (!reader.number(point.x)) return false;
    if (reader.at >= reader.text.size() || reader.text[reader.at] != ',') return false;
    ++reader.at;
    if (reader.at < reader.text.size() && reader.text[reader.at] == ' ') return false;
    if (!reader.number(point.y)) return false;
    return point.x < advance && point.y < height;
}

bool parseGlyph(const std::string &line, StrokeFont &into, std::array<bool, glyphCount> &seen)
{
    LineReader reader{line};
    int code = 0, advance = 0;
    if (!reader.number(code) || code < firstGlyphCode || code > lastGlyphCode) return false;
    if (!reader.number(advance) || advance > maxAdvance) return false;
    if (seen[code - firstGlyphCode]) return false;
    seen[code - firstGlyphCode] = true;
    Glyph &glyph = into.glyphs[code - firstGlyphCode];
    glyph.advance = advance;
    while (!reader.atEnd()) {
        if (!reader.peek('|') || glyph.strokes.size() >= maxStrokes) return false;
        ++reader.at;
        std::vector<GlyphPoint> stroke;
        while (!reader.atEnd() && !reader.peek('|')) {
            GlyphPoint point{};
            if (stroke.size() >= maxPoints || !parsePoint(reader, advance, into.height, point))
                return false;
            stroke.push_back(point);
        }
        if (stroke.empty()) return false;
        glyph.strokes.push_back(std::move(stroke));
    }
    return true;
}

bool readWholeFile(const std::string &path, std::string &text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.clear();
    char chunk[4096];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(file.gcount()));
        if (text.size() > maxFileBytes) return false;
    }
    return !file.bad();
}

// Splits on LF, dropping a CR before it; false for a line beyond the limit.
bool splitLines(const std::string &text, std::vector<std::string> &lines)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > maxLineBytes) return false;
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

bool skipped(const std::string &line)
{
    LineReader reader{line};
    return reader.atEnd() || reader.peek('#');
}

bool parseFont(const std::string &text, StrokeFont &into)
{
    std::vector<std::string> lines;
    if (!splitLines(text, lines)) return false;
    std::array<bool, glyphCount> seen{};
    int header = 0; // lines of the header read so far
    for (const std::string &line : lines) {
        if (skipped(line)) continue;
        LineReader reader{line};
        if (header == 0) {
            int version = 0;
            if (!reader.word("KORVELIN-STROKE-FONT") || !reader.number(version) || version != 1 ||
                !reader.atEnd())
                return false;
            header = 1;
        } else if (header == 1) {
            if (!reader.word("height") || !reader.number(into.height) || !reader.atEnd())
                return false;
            if (into.height < 1 || into.height > maxHeight) return false;
            header = 2;
        } else if (!parseGlyph(line, into, seen)) {
            return false;
        }
    }
    for (bool present : seen)
        if (!present) return false;
    return header == 2;
}

// ---- Measuring and drawing -----------------------------------------------

bool printable(unsigned char c)
{
    return c >= firstGlyphCode && c <= lastGlyphCode;
}

// A character outside the font advances like a blank and draws nothing.
const Glyph &glyphOf(unsigned char c)
{
    return strokeFont.glyphs[(printable(c) ? c : ' ') - firstGlyphCode];
}

int64_t unitsWide(const std::string &text)
{
    int64_t units = 0;
    for (unsigned char c : text)
        units += glyphOf(c).advance;
    return units;
}

int64_t scaledMeasure(int64_t units, int mult, int div)
{
    return (units * mult + div - 1) / div;
}

int scaledPoint(int64_t unit, int mult, int div)
{
    return static_cast<int>(((2 * unit + 1) * mult) / (2 * static_cast<int64_t>(div)));
}

// A dot grows with the scale, a quarter of a unit each way, so that the dots
// of i, j and the stops stay visible in large text; it never leaves its unit.
void drawDot(int px, int py, int colour)
{
    int halfX = textStyle.multX / (4 * textStyle.divX),
        halfY = textStyle.multY / (4 * textStyle.divY);
    for (int dy = -halfY; dy <= halfY; ++dy)
        drawSolidLine(px - halfX, py + dy, px + halfX, py + dy, colour);
}

void drawGlyph(int x, int y, int64_t pen, const Glyph &glyph, int colour)
{
    for (const std::vector<GlyphPoint> &stroke : glyph.strokes) {
        int lastX = 0, lastY = 0;
        for (size_t i = 0; i < stroke.size(); ++i) {
            int px = x + scaledPoint(pen + stroke[i].x, textStyle.multX, textStyle.divX);
            int py = y + scaledPoint(stroke[i].y, textStyle.multY, textStyle.divY);
            if (stroke.size() == 1)
                drawDot(px, py, colour);
            else if (i > 0)
                drawSolidLine(lastX, lastY, px, py, colour);
            lastX = px;
            lastY = py;
        }
    }
}

} // namespace

bool loadStrokeFont(const std::string &path)
{
    std::string text;
    if (!readWholeFile(path, text)) return false;
    StrokeFont loaded;
    if (!parseFont(text, loaded)) return false;
    loaded.loaded = true;
    strokeFont = std::move(loaded);
    return true;
}

void resetTextStyle()
{
    textStyle = TextStyle{};
}

// Only the small stroked font exists and only horizontal text is used, so
// font and direction change nothing.
void SetTextStyle(int, int, int size)
{
    size = size < 1 ? 1 : (size > 10 ? 10 : size);
    textStyle = TextStyle{size, size, 4, size, 4};
}

// Factors outside 1..1000 are refused: a zero divisor has no meaning.
void SetUserCharSize(int multX, int divX, int multY, int divY)
{
    for (int factor : {multX, divX, multY, divY})
        if (factor < 1 || factor > maxScaleFactor) return;
    textStyle = TextStyle{0, multX, divX, multY, divY};
}

int textCharSize()
{
    return textStyle.size;
}

int TextWidth(const std::string &text)
{
    if (!strokeFont.loaded) return 0;
    return static_cast<int>(scaledMeasure(unitsWide(text), textStyle.multX, textStyle.divX));
}

int TextHeight(const std::string &)
{
    if (!strokeFont.loaded) return 0;
    return static_cast<int>(scaledMeasure(strokeFont.height, textStyle.multY, textStyle.divY));
}

void OutTextXY(int x, int y, const std::string &text)
{
    if (strokeFont.loaded) {
        int colour = GetColor();
        int64_t pen = 0;
        for (unsigned char c : text) {
            const Glyph &glyph = glyphOf(c);
            if (printable(c)) drawGlyph(x, y, pen, glyph, colour);
            pen += glyph.advance;
        }
        surface.changes += 1;
        pacingPictureChanged();
    }
    backendTextDrawn(x, y, GetColor(), textCharSize(), text);
}
