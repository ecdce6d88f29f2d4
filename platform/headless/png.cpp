// SPDX-License-Identifier: GPL-3.0-or-later
// The picture as a PNG file, written without a compression library: the
// image data go into stored (uncompressed) deflate blocks, so only the
// checksums need computing.
#include "platform/headless/headless.h"

#include <algorithm>
#include <array>

namespace
{

// Builds the complete PNG in memory and then writes it to disk in one call. The surface becomes
// packed RGB words, then filtered rows, then a zlib stream, and the chunk writer frames each part
// with its length and checksum. The helpers append to byte vectors, so the order of the calls is
// the order of the bytes in the file.
constexpr int width = screenWidth;
constexpr int height = screenHeight;

// Each entry is the CRC remainder of one byte value, worked out bit by bit. For n = 128, seven
// shifts give 1 and the eighth gives 0xedb88320.
std::array<uint32_t, 256> crcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

uint32_t crc32(const std::vector<uint8_t> &bytes, size_t from)
{
    static const std::array<uint32_t, 256> table = crcTable();
    uint32_t c = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i)
        c = table[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

uint32_t adler32(const std::vector<uint8_t> &bytes)
{
    // Starting a at 1 makes empty data sum to 1. Bytes 1, 2 give a = 4 and b = 6, so 0x00060004.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putBigEndian(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void putChunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data)
{
    // The length counts the data alone, while the CRC also covers the four type letters, hence
    // typeAt is taken after the length.
    putBigEndian(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out, typeAt));
}

// Each row is filter byte 0 (none) followed by its RGB bytes.
std::vector<uint8_t> rawRows(const std::vector<uint32_t> &rgb)
{
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t value = rgb[y * width + x];
            raw.push_back(uint8_t(value >> 16));
            raw.push_back(uint8_t(value >> 8));
            raw.push_back(uint8_t(value));
        }
    }
    return raw;
}

std::vector<uint8_t> storedZlib(const std::vector<uint8_t> &raw)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // The body runs at least once, so empty input still yields a final block. A 640 x 480 picture
    // has 922080 bytes: 14 full blocks and a last one of 4590.
    do {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        // A stored block repeats its length as a complement, low byte first like the length
        // itself.
        out.push_back(uint8_t(~length));
        out.push_back(uint8_t(~length >> 8));
        out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + length));
        at += length;
    } while (at < raw.size());
    putBigEndian(out, adler32(raw));
    return out;
}

} // namespace

bool headlessWritePng(const std::string &path)
{
    std::vector<uint32_t> rgb(size_t(width) * height);
    surfaceToRgb(rgb.data());

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", storedZlib(rawRows(rgb)));
    putChunk(png, "IEND", {});

    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports a failed flush.
    return std::fclose(file) == 0 && written;
}
