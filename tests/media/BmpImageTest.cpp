#include "media/BmpImage.h"

#include "media/FileTypes.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/ImageReaders.h"
#include "media/SgiImage.h"
#include "media/ImageFixtures.h"
#include "platform/Questions.h"
#include "support/CapturingReporter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace imagetest;

namespace {

std::vector<int> Pixels(const unsigned char* p, size_t n) { return std::vector<int>(p, p + n); }

// 2 x 2, 24 bits: bottom row red, white; top row blue, black. Rows padded to 8 bytes.
Bmp Rgb2x2(uint32_t imageSize) {
    Bmp bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.imageSize = imageSize;
    bmp.bits = std::string("\x00\x00\xff\xff\xff\xff\x00\x00", 8) +
               std::string("\xff\x00\x00\x00\x00\x00\x00\x00", 8);
    return bmp;
}

// An 8-bit run-length encoded picture of two colours, black and orange.
Bmp Rle8(int width, int height, const std::string& runs) {
    Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = 8;
    bmp.compression = 1;
    bmp.palette = {0x000000, 0xFF8000};
    bmp.bits = runs;
    return bmp;
}

class BmpImageTest : public ReaderTest {};

TEST_F(BmpImageTest, ReadsTrueColourRowsWithTheirPadding) {
    for (uint32_t imageSize : {0u, 16u}) {
        const std::string path = Write("rgb.bmp", Rgb2x2(imageSize).Build());
        ImageBuffer image;
        image.loadFlags = kImageDefaultLoadFlags;
        ASSERT_EQ(ReadImageFile(kFileTypeBmp, path.c_str(), &image), 0) << imageSize;
        EXPECT_EQ(image.format, ImageBuffer::RGB24);
        // Bottom row first, red-green-blue after the swap.
        EXPECT_EQ(Pixels(image.pixels, 12),
                  (std::vector<int>{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0}))
            << "image size field " << imageSize;
        image.FreeAll();

        GlImageRecord* record = LoadDibAsRgb(path.c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->components, 3);
        EXPECT_EQ(Pixels(record->pixels, 12),
                  (std::vector<int>{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0}));
        FreeGlImageRecord(record);
    }
}

TEST_F(BmpImageTest, PackedIndicesExpandOrStayByLoadFlags) {
    // 1 bit, 10 pixels wide: the file palette is replaced by black and white.
    Bmp one;
    one.width = 10;
    one.bitCount = 1;
    one.palette = {0x123456, 0xABCDEF};
    one.bits = std::string("\xA5\x40\x00\x00", 4);
    const std::string onePath = Write("one.bmp", one.Build());
    ImageBuffer image;
    image.loadFlags = kImageDefaultLoadFlags;
    ASSERT_EQ(ReadBmpFile(&image, onePath.c_str()), 0);
    EXPECT_EQ(image.format, ImageBuffer::Index8);
    EXPECT_EQ(image.rowBytes, 10);
    EXPECT_EQ(Pixels(image.pixels, 10), (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1, 0, 1}));
    ASSERT_EQ(image.paletteCount, 2);
    EXPECT_EQ(Pixels(image.palette, 8), (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 0}));
    image.FreeAll();

    // 4 bits, 7 pixels wide, kept packed with flag 0x8.
    Bmp four;
    four.width = 7;
    four.bitCount = 4;
    four.palette = std::vector<uint32_t>(16, 0x010203);
    four.bits = std::string("\x12\x34\x56\x70", 4);
    const std::string fourPath = Write("four.bmp", four.Build());
    image.Init();
    image.loadFlags = kImageKeepIndex4;
    ASSERT_EQ(ReadBmpFile(&image, fourPath.c_str()), 0);
    EXPECT_EQ(image.format, ImageBuffer::Index4);
    EXPECT_EQ(image.rowBytes, 4);
    image.FreeAll();
    image.Init();
    image.loadFlags = 0;
    ASSERT_EQ(ReadBmpFile(&image, fourPath.c_str()), 0);
    EXPECT_EQ(image.format, ImageBuffer::Index8);
    EXPECT_EQ(Pixels(image.pixels, 7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(image.paletteCount, 16);
    image.FreeAll();
}

// 16-bit pictures whose channels are given by bit masks (compression 3), after
// a 40-byte header or inside the 124-byte header image tools write, arrive in
// the 5-5-5 layout of uncompressed 16-bit pictures, and as textures in RGB.
TEST_F(BmpImageTest, SixteenBitPicturesWithBitMasksArriveAsFiveFiveFive) {
    // 2 x 1: full red and full green.
    auto masked = [](uint32_t r, uint32_t g, uint32_t b, uint16_t red, uint16_t green) {
        Bmp bmp;
        bmp.width = 2;
        bmp.bitCount = 16;
        bmp.compression = 3;
        bmp.palette = {r, g, b};  // the three masks where a colour table would stand
        bmp.bits = std::string({char(red & 0xFF), char(red >> 8), char(green & 0xFF), char(green >> 8)});
        return bmp.Build();
    };
    // The masks inside a 124-byte header: the 40 bytes, the masks, an alpha mask
    // and the rest of the header, the pixels after.
    auto longHeader = [](const Bytes& file) {
        Bytes out = file.substr(0, 10);
        Put32(out, 14 + 124);
        Put32(out, 124);
        out += file.substr(18, 36) + file.substr(54, 12) + std::string(124 - 52, '\0') + file.substr(66);
        return out;
    };
    const Bytes fiveSixFive = masked(0xF800, 0x07E0, 0x001F, 0xF800, 0x07E0);
    struct Case {
        const char* name;
        Bytes bytes;
    } const cases[] = {
        {"5-6-5 after the header", fiveSixFive},
        {"5-6-5 in a long header", longHeader(fiveSixFive)},
        {"5-5-5 masks", masked(0x7C00, 0x03E0, 0x001F, 0x7C00, 0x03E0)},
    };
    for (const Case& c : cases) {
        ImageBuffer image;
        image.loadFlags = kImageDefaultLoadFlags;
        ASSERT_EQ(ReadBmpFile(&image, Write("masked.bmp", c.bytes).c_str()), 0) << c.name;
        EXPECT_EQ(image.format, ImageBuffer::Pixel16) << c.name;
        EXPECT_EQ(Pixels(image.pixels, 4), (std::vector<int>{0x00, 0x7C, 0xE0, 0x03})) << c.name;
        image.FreeAll();
        // A texture gets them as 8-bit channels.
        image.Init();
        ASSERT_EQ(ReadImageForTexture(kFileTypeBmp, (dir / "masked.bmp").c_str(), &image, 1, 1, 256, 256, false,
                                      true, kImageDefaultLoadFlags),
                  0)
            << c.name;
        EXPECT_EQ(image.format, ImageBuffer::RGB24) << c.name;
        EXPECT_EQ(Pixels(image.pixels, 6), (std::vector<int>{255, 0, 0, 0, 255, 0})) << c.name;
        image.FreeAll();
    }
}

TEST_F(BmpImageTest, RefusesBrokenAndUnsupportedFilesWithAReason) {
    const Bytes good = Rgb2x2(0).Build();
    Bmp topDown = Rgb2x2(0);
    topDown.height = -2;
    Bmp rle = Rgb2x2(0);
    rle.bitCount = 8;
    rle.compression = 1;
    Bmp huge = Rgb2x2(0);
    huge.width = 100000;
    huge.height = 100000;
    Bmp claimsMuch = Rgb2x2(0);
    claimsMuch.width = 20000;
    claimsMuch.height = 20000;
    Bmp zero = Rgb2x2(0);
    zero.width = 0;
    Bytes core = good.substr(0, 14);
    Put32(core, 12);
    core += std::string(8, '\0');
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    } cases[] = {
        {"not a bitmap", "GIF89a" + std::string(60, '\0'), -5},
        {"short file header", good.substr(0, 10), -5},
        {"short info header", good.substr(0, 30), -5},
        {"core header", core, -8},
        {"top-down rows", topDown.Build(), -2},
        {"run-length encoded", rle.Build(), -8},
        {"beyond 32 bits", huge.Build(), -2},
        {"no pixels", zero.Build(), -5},
        {"small file claiming a big picture", claimsMuch.Build(), -7},
        {"pixel data cut short", good.substr(0, good.size() - 3), -7},
        {"missing file", "", -6},
    };
    for (const Case& c : cases) {
        const std::string path =
            c.result == -6 ? dir / "missing.bmp" : Write("bad.bmp", c.bytes);
        reporter.traces.clear();
        ImageBuffer image;
        EXPECT_EQ(ReadBmpFile(&image, path.c_str()), c.result) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        EXPECT_FALSE(reporter.traces.empty()) << c.name;
        image.FreeAll();
    }
}

TEST_F(BmpImageTest, DibLoaderReadsEveryVariantAsBottomUpRgb) {
    // 8-bit run-length encoded 3 x 2: a run of two index 1, then index 0 literal;
    // second row an absolute run 0 1 0.
    const Bmp rle = Rle8(3, 2, std::string("\x02\x01\x01\x00\x00\x00\x00\x03\x00\x01\x00\x00\x00\x01", 14));
    const std::string rlePath = Write("rle.bmp", rle.Build());
    GlImageRecord* record = LoadDibAsRgb(rlePath.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Pixels(record->pixels, 18),
              (std::vector<int>{255, 128, 0, 255, 128, 0, 0, 0, 0, 0, 0, 0, 255, 128, 0, 0, 0, 0}));
    FreeGlImageRecord(record);

    // Top-down rows come out bottom-up like the rest.
    Bmp topDown = Rgb2x2(0);
    topDown.height = -2;
    const std::string topPath = Write("top.bmp", topDown.Build());
    record = LoadDibAsRgb(topPath.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->height, 2);
    EXPECT_EQ(Pixels(record->pixels, 6), (std::vector<int>{0, 0, 255, 0, 0, 0}));
    FreeGlImageRecord(record);

    // A packed bitmap without file header, core header, 1 bit with 3-byte entries.
    Bytes packed;
    Put32(packed, 12);
    Put16(packed, 2);
    Put16(packed, 1);
    Put16(packed, 1);
    Put16(packed, 1);
    packed += std::string("\x00\x00\x00\xff\xff\xff", 6);
    packed += std::string("\x40\x00\x00\x00", 4);
    const std::string corePath = Write("core.dib", packed);
    record = LoadDibAsRgb(corePath.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Pixels(record->pixels, 6), (std::vector<int>{0, 0, 0, 255, 255, 255}));
    FreeGlImageRecord(record);

    // 70 bytes declaring 6,700 x 6,700 pixels of runs: refused before the
    // picture is allocated and expanded, as a short uncompressed file is.
    const std::string huge70 = Rle8(6700, 6700, std::string("\xff\x01\x00\x00\xff\x01\x00\x01", 8)).Build();
    const std::string hugePath = Write("huge-rle.bmp", huge70);
    reporter.errors.clear();
    EXPECT_EQ(huge70.size(), 70u);
    EXPECT_EQ(LoadDibAsRgb(hugePath.c_str()), nullptr);
    ASSERT_EQ(reporter.errors.size(), 1u);
    EXPECT_EQ(reporter.errors[0], "Image file conversion error.");

    reporter.errors.clear();
    const std::string badPath = Write("bad.bmp", Rgb2x2(0).Build().substr(0, 60));
    EXPECT_EQ(LoadDibAsRgb(badPath.c_str()), nullptr);
    EXPECT_EQ(LoadDibAsRgb((dir / "missing.bmp").c_str()), nullptr);
    ASSERT_EQ(reporter.errors.size(), 2u);
    EXPECT_EQ(reporter.errors[0], "Image file conversion error.");
    EXPECT_EQ(reporter.errors[1], "Failed to open DIB file " + (dir / "missing.bmp") + ".\n");
}

TEST_F(BmpImageTest, DibSectionWritesAnEightBitBmpThatReadsBack) {
    for (int width : {100, 101}) {
        DibSection dib;
        ASSERT_EQ(dib.Create(width, 50, 8), 1);
        const int rowBytes = (width + 3) / 4 * 4;
        EXPECT_EQ(dib.RowBytes(), rowBytes);
        std::vector<PaletteColour> colours(256);
        colours[7] = {10, 20, 30, 0};
        dib.SetPalette(colours.data(), 256);
        dib.Bits()[0] = 7;  // bottom-left pixel
        const std::string path = dir / "out.bmp";
        ASSERT_EQ(dib.SaveAs(path.c_str()), 1);
        EXPECT_EQ(ReadFile(path).size(), size_t(rowBytes * 50 + 1078)) << width;

        ImageBuffer image;
        image.loadFlags = kImageDefaultLoadFlags;
        ASSERT_EQ(ReadBmpFile(&image, path.c_str()), 0) << width;
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.pixels[0], 7);
        EXPECT_EQ(Pixels(image.palette + 7 * 4, 3), (std::vector<int>{10, 20, 30}));
        image.FreeAll();
    }
    DibSection none;
    EXPECT_EQ(none.Create(0, 5, 8), 0);
    EXPECT_EQ(none.SaveAs(""), 0);  // no Save As question installed: cancelled
    DibSection dib;
    ASSERT_EQ(dib.Create(4, 4, 8), 1);
    EXPECT_EQ(dib.SaveAs((dir / "no/such/folder.bmp").c_str()), 0);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(reporter.warnings[0], "Failed to open bitmap file " + (dir / "no/such/folder.bmp"));
}

// An SGI file of 2 x 2 pixels, three channels: verbatim or run-length encoded,
// big-endian or little-endian.
Bytes Sgi(bool encoded, bool bigEndian, int channels = 3) {
    auto put16 = [&](Bytes& b, unsigned v) { bigEndian ? Put16Be(b, v) : Put16(b, v); };
    auto put32 = [&](Bytes& b, uint32_t v) { bigEndian ? Put32Be(b, v) : Put32(b, v); };
    Bytes out;
    put16(out, 474);
    put16(out, encoded ? 0x0101 : 0x0001);
    put16(out, 3);
    put16(out, 2);
    put16(out, 2);
    put16(out, unsigned(channels));
    out.resize(512, '\0');
    // Channel c, row y holds the values 10 * (c + 1) + y, 10 * (c + 1) + y + 100.
    auto value = [](int c, int y, int x) { return 10 * (c + 1) + y + 100 * x; };
    if (!encoded) {
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) Put8(out, unsigned(value(c, y, x)));
        return out;
    }
    const uint32_t dataAt = 512 + uint32_t(2 * channels) * 8;
    for (int i = 0; i < 2 * channels; ++i) put32(out, dataAt + uint32_t(i) * 4);
    for (int i = 0; i < 2 * channels; ++i) put32(out, 4);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < 2; ++y) {
            Put8(out, 0x82);  // two literal bytes
            Put8(out, unsigned(value(c, y, 0)));
            Put8(out, unsigned(value(c, y, 1)));
            Put8(out, 0);
        }
    return out;
}

TEST_F(BmpImageTest, SgiFilesOfEitherByteOrderAndStorage) {
    const std::vector<int> expected = {10, 20, 30, 110, 120, 130, 11, 21, 31, 111, 121, 131};
    for (bool encoded : {false, true})
        for (bool big : {false, true}) {
            const std::string path = Write("p.rgb", Sgi(encoded, big));
            GlImageRecord* record = ReadImageAsGlImage(kFileTypeRgb, path.c_str());
            ASSERT_NE(record, nullptr) << encoded << big;
            EXPECT_EQ(record->width, 2);
            EXPECT_EQ(Pixels(record->pixels, 12), expected) << "encoded " << encoded << " big " << big;
            FreeGlImageRecord(record);
        }
    // A grey file gives its one channel to all three.
    const std::string greyPath = Write("g.rgb", Sgi(true, true, 1));
    GlImageRecord* grey = ReadSgiImage(greyPath.c_str());
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(Pixels(grey->pixels, 6), (std::vector<int>{10, 10, 10, 110, 110, 110}));
    FreeGlImageRecord(grey);

    // Cut anywhere, the reader delivers what it could read or nothing, never more.
    const Bytes whole = Sgi(true, true);
    for (size_t n = 0; n < whole.size(); n += 7) {
        const std::string path = Write("cut.rgb", whole.substr(0, n));
        FreeGlImageRecord(ReadSgiImage(path.c_str()));
    }
    // Row lengths far beyond the row do not overrun the buffers.
    Bytes longRows = whole;
    for (int i = 0; i < 6; ++i) {
        const size_t at = 512 + 24 + size_t(i) * 4;
        longRows.replace(at, 4, std::string("\x7f\xff\xff\xff", 4));
    }
    const std::string longPath = Write("long.rgb", longRows);
    GlImageRecord* record = ReadSgiImage(longPath.c_str());
    ASSERT_NE(record, nullptr);
    FreeGlImageRecord(record);
}

// A big-endian SGI header of the sizes, padded to 512 bytes; with header only, the
// 12 bytes the reader takes and two more.
Bytes SgiHeader(bool encoded, unsigned xsize, unsigned ysize, unsigned zsize, bool headerOnly = false) {
    Bytes out;
    Put16Be(out, 474);
    Put16Be(out, encoded ? 0x0101 : 0x0001);
    Put16Be(out, 3);
    Put16Be(out, xsize);
    Put16Be(out, ysize);
    Put16Be(out, zsize);
    out.resize(headerOnly ? 14 : 512, '\0');
    return out;
}

// Sizes from the header are checked against the pixel limit and against what the
// file holds before anything is allocated.
TEST_F(BmpImageTest, SgiSizesBeyondTheLimitOrTheFileAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    } const cases[] = {
        {"verbatim 65535 x 65535 in 14 bytes", SgiHeader(false, 65535, 65535, 3, true), "Out of memory."},
        {"encoded 65535 x 65535 in 14 bytes", SgiHeader(true, 65535, 65535, 3, true), "Out of memory."},
        {"verbatim rows beyond the file", SgiHeader(false, 64, 64, 3) + Bytes(64 * 64 * 3 - 1, '\x01'),
         "Failed to open image file"},
        {"grey rows beyond the file", SgiHeader(false, 64, 64, 1) + Bytes(100, '\x01'),
         "Failed to open image file"},
        {"encoded tables beyond the file", SgiHeader(true, 64, 64, 3) + Bytes(100, '\0'),
         "Failed to open image file"},
    };
    for (const Case& c : cases) {
        reporter.errors.clear();
        const std::string path = Write("big.rgb", c.bytes);
        EXPECT_EQ(ReadSgiImage(path.c_str()), nullptr) << c.name;
        ASSERT_EQ(reporter.errors.size(), 1u) << c.name;
        EXPECT_EQ(reporter.errors[0].rfind(c.error, 0), 0u) << c.name << ": " << reporter.errors[0];
        ImageBuffer image;
        EXPECT_LT(ReadImageFile(kFileTypeRgb, path.c_str(), &image), 0) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
    }
    // A verbatim grey file needs only its one channel.
    const std::string grey = Write("grey.rgb", SgiHeader(false, 2, 2, 1) + Bytes("\x01\x02\x03\x04", 4));
    GlImageRecord* record = ReadSgiImage(grey.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Pixels(record->pixels, 12), (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
    FreeGlImageRecord(record);
}

// Encoded rows stay inside the file and inside their row: a row starting beyond the
// file is empty, rows may share their data, and a run longer than the row fills the
// row only.
TEST_F(BmpImageTest, SgiEncodedRowsStayInsideTheFileAndTheirRow) {
    Bytes file = SgiHeader(true, 4, 2, 1);
    const uint32_t dataAt = 512 + 2 * 8;
    Put32Be(file, dataAt);       // row 0: the shared run
    Put32Be(file, 1u << 30);     // row 1: beyond the file
    Put32Be(file, 3);
    Put32Be(file, 3);
    Put8(file, 0x7F);  // 127 repeats of 5 for a row of 4
    Put8(file, 5);
    Put8(file, 0);
    const std::string path = Write("rows.rgb", file);
    GlImageRecord* record = ReadSgiImage(path.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Pixels(record->pixels, 12), std::vector<int>(12, 5));
    EXPECT_EQ(Pixels(record->pixels + 12, 12), std::vector<int>(12, 0));
    FreeGlImageRecord(record);
}

}  // namespace
