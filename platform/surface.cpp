// SPDX-License-Identifier: GPL-3.0-or-later
// The indexed 640 x 480 picture and the classic drawing operations on it.
// Every operation clips at the screen edges, counts one change and tells the
// pacing once, however many pixels it touched.
#include "platform/backend.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/pacing.h"
#include "platform/state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Where palette entries 6 and 8-15 look by default: the EGA layout the VGA keeps.
constexpr uint8_t defaultEntryRegister[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                              56, 57, 58, 59, 60, 61, 62, 63};

// One dot of a dotted line every four steps along it, two on and two off,
// counted from the line's first point so that a redraw hits the same pixels.
constexpr int dotPeriod = 4;
constexpr int dotsOn = 2;

// The light back-slash hatching: a two-pixel diagonal every eight pixels,
// aligned to the screen so that neighbouring bars join seamlessly.
bool hatchBitSet(int x, int y)
{
    return ((x - y) & 7) < 2;
}

// Each block saved by GetImage starts with its width and height, 16 bits each,
// low byte first.
constexpr unsigned imageHeaderSize = 4;
constexpr int maxImageSide = 65535;

bool onScreen(int x, int y)
{
    return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight;
}

void plot(int x, int y, int colour)
{
    if (onScreen(x, y)) surface.pixels[y][x] = static_cast<uint8_t>(colour & 15);
}

void pictureChanged()
{
    surface.changes += 1;
    pacingPictureChanged();
}

// A point of a styled line: three pixels across the line when thick, spread
// across the line's minor axis.
void plotStyled(int x, int y, bool steep)
{
    if (drawState.thickness != thickWidth) {
        plot(x, y, drawState.colour);
        return;
    }
    for (int d = -1; d <= 1; ++d) {
        if (steep)
            plot(x + d, y, drawState.colour);
        else
            plot(x, y + d, drawState.colour);
    }
}

// Bresenham from (x1, y1) to (x2, y2), both ends included; visit(x, y, step).
template <typename Visit> void walkLine(int x1, int y1, int x2, int y2, Visit visit)
{
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (int step = 0;; ++step) {
        visit(x1, y1, step);
        if (x1 == x2 && y1 == y2) break;
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

void drawStyledLine(int x1, int y1, int x2, int y2)
{
    bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    bool dotted = drawState.lineStyle == dottedLine;
    walkLine(x1, y1, x2, y2, [&](int x, int y, int step) {
        if (!dotted || step % dotPeriod < dotsOn) plotStyled(x, y, steep);
    });
}

int fillColourAt(int x, int y)
{
    switch (drawState.fillPattern) {
    case emptyFill: return 0;
    case ltBkSlashFill: return hatchBitSet(x, y) ? drawState.fillColour : 0;
    default: return drawState.fillColour;
    }
}

// A block's corners in order, its sides, and whether the header can hold them.
struct Block {
    int left, top, width, height;
};

Block blockOf(int x1, int y1, int x2, int y2)
{
    int left = std::min(x1, x2), top = std::min(y1, y2);
    long width = static_cast<long>(std::max(x1, x2)) - left + 1;
    long height = static_cast<long>(std::max(y1, y2)) - top + 1;
    if (width > maxImageSide || height > maxImageSide) return {left, top, 0, 0};
    return {left, top, static_cast<int>(width), static_cast<int>(height)};
}

void resetDrawState()
{
    drawState = DrawState{};
}

} // namespace

void drawSolidLine(int x1, int y1, int x2, int y2, int colour)
{
    walkLine(x1, y1, x2, y2, [&](int x, int y, int) { plot(x, y, colour); });
}

// Register n holds the EGA colour of its bits rgbRGB: the upper-case bits
// give two thirds of full strength, the lower-case ones one third.
void surfaceReset()
{
    std::memset(surface.pixels, 0, sizeof surface.pixels);
    for (int n = 0; n < 64; ++n) {
        surface.registers[n][0] = static_cast<uint8_t>(((n >> 2) & 1) * 42 + ((n >> 5) & 1) * 21);
        surface.registers[n][1] = static_cast<uint8_t>(((n >> 1) & 1) * 42 + ((n >> 4) & 1) * 21);
        surface.registers[n][2] = static_cast<uint8_t>((n & 1) * 42 + ((n >> 3) & 1) * 21);
    }
    std::memcpy(surface.entryRegister, defaultEntryRegister, sizeof surface.entryRegister);
    surface.changes += 1;
}

void surfaceEntryColours(uint32_t entryRgb[16])
{
    for (int entry = 0; entry < 16; ++entry) {
        const uint8_t *rgb = surface.registers[surface.entryRegister[entry] & 63];
        uint32_t value = 0;
        for (int c = 0; c < 3; ++c) {
            unsigned v = rgb[c] & 63;
            value = (value << 8) | ((v << 2) | (v >> 4));
        }
        entryRgb[entry] = value;
    }
}

void surfaceToRgb(uint32_t *out)
{
    uint32_t entryRgb[16];
    surfaceEntryColours(entryRgb);
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            *out++ = entryRgb[surface.pixels[y][x] & 15];
}

// The font is loaded before the display opens, so that a wrong directory
// typed at the driver prompt never flashes a window open and shut.
void InitGraph(const std::string &driverDirectory)
{
    graphStarted = false;
    if (!loadStrokeFont(driverDirectory + strokeFontFileName)) {
        graphResult = grFileNotFound;
        return;
    }
    if (!backendOpenDisplay()) {
        graphResult = grNotDetected;
        return;
    }
    surfaceReset();
    resetDrawState();
    resetTextStyle();
    graphResult = grOk;
    graphStarted = true;
    pacingPictureChanged();
}

int GraphResult()
{
    return graphResult;
}

void CloseGraph()
{
    if (!graphStarted) return;
    graphStarted = false;
    backendCloseDisplay();
}

bool graphicsStarted()
{
    return graphStarted;
}

void ClearViewPort()
{
    std::memset(surface.pixels, 0, sizeof surface.pixels);
    drawState.x = 0;
    drawState.y = 0;
    pictureChanged();
}

void SetColor(int colour)
{
    drawState.colour = colour & 15;
}

int GetColor()
{
    return drawState.colour;
}

void SetLineStyle(int style, unsigned, int thickness)
{
    drawState.lineStyle = style == dottedLine ? dottedLine : solidLine;
    drawState.thickness = thickness == thickWidth ? thickWidth : normWidth;
}

void MoveTo(int x, int y)
{
    drawState.x = x;
    drawState.y = y;
}

void LineTo(int x, int y)
{
    drawStyledLine(drawState.x, drawState.y, x, y);
    drawState.x = x;
    drawState.y = y;
    pictureChanged();
}

void LineRel(int dx, int dy)
{
    LineTo(drawState.x + dx, drawState.y + dy);
}

void Line(int x1, int y1, int x2, int y2)
{
    drawStyledLine(x1, y1, x2, y2);
    pictureChanged();
}

void Rectangle(int x1, int y1, int x2, int y2)
{
    drawStyledLine(x1, y1, x2, y1);
    drawStyledLine(x2, y1, x2, y2);
    drawStyledLine(x2, y2, x1, y2);
    drawStyledLine(x1, y2, x1, y1);
    pictureChanged();
}

void SetFillStyle(int pattern, int colour)
{
    drawState.fillPattern =
        (pattern == emptyFill || pattern == ltBkSlashFill) ? pattern : solidFill;
    drawState.fillColour = colour & 15;
}

void Bar(int x1, int y1, int x2, int y2)
{
    int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), screenWidth - 1);
    int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), screenHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            surface.pixels[y][x] = static_cast<uint8_t>(fillColourAt(x, y));
    pictureChanged();
}

void PutPixel(int x, int y, int colour)
{
    plot(x, y, colour);
    pictureChanged();
}

int GetPixel(int x, int y)
{
    return onScreen(x, y) ? surface.pixels[y][x] : 0;
}

unsigned ImageSize(int x1, int y1, int x2, int y2)
{
    Block block = blockOf(x1, y1, x2, y2);
    if (block.width == 0) return 0;
    return imageHeaderSize +
           static_cast<unsigned>(block.width) * static_cast<unsigned>(block.height);
}

void GetImage(int x1, int y1, int x2, int y2, void *buffer)
{
    Block block = blockOf(x1, y1, x2, y2);
    if (buffer == nullptr || block.width == 0) return;
    auto *bytes = static_cast<uint8_t *>(buffer);
    bytes[0] = static_cast<uint8_t>(block.width & 0xFF);
    bytes[1] = static_cast<uint8_t>(block.width >> 8);
    bytes[2] = static_cast<uint8_t>(block.height & 0xFF);
    bytes[3] = static_cast<uint8_t>(block.height >> 8);
    uint8_t *out = bytes + imageHeaderSize;
    for (int row = 0; row < block.height; ++row)
        for (int column = 0; column < block.width; ++column)
            *out++ = static_cast<uint8_t>(GetPixel(block.left + column, block.top + row));
}

void PutImage(int x, int y, const void *buffer, int)
{
    if (buffer == nullptr) return;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    int width = bytes[0] | (bytes[1] << 8);
    int height = bytes[2] | (bytes[3] << 8);
    const uint8_t *in = bytes + imageHeaderSize;
    long firstColumn = std::max(0L, -static_cast<long>(x));
    long lastColumn = std::min(static_cast<long>(width), static_cast<long>(screenWidth) - x);
    long firstRow = std::max(0L, -static_cast<long>(y));
    long lastRow = std::min(static_cast<long>(height), static_cast<long>(screenHeight) - y);
    for (long row = firstRow; row < lastRow; ++row) {
        const uint8_t *source = in + static_cast<size_t>(row) * width;
        for (long column = firstColumn; column < lastColumn; ++column)
            surface.pixels[y + row][x + column] = source[column] & 15;
    }
    pictureChanged();
}

void SetRGBPalette(int colourRegister, int red, int green, int blue)
{
    if (colourRegister < 0 || colourRegister > 63) return;
    surface.registers[colourRegister][0] = static_cast<uint8_t>(std::clamp(red, 0, 63));
    surface.registers[colourRegister][1] = static_cast<uint8_t>(std::clamp(green, 0, 63));
    surface.registers[colourRegister][2] = static_cast<uint8_t>(std::clamp(blue, 0, 63));
    surface.changes += 1;
    backendRegisterWritten(colourRegister);
    pacingPictureChanged();
}

void surfaceChangedBands(const uint8_t *shown, std::vector<PictureRect> &bands, size_t mostBands)
{
    constexpr int width = screenWidth, height = screenHeight;
    bands.clear();
    bool open = false;
    PictureRect band;
    for (int y = 0; y < height; ++y) {
        const uint8_t *now = surface.pixels[y];
        const uint8_t *was = shown + static_cast<size_t>(y) * width;
        if (std::memcmp(now, was, width) == 0) {
            if (open) bands.push_back(band);
            open = false;
            continue;
        }
        int x0 = 0, x1 = width;
        while (now[x0] == was[x0])
            ++x0;
        while (now[x1 - 1] == was[x1 - 1])
            --x1;
        if (!open) {
            band = PictureRect{x0, y, x1, y + 1};
            open = true;
        } else {
            band.x0 = std::min(band.x0, x0);
            band.x1 = std::max(band.x1, x1);
            band.y1 = y + 1;
        }
    }
    if (open) bands.push_back(band);
    if (bands.size() > mostBands) {
        PictureRect all = bands.front();
        for (const PictureRect &b : bands) {
            all.x0 = std::min(all.x0, b.x0);
            all.x1 = std::max(all.x1, b.x1);
            all.y1 = b.y1;
        }
        bands.assign(1, all);
    }
}
