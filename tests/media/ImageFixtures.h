// Small image files built byte by byte for the reader tests, and the fixture
// the reader tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/ImageBuffer.h"
#include "support/CapturingReporter.h"
#include "support/TempDir.h"

namespace imagetest {

// Sets the process-wide pixel limit for one test and restores it afterwards.
class PixelLimitScope {
public:
    explicit PixelLimitScope(int64_t pixels) : previous_(ImageBuffer::SetPixelLimit(pixels)) {}
    ~PixelLimitScope() { ImageBuffer::SetPixelLimit(previous_); }
    PixelLimitScope(const PixelLimitScope&) = delete;
    PixelLimitScope& operator=(const PixelLimitScope&) = delete;

private:
    int64_t previous_;
};

using Bytes = std::string;

inline void Put8(Bytes& b, unsigned v) { b.push_back(char(uint8_t(v))); }
inline void Put16(Bytes& b, unsigned v) {
    Put8(b, v);
    Put8(b, v >> 8);
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}
inline void Put16Be(Bytes& b, unsigned v) {
    Put8(b, v >> 8);
    Put8(b, v);
}
inline void Put32Be(Bytes& b, uint32_t v) {
    Put16Be(b, v >> 16);
    Put16Be(b, v);
}

// A BMP file: file header, 40-byte information header, colour table (blue, green,
// red, 0 per entry) and the rows as given (already padded by the caller).
struct Bmp {
    int32_t width = 1;
    int32_t height = 1;
    int bitCount = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    Bytes bits;

    Bytes Build() const {
        Bytes out;
        const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
        Put8(out, 'B');
        Put8(out, 'M');
        Put32(out, offset + uint32_t(bits.size()));
        Put32(out, 0);
        Put32(out, offset);
        Put32(out, 40);
        Put32(out, uint32_t(width));
        Put32(out, uint32_t(height));
        Put16(out, 1);
        Put16(out, unsigned(bitCount));
        Put32(out, compression);
        Put32(out, imageSize);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, coloursUsed);
        Put32(out, 0);
        for (uint32_t c : palette) {
            Put8(out, c & 0xFF);
            Put8(out, (c >> 8) & 0xFF);
            Put8(out, (c >> 16) & 0xFF);
            Put8(out, 0);
        }
        return out + bits;
    }
};

// LZW codes for GIF image data: every pixel is sent as a literal, with a clear code
// whenever the decoder's table would make the codes one bit wider.
inline Bytes GifLzw(int minimum, const std::vector<int>& pixels) {
    const int clear = 1 << minimum;
    const int size = minimum + 1;
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    auto emit = [&](int code) {
        acc |= uint32_t(code) << bits;
        bits += size;
        while (bits >= 8) {
            data.push_back(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    emit(clear);
    bool first = true;
    int next = clear + 2;
    for (int p : pixels) {
        if (!first && next + 1 >= (1 << size)) {
            emit(clear);
            first = true;
            next = clear + 2;
        }
        emit(p);
        if (!first) ++next;
        first = false;
    }
    emit(clear + 1);
    if (bits > 0) data.push_back(char(acc & 0xFF));
    Bytes out;
    Put8(out, unsigned(minimum));
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        Put8(out, unsigned(n));
        out += data.substr(i, n);
    }
    Put8(out, 0);
    return out;
}

struct GifFrame {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<int> pixels;      // top row first
    bool interlace = false;
    int transparent = -1;
    int delay = 0;
    int disposal = 0;
    bool control = false;         // write a graphic control extension
    std::vector<uint32_t> local;  // local colour table (0xRRGGBB), power of two
};

inline int TableBits(size_t n) {
    int b = 0;
    while ((2u << b) < n) ++b;
    return b;
}

// A GIF file with a global table (power-of-two size) and the frames; the trailer is
// left out with trailer false.
inline Bytes Gif(int width, int height, const std::vector<uint32_t>& global,
                 const std::vector<GifFrame>& frames, bool trailer = true,
                 const char* version = "89a", int background = 0) {
    Bytes out = std::string("GIF") + version;
    Put16(out, unsigned(width));
    Put16(out, unsigned(height));
    Put8(out, global.empty() ? 0 : unsigned(0x80 | TableBits(global.size())));
    Put8(out, unsigned(background));
    Put8(out, 0);
    for (uint32_t c : global) {
        Put8(out, c >> 16);
        Put8(out, c >> 8);
        Put8(out, c);
    }
    for (const GifFrame& f : frames) {
        if (f.control) {
            Put8(out, '!');
            Put8(out, 0xF9);
            Put8(out, 4);
            Put8(out, unsigned((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
            Put16(out, unsigned(f.delay));
            Put8(out, unsigned(f.transparent >= 0 ? f.transparent : 0));
            Put8(out, 0);
        }
        Put8(out, ',');
        Put16(out, unsigned(f.left));
        Put16(out, unsigned(f.top));
        Put16(out, unsigned(f.width));
        Put16(out, unsigned(f.height));
        unsigned packed = f.interlace ? 0x40 : 0;
        if (!f.local.empty()) packed |= 0x80 | unsigned(TableBits(f.local.size()));
        Put8(out, packed);
        for (uint32_t c : f.local) {
            Put8(out, c >> 16);
            Put8(out, c >> 8);
            Put8(out, c);
        }
        // Pixels in file order: interlaced images store their passes.
        std::vector<int> ordered;
        if (f.interlace) {
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass])
                    ordered.insert(ordered.end(), f.pixels.begin() + y * f.width,
                                   f.pixels.begin() + (y + 1) * f.width);
        } else {
            ordered = f.pixels;
        }
        const size_t colours = f.local.empty() ? global.size() : f.local.size();
        out += GifLzw(std::max(2, TableBits(colours) + 1), ordered);
    }
    if (trailer) Put8(out, ';');
    return out;
}

// A Targa header of 18 bytes.
inline Bytes TargaHeader(int type, int mapType, int mapFirst, int mapLength, int mapBits,
                         int width, int height, int pixelBits, int descriptor) {
    Bytes out;
    Put8(out, 0);
    Put8(out, unsigned(mapType));
    Put8(out, unsigned(type));
    Put16(out, unsigned(mapFirst));
    Put16(out, unsigned(mapLength));
    Put8(out, unsigned(mapBits));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, unsigned(width));
    Put16(out, unsigned(height));
    Put8(out, unsigned(pixelBits));
    Put8(out, unsigned(descriptor));
    return out;
}

// A test with a private folder to write image files into and a reporter that
// keeps what the readers report.
class ReaderTest : public ::testing::Test {
protected:
    // Writes the bytes as the file `name` in the folder; its path.
    std::string Write(const std::string& name, const Bytes& bytes) {
        WriteFile(dir / name, bytes);
        return dir / name;
    }
    TempDir dir;
    testsupport::CapturingReporter reporter;
};

}  // namespace imagetest
