// Clearing, presenting and reading back frames on the GL back end.
#include <gtest/gtest.h>

#include "render/DeviceHarness.h"

namespace {

TEST(YD3DeviceFrame, NewDeviceReadsBackBlackAtClientSize) {
    DeviceHarness h;
    ASSERT_TRUE(h.Open()) << h.device.GetErrorText();
    std::string why;
    EXPECT_TRUE(h.FrameIs(0, 0, 0, 200, 150, &why)) << why;
}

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
    const D3DRECT strip{0, 0, 200, 10};
    ASSERT_TRUE(h.device.SetClearRects(1, &strip, 0));
    ASSERT_TRUE(h.device.ClearBackBuffer(0));
    ASSERT_TRUE(h.device.ShowBackBuffer(0));
    std::vector<uint8_t> rgba;
    int w = 0, ht = 0;
    ASSERT_TRUE(h.device.ReadFrontBuffer(rgba, w, ht));
    ASSERT_EQ(w * ht * 4, static_cast<int>(rgba.size()));
    for (int y : {0, 9, 10, 149}) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + 100) * 4];
        const bool coloured = y < 10;
        EXPECT_EQ(p[0], coloured ? 250 : 0) << "row " << y;
        EXPECT_EQ(p[1], coloured ? 10 : 0) << "row " << y;
    }
}

}  // namespace
