// The navigation panel in the program's window: made at start-up from the
// shipped pictures, drawn over the world, and a press on one of its buttons
// through the window system moves the camera.
#include <wx/uiaction.h>

#include <filesystem>

#include "WindowFixture.h"
#include "core/NavigationPanel.h"

using namespace windowtest;

namespace {

std::vector<int> FrontPixel(YView& view, int x, int y) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!view.device || !view.device->ReadFrontBuffer(rgba, w, h) || x < 0 || y < 0 || x >= w || y >= h) return {};
    const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST_F(WindowTest, NavigationPanelDrawsAndItsButtonMovesTheCamera) {
    // The shipped pictures, copied into the test's own data folder: the
    // program saves its session there when it closes.
    std::filesystem::copy(std::string(TOVEL_SOURCE_DIR) + "/data/panel", work / "panel");
    settings->SetInt("General", "panel", -1);  // the default: shown at start-up
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    frame->Raise();
    YView& b = *frame->View()->browser;
    ASSERT_TRUE(b.navigationPanel);
    NavigationPanel& panel = *b.navigationPanel;
    ASSERT_TRUE(Pump([&] { return b.frameCount > 0 && panel.device != nullptr; }));
    ASSERT_EQ(panel.tooSmall, 0);
    const int left = panel.placement.left, top = panel.placement.top;
    const std::vector<int> back{58, 68, 88};
    EXPECT_TRUE(Pump([&] { return FrontPixel(b, left + 60, top + 20) == back; }))
        << "the panel's background over the red box";
    EXPECT_TRUE(Pump([&] { return FrontPixel(b, left + 60, top - 10) == std::vector<int>({255, 0, 0}); }))
        << "the world above it";

    // A click on the button at (158, 12) raises the camera.
    const float y0 = b.camera->eye.y;
    wxUIActionSimulator simulator;
    const wxPoint at = frame->Canvas()->ClientToScreen(frame->Canvas()->FromPhys(wxPoint(left + 160, top + 14)));
    simulator.MouseMove(at);
    Pump([] { return false; }, 200);
    EXPECT_TRUE(Pump([&] { return panel.state == 37; })) << "the pointer over the button highlights it";
    simulator.MouseDown();
    Pump([] { return false; }, 100);
    simulator.MouseUp();
    EXPECT_TRUE(Pump([&] { return b.camera->eye.y > y0; })) << "the camera rose";
}
