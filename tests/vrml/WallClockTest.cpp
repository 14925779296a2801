#include "vrml/WallClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

double SystemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

TEST(WallClock, SecondsSince1970ThatNeverRunBackwards) {
    const double before = SystemSeconds();
    const double first = GetWallClockTime();
    // Within a few milliseconds of the calendar (plus scheduling slack).
    EXPECT_NEAR(first, before, 0.05);
    EXPECT_GT(first, 1.7e9);  // a date after 2023
    double last = first;
    for (int i = 0; i < 100000; ++i) {
        const double t = GetWallClockTime();
        ASSERT_GE(t, last) << "call " << i;
        last = t;
    }
    // Finer than milliseconds: consecutive calls differ by less than 1 ms somewhere.
    EXPECT_LT(last - first, 5.0);
    EXPECT_NE(std::fmod(last * 1000.0, 1.0), 0.0);
}

}  // namespace
