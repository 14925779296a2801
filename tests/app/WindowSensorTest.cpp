// Sensors in the program's window, driven by real pointer events: a click on a
// box starts the animation its TouchSensor is routed to.
#include <wx/uiaction.h>

#include "WindowFixture.h"

using namespace windowtest;

namespace {

// Where the red pixels of the frame last presented lie: their number and
// their centre, in the picture's pixels from the top left.
struct RedSpot {
    int count = 0;
    double x = 0, y = 0;
};

RedSpot RedSpotOf(YView& view) {
    RedSpot spot;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!view.device || !view.device->ReadFrontBuffer(rgba, w, h)) return spot;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (IsRed(&rgba[(size_t(y) * size_t(w) + size_t(x)) * 4])) {
                ++spot.count;
                spot.x += x;
                spot.y += y;
            }
    if (spot.count) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

}  // namespace

// The world's TimeSensor has the stop time 2, before any start time a click
// gives it: that stop time is ignored, so a click on the box starts the
// sensor and the box rises in the picture within a few seconds.
TEST_F(WindowTest, AClickOnTheBoxStartsItsAnimation) {
    WriteWorld("world.wrl", ReadFile(std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/touch-starts-animation.wrl"));
    Start();
    frame->Raise();
    YView& b = *frame->View()->browser;
    RedSpot before;
    ASSERT_TRUE(Pump([&] { return (before = RedSpotOf(b)).count > 100; })) << Console();
    // Nothing moves before the click.
    Pump([] { return false; }, 300);
    EXPECT_NEAR(RedSpotOf(b).y, before.y, 1.0);

    wxUIActionSimulator simulator;
    wxWindow* canvas = frame->Canvas();
    const wxPoint at = canvas->ClientToScreen(canvas->FromPhys(wxPoint(int(before.x), int(before.y))));
    simulator.MouseMove(at);
    Pump([] { return false; }, 200);
    simulator.MouseDown();
    Pump([] { return false; }, 100);
    simulator.MouseUp();
    double highest = before.y;
    EXPECT_TRUE(Pump(
        [&] {
            const RedSpot now = RedSpotOf(b);
            if (now.count > 100) highest = std::min(highest, now.y);
            return highest < before.y - 10;
        },
        5000))
        << "the box's centre stayed at " << before.y << ", highest " << highest;
}
