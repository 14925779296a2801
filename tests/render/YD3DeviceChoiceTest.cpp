// Choosing adapters, drivers and display modes over machine profiles.
#include <gtest/gtest.h>

#include <functional>

#include "render/DeviceHarness.h"

namespace {

// Erases every driver of the first adapter whose name equals the given one, using erase with
// remove_if; a name matching none leaves the list unchanged.
void RemoveDriver(MachineProfile& p, const char* name) {
    auto& d = p.adapters[0].drivers;
    d.erase(std::remove_if(d.begin(), d.end(), [&](const DxProfileDriver& x) { return x.name == name; }),
            d.end());
}

// Reports "(none)" when currentDriver is negative or at or past numDrivers, so a failed
// expectation prints a message instead of indexing outside the driver table.
std::string DriverName(const YD3Device& d) {
    return d.currentDriver >= 0 && d.currentDriver < d.numDrivers ? d.drivers[d.currentDriver].name
                                                                  : "(none)";
}

TEST(YD3DeviceChoice, DriverAndModeTable) {
    // Each case edits a fresh Mesa profile and opens with its driver name, a fixed kDecide second
    // argument, its window mode and its options; cases with an empty name expect the device's own
    // pick.
    struct Case {
        const char* name;
        std::function<void(MachineProfile&)> edit;
        int options;
        const char* driverName;
        int mode;
        const char* expectDriver;          // null: opening fails with expectError
        const char* expectFullscreenMode;  // null: in the window
        const char* expectError;
    };
    const auto none = [](MachineProfile&) {};
    // With an 8-bit desktop and Ramp Emulation removed, the cases expect no remaining driver to
    // draw the desktop: a window is refused, while leaving the mode to the device opens HAL full
    // screen at 640x480x16.
    const auto desktop8NoRamp = [](MachineProfile& p) {
        p.adapters[0].desktop.depth = 8;
        RemoveDriver(p, "Ramp Emulation");
    };
    const int decide = YD3Device::kDecide, window = YD3Device::kWindow;
    const Case cases[] = {
        {"device decides: hardware wins", none, 0, "", decide, "Direct3D HAL", nullptr, nullptr},
        {"name selects the driver", none, 0, "RGB Emulation", decide, "RGB Emulation", nullptr, nullptr},
        {"unknown name: verification picks", none, 0, "No Such Driver", window, "Direct3D HAL", nullptr,
         nullptr},
        {"emulation only: mono beats RGB", none, YD3Device::kOnlyEmulation, "", decide, "Ramp Emulation",
         nullptr, nullptr},
        {"RGB preference replaces mono", none, YD3Device::kOnlyEmulation | YD3Device::kPreferRgb, "", decide,
         "RGB Emulation", nullptr, nullptr},
        {"RGB preference replaces a mono name", none, YD3Device::kPreferRgb, "Ramp Emulation", window,
         "RGB Emulation", nullptr, nullptr},
        {"hardware preference replaces an emulation name", none, YD3Device::kPreferHardware, "RGB Emulation",
         window, "Direct3D HAL", nullptr, nullptr},
        {"named driver that cannot draw the desktop is chosen anew",
         [](MachineProfile& p) { p.adapters[0].desktop.depth = 24; }, 0, "Ramp Emulation", window,
         "Direct3D HAL", nullptr, nullptr},
        {"no driver draws the desktop: window refused", desktop8NoRamp, 0, "", window, nullptr, nullptr,
         "Cannot find a D3D device driver which is compatible with the current display depth.\n\r\n"},
        {"no driver draws the desktop: full screen chosen", desktop8NoRamp, 0, "", decide, "Direct3D HAL",
         "640x480x16", nullptr},
        {"no driver draws anything",
         [](MachineProfile& p) {
             // Setting hardware and emulation render depths to DDBD_1 on every driver leaves none
             // able to draw the desktop or any full-screen mode, so opening fails with the longer
             // message.
             for (auto& d : p.adapters[0].drivers)
                 d.hardware.dwDeviceRenderBitDepth = d.emulation.dwDeviceRenderBitDepth = DDBD_1;
         },
         0, "", decide, nullptr, nullptr,
         "Cannot find a D3D device driver which is compatible with the current display depth or any "
         "supported "
         "fullscreen mode.\n\r\n"},
    };
    for (const Case& c : cases) {
        MachineProfile profile = MachineProfile::Mesa();
        c.edit(profile);
        DeviceHarness h(profile);
        const int ok = h.Open(c.driverName, decide, c.mode, c.options);
        // A failed open must leave nothing behind: no created device and no DirectDraw object.
        if (!c.expectDriver) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_STREQ(h.device.GetErrorText(), c.expectError) << c.name;
            EXPECT_FALSE(h.device.created) << c.name;
            EXPECT_EQ(h.device.lpDD, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(ok) << c.name << ": " << h.device.GetErrorText();
        EXPECT_EQ(DriverName(h.device), c.expectDriver) << c.name;
        // The device must be full screen exactly when the case names a mode, so cases with a null
        // mode also prove it stayed in the window.
        EXPECT_EQ(h.device.fullscreen, c.expectFullscreenMode != nullptr) << c.name;
        if (c.expectFullscreenMode) {
            std::string text;
            EXPECT_TRUE(h.device.GetDisplayModeText(text)) << c.name;
            EXPECT_EQ(text, c.expectFullscreenMode) << c.name;
        }
    }
}

TEST(YD3DeviceChoice, ModeTableIsSortedDeepestWidestFirst) {
    struct Case {
        const char* name;
        std::vector<DxProfileMode> modes;
        std::string expectCurrent;
    };
    // Sorting orders by depth, then width, then height, all descending; in the second case the
    // modes sort to 1024x768x32, 1024x600x32, 640x480x32, 800x600x16, and with no 640x480x16
    // present the first, 1024x768x32, becomes current.
    const Case cases[] = {
        {"640x480x16 is current",
         {{800, 600, 16}, {640, 480, 16}, {640, 480, 32}, {1024, 768, 32}},
         "640x480x16"},
        {"without 640x480x16 the first entry",
         {{800, 600, 16}, {640, 480, 32}, {1024, 768, 32}, {1024, 600, 32}},
         "1024x768x32"},
    };
    for (const Case& c : cases) {
        MachineProfile profile = MachineProfile::Mesa();
        profile.adapters[0].modes = c.modes;
        DeviceHarness h(profile);
        ASSERT_TRUE(h.Open()) << c.name << ": " << h.device.GetErrorText();
        // Checks every neighbouring pair; equal modes pass because the height comparison is >=.
        for (int i = 1; i < h.device.numModes; ++i) {
            const YD3Mode &a = h.device.modes[i - 1], &b = h.device.modes[i];
            EXPECT_TRUE(
                a.depth > b.depth ||
                (a.depth == b.depth && (a.width > b.width || (a.width == b.width && a.height >= b.height))))
                << c.name << " at " << i;
        }
        std::string text;
        ASSERT_TRUE(h.device.GetDisplayModeText(text));
        EXPECT_EQ(text, c.expectCurrent) << c.name;
    }
}

TEST(YD3DeviceChoice, SelectDisplayModeNeedsThreeNumbers) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    // A mode text needs width, height and depth: "800x600" lacks the depth and 800x600x24 is
    // absent from the Mesa table, and neither failure may move currentMode.
    const int before = h.device.currentMode;
    EXPECT_FALSE(h.device.SelectDisplayMode("800x600"));
    EXPECT_FALSE(h.device.SelectDisplayMode("800x600x24"));  // not in the table
    EXPECT_EQ(h.device.currentMode, before);
    ASSERT_TRUE(h.device.SelectDisplayMode("800x600x32"));
    std::string text;
    ASSERT_TRUE(h.device.GetDisplayModeText(text));
    EXPECT_EQ(text, "800x600x32");
    // An index one past the last mode is refused.
    EXPECT_FALSE(h.device.SetDisplayModeIndex(h.device.numModes));
}

// Every enumeration table stops at its capacity, the adapter and texture-format
// tables included.
TEST(YD3DeviceChoice, TablesStopAtCapacity) {
    struct Case {
        const char* name;
        std::function<void(MachineProfile&)> edit;
        std::function<int(const YD3Device&)> count;
        int expected;
    };
    const Case cases[] = {
        {"16 drivers, 15 listed",
         [](MachineProfile& p) {
             // Mesa has three drivers, so 13 more make 16, one beyond the 15 the table lists.
             for (int i = 0; i < 13; ++i) {
                 p.adapters[0].drivers.push_back(
                     MakeEmulationDriver("Extra", D3DCOLOR_RGB, DDBD_16 | DDBD_32, DDBD_16));
             }
         },
         [](const YD3Device& d) { return d.numDrivers; }, 15},
        {"61 modes, 60 listed",
         [](MachineProfile& p) {
             p.adapters[0].modes.clear();
             // Widths 640 to 700 make 61 distinct modes, one beyond the 60 listed.
             for (int i = 0; i < 61; ++i) p.adapters[0].modes.push_back({640 + i, 480, 16});
         },
         [](const YD3Device& d) { return d.numModes; }, 60},
        {"12 adapters, 10 listed",
         [](MachineProfile& p) {
             for (int i = 0; i < 11; ++i) {
                 // Each copy must be non-primary and carry its own GUID; 11 copies plus the
                 // original make 12 adapters, of which 10 are listed.
                 DxProfileAdapter a = p.adapters[0];
                 a.primary = false;
                 a.guid = MakeProfileGuid(900 + i);
                 p.adapters.push_back(a);
             }
         },
         [](const YD3Device& d) { return d.numAdapters; }, 10},
        {"25 texture formats, 20 kept",
         [](MachineProfile& p) {
             p.adapters[0].textureFormats.clear();
             // All 25 entries are the same 5-6-5 format, and 20 are still kept, so the cap counts
             // duplicates like any other entry.
             for (int i = 0; i < 25; ++i)
                 p.adapters[0].textureFormats.push_back(MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F));
         },
         [](const YD3Device& d) { return d.numTextureFormats; }, 20},
    };
    for (const Case& c : cases) {
        MachineProfile profile = MachineProfile::Mesa();
        c.edit(profile);
        DeviceHarness h(profile);
        ASSERT_TRUE(h.Open()) << c.name << ": " << h.device.GetErrorText();
        EXPECT_EQ(c.count(h.device), c.expected) << c.name;
    }
}

TEST(YD3DeviceChoice, DefaultTextureFormatSkipsPalettesAndAlpha) {
    MachineProfile profile = MachineProfile::Mesa();
    profile.adapters[0].textureFormats = {
        MakePalettizedFormat(8),
        MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
        MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F),
        MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000),
    };
    // Clearing DDPF_RGB leaves the first entry described as a palette only, whatever flags
    // MakePalettizedFormat set.
    profile.adapters[0].textureFormats[0].dwFlags &= ~DDPF_RGB;
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    ASSERT_EQ(h.device.numTextureFormats, 4);
    // The default passes over the palette at 0 and the alpha-carrying 1-5-5-5 at 1 and settles on
    // 5-6-5 at 2, ahead of the 8-8-8-8 with alpha; the current format record then shows its 6
    // green bits.
    EXPECT_EQ(h.device.defaultTextureFormat, 2);
    EXPECT_EQ(h.device.currentTextureFormat, 2);
    const YD3TextureFormat& palette = h.device.textureFormats[0];
    EXPECT_TRUE(palette.palettized);
    EXPECT_EQ(palette.indexBits, 8);
    const YD3TextureFormat& argb1555 = h.device.textureFormats[1];
    EXPECT_EQ(argb1555.redBits, 5);
    EXPECT_EQ(argb1555.greenBits, 5);
    EXPECT_EQ(argb1555.alphaBits, 1);
    EXPECT_EQ(h.device.currentTextureFormatRecord.greenBits, 6);
}

TEST(YD3DeviceChoice, SecondaryAdapterOnlyRendersFullScreen) {
    MachineProfile profile = MachineProfile::Mesa();
    // The second adapter clones the first but is not primary and has its own GUID, so
    // ChangeDevice(1, 0) can select it.
    DxProfileAdapter second = profile.adapters[0];
    second.primary = false;
    second.guid = MakeProfileGuid(777);
    second.description = "Second display";
    profile.adapters.push_back(second);
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    ASSERT_EQ(h.device.numAdapters, 2);
    EXPECT_EQ(h.device.primaryAdapter, 0);

    ASSERT_TRUE(h.device.ChangeDevice(1, 0)) << h.device.GetErrorText();
    EXPECT_EQ(h.device.currentAdapter, 1);
    EXPECT_FALSE(h.device.adapterIsPrimary);
    EXPECT_TRUE(h.device.fullscreen) << "a secondary adapter cannot draw into a window";
    // No driver of the secondary adapter can draw in a window, which is why ChangeDriver with
    // kInWindow below is refused.
    for (int i = 0; i < h.device.numDrivers; ++i) EXPECT_FALSE(h.device.drivers[i].canRenderInWindow) << i;

    EXPECT_FALSE(h.device.ChangeDriver(h.device.currentDriver, YD3Device::kInWindow));
    EXPECT_STREQ(h.device.GetErrorText(),
                 "Cannot render to a window when the DirectDraw device is not the primary.\n\r\n");

    // Leaving both choices to the device brings it back to the primary adapter, the one that can
    // draw in a window, and out of full screen in device and window alike.
    ASSERT_TRUE(h.device.WindowMode(YD3Device::kDecide, YD3Device::kDecide)) << h.device.GetErrorText();
    EXPECT_EQ(h.device.currentAdapter, 0);
    EXPECT_TRUE(h.device.adapterIsPrimary);
    EXPECT_FALSE(h.device.fullscreen);
    EXPECT_FALSE(h.window.IsFullScreen());
    // The harness's creation and release counts differ by exactly one after both switches, so a
    // single device object remains alive.
    EXPECT_EQ(h.creates - h.releases, 1);
}

// The three interface levels are one object; which ones exist follows the
// machine and the dxlevel setting.
TEST(YD3DeviceChoice, InterfaceLevels) {
    struct Case {
        const char* name;
        int machineLevel;
        bool directDraw4;
        int32_t dxlevel;
        bool dx5, dx6;
    };
    // The dxlevel setting caps the interfaces: 5 keeps level 5 but drops level 6, 2 drops both; a
    // level 5 machine without DirectDraw4 gives no level 6, a level 3 machine neither, while the
    // base device and viewport exist in every case.
    const Case cases[] = {
        {"level 6 machine, no limit", 6, true, 0, true, true},
        {"level 6 machine, limited to 5", 6, true, 5, true, false},
        {"level 6 machine, limited to 3", 6, true, 2, false, false},
        {"level 5 machine without DirectDraw4", 5, false, 0, true, false},
        {"level 3 machine", 3, false, 0, false, false},
    };
    for (const Case& c : cases) {
        MachineProfile profile = MachineProfile::Mesa();
        profile.adapters[0].dxLevel = c.machineLevel;
        profile.adapters[0].directDraw4 = c.directDraw4;
        DeviceHarness h(profile);
        h.device.dxlevel = c.dxlevel;
        ASSERT_TRUE(h.Open()) << c.name << ": " << h.device.GetErrorText();
        YD3Device& d = h.device;
        EXPECT_EQ(d.dx5InUse, c.dx5) << c.name;
        EXPECT_EQ(d.dx6InUse, c.dx6) << c.name;
        ASSERT_NE(d.lpD3DDevice, nullptr) << c.name;
        ASSERT_NE(d.lpD3DViewport, nullptr) << c.name;
        EXPECT_EQ(d.lpD3DDevice2 != nullptr, c.dx5) << c.name;
        EXPECT_EQ(d.lpD3DDevice3 != nullptr, c.dx6) << c.name;
        EXPECT_EQ(d.lpD3DViewport3 != nullptr, c.dx6) << c.name;
        EXPECT_EQ(d.lpDD4 != nullptr, c.directDraw4) << c.name;
        // Each higher-level device interface that exists must be the very pointer of the base
        // device.
        for (void* level : {static_cast<void*>(d.lpD3DDevice2), static_cast<void*>(d.lpD3DDevice3)}) {
            if (level) {
                EXPECT_EQ(level, d.lpD3DDevice) << c.name;
            }
        }
        Direct3DDevice* asked = nullptr;
        // Asking the base device for IDirect3DDevice3 succeeds only where level 6 is in use; the
        // reference it adds is released right after the comparison.
        EXPECT_EQ(d.lpD3DDevice->QueryInterface(IID_IDirect3DDevice3, reinterpret_cast<void**>(&asked)),
                  c.dx6 ? S_OK : E_NOINTERFACE)
            << c.name;
        if (asked) {
            EXPECT_EQ(asked, d.lpD3DDevice) << c.name;
            asked->Release();
        }
        // One frame with background (5, 6, 7) is drawn and checked, so every interface combination
        // must still render.
        h.SetBackground(5, 6, 7);
        ASSERT_TRUE(h.DrawFrame()) << c.name << ": " << d.GetErrorText();
        std::string why;
        EXPECT_TRUE(h.FrameIs(5, 6, 7, 200, 150, &why)) << c.name << ": " << why;
    }
}

TEST(YD3DeviceChoice, HardwareDriverWithoutVideoMemoryFailsThenEmulationOpens) {
    MachineProfile profile = MachineProfile::Mesa();
    // 1024 bytes of video memory cannot hold the Z-buffer, so opening HAL fails with
    // DDERR_OUTOFVIDEOMEMORY and the message naming the Z-buffer.
    profile.adapters[0].videoMemory = 1024;
    DeviceHarness h(profile);
    EXPECT_FALSE(h.Open("Direct3D HAL", YD3Device::kDecide, YD3Device::kWindow));
    EXPECT_EQ(h.device.GetLastResult(), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_STREQ(
        h.device.GetErrorText(),
        "CreateSurface for Z-buffer failed.\nOut of Video Memory\n You may close some other 3D Windows or "
        "reduce the window size\nChoosing a software mode now <Enter>...\r\n");
    EXPECT_FALSE(h.device.created);
    EXPECT_EQ(h.device.lpBackBuffer, nullptr);
    // Equal creation and release counts show that every object built during the failed open was
    // released again.
    EXPECT_EQ(h.creates, h.releases);

    // What the view does next: an emulation driver in system memory.
    ASSERT_TRUE(h.Open("RGB Emulation", YD3Device::kDecide, YD3Device::kWindow, YD3Device::kOnlySystemMemory))
        << h.device.GetErrorText();
    EXPECT_FALSE(h.device.backInVideoMemory);
}

TEST(YD3DeviceChoice, DriverWithoutZBufferGetsNone) {
    MachineProfile profile = MachineProfile::Mesa();
    // A zero Z-buffer depth on every emulation driver: RGB Emulation must then open without a
    // Z-buffer, set no error text and still draw.
    for (auto& d : profile.adapters[0].drivers) d.emulation.dwDeviceZBufferBitDepth = 0;
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open("RGB Emulation")) << h.device.GetErrorText();
    EXPECT_FALSE(h.device.drivers[h.device.currentDriver].doesZBuffer);
    EXPECT_EQ(h.device.lpZBuffer, nullptr);
    EXPECT_STREQ(h.device.GetErrorText(), "");
    EXPECT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
}

TEST(YD3DeviceChoice, DriverDisplayNamesAndFlags) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    struct Expect {
        const char* name;
        const char* shown;
        bool hardware, linear;
    };
    // Every driver on GL filters textures.
    const Expect expected[] = {{"Ramp Emulation", "High Speed", false, true},
                               {"RGB Emulation", "High Quality", false, true},
                               {"Direct3D HAL", "Hardware", true, true}};
    // Mesa lists exactly these three drivers in this order, so drivers[i] is matched against
    // expected[i].
    ASSERT_EQ(h.device.numDrivers, 3);
    for (int i = 0; i < 3; ++i) {
        const YD3Driver& d = h.device.drivers[i];
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(d.displayName, expected[i].shown) << d.name;
        EXPECT_EQ(d.hardware, expected[i].hardware) << d.name;
        EXPECT_EQ(d.linearFiltering, expected[i].linear) << d.name;
        EXPECT_TRUE(d.canRenderInWindow) << d.name;
    }
    EXPECT_EQ(h.device.firstWindowEmulationDriver, 0);
    EXPECT_EQ(h.device.GetInfo(2), 0) << "RGB Emulation is current";
    EXPECT_GT(h.device.GetInfo(3), 0);
    EXPECT_LE(h.device.GetInfo(4), h.device.GetInfo(3));
    EXPECT_GT(h.device.GetInfo(13), 0);
    EXPECT_EQ(h.device.GetInfo(99), 0);
}

TEST(YD3DeviceChoice, DriverChangeInTheWindowMovesTheFullScreenModeToOneItDraws) {
    MachineProfile profile = MachineProfile::Mesa();
    // Sorted deepest first these become 1024x768x32, 640x480x32, 800x600x24.
    profile.adapters[0].modes = {{800, 600, 24}, {640, 480, 32}, {1024, 768, 32}};
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open("RGB Emulation")) << h.device.GetErrorText();
    ASSERT_TRUE(h.device.SelectDisplayMode("800x600x24"));
    // Copies the selected 800x600x24 entry into the saved full-screen mode, so the driver change
    // starts from that mode.
    h.device.currentFullscreenMode = h.device.modes[h.device.currentMode];
    int ramp = -1;
    for (int i = 0; i < h.device.numDrivers; ++i) {
        if (h.device.drivers[i].name == "Ramp Emulation") ramp = i;
    }
    // Switching to Ramp Emulation in the window moves the current mode to the first entry of the
    // sorted table that Ramp draws, 1024x768x32.
    ASSERT_TRUE(h.device.ChangeDriver(ramp, YD3Device::kInWindow)) << h.device.GetErrorText();
    EXPECT_FALSE(h.device.fullscreen);
    std::string text;
    ASSERT_TRUE(h.device.GetDisplayModeText(text));
    EXPECT_EQ(text, "1024x768x32") << "the first mode the mono driver draws";
    EXPECT_TRUE(h.device.modes[h.device.currentMode].driverRendersDepth);
}

TEST(YD3DeviceChoice, WindowModeNeedsFreeVideoMemoryOnlyForHardware) {
    MachineProfile profile = MachineProfile::Mesa();
    // With 4 MiB of video memory, HAL is accepted for a 320x240 window and refused at 1024x768,
    // while RGB Emulation is accepted at either size; HasHardwareDriver still reports a hardware
    // driver for the window.
    profile.adapters[0].videoMemory = 4u << 20;
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open("RGB Emulation")) << h.device.GetErrorText();
    int hal = -1, rgb = -1;
    for (int i = 0; i < h.device.numDrivers; ++i) {
        if (h.device.drivers[i].hardware) hal = i;
        if (h.device.drivers[i].name == "RGB Emulation") rgb = i;
    }
    EXPECT_TRUE(h.device.IsDriverOkForWindowMode(hal, 320, 240));
    EXPECT_FALSE(h.device.IsDriverOkForWindowMode(hal, 1024, 768));
    EXPECT_TRUE(h.device.IsDriverOkForWindowMode(rgb, 1024, 768));
    EXPECT_TRUE(h.device.HasHardwareDriver(YD3Device::kInWindow));
}

}  // namespace
