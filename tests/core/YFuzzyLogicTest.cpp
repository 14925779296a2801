/*
 * Checks the fuzzy controller that turns a measured frame rate into a change of rendering budget.
 * Initialize clamps the target rate into 10 to 80 and builds three rules, whose middle ("ok") set
 * peaks at the target. Evaluate then gives a crisp change, and each set is a triangle whose area
 * and centroid follow its firing degree.
 */
#include "core/YFuzzyLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(YFuzzyLogic, InitializeClampsTheTarget) {
    const struct {
        float target, inUse;
    } cases[] = {{5, 10}, {100, 80}, {std::numeric_limits<float>::quiet_NaN(), 10}, {10, 10}, {80, 80}, {33, 33}};
    for (const auto& c : cases) {
        YFuzzyLogic fuzzy;
        EXPECT_FLOAT_EQ(fuzzy.Initialize(c.target), c.inUse) << c.target;
        ASSERT_NE(fuzzy.GetRuleBase(), nullptr);
        EXPECT_EQ(fuzzy.GetRuleBase()->rules.size(), 3u);
        EXPECT_FLOAT_EQ(fuzzy.GetRuleBase()->rules[1].input->b, c.inUse) << "ok peaks at the target";
    }
}

// The crisp outputs around the default target of 20 frames per second, with the
// triangle-third constants 0.333 and 0.666 (so an exact hit is not quite 0).
TEST(YFuzzyLogic, EvaluateAroundTheDefaultTarget) {
    const struct {
        double fps, change, tolerance;
    } cases[] = {
        {20, -0.00025, 1e-6}, {0, -1.0002, 1e-3}, {10, -0.470, 1e-3}, {30, 0.238, 1e-3},
        {40, 1.0, 1e-3},      {149, 1.0, 1e-3},   {150, 0, 0},        {1000, 0, 0},
        {-30, 0, 0},
    };
    YFuzzyLogic fuzzy;
    for (const auto& c : cases) EXPECT_NEAR(fuzzy.Evaluate(c.fps), c.change, c.tolerance) << c.fps;
    // Around the target only "ok" fires: the budget moves by ten-thousandths.
    for (double fps = 18; fps <= 22; fps += 0.5) EXPECT_LT(std::fabs(fuzzy.Evaluate(fps)), 1e-3) << fps;
}

TEST(YFuzzyLogic, SetsAreTrianglesTruncatedByTheirDegree) {
    // A triangle with base 1 and height 1 has area 0.5.
    YFuzzySet set(-0.5f, 0, 0.5f);
    EXPECT_FLOAT_EQ(set.Area(), 0.5f);
    const struct {
        float x, membership;
    } memberships[] = {{-0.5f, 0}, {-0.25f, 0.5f}, {0, 1}, {0.25f, 0.5f}, {0.5f, 0}, {2, 0}};
    for (const auto& m : memberships) EXPECT_FLOAT_EQ(set.Membership(m.x), m.membership) << m.x;
    set.degree = 0.5f;
    set.Centroid();
    // Cutting at degree 0.5 removes a top triangle of base 0.5 and height 0.5, which has area
    // 0.125. That leaves 0.5 - 0.125 = 0.375.
    EXPECT_FLOAT_EQ(set.area, 0.375f) << "a trapezoid of half height";
    set.degree = 0;
    // A set that does not fire has zero area and a centroid of 0, not a division by zero.
    EXPECT_FLOAT_EQ(set.Centroid(), 0);
    EXPECT_FLOAT_EQ(set.area, 0);
}
