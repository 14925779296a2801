// Texture surfaces from images: packing into 5-6-5, wide channels, 24-bit
// byte order, 4-bit indices, palettes through the brightening table, binary
// PPM files and movie frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/ImageBuffer.h"
#include "render/TextureRig.h"
#include "render/TextureSurfaces.h"
#include "support/TempDir.h"

namespace {

// Only dwSize and the pixel format are set; every other member is left as the stack holds it, so
// the description carries nothing but the format.
DDSURFACEDESC Described(const DDPIXELFORMAT& format) {
    DDSURFACEDESC d;
    d.dwSize = sizeof d;
    d.ddpfPixelFormat = format;
    return d;
}

// The bytes of a surface's first row.
std::vector<uint8_t> FirstRow(IDirectDrawSurface* s) {
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    void* data = nullptr;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, &data), DD_OK);
    // Copies a full lPitch bytes from the locked pointer, padding past the last pixel included,
    // and does so before Unlock because the pointer is only valid while the surface is locked.
    std::vector<uint8_t> row(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + d.lPitch);
    s->Unlock(nullptr);
    return row;
}

// An empty format list leaves the Mesa machine's own texture formats in place, since
// TextureProfile only replaces them when given some; the rig is 64 pixels square.
struct TextureSurfaceConversions : ::testing::Test {
    TextureSurfaceConversions() : rig(TextureProfile({}), 64) {}
    // Builds a surface one row high and w pixels wide in system memory from the given image bytes,
    // with an optional palette of paletteCount entries.
    IDirectDrawSurface* Make(const DDPIXELFORMAT& format, int imageFormat, int w, const std::vector<uint8_t>& pixels,
                             int paletteCount = 0, const unsigned char* palette = nullptr) {
        DDCOLORKEY key;
        return CreateTextureSurface(rig.harness.device.lpDD, imageFormat, w, 1, pixels.data(), paletteCount, palette,
                                    Described(format), DDSCAPS_SYSTEMMEMORY, 0, nullptr, &key, 1);
    }
    TextureRig rig;
};

TEST_F(TextureSurfaceConversions, PackedChannelsByFormat) {
    ASSERT_TRUE(rig.opened);
    // In 5-6-5, (8, 4, 8) expects 0x0821 stored low byte first: red 8 keeps its top five bits as 1
    // at bit 11, green 4 its top six bits as 1 at bit 5, blue 8 gives 1 at bit 0; white fills
    // every bit, 0xFFFF. In 2-10-10-10, 1023 << 20 plus 514 << 10 is 0x3FF80800, whose bytes low
    // first are 00 08 F8 3F.
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        std::vector<uint8_t> rgb;
        std::vector<uint8_t> bytes;  // of the first pixel
    } const cases[] = {
        {"565 white", Format565(), {255, 255, 255}, {0xFF, 0xFF}},
        {"565 (8, 4, 8)", Format565(), {8, 4, 8}, {0x21, 0x08}},
        // Placed by the masks: red in the highest byte of a 24-bit pixel.
        {"24-bit (10, 20, 30)", Format888(), {10, 20, 30}, {30, 20, 10}},
        // 10-bit channels scale by value x 1023 / 255: 255 -> 1023, 128 -> 514.
        {"2-10-10-10", MakeRgbFormat(32, 0x3FF00000, 0xFFC00, 0x3FF), {255, 128, 0}, {0x00, 0x08, 0xF8, 0x3F}},
    };
    for (const Case& c : cases) {
        IDirectDrawSurface* s = Make(c.format, ImageBuffer::RGB24, 1, c.rgb);
        ASSERT_NE(s, nullptr) << c.name;
        std::vector<uint8_t> row = FirstRow(s);
        // Cuts the pitch-long row down to the first pixel's bytes, so padding and later bytes stay
        // out of the comparison.
        row.resize(c.bytes.size());
        EXPECT_EQ(row, c.bytes) << c.name;
        s->Release();
    }
}

TEST_F(TextureSurfaceConversions, TwentyFourBitTexelReadsBackAsWritten) {
    ASSERT_TRUE(rig.opened);
    IDirectDrawSurface* s = Make(Format888(), ImageBuffer::RGB24, 1, {10, 20, 30});
    ASSERT_NE(s, nullptr);
    ImageBuffer image;
    image.Init();
    // Reading back turns the surface's blue-first bytes into the image's RGB order, so (10, 20,
    // 30) comes back as written.
    ASSERT_TRUE(ReadSurfaceImage(&image, s, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 3), (std::vector<uint8_t>{10, 20, 30}));
    image.FreeAll();
    s->Release();
}

TEST_F(TextureSurfaceConversions, PaletteEntriesPassTheBrighteningTable) {
    ASSERT_TRUE(rig.opened);
    const uint8_t* table = TextureBrighteningTable();
    // Pairs of table input and expected output: 0 rises to 2 and 255 stays 255, so dark values are
    // lifted while full intensity is kept.
    for (auto [in, out] : {std::pair{0, 2}, {1, 4}, {64, 77}, {128, 140}, {192, 199}, {255, 255}})
        EXPECT_EQ(table[in], out) << in;
    // The table must never decrease, so a brighter palette entry stays at least as bright after
    // the lookup.
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], table[i - 1]) << i;

    // With a palette count of 1 only the first entry's colour (0, 128, 255) is given; through the
    // table it becomes (2, 140, 255).
    const unsigned char palette[4] = {0, 128, 255, 0};
    IDirectDrawSurface* s = Make(MakePalettizedFormat(8), ImageBuffer::Index8, 2, {0, 0}, 1, palette);
    ASSERT_NE(s, nullptr);
    IDirectDrawPalette* p = nullptr;
    ASSERT_EQ(s->GetPalette(&p), DD_OK);
    PALETTEENTRY e[2];
    // Two entries are read so that entry 1, beyond the single given colour, can be checked as
    // well.
    p->GetEntries(0, 0, 2, e);
    EXPECT_EQ((std::array<int, 3>{e[0].peRed, e[0].peGreen, e[0].peBlue}), (std::array<int, 3>{2, 140, 255}));
    EXPECT_EQ(e[1].peFlags, 0x80) << "entries beyond the palette are reserved";
    p->Release();
    s->Release();
}

TEST_F(TextureSurfaceConversions, FourBitSurfacesPackTheEvenPixelInTheLowNibble) {
    ASSERT_TRUE(rig.opened);
    // Indices 1, 2, 3 in a 4-bit format: pixel 0 fills the low nibble and pixel 1 the high nibble
    // of byte 0, 0x21; pixel 2 fills the low nibble of byte 1, 0x03, whose high nibble stays zero.
    IDirectDrawSurface* s = Make(MakePalettizedFormat(4), ImageBuffer::Index8, 3, {1, 2, 3});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(FirstRow(s), (std::vector<uint8_t>{0x21, 0x03}));
    s->Release();
}

TEST(PpmFiles, HeaderMustBeP6AndSizesMustFitTheFile) {
    TempDir dir;
    // A 2 by 3 image needs 2 * 3 * 3 = 18 pixel bytes; every case appends them, so only the header
    // or a shortened body decides the outcome.
    const std::string pixels(2 * 3 * 3, '\x7f');
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
    } const cases[] = {
        {"P6 with a comment", "P6\n# made by hand\n2 3\n255\n" + pixels, true},
        {"P3", "P3\n2 3\n255\n" + pixels, false},
        {"P6 and a space", "P6 \n2 3\n255\n" + pixels, false},
        {"short pixels", "P6\n2 3\n255\n" + pixels.substr(1), false},
        {"size beyond the file", "P6\n100000 100000\n255\n" + pixels, false},
        {"size overflowing", "P6\n2147483647 2147483647\n255\n" + pixels, false},
        {"negative size", "P6\n-2 3\n255\n" + pixels, false},
    };
    // Sizes are weighed against the body: 100000 x 100000 x 3 bytes far exceeds the 18 present,
    // and 2147483647 squared overflows any 32-bit product, yet both must be refused, as must a
    // negative width.
    for (const Case& c : cases) {
        const std::string path = dir / "image.ppm";
        WriteFile(path, c.bytes);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        EXPECT_EQ(ReadPpmFile(path.c_str(), w, h, px), c.read) << c.name;
        // Width, height and byte count are compared in one array, so a failure prints all three
        // with the case name.
        if (c.read) { EXPECT_EQ((std::array<int, 3>{w, h, int(px.size())}), (std::array<int, 3>{2, 3, 18})) << c.name; }
    }
}

TEST(PpmFiles, LoadsIntoASurfaceOfTheFormat) {
    TextureRig rig(TextureProfile({}), 64);
    ASSERT_TRUE(rig.opened);
    TempDir dir;
    const std::string path = dir / "red.ppm";
    // The length 14 is needed because the literal holds NUL bytes: the header is 11 characters and
    // the pixel 3 bytes, and without the length the string would stop at the first \x00.
    WriteFile(path, std::string("P6\n1 1\n255\n\xff\x00\x00", 14));
    IDirectDrawSurface* s =
        LoadPpmSurface(rig.harness.device.lpDD, path.c_str(), Described(Format565()), DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(s, nullptr);
    // Pure red fills the five red bits of 5-6-5, 0xF800, stored low byte first as 00 F8.
    EXPECT_EQ(FirstRow(s), (std::vector<uint8_t>{0x00, 0xF8}));
    s->Release();
}

// A 5-6-5 movie frame of the given texels, rows from the top.
IDirectDrawSurface* MakeFrame(TextureRig& rig, int w, int h, const std::vector<uint16_t>& texels) {
    // The same description creates the surface and then receives lPitch from Lock, so rows are
    // written at the surface's own pitch.
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    d.dwWidth = DWORD(w), d.dwHeight = DWORD(h);
    d.ddpfPixelFormat = Format565();
    IDirectDrawSurface* frame = nullptr;
    EXPECT_EQ(rig.harness.device.lpDD->CreateSurface(&d, &frame, nullptr), DD_OK);
    if (!frame) return nullptr;
    void* data = nullptr;
    EXPECT_EQ(frame->Lock(nullptr, &d, DDLOCK_WAIT, &data), DD_OK);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(data) + y * d.lPitch, &texels[size_t(y) * w], size_t(w) * 2);
    frame->Unlock(nullptr);
    return frame;
}

// The frame into the slot's texture at its own size; the texture's surface.
IDirectDrawSurface* Upload(TextureRig& rig, RenderTexture*& slot, IDirectDrawSurface* frame) {
    DDSURFACEDESC desc;
    desc.dwSize = sizeof desc;
    EXPECT_EQ(frame->GetSurfaceDesc(&desc), DD_OK);
    // The whole frame is the source rectangle and its own width and height the requested texture
    // size.
    const RECT whole{0, 0, int32_t(desc.dwWidth), int32_t(desc.dwHeight)};
    EXPECT_TRUE(rig.rs.CreateTextureFromSurfaces(slot, frame, nullptr, desc, whole, int(desc.dwWidth),
                                                 int(desc.dwHeight)));
    // The frame is released once handed over, so callers must not use the pointer they passed in
    // after Upload.
    frame->Release();
    // Null when no texture ended up in the slot; otherwise the device surface of the D3D texture,
    // which the texture keeps.
    return slot ? static_cast<D3dRenderTexture*>(slot)->surface : nullptr;
}

// The texels of a 5-6-5 surface, rows as stored.
std::vector<uint16_t> Texels(IDirectDrawSurface* s) {
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    void* data = nullptr;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, &data), DD_OK);
    std::vector<uint16_t> out;
    // Rows are stepped by lPitch but only dwWidth texels are kept from each, so padding never
    // shows in the result.
    for (DWORD y = 0; y < d.dwHeight; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(data) + y * d.lPitch);
        out.insert(out.end(), row, row + d.dwWidth);
    }
    s->Unlock(nullptr);
    return out;
}

// Two rows, 0x1111 above 0x2222: the texture holds them the other way round.
TEST(MovieFrames, AreStoredUpsideDown) {
    TextureRig rig(TextureProfile({}), 64);
    ASSERT_TRUE(rig.opened);
    RenderTexture* texture = nullptr;
    IDirectDrawSurface* made = Upload(rig, texture, MakeFrame(rig, 2, 2, {0x1111, 0x1111, 0x2222, 0x2222}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Texels(made), (std::vector<uint16_t>{0x2222, 0x2222, 0x1111, 0x1111}));
}

// Each frame of a movie goes into the texture's device surface while the size
// stays; a frame of another size gets a surface of its own.
TEST(MovieFrames, ReuseTheTexturesSurfaceWhileTheSizeStays) {
    TextureRig rig(TextureProfile({}), 64);
    ASSERT_TRUE(rig.opened);
    RenderTexture* texture = nullptr;
    IDirectDrawSurface* first = Upload(rig, texture, MakeFrame(rig, 2, 2, {1, 1, 1, 1}));
    ASSERT_NE(first, nullptr);
    first->AddRef();  // held, so that a new surface cannot take its address
    // Same 2 by 2 size, so the second frame must land in the first frame's surface; stored upside
    // down, rows 7 7 over 5 5 read back as 5 5 over 7 7.
    IDirectDrawSurface* second = Upload(rig, texture, MakeFrame(rig, 2, 2, {7, 7, 5, 5}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(Texels(second), (std::vector<uint16_t>{5, 5, 7, 7})) << "the new frame's texels";
    // After the reuse the texture is still ready and its handle is the render state's current
    // texture.
    EXPECT_TRUE(texture->IsReady());
    EXPECT_EQ(rig.rs.currentTextureHandle, texture->handle);
    // A width of 4 instead of 2 changes the size, so a new surface is made, holding eight texels
    // of 9.
    IDirectDrawSurface* larger = Upload(rig, texture, MakeFrame(rig, 4, 2, std::vector<uint16_t>(8, 9)));
    EXPECT_NE(larger, first);
    EXPECT_EQ(Texels(larger), std::vector<uint16_t>(8, 9));
    // Balances the AddRef taken after the first upload.
    first->Release();
}

}  // namespace
