// The script library's generator, noise, shaping curves and spline.
#include <gtest/gtest.h>

#include <cmath>

#include "script/ScriptExpressions.h"
#include "base/Noise.h"

namespace {

// Seed 1 yields 41, 18467 and 6334 in order, and reseeding starts over at 41; ten thousand further
// draws must stay within 0 to kScriptRandomMax.
TEST(ScriptRandom, FifteenBitSequenceFromTheSeed) {
    scriptSeedRandom(1);
    EXPECT_EQ(scriptRandom(), 41);
    EXPECT_EQ(scriptRandom(), 18467);
    EXPECT_EQ(scriptRandom(), 6334);
    scriptSeedRandom(1);
    EXPECT_EQ(scriptRandom(), 41);
    for (int i = 0; i < 10000; ++i) {
        const int32_t r = scriptRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kScriptRandomMax);
    }
}

// scriptForgetGaussian drops any value left from earlier calls, so the first result comes from a
// fresh draw and the second is its partner from that same draw.
TEST(ScriptRandom, GaussianPairsComeFromOneDraw) {
    scriptForgetGaussian();
    scriptSeedRandom(7);
    const double first = scriptRandomGaussian();
    const double second = scriptRandomGaussian();
    // Redo the polar method from the same draws.
    scriptSeedRandom(7);
    double u, v, s;
    // Each r maps to 2r/32767 - 1, so 0 gives -1 and 32767 gives 1; a pair with s >= 1 is drawn
    // again, and the accepted pair is scaled by sqrt(-2 ln s / s).
    do {
        u = 2.0 * scriptRandom() / 32767.0 - 1.0;
        v = 2.0 * scriptRandom() / 32767.0 - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    EXPECT_DOUBLE_EQ(first, f * u);
    EXPECT_DOUBLE_EQ(second, f * v);
}

TEST(ScriptNoise, LatticePointsAndTurbulenceOctaves) {
    // Noise is zero at integer lattice points in one and three dimensions.
    for (float x : {0.0f, 1.0f, -3.0f, 17.0f}) EXPECT_EQ(noise1(x), 0.0f) << x;
    EXPECT_EQ(noise3(1, 2, 3), 0.0f);
    const NoisePoint p{0.3f, 0.7f, 0.2f};
    EXPECT_EQ(turbulence(p, 0.5f), 0.0f);
    // With a cutoff of 4 the octaves at frequencies 1, 2 and 4 add up as |noise3(p·f)| / f; with
    // 0.5 none is summed, and an infinite cutoff also gives 0.
    const float expected = std::fabs(noise3(1.2f, 2.8f, 0.8f)) / 4 + std::fabs(noise3(0.6f, 1.4f, 0.4f)) / 2 +
                           std::fabs(noise3(0.3f, 0.7f, 0.2f));
    EXPECT_FLOAT_EQ(turbulence(p, 4.0f), expected);
    EXPECT_EQ(turbulence(p, INFINITY), 0.0f);
    EXPECT_LE(std::fabs(noise2(0.5f, 0.5f)), 1.0f);
    // Dimension 0 gives 0, and dimension 2 uses only x and y.
    EXPECT_EQ(noiseOfDimension(p, 0), 0.0f);
    EXPECT_EQ(noiseOfDimension(p, 2), noise2(p.x, p.y));
}

TEST(ScriptNoise, FractalsStopAtTheTableEnd) {
    const NoisePoint p{0.3f, 0.7f, 0.2f};
    // Octave counts far beyond normal use, some with fractions, must still give finite values,
    // while a single octave of fBm is plain noise3 at p.
    EXPECT_TRUE(std::isfinite(fBm(p, 0.5f, 2.0f, 40.5f)));
    EXPECT_TRUE(std::isfinite(multifractal(p, 0.5f, 2.0f, 64.25f, 0)));
    EXPECT_TRUE(std::isfinite(heteroTerrain(p, 0.5f, 2.0f, 33.5f, 0.1f)));
    EXPECT_TRUE(std::isfinite(hybridMultifractal(p, 0.25f, 2.0f, 50.5f, 0.7f, 1.0f)));
    EXPECT_TRUE(std::isfinite(ridgedMultifractal(p, 0.25f, 2.0f, 50.0f, 1.0f, 2.0f)));
    EXPECT_TRUE(std::isfinite(fractalTurbulence(100, p, 0.5f, 2.0f)));
    EXPECT_FLOAT_EQ(fBm(p, 0.5f, 2.0f, 1.0f), noise3At(p));
}

TEST(ScriptNoise, ShapingCurves) {
    // smoothstep gives 0 at its lower edge, 1 at its upper edge and 0.5 halfway; gain snaps inputs
    // within 0.0005 of either end to exactly 0 or 1 for each g tried, bias sends 0.5 to its
    // parameter, and easeCurve keeps 1 and 0.5.
    EXPECT_EQ(smoothstep(1, 1, 2), 0.0f);
    EXPECT_EQ(smoothstep(2, 1, 2), 1.0f);
    EXPECT_FLOAT_EQ(smoothstep(1.5f, 1, 2), 0.5f);
    for (float g : {0.1f, 0.5f, 0.9f}) {
        EXPECT_EQ(gain(0.0005f, g), 0.0f);
        EXPECT_EQ(gain(0.9995f, g), 1.0f);
    }
    EXPECT_FLOAT_EQ(gain(0.5f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(bias(0.5f, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(easeCurve(1.0f, 0.25f, 0.75f), 1.0f);
    EXPECT_FLOAT_EQ(easeCurve(0.5f, 0.25f, 0.75f), 0.5f);
}

TEST(ScriptNoise, SplineThroughKnots) {
    const float knots[] = {1, 2, 4, 8};
    // With the knots {1,2,4,8}, t = 0 gives the second knot, 2, and t = 1 the third, 4, and t
    // below 0 clamps to the t = 0 value; five knots 0..4 give the middle 2 at t = 0.5.
    EXPECT_FLOAT_EQ(spline(0, 4, knots), 2);
    EXPECT_FLOAT_EQ(spline(1, 4, knots), 4);
    EXPECT_FLOAT_EQ(spline(-5, 4, knots), 2);
    const float five[] = {0, 1, 2, 3, 4};
    EXPECT_FLOAT_EQ(spline(0.5f, 5, five), 2);
    // Fewer than four knots returns 0 and writes a message to stderr, captured here so its text
    // can be checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(spline(0.5f, 3, knots), 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Spline has too few knots.\n");
}

}  // namespace
