/*
 * Tests the pixel store: allocation and its size checks, the pixel limit, initialisation and
 * borrowed pixels, texture size choice, power-of-two scaling, resampling and halving, palette and
 * grey conversions, row and channel order, bit unpacking and 3-3-2 dithering. Make builds each
 * input through Alloc, so tests start from the row and total sizes that Alloc itself derived.
 * Pixels reads the whole byte buffer back for comparison, and each test frees what it allocates.
 */
#include "media/ImageBuffer.h"

#include "media/ImageFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// An image of the format filled with the bytes given (row 0 first).
ImageBuffer Make(int fmt, int w, int h, const std::vector<int>& bytes) {
    // EXPECT is used instead of ASSERT, because a googletest ASSERT cannot be used in a function
    // that returns a value.
    ImageBuffer image;
    EXPECT_EQ(image.Alloc(fmt, w, h), 0);
    EXPECT_EQ(size_t(image.totalBytes), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) image.pixels[i] = uint8_t(bytes[i]);
    return image;
}

std::vector<int> Pixels(const ImageBuffer& image) {
    return std::vector<int>(image.pixels, image.pixels + image.totalBytes);
}

// Packed rows round up: 5 four-bit pixels take 3 bytes, and 9 one-bit pixels take 2. Packed
// formats report 0 bytes per pixel, and bytesPerPixel is set even when the size is refused.
// Formats 0 and 14 give -3, a negative side gives -2 and a zero side gives -10. Byte counts past
// INT_MAX give -2: INT_MAX/4 eight-byte pixels need 4294967288 bytes in one row, and 65535 x 65535
// four-byte pixels need about 1.7e10.
TEST(ImageBufferTest, AllocDerivesRowSizesAndRefusesBadSizes) {
    struct Case {
        const char* name;
        int format, width, height;
        int result, bytesPerPixel, rowBytes;
    } cases[] = {
        {"4-bit width 5", 3, 5, 2, 0, 0, 3},
        {"1-bit width 9", 1, 9, 1, 0, 0, 2},
        {"grey", 2, 7, 1, 0, 1, 7},
        {"rgb", 8, 5, 3, 0, 3, 15},
        {"rgba64", 12, 2, 2, 0, 8, 16},
        {"format 0", 0, 4, 4, -3, 0, 0},
        {"format 14", 14, 4, 4, -3, 0, 0},
        {"negative height", 8, 4, -4, -2, 3, 0},
        {"negative width", 8, -4, 4, -2, 3, 0},
        {"zero size", 8, 0, 4, -10, 3, 0},
        {"row beyond 32 bits", 12, INT_MAX / 4, 1, -2, 8, 0},
        {"picture beyond 32 bits", 10, 65535, 65535, -2, 4, 0},
    };
    for (const Case& c : cases) {
        ImageBuffer image;
        EXPECT_EQ(image.Alloc(c.format, c.width, c.height), c.result) << c.name;
        EXPECT_EQ(image.bytesPerPixel, c.bytesPerPixel) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(image.rowBytes, c.rowBytes) << c.name;
            EXPECT_EQ(image.totalBytes, c.rowBytes * c.height) << c.name;
            ASSERT_NE(image.pixels, nullptr) << c.name;
        } else {
            EXPECT_EQ(image.pixels, nullptr) << c.name;
        }
        image.FreeAll();
    }
    ImageBuffer grey;
    ASSERT_EQ(grey.Alloc(ImageBuffer::GreyAlpha16, 1, 1), 0);
    EXPECT_EQ(grey.isGray, 1);
    grey.FreeAll();
}

// One limit for every picture: sizes from files beyond it are refused before any
// allocation, and no conversion or resampling makes a picture beyond it.
TEST(ImageBufferTest, PixelLimitRefusesPicturesAndTheOperationsThatWouldPassIt) {
    // The limit is 64 << 20 = 67108864 pixels and is inclusive: 8192 x 8192 equals it exactly and
    // passes, while 8192 x 8193 is one row over.
    EXPECT_EQ(ImageBuffer::PixelLimit(), int64_t(64) << 20);
    struct Case {
        const char* name;
        int format, width, height;
    } const beyond[] = {
        {"one row past 64 M grey pixels", ImageBuffer::Grey8, 8192, 8193},
        {"a GIF descriptor of 26000 x 26000", ImageBuffer::Index8, 26000, 26000},
        {"an SGI header of 65535 x 65535", ImageBuffer::RGB24, 65535, 65535},
    };
    for (const Case& c : beyond) {
        ImageBuffer image;
        EXPECT_EQ(image.Alloc(c.format, c.width, c.height), kImageNoMemory) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
    }
    EXPECT_TRUE(ImageBuffer::WithinPixelLimit(8192, 8192));
    EXPECT_FALSE(ImageBuffer::WithinPixelLimit(int64_t(1) << 40, 1));

    // With the limit at 100 pixels, a 10 x 10 picture fits but 11 x 10 does not. Rescaling rounds
    // 10 up to 16, which also passes the limit. Both failures leave the size and pixels unchanged.
    imagetest::PixelLimitScope limit(100);
    ImageBuffer at = Make(ImageBuffer::Grey8, 10, 10, std::vector<int>(100, 7));
    ImageBuffer over;
    EXPECT_EQ(over.Alloc(ImageBuffer::Grey8, 11, 10), kImageNoMemory);
    // Resize and the power-of-two rescale (16 x 16) fail and leave the picture as it was.
    EXPECT_EQ(at.Resize(11, 10, true), kImageNoMemory);
    EXPECT_EQ(at.ScaleToPowerOfTwo(1, 1, 1024, 1024, false, true), kImageNoMemory);
    EXPECT_EQ(at.width, 10);
    EXPECT_EQ(at.height, 10);
    ASSERT_NE(at.pixels, nullptr);
    EXPECT_EQ(at.pixels[99], 7);
    // A picture made under a larger limit is not converted beyond the present one.
    imagetest::PixelLimitScope lower(50);
    // At a limit of 50, converting the existing 100-pixel picture is refused, and it keeps its
    // format and bytes.
    EXPECT_EQ(at.ToRGB(), kImageNoMemory);
    EXPECT_EQ(at.format, ImageBuffer::Grey8);
    EXPECT_EQ(at.pixels[99], 7);
    at.FreeAll();
}

// Init sets backgroundIndex to -1 and transparentIndex to 0. With notOwned set, FreeAll clears the
// pointer without freeing or changing the borrowed bytes. SetPaletteEntry beyond a 2-entry palette
// returns -1, and FreeAll accepts null.
TEST(ImageBufferTest, InitFreeAllAndBorrowedPixels) {
    ImageBuffer image;
    image.Init();
    EXPECT_EQ(image.backgroundIndex, -1);
    EXPECT_EQ(image.transparentIndex, 0);
    unsigned char borrowed[4] = {1, 2, 3, 4};
    image.pixels = borrowed;
    image.notOwned = 1;
    ASSERT_EQ(image.SetFormat(ImageBuffer::RGBA32, 1, 1), 0);
    ASSERT_EQ(image.AllocPalette(2), 0);
    EXPECT_EQ(image.SetPaletteEntry(2, 1, 1, 1), -1);
    EXPECT_EQ(image.FreeAll(), 0);  // leaves the borrowed pixels alone (ASan would object)
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(borrowed[3], 4);
    EXPECT_EQ(ImageBuffer::FreeAll(nullptr), 0);
}

// Sides under the last argument, 128, round up to a power of two: 40 goes to 64, 70 to 128 and 3
// to 4. Larger sides go to a nearby power, so 129 goes down to 128 while 190 and 300 go up to 256.
// With square set, the smaller side wins. Sides are clamped to the maximum, and 0 becomes 1. The
// result tells whether either side changed.
TEST(ImageBufferTest, ComputeTextureSizeRoundsToNearestPowerAndEnlargesSmallPictures) {
    struct Case {
        const char* name;
        int w, h, maxW, maxH;
        bool square;
        int ew, eh;
        bool changed;
    } cases[] = {
        {"nearest powers", 100, 300, 1024, 1024, false, 128, 256, true},
        {"40 raised to 64", 40, 40, 1024, 1024, false, 64, 64, true},
        {"70 raised to 128", 70, 70, 1024, 1024, false, 128, 128, true},
        {"exact power kept", 32, 32, 1024, 1024, false, 32, 32, false},
        {"3 to 4", 3, 3, 1024, 1024, false, 4, 4, true},
        {"129 down", 129, 129, 1024, 1024, false, 128, 128, true},
        {"190 up", 190, 190, 1024, 1024, false, 256, 256, true},
        {"square takes smaller", 64, 256, 1024, 1024, true, 64, 64, true},
        {"limited to maximum", 5000, 5000, 1024, 1024, false, 1024, 1024, true},
        {"zero stays sane", 0, 0, 1024, 1024, false, 1, 1, true},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        EXPECT_EQ(ComputeTextureSize(&w, &h, 1, 1, c.maxW, c.maxH, c.square, 128), c.changed)
            << c.name;
        EXPECT_EQ(w, c.ew) << c.name;
        EXPECT_EQ(h, c.eh) << c.name;
    }
}

// With square set, this scaler grows 64 x 256 to the larger side, 256 x 256, while
// ComputeTextureSize with square takes the smaller. A 5 x 5 four-bit image would need resampling,
// so it is refused with -3 and keeps its width. An 8 x 8 one-bit image is already a power of two
// and returns 0. An unallocated image gives -10.
TEST(ImageBufferTest, ScaleToPowerOfTwoSquaresToTheLargerSideAndRefusesPackedFormats) {
    ImageBuffer image = Make(ImageBuffer::Grey8, 64, 256, std::vector<int>(64 * 256, 7));
    EXPECT_EQ(image.ScaleToPowerOfTwo(1, 1, 1024, 1024, true, true), 0);
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
    EXPECT_EQ(image.totalBytes, 256 * 256);
    EXPECT_EQ(image.pixels[256 * 256 - 1], 7);
    image.FreeAll();

    ImageBuffer packed = Make(ImageBuffer::Index4, 5, 5, std::vector<int>(15, 0));
    EXPECT_EQ(packed.ScaleToPowerOfTwo(1, 1, 1024, 1024, false, false), -3);
    EXPECT_EQ(packed.width, 5);
    packed.FreeAll();
    ImageBuffer exact = Make(ImageBuffer::Bitmap1, 8, 8, std::vector<int>(8, 0));
    EXPECT_EQ(exact.ScaleToPowerOfTwo(1, 1, 1024, 1024, false, false), 0);
    exact.FreeAll();

    ImageBuffer empty;
    EXPECT_EQ(empty.ScaleToPowerOfTwo(1, 1, 1024, 1024, false, false), -10);
}

TEST(ImageBufferTest, ResamplersAverageEnlargeAndPickNearest) {
    // Shrinking 2 x 2 to 1 x 1 averages the box per channel.
    ImageBuffer rgb = Make(ImageBuffer::RGB24, 2, 2, {0, 10, 100, 4, 10, 100, 8, 10, 100, 12, 11, 100});
    // Red is (0+4+8+12)/4 = 6, and green is (10+10+10+11)/4 = 10.25, truncated to 10.
    EXPECT_EQ(rgb.Resize(1, 1, true), 1);
    EXPECT_EQ(Pixels(rgb), (std::vector<int>{6, 10, 100}));
    rgb.FreeAll();

    // Enlarging on both axes interpolates between the neighbours.
    ImageBuffer grey = Make(ImageBuffer::Grey8, 2, 2, {0, 100, 0, 100});
    EXPECT_EQ(grey.Resize(4, 4, true), 1);
    // The last column repeats the edge value (100) rather than extrapolating.
    EXPECT_EQ(Pixels(grey), (std::vector<int>{0, 50, 100, 100, 0, 50, 100, 100, 0, 50, 100, 100,
                                              0, 50, 100, 100}));
    grey.FreeAll();

    // Palette indices are never averaged, even with the filter on.
    ImageBuffer index = Make(ImageBuffer::Index8, 2, 2, {1, 2, 3, 4});
    EXPECT_EQ(index.Resize(4, 4, true), 1);
    // Each index is copied into a 2 x 2 block. Resize returns 1 even when the size is already the
    // target.
    EXPECT_EQ(Pixels(index), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    EXPECT_EQ(index.Resize(4, 4, true), 1);  // already that size
    index.FreeAll();
}

// Halving, as every mip level does: each output pixel is the truncated mean of
// its 2 x 2 box; a side already at 1 stays and averages along the other.
TEST(ImageBufferTest, HalvingAveragesBoxesAndKeepsSidesOfOne) {
    // Worked cases: (0+1+2+4)/4 = 1.75 gives 1, and (10+20+30+40)/4 gives 25. RGBA red
    // (255+255+254+255)/4 = 254.75 gives 254, and alpha 37/4 gives 9. The 4 x 1 RGB row averages
    // pairs: (100+201)/2 = 150.5 gives 150. The 1 x 4 column gives (255+254)/2 = 254.
    struct Case {
        const char* name;
        int fmt, w, h;
        std::vector<int> in;
        int tw, th;
        std::vector<int> out;
    } const cases[] = {
        {"4 x 2 grey", ImageBuffer::Grey8, 4, 2, {0, 1, 10, 20, 2, 4, 30, 40}, 2, 1, {1, 25}},
        {"2 x 2 RGBA", ImageBuffer::RGBA32, 2, 2, {255, 0, 1, 9, 255, 0, 2, 9, 254, 3, 3, 9, 255, 0, 0, 10}, 1, 1,
         {254, 0, 1, 9}},
        {"4 x 1 RGB: the height stays 1", ImageBuffer::RGB24, 4, 1, {0, 0, 0, 5, 7, 9, 100, 100, 100, 200, 201, 202},
         2, 1, {2, 3, 4, 150, 150, 151}},
        {"1 x 4 grey: the width stays 1", ImageBuffer::Grey8, 1, 4, {1, 2, 255, 254}, 1, 2, {1, 254}},
    };
    for (const Case& c : cases) {
        ImageBuffer image = Make(c.fmt, c.w, c.h, c.in);
        EXPECT_EQ(image.Resize(c.tw, c.th, true), 1) << c.name;
        EXPECT_EQ(Pixels(image), c.out) << c.name;
        image.FreeAll();
    }
}

// Index 1 is transparent, so ToRGBA gives it alpha 0 and other pixels 255. The 8-byte copy takes
// both 4-byte palette entries, so the direct RGB conversion of the copy must match the RGB
// obtained through RGBA.
TEST(ImageBufferTest, PaletteConversionsMapIndicesAndTransparency) {
    ImageBuffer image = Make(ImageBuffer::Index8, 3, 1, {0, 1, 7});
    ASSERT_EQ(image.AllocPalette(2), 0);
    image.SetPaletteEntry(0, 10, 20, 30);
    image.SetPaletteEntry(1, 40, 50, 60);
    image.transparentIndex = 1;
    ImageBuffer copy = Make(ImageBuffer::Index8, 3, 1, {0, 1, 7});
    copy.AllocPalette(2);
    std::memcpy(copy.palette, image.palette, 8);
    copy.transparentIndex = 1;

    EXPECT_EQ(image.ToRGBA(), 0);
    EXPECT_EQ(image.format, ImageBuffer::RGBA32);
    // Index 7 has no palette entry: black, not memory beyond the palette.
    EXPECT_EQ(Pixels(image), (std::vector<int>{10, 20, 30, 255, 40, 50, 60, 0, 0, 0, 0, 255}));
    EXPECT_EQ(image.ToRGB(), 0);
    EXPECT_EQ(Pixels(image), (std::vector<int>{10, 20, 30, 40, 50, 60, 0, 0, 0}));
    image.FreeAll();

    EXPECT_EQ(copy.ToRGB(), 0);
    EXPECT_EQ(Pixels(copy), (std::vector<int>{10, 20, 30, 40, 50, 60, 0, 0, 0}));
    copy.FreeAll();

    // Without a palette, an indexed image gives -9 and keeps its format. Grey converts by
    // repeating each value into three channels and leaves paletteCount at 256. The 16-bit packed
    // format gives -8 for both conversions.
    ImageBuffer noPalette = Make(ImageBuffer::Index8, 1, 1, {0});
    EXPECT_EQ(noPalette.ToRGB(), -9);
    EXPECT_EQ(noPalette.ToRGBA(), -9);
    EXPECT_EQ(noPalette.format, ImageBuffer::Index8);
    noPalette.FreeAll();

    ImageBuffer greyAlpha = Make(ImageBuffer::GreyAlpha16, 1, 1, {9, 200});
    EXPECT_EQ(greyAlpha.ToRGBA(), 0);
    EXPECT_EQ(Pixels(greyAlpha), (std::vector<int>{9, 9, 9, 200}));
    greyAlpha.FreeAll();

    ImageBuffer grey = Make(ImageBuffer::Grey8, 2, 1, {0, 77});
    EXPECT_EQ(grey.ToRGB(), 0);
    EXPECT_EQ(Pixels(grey), (std::vector<int>{0, 0, 0, 77, 77, 77}));
    EXPECT_EQ(grey.paletteCount, 256);
    grey.FreeAll();

    ImageBuffer packed = Make(ImageBuffer::Pixel16, 1, 1, {0, 0});
    EXPECT_EQ(packed.ToRGB(), -8);
    EXPECT_EQ(packed.ToRGBA(), -8);
    packed.FreeAll();
}

// The palette is grey while its entries have equal red, green and blue. isGray is cleared before
// one entry changes to (9, 9, 8), and the check then returns 0.
TEST(ImageBufferTest, IsGrayChecksThePalette) {
    ImageBuffer image = Make(ImageBuffer::Index8, 1, 1, {0});
    image.AllocPalette(2);
    image.SetPaletteEntry(0, 5, 5, 5);
    image.SetPaletteEntry(1, 9, 9, 9);
    EXPECT_EQ(image.IsGray(), 1);
    EXPECT_EQ(image.isGray, 1);
    image.isGray = 0;
    image.SetPaletteEntry(1, 9, 9, 8);
    EXPECT_EQ(image.IsGray(), 0);
    image.FreeAll();
}

// FlipVertical reverses row order in place, or writes the flipped rows into the given target.
// SwapRedBlue exchanges the first and third bytes of each pixel and refuses grey with -3.
TEST(ImageBufferTest, RowAndChannelOrder) {
    ImageBuffer image = Make(ImageBuffer::RGB24, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(image.FlipVertical(), 0);
    EXPECT_EQ(Pixels(image), (std::vector<int>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(image.SwapRedBlue(), 0);
    EXPECT_EQ(Pixels(image), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    ImageBuffer target = Make(ImageBuffer::RGB24, 1, 3, std::vector<int>(9, 0));
    EXPECT_EQ(image.FlipVertical(&target), 0);
    EXPECT_EQ(Pixels(target), (std::vector<int>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
    image.FreeAll();
    target.FreeAll();

    ImageBuffer grey = Make(ImageBuffer::Grey8, 1, 1, {0});
    EXPECT_EQ(grey.SwapRedBlue(), -3);
    grey.FreeAll();

    // Unpacking in place: the packed bytes sit at the start of the expanded row.
    unsigned char row[10] = {0xA5, 0x80};
    // Bits expand most significant first: 0xA5 = 10100101 gives the first eight values, and the
    // top bit of 0x80 gives the ninth.
    UnpackBits(row, row, 10);
    EXPECT_EQ(std::vector<int>(row, row + 10), (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1, 1, 0}));
    // Nibbles expand high first, so 0x12 0x34 0x50 gives 1 to 5.
    unsigned char nibbles[5] = {0x12, 0x34, 0x50};
    UnpackNibbles(nibbles, nibbles, 5);
    EXPECT_EQ(std::vector<int>(nibbles, nibbles + 5), (std::vector<int>{1, 2, 3, 4, 5}));
}

// An indexed image is returned unchanged with its palette count still 0. An index packs the levels
// as (r << 5) | (g << 2) | b, so red 4, green 2 and blue 2 give 138. Their palette colour, (146,
// 73, 170), matches 4 x 255/7, 2 x 255/7 and 2 x 255/3 rounded. A pixel with alpha 0 maps to index
// 0, which becomes the transparent index, while opaque white still takes 255.
TEST(ImageBufferTest, DitherTo332DiffusesErrorAndKeysLowAlpha) {
    ImageBuffer palette = Make(ImageBuffer::Index8, 1, 1, {3});
    EXPECT_EQ(palette.DitherTo332(), 0);
    EXPECT_EQ(palette.paletteCount, 0);  // untouched
    palette.FreeAll();

    // Exact levels give their index without error: white 255, black 0, and
    // (146, 73, 170) = level 4 of red, 2 of green, 2 of blue.
    ImageBuffer rgb = Make(ImageBuffer::RGB24, 3, 1, {255, 255, 255, 0, 0, 0, 146, 73, 170});
    EXPECT_EQ(rgb.DitherTo332(), 0);
    EXPECT_EQ(rgb.format, ImageBuffer::Index8);
    EXPECT_EQ(Pixels(rgb), (std::vector<int>{255, 0, (4 << 5) | (2 << 2) | 2}));
    ASSERT_EQ(rgb.paletteCount, 256);
    const unsigned char* e = rgb.palette + ((4 << 5) | (2 << 2) | 2) * 4;
    EXPECT_EQ(std::vector<int>(e, e + 3), (std::vector<int>{146, 73, 170}));
    EXPECT_EQ(rgb.hasTransparentColour, 0);
    rgb.FreeAll();

    // A grey value between levels: the error carried right changes the next pixel.
    ImageBuffer grey = Make(ImageBuffer::Grey8, 2, 1, {20, 20});
    EXPECT_EQ(grey.DitherTo332(), 0);
    // 20 -> level 0 with error 20 (10 right, 10 down); 20 + 10 = 30 still level 0.
    EXPECT_EQ(Pixels(grey), (std::vector<int>{0, 0}));
    grey.FreeAll();

    ImageBuffer rgba = Make(ImageBuffer::RGBA32, 2, 1, {255, 255, 255, 0, 255, 255, 255, 255});
    EXPECT_EQ(rgba.DitherTo332(), 0);
    EXPECT_EQ(Pixels(rgba), (std::vector<int>{0, 255}));
    EXPECT_EQ(rgba.hasTransparentColour, 1);
    EXPECT_EQ(rgba.transparentIndex, 0);
    rgba.FreeAll();
}

}  // namespace
