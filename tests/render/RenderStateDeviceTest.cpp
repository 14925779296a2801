// What the render state reads from the device (capabilities, texture formats,
// own vertex processing) and the fog, background and ambient states it sends.
#include <gtest/gtest.h>

#include <bit>

#include "render/RecordingRenderState.h"
#include "render/RenderRig.h"

namespace {

// Maximum sizes are the device's limit rounded down to a power of two (2000 to 1024, 1000 to 512),
// 1024 when the limit is 0, and 2048 from the unchanged profile; a minimum of 3 gives 2. Filter 6
// and mip-mapping appear only with the linear-mip-linear cap, otherwise the filter is 2.
TEST(RenderStateDevice, CapabilitiesFromTheDeviceDescription) {
    struct Case {
        const char* name;
        std::function<void(D3DDEVICEDESC&)> caps;
        int maxW, maxH, minW, filter;
        bool mipMap;
    } const cases[] = {
        // The drivers filter bilinearly (GL does), without mip levels.
        {"2000 x 1000", [](D3DDEVICEDESC& d) { d.dwMaxTextureWidth = 2000, d.dwMaxTextureHeight = 1000; },
         1024, 512, 1, 2, false},
        {"no size given", [](D3DDEVICEDESC& d) { d.dwMaxTextureWidth = d.dwMaxTextureHeight = 0; }, 1024,
         1024, 1, 2, false},
        {"minimum 3 of at most 256",
         [](D3DDEVICEDESC& d) {
             d.dwMaxTextureWidth = d.dwMaxTextureHeight = 256;
             d.dwMinTextureWidth = d.dwMinTextureHeight = 3;
         },
         256, 256, 2, 2, false},
        {"mip-mapped linear filtering",
         [](D3DDEVICEDESC& d) { d.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_LINEARMIPLINEAR | 3; },
         2048, 2048, 1, 6, true},
    };
    for (const Case& c : cases) {
        // Each case builds its own rig, whose constructor attaches the device and sets the state
        // from this profile.
        RenderRig rig(ProfileAtLevel(5, c.caps));
        ASSERT_TRUE(rig.opened) << c.name;
        EXPECT_EQ(rig.rs.maxTextureWidth, c.maxW) << c.name;
        EXPECT_EQ(rig.rs.maxTextureHeight, c.maxH) << c.name;
        // The working texture width starts at the maximum.
        EXPECT_EQ(rig.rs.textureWidth, c.maxW) << c.name;
        EXPECT_EQ(rig.rs.minTextureWidth, c.minW) << c.name;
        EXPECT_EQ(rig.rs.bestFilter, c.filter) << c.name;
        EXPECT_EQ(rig.rs.mipMap, c.mipMap) << c.name;
        EXPECT_TRUE(rig.rs.canCull) << c.name;
    }
}

TEST(RenderStateDevice, TextureFormatsAreClassified) {
    MachineProfile p = ProfileAtLevel(6);
    // Results are indexes into this list: the 16-bit format without an alpha mask, at 0, fills
    // both plain RGB slots; the 32-bit format with one, at 1, fills both alpha slots; with no
    // palettized format the palette slot is -1.
    p.adapters[0].textureFormats = {MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F),
                                    MakeRgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)};
    RenderRig rig(std::move(p));
    ASSERT_TRUE(rig.opened);
    EXPECT_EQ(rig.rs.rgbFormat, 0);
    EXPECT_EQ(rig.rs.rgb16Format, 0);
    EXPECT_EQ(rig.rs.rgbaFormat, 1);
    EXPECT_EQ(rig.rs.rgba32Format, 1);
    EXPECT_EQ(rig.rs.palette8Format, -1);
    EXPECT_EQ(rig.rs.textureCaps, 0x0500);
    DDPIXELFORMAT out;
    // FindTextureFormat fills out with the listed format whose index it returns; a format not in
    // the list gets index 0, the one rgbFormat names.
    EXPECT_EQ(rig.rs.FindTextureFormat(MakeRgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), out), 1);
    EXPECT_EQ(out.dwRGBBitCount, 32u);
    EXPECT_EQ(rig.rs.FindTextureFormat(MakePalettizedFormat(4), out), 0);  // the RGB format in use

    // The unchanged profile's own list, for comparison.
    RenderRig mesa(6);
    ASSERT_TRUE(mesa.opened);
    EXPECT_EQ(mesa.rs.palette8Format, 5);
    EXPECT_EQ(mesa.rs.rgbFormat, 3);   // 24-bit
    EXPECT_EQ(mesa.rs.rgbaFormat, 4);  // 32-bit
    EXPECT_EQ(mesa.rs.rgbaOneAlphaFormat, 1);
    EXPECT_EQ(mesa.rs.rgbaMultiAlphaFormat, 2);
    EXPECT_EQ(mesa.rs.textureCaps, 0x0510);
}

TEST(RenderStateDevice, OwnVertexProcessingNeedsRgbLightingAndLevelFiveOrSix) {
    struct Case {
        const char* name;
        int level;
        DWORD colourModel;
        bool option, own;
    } const cases[] = {{"level 6", 6, D3DCOLOR_RGB, true, true},
                       {"level 5", 5, D3DCOLOR_RGB, true, true},
                       {"level 3", 3, D3DCOLOR_RGB, true, false},
                       {"option off", 6, D3DCOLOR_RGB, false, false},
                       {"mono lighting", 6, D3DCOLOR_MONO, true, false}};
    for (const Case& c : cases) {
        RenderRig rig(ProfileAtLevel(c.level, [&c](D3DDEVICEDESC& d) { d.dcmColorModel = c.colourModel; }));
        ASSERT_TRUE(rig.opened) << c.name;
        // Set after the constructor's SetState, so SetState runs again to read it.
        rig.rs.softwareTransformOption = c.option;
        rig.rs.SetState();
        // Own processing needs the option, the RGB colour model and level 5 or 6; rgbLighting
        // follows the colour model alone.
        EXPECT_EQ(rig.rs.ownVertexProcessing, c.own) << c.name;
        EXPECT_EQ(rig.rs.rgbLighting, c.colourModel == D3DCOLOR_RGB) << c.name;
    }
}

TEST(RenderStateDevice, FogOfVisibilityRange50) {
    RenderRig rig(5);
    ASSERT_TRUE(rig.opened);
    rig.rs.fogOn = true;
    rig.rs.fogMode = D3DFOG_LINEAR;
    rig.rs.fogStart = 0;
    rig.rs.fogEnd = 50;
    rig.rs.fogDensity = 1.0f / 50;
    rig.rs.fogColor[0] = 1;
    rig.rs.ApplyFog();
    auto light = [&rig](DWORD s) {
        DWORD v = 0;
        rig.Device().GetLightState(s, &v);
        return v;
    };
    auto render = [&rig](DWORD s) {
        DWORD v = 0;
        rig.Device().GetRenderState(s, &v);
        return v;
    };
    // Fog end and density go out as light states holding float bits, so they are read back through
    // bit_cast.
    EXPECT_EQ(std::bit_cast<float>(light(D3DLIGHTSTATE_FOGEND)), 50.0f);
    EXPECT_EQ(std::bit_cast<float>(light(D3DLIGHTSTATE_FOGDENSITY)), 0.02f);
    EXPECT_EQ(light(D3DLIGHTSTATE_FOGMODE), D3DFOG_LINEAR);
    EXPECT_EQ(render(D3DRENDERSTATE_FOGTABLEMODE), 0u);
    EXPECT_EQ(render(D3DRENDERSTATE_FOGENABLE), 1u);
    EXPECT_EQ(render(D3DRENDERSTATE_FOGCOLOR), 0xFFFF0000u);
    EXPECT_TRUE(rig.rs.fogApplied);
    // Linear from start 0 to end 50: (50 - 25) / (50 - 0) is 0.5.
    EXPECT_FLOAT_EQ(rig.rs.GetFogFactor(25), 0.5f);
}

TEST(RenderStateDevice, FogOffOnADeviceWithoutFogIsSentOnce) {
    // No device is attached, so only the recorded calls show what ApplyFog sends.
    RecordingRenderState rs;
    rs.fogApplied = true;
    // fogApplied starts true with fog off, so the first call sends FOGENABLE 0 and the second
    // sends nothing.
    rs.ApplyFog();
    rs.ApplyFog();
    ASSERT_EQ(rs.states.size(), 1u);
    EXPECT_EQ(rs.states[0].state, D3DRENDERSTATE_FOGENABLE);
    EXPECT_EQ(rs.states[0].value, 0);
}

TEST(RenderStateDevice, ColoursPackAsArgbRoundingHalvesToEven) {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    // 0.5 times 255 is 127.5, which rounds to the even 128, 0x80; alpha is the top byte.
    EXPECT_EQ(PackArgb(grey), 0xFF808080u);
    const float mixed[4] = {1, 0, 0.2f, 0};
    // 0.2 times 255 gives 51, which is 0x33, and alpha 0 leaves the top byte 0.
    EXPECT_EQ(PackArgb(mixed), 0x00FF0033u);
}

// The background material is the viewport's background: a clear shows it.
TEST(RenderStateDevice, BackgroundColourIsWhatAClearShows) {
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.backgroundColor[0] = 0.2f, rig.rs.backgroundColor[1] = 0.4f, rig.rs.backgroundColor[2] = 0.6f;
    ASSERT_TRUE(rig.rs.UpdateBackgroundMaterial());
    ASSERT_TRUE(rig.rs.ClearBuffers());
    const std::vector<uint8_t> frame = rig.Frame();
    ASSERT_FALSE(frame.empty());
    // The first pixel's r, g and b bytes: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153.
    EXPECT_EQ(frame[0], 51);
    EXPECT_EQ(frame[1], 102);
    EXPECT_EQ(frame[2], 153);
}

}  // namespace
