// Pixels of textured shells: a checkerboard made from pixels shows exact
// texels in every texture format and through every drawing path, colour keys
// drop their texels under the alpha test, and texture alpha blends.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "media/ImageBuffer.h"
#include "render/TextureRig.h"

namespace {

using Rgba = std::array<int, 4>;

// A 4 x 4 checkerboard, red where column + row is even, else blue.
std::vector<uint8_t> Checkerboard() {
    std::vector<uint8_t> px;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            const bool red = (row + col) % 2 == 0;
            // Each pixel is four bytes in R, G, B, A order with full alpha, so the whole board is
            // 64 bytes, row by row.
            px.insert(px.end(), {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255), 255});
        }
    return px;
}

// The centre of texel (col, row) on the 256-pixel screen; row 0 is the bottom row.
std::pair<int, int> TexelCentre(int col, int row) { return {32 + 64 * col, 255 - (32 + 64 * row)}; }

void ExpectCheckerboard(const TextureRig& rig, const std::vector<uint8_t>& frame, Rgba red, Rgba blue,
                        const std::string& name) {
    // The frame must be the 256 by 256 screen with four bytes per pixel, or the texel lookups
    // would read the wrong places.
    ASSERT_EQ(frame.size(), 256u * 256u * 4u) << name;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            const auto [x, y] = TexelCentre(col, row);
            Rgba got = rig.At(frame, x, y);
            // Alpha is forced to 255 so only the colour channels are compared, whatever alpha the
            // texture format kept.
            got[3] = 255;
            EXPECT_EQ(got, (row + col) % 2 == 0 ? red : blue) << name << " texel " << col << "," << row;
        }
}

TEST(RenderTexturePixels, CheckerboardFromPixelsShowsExactTexelsInEachFormat) {
    struct Case {
        const char* name;
        // An empty list gives the profile's default formats. The 4444 case also offers 565, and
        // the expected colours differ only for the palette case.
        std::vector<DDPIXELFORMAT> formats;
        Rgba red, blue;
    } const cases[] = {
        {"8888", {}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"4444", {Format565(), Format4444()}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"565 without RGBA", {Format565()}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"8-bit palette", {MakePalettizedFormat(8)}, {255, 2, 2, 255}, {2, 2, 255, 255}},
    };
    const std::vector<uint8_t> board = Checkerboard();
    for (const Case& c : cases) {
        TextureRig rig(TextureProfile(c.formats));
        ASSERT_TRUE(rig.opened) << c.name;
        RenderTexture* texture = nullptr;
        ASSERT_TRUE(rig.rs.CreateTextureFromPixels(texture, 0, 4, 4, 4, board.data())) << c.name;
        // Creating the texture also makes it the current one, which is what DrawQuad then draws
        // with.
        EXPECT_NE(rig.rs.currentTextureHandle, 0u) << c.name;
        // The first argument of DrawQuad selects the software path, as the path table below shows.
        ExpectCheckerboard(rig, rig.DrawQuad(true), c.red, c.blue, c.name);
    }
}

// Every path must show the same checkerboard, and every later frame must match the first one,
// drawn with execute buffers at level 3.
TEST(RenderTexturePixels, CurrentTextureTexturesShellsAtLevelsThreeFiveAndSix) {
    struct Path {
        const char* name;
        int level;
        bool software, vertexBuffers;
    } const paths[] = {{"execute buffers, level 3", 3, false, false},
                       {"execute buffers, level 5", 5, false, false},
                       {"software, level 5", 5, true, false},
                       {"vertex buffers, level 6", 6, false, true},
                       {"software, level 6", 6, true, false}};
    const std::vector<uint8_t> board = Checkerboard();
    std::vector<uint8_t> first;
    for (const Path& p : paths) {
        TextureRig rig(TextureProfile({}, p.level));
        ASSERT_TRUE(rig.opened) << p.name;
        RenderTexture* texture = nullptr;
        ASSERT_TRUE(rig.rs.CreateTextureFromPixels(texture, 0, 4, 4, 4, board.data())) << p.name;
        const std::vector<uint8_t> frame = rig.DrawQuad(p.software, p.vertexBuffers);
        ExpectCheckerboard(rig, frame, {255, 0, 0, 255}, {0, 0, 255, 255}, p.name);
        if (first.empty()) {
            first = frame;
        } else {
            int differing = 0;
            // Only the three colour bytes of each pixel are compared, so alpha differences between
            // paths do not count.
            for (size_t i = 0; i < frame.size(); i += 4) differing += std::memcmp(&frame[i], &first[i], 3) != 0;
            EXPECT_EQ(differing, 0) << p.name << " differs from " << paths[0].name;
        }
    }
}

// An 8-bit palette image whose index 1 is transparent: on a palette device it
// becomes a colour key, on a 1555 device one-bit alpha; either way the alpha
// test drops those texels and the clear colour shows.
TEST(RenderTexturePixels, ColourKeyedTexelsShowTheClearColourUnderTheAlphaTest) {
    struct Case {
        const char* name;
        std::vector<DDPIXELFORMAT> formats;
    } const cases[] = {{"8-bit palette", {MakePalettizedFormat(8)}}, {"1555", {Format565(), Format1555()}}};
    for (const Case& c : cases) {
        TextureRig rig(TextureProfile(c.formats));
        ASSERT_TRUE(rig.opened) << c.name;
        rig.rs.ClearBuffers();
        // The clear colour is sampled at the centre after clearing and before any drawing, so
        // keyed texels can be compared against it.
        const Rgba clear = rig.At(rig.Frame(), 128, 128);
        ImageBuffer image;
        image.Init();
        ASSERT_EQ(image.Alloc(ImageBuffer::Index8, 4, 4), 0);
        ASSERT_EQ(image.AllocPalette(2), 0);
        image.SetPaletteEntry(0, 255, 255, 0);
        image.SetPaletteEntry(1, 0, 255, 0);
        // The index is the parity of row plus column (i / 4 and i % 4). Odd cells therefore get
        // index 1, the transparent green, which matches the keyed cells expected below.
        for (int i = 0; i < 16; ++i) image.pixels[i] = uint8_t((i / 4 + i % 4) % 2);
        image.hasTransparentColour = 1;
        image.transparentIndex = 1;
        image.transparentColour[0] = 0, image.transparentColour[1] = 255, image.transparentColour[2] = 0;
        RenderTexture* texture = nullptr;
        ASSERT_TRUE(rig.rs.CreateTextureFromImage(texture, &image, false)) << c.name;
        // The image is freed before drawing, so the texture must draw without it.
        image.FreeAll();
        EXPECT_TRUE(texture->flags & (RenderTexture::kColourKeyed | RenderTexture::kTranslucent)) << c.name;
        rig.rs.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
        // The test keeps only texels whose alpha is above 153, so keyed texels are discarded and
        // the clear colour shows through.
        rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, 153);
        const std::vector<uint8_t> frame = rig.DrawQuad(true);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                const auto [x, y] = TexelCentre(col, row);
                Rgba got = rig.At(frame, x, y);
                got[3] = 255;
                // The expected yellow differs by format. The palette-only case expects 2 in the
                // blue channel, while the 1555 case expects 0.
                const Rgba yellow = c.formats.size() == 1 ? Rgba{255, 255, 2, 255} : Rgba{255, 255, 0, 255};
                const Rgba keyed{clear[0], clear[1], clear[2], 255};
                EXPECT_EQ(got, (row + col) % 2 ? keyed : yellow)
                    << c.name << " texel " << col << "," << row;
            }
    }
}

TEST(RenderTexturePixels, TextureAlphaBlendsOverBlack) {
    TextureRig rig(TextureProfile({}));
    ASSERT_TRUE(rig.opened);
    rig.rs.ClearBuffers();
    // Black is checked first so the blend result can be read as a fraction of white.
    ASSERT_EQ(rig.At(rig.Frame(), 128, 128), (Rgba{0, 0, 0, 255}));
    const std::vector<uint8_t> half(4 * 4 * 4, 128);
    std::vector<uint8_t> white = half;
    // The copy keeps every alpha byte at 128 but makes the colour white.
    for (size_t i = 0; i < white.size(); i += 4) white[i] = white[i + 1] = white[i + 2] = 255;
    RenderTexture* texture = nullptr;
    ASSERT_TRUE(rig.rs.CreateTextureFromPixels(texture, 0, 4, 4, 4, white.data()));
    // An alpha below 255 marks the texture as translucent.
    EXPECT_TRUE(texture->flags & RenderTexture::kTranslucent);
    rig.rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, 1);
    rig.rs.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    rig.rs.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const Rgba got = rig.At(rig.DrawQuad(true), 128, 128);
    // With source alpha and inverse source alpha over black, each channel is about 255 · 128/255 +
    // 0 = 128. A tolerance of 1 allows for rounding.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], 128, 1) << c;
}

}  // namespace
