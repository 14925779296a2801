// The image field: text forms, pixel operations and the checks on sizes that
// come from files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/AStream.h"
#include "support/StreamCapture.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvSFImage.h"

TEST(YvSFImage, TextForms) {
    YvSFImage image;
    ASSERT_EQ(image.set("1 1 3 0xFF0000"), 1);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_EQ(image.pixels[1], 0);
    EXPECT_EQ(image.pixels[2], 0);
    YvSFImage grey;
    grey.set("2 1 1 1 2");
    YvString text;
    grey.get(text);
    EXPECT_STREQ(text.getString(), "2 1 1   0x1 0x2");
    EXPECT_EQ(grey.set("2 2 1 1 2 3"), 0);  // a missing pixel fails the read
}

// Sizes from files are checked before anything is allocated: negative sizes,
// components outside 1-4 and sizes past 16 bits used to allocate wrongly
// sized buffers (or overflow the size computation).
TEST(YvSFImage, BadSizesFailTheReadWithAMessage) {
    const char* cases[] = {"-1 2 3", "2 -2 3", "2 2 0", "2 2 5", "2 2 -4", "40000 2 3", "1 1 3000000000"};
    for (const char* text : cases) {
        YvTextReader in(text, true);
        YvSFImage image;
        EXPECT_FALSE(image.readValue(in.reader)) << text;
        EXPECT_EQ(image.pixels, nullptr) << text;
        EXPECT_EQ(image.byteCount(), 0u) << text;
    }
    YvTextReader in("2 2 9", true);
    YvSFImage image;
    image.readValue(in.reader);
    EXPECT_EQ(in.sink.last(), "Bad image size 2 x 2 with 9 components");
}

TEST(YvSFImage, StreamReadKeepsBufferAndSizeInStep) {
    YvSFImage image;
    image.set("1 1 3 0xFF0000");
    int result = testsupport::ReadFromText("2 2 4", [&](AStream& s) { return image.ioValue(s); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.components, 4);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.pixels[15], 0);  // a buffer of the new size
    testsupport::ReadFromText("2 2 7", [&](AStream& s) { return image.ioValue(s); });
    EXPECT_EQ(image.components, 4);  // a size the field cannot hold is not taken
}

TEST(YvSFImage, AlphaAndColourKey) {
    YvSFImage image;
    image.set("2 1 3 0xFF0000 0x00FF00");
    ASSERT_EQ(image.setAlphaForColor(1, 0, 0, 0.5f), 1);
    ASSERT_EQ(image.components, 4);
    EXPECT_EQ(image.pixels[3], 127);
    EXPECT_EQ(image.pixels[7], 255);
    ASSERT_EQ(image.setAlpha(1.0f), 1);
    EXPECT_EQ(image.pixels[3], 255);
}

TEST(YvSFImage, ScalingTakesNearestRowsAndColumnsAndMirrors) {
    unsigned char source[16];
    for (int i = 0; i < 16; ++i) source[i] = static_cast<unsigned char>(i);
    YvSFImage image;
    ASSERT_TRUE(image.setScaled(2, 2, 4, 4, 1, source, 0));
    EXPECT_EQ(std::string(image.pixels, image.pixels + 4), std::string("\x00\x02\x08\x0a", 4));
    ASSERT_TRUE(image.setScaled(-4, 4, 4, 4, 1, source, 0));
    EXPECT_EQ(image.pixels[0], 3);
    ASSERT_TRUE(image.setScaled(2, 2, 4, 4, 1, image.pixels, 0));  // from its own buffer
    EXPECT_EQ(image.pixels[0], 3);
}

// An attached buffer belongs to its owner: replacing it must not free it, and
// replacing a buffer the field allocated must not leak it (ASan checks both).
TEST(YvSFImage, AttachedBuffersAreNeverFreedOwnedOnesNeverLeak) {
    unsigned char borrowed[4] = {1, 2, 3, 4};
    YvSFImage image;
    image.set("1 1 3 0xFF0000");
    ASSERT_TRUE(image.attachPixels(1, 1, 4, borrowed));
    image.set("1 1 1 0x7");
    EXPECT_EQ(borrowed[0], 1);
    auto* given = static_cast<unsigned char*>(std::malloc(3));
    ASSERT_TRUE(image.attachPixels(1, 1, 3, given, true));
    EXPECT_FALSE(image.attachPixels(-1, 1, 3, borrowed));
}

// Packed pixels go out and come in with the most significant used byte first,
// whatever the component count; floats become bytes by 255 and truncation.
TEST(YvSFImage, PackedAndFloatPixels) {
    const struct {
        int32_t components;
        std::vector<float> values;  // two pixels
        std::vector<int32_t> packed;
    } cases[] = {
        {1, {0.5f, 1.0f}, {127, 255}},
        {2, {1.0f, 0.0f, 0.2f, 0.4f}, {0xFF00, 0x3366}},
        {3, {1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f}, {0xFF7F00, 0x0000FF}},
        {4, {0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f}, {0x00FF00FF, int32_t(0xFFFFFF00u)}},
    };
    for (const auto& c : cases) {
        YvSFImage image;
        ASSERT_TRUE(image.setFloatPixels(2, 1, c.components, c.values.data()));
        int32_t out[2] = {-1, -1};
        ASSERT_TRUE(image.getPixelsAsInts(2, out));
        EXPECT_EQ(std::vector<int32_t>(out, out + 2), c.packed) << c.components << " components";
        YvSFImage back;
        ASSERT_TRUE(back.setPixels(2, 1, c.components, reinterpret_cast<const uint32_t*>(out)));
        EXPECT_TRUE(back.equals(image)) << c.components << " components";
    }
    YvSFImage empty;
    int32_t untouched = 7;
    EXPECT_FALSE(empty.getPixelsAsInts(1, &untouched));
    EXPECT_EQ(untouched, 7);
}
