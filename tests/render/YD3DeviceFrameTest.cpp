// Clearing, presenting and reading back frames on the GL back end.
#include <gtest/gtest.h>

#include "render/DeviceHarness.h"

namespace {

// The harness window's client area is 200 x 150, so a device that has not drawn must read back
// that size, all black.
TEST(YD3DeviceFrame, NewDeviceReadsBackBlackAtClientSize) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    std::string why;
    // FrameIs fills `why` with the reason when the frame does not match the colour and size.
    EXPECT_TRUE(h.FrameIs(0, 0, 0, 200, 150, &why)) << why;
}

// The background set on the harness is what DrawFrame clears to, and it must reach the front
// buffer with no change to any channel.
TEST(YD3DeviceFrame, ClearedBackgroundIsPresentedExactly) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    h.SetBackground(0x33, 0x66, 0x99);
    ASSERT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
    std::string why;
    EXPECT_TRUE(h.FrameIs(0x33, 0x66, 0x99, 200, 150, &why)) << why;
}

// A strip cleared at the top of the back buffer shows at the top of the
// read-back image: rows are turned over once on the way.
TEST(YD3DeviceFrame, TopOfBackBufferIsTopOfFrame) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    h.SetBackground(250, 10, 20);
    // The only clear rectangle is the top 10 rows, so everything below stays black after the
    // clear.
    const D3DRECT strip{0, 0, 200, 10};
    ASSERT_TRUE(h.device.SetClearRects(1, &strip, 0));
    ASSERT_TRUE(h.device.ClearBackBuffer(0));
    ASSERT_TRUE(h.device.ShowBackBuffer(0));
    std::vector<uint8_t> rgba;
    int w = 0, ht = 0;
    ASSERT_TRUE(h.device.ReadFrontBuffer(rgba, w, ht));
    ASSERT_EQ(w * ht * 4, static_cast<int>(rgba.size()));
    // Rows 0 and 9 are the first and last inside the strip, row 10 is the first outside it, and
    // row 149 is the bottom row. Each is sampled at column 100 of the 4-byte-per-pixel image.
    for (int y : {0, 9, 10, 149}) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + 100) * 4];
        const bool coloured = y < 10;
        EXPECT_EQ(p[0], coloured ? 250 : 0) << "row " << y;
        EXPECT_EQ(p[1], coloured ? 10 : 0) << "row " << y;
    }
}

TEST(YD3DeviceFrame, PausedPresentSucceedsWithoutShowing) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    h.SetBackground(200, 100, 50);
    // While paused, DrawFrame still reports success, but the front buffer keeps its black start;
    // after resuming, the same background shows.
    ASSERT_TRUE(h.device.Pause(true));
    EXPECT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
    std::string why;
    EXPECT_TRUE(h.FrameIs(0, 0, 0, 200, 150, &why)) << why;
    ASSERT_TRUE(h.device.Pause(false));
    EXPECT_TRUE(h.DrawFrame());
    EXPECT_TRUE(h.FrameIs(200, 100, 50, 200, 150, &why)) << why;
}

TEST(YD3DeviceFrame, ClearAndPresentRefuseWhileRenderingIsNotOk) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    // The flag is forced down on an open device so that only the guard in each call is tested. The
    // text ends "\n\r\n" because the message has its own newline before SetError appends the line
    // break.
    h.device.bRenderingIsOK = false;
    EXPECT_FALSE(h.device.ShowBackBuffer(1));
    EXPECT_STREQ(h.device.GetErrorText(), "Cannot call ShowBackBuffer while bRenderingIsOK is FALSE.\n\r\n");
    EXPECT_FALSE(h.device.ClearBackBuffer(3));
    EXPECT_STREQ(h.device.GetErrorText(), "Cannot call ClearBackBuffer while bRenderingIsOK is FALSE.\n\r\n");
}

TEST(YD3DeviceFrame, LostSurfacesAreRestoredAndBlack) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    h.SetBackground(9, 8, 7);
    ASSERT_TRUE(h.DrawFrame());
    // Starting the flag at true shows that RestoreSurfaces writes false when nothing was lost.
    bool restored = true;
    ASSERT_TRUE(h.device.RestoreSurfaces(restored));
    EXPECT_FALSE(restored) << "nothing was lost";

    // All surfaces are marked lost at once; the back buffer must then report the lost code until
    // it is restored.
    h.device.lpDD->LoseAllSurfaces();
    EXPECT_EQ(h.device.lpBackBuffer->IsLost(), DDERR_SURFACELOST);
    ASSERT_TRUE(h.device.RestoreSurfaces(restored)) << h.device.GetErrorText();
    EXPECT_TRUE(restored);
    // Front, back and depth buffers must all be restored, and the restored frame reads back black.
    for (IDirectDrawSurface* s : {h.device.lpFrontBuffer, h.device.lpBackBuffer, h.device.lpZBuffer}) {
        EXPECT_EQ(s->IsLost(), DD_OK);
    }
    std::string why;
    EXPECT_TRUE(h.FrameIs(0, 0, 0, 200, 150, &why)) << why;

    // Lost while presenting: restored instead of failing.
    h.device.lpDD->LoseAllSurfaces();
    // Presenting onto lost surfaces restores them and succeeds rather than failing.
    EXPECT_TRUE(h.device.ShowBackBuffer(1)) << h.device.GetErrorText();
    EXPECT_EQ(h.device.lpFrontBuffer->IsLost(), DD_OK);
}

// The device starts with 800 x 600 buffers. Shrinking keeps them while the new size is at least
// half: 500 x 400 against 400 x 300. 390 is below 400, so it rebuilds at 390 x 400. Any growth
// rebuilds. A 30 x 20 window gets 50 x 50 buffers.
TEST(YD3DeviceFrame, ResizeRebuildsBuffersOnlyPastThresholds) {
    struct Case {
        const char* name;
        int width, height;
        int bufferWidth, bufferHeight;  // 800 x 600 kept, or the new size
    };
    const Case cases[] = {
        {"shrink within half keeps", 500, 400, 800, 600},
        {"shrink below half rebuilds", 390, 400, 390, 400},
        {"grow rebuilds", 801, 600, 801, 600},
        {"tiny window gets minimum buffers", 30, 20, 50, 50},
    };
    for (const Case& c : cases) {
        DeviceHarness h(MachineProfile::Mesa(), 800, 600);
        ASSERT_TRUE(h.Open()) << c.name << ": " << h.device.GetErrorText();
        h.SetBackground(40, 80, 120);
        h.window.SetClientSize(c.width, c.height);
        ASSERT_TRUE(h.device.Resize(&h.window, 0, c.width, c.height))
            << c.name << ": " << h.device.GetErrorText();
        EXPECT_EQ(h.device.bufferWidth, c.bufferWidth) << c.name;
        EXPECT_EQ(h.device.bufferHeight, c.bufferHeight) << c.name;
        // The create callback always sees the client width raised to at least 50, even when the
        // buffers are kept.
        EXPECT_EQ(h.createWidth, std::max(c.width, 50)) << c.name;
        // After any resize exactly one create is left unreleased; a rebuild must release before it
        // creates.
        EXPECT_EQ(h.creates - h.releases, 1) << c.name;
        EXPECT_TRUE(h.device.bRenderingIsOK) << c.name;
        // Only the client area is drawn and presented, whatever the buffer size.
        h.SetBackground(40, 80, 120);
        // The viewport is reset to the new client size before drawing. FrameIs then checks only
        // the client area, so the tiny case passes at 30 x 20 inside 50 x 50 buffers.
        h.device.ResetViewport();
        ASSERT_TRUE(h.DrawFrame()) << c.name << ": " << h.device.GetErrorText();
        std::string why;
        EXPECT_TRUE(h.FrameIs(40, 80, 120, c.width, c.height, &why)) << c.name << ": " << why;
    }
}

TEST(YD3DeviceFrame, MinimizedWindowKeepsItsSurfaces) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    IDirectDrawSurface* back = h.device.lpBackBuffer;
    // A minimize notice with a 0 x 0 size only sets the flag. Restoring to the old size must keep
    // the same back buffer and create nothing new.
    ASSERT_TRUE(h.device.Resize(&h.window, 1, 0, 0));
    EXPECT_TRUE(h.device.minimized);
    ASSERT_TRUE(h.device.Resize(&h.window, 0, 200, 150));
    EXPECT_FALSE(h.device.minimized);
    EXPECT_EQ(h.device.lpBackBuffer, back);
    EXPECT_EQ(h.creates, 1);
}

TEST(YD3DeviceFrame, ClearRectangleListHoldsThirty) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    std::vector<D3DRECT> rects(31);
    for (int i = 0; i < 31; ++i) rects[i] = D3DRECT{i, 0, i + 1, 1};
    // 30 is the largest accepted list, and it fills both kept counts.
    EXPECT_TRUE(h.device.SetClearRects(30, rects.data(), 0));
    EXPECT_EQ(h.device.numClearRectsB, 30);
    EXPECT_EQ(h.device.numClearRectsC, 30);
    // One over the limit is refused with its own text, which has no extra newline, and the
    // previous 30 stay in place.
    EXPECT_FALSE(h.device.SetClearRects(31, rects.data(), 0));
    EXPECT_STREQ(h.device.GetErrorText(),
                 "The number of clear rectangles exceeded D3DAPP_MAXCLEARRECTS.\r\n");
    EXPECT_EQ(h.device.numClearRectsB, 30) << "a refused list leaves the old one";
}

TEST(YD3DeviceFrame, MergeRects) {
    struct Case {
        const char* name;
        std::vector<RECT> a, b, expected;
    };
    // Rectangles are 5 wide and 10 apart, so neither list ever touches: 16 start at x = 0, and 15
    // start at x = 160. The last one ends at 305.
    std::vector<RECT> manyA, manyB;  // 31 apart: 16 in list A, 15 in list B
    for (int i = 0; i < 31; ++i) (i < 16 ? manyA : manyB).push_back(RECT{i * 10, 1, i * 10 + 5, 5});
    std::vector<RECT> thirty(manyA);
    // The first 30 of the 31, in A-then-B order, are what MergeRects must output unchanged when
    // exactly 30 arrive.
    thirty.insert(thirty.end(), manyB.begin(), manyB.end() - 1);
    const Case cases[] = {
        {"overlapping pair merges", {{0, 0, 10, 10}}, {{5, 5, 20, 20}}, {{0, 0, 20, 20}}},
        {"touching edges merge", {{0, 0, 10, 10}}, {{10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"disjoint stay apart", {{0, 0, 10, 10}}, {{20, 20, 30, 30}}, {{0, 0, 10, 10}, {20, 20, 30, 30}}},
        {"list A with left and right 0 ignored", {{0, 5, 0, 50}}, {{1, 1, 2, 2}}, {{1, 1, 2, 2}}},
        {"list A with top and bottom 0 ignored", {{5, 0, 50, 0}}, {{1, 1, 2, 2}}, {{1, 1, 2, 2}}},
        {"list B zero-width kept", {}, {{0, 5, 0, 9}}, {{0, 5, 0, 9}}},
        {"inverted rectangles dropped", {{10, 0, 5, 5}}, {{0, 10, 5, 5}}, {}},
        {"bridge merges earlier ones", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{9, 0, 21, 10}}, {{0, 0, 30, 10}}},
        {"more than 30 collapse to bounds", manyA, manyB, {{0, 1, 305, 5}}},
        {"thirty stay apart", manyA, std::vector<RECT>(manyB.begin(), manyB.end() - 1), thirty},
    };
    // `out` holds 30, the most MergeRects may write. When 31 disjoint rectangles would not fit,
    // all collapse into one bounding box, {0, 1, 305, 5}. A bridge touching two earlier rectangles
    // merges them all into one. List A drops rectangles empty on an axis at 0, list B keeps them,
    // and both drop inverted ones.
    for (const Case& c : cases) {
        RECT out[30];
        const int n = YD3Device::MergeRects(c.a.data(), static_cast<int>(c.a.size()), c.b.data(),
                                            static_cast<int>(c.b.size()), out);
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(out[i] == c.expected[i]) << c.name << " #" << i << ": " << out[i].left << ","
                                                 << out[i].top << "," << out[i].right << "," << out[i].bottom;
        }
    }
}

// The display's mode is never really changed, so full screen draws at the
// size of the screen the window is on (1024 x 768 here, neither the chosen
// mode's nor the machine's desktop size) and presents without scaling; the
// chosen mode gives the depth and stays the one chosen.
TEST(YD3DeviceFrame, FullScreenDrawsAtTheScreensSizeAndComesBack) {
    MachineProfile machine = MachineProfile::Mesa();
    // The desktop is set to a size unlike both the mode and the screen to show that neither drives
    // the full-screen size.
    machine.adapters[0].desktop = {1600, 900, 32};
    DeviceHarness h(machine);
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    ASSERT_TRUE(h.device.SelectDisplayMode("640x480x16"));
    ASSERT_TRUE(h.device.FullscreenMode(h.device.currentMode)) << h.device.GetErrorText();
    EXPECT_TRUE(h.device.fullscreen);
    EXPECT_TRUE(h.window.IsFullScreen());
    EXPECT_EQ(h.device.renderWidth, 1024);
    EXPECT_EQ(h.device.renderHeight, 768);
    EXPECT_EQ(h.device.bufferWidth, 1024);
    EXPECT_EQ(h.device.bufferHeight, 768);
    EXPECT_EQ(h.createWidth, 1024);
    EXPECT_EQ(h.createHeight, 768);
    // Only the depth is taken from the chosen 640 x 480 x 16 mode, and the mode text still names
    // the whole chosen mode.
    EXPECT_EQ(h.device.currentFullscreenMode.depth, 16);
    std::string text;
    ASSERT_TRUE(h.device.GetDisplayModeText(text));
    EXPECT_EQ(text, "640x480x16");
    h.SetBackground(10, 20, 30);
    ASSERT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
    std::vector<uint8_t> rgba;
    int w = 0, ht = 0;
    // The back buffer itself is 1024 x 768, so drawing is not scaled on the way out.
    ASSERT_TRUE(h.device.ReadBackBuffer(rgba, w, ht));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(ht, 768);
    std::string why;
    EXPECT_TRUE(h.FrameIs(10, 20, 30, 1024, 768, &why)) << why;

    // After full screen, kDecide for both sizes returns to the window's 200 x 150 client size, and
    // the frame draws at that size.
    ASSERT_TRUE(h.device.WindowMode(YD3Device::kDecide, YD3Device::kDecide)) << h.device.GetErrorText();
    EXPECT_FALSE(h.device.fullscreen);
    EXPECT_FALSE(h.window.IsFullScreen());
    EXPECT_EQ(h.device.renderWidth, 200);
    EXPECT_EQ(h.device.renderHeight, 150);
    h.SetBackground(1, 2, 3);
    ASSERT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
    EXPECT_TRUE(h.FrameIs(1, 2, 3, 200, 150, &why)) << why;
}

// After a flip the next back buffer is the one shown two frames ago when the
// chain is in video memory; in system memory it is copied.
TEST(YD3DeviceFrame, FlipSwapsOrCopiesPresentedRectangles) {
    // Both memory kinds run the same steps from a fresh harness so that only the surface placement
    // differs.
    for (bool systemMemory : {false, true}) {
        DeviceHarness h;
        ASSERT_TRUE(h.Open("RGB Emulation", YD3Device::kDecide, YD3Device::kWindow,
                           systemMemory ? YD3Device::kOnlySystemMemory : 0));
        ASSERT_TRUE(h.device.SelectDisplayMode("640x480x16"));
        ASSERT_TRUE(h.device.FullscreenMode(h.device.currentMode)) << h.device.GetErrorText();
        EXPECT_EQ(h.device.backInVideoMemory, !systemMemory);
        const D3DRECT part{1, 2, 3, 4};
        ASSERT_TRUE(h.device.SetClearRects(1, &part, 0));
        ASSERT_TRUE(h.device.ShowBackBuffer(0));
        // List A holds the rectangle just presented. List B widens to the whole 1024 x 768 surface
        // in video memory and equals the presented rectangle in system memory.
        EXPECT_TRUE(h.device.clearRectsA[0] == (RECT{1, 2, 3, 4})) << "system memory " << systemMemory;
        EXPECT_TRUE(h.device.clearRectsB[0] == (systemMemory ? RECT{1, 2, 3, 4} : RECT{0, 0, 1024, 768}))
            << "system memory " << systemMemory;
    }
}

// A client area that starts left of and above the screen loses that part on
// the way out; moving the window back shows the whole frame again.
TEST(YD3DeviceFrame, PresentTrimsWhatLiesOffScreen) {
    DeviceHarness h;
    // The window is moved before Open, so the client area starts 20 pixels left of and 10 above
    // the screen.
    h.window.Move(-20, -10);
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    h.SetBackground(70, 140, 210);
    ASSERT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
    std::vector<uint8_t> rgba;
    int w = 0, ht = 0;
    ASSERT_TRUE(h.device.ReadFrontBuffer(rgba, w, ht));
    // Only the red channel is checked; x below 20 or y below 10 must stay black.
    auto red = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * w + x) * 4]; };
    EXPECT_EQ(red(19, 50), 0) << "left of the screen";
    EXPECT_EQ(red(50, 9), 0) << "above the screen";
    EXPECT_EQ(red(20, 10), 70);
    EXPECT_EQ(red(199, 149), 70);

    h.window.Move(5, 5);
    // OnMove recomputes the screen rectangle: 200 x 150 placed at 5, 5 gives {5, 5, 205, 155}.
    h.device.OnMove();
    EXPECT_TRUE(h.device.screenRect == (RECT{5, 5, 205, 155}));
    ASSERT_TRUE(h.DrawFrame());
    std::string why;
    EXPECT_TRUE(h.FrameIs(70, 140, 210, 200, 150, &why)) << why;
}

TEST(YD3DeviceFrame, PalettizedFullScreenModeGetsAPaletteAndPauses) {
    MachineProfile profile = MachineProfile::Mesa();
    // An 8-bit mode is added to the machine; the loop below keeps the last 8-bit mode in the list.
    profile.adapters[0].modes.push_back({640, 480, 8});
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open("Ramp Emulation")) << h.device.GetErrorText();
    // The window does not count as palettized; only entering the 8-bit mode turns it on and sets a
    // palette.
    EXPECT_FALSE(h.device.palettized);
    int mode = -1;
    for (int i = 0; i < h.device.numModes; ++i) {
        if (h.device.modes[i].depth == 8) mode = i;
    }
    ASSERT_TRUE(h.device.FullscreenMode(mode)) << h.device.GetErrorText();
    EXPECT_TRUE(h.device.palettized);
    EXPECT_TRUE(h.device.paletteSet);
    ASSERT_NE(h.device.lpPalette, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(h.device.lpPalette->GetEntries(0, 0, 256, entries), DD_OK);
    // Entries 0 and 255 are read-only, and 1 and 254 are reserved; these are checked as the ends
    // of each band.
    EXPECT_EQ(entries[0].peFlags, PC_READONLY);
    EXPECT_EQ(entries[1].peFlags, PC_RESERVED);
    EXPECT_EQ(entries[254].peFlags, PC_RESERVED);
    EXPECT_EQ(entries[255].peFlags, PC_READONLY);
    // Pausing and resuming in a palettized mode must both succeed before the next frame draws.
    ASSERT_TRUE(h.device.Pause(true)) << h.device.GetErrorText();
    ASSERT_TRUE(h.device.Pause(false)) << h.device.GetErrorText();
    EXPECT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
}

TEST(YD3DeviceFrame, WindowModeWithoutSizeInTheWindowIs320) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    // With no earlier full-screen switch, kDecide gives 320 for both sides, for rendering and for
    // the create callback alike. After full screen it gives the client size instead.
    ASSERT_TRUE(h.device.WindowMode(YD3Device::kDecide, YD3Device::kDecide)) << h.device.GetErrorText();
    EXPECT_EQ(h.device.renderWidth, 320);
    EXPECT_EQ(h.device.renderHeight, 320);
    EXPECT_EQ(h.createWidth, 320);
    EXPECT_EQ(h.createHeight, 320);
}

}  // namespace
