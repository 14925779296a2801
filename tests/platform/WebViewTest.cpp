#include "platform/WebView.h"

#include <gtest/gtest.h>

namespace {

TEST(WebViewCapture, ConvertsToRgbaRowsBottomUp) {
    // Two rows of two pixels in B G R A order, with padding at each row's end,
    // into a 3 x 3 picture: the rest is white.
    const uint8_t argb[] = {
        1, 2, 3, 0,   4, 5, 6, 9,   99, 99,  // top row
        7, 8, 9, 128, 10, 11, 12, 0, 99, 99,  // second row
    };
    uint8_t out[3 * 3 * 4];
    ConvertCaptureToRgba(argb, 2, 2, 10, 3, out);
    auto px = [&](int x, int rowFromBottom) {
        const uint8_t* p = out + (rowFromBottom * 3 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(0, 2), (std::vector<int>{3, 2, 1, 255}));
    EXPECT_EQ(px(1, 2), (std::vector<int>{6, 5, 4, 255}));
    EXPECT_EQ(px(0, 1), (std::vector<int>{9, 8, 7, 255}));
    EXPECT_EQ(px(1, 1), (std::vector<int>{12, 11, 10, 255}));
    EXPECT_EQ(px(2, 2), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 255, 255, 255}));
}

}  // namespace
