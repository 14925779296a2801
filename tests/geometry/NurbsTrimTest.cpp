// The trimming kit: knot checks, clamping by knot insertion, curve polylines
// within a tolerance, and the trimmed tessellation of a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/BSpline.h"
#include "geometry/NurbsTrim.h"

using namespace nurbstrim;

namespace {

// The point of a rational 2D curve ((x, y, w) triples) at t.
DomainPoint At(int p, const std::vector<float>& U, const std::vector<float>& P, float t) {
    // n is the last control point's index, with three floats per homogeneous point.
    const int n = int(P.size()) / 3 - 1;
    // BasisFunctions fills the p + 1 nonzero values N[0..p] for this span. The 16-entry buffer
    // therefore holds degrees up to 15.
    const int span = FindKnotSpan(n, p, t, U.data());
    float N[16];
    BasisFunctions(span, p, t, U.data(), N);
    // The homogeneous coordinates are summed first and then divided by the blended weight, which
    // projects the rational curve.
    float s[3] = {0, 0, 0};
    for (int r = 0; r <= p; ++r)
        for (int c = 0; c < 3; ++c) s[c] += N[r] * P[size_t(span - p + r) * 3 + c];
    return {s[0] / s[2], s[1] / s[2]};
}

// The rational quadratic full circle of radius r about (cx, cy), counter-clockwise.
void Circle(float cx, float cy, float r, std::vector<float>& U, std::vector<float>& P) {
    // h is the corner weight of the nine-point rational quadratic circle. Each point is stored
    // premultiplied by its weight.
    const float h = std::sqrt(0.5f);
    const float xy[9][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}, {-1, 1, h}, {-1, 0, 1},
                            {-1, -1, h}, {0, -1, 1}, {1, -1, h}, {1, 0, 1}};
    P.clear();
    for (const auto& q : xy) {
        P.push_back((cx + r * q[0]) * q[2]);
        P.push_back((cy + r * q[1]) * q[2]);
        P.push_back(q[2]);
    }
    // Each interior knot has multiplicity two, which splits the curve into four quarter arcs
    // joined at the knots.
    U = {0, 0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1, 1, 1};
}

}  // namespace

// The knot vector must hold n + p + 2 values. start and end report a first or last knot repeated p
// + 1 times, and they are checked only when the vector is accepted.
TEST(NurbsTrim, KnotChecks) {
    struct Case {
        const char* name;
        int n, p;
        std::vector<float> U;
        bool ok, start, end;
    } const cases[] = {
        {"clamped cubic", 3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, true, true, true},
        {"uniform", 3, 3, {0, 1, 2, 3, 4, 5, 6, 7}, true, false, false},
        {"decreasing", 3, 2, {0, 0, 0, 1, 0.5f, 2, 2}, false, false, false},
        {"interior multiplicity p + 1", 4, 2, {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1}, false, false, false},
        {"interior multiplicity p", 4, 2, {0, 0, 0, 0.5f, 0.5f, 1, 1, 1}, true, true, true},
        {"wrong length", 3, 3, {0, 0, 0, 0, 1, 1, 1}, false, false, false},
    };
    for (const Case& c : cases) {
        bool start = false, end = false;
        EXPECT_EQ(CheckKnots(c.n, c.p, c.U.data(), int(c.U.size()), start, end), c.ok) << c.name;
        if (c.ok) { EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end)) << c.name; }
    }
}

// Five control points on uniform knots, so the U length is 5 + p + 1. The valid domain runs from
// U[p] to U[n + 1].
TEST(NurbsTrim, ClampingKeepsTheCurveOverItsDomain) {
    const std::vector<float> U0 = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<float> P0 = {0, 0, 1, 1, 2, 2, 2, 0, 1, 3, 1, 1, 4, 3, 0.5f};
    for (int p : {2, 3}) {
        std::vector<float> U(U0.begin(), U0.begin() + 5 + p + 1), P = P0;
        const int n = 4;
        const float a = U[p], b = U[n + 1];
        std::vector<float> K = U, Q = P;
        // The last argument is the stride of three floats per point. The clamped vectors must pass
        // CheckKnots as clamped at both ends and must match the original curve at 21 samples
        // across the domain.
        ClampKnots(p, K, Q, 3);
        bool start = false, end = false;
        ASSERT_TRUE(CheckKnots(int(Q.size()) / 3 - 1, p, K.data(), int(K.size()), start, end)) << p;
        EXPECT_TRUE(start && end) << p;
        EXPECT_EQ(K.front(), a);
        EXPECT_EQ(K.back(), b);
        for (int k = 0; k <= 20; ++k) {
            const float t = a + (b - a) * float(k) / 20.0f;
            const DomainPoint x = At(p, U, P, t), y = At(p, K, Q, t);
            EXPECT_NEAR(x.u, y.u, 1e-4f) << p << " at " << t;
            EXPECT_NEAR(x.v, y.v, 1e-4f) << p << " at " << t;
        }
    }
}

TEST(NurbsTrim, CurvePolylineStaysWithinTolerance) {
    std::vector<float> U, P;
    // A circle of radius 0.25 centred at (0.5, 0.5) in the domain.
    Circle(0.5f, 0.5f, 0.25f, U, P);
    for (float tolerance : {1e-2f, 1e-4f}) {
        const Polygon line = CurvePolyline(2, U, P, tolerance);
        ASSERT_GE(line.size(), 8u);
        // Each vertex must lie on the circle. Each chord's midpoint may fall inside it by at most
        // the tolerance, plus a 1% margin.
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const float mu = 0.5f * (line[i].u + line[i + 1].u) - 0.5f;
            const float mv = 0.5f * (line[i].v + line[i + 1].v) - 0.5f;
            EXPECT_NEAR(std::hypot(line[i].u - 0.5f, line[i].v - 0.5f), 0.25f, 1e-5f);
            EXPECT_LE(0.25f - std::hypot(mu, mv), tolerance * 1.01f);
        }
        EXPECT_NEAR(line.front().u, line.back().u, 1e-6f);
        // The polyline closes on itself and runs counter-clockwise, so its signed area is
        // positive.
        EXPECT_GT(SignedArea(line), 0);
    }
    // Even a tolerance far too small to reach must keep the vertex count bounded.
    EXPECT_LE(CurvePolyline(2, U, P, 1e-9f).size(), 10000u);
}

// Every corner and vertex the trimmed tessellation hands out is the surface's
// own point and normal at its domain position: shared grid points and points
// on grid lines are evaluated once and reused, never mixed up.
TEST(NurbsTrim, TessellatedPointsLieOnTheSurface) {
    // A bicubic 5 x 5 surface with one interior knot at 0.4. Its weights cycle through 1, 1.1 and
    // 1.2, and each control point is stored premultiplied by its weight.
    Surface s;
    s.numU = s.numV = 5;
    s.p = s.q = 3;
    s.U = s.V = {0, 0, 0, 0, 0.4f, 1, 1, 1, 1};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const float w = 1 + 0.1f * float((i + j) % 3);  // rational, weighted points
            for (float c : {float(i), float(j), std::sin(float(i)) * std::cos(float(j)), 1.0f}) s.points.push_back(c * w);
            s.points.back() = w;
        }
    Polygon hole;
    for (int k = 0; k < 24; ++k) {
        // The negative angle traces the hole clockwise, the opposite of the counter-clockwise
        // circle above.
        const float a = -float(k) / 24 * 6.2831853f;
        hole.push_back({0.5f + 0.2f * std::cos(a), 0.45f + 0.2f * std::sin(a)});
    }
    double worst = 0;
    int quads = 0, triangles = 0;
    // Evaluates the surface at the reported domain position and keeps the largest point or normal
    // distance seen.
    auto check = [&](float u, float v, const Point3& point, const Point3& normal) {
        Point3 p, n;
        s.Evaluate(u, v, p, n);
        const Point3 dp = p - point, dn = n - normal;
        worst = std::max({worst, double(dp.Length()), double(dn.Length())});
    };
    TessellateTrimmed(
        s, 0.01f, {hole}, 7,
        [&](const Quad& q) {
            ++quads;
            // Quad corners come in the order (uLow, vLow), (uHigh, vLow), (uLow, vHigh), (uHigh,
            // vHigh).
            const float u[4] = {q.uLow, q.uHigh, q.uLow, q.uHigh}, v[4] = {q.vLow, q.vLow, q.vHigh, q.vHigh};
            for (int m = 0; m < 4; ++m) check(u[m], v[m], q.points[m], q.normals[m]);
        },
        [&](const Triangle& t) {
            ++triangles;
            for (int m = 0; m < 3; ++m) check(t.domain[m].v, t.domain[m].u, t.points[m], t.normals[m]);
        });
    // The hole has to cut through cells, so both whole quads and triangles must appear.
    EXPECT_GT(quads, 10);
    EXPECT_GT(triangles, 10);
    EXPECT_LT(worst, 1e-5);
}
