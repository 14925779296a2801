// The B-spline utilities: span search (also on knots that decrease), basis
// values, curve points and the cubic fit with knot removal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/BSpline.h"

namespace {

// Knots of a single cubic Bézier span: degree 3 with last control index n = 3, clamped at 0 and 1,
// so the only non-empty span starts at index 3 and every parameter in [0, 1] must land there.
const float kBezier[] = {0, 0, 0, 0, 1, 1, 1, 1};

// FindKnotSpan(n, p, u, U) gives the index of the span holding u. In the uniform vector, u = 1
// sits on U[3] and takes span 3, and 2.5 lies in [U[4], U[5]) = [2, 3). Values past either end
// clamp, to n = 4 above and p = 2 below.
TEST(BSpline, FindKnotSpanCases) {
    // n is the last control point index, so five points, and the vector holds n + p + 2 = 8 knots.
    const float uniform[] = {0, 0, 0, 1, 2, 3, 3, 3};  // n = 4, p = 2
    // 1 followed by 0.5 is not a valid knot vector; for it the test only asks that the answer
    // stays in the span range.
    const float decreasing[] = {0, 0, 0, 1, 0.5f, 2, 2};  // n = 3, p = 2
    struct Case {
        const char* name;
        int n, p;
        float u;
        const float* U;
        int span;
    } const cases[] = {
        {"bezier start", 3, 3, 0.0f, kBezier, 3},
        {"bezier middle", 3, 3, 0.5f, kBezier, 3},
        {"bezier end", 3, 3, 1.0f, kBezier, 3},
        {"interior knot", 4, 2, 1.0f, uniform, 3},
        {"last span", 4, 2, 2.5f, uniform, 4},
        {"beyond the end", 4, 2, 7.0f, uniform, 4},
        {"below the domain", 4, 2, -1.0f, uniform, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(FindKnotSpan(c.n, c.p, c.u, c.U), c.span) << c.name;
    // Decreasing knots end the search inside the span range.
    for (float u : {0.25f, 0.75f, 1.5f}) {
        const int span = FindKnotSpan(3, 2, u, decreasing);
        EXPECT_GE(span, 2) << u;
        // The bounds 2 and 3 are p and n.
        EXPECT_LE(span, 3) << u;
    }
}

TEST(BSpline, BasisValuesSumToOneAndCurveEndsAtItsEndPoints) {
    // Seven control points (n = 6) of degree 3 need 11 knots; 0.3 appears twice, and u = 0.3
    // itself is among the samples.
    const float U[] = {0, 0, 0, 0, 0.3f, 0.3f, 0.7f, 1, 1, 1, 1};  // n = 6, p = 3
    for (float u : {0.0f, 0.1f, 0.3f, 0.5f, 0.99f}) {
        float N[16];
        // N receives the p + 1 = 4 basis values that are non-zero on the span; the array is larger
        // than needed.
        BasisFunctions(FindKnotSpan(6, 3, u, U), 3, u, U, N);
        float sum = 0;
        for (int i = 0; i <= 3; ++i) {
            // Basis values are never negative; the slack only absorbs rounding.
            EXPECT_GE(N[i], -1e-6f);
            sum += N[i];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << u;
    }
    // The points are given weighted: the last one, (6, 0, 2) with weight 2, divides to (3, 0, 1),
    // which is where the clamped curve ends at u = 1.
    const float points[] = {0, 0, 0, 1, 2, 0, 2, 2, 0, 6, 0, 2};  // weighted
    const float weights[] = {1, 1, 1, 2};
    float out[3];
    CurvePoint(3, 3, kBezier, points, weights, 1.0f, out);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    // With no weights the curve is polynomial and starts at its first point.
    CurvePoint(3, 3, kBezier, points, nullptr, 0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    const float points2[] = {0, 0, 1, 1, 2, 0};
    const float U2[] = {0, 0, 0, 1, 1, 1};
    float p2[2];
    // Quadratic Bézier at t = 0.5 has basis values 0.25, 0.5 and 0.25: x = 0.5·1 + 0.25·2 = 1, y =
    // 0.5·1 = 0.5.
    CurvePoint2D(2, 2, U2, points2, nullptr, 0.5f, p2);
    EXPECT_FLOAT_EQ(p2[0], 1.0f);
    EXPECT_FLOAT_EQ(p2[1], 0.5f);
}

// The fitted curve evaluated at the parameters of the keys.
void ExpectThroughPoints(const std::vector<float>& keys, const std::vector<float>& pts, int count,
                         const std::vector<float>& U, const std::vector<float>& P, float tolerance) {
    const int n = int(keys.size()) - 1;
    for (int k = 0; k <= n; ++k) {
        // Maps the keys onto [0, 1]; for keys 2 to 5, key 3 lands at t = 1/3.
        const float t = (keys[k] - keys[0]) / (keys[n] - keys[0]);
        float out[3];
        // count - 1 is the last control point index; the fit is always cubic here.
        CurvePoint(count - 1, 3, U.data(), P.data(), nullptr, t, out);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(out[d], pts[3 * k + d], tolerance) << "key " << k;
    }
}

TEST(BSpline, InterpolateCubicCurve) {
    {
        // Four keys give exactly one cubic segment, so no interior knot exists to remove and the
        // knots are clamped Bézier ones.
        const std::vector<float> keys{0, 0.3f, 0.6f, 1}, pts{0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 0, 0};
        int count = 0, order = 0;
        std::vector<float> U, P;
        ASSERT_TRUE(InterpolateCubicCurve(4, keys.data(), pts.data(), 0.1f, count, order, U, P));
        EXPECT_EQ(order, 4);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(U, (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
        ExpectThroughPoints(keys, pts, count, U, P, 1e-4f);
    }
    // Keys that do not start at 0 are shifted to it before they are divided.
    {
        const std::vector<float> keys{2, 2.5f, 3, 3.5f, 4, 4.5f, 5};
        std::vector<float> pts;
        for (float k : keys) pts.insert(pts.end(), {k, k * k, 0});
        int count = 0, order = 0;
        std::vector<float> U, P;
        ASSERT_TRUE(InterpolateCubicCurve(7, keys.data(), pts.data(), 0.0f, count, order, U, P));
        EXPECT_EQ(count, 7) << "tolerance 0 removes nothing";
        // Eleven knots equal count 7 plus order 4.
        EXPECT_EQ(U.size(), 11u);
        ExpectThroughPoints(keys, pts, count, U, P, 1e-3f);
        // Points on a line: the removable knot goes within a tolerance.
        std::vector<float> line;
        for (float k : keys) line.insert(line.end(), {k, 2 * k, 0});
        // On a straight line one interior knot is removable within 0.01, leaving six control
        // points and ten knots.
        ASSERT_TRUE(InterpolateCubicCurve(7, keys.data(), line.data(), 0.01f, count, order, U, P));
        EXPECT_EQ(count, 6);
        EXPECT_EQ(U.size(), 10u);
        ExpectThroughPoints(keys, line, count, U, P, 0.02f);
    }
    // Two equal parameters make the system singular: no fit.
    {
        const std::vector<float> keys{0, 0.5f, 0.5f, 1}, pts{0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
        // Starting at -1 shows that a failed fit leaves count untouched.
        int count = -1, order = -1;
        std::vector<float> U, P;
        EXPECT_FALSE(InterpolateCubicCurve(4, keys.data(), pts.data(), 0.0f, count, order, U, P));
        EXPECT_EQ(count, -1);
        // The first three keys still contain the repeated 0.5, and that call fails too.
        EXPECT_FALSE(InterpolateCubicCurve(3, keys.data(), pts.data(), 0.0f, count, order, U, P));
    }
}

}  // namespace
