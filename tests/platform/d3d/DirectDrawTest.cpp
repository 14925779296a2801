// The DirectDraw stand-in on its own: placement in video memory, blits
// between surfaces of different sizes, and identity of interface levels.
#include <gtest/gtest.h>

#include "platform/FakeRenderWindow.h"
#include "platform/d3d/DxObjects.h"

namespace {

// Makes an offscreen surface of w by h, with extra caps added, for example to demand video memory;
// any result other than DD_OK gives nullptr.
DirectDrawSurface* MakePlain(DirectDraw* dd, DWORD w, DWORD h, DWORD caps = 0) {
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | caps;
    DirectDrawSurface* s = nullptr;
    return dd->CreateSurface(&d, &s, nullptr) == DD_OK ? s : nullptr;
}

// A device is made on the driver its GUID names: however many machines a
// process makes, the drivers of one adapter never share a GUID.
TEST(DirectDrawStandIn, DriversOfAMachineKeepTheirOwnGuidsInAnyNumberOfMachines) {
    // Each pair a < b of one machine's drivers is compared, across 150 machines made in one
    // process.
    for (int i = 0; i < 150; ++i) {
        const MachineProfile p = MachineProfile::Mesa();
        const auto& drivers = p.adapters[0].drivers;
        for (size_t a = 0; a < drivers.size(); ++a)
            for (size_t b = a + 1; b < drivers.size(); ++b)
                ASSERT_FALSE(drivers[a].guid == drivers[b].guid)
                    << "machine " << i << ": " << drivers[a].name << " and " << drivers[b].name;
    }
}

TEST(DirectDrawStandIn, VideoMemoryIsTakenAndGivenBack) {
    MachineProfile profile = MachineProfile::Mesa();
    // There is room for one 100 by 100 surface at 4 bytes a pixel (40000 bytes) plus 10 bytes, so
    // a second one cannot fit.
    profile.adapters[0].videoMemory = 100 * 100 * 4 + 10;
    DxSystem system(profile);
    DirectDraw* dd = nullptr;
    ASSERT_EQ(system.DirectDrawCreate(nullptr, &dd), DD_OK);
    DDCAPS caps;
    auto freeMemory = [&] {
        dd->GetCaps(&caps, nullptr);
        return caps.dwVidMemFree;
    };
    const DWORD before = freeMemory();

    DirectDrawSurface* first = MakePlain(dd, 100, 100);  // 32-bit desktop: fits exactly
    ASSERT_NE(first, nullptr);
    DDSURFACEDESC desc;
    desc.dwSize = sizeof desc;
    ASSERT_EQ(first->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    // The free video memory drops by exactly the 40000 bytes taken.
    EXPECT_EQ(freeMemory(), before - 100 * 100 * 4);

    DirectDrawSurface* second = MakePlain(dd, 100, 100);  // no room: system memory
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    // When video memory is demanded, there is no fallback to system memory.
    EXPECT_EQ(MakePlain(dd, 100, 100, DDSCAPS_VIDEOMEMORY), nullptr) << "video memory demanded but full";

    second->Release();
    first->Release();
    // After both releases the free video memory is back where it started.
    EXPECT_EQ(freeMemory(), before);
    dd->Release();
}

TEST(DirectDrawStandIn, BlitScalesAndFillsByPixelFormat) {
    DxSystem system(MachineProfile::Mesa());
    DirectDraw* dd = nullptr;
    ASSERT_EQ(system.DirectDrawCreate(nullptr, &dd), DD_OK);
    DirectDrawSurface* small = MakePlain(dd, 4, 4);
    DirectDrawSurface* large = MakePlain(dd, 16, 8);
    ASSERT_TRUE(small && large);
    DDBLTFX fx;
    fx.dwSize = sizeof fx;
    // The fill red FF, green 80 and blue 00 must read back as 255, 128 and 0 in RGBA order.
    fx.dwFillColor = 0x00FF8000;  // X8R8G8B8 orange
    ASSERT_EQ(small->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // Without rectangles, the whole 4 by 4 source is stretched over the whole 16 by 8 target, so
    // every pixel comes out orange; alpha is not checked.
    ASSERT_EQ(large->Blt(nullptr, small, nullptr, 0, nullptr), DD_OK);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(large->ReadPixels(rgba, w, h));
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        ASSERT_EQ(rgba[i], 255) << i / 4;
        ASSERT_EQ(rgba[i + 1], 128) << i / 4;
        ASSERT_EQ(rgba[i + 2], 0) << i / 4;
    }
    // A lost surface refuses blits until Restore succeeds.
    large->MarkLost();
    EXPECT_EQ(large->Blt(nullptr, small, nullptr, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(large->Restore(), DD_OK);
    EXPECT_EQ(large->Blt(nullptr, small, nullptr, 0, nullptr), DD_OK);
    small->Release();
    large->Release();
    dd->Release();
}

TEST(DirectDrawStandIn, InterfaceLevelsFollowTheMachine) {
    MachineProfile profile = MachineProfile::Mesa();
    // At level 5 without DirectDraw4, IDirectDraw4 and IDirect3D3 are refused, while IDirect3D and
    // IDirect3D2 are given as the same object.
    profile.adapters[0].dxLevel = 5;
    profile.adapters[0].directDraw4 = false;
    DxSystem system(profile);
    DirectDraw* dd = nullptr;
    ASSERT_EQ(system.DirectDrawCreate(nullptr, &dd), DD_OK);
    void* out = nullptr;
    EXPECT_EQ(dd->QueryInterface(IID_IDirectDraw4, &out), E_NOINTERFACE);
    Direct3D* d3d = nullptr;
    Direct3D* d3d2 = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), S_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d2)), S_OK);
    EXPECT_EQ(d3d, d3d2);
    EXPECT_EQ(dd->QueryInterface(IID_IDirect3D3, &out), E_NOINTERFACE);
    d3d2->Release();
    d3d->Release();
    dd->Release();
    DirectDraw* secondary = nullptr;
    // Asking for a driver GUID on an adapter with no secondary fails with MakeDxResult(561) and
    // leaves the pointer null.
    EXPECT_EQ(system.DirectDrawCreate(&profile.adapters[0].guid, &secondary), MakeDxResult(561))
        << "no such secondary";
    EXPECT_EQ(secondary, nullptr);
}

}  // namespace
