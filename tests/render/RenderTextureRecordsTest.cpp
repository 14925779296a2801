// Texture records: sharing by name and url, size limits, mip levels, the
// overflow policy's lowerings on small-memory hardware machines, and the
// texture that gives up its surface.
#include <gtest/gtest.h>

#include <string>

#include "media/FileTypes.h"
#include "media/ImageFixtures.h"
#include "render/TextureRig.h"
#include "support/TempDir.h"

namespace {

// Builds a binary P6 image: a header of width, height and a maximum of 255, then one RGB triple
// per pixel, alternating between two colours. A 4 x 4 image is 11 header bytes plus 48 pixel
// bytes. Each triple is built with an explicit length of 3 so that its zero bytes are kept;
// constructing from a plain C string would stop at the first zero.
std::string PpmBytes(int w, int h) {
    std::string bytes = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < w * h; ++i) bytes += (i % 2) ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\x00", 3);
    return bytes;
}

// Fills every component of a w x h x components buffer with 200 and creates a texture from it. A
// failed creation is recorded with EXPECT rather than ASSERT, because ASSERT cannot return from a
// function that returns a pointer.
RenderTexture* Pixels(TextureRig& rig, int w, int h, int components) {
    std::vector<uint8_t> px(size_t(w) * h * components, 200);
    RenderTexture* t = nullptr;
    EXPECT_TRUE(rig.rs.CreateTextureFromPixels(t, 0, w, h, components, px.data()));
    return t;
}

// Counts as resident only when the texture is both ready and holds its surface; tests use it to
// count the textures an overflow released.
bool Resident(const RenderTexture* t) { return t->IsReady() && t->Resident(); }

TEST(RenderTextureRecords, OneNameLoadedTwiceIsOneRecordLoadedOnce) {
    TextureRig rig(TextureProfile({}), 64);
    ASSERT_TRUE(rig.opened);
    TempDir dir;
    const std::string path = dir / "a.ppm";
    WriteFile(path, PpmBytes(4, 4));
    RenderTexture* first = nullptr;
    RenderTexture* second = nullptr;
    ASSERT_TRUE(rig.rs.LoadTexture(first, path.c_str(), "http://a/a.ppm", kFileTypePpm, false));
    // The handle is kept so the second load can be shown to return the same record without loading
    // it again.
    const D3DTEXTUREHANDLE handle = first->handle;
    EXPECT_NE(handle, 0u);
    ASSERT_TRUE(rig.rs.LoadTexture(second, path.c_str(), "http://a/a.ppm", kFileTypePpm, false));
    EXPECT_EQ(second, first);
    // Each successful load of an existing record adds one reference.
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(first->handle, handle) << "not loaded again";
    EXPECT_EQ(rig.rs.TextureCount(), 1);
    // The name compares exactly: another case is another record.
    std::string upper = path;
    // Turns the last letter of the extension to upper case; the load's result is ignored, because
    // only the record's identity is checked.
    upper.back() = 'M';
    RenderTexture* other = nullptr;
    rig.rs.LoadTexture(other, upper.c_str(), "", kFileTypePpm, false);
    EXPECT_NE(other, first);
    // By url.
    RenderTexture* byUrl = nullptr;
    EXPECT_TRUE(rig.rs.FindTexture(byUrl, "http://a/a.ppm"));
    EXPECT_EQ(byUrl, first);
    // A hit in FindTexture adds a reference like a load does, so three loads and finds give 3.
    EXPECT_EQ(first->refCount, 3);
    // On a miss, FindTexture returns false and leaves the pointer as it was, still the earlier
    // record.
    EXPECT_FALSE(rig.rs.FindTexture(byUrl, "http://a/b.ppm"));
    EXPECT_EQ(byUrl, first);
}

TEST(RenderTextureRecords, UnknownNameReusesTheLastUnreferencedRecord) {
    RenderState rs;
    RenderTexture* a = nullptr;
    RenderTexture* b = nullptr;
    rs.LoadTexture(a, "a", "", 0, false);
    rs.LoadTexture(b, "b", "", 0, false);
    RenderTexture* held = a;
    RenderTexture* dropped = b;
    // Both records drop to zero references but stay in the list until a load reuses one or a sweep
    // deletes it.
    RefCountedRelease(a);
    RefCountedRelease(b);
    RenderTexture* c = nullptr;
    rs.LoadTexture(c, "c", "", 0, false);
    // Two records, not three: the load of c reused a record instead of adding one.
    EXPECT_EQ(rs.TextureCount(), 2);
    // New records go to the head of the list: b, a. The last unreferenced one met is a.
    EXPECT_EQ(c, held);
    EXPECT_EQ(c->name, "c");
    EXPECT_EQ(c->refCount, 1);
    EXPECT_NE(c, dropped);
    // The sweep returns false here and still removes b, the one record left without references.
    EXPECT_TRUE(rs.DeleteUnusedTextures() == false);
    EXPECT_EQ(rs.TextureCount(), 1);
}

TEST(RenderTextureRecords, SizeLimitsArePowersOfTwo) {
    RenderState rs;
    // Each limit is rounded down to a power of two: 1000 becomes 512 and 300 becomes 256. The
    // current texture size follows the new maximum.
    rs.SetMaxTextureSize(1000, 300);
    EXPECT_EQ((std::array<int, 4>{rs.maxTextureWidth, rs.maxTextureHeight, rs.textureWidth, rs.textureHeight}),
              (std::array<int, 4>{512, 256, 512, 256}));
    rs.SetMaxTextureSize(1024, 1024);
    // The width of 2048 is clamped to the 1024 maximum; the height of 64 is already within it and
    // is kept.
    rs.SetTextureSize(2048, 64);
    EXPECT_EQ((std::array<int, 2>{rs.textureWidth, rs.textureHeight}), (std::array<int, 2>{1024, 64}));
    int w = 300, h = 5;
    // w & (w - 1) is zero only for a power of two (or zero), so the fitted sizes are checked
    // without knowing which powers were chosen.
    EXPECT_TRUE(rs.FitTextureSize(&w, &h, 128));
    EXPECT_EQ(w & (w - 1), 0);
    EXPECT_EQ(h & (h - 1), 0);
}

TEST(RenderTextureRecords, MipLevelsHalveDownToTheMinimum) {
    struct Case {
        const char* name;
        int w, h, minimum, levels;
    } const cases[] = {{"256 x 256 down to 1 x 1", 256, 256, 1, 9}, {"256 x 64 down to 16 x 16", 256, 64, 16, 3}};
    TempDir dir;
    for (const Case& c : cases) {
        TextureRig rig(TextureProfile({}), 64);
        ASSERT_TRUE(rig.opened) << c.name;
        // Mip levels are expected only with both the mipMap and mipMapOption flags set.
        rig.rs.mipMap = true;
        rig.rs.mipMapOption = true;
        rig.rs.minTextureWidth = rig.rs.minTextureHeight = c.minimum;
        const std::string path = dir / "m.ppm";
        WriteFile(path, PpmBytes(c.w, c.h));
        RenderTexture* t = nullptr;
        ASSERT_TRUE(rig.rs.LoadTexture(t, path.c_str(), "", kFileTypePpm, false)) << c.name;
        EXPECT_EQ(static_cast<D3dRenderTexture*>(t)->surface->MipLevels(), c.levels) << c.name;
    }
}

// An 8-bit palette image keeps its indices on a palette device and gets no
// mip levels there, even with mip-mapping wanted; without a palette format it
// becomes RGB and gets them.
TEST(RenderTextureRecords, APaletteImageOnAPaletteDeviceGetsNoMips) {
    imagetest::Bmp bmp;
    bmp.width = bmp.height = 16;
    bmp.bitCount = 8;
    bmp.palette = {0xFF0000, 0x0000FF};
    bmp.coloursUsed = 2;
    // Index 0 or 1 per pixel, with the parity shifted on each row of 16, so the two palette
    // entries form a checkerboard.
    for (int i = 0; i < 16 * 16; ++i) bmp.bits += char((i + i / 16) % 2);
    TempDir dir;
    const std::string path = dir / "p.bmp";
    WriteFile(path, bmp.Build());
    struct Case {
        const char* name;
        std::vector<DDPIXELFORMAT> formats;
        bool palette;
        int levels;
    } const cases[] = {{"palette device", {Format565(), MakePalettizedFormat(8)}, true, 1},
                       {"RGB device", {Format565()}, false, 5}};
    for (const Case& c : cases) {
        TextureRig rig(TextureProfile(c.formats), 64);
        ASSERT_TRUE(rig.opened) << c.name;
        rig.rs.mipMap = true;
        rig.rs.mipMapOption = true;
        RenderTexture* t = nullptr;
        ASSERT_TRUE(rig.rs.LoadTexture(t, path.c_str(), "", kFileTypeBmp, false)) << c.name;
        EXPECT_EQ(t->format == rig.rs.palette8Format, c.palette) << c.name;
        EXPECT_EQ(static_cast<D3dRenderTexture*>(t)->surface->MipLevels(), c.levels) << c.name;
    }
}

// Small-memory hardware machines: each overflow makes one lowering.
TEST(RenderTextureOverflow, EachCallMakesOneLowering) {
    struct Case {
        const char* name;
        std::vector<DDPIXELFORMAT> formats;
        int count, w, h, components;
        int limit;  // current width limit before the overflow
        bool retry;
        int released;                           // resident textures released
        int rgbAfter, rgbaAfter;                // format indices in use after
        int widthLimitAfter, heightLimitAfter;  // 0: unchanged
    } const cases[] = {
        {"24-bit RGB to 16-bit, three released", {Format888(), Format565(), Format8888()}, 4, 4, 4, 3, 1024, true,
         3, 1, 2, 0, 0},
        {"32-bit RGBA to 16-bit", {Format565(), Format4444(), Format8888()}, 1, 4, 4, 4, 1024, true, 1, 0, 1, 0, 0},
        {"below 256 with a palette: no RGB", {Format565(), MakePalettizedFormat(8)}, 1, 4, 4, 3, 128, true, 1, -1,
         -1, 0, 0},
        {"largest 512 x 256: limit 256 x 256", {Format565()}, 1, 512, 256, 3, 1024, true, 1, 0, -1, 256, 256},
    };
    for (const Case& c : cases) {
        TextureRig rig(TextureProfile(c.formats), 64, "Direct3D HAL");
        ASSERT_TRUE(rig.opened) << c.name;
        // Sets the current width limit that the case expects to find before the overflow; one case
        // lowers it to below 256.
        rig.rs.SetTextureSize(c.limit, c.limit);
        std::vector<RenderTexture*> held;
        for (int i = 0; i < c.count; ++i) held.push_back(Pixels(rig, c.w, c.h, c.components));
        for (RenderTexture* t : held) ASSERT_TRUE(Resident(t)) << c.name;
        // A fresh texture stands for the one whose load ran out of memory.
        D3dRenderTexture loading;
        // One call should make exactly one lowering, such as a smaller format, a lower size limit,
        // or no RGB format, and then ask for a retry.
        EXPECT_EQ(rig.rs.OnTextureMemoryOverflow(&loading), c.retry) << c.name;
        int released = 0;
        for (RenderTexture* t : held) released += !Resident(t);
        EXPECT_EQ(released, c.released) << c.name;
        // Format indices point into the device's format list; -1 means no format is left for that
        // kind.
        EXPECT_EQ(rig.rs.rgbFormat, c.rgbAfter) << c.name;
        EXPECT_EQ(rig.rs.rgbaFormat, c.rgbaAfter) << c.name;
        if (c.widthLimitAfter) {
            EXPECT_EQ(rig.rs.textureWidth, c.widthLimitAfter) << c.name;
            EXPECT_EQ(rig.rs.textureHeight, c.heightLimitAfter) << c.name;
        }
        // A lowering that left room counts as recovered, so texture memory stays marked ok.
        EXPECT_TRUE(rig.rs.textureMemoryOk) << c.name;
    }
}

// A texture memory too small for anything: the texture ends ready without a
// surface, is drawn untextured, and texture memory stays "not ok" until the
// surfaces are released.
TEST(RenderTextureOverflow, GivingUpLeavesTheTextureReadyAndUntextured) {
    TextureRig rig(TextureProfile({}, 6, 16), 256, "Direct3D HAL");
    ASSERT_TRUE(rig.opened);
    const std::vector<uint8_t> red(4 * 4 * 3, 0);
    std::vector<uint8_t> px = red;
    // Every third byte, the first component of each pixel, is set to 255.
    for (size_t i = 0; i < px.size(); i += 3) px[i] = 255;
    RenderTexture* t = nullptr;
    EXPECT_TRUE(rig.rs.CreateTextureFromPixels(t, 0, 4, 4, 3, px.data()));
    EXPECT_TRUE(t->IsReady());
    EXPECT_FALSE(t->Resident());
    EXPECT_EQ(t->handle, 0u);
    EXPECT_FALSE(rig.rs.textureMemoryOk);
    EXPECT_TRUE(rig.rs.SelectTexture(t));
    // White at the centre of the frame shows that the quad was drawn without the texture.
    EXPECT_EQ(rig.At(rig.DrawQuad(true), 128, 128), (std::array<int, 4>{255, 255, 255, 255})) << "untextured";
    // Releasing the surfaces is what resets textureMemoryOk.
    rig.rs.ReleaseTextureSurfaces();
    EXPECT_TRUE(rig.rs.textureMemoryOk);
}

// A machine that refuses device textures above 1024: each axis's limit drops
// to 1024 at most, an axis already lower keeps its limit, and the texture is
// made again.
TEST(RenderTextureOverflow, RefusedTextureAbove1024IsMadeAgainAt1024) {
    struct Case {
        const char* name;
        int w, h;                    // the image
        int limitW, limitH;          // the size limit before
        int madeW, madeH;            // the texture as made
        // The limit after is the lower of the old limit and 1024 on each axis. A height limit of
        // 512 stays 512, and a width limit of 256 stays 256.
        int limitAfterW, limitAfterH;
    } const cases[] = {
        {"wide", 2048, 2, 2048, 2048, 1024, 2, 1024, 1024},
        {"wide under a lower height limit", 2048, 2, 2048, 512, 1024, 2, 1024, 512},
        {"tall under a lower width limit", 2, 2048, 256, 2048, 2, 1024, 256, 1024},
    };
    TempDir dir;
    for (const Case& c : cases) {
        MachineProfile profile = TextureProfile({Format565()}, 6);
        // The adapter refuses device textures above 1024 even though the reported maximum stays
        // 2048, so the refusal shows up only when the texture is made.
        profile.adapters[0].textureSizeLimit = 1024;
        TextureRig rig(std::move(profile), 64);
        ASSERT_TRUE(rig.opened) << c.name;
        ASSERT_EQ(rig.rs.maxTextureWidth, 2048) << c.name;
        rig.rs.SetTextureSize(c.limitW, c.limitH);
        const std::string path = dir / "big.ppm";
        WriteFile(path, PpmBytes(c.w, c.h));
        RenderTexture* t = nullptr;
        ASSERT_TRUE(rig.rs.LoadTexture(t, path.c_str(), "", kFileTypePpm, false)) << c.name;
        EXPECT_EQ((std::array<int, 2>{t->width, t->height}), (std::array<int, 2>{c.madeW, c.madeH})) << c.name;
        EXPECT_EQ((std::array<int, 2>{rig.rs.textureWidth, rig.rs.textureHeight}),
                  (std::array<int, 2>{c.limitAfterW, c.limitAfterH}))
            << c.name;
        EXPECT_TRUE(t->IsReady()) << c.name;
        EXPECT_NE(t->handle, 0u) << c.name;
    }
}

// A device that textures from system memory (an emulation driver below
// level 5) keeps a file's texture in its system-memory surface; an image
// made in memory always goes through a device surface.
TEST(RenderTextureRecords, AnImageInMemoryAlwaysGoesThroughADeviceSurface) {
    // A level 3 device whose caps claim texturing from system memory, so level5 is false.
    TextureRig rig(ProfileAtLevel(3, [](D3DDEVICEDESC& d) { d.dwDevCaps |= D3DDEVCAPS_TEXTURESYSTEMMEMORY; }), 64);
    ASSERT_TRUE(rig.opened);
    ASSERT_FALSE(rig.rs.level5);
    TempDir dir;
    const std::string path = dir / "a.ppm";
    WriteFile(path, PpmBytes(4, 4));
    RenderTexture* file = nullptr;
    ASSERT_TRUE(rig.rs.LoadTexture(file, path.c_str(), "", kFileTypePpm, false));
    RenderTexture* image = Pixels(rig, 4, 4, 3);
    // Keeps only the memory-placement bits of the surface caps, so each texture can be compared
    // with exactly one flag.
    auto caps = [](RenderTexture* t) {
        DDSURFACEDESC2 d;
        d.dwSize = sizeof d;
        EXPECT_EQ(static_cast<D3dRenderTexture*>(t)->surface->GetSurfaceDesc(&d), DD_OK);
        return d.ddsCaps.dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY);
    };
    EXPECT_EQ(caps(file), DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(caps(image), DDSCAPS_VIDEOMEMORY);
    EXPECT_NE(image->handle, 0u);
}

TEST(RenderTextureRecords, SweepsReleaseUnusedAndDeleteUnreferenced) {
    TextureRig rig(TextureProfile({}), 64);
    ASSERT_TRUE(rig.opened);
    RenderTexture* used = Pixels(rig, 4, 4, 3);
    RenderTexture* idle = Pixels(rig, 4, 4, 3);
    ASSERT_TRUE(Resident(used) && Resident(idle));
    // Clears the current texture first, so that selecting used marks it kUsed for the sweep below.
    rig.rs.ClearTexture();
    ASSERT_TRUE(rig.rs.SelectTexture(used));
    EXPECT_TRUE(used->flags & RenderTexture::kUsed);
    // Releases the surfaces of the textures not marked used; idle loses its surface and stops
    // being ready.
    EXPECT_TRUE(rig.rs.ReleaseUnusedTextureSurfaces(1));
    EXPECT_TRUE(Resident(used));
    EXPECT_FALSE(idle->IsReady());
    // A texture that is not ready cannot be selected; its holder must load it again.
    EXPECT_FALSE(rig.rs.SelectTexture(idle)) << "released: loaded again by its holder";
    RefCountedRelease(idle);
    // idle lost its surface to the sweep, so deleting it releases nothing and the sweep returns
    // false, but its record is removed and one record remains.
    EXPECT_FALSE(rig.rs.DeleteUnusedTextures()) << "the unreferenced one had no surface";
    EXPECT_EQ(rig.rs.TextureCount(), 1);
}

}  // namespace
