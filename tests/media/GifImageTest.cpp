#include "media/GifImage.h"

#include "media/FileTypes.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/ImageFixtures.h"
#include "media/ImageReaders.h"
#include "support/CapturingReporter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace imagetest;

namespace {

const std::vector<uint32_t> kFour = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

std::vector<int> Row(const ImageBuffer& image, int y) {
    const unsigned char* p = image.pixels + size_t(y) * size_t(image.rowBytes);
    return std::vector<int>(p, p + image.rowBytes);
}

GifFrame Frame(int left, int top, int w, int h, std::vector<int> pixels) {
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = w;
    f.height = h;
    f.pixels = std::move(pixels);
    return f;
}

class GifImageTest : public ReaderTest {
protected:
    std::string Write(const Bytes& bytes) { return ReaderTest::Write("t.gif", bytes); }
};

TEST_F(GifImageTest, FirstImageTopRowFirstAndFlippedByTheDispatch) {
    GifFrame f = Frame(0, 0, 3, 2, {0, 1, 2, 3, 2, 1});
    f.control = true;
    f.transparent = 2;
    GifFrame later = Frame(0, 0, 3, 2, {3, 3, 3, 3, 3, 3});
    const std::string path = Write(Gif(3, 2, kFour, {f, later}, true, "89a", 1));
    ImageBuffer image;
    ASSERT_EQ(ReadGifImage(&image, path.c_str()), 0);
    EXPECT_EQ(image.format, ImageBuffer::Index8);
    EXPECT_EQ(Row(image, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Row(image, 1), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(image.paletteCount, 4);
    EXPECT_EQ(image.backgroundIndex, 1);
    EXPECT_EQ(image.hasTransparentColour, 1);
    EXPECT_EQ(image.transparentIndex, 2);
    EXPECT_EQ(std::vector<int>(image.transparentColour, image.transparentColour + 3),
              (std::vector<int>{0, 255, 0}));
    image.FreeAll();

    image.Init();
    ASSERT_EQ(ReadImageFile(kFileTypeGif, path.c_str(), &image), 0);
    EXPECT_EQ(Row(image, 0), (std::vector<int>{3, 2, 1}));
    image.FreeAll();
}

TEST_F(GifImageTest, InterlacedRowsLandInPassOrder) {
    std::vector<int> pixels(16 * 2);
    for (int y = 0; y < 16; ++y) pixels[size_t(y) * 2] = pixels[size_t(y) * 2 + 1] = y;
    GifFrame f = Frame(0, 0, 2, 16, pixels);
    f.interlace = true;
    std::vector<uint32_t> table(16);
    std::iota(table.begin(), table.end(), 0u);
    const std::string path = Write(Gif(2, 16, table, {f}));
    ImageBuffer image;
    ASSERT_EQ(ReadGifImage(&image, path.c_str()), 0);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(Row(image, y), (std::vector<int>{y, y})) << "row " << y;
    image.FreeAll();

    // A picture shorter than the first pass steps still fills every row.
    GifFrame small = Frame(0, 0, 1, 3, {1, 2, 3});
    small.interlace = true;
    const std::string smallPath = Write(Gif(1, 3, kFour, {small}));
    ASSERT_EQ(ReadGifImage(&image, smallPath.c_str()), 0);
    EXPECT_EQ(std::vector<int>(image.pixels, image.pixels + 3), (std::vector<int>{1, 2, 3}));
    image.FreeAll();
}

TEST_F(GifImageTest, LongImagesUseWideCodesAndManyBlocks) {
    // 256 colours and 3000 pixels: codes of 9 bits over many sub-blocks.
    std::vector<uint32_t> table(256);
    std::iota(table.begin(), table.end(), 0u);
    std::vector<int> pixels(3000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = int((i * 7) % 256);
    const std::string path = Write(Gif(100, 30, table, {Frame(0, 0, 100, 30, pixels)}));
    ImageBuffer image;
    ASSERT_EQ(ReadGifImage(&image, path.c_str()), 0);
    EXPECT_EQ(std::vector<int>(image.pixels, image.pixels + 3000), pixels);
    image.FreeAll();
}

TEST_F(GifImageTest, BrokenFilesFailCleanly) {
    const Bytes good = Gif(2, 2, kFour, {Frame(0, 0, 2, 2, {0, 1, 2, 3})});
    Bytes badMinimum = good;
    // The LZW minimum code size follows the 13-byte screen, 12-byte table and
    // 10-byte descriptor.
    badMinimum[13 + 12 + 10] = 12;
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    } cases[] = {
        {"version 88a", "GIF88a" + good.substr(6), -5},
        {"not a GIF", "PNG" + good.substr(3), -5},
        {"empty", "", -5},
        {"cut in the screen", good.substr(0, 9), -7},
        {"cut in the table", good.substr(0, 16), -7},
        {"no trailer", good.substr(0, good.size() - 1), -7},
        {"trailer only", good.substr(0, 25) + ";", -7},
        {"bad code size", badMinimum, -7},
    };
    for (const Case& c : cases) {
        reporter.traces.clear();
        ImageBuffer image;
        EXPECT_EQ(ReadGifImage(&image, Write(c.bytes).c_str()), c.result) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        EXPECT_FALSE(reporter.traces.empty()) << c.name;
        image.FreeAll();
    }
    ImageBuffer image;
    EXPECT_EQ(ReadGifImage(&image, (dir / "missing.gif").c_str()), -6);
}

TEST_F(GifImageTest, CorruptCodesAndCutsNeverCrashOrHang) {
    std::vector<int> pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = int(i % 4);
    GifFrame a = Frame(0, 0, 8, 8, pixels);
    a.control = true;
    GifFrame b = Frame(2, 2, 4, 4, std::vector<int>(pixels.begin(), pixels.begin() + 16));
    b.control = true;
    b.disposal = 2;
    const Bytes good = Gif(8, 8, kFour, {a, b});
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string path = Write(good.substr(0, n));
        ImageBuffer image;
        const int rc = ReadGifImage(&image, path.c_str());
        EXPECT_LT(rc, 0) << "cut at " << n;
        image.FreeAll();
        GifAnimation animation;
        animation.Read(path.c_str());
    }
    // Every byte of the image data replaced by values that make bad codes.
    for (size_t at = 13 + 12; at < good.size(); ++at)
        for (int value : {0x00, 0xFF, 0x7F}) {
            Bytes bad = good;
            bad[at] = char(value);
            const std::string path = Write(bad);
            ImageBuffer image;
            ReadGifImage(&image, path.c_str());
            image.FreeAll();
            GifAnimation animation;
            animation.Read(path.c_str());
        }
}

TEST_F(GifImageTest, AnimationComposesFramesWithTheirDisposal) {
    // Screen 4 x 2 with background 0. Frame 1 fills it with 1 and is disposed to the
    // background inside its rectangle (disposal 2); frame 2 draws 2 at (1, 0) and
    // keeps the canvas (disposal 0); frame 3 draws 3 at (3, 1).
    GifFrame f1 = Frame(0, 0, 4, 2, std::vector<int>(8, 1));
    f1.control = true;
    f1.disposal = 2;
    GifFrame f2 = Frame(1, 0, 1, 1, {2});
    f2.control = true;
    GifFrame f3 = Frame(3, 1, 1, 1, {3});
    f3.control = true;
    const std::string path = Write(Gif(4, 2, kFour, {f1, f2, f3}));
    GifAnimation animation;
    ASSERT_EQ(animation.Read(path.c_str()), 2);
    ASSERT_EQ(animation.frames.count, 3);
    // Frames are full screen, bottom row first.
    EXPECT_EQ(Row(*animation.frames[0], 1), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Row(*animation.frames[1], 1), (std::vector<int>{0, 2, 0, 0}));
    EXPECT_EQ(Row(*animation.frames[1], 0), (std::vector<int>{0, 0, 0, 0}));
    // Frame 2 had disposal 0: frame 3 is drawn on the canvas as frame 1 left it.
    EXPECT_EQ(Row(*animation.frames[2], 1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Row(*animation.frames[2], 0), (std::vector<int>{0, 0, 0, 3}));

    // Delay 0 plays at 10 hundredths per frame.
    EXPECT_EQ(std::vector<int>(animation.startTimes.begin(), animation.startTimes.end()),
              (std::vector<int>{0, 100, 200}));
    EXPECT_FLOAT_EQ(animation.totalTime, 0.3f);
    EXPECT_EQ(animation.FrameAtTime(0.0f), 0);
    EXPECT_EQ(animation.FrameAtTime(0.15f), 1);
    EXPECT_EQ(animation.FrameAtTime(0.2f), 2);
    EXPECT_EQ(animation.FrameAtTime(5.0f), 2);
}

TEST_F(GifImageTest, AnimationKeepsFramesBeforeACutAndScalesTheFirst) {
    const Bytes whole =
        Gif(3, 3, kFour, {Frame(0, 0, 3, 3, std::vector<int>(9, 1)), Frame(0, 0, 3, 3, std::vector<int>(9, 2))});
    // Cut inside the second image's data: the first frame survives.
    const std::string path = Write(whole.substr(0, whole.size() - 4));
    GifAnimation animation;
    animation.scale = 1;
    animation.maxWidth = animation.maxHeight = 256;
    animation.minWidth = animation.minHeight = 1;
    EXPECT_EQ(animation.Read(path.c_str()), 2);
    ASSERT_GE(animation.frames.count, 1);
    EXPECT_EQ(animation.width, 4);
    EXPECT_EQ(animation.frames[0]->width, 4);
    for (const ImageBuffer* frame : animation.frames) EXPECT_EQ(frame->height, 4);

    ImageBuffer image;
    EXPECT_EQ(ReadGifImage(&image, path.c_str()), -7);
    image.FreeAll();

    GifAnimation stopped;
    stopped.stop = 1;
    EXPECT_EQ(stopped.Read(path.c_str()), 3);
    GifAnimation empty;
    EXPECT_EQ(empty.Read(Write(Gif(0, 3, kFour, {})).c_str()), -5);
}

// Sizes from the file are held to the pixel limit: each picture, the logical screen,
// and an animation's frames together (each a screen-sized picture).
TEST_F(GifImageTest, PicturesAndAnimationsStayWithinThePixelLimit) {
    // A 26000 x 26000 descriptor with a few bytes of data.
    const std::string huge = Write(Gif(4, 4, kFour, {Frame(0, 0, 26000, 26000, {})}));
    ImageBuffer image;
    EXPECT_EQ(ReadGifImage(&image, huge.c_str()), kImageNoMemory);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_FALSE(reporter.traces.empty());
    image.FreeAll();

    // A 16000 x 16000 screen with eight 1 x 1 frames.
    reporter.traces.clear();
    std::vector<GifFrame> dots(8, Frame(0, 0, 1, 1, {1}));
    GifAnimation screen;
    EXPECT_EQ(screen.Read(Write(Gif(16000, 16000, kFour, dots)).c_str()), kImageNoMemory);
    EXPECT_EQ(screen.frames.count, 0);
    EXPECT_FALSE(reporter.traces.empty());

    // Six frames under a limit of 300 pixels. Every pixel touched counts before
    // it is touched: the screen once, then per frame its picture, the screen it
    // is composed on and the copy kept. The frames before the limit are kept.
    PixelLimitScope limit(300);
    struct Case {
        const char* name;
        int screen, frameWidth, frameHeight, kept;
    } const cases[] = {
        {"5 x 5 frames on a 5 x 5 screen", 5, 5, 5, 3},
        {"10 x 5 frames on a 2 x 2 screen", 2, 10, 5, 5},
    };
    for (const Case& c : cases) {
        reporter.traces.clear();
        std::vector<GifFrame> frames;
        for (int i = 0; i < 6; ++i)
            frames.push_back(Frame(0, 0, c.frameWidth, c.frameHeight,
                                   std::vector<int>(size_t(c.frameWidth * c.frameHeight), i % 4)));
        GifAnimation animation;
        EXPECT_EQ(animation.Read(Write(Gif(c.screen, c.screen, kFour, frames)).c_str()), 2) << c.name;
        ASSERT_EQ(animation.frames.count, c.kept) << c.name;
        EXPECT_EQ(animation.startTimes.count, c.kept) << c.name;
        EXPECT_EQ(Row(*animation.frames[c.kept - 1], 0), std::vector<int>(size_t(c.screen), (c.kept - 1) % 4))
            << c.name;
        ASSERT_EQ(reporter.traces.size(), 1u) << c.name;
        EXPECT_NE(reporter.traces[0].find(std::to_string(c.kept) + " frames are kept"), std::string::npos)
            << reporter.traces[0];
    }

    // A screen whose first frame alone would pass the limit is refused before
    // any frame is decoded, however small the file.
    reporter.traces.clear();
    GifAnimation wide;
    EXPECT_EQ(wide.Read(Write(Gif(17, 17, kFour, dots)).c_str()), kImageNoMemory);
    EXPECT_EQ(wide.frames.count, 0);
    ASSERT_EQ(reporter.traces.size(), 1u);
    EXPECT_NE(reporter.traces[0].find("too large to animate"), std::string::npos) << reporter.traces[0];
}

}  // namespace
