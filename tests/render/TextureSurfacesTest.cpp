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
    std::vector<uint8_t> row(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + d.lPitch);
    s->Unlock(nullptr);
    return row;
}

struct TextureSurfaceConversions : ::testing::Test {
    TextureSurfaceConversions() : rig(TextureProfile({}), 64) {}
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
    ASSERT_TRUE(ReadSurfaceImage(&image, s, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 3), (std::vector<uint8_t>{10, 20, 30}));
    image.FreeAll();
    s->Release();
}

TEST_F(TextureSurfaceConversions, PaletteEntriesPassTheBrighteningTable) {
    ASSERT_TRUE(rig.opened);
    const uint8_t* table = TextureBrighteningTable();
    for (auto [in, out] : {std::pair{0, 2}, {1, 4}, {64, 77}, {128, 140}, {192, 199}, {255, 255}})
        EXPECT_EQ(table[in], out) << in;
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], table[i - 1]) << i;

    const unsigned char palette[4] = {0, 128, 255, 0};
    IDirectDrawSurface* s = Make(MakePalettizedFormat(8), ImageBuffer::Index8, 2, {0, 0}, 1, palette);
    ASSERT_NE(s, nullptr);
    IDirectDrawPalette* p = nullptr;
    ASSERT_EQ(s->GetPalette(&p), DD_OK);
    PALETTEENTRY e[2];
    p->GetEntries(0, 0, 2, e);
    EXPECT_EQ((std::array<int, 3>{e[0].peRed, e[0].peGreen, e[0].peBlue}), (std::array<int, 3>{2, 140, 255}));
    EXPECT_EQ(e[1].peFlags, 0x80) << "entries beyond the palette are reserved";
    p->Release();
    s->Release();
}

TEST_F(TextureSurfaceConversions, FourBitSurfacesPackTheEvenPixelInTheLowNibble) {
    ASSERT_TRUE(rig.opened);
    IDirectDrawSurface* s = Make(MakePalettizedFormat(4), ImageBuffer::Index8, 3, {1, 2, 3});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(FirstRow(s), (std::vector<uint8_t>{0x21, 0x03}));
    s->Release();
}

TEST(PpmFiles, HeaderMustBeP6AndSizesMustFitTheFile) {
    TempDir dir;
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
    for (const Case& c : cases) {
        const std::string path = dir / "image.ppm";
        WriteFile(path, c.bytes);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        EXPECT_EQ(ReadPpmFile(path.c_str(), w, h, px), c.read) << c.name;
        if (c.read) { EXPECT_EQ((std::array<int, 3>{w, h, int(px.size())}), (std::array<int, 3>{2, 3, 18})) << c.name; }
    }
}

TEST(PpmFiles, LoadsIntoASurfaceOfTheFormat) {
    TextureRig rig(TextureProfile({}), 64);
    ASSERT_TRUE(rig.opened);
    TempDir dir;
    const std::string path = dir / "red.ppm";
    WriteFile(path, std::string("P6\n1 1\n255\n\xff\x00\x00", 14));
    IDirectDrawSurface* s =
        LoadPpmSurface(rig.harness.device.lpDD, path.c_str(), Described(Format565()), DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(FirstRow(s), (std::vector<uint8_t>{0x00, 0xF8}));
    s->Release();
}

// Two rows, 0x1111 above 0x2222: the texture holds them the other way round.
TEST(MovieFrames, AreStoredUpsideDown) {
    TextureRig rig(TextureProfile({}), 64);
    ASSERT_TRUE(rig.opened);
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    d.dwWidth = 2, d.dwHeight = 2;
    d.ddpfPixelFormat = Format565();
    IDirectDrawSurface* frame = nullptr;
    ASSERT_EQ(rig.harness.device.lpDD->CreateSurface(&d, &frame, nullptr), DD_OK);
    void* data = nullptr;
    ASSERT_EQ(frame->Lock(nullptr, &d, DDLOCK_WAIT, &data), DD_OK);
    const uint16_t rows[4] = {0x1111, 0x1111, 0x2222, 0x2222};
    std::memcpy(data, rows, sizeof rows);
    frame->Unlock(nullptr);
    DDSURFACEDESC desc;
    desc.dwSize = sizeof desc;
    ASSERT_EQ(frame->GetSurfaceDesc(&desc), DD_OK);
    RenderTexture* texture = nullptr;
    ASSERT_TRUE(rig.rs.CreateTextureFromSurfaces(texture, frame, nullptr, desc, RECT{0, 0, 2, 2}, 2, 2));
    IDirectDrawSurface* made = static_cast<D3dRenderTexture*>(texture)->surface;
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->Lock(nullptr, &d, DDLOCK_WAIT, &data), DD_OK);
    uint16_t got[4];
    std::memcpy(got, data, sizeof got);
    made->Unlock(nullptr);
    EXPECT_EQ(got[0], 0x2222);
    EXPECT_EQ(got[2], 0x1111);
    frame->Release();
}

}  // namespace
