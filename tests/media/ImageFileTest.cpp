#include "media/ImageFile.h"

#include "media/FileTypes.h"
#include "media/ImageBuffer.h"
#include "media/ImageFixtures.h"
#include "media/ImageReaders.h"
#include "support/CapturingReporter.h"
#include "support/JpegWriter.h"
#include "support/PeakMemory.h"
#include "support/Corpus.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <vector>

using namespace imagetest;
using testsupport::WriteJpeg;

namespace {

std::vector<int> Bytes0(const unsigned char* p, size_t n) { return std::vector<int>(p, p + n); }

std::vector<int> Row(const ImageBuffer& image, int y) {
    const unsigned char* p = image.pixels + size_t(y) * size_t(image.rowBytes);
    return std::vector<int>(p, p + image.rowBytes);
}

struct PngLayout {
    int width = 2, height = 2, colourType = PNG_COLOR_TYPE_RGB, bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;  // tRNS of a palette image
    bool greyKey = false;
    int greyKeyValue = 0;
    bool interlace = false;
    std::vector<unsigned char> rows;  // top row first, packed as PNG stores them
};

void WritePng(const std::string& path, const PngLayout& s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colourType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.alphas.empty())
        png_set_tRNS(png, info, s.alphas.data(), int(s.alphas.size()), nullptr);
    if (s.greyKey) {
        png_color_16 key{};
        key.gray = png_uint_16(s.greyKeyValue);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const size_t rowBytes = s.rows.size() / size_t(s.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y)
        rows.push_back(const_cast<png_bytep>(s.rows.data()) + size_t(y) * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

class ImageFileTest : public ReaderTest {
protected:
    void TearDown() override { SetImageLoadFlags(kImageDefaultLoadFlags); }
};

TEST_F(ImageFileTest, PngLayoutsArriveInTheirFormats) {
    const std::string path = dir / "p.png";
    PngLayout rgb;
    rgb.rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    WritePng(path, rgb);
    ImageBuffer image;
    ASSERT_EQ(ReadPngFile(path.c_str(), &image), 0);
    EXPECT_EQ(image.format, ImageBuffer::RGB24);
    // The file's first row is the image's last.
    EXPECT_EQ(Row(image, 1), (std::vector<int>{255, 0, 0, 0, 255, 0}));
    EXPECT_EQ(Row(image, 0), (std::vector<int>{0, 0, 255, 9, 9, 9}));
    image.FreeAll();

    PngLayout palette;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    palette.rows = {0x60, 0x90};  // 2-bit indices 1 2 / 2 1
    WritePng(path, palette);
    image.Init();
    ASSERT_EQ(ReadPngFile(path.c_str(), &image), 0);
    EXPECT_EQ(image.format, ImageBuffer::Index8);
    EXPECT_EQ(Row(image, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(Row(image, 0), (std::vector<int>{2, 1}));
    EXPECT_EQ(image.paletteCount, 3);
    EXPECT_EQ(image.hasTransparentColour, 0);
    image.FreeAll();

    // Several transparent entries: expanded to RGBA.
    palette.alphas = {0, 128};
    WritePng(path, palette);
    image.Init();
    ASSERT_EQ(ReadPngFile(path.c_str(), &image), 0);
    EXPECT_EQ(image.format, ImageBuffer::RGBA32);
    EXPECT_EQ(Row(image, 1), (std::vector<int>{4, 5, 6, 128, 7, 8, 9, 255}));
    image.FreeAll();

    // 16-bit grey comes down to 8 bits and stays grey; a grey key is recorded.
    PngLayout grey;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 16;
    grey.rows = {0x12, 0x34, 0xAB, 0xCD, 0, 0, 0xFF, 0xFF};
    grey.greyKey = true;
    grey.greyKeyValue = 0xABCD;
    grey.interlace = true;
    WritePng(path, grey);
    image.Init();
    ASSERT_EQ(ReadPngFile(path.c_str(), &image), 0);
    EXPECT_EQ(image.format, ImageBuffer::Grey8);
    EXPECT_EQ(image.isGray, 1);
    EXPECT_EQ(Row(image, 1), (std::vector<int>{0x12, 0xAB}));
    EXPECT_EQ(image.hasTransparentColour, 1);
    EXPECT_EQ(image.transparentIndex, 0xAB);
    image.FreeAll();

    PngLayout greyAlpha;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.width = 1;
    greyAlpha.height = 1;
    greyAlpha.rows = {50, 60};
    WritePng(path, greyAlpha);
    image.Init();
    ASSERT_EQ(ReadPngFile(path.c_str(), &image), 0);
    EXPECT_EQ(image.format, ImageBuffer::GreyAlpha16);
    image.FreeAll();
}

TEST_F(ImageFileTest, JpegGreyAndColour) {
    const std::string path = dir / "p.jpg";
    WriteJpeg(path, 8, 8, 1, std::vector<unsigned char>(64, 200));
    ImageBuffer image;
    ASSERT_EQ(ReadJpegFile(&image, path.c_str()), 1);
    EXPECT_EQ(image.format, ImageBuffer::Grey8);
    EXPECT_NEAR(image.pixels[0], 200, 2);
    image.FreeAll();

    // Top half red, bottom half blue: the image's row 0 is the bottom (blue).
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            rgb.push_back(y < 8 ? 255 : 0);
            rgb.push_back(0);
            rgb.push_back(y < 8 ? 0 : 255);
        }
    WriteJpeg(path, 16, 16, 3, rgb);
    image.Init();
    ASSERT_EQ(ReadJpegFile(&image, path.c_str()), 1);
    EXPECT_EQ(image.format, ImageBuffer::RGB24);
    EXPECT_LT(image.pixels[0], 30);
    EXPECT_GT(image.pixels[2], 220);
    const unsigned char* top = image.pixels + size_t(15) * size_t(image.rowBytes);
    EXPECT_GT(top[0], 220);
    EXPECT_LT(top[2], 30);
    image.FreeAll();
}

TEST_F(ImageFileTest, PngAndJpegDecoderErrorsFailCleanly) {
    PngLayout rgb;
    rgb.width = 20;
    rgb.height = 20;
    rgb.rows.assign(20 * 20 * 3, 77);
    WritePng(dir / "good.png", rgb);
    WriteJpeg(dir / "good.jpg", 16, 16, 3, std::vector<unsigned char>(16 * 16 * 3, 90));
    const Bytes png = ReadFile(dir / "good.png");
    const Bytes jpg = ReadFile(dir / "good.jpg");
    struct Case {
        const char* name;
        int type;
        Bytes bytes;
    } cases[] = {
        {"png signature only", kFileTypePng, png.substr(0, 8)},
        {"png cut in the data", kFileTypePng, png.substr(0, png.size() - 30)},
        {"png not a png", kFileTypePng, "hello world, this is text"},
        {"jpeg header only", kFileTypeJpeg, jpg.substr(0, 20)},
        {"jpeg not a jpeg", kFileTypeJpeg, "hello world, this is text"},
        {"jpeg empty", kFileTypeJpeg, ""},
    };
    for (const Case& c : cases) {
        reporter.traces.clear();
        const std::string path = Write("bad", c.bytes);
        ImageBuffer image;
        EXPECT_LT(ReadImageFile(c.type, path.c_str(), &image), 0) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        EXPECT_FALSE(reporter.traces.empty()) << c.name;
        image.FreeAll();
    }
}

TEST_F(ImageFileTest, TargaOriginsInterleaveAndRunsGiveTheSamePicture) {
    // 2 x 3 picture, top row first: rows (A B) (C D) (E F) with distinct colours.
    const int colours[6][3] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0}};
    auto pixel = [&](Bytes& b, int i) {
        Put8(b, unsigned(colours[i][2]));
        Put8(b, unsigned(colours[i][1]));
        Put8(b, unsigned(colours[i][0]));
    };
    Bytes bottomUp = TargaHeader(2, 0, 0, 0, 0, 2, 3, 24, 0x00);
    for (int row : {2, 1, 0})
        for (int x = 0; x < 2; ++x) pixel(bottomUp, row * 2 + x);
    Bytes topDown = TargaHeader(2, 0, 0, 0, 0, 2, 3, 24, 0x20);
    for (int i = 0; i < 6; ++i) pixel(topDown, i);
    // Run-length encoded, runs crossing row ends: B..C as one raw packet of 2 after a
    // raw A, then D, E, F.
    Bytes encoded = TargaHeader(10, 0, 0, 0, 0, 2, 3, 24, 0x20);
    Put8(encoded, 0x02);
    for (int i : {0, 1, 2}) pixel(encoded, i);
    Put8(encoded, 0x02);
    for (int i : {3, 4, 5}) pixel(encoded, i);
    // Interleave field 1 from the top: file rows go to picture rows 0, 2, then 1.
    Bytes interleaved = TargaHeader(2, 0, 0, 0, 0, 2, 3, 24, 0x20 | 0x40);
    for (int row : {0, 2, 1})
        for (int x = 0; x < 2; ++x) pixel(interleaved, row * 2 + x);
    // Colour-mapped, raw packets crossing row ends.
    Bytes mapped = TargaHeader(9, 1, 0, 6, 24, 2, 3, 8, 0x20);
    for (int i = 0; i < 6; ++i) pixel(mapped, i);
    Put8(mapped, 0x00);
    Put8(mapped, 0);
    Put8(mapped, 0x04);
    for (int i : {1, 2, 3, 4, 5}) Put8(mapped, unsigned(i));

    const std::vector<int> expectedBottom = {50, 0, 0, 60, 0, 0};
    const std::vector<int> expectedTop = {10, 0, 0, 20, 0, 0};
    for (const auto& [name, bytes] : {std::pair<const char*, Bytes>{"bottom-up", bottomUp},
                                      {"top-down", topDown},
                                      {"encoded", encoded},
                                      {"interleaved", interleaved},
                                      {"mapped", mapped}}) {
        const std::string path = Write("t.tga", bytes);
        ImageBuffer image;
        ASSERT_EQ(ReadImageFile(kFileTypeTarga, path.c_str(), &image), 0) << name;
        EXPECT_EQ(Row(image, 0), expectedBottom) << name;
        EXPECT_EQ(Row(image, 1), (std::vector<int>{30, 0, 0, 40, 0, 0})) << name;
        EXPECT_EQ(Row(image, 2), expectedTop) << name;
        image.FreeAll();
    }
}

// 32-bit true-colour pixels keep their alpha, raw and run-length encoded alike;
// a file whose alpha bytes are all 0 and that declares no alpha bits is opaque.
TEST_F(ImageFileTest, Targa32BitPixelsKeepTheirAlpha) {
    // 2 x 1, top row first: an opaque red pixel and a clear green one.
    auto pixel = [](Bytes& b, unsigned r, unsigned g, unsigned bl, unsigned a) {
        Put8(b, bl);
        Put8(b, g);
        Put8(b, r);
        Put8(b, a);
    };
    Bytes raw = TargaHeader(2, 0, 0, 0, 0, 2, 1, 32, 0x20 | 0x08);
    pixel(raw, 200, 0, 0, 255);
    pixel(raw, 0, 200, 0, 0);
    Bytes encoded = TargaHeader(10, 0, 0, 0, 0, 2, 1, 32, 0x20 | 0x08);
    Put8(encoded, 0x80);  // a run of 1
    pixel(encoded, 200, 0, 0, 255);
    Put8(encoded, 0x00);  // a raw packet of 1
    pixel(encoded, 0, 200, 0, 0);
    Bytes unused = TargaHeader(2, 0, 0, 0, 0, 2, 1, 32, 0x20);
    pixel(unused, 200, 0, 0, 0);
    pixel(unused, 0, 200, 0, 0);
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<int> row;
    } cases[] = {
        {"raw", raw, {200, 0, 0, 255, 0, 200, 0, 0}},
        {"encoded", encoded, {200, 0, 0, 255, 0, 200, 0, 0}},
        {"alpha unused", unused, {200, 0, 0, 255, 0, 200, 0, 255}},
    };
    for (const Case& c : cases) {
        const std::string path = Write("a.tga", c.bytes);
        ImageBuffer image;
        ASSERT_EQ(ReadImageFile(kFileTypeTarga, path.c_str(), &image), 0) << c.name;
        EXPECT_EQ(image.format, ImageBuffer::RGBA32) << c.name;
        EXPECT_EQ(Row(image, 0), c.row) << c.name;
        image.FreeAll();
    }

    // 32-bit colour map entries give RGB colours; their fourth byte reaches no
    // other entry (index 1 lies beyond this one-entry map and stays black).
    Bytes mapped = TargaHeader(1, 1, 0, 1, 32, 2, 1, 8, 0x20);
    pixel(mapped, 90, 0, 0, 200);
    Put8(mapped, 0);
    Put8(mapped, 1);
    ImageBuffer image;
    ASSERT_EQ(ReadImageFile(kFileTypeTarga, Write("m.tga", mapped).c_str(), &image), 0);
    EXPECT_EQ(image.format, ImageBuffer::RGB24);
    EXPECT_EQ(Row(image, 0), (std::vector<int>{90, 0, 0, 0, 0, 0}));
    image.FreeAll();
}

TEST_F(ImageFileTest, TargaRefusalsAndShortFiles) {
    Bytes tooMany = TargaHeader(1, 1, 0, 255, 24, 1, 1, 8, 0);
    tooMany += std::string(255 * 3 + 1, '\0');
    Bytes huge = TargaHeader(2, 0, 0, 0, 0, 65535, 65535, 24, 0);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"mapped without map", TargaHeader(1, 0, 0, 0, 24, 1, 1, 8, 0) + "x"},
        {"bad map entry size", TargaHeader(1, 1, 0, 2, 7, 1, 1, 8, 0) + "xxxxxxx"},
        {"bad pixel size", TargaHeader(2, 0, 0, 0, 0, 1, 1, 12, 0) + "xx"},
        {"unknown type", TargaHeader(4, 0, 0, 0, 0, 1, 1, 24, 0) + "xxx"},
        {"too many colours", tooMany},
        {"short header", TargaHeader(2, 0, 0, 0, 0, 1, 1, 24, 0).substr(0, 10)},
        {"beyond 32 bits", huge},
        {"no pixels", TargaHeader(2, 0, 0, 0, 0, 0, 5, 24, 0)},
        // Pictures larger than the rest of the file, allowing 128 pixels a packet.
        {"raw picture beyond the file", TargaHeader(2, 0, 0, 0, 0, 2, 1, 24, 0x20) + "\x01\x02\x03"},
        {"encoded picture beyond the file",
         TargaHeader(10, 0, 0, 0, 0, 1000, 1000, 24, 0) + std::string(64, '\xFF')},
        {"mapped encoded picture beyond the file",
         TargaHeader(9, 1, 0, 2, 24, 4000, 4000, 8, 0) + std::string(6, '\0') + std::string(40, '\xFF')},
    };
    for (const Case& c : cases) {
        reporter.traces.clear();
        ImageBuffer image;
        EXPECT_EQ(ReadTargaFile(&image, Write("t.tga", c.bytes).c_str()), -1) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        EXPECT_FALSE(reporter.traces.empty()) << c.name;
        image.FreeAll();
    }
    // Within the pixel limit only.
    {
        PixelLimitScope limit(8);
        reporter.traces.clear();
        ImageBuffer image;
        const Bytes full = TargaHeader(2, 0, 0, 0, 0, 3, 3, 8, 0) + std::string(9, '\x01');
        EXPECT_EQ(ReadTargaFile(&image, Write("t.tga", full).c_str()), -1);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_FALSE(reporter.traces.empty());
    }
    // A picture that ends early keeps what was read and is black after it: a raw
    // packet of two pixels holds only one.
    Bytes cut = TargaHeader(10, 0, 0, 0, 0, 2, 1, 24, 0x20) + std::string("\x01\x01\x02\x03", 4);
    ImageBuffer image;
    reporter.traces.clear();
    ASSERT_EQ(ReadTargaFile(&image, Write("cut.tga", cut).c_str()), 0);
    EXPECT_EQ(Row(image, 0), (std::vector<int>{3, 2, 1, 0, 0, 0}));
    EXPECT_FALSE(reporter.traces.empty());
    image.FreeAll();
    // A repeat packet fills three pixels from one.
    Bytes run = TargaHeader(10, 0, 0, 0, 0, 3, 1, 24, 0) + std::string("\x82\x01\x02\x03", 4);
    ASSERT_EQ(ReadTargaFile(&image, Write("r.tga", run).c_str()), 0);
    EXPECT_EQ(Row(image, 0), (std::vector<int>{3, 2, 1, 3, 2, 1, 3, 2, 1}));
    image.FreeAll();
    // Sixteen-bit pixels come up to the 0-255 range.
    Bytes sixteen = TargaHeader(2, 0, 0, 0, 0, 1, 1, 16, 0) + std::string("\x1F\x7C", 2);
    ASSERT_EQ(ReadTargaFile(&image, Write("s.tga", sixteen).c_str()), 0);
    EXPECT_EQ(Row(image, 0), (std::vector<int>{255, 0, 255}));
    image.FreeAll();
}

TEST_F(ImageFileTest, PpmHeaderLinesAndShortData) {
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    } cases[] = {
        {"plain", "P6\n2 1\n255\n" + std::string("\x01\x02\x03\x04\x05\x06", 6), 1},
        {"comment", "P6\n# made by hand\n2 1\n255\n" + std::string("\x01\x02\x03\x04\x05\x06", 6), 1},
        {"size and maximum on one line", "P6\n2 1 255\n" + std::string("\x01\x02\x03\x04\x05\x06", 6), -7},
        {"ascii P3", "P3\n2 1\n255\n1 2 3 4 5 6\n", -5},
        {"zero width", "P6\n0 1\n255\n", -5},
        {"negative height", "P6\n2 -1\n255\n", -5},
        {"size beyond int", "P6\n99999999999 1\n255\n", -5},
        {"beyond 32 bits", "P6\n60000 60000\n255\n", -2},
        {"short pixels", "P6\n2 2\n255\n" + std::string("\x01\x02\x03", 3), -7},
        {"small file claiming a big picture", "P6\n20000 20000\n255\n", -7},
    };
    for (const Case& c : cases) {
        ImageBuffer image;
        EXPECT_EQ(ReadImageFile(kFileTypePpm, Write("p.ppm", c.bytes).c_str(), &image), c.result)
            << c.name;
        if (c.result == 1) {
            EXPECT_EQ(Row(image, 0), (std::vector<int>{1, 2, 3, 4, 5, 6})) << c.name;
        } else {
            EXPECT_EQ(image.pixels, nullptr) << c.name;
        }
        image.FreeAll();
    }
    // The file holds its top row first; the picture arrives bottom row first,
    // as from the other readers, so that a texture shows it upright.
    ImageBuffer image;
    const std::string tall = Write("tall.ppm", "P6\n1 3\n255\n" + std::string("\x0A\x0B\x0C\x14\x15\x16\x1E\x1F\x20", 9));
    ASSERT_EQ(ReadImageFile(kFileTypePpm, tall.c_str(), &image), 1);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Bytes0(image.pixels + size_t(y) * size_t(image.rowBytes), 3),
                  (std::vector<int>{30 - 10 * y, 31 - 10 * y, 32 - 10 * y}))
            << "row " << y;
    image.FreeAll();
}

TEST_F(ImageFileTest, DispatchConvertsByLoadFlags) {
    ImageBuffer image;
    EXPECT_EQ(ReadImageFile(kFileTypePcx, (dir / "x.pcx").c_str(), &image), -8);
    EXPECT_EQ(ReadImageAsGlImage(kFileTypePcx, (dir / "x.pcx").c_str()), nullptr);

    // An 8-bit GIF with a transparent colour.
    GifFrame f;
    f.width = 2;
    f.height = 1;
    f.pixels = {1, 2};
    f.control = true;
    f.transparent = 2;
    const std::string gif =
        Write("t.gif", Gif(2, 1, {0x000000, 0x102030, 0x405060, 0x708090}, {f}));

    image.Init();
    ASSERT_EQ(ReadImageForTexture(kFileTypeGif, gif.c_str(), &image, 1, 1, 256, 256, false, true,
                                  kImageDefaultLoadFlags),
              0);
    EXPECT_EQ(image.format, ImageBuffer::RGB24);
    image.FreeAll();
    image.Init();
    ASSERT_GE(ReadImageForTexture(kFileTypeGif, gif.c_str(), &image, 1, 1, 256, 256, false, true,
                                  0x2514),
              0);
    EXPECT_EQ(image.format, ImageBuffer::Index8);
    image.FreeAll();

    GlImageRecord* record = nullptr;
    bool converted = false, grey = true;
    ASSERT_EQ(ReadImageRecord(kFileTypeGif, gif.c_str(), &record, &converted, &grey), 1);
    EXPECT_TRUE(converted);
    EXPECT_FALSE(grey);
    EXPECT_EQ(record->glFormat, kGlRgba);
    EXPECT_EQ(record->components, 4);
    EXPECT_EQ(Bytes0(record->pixels, 8), (std::vector<int>{16, 32, 48, 255, 64, 80, 96, 0}));
    FreeGlImageRecord(record);

    ImageInfo info;
    ASSERT_EQ(GetImageInfo(kFileTypeGif, gif.c_str(), &info), 0);
    EXPECT_TRUE(info.hasAlpha);
    EXPECT_TRUE(info.converted);
    EXPECT_EQ(info.glFormat, kGlRgba);

    // Grey PNG: kept grey by the default flags; made RGB for a texture without 0x4.
    PngLayout greyPng;
    greyPng.colourType = PNG_COLOR_TYPE_GRAY;
    greyPng.width = 3;
    greyPng.height = 5;
    greyPng.rows.assign(15, 100);
    const std::string png = dir / "g.png";
    WritePng(png, greyPng);
    image.Init();
    ReadImageWithOptions(kFileTypePng, png.c_str(), &image, 1, 1, 1024, 1024,
                         kImageDefaultLoadFlags, 0);
    EXPECT_EQ(image.format, ImageBuffer::Grey8);
    EXPECT_EQ(image.width, 3);  // option bits 0: no rescale
    image.FreeAll();
    image.Init();
    ReadImageWithOptions(kFileTypePng, png.c_str(), &image, 1, 1, 1024, 1024, 0x10,
                         kImageOptionScale);
    EXPECT_EQ(image.format, ImageBuffer::Index8);  // dithered
    EXPECT_EQ(image.width, 4);
    image.FreeAll();
    image.Init();
    ASSERT_GE(ReadImageForTexture(kFileTypePng, png.c_str(), &image, 1, 1, 1024, 1024, false,
                                  false, 0x2500),
              0);
    EXPECT_EQ(image.format, ImageBuffer::RGB24);
    image.FreeAll();

    record = ReadImageAsGlImage(kFileTypePng, png.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->glFormat, kGlLuminance);
    EXPECT_EQ(record->components, 1);
    FreeGlImageRecord(record);
    record = ReadImageAsGlImage(kFileTypePng, u"/no/such/dir/x.png");
    EXPECT_EQ(record, nullptr);

    EXPECT_EQ(HasExtension("a/b.C/pic.PNG", "png"), 1);
    EXPECT_EQ(HasExtension("pic.png.gz", "png"), 0);
    EXPECT_EQ(HasExtension("noext", "png"), 0);
    EXPECT_EQ(SetImageLoadFlags(0x2514), 0x2514u);
    EXPECT_EQ(GetImageLoadFlags(), 0x2514u);
}

// Images of the sample worlds (the first ten of each type by name, and the few that
// are damaged on disk) read into records of plausible size; the damaged ones (empty,
// cut short, bytes mangled) are refused with a reason.
TEST_F(ImageFileTest, SampleWorldImagesRead) {
    namespace fs = std::filesystem;
    const auto corpus = testsupport::WorldsCorpus();
    if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    const std::set<std::string> damaged = {"x3d2-s.jpg", "burnedWood.jpg", "burnedWoodBump.jpg",
                                           "4_color.png"};
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::map<int, int> perType;
    std::vector<std::string> failed;
    for (const std::string& path : paths) {
        const int type = FileTypeFromPath(path.c_str());
        if (type != kFileTypePng && type != kFileTypeJpeg && type != kFileTypeGif) continue;
        const bool bad = damaged.count(fs::path(path).filename().string()) > 0;
        if (!bad && ++perType[type] > 10) continue;
        reporter.traces.clear();
        GlImageRecord* record = ReadImageAsGlImage(type, path.c_str());
        if (bad) {
            EXPECT_EQ(record, nullptr) << path;
            EXPECT_FALSE(reporter.traces.empty()) << path;
        } else if (!record) {
            failed.push_back(path);
        } else {
            EXPECT_GT(record->width, 0) << path;
            EXPECT_GT(record->height, 0) << path;
            EXPECT_GE(record->components, 1) << path;
        }
        FreeGlImageRecord(record);
    }
    EXPECT_GE(perType[kFileTypeGif] + perType[kFileTypePng] + perType[kFileTypeJpeg], 30);
    EXPECT_TRUE(failed.empty()) << failed.size() << " failed, first " << failed.front();
}

}  // namespace

// A PNG far larger than the texture it is read for is decoded a row at a time
// into blocks no smaller than the texture limit, without storing it whole:
// 4000 x 2000, left half red and right half blue with a green block in the
// corner of the first rows, read for 512 x 512 at most. A JPEG alike.
TEST_F(ImageFileTest, AHugePictureIsDecodedReducedToTheTextureLimit) {
    PngLayout s;
    s.width = 4000;
    s.height = 2000;
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.rows.assign(size_t(s.width) * size_t(s.height) * 3, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            png_byte* p = &s.rows[(size_t(y) * size_t(s.width) + size_t(x)) * 3];
            if (y < 100 && x < 100) p[1] = 255;
            else if (x < s.width / 2) p[0] = 255;
            else p[2] = 255;
        }
    const std::string path = dir / "huge.png";
    WritePng(path, s);

    // Read with 512 x 512 wanted.
    auto readReduced = [](int fileType, const std::string& file, ImageBuffer& image) {
        image.decodeWidth = image.decodeHeight = 512;
        return ReadImageFile(fileType, file.c_str(), &image);
    };
    ImageBuffer reduced;
    ASSERT_GE(readReduced(kFileTypePng, path, reduced), 0);
    // 2000 / 512: blocks of 3 x 3 pixels.
    EXPECT_EQ(reduced.width, 1333);
    EXPECT_EQ(reduced.height, 666);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = reduced.pixels + size_t(y) * size_t(reduced.rowBytes) + size_t(x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Rows bottom-up: the file's first rows are the image's last.
    EXPECT_EQ(pixel(0, 665), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(1332, 0), (std::vector<int>{0, 0, 255}));
    // A block across the green corner's edge (x 99 .. 101) averages it.
    EXPECT_EQ(pixel(33, 665), (std::vector<int>{170, 85, 0}));
    reduced.FreeAll();

    // A JPEG is decoded by the library at a quarter of its size (2048 / 512),
    // grey as it was.
    const std::string jpegPath = dir / "huge.jpg";
    WriteJpeg(jpegPath, 4096, 2048, 1, std::vector<unsigned char>(size_t(4096) * 2048, 120));
    ImageBuffer jpeg;
    ASSERT_GE(readReduced(kFileTypeJpeg, jpegPath, jpeg), 0);
    EXPECT_EQ(jpeg.width, 1024);
    EXPECT_EQ(jpeg.height, 512);
    EXPECT_NEAR(jpeg.pixels[0], 120, 2);
    jpeg.FreeAll();

    // Read into a record (an Image node's pixels), a grey picture of 4200 x
    // 4200: halved, no smaller than the side records are wanted at.
    PngLayout grey;
    grey.width = grey.height = 4200;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.rows.assign(size_t(grey.width) * size_t(grey.height), 77);
    const std::string greyPath = dir / "grey.png";
    WritePng(greyPath, grey);
    grey.rows.clear();
    GlImageRecord* record = ReadImageAsGlImage(kFileTypePng, greyPath.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 2100);
    EXPECT_EQ(record->height, 2100);
    FreeGlImageRecord(record);

    // Read for a texture: the power-of-two picture of the limit.
    ImageBuffer texture;
    ASSERT_GE(ReadImageForTexture(kFileTypePng, path.c_str(), &texture, 1, 1, 512, 512, false, true, 0), 0);
    EXPECT_LE(texture.width, 512);
    EXPECT_LE(texture.height, 512);
    texture.FreeAll();
}

namespace {

// Rows of a picture whose left half is red and right half blue, top row first.
std::vector<unsigned char> RedAndBlueRows(int width, int height) {
    std::vector<unsigned char> rows(size_t(width) * size_t(height) * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[(size_t(y) * size_t(width) + size_t(x)) * 3 + (x < width / 2 ? 0 : 2)] = 255;
    return rows;
}

// A run-length encoded SGI file of three channels, red left and blue right,
// whose rows all share one run of each channel, as a few kilobytes may ask
// for millions of pixels.
Bytes SgiSharingRuns(int width, int height) {
    Bytes out;
    Put16Be(out, 474);
    Put16Be(out, 0x0101);
    Put16Be(out, 3);
    Put16Be(out, unsigned(width));
    Put16Be(out, unsigned(height));
    Put16Be(out, 3);
    out.resize(512, '\0');
    auto half = [](Bytes& run, int count, unsigned value) {
        for (; count > 0; count -= 127) {
            Put8(run, unsigned(std::min(count, 127)));
            Put8(run, value);
        }
    };
    Bytes runs[3];
    for (int c = 0; c < 3; ++c) {
        half(runs[c], width / 2, c == 0 ? 255 : 0);
        half(runs[c], width - width / 2, c == 2 ? 255 : 0);
        Put8(runs[c], 0);
    }
    const uint32_t dataAt = 512 + uint32_t(height) * 3 * 8;
    uint32_t at = dataAt;
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < height; ++y) Put32Be(out, at);
        at += uint32_t(runs[c].size());
    }
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < height; ++y) Put32Be(out, uint32_t(runs[c].size()));
    for (const Bytes& run : runs) out += run;
    return out;
}

// The bytes of a file, and the file made of bytes.
Bytes ReadBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Bytes bytes;
    for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(char(c));
    if (f) std::fclose(f);
    return bytes;
}

}  // namespace

// Pictures that cost seconds and hundreds of megabytes whole are read for a
// 256 x 256 texture within a few megabytes, reduced as they are decoded (an
// interlaced PNG pass by pass, a PNG of one long row side by side, an SGI file
// row by row), or refused from their declared size before anything is decoded.
TEST_F(ImageFileTest, LargePicturesAreReadForATextureWithinAFewMegabytes) {
    PngLayout interlaced;
    interlaced.width = interlaced.height = 2048;
    interlaced.interlace = true;
    interlaced.rows = RedAndBlueRows(2048, 2048);
    const std::string interlacedPath = dir / "interlaced.png";
    WritePng(interlacedPath, interlaced);
    interlaced.rows.clear();

    PngLayout longRow;
    longRow.width = 262144;
    longRow.height = 16;
    longRow.rows = RedAndBlueRows(262144, 16);
    const std::string longPath = dir / "long.png";
    WritePng(longPath, longRow);
    longRow.rows.clear();

    const std::string sgiPath = Write("shared.rgb", SgiSharingRuns(2048, 2048));

    // A progressive grey JPEG whose frame header declares 30000 x 30000.
    const std::string hugePath = dir / "huge.jpg";
    WriteJpeg(hugePath, 64, 64, 1, std::vector<unsigned char>(64 * 64, 90), true);
    Bytes huge = ReadBytes(hugePath);
    const size_t frame = huge.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, "\x75\x30\x75\x30");
    Write("huge.jpg", huge);
    ASSERT_LT(huge.size(), 4000u);

    // A progressive JPEG larger than a lowered limit.
    const std::string overPath = dir / "over.jpg";
    WriteJpeg(overPath, 2048, 2048, 1, std::vector<unsigned char>(size_t(2048) * 2048, 90), true);

    struct Case {
        const char* name;
        int fileType;
        std::string path;
        int64_t pixelLimit;  // 0: as it is
        int width, height;   // 0: refused
    } const cases[] = {
        {"interlaced PNG of 2048 x 2048", kFileTypePng, interlacedPath, 0, 256, 256},
        {"PNG of 262144 x 16", kFileTypePng, longPath, 0, 256, 16},
        {"SGI file of 2048 x 2048 sharing runs", kFileTypeRgb, sgiPath, 0, 256, 256},
        {"JPEG declaring 30000 x 30000", kFileTypeJpeg, hugePath, 0, 0, 0},
        {"progressive JPEG beyond the limit", kFileTypeJpeg, overPath, int64_t(1) << 20, 0, 0},
    };
    for (const Case& c : cases) {
        reporter.traces.clear();
        const int64_t limit = ImageBuffer::PixelLimit();
        PixelLimitScope scope(c.pixelLimit ? c.pixelLimit : limit);
        ImageBuffer image;
        int rc = 0;
        int64_t growth = 0;
        {
            testsupport::PeakMemory peak;
            rc = ReadImageForTexture(c.fileType, c.path.c_str(), &image, 1, 1, 256, 256, false, true, 0);
            growth = peak.Growth();
        }
        EXPECT_LE(growth, int64_t(4) << 20) << c.name;
        if (c.width == 0) {
            EXPECT_EQ(rc, kImageNoMemory) << c.name;
            EXPECT_EQ(image.pixels, nullptr) << c.name;
            ASSERT_FALSE(reporter.traces.empty()) << c.name;
            EXPECT_NE(reporter.traces.back().find("cannot be stored"), std::string::npos) << reporter.traces.back();
            continue;
        }
        ASSERT_GE(rc, 0) << c.name;
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.height, c.height) << c.name;
        ASSERT_EQ(image.format, ImageBuffer::RGB24) << c.name;
        const unsigned char* row = image.pixels;
        EXPECT_EQ(Bytes0(row, 3), (std::vector<int>{255, 0, 0})) << c.name;
        EXPECT_EQ(Bytes0(row + size_t(image.width - 1) * 3, 3), (std::vector<int>{0, 0, 255})) << c.name;
        image.FreeAll();
    }
}

// An interlaced PNG decoded reduced gives the same picture as the plain one:
// every pass's pixels land in their blocks. Palette pictures take each
// block's first index.
TEST_F(ImageFileTest, AnInterlacedPngIsReducedAsThePlainOne) {
    for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE}) {
        PngLayout s;
        s.width = 203;
        s.height = 101;
        s.colourType = colourType;
        const int bpp = colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            for (int i = 0; i < 256; ++i) s.palette.push_back({png_byte(i), png_byte(255 - i), 7});
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width * bpp; ++x) s.rows.push_back(png_byte(x * 7 + y * 13 + x * y));
        ImageBuffer images[2];
        for (int i = 0; i < 2; ++i) {
            s.interlace = i == 1;
            const std::string path = dir / (i ? "interlaced.png" : "plain.png");
            WritePng(path, s);
            images[i].decodeWidth = 20;
            images[i].decodeHeight = 20;
            images[i].decodeEachSide = 1;
            ASSERT_GE(ReadImageFile(kFileTypePng, path.c_str(), &images[i]), 0);
        }
        // Blocks of 10 x 5: 20 x 20.
        EXPECT_EQ(images[1].width, 20);
        EXPECT_EQ(images[1].height, 20);
        ASSERT_EQ(images[0].totalBytes, images[1].totalBytes);
        EXPECT_EQ(Bytes0(images[0].pixels, size_t(images[0].totalBytes)),
                  Bytes0(images[1].pixels, size_t(images[1].totalBytes)))
            << colourType;
        for (ImageBuffer& image : images) image.FreeAll();
    }
}

// The scans of a progressive JPEG are each decoded over the whole picture: a
// file may ask for the work of 16 passes over a picture at the pixel limit.
// The usual progressions read; a large picture of 64 scans is refused as its
// scans pass that, a small one of 64 scans reads.
TEST_F(ImageFileTest, AProgressiveJpegAsksForBoundedWork) {
    PixelLimitScope limit(65536);
    struct Case {
        const char* name;
        int side, components, scans;  // scans 0: the usual progression
        bool read;
    } const cases[] = {
        {"grey 256 x 256, usual scans", 256, 1, 0, true},
        {"colour 256 x 256, usual scans", 256, 3, 0, true},
        {"grey 256 x 256, 64 scans", 256, 1, 64, false},
        {"grey 32 x 32, 64 scans", 32, 1, 64, true},
    };
    for (const Case& c : cases) {
        reporter.traces.clear();
        const std::string path = dir / "p.jpg";
        WriteJpeg(path, c.side, c.side, c.components,
                  std::vector<unsigned char>(size_t(c.side) * size_t(c.side) * size_t(c.components), 120), true,
                  c.scans);
        ImageBuffer image;
        const int rc = ReadImageFile(kFileTypeJpeg, path.c_str(), &image);
        if (c.read) {
            EXPECT_EQ(rc, 1) << c.name;
            ASSERT_NE(image.pixels, nullptr) << c.name;
            EXPECT_NEAR(image.pixels[0], 120, 2) << c.name;
        } else {
            EXPECT_EQ(rc, kImageBadFile) << c.name;
            EXPECT_EQ(image.pixels, nullptr) << c.name;
            ASSERT_FALSE(reporter.traces.empty()) << c.name;
            EXPECT_NE(reporter.traces.back().find("too many scans"), std::string::npos) << reporter.traces.back();
        }
        image.FreeAll();
    }
}
