#include "app/DFloatSlider.h"

#include <gtest/gtest.h>

namespace {

TEST(DFloatSlider, PositionsMapOntoTheFloatRange) {
    EXPECT_EQ(FloatSliderPosition(0, -2, 2), 500);
    EXPECT_FLOAT_EQ(FloatSliderValue(250, -2, 2), -1.0f);
    EXPECT_EQ(FloatSliderPosition(3.3333f, 0, 10), 333);  // truncated
    EXPECT_FLOAT_EQ(FloatSliderValue(333, 0, 10), 3.33f);
    // Outside the range the trackbar stands at its end.
    EXPECT_EQ(FloatSliderPosition(12, 0, 10), 1000);
    EXPECT_EQ(FloatSliderPosition(-1, 0, 10), 0);
    // An empty range has only position 0.
    EXPECT_EQ(FloatSliderPosition(5, 3, 3), 0);
}

}  // namespace
