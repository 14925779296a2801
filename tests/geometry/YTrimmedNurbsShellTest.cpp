// The trimmed NURBS shell: mapping of contours onto the normalised domain,
// holes by orientation, curves as trims, failures that keep the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/YNurbsShell.h"
#include "geometry/YTrimmedNurbsShell.h"
#include "vrml/YvNodeRef.h"

namespace {

// A flat order-2 patch over [-2, 2]^2 at z = 0 with the given knots.
YvRef<YNurbsShell> FlatPatch(const std::vector<float>& knots = {0, 0, 10, 10}) {
    const Point3 net[4] = {{-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, {2, 2, 0}};
    YvRef<YNurbsShell> s(new YNurbsShell());
    s->SetSurface(2, 2, 2, 2, net, 0, nullptr, knots.data(), knots.data(), 0, 0);
    return s;
}

double MeshArea(YShell& shell) {
    double area = 0;
    const int32_t* f = shell.faces.data;
    for (int k = 0; k + 3 < shell.faces.count; k += 4) {
        const Point3 a = shell.vertices.data[f[k + 1]], b = shell.vertices.data[f[k + 2]], c = shell.vertices.data[f[k + 3]];
        const Point3 e = b - a, g = c - a;
        area += 0.5 * std::fabs(double(e.x) * g.y - double(e.y) * g.x);
    }
    return area;
}

// Every face's (u, v) centroid lies outside the square [lo, hi]^2.
bool NoFaceInside(YShell& shell, float lo, float hi) {
    const int32_t* f = shell.faces.data;
    for (int k = 0; k + 3 < shell.faces.count; k += 4) {
        Point3 c{0, 0, 0};
        for (int m = 1; m <= 3; ++m) c = c + shell.vertexParameters.data[f[k + m]] * (1.0f / 3);
        if (c.x > lo + 1e-4f && c.x < hi - 1e-4f && c.y > lo + 1e-4f && c.y < hi - 1e-4f) return false;
    }
    return true;
}

// The area of the mesh in the (u, v) square, from its texture parameters.
double DomainArea(YShell& shell) {
    double area = 0;
    const int32_t* f = shell.faces.data;
    for (int k = 0; k + 3 < shell.faces.count; k += 4) {
        const Point3 a = shell.vertexParameters.data[f[k + 1]], b = shell.vertexParameters.data[f[k + 2]],
                     c = shell.vertexParameters.data[f[k + 3]];
        area += 0.5 * std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
    }
    return area;
}

// The closed polyline of the square [lo, hi]^2, counter-clockwise or clockwise.
std::vector<float> Square(float lo, float hi, bool counterClockwise) {
    std::vector<float> p = {lo, lo, hi, lo, hi, hi, lo, hi, lo, lo};
    if (!counterClockwise) std::swap(p[2], p[6]), std::swap(p[3], p[7]);
    return p;
}

}  // namespace

TEST(YTrimmedNurbsShell, ClockwiseSquareOnKnotsToTenCutsAMappedHole) {
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    ASSERT_TRUE(shell->SetSurface(FlatPatch().get()));
    const float hole[] = {2, 2, 2, 8, 8, 8, 8, 2, 2, 2};  // clockwise
    shell->BeginContour();
    shell->AddPolyline(5, hole);
    shell->EndContour();
    ASSERT_EQ(shell->ComputeShell(), 1);
    EXPECT_NEAR(MeshArea(*shell), 16.0 - 2.4 * 2.4, 0.01 * (16.0 - 2.4 * 2.4));
    EXPECT_TRUE(NoFaceInside(*shell, 0.2f, 0.8f));
    for (int i = 0; i < shell->vertexNormals.count; ++i) EXPECT_NEAR(shell->vertexNormals.data[i].z, 1.0f, 1e-5f);
}

TEST(YTrimmedNurbsShell, CounterClockwiseContourKeepsItsInside) {
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    shell->SetSurface(FlatPatch({0, 0, 1, 1}).get());
    const float keep[] = {0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f, 0.25f, 0.25f};
    shell->BeginContour();
    shell->AddPolyline(5, keep);
    shell->EndContour();
    ASSERT_EQ(shell->ComputeShell(), 1);
    EXPECT_NEAR(MeshArea(*shell), 4.0, 0.01 * 4.0);
}

TEST(YTrimmedNurbsShell, RationalCircleCurveCutsARoundHole) {
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    shell->SetSurface(FlatPatch({0, 0, 1, 1}).get());
    // The circle of radius 0.25 about the middle, clockwise (reversed points).
    const float h = std::sqrt(0.5f);
    const float c[9][3] = {{1, 0, 1}, {1, -1, h}, {0, -1, 1}, {-1, -1, h}, {-1, 0, 1},
                           {-1, 1, h}, {0, 1, 1}, {1, 1, h}, {1, 0, 1}};
    std::vector<float> points, weights;
    for (const auto& q : c) {
        points.push_back((0.5f + 0.25f * q[0]) * q[2]);
        points.push_back((0.5f + 0.25f * q[1]) * q[2]);
        weights.push_back(q[2]);
    }
    const float knots[] = {0, 0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1, 1, 1};
    shell->BeginContour();
    shell->AddCurve(3, 9, points.data(), 9, weights.data(), 12, knots, 0);
    shell->EndContour();
    ASSERT_EQ(shell->ComputeShell(), 1);
    const double expected = 16.0 - M_PI * 1.0 * 1.0;
    EXPECT_NEAR(MeshArea(*shell), expected, 0.01 * expected);
}

TEST(YTrimmedNurbsShell, BadKnotsAndTinyContoursKeepTheMeshAndAreTriedAgain) {
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    shell->SetSurface(FlatPatch({0, 0, 1, 1}).get());
    const float hole[] = {0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 0.8f, 0.2f, 0.2f, 0.2f};
    shell->BeginContour();
    shell->AddPolyline(5, hole);
    shell->EndContour();
    ASSERT_EQ(shell->ComputeShell(), 1);
    const int vertices = shell->vertices.count;

    // A trimming curve with an interior knot of multiplicity p + 1.
    const float pts[] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    const float w[] = {1, 1, 1, 1, 1};
    const float knots[] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1};
    shell->BeginContour();
    shell->AddCurve(3, 5, pts, 5, w, 8, knots, 0);
    shell->EndContour();
    EXPECT_EQ(shell->recompute, 1);
    EXPECT_EQ(shell->ComputeShell(), 0);
    EXPECT_EQ(shell->vertices.count, vertices);
    // Every render tries again until a computation makes a mesh.
    EXPECT_EQ(shell->recompute, 1);

    // Only a contour smaller than the trimming tolerance: nothing to draw.
    YvRef<YTrimmedNurbsShell> tiny(new YTrimmedNurbsShell());
    tiny->SetSurface(FlatPatch({0, 0, 1, 1}).get());
    const float dot[] = {0.5f, 0.5f, 0.5f, 0.50001f, 0.50001f, 0.50001f, 0.5f, 0.5f};
    tiny->BeginContour();
    tiny->AddPolyline(4, dot);
    tiny->EndContour();
    EXPECT_EQ(tiny->ComputeShell(), 0);
    EXPECT_EQ(tiny->vertices.count, 0);
    EXPECT_EQ(tiny->recompute, 1);
    // A finer trimming tolerance keeps the contour: the next try makes the mesh.
    tiny->SetTessellationScale(1000.0f);
    EXPECT_EQ(tiny->ComputeShell(), 1);
    EXPECT_GT(tiny->vertices.count, 0);
    EXPECT_EQ(tiny->recompute, 0);
    EXPECT_EQ(tiny->scaleChanged, 0);
}

TEST(YTrimmedNurbsShell, SurfaceKnotOfFullMultiplicityInsideFails) {
    const Point3 net[9] = {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, 0, 0}, {0, 0, 0},
                           {1, 0, 0},   {-1, 1, 0}, {0, 1, 0},  {1, 1, 0}};
    const float u[] = {0, 0, 0.5f, 0.5f, 1};  // order 2, 3 points: 0.5 twice is p + 1 inside
    const float v[] = {0, 0, 0.5f, 1, 1};
    YvRef<YNurbsShell> s(new YNurbsShell());
    s->SetSurface(3, 3, 2, 2, net, 0, nullptr, u, v, 0, 0);
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    shell->SetSurface(s.get());
    const float hole[] = {0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 0.8f, 0.2f, 0.2f, 0.2f};
    shell->BeginContour();
    shell->AddPolyline(5, hole);
    shell->EndContour();
    EXPECT_EQ(shell->ComputeShell(), 0);
    EXPECT_EQ(shell->vertices.count, 0);
}

TEST(YTrimmedNurbsShell, UnclampedSurfaceIsClampedOverItsDomain) {
    // A uniform (unclamped) quadratic patch over a plane z = x + y.
    std::vector<Point3> net;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) net.push_back({float(i), float(j), float(i + j)});
    const float knots[] = {0, 1, 2, 3, 4, 5, 6};
    YvRef<YNurbsShell> s(new YNurbsShell());
    s->SetSurface(4, 4, 3, 3, net.data(), 0, nullptr, knots, knots, 0, 0);
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    shell->SetSurface(s.get());
    const float hole[] = {2.5f, 2.5f, 2.5f, 3.5f, 3.5f, 3.5f, 3.5f, 2.5f, 2.5f, 2.5f};
    shell->BeginContour();
    shell->AddPolyline(5, hole);
    shell->EndContour();
    ASSERT_EQ(shell->ComputeShell(), 1);
    // The domain [2, 4] maps to the unit square: the hole is [0.25, 0.75]^2.
    EXPECT_TRUE(NoFaceInside(*shell, 0.25f, 0.75f));
    // The plane's points: x from 0.5 to 2.5, z = x + y.
    for (int i = 0; i < shell->vertices.count; ++i) {
        const Point3 p = shell->vertices.data[i];
        EXPECT_NEAR(p.z, p.x + p.y, 1e-4f);
        EXPECT_GE(p.x, 0.5f - 1e-4f);
        EXPECT_LE(p.x, 2.5f + 1e-4f);
    }
}

// Contours of one orientation that nest or overlap keep (or cut) their union:
// the rule is the winding number, for cells of the grid that no contour
// reaches as for those that one crosses and for those where contours meet,
// so no piece of a cell is kept inside a hole nor left out of a kept region,
// and the pieces of the cells cover the kept region once. On a flat patch
// (one cell) and on a curved one (a grid of cells).
TEST(YTrimmedNurbsShell, NestedAndOverlappingContoursOfOneOrientationKeepTheirUnion) {
    std::vector<Point3> bumps;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) bumps.push_back({float(i), float(j), (i == 1 || i == 2) && j == 1 ? 2.0f : 0.0f});
    const float cubic[] = {0, 0, 0, 0, 1, 1, 1, 1};
    YvRef<YNurbsShell> curved(new YNurbsShell());
    curved->SetSurface(4, 4, 4, 4, bumps.data(), 0, nullptr, cubic, cubic, 0, 0);
    struct Case {
        const char* name;
        std::vector<std::vector<float>> contours;
        double area;           // kept, of the unit square
        float holeLo, holeHi;  // no face inside this square (none when equal)
    };
    // A clockwise 64-gon of radius 0.3: most cells it reaches it crosses once.
    std::vector<float> round;
    for (int i = 0; i <= 64; ++i) {
        const double a = -2 * M_PI * (i % 64) / 64;
        round.push_back(float(0.5 + 0.3 * std::cos(a)));
        round.push_back(float(0.5 + 0.3 * std::sin(a)));
    }
    const double roundArea = 0.5 * 64 * 0.09 * std::sin(2 * M_PI / 64);
    const std::vector<Case> cases = {
        {"round hole", {round}, 1 - roundArea, 0.3f, 0.7f},
        {"nested holes", {Square(0.2f, 0.8f, false), Square(0.4f, 0.6f, false)}, 1 - 0.36, 0.2f, 0.8f},
        {"overlapping holes", {Square(0.1f, 0.6f, false), Square(0.4f, 0.9f, false)}, 1 - 0.46, 0.4f, 0.6f},
        {"nested outlines", {Square(0.1f, 0.9f, true), Square(0.3f, 0.7f, true)}, 0.64, 0, 0},
        {"overlapping outlines", {Square(0.1f, 0.6f, true), Square(0.4f, 0.9f, true)}, 0.46, 0, 0},
    };
    YvRef<YNurbsShell> flat = FlatPatch({0, 0, 1, 1});
    for (YNurbsShell* surface : {flat.get(), curved.get()}) {
        for (const Case& c : cases) {
            YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
            shell->relativeTolerance = 0.001f;
            shell->SetSurface(surface);
            for (const std::vector<float>& contour : c.contours) {
                shell->BeginContour();
                shell->AddPolyline(int(contour.size() / 2), contour.data());
                shell->EndContour();
            }
            ASSERT_EQ(shell->ComputeShell(), 1) << c.name;
            EXPECT_NEAR(DomainArea(*shell), c.area, 1e-4) << c.name << (surface == curved.get() ? ", curved" : "");
            if (c.holeLo < c.holeHi) {
                EXPECT_TRUE(NoFaceInside(*shell, c.holeLo, c.holeHi)) << c.name;
            }
        }
    }
}
