/*
 * Covers the navigation panel's logic and its drawing. Drag vectors become direction flags, and
 * the mode together with the direction picks a picture state, which triggers a redraw only when it
 * changes. Layout centres the panel just above the bottom of the window or refuses a window that
 * is too small. TrackPointer hit-tests the pad and buttons and updates state and hot. The last two
 * tests load the pictures onto an offscreen Browser from BrowserFixture and read back front-buffer
 * pixels after each frame and each pointer change.
 */
#include "core/NavigationPanel.h"

#include <gtest/gtest.h>

#include "core/BrowserFixture.h"

namespace {

// A 250 x 50 panel with a 48 x 48 pad at (88, 0) and 16 x 16 buttons.
NavigationPanelSizes Sizes() {
    NavigationPanelSizes s;
    s.panel = {250, 50};
    s.pad = {48, 48};
    for (POINT& b : s.buttons) b = {16, 16};
    return s;
}

TEST(NavigationPanel, DragDirectionsCoverSixtyAndThirtyDegrees) {
    // Screen y grows downwards. Up or down alone covers 60 to 90 degrees from the horizontal, the
    // boundary included, and diagonals start at exactly 30 degrees. So (1, -0.577) gives up and
    // right, (-1, 5) at about 79 degrees gives only down, and a zero vector gives no flags.
    struct Case {
        float dx, dy;
        int flags;
    } cases[] = {
        {1, 0, NavigationPanel::kRight},
        {0, 1, NavigationPanel::kDown},
        {0, -1, NavigationPanel::kUp},
        {0, 0, 0},
        {1, -1.732f, NavigationPanel::kUp},                           // exactly 60 degrees up
        {1, -0.577f, NavigationPanel::kUp | NavigationPanel::kRight},  // exactly 30 degrees up
        {1, 1, NavigationPanel::kDown | NavigationPanel::kRight},
        {-1, 0, NavigationPanel::kLeft},
        {-1, -1, NavigationPanel::kUp | NavigationPanel::kLeft},
        {-1, 5, NavigationPanel::kDown},
    };
    for (const Case& c : cases) {
        NavigationPanel panel(Sizes());
        panel.SetDirection(c.dx, c.dy);
        EXPECT_EQ(panel.directionFlags, c.flags) << c.dx << " " << c.dy;
    }
}

TEST(NavigationPanel, StateFollowsModeAndDirection) {
    NavigationPanel panel(Sizes());
    int redraws = 0;
    panel.onRedraw = [&] { ++redraws; };
    panel.SetDirection(1, 0);
    EXPECT_EQ(panel.state, 4);  // mode 0: right is slot 4
    panel.SetMode(5);           // a new mode forgets the direction
    EXPECT_EQ(panel.directionFlags, 0);
    EXPECT_EQ(panel.state, 28);
    panel.SetDirection(1, -1);  // up-right: slot 2 gives state 21
    EXPECT_EQ(panel.state, 21);
    panel.SetMode(1);
    EXPECT_EQ(panel.state, -1);  // no direction in modes 0 and 1: only the background
    for (int mode : {2, 7, 9}) {
        panel.SetMode(mode);
        // Modes 2, 7 and 9 show the same picture state, 18, with no direction.
        EXPECT_EQ(panel.state, 18);
    }
    panel.SetMode(4);
    EXPECT_EQ(panel.state, 17);
    panel.SetMode(10);
    EXPECT_EQ(panel.state, 19);
    // onRedraw fires only when the state changes. Mode 6 gives state 19, the same as mode 10.
    const int before = redraws;
    panel.SetMode(6);  // the same state: no redraw
    EXPECT_EQ(redraws, before);
}

TEST(NavigationPanel, LayoutCentresAtTheBottomOrRefusesASmallWindow) {
    NavigationPanel panel(Sizes());
    // For a width of 640 and a panel width of 250, left = 320 - 125 = 195. top = 480 - 50 - 3 =
    // 427, leaving a 3-pixel gap above the bottom edge. A return of 0 means the panel is placed.
    EXPECT_EQ(panel.Layout(640, 480), 0);
    EXPECT_EQ(panel.placement.left, 320 - 125);
    EXPECT_EQ(panel.placement.top, 480 - 50 - 3);
    EXPECT_EQ(panel.placement.right, 320 + 125);
    EXPECT_EQ(panel.placement.bottom, 477);
    // A height of 90 or a width of 200 is refused with 1 and sets tooSmall.
    EXPECT_EQ(panel.Layout(640, 90), 1);
    EXPECT_EQ(panel.tooSmall, 1);
    EXPECT_EQ(panel.Layout(200, 480), 1);
}

TEST(NavigationPanel, PointerOverPadAndButtons) {
    NavigationPanel panel(Sizes());
    panel.Layout(640, 480);
    const POINT c = panel.GetPadCentre();
    EXPECT_EQ(panel.TrackPointer(c.x, c.y - 10, 1), 0);  // straight above: up
    EXPECT_EQ(panel.state, 0);
    EXPECT_EQ(panel.TrackPointer(c.x, c.y + 10, 1), 4);  // on the centre line, taken as right of it: down
    EXPECT_EQ(panel.TrackPointer(c.x - 10, c.y + 10, 1), 5);
    const int left = panel.placement.left, top = panel.placement.top;
    // With kind 3 over the button at offset (160, 14), TrackPointer returns its index, 9, and
    // marks the panel hot.
    EXPECT_EQ(panel.TrackPointer(left + 160, top + 14, 3), 9);
    EXPECT_EQ(panel.state, 38);  // pressed picture
    EXPECT_EQ(panel.hot, 1);
    // Kind 2 drops a button that is not the one shown.
    EXPECT_EQ(panel.TrackPointer(left + 190, top + 14, 2), -1);
    EXPECT_EQ(panel.state, -1);
    // A corner point outside the pad and the buttons returns -1 and clears hot.
    EXPECT_EQ(panel.TrackPointer(left + 1, top + 1, 1), -1);
    EXPECT_EQ(panel.hot, 0);
    panel.Disable();
    // After Disable, even the pad no longer responds.
    EXPECT_EQ(panel.TrackPointer(c.x, c.y - 10, 1), -1);
    const POINT corner = panel.GetLastButtonCorner();
    EXPECT_EQ(corner.x, left + 226);
    EXPECT_EQ(corner.y, top + 15);
}

TEST(NavigationPanel, CollapsedPanelHitsOnlyItsOneButton) {
    NavigationPanel panel(Sizes());
    panel.Layout(640, 480);
    const int left = panel.placement.left, top = panel.placement.top;
    EXPECT_EQ(panel.HitTest(left + 1, top + 1), 1);
    panel.Collapse();
    // Once collapsed, the corner no longer hits; only the single button around (64, 30) does, and
    // InPad still tests the pad's rectangle.
    EXPECT_EQ(panel.HitTest(left + 1, top + 1), 0);
    EXPECT_EQ(panel.HitTest(left + 64, top + 30), 1);
    EXPECT_EQ(panel.InPad(left + 90, top + 2), 1);
}

// The shipped pictures over a world on an offscreen device: pure blue is
// clear, the background and the shown state's picture are copied onto the
// back buffer every frame, and a state change under the pointer is drawn at
// once onto the front surface.
TEST(NavigationPanel, DrawsItsPicturesOverTheWorld) {
    using browsertest::Browser;
    Browser b(MachineProfile::Mesa(), 320, 240);
    ASSERT_EQ(b.Start(), 0) << b.error;
    // The Info node named BackgroundColor sets the clear colour: 0.2, 0.4 and 0.6 times 255 read
    // back as 51, 102 and 153, the world colour checked below.
    WriteFile(b.files / "w.wrl", std::string(browsertest::kRedBox) +
                                                  "DEF BackgroundColor Info { string \"0.2 0.4 0.6\" }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    b.view->navigationPanel = std::make_unique<NavigationPanel>(std::string(TOVEL_SOURCE_DIR) + "/data/panel");
    NavigationPanel& panel = *b.view->navigationPanel;
    // The background picture is 256 wide, and the layout in a 320 x 240 window depends on that
    // width.
    ASSERT_EQ(panel.panelSize.right, 256);
    ASSERT_EQ(panel.Layout(320, 240), 0);
    b.view->Redraw();
    const int left = panel.placement.left, top = panel.placement.top;
    // These are the exact colours of the shipped pictures at the probed points. The background
    // picture shows the idle button, and hot and pressed come from the state pictures.
    const std::vector<int> world = {51, 102, 153}, back = {58, 68, 88}, idle = {78, 90, 114}, hot = {96, 120, 168},
                           pressed = {36, 44, 62};
    EXPECT_EQ(b.Pixel(left + 2, top + 2), world) << "the key colour leaves the world visible";
    EXPECT_EQ(b.Pixel(left + 60, top + 20), back);
    EXPECT_EQ(b.Pixel(left + 160, top + 15), idle) << "the button at (158, 12) as the background shows it";
    EXPECT_EQ(b.Pixel(160, 120), std::vector<int>({255, 0, 0})) << "the world above the panel";

    // Kind 1 over button 9 draws the hot picture onto the front buffer without waiting for a
    // Redraw.
    EXPECT_EQ(panel.TrackPointer(left + 160, top + 15, 1), 9);
    EXPECT_EQ(b.Pixel(left + 160, top + 15), hot) << "drawn at once onto the front surface";
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(left + 160, top + 15), hot) << "and by every frame";
    EXPECT_EQ(panel.TrackPointer(left + 160, top + 15, 3), 9);
    EXPECT_EQ(b.Pixel(left + 160, top + 15), pressed);

    panel.Collapse();
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(left + 60, top + 20), world) << "collapsed: no background";
    EXPECT_EQ(b.Pixel(left + 65, top + 31), hot) << "only the button at (63, 29)";

    panel.Expand();
    // Expand restores the full panel, but a 100 x 60 window is refused, so the next frame draws no
    // panel at all.
    EXPECT_EQ(panel.Layout(100, 60), 1);
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(left + 60, top + 20), world) << "too small: the frame leaves the panel out";
}

TEST(NavigationPanel, MissingPicturesDisablePointerTracking) {
    using browsertest::Browser;
    Browser b(MachineProfile::Mesa(), 320, 240);
    ASSERT_EQ(b.Start(), 0) << b.error;
    b.view->navigationPanel = std::make_unique<NavigationPanel>(b.files / "nothing-here");
    NavigationPanel& panel = *b.view->navigationPanel;
    // With no pictures in the folder, CreateSurfaces returns 1 and disables the panel, and Draw
    // onto the back buffer also returns 1.
    EXPECT_EQ(panel.CreateSurfaces(b.view->device.get()), 1);
    EXPECT_EQ(panel.enabled, 0);
    EXPECT_EQ(panel.Draw(b.view->device->lpBackBuffer), 1);
    b.view->Redraw();  // draws nothing more and does not fail
}

}  // namespace
