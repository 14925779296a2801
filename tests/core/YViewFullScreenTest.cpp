// Full screen through the device and the view's window, and the window's
// size, move and activation messages.
#include <gtest/gtest.h>

#include "core/BrowserFixture.h"

using namespace browsertest;

TEST(YViewFullScreen, WithoutADeviceNothingHappens) {
    Browser b;
    // The Browser is never started, so these calls run without a device: each returns 0 and the
    // window stays windowed.
    EXPECT_EQ(b.view->SetFullScreen(true), 0);
    EXPECT_EQ(b.view->IsFullScreen(), 0);
    EXPECT_FALSE(b.window.IsFullScreen());
    EXPECT_EQ(b.view->ToggleFullScreen(), 0);
}

TEST(YViewFullScreen, TogglingTwiceRestoresTheWindow) {
    // The 96 x 64 client size chosen here is what leaving full screen must bring back, in the
    // window, the view and the device's render width.
    Browser b(MachineProfile::Mesa(), 96, 64);
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    const YD3Device& d = *v.device;
    EXPECT_EQ(v.ToggleFullScreen(), 1);
    EXPECT_EQ(v.IsFullScreen(), 1);
    EXPECT_TRUE(b.window.IsFullScreen()) << "the window covers the screen";
    // The view takes the screen's size (the fake screen is 1024 x 768), not
    // the chosen display mode's.
    EXPECT_EQ(v.windowSize.x, 1024.0f);
    EXPECT_EQ(v.windowSize.y, 768.0f);
    v.Redraw();
    EXPECT_EQ(v.ToggleFullScreen(), 0);
    EXPECT_FALSE(b.window.IsFullScreen());
    int w = 0, h = 0;
    b.window.GetClientSize(w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(v.windowSize.x, 96.0f);
    EXPECT_EQ(d.renderWidth, 96);
    // No message box appeared, so entering and leaving full screen both succeeded.
    EXPECT_TRUE(b.boxes.texts.empty());
    v.Redraw();
    EXPECT_EQ(v.SetFullScreen(false), 0) << "leaving twice changes nothing";
}

TEST(YViewFullScreen, AModeTheDeviceCannotSetStaysInTheWindow) {
    MachineProfile profile = MachineProfile::Mesa();
    // Every mode of the first adapter is marked unsettable, so switching fails whichever mode the
    // device picks.
    profile.adapters[0].unsettableModes = profile.adapters[0].modes;
    Browser b(profile, 64, 64);
    ASSERT_EQ(b.Start(), 0) << b.error;
    // The failure shows as a 0 return and a windowed view, not as a lost device.
    EXPECT_EQ(b.view->SetFullScreen(true), 0);
    EXPECT_EQ(b.view->IsFullScreen(), 0);
    EXPECT_FALSE(b.window.IsFullScreen());
    ASSERT_EQ(b.boxes.texts.size(), 1u) << "the device's error in its message box";
    EXPECT_FALSE(b.boxes.texts[0].empty());
    EXPECT_TRUE(b.view->DeviceReady()) << "drawing goes on in the window";
}

TEST(YViewFullScreen, WindowMessagesReachTheDevice) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // Cleared first, so the check below proves that minimising sets it.
    v.renderCachesInvalid = 0;
    const float width = v.windowSize.x;
    // A first argument of 1 with a 0 x 0 size marks the device minimised and invalidates render
    // caches, but keeps windowSize.
    v.OnSize(1, 0, 0);
    EXPECT_EQ(v.renderCachesInvalid, 1);
    EXPECT_TRUE(v.device->minimized);
    EXPECT_EQ(v.windowSize.x, width) << "a minimised window keeps its size";
    // A first argument of 0 with a real size clears the device's minimised flag.
    v.OnSize(0, 64, 64);
    EXPECT_FALSE(v.device->minimized);
    // The window is moved before OnMove is sent; the device's clientOrigin then takes the new x of
    // 300.
    b.window.Move(300, 200);
    v.OnMove(300, 200);
    EXPECT_EQ(v.device->clientOrigin.x, 300);
    v.OnActivate();
    v.Redraw();
    EXPECT_TRUE(v.DeviceReady());
}
