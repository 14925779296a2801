// Create and release callbacks stay balanced through every switch.
#include <gtest/gtest.h>

#include <functional>

#include "render/DeviceHarness.h"

namespace {

// Returns the index of the mode that matches exactly, or -1 when none does.
int ModeIndex(const YD3Device& d, int w, int h, int depth) {
    for (int i = 0; i < d.numModes; ++i) {
        if (d.modes[i].width == w && d.modes[i].height == h && d.modes[i].depth == depth) return i;
    }
    return -1;
}

// Returns the index of the driver with this exact name, or -1 when none matches.
int DriverIndex(const YD3Device& d, const char* name) {
    for (int i = 0; i < d.numDrivers; ++i) {
        if (d.drivers[i].name == name) return i;
    }
    return -1;
}

TEST(YD3DeviceLifecycle, CallbacksBalancedThroughEverySwitch) {
    DeviceHarness h;
    YD3Device& d = h.device;
    struct Step {
        const char* name;
        std::function<int()> run;
        bool fullscreen;
    };
    // The steps run in order on one device, and each starts from the state the previous one left.
    // They switch between window and full screen, between full-screen modes, drivers, window
    // sizes, and reopen the adapter.
    const Step steps[] = {
        {"open", [&] { return h.Open(); }, false},
        {"full screen", [&] { return d.FullscreenMode(ModeIndex(d, 640, 480, 16)); }, true},
        {"other full-screen mode", [&] { return d.FullscreenMode(ModeIndex(d, 800, 600, 32)); }, true},
        {"hardware driver in full screen", [&] { return d.ChangeDriver(DriverIndex(d, "Direct3D HAL"), 0); },
         true},
        {"back to the window", [&] { return d.WindowMode(YD3Device::kDecide, YD3Device::kDecide); }, false},
        {"mono driver in the window", [&] { return d.ChangeDriver(DriverIndex(d, "Ramp Emulation"), 8); },
         false},
        {"window grows",
         [&] {
             h.window.SetClientSize(640, 400);
             return d.Resize(&h.window, 0, 640, 400);
         },
         false},
        {"adapter reopened", [&] { return d.ChangeDevice(0, YD3Device::kInWindow); }, false},
        {"RGB driver, still in the window",
         [&] { return d.ChangeDriver(DriverIndex(d, "RGB Emulation"), 0); }, false},
    };
    // After every step the same rules hold. Exactly one create is unreleased, counted both by the
    // harness and by the device. Rendering is allowed. Device and window agree on full screen. The
    // display-change flag is down. A frame can be drawn.
    for (const Step& s : steps) {
        ASSERT_TRUE(s.run()) << s.name << ": " << d.GetErrorText();
        EXPECT_EQ(h.creates - h.releases, 1) << s.name;
        EXPECT_EQ(d.createBalance, 1) << s.name;
        EXPECT_TRUE(d.bRenderingIsOK) << s.name;
        EXPECT_EQ(d.fullscreen, s.fullscreen) << s.name;
        EXPECT_EQ(h.window.IsFullScreen(), s.fullscreen) << s.name;
        EXPECT_FALSE(d.inDisplayChange) << s.name;
        EXPECT_TRUE(h.DrawFrame()) << s.name << ": " << d.GetErrorText();
    }
    // Releasing at the end must balance every create, clear the created flag and drop the display
    // object and render window.
    ASSERT_TRUE(d.ReleaseDevice());
    EXPECT_EQ(h.creates, h.releases);
    EXPECT_EQ(d.createBalance, 0);
    EXPECT_FALSE(d.created);
    EXPECT_EQ(d.lpDD, nullptr);
    EXPECT_EQ(d.hwndRender, nullptr);
}

TEST(YD3DeviceLifecycle, FailedCreateCallbackLeavesNothingOpen) {
    DeviceHarness h;
    // The first create callback fails, yet its release still runs once. The device then holds no
    // display object and no front buffer.
    h.failCreateAt = 1;
    EXPECT_FALSE(h.Open());
    EXPECT_EQ(h.creates, 1);
    EXPECT_EQ(h.releases, 1);
    EXPECT_FALSE(h.device.created);
    EXPECT_EQ(h.device.lpDD, nullptr);
    EXPECT_EQ(h.device.lpFrontBuffer, nullptr);
}

// A failed switch to full screen leaves the window to come back to; the view
// then asks for the window again.
TEST(YD3DeviceLifecycle, FailedFullScreenReturnsToWindow) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    // The second create, the one for full screen, fails. Nothing stays created and the window
    // stays windowed, so WindowMode must build a new device from nothing.
    h.failCreateAt = 2;
    EXPECT_FALSE(h.device.FullscreenMode(ModeIndex(h.device, 640, 480, 16)));
    EXPECT_EQ(h.creates, h.releases);
    EXPECT_FALSE(h.device.fullscreen);
    EXPECT_FALSE(h.window.IsFullScreen());
    ASSERT_TRUE(h.device.WindowMode(YD3Device::kDecide, YD3Device::kDecide)) << h.device.GetErrorText();
    EXPECT_EQ(h.creates - h.releases, 1);
    EXPECT_TRUE(h.DrawFrame()) << h.device.GetErrorText();
}

// A display mode that cannot be set: the switch fails with the mode in the
// text, and the sequence leaves the display-change flag down.
TEST(YD3DeviceLifecycle, UnsettableModeFailsAndLowersTheDisplayChangeFlag) {
    MachineProfile profile = MachineProfile::Mesa();
    // The mode is listed but cannot be set. The failure text is the mode followed by the name of
    // E_NOTIMPL.
    profile.adapters[0].unsettableModes = {{640, 480, 16}};
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    EXPECT_FALSE(h.device.FullscreenMode(ModeIndex(h.device, 640, 480, 16)));
    EXPECT_STREQ(h.device.GetErrorText(), "SetDisplayMode to 640x480x16 failed\nAction not supported.\r\n");
    EXPECT_FALSE(h.device.inDisplayChange);
    EXPECT_FALSE(h.window.IsFullScreen());
    EXPECT_EQ(h.creates, h.releases);
    ASSERT_TRUE(h.device.WindowMode(YD3Device::kDecide, YD3Device::kDecide)) << h.device.GetErrorText();
    EXPECT_TRUE(h.DrawFrame());
}

// A window already bound to another level is asked again after a normal
// request; the window then goes back with an exclusive, not a normal, level.
TEST(YD3DeviceLifecycle, RefusedExclusiveLevelIsRetried) {
    MachineProfile profile = MachineProfile::Mesa();
    // The exclusive level is refused once, so the switch succeeds only through the retry. Coming
    // back to the window must still leave full screen.
    profile.adapters[0].exclusiveRefusals = 1;
    DeviceHarness h(profile);
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    ASSERT_TRUE(h.device.FullscreenMode(ModeIndex(h.device, 640, 480, 16))) << h.device.GetErrorText();
    EXPECT_TRUE(h.device.exclusiveRetried);
    EXPECT_TRUE(h.window.IsFullScreen());
    ASSERT_TRUE(h.device.WindowMode(YD3Device::kDecide, YD3Device::kDecide)) << h.device.GetErrorText();
    EXPECT_FALSE(h.window.IsFullScreen());
    EXPECT_TRUE(h.DrawFrame());
}

TEST(YD3DeviceLifecycle, ClosedDeviceRefusesFrames) {
    DeviceHarness h;
    // Before Open, Resize fails and leaves rendering off, and no create callback runs. After
    // ReleaseDevice the same calls fail again.
    EXPECT_FALSE(h.device.Resize(&h.window, 0, 200, 150));
    EXPECT_FALSE(h.device.bRenderingIsOK);
    EXPECT_FALSE(h.device.ClearBackBuffer(3));
    EXPECT_FALSE(h.device.ShowBackBuffer(1));
    EXPECT_EQ(h.creates, 0);
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    ASSERT_TRUE(h.device.ReleaseDevice());
    EXPECT_FALSE(h.device.Resize(&h.window, 0, 200, 150));
    EXPECT_FALSE(h.device.ShowBackBuffer(1));
    EXPECT_EQ(h.creates, h.releases);
}

TEST(YD3DeviceLifecycle, DestructorReleasesAnOpenDevice) {
    DxSystem system(MachineProfile::Mesa());
    FakeRenderWindow window(120, 90);
    int releases = 0;
    {
        YD3Device device(&system);
        // These lambdas capture nothing, so they convert to the plain function pointers
        // CreateFromHWND takes. The release counter reaches the callback through the context
        // pointer.
        auto onCreate = [](int, int, Direct3DViewport**, void*) { return 1; };
        auto onRelease = [](void* context) {
            ++*static_cast<int*>(context);
            return 1;
        };
        ASSERT_TRUE(device.CreateFromHWND(0, "RGB Emulation", YD3Device::kDecide, YD3Device::kWindow, &window,
                                          nullptr, onCreate, nullptr, onRelease, &releases));
        // Full screen is left on when the device goes out of scope, so the destructor must release
        // it and give the window back.
        ASSERT_TRUE(device.FullscreenMode(ModeIndex(device, 640, 480, 16)));
        EXPECT_TRUE(window.IsFullScreen());
    }
    EXPECT_EQ(releases, 2);  // one for the switch, one at the end
    EXPECT_FALSE(window.IsFullScreen());
}

}  // namespace
