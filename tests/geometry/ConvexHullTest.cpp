/*
 * Checks the 3D hull routine and the plane helpers beside it. ComputeConvexHull returns 1 and
 * fills a triangle count and a list of index triples into the input points. The tests check that
 * only the true corners appear, that each triangle's plane supports the set and faces out, that
 * the surface is closed, that the face count fits Euler's rule and that a second run repeats the
 * first. SeparatePointSets must return a plane lying between two disjoint sets and 0 for sets that
 * overlap, and ClassifyAgainstPlane sorts a face's points to one side of a plane or the other.
 */
#include "geometry/ConvexHull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Bit 0 of i adds size in x, bit 1 in y and bit 2 in z, so i = 5 gives (x0 + size, y0, z0 + size);
// the eight corners always come first in the point lists.
std::vector<Point3> Cube(float x0, float y0, float z0, float size) {
    std::vector<Point3> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(x0 + (i & 1 ? size : 0), y0 + (i & 2 ? size : 0), z0 + (i & 4 ? size : 0));
    return p;
}

// Every hull triangle must be a supporting plane facing outwards: all points on
// its inner side or on it.
void ExpectSupporting(const std::vector<Point3>& pts, const std::vector<int32_t>& tris,
                      const std::string& name) {
    // Stepping while t + 2 is in range skips any trailing partial triple.
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Point3& a = pts[tris[t]];
        // The normal follows the winding a, b, c, so an outward face must have every point on its
        // non-positive side.
        Point3 n = Cross(pts[tris[t + 1]] - a, pts[tris[t + 2]] - a);
        n.Normalize();
        bool above = false, below = false;
        for (const Point3& q : pts) {
            const float v = Dot(n, q - a);
            // The 1e-4 band lets points lying in the face plane, such as the cube's other corner
            // of a split square, count as neither side.
            above |= v > 1e-4f;
            below |= v < -1e-4f;
        }
        // Points on both sides mean the plane cuts through the set, so the triangle cannot be a
        // hull face.
        EXPECT_FALSE(above && below) << name << ": triangle " << t / 3 << " is not on the hull";
        EXPECT_FALSE(above) << name << ": triangle " << t / 3 << " faces inwards";
    }
}

// A closed hull surface: every undirected edge belongs to exactly two triangles.
void ExpectClosed(const std::vector<int32_t>& tris, const std::string& name) {
    std::map<std::pair<int, int>, int> uses;
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            int a = tris[t + k], b = tris[t + (k + 1) % 3];
            // Keying each edge with its smaller index first counts a-b and b-a together.
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    for (const auto& [edge, count] : uses)
        EXPECT_EQ(count, 2) << name << ": edge " << edge.first << "-" << edge.second;
}

// n points on the unit sphere, spread evenly.
std::vector<Point3> SpherePoints(int n, float radius) {
    std::vector<Point3> p;
    // The golden angle, about 2.4 radians, is the turn about z from one point to the next.
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        // z runs evenly from just below 1 to just above -1, and r is the circle radius at that
        // height, so each point lies on a sphere of the given radius once scaled.
        double z = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - z * z);
        p.emplace_back(float(radius * r * std::cos(golden * i)), float(radius * r * std::sin(golden * i)),
                       float(radius * z));
    }
    return p;
}

}  // namespace

TEST(ConvexHull, HullsOfSolidsKeepOnlyTheirCorners) {
    struct Case {
        std::string name;
        std::vector<Point3> pts;
        int corners;  // the hull's corners are the first `corners` points
        int triangles;
    };
    // The interior points all lie within (0, 2) on every axis and come after the eight corners.
    std::vector<Point3> cubeWithInterior = Cube(0, 0, 0, 2);
    for (Point3 q : {Point3(1, 1, 1), Point3(0.8f, 1.2f, 1.1f), Point3(1.1f, 0.9f, 0.8f)})
        cubeWithInterior.push_back(q);
    std::vector<Point3> interiorFirst = {Point3(1, 1, 1), Point3(0.4f, 0.6f, 1.7f)};
    std::vector<Point3> tetra = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1)};
    // The centroid of a tetrahedron lies well inside it; a jitter as large as the
    // solid once moved it out onto the hull.
    std::vector<Point3> tetraWithCentroid = tetra;
    tetraWithCentroid.emplace_back(0.25f, 0.25f, 0.25f);
    // A cube's six squares split into 12 triangles; a tetrahedron has 4 faces.
    const Case cases[] = {
        {"cube", Cube(-1, -1, -1, 2), 8, 12},
        {"cube with interior points", cubeWithInterior, 8, 12},
        {"tetrahedron", tetra, 4, 4},
        {"tetrahedron with its centroid", tetraWithCentroid, 4, 4},
    };
    for (const Case& c : cases) {
        int count = -1;
        std::vector<int32_t> tris;
        ASSERT_EQ(ComputeConvexHull(int(c.pts.size()), c.pts.data(), count, tris), 1) << c.name;
        EXPECT_EQ(count, c.triangles) << c.name;
        ASSERT_EQ(tris.size(), size_t(3 * count)) << c.name;
        std::set<int32_t> used(tris.begin(), tris.end());
        EXPECT_EQ(int(used.size()), c.corners) << c.name;
        // Since the corners come first, any used index at or past `corners` is an interior point.
        EXPECT_LT(*used.rbegin(), c.corners) << c.name << ": an interior point is on the hull";
        EXPECT_GE(*used.begin(), 0) << c.name;
        ExpectSupporting(c.pts, tris, c.name);

        int again = -1;
        std::vector<int32_t> tris2;
        ComputeConvexHull(int(c.pts.size()), c.pts.data(), again, tris2);
        // The repeat must match index for index, in the same order.
        EXPECT_EQ(tris2, tris) << c.name << ": the hull is not repeatable";
    }
}

TEST(ConvexHull, RandomPointsLieInsideOrOnEveryFacePlane) {
    // The fixed seed makes the random points the same on every run.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(-1, 1);
    struct Case {
        std::string name;
        std::vector<Point3> pts;
        int corners;  // the first `corners` points are the hull's corners; -1 unknown
    };
    // The 200 core points lie in the cube [-1, 1]³, at most √3 ≈ 1.73 from the centre and so
    // inside the sphere of radius 3, which leaves the 200 sphere points as the whole hull.
    std::vector<Point3> shellAndCore = SpherePoints(200, 3);
    for (int i = 0; i < 200; ++i) shellAndCore.emplace_back(unit(random), unit(random), unit(random));
    std::vector<Point3> cloud;
    for (int i = 0; i < 300; ++i) cloud.emplace_back(unit(random), unit(random), unit(random));
    // 1000 points on a sphere, then one far above that sees hundreds of the hull's
    // faces at once and replaces them in one insertion.
    std::vector<Point3> coneCap = SpherePoints(1000, 1);
    coneCap.emplace_back(0, 0, 3);
    const Case cases[] = {
        {"sphere points around a random core", shellAndCore, 200},
        {"random cloud", cloud, -1},
        {"sphere and a far point", coneCap, -1},
    };
    for (const Case& c : cases) {
        int count = -1;
        std::vector<int32_t> tris;
        ASSERT_EQ(ComputeConvexHull(int(c.pts.size()), c.pts.data(), count, tris), 1) << c.name;
        ASSERT_GT(count, 0) << c.name;
        ExpectSupporting(c.pts, tris, c.name);
        ExpectClosed(tris, c.name);
        std::set<int32_t> used(tris.begin(), tris.end());
        // -1 marks cases whose corners are not known in advance, and the corner checks are
        // skipped.
        if (c.corners > 0) {
            EXPECT_EQ(int(used.size()), c.corners) << c.name;
            EXPECT_LT(*used.rbegin(), c.corners) << c.name << ": an interior point is on the hull";
        }
        // A closed triangulated convex surface with V corners has 2V - 4 triangles; the cube's 8
        // corners give 12.
        EXPECT_EQ(count, 2 * int(used.size()) - 4) << c.name;
    }
}

// The 16 points of a flat 4×4 grid span no volume; the test only asks for some triangles and
// indices in range.
TEST(ConvexHull, CoplanarInputStillYieldsTrianglesOverInputPoints) {
    std::vector<Point3> grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) grid.emplace_back(float(i), float(j), 0);
    int count = -1;
    std::vector<int32_t> tris;
    ASSERT_EQ(ComputeConvexHull(int(grid.size()), grid.data(), count, tris), 1);
    EXPECT_GT(count, 0);
    for (int32_t v : tris) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, int32_t(grid.size()));
    }
}

TEST(ConvexHull, SeparatingPlaneOnlyForDisjointSets) {
    struct Case {
        std::string name;
        std::vector<Point3> a, b;
        bool separable;
    };
    // Two tetrahedra stacked edge over crossing edge: no face plane of either
    // separates them, only the plane spanned by the two edge directions.
    const std::vector<Point3> lowerTet = {Point3(-1, 0, 0), Point3(1, 0, 0), Point3(0, -1, -1),
                                          Point3(0, 1, -1)};
    // This tetrahedron's lower edge along y runs 0.1 above the other's upper edge along x, so the
    // gap is along z between crossing edges.
    const std::vector<Point3> upperTet = {Point3(0, -1, 0.1f), Point3(0, 1, 0.1f),
                                          Point3(-1, 0, 1.1f), Point3(1, 0, 1.1f)};
    // The diagonal cube spans x -2 to -1, y -2.5 to -1.5 and z 1.5 to 2.5, clear of the unit cube
    // on every axis.
    const Case cases[] = {
        {"cubes 3 apart", Cube(0, 0, 0, 1), Cube(3, 0, 0, 1), true},
        {"cubes apart diagonally", Cube(0, 0, 0, 1), Cube(-2, -2.5f, 1.5f, 1), true},
        {"crossing edges", lowerTet, upperTet, true},
        {"interpenetrating cubes", Cube(0, 0, 0, 1), Cube(0.5f, 0.5f, 0.5f, 1), false},
        {"cube inside cube", Cube(0, 0, 0, 3), Cube(1, 1, 1, 1), false},
    };
    for (const Case& c : cases) {
        // The plane starts at zero and is read only when 1 is returned.
        Plane3 plane(0, 0, 0, 0);
        const int got = SeparatePointSets(int(c.a.size()), c.a.data(), int(c.b.size()),
                                          c.b.data(), plane);
        ASSERT_EQ(got, c.separable ? 1 : 0) << c.name;
        if (!got) continue;
        // The minimum and maximum plane values of each set show which side it lies on.
        float aMin = 1e30f, aMax = -1e30f, bMin = 1e30f, bMax = -1e30f;
        for (const Point3& q : c.a) {
            aMin = std::min(aMin, plane.Evaluate(q));
            aMax = std::max(aMax, plane.Evaluate(q));
        }
        for (const Point3& q : c.b) {
            bMin = std::min(bMin, plane.Evaluate(q));
            bMax = std::max(bMax, plane.Evaluate(q));
        }
        // Either set may be the one on the negative side; the 1e-5 slack allows points touching
        // the plane.
        const bool aBelow = aMax <= 1e-5f && bMin >= -1e-5f;
        const bool aAbove = aMin >= -1e-5f && bMax <= 1e-5f;
        EXPECT_TRUE(aBelow || aAbove) << c.name << ": the plane does not separate the sets";
    }
}

TEST(ConvexHull, ClassifiesFacePointsAgainstAPlane) {
    const std::vector<Point3> pts = {Point3(0, 0, 1), Point3(1, 0, 2), Point3(0, 1, 3)};
    const int32_t face[3] = {0, 1, 2};
    // Face points lie at z = 1, 2 and 3: a plane at height 0.5 along (0, 0, 1) has all of them
    // above it (1), height 3 has all on or below (-1), and height 2 splits them (0).
    EXPECT_EQ(ClassifyAgainstPlane(1, face, 0, 0, 1, 0.5f, pts.data()), 1);
    EXPECT_EQ(ClassifyAgainstPlane(1, face, 0, 0, 1, 3.0f, pts.data()), -1);  // on or below
    EXPECT_EQ(ClassifyAgainstPlane(1, face, 0, 0, 1, 2.0f, pts.data()), 0);
}
