/*
 * Checks the convex hull and point-set separation routines on small solids whose answers are
 * known. ComputeConvexHull is run on cubes and a tetrahedron, some with points inside. Each result
 * must have the right triangle count and use exactly the corner indices. Every triangle must be a
 * supporting plane, and a second call must give the same list. SeparatePointSets must give 1 and a
 * plane with the two sets on opposite sides for apart sets, and 0 for overlapping or nested ones.
 * ClassifyAgainstPlane is probed on one face at three plane heights.
 */
#include "core/geometry/ConvexHull.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The 8 corners of an axis-aligned cube of side size from (x0,y0,z0): bit 0 of i adds size to x,
// bit 1 to y and bit 2 to z, so i=5 is (x0+size, y0, z0+size).
std::vector<Point3> Cube(float x0, float y0, float z0, float size) {
    std::vector<Point3> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(x0 + (i & 1 ? size : 0), y0 + (i & 2 ? size : 0), z0 + (i & 4 ? size : 0));
    return p;
}

// Every hull triangle must be a supporting plane: all points on one side.
void ExpectSupporting(const std::vector<Point3>& pts, const std::vector<int32_t>& tris,
                      const std::string& name) {
    // Walks the flat index list three at a time; t+2 < size stops before a partial triangle at the
    // end.
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Point3& a = pts[tris[t]];
        // n is the unnormalised face normal, so the 1e-4 tolerance scales with the triangle's
        // size; a triangle fails only when points lie beyond it on both sides.
        const Point3 n = Cross(pts[tris[t + 1]] - a, pts[tris[t + 2]] - a);
        bool above = false, below = false;
        for (const Point3& q : pts) {
            const float v = Dot(n, q - a);
            above |= v > 1e-4f;
            below |= v < -1e-4f;
        }
        EXPECT_FALSE(above && below) << name << ": triangle " << t / 3 << " is not on the hull";
    }
}

}  // namespace

TEST(ConvexHull, HullsOfSolidsKeepOnlyTheirCorners) {
    struct Case {
        std::string name;
        std::vector<Point3> pts;
        int corners;  // the hull's corners are the first `corners` points
        int triangles;
    };
    // A side-2 cube from the origin with three points strictly inside appended after its corners,
    // so indices 8 to 10 must never appear in a triangle.
    std::vector<Point3> cubeWithInterior = Cube(0, 0, 0, 2);
    for (Point3 q : {Point3(1, 1, 1), Point3(0.8f, 1.2f, 1.1f), Point3(1.1f, 0.9f, 0.8f)})
        cubeWithInterior.push_back(q);
    std::vector<Point3> interiorFirst = {Point3(1, 1, 1), Point3(0.4f, 0.6f, 1.7f)};
    std::vector<Point3> tetra = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1)};
    // A cube's 6 square faces split into 12 triangles; a tetrahedron has 4 triangular faces.
    const Case cases[] = {
        {"cube", Cube(-1, -1, -1, 2), 8, 12},
        {"cube with interior points", cubeWithInterior, 8, 12},
        {"tetrahedron", tetra, 4, 4},
    };
    for (const Case& c : cases) {
        int count = -1;
        std::vector<int32_t> tris;
        // A return of 1 is success; count starts at -1 so a call that never sets it fails the
        // count check.
        ASSERT_EQ(ComputeConvexHull(int(c.pts.size()), c.pts.data(), count, tris), 1) << c.name;
        EXPECT_EQ(count, c.triangles) << c.name;
        ASSERT_EQ(tris.size(), size_t(3 * count)) << c.name;
        // The used indices must be exactly 0 to corners-1: as many as the corners, the largest
        // below corners, the smallest not negative.
        std::set<int32_t> used(tris.begin(), tris.end());
        EXPECT_EQ(int(used.size()), c.corners) << c.name;
        EXPECT_LT(*used.rbegin(), c.corners) << c.name << ": an interior point is on the hull";
        EXPECT_GE(*used.begin(), 0) << c.name;
        ExpectSupporting(c.pts, tris, c.name);

        int again = -1;
        std::vector<int32_t> tris2;
        // Vector equality compares element by element, so the second hull must match in order as
        // well as in content.
        ComputeConvexHull(int(c.pts.size()), c.pts.data(), again, tris2);
        EXPECT_EQ(tris2, tris) << c.name << ": the hull is not repeatable";
    }
}

// Sixteen points of a 4 by 4 grid in z=0 enclose no volume, so only success, at least one triangle
// and indices inside the grid are required.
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
    const std::vector<Point3> upperTet = {Point3(0, -1, 0.1f), Point3(0, 1, 0.1f),
                                          Point3(-1, 0, 1.1f), Point3(1, 0, 1.1f)};
    const Case cases[] = {
        {"cubes 3 apart", Cube(0, 0, 0, 1), Cube(3, 0, 0, 1), true},
        {"cubes apart diagonally", Cube(0, 0, 0, 1), Cube(-2, -2.5f, 1.5f, 1), true},
        {"crossing edges", lowerTet, upperTet, true},
        {"interpenetrating cubes", Cube(0, 0, 0, 1), Cube(0.5f, 0.5f, 0.5f, 1), false},
        {"cube inside cube", Cube(0, 0, 0, 3), Cube(1, 1, 1, 1), false},
    };
    for (const Case& c : cases) {
        Plane3 plane(0, 0, 0, 0);
        const int got = SeparatePointSets(int(c.a.size()), c.a.data(), int(c.b.size()),
                                          c.b.data(), plane);
        ASSERT_EQ(got, c.separable ? 1 : 0) << c.name;
        if (!got) continue;
        // Each set's range of signed plane values; a must be wholly at or below and b at or above,
        // or the reverse, within 1e-5, so points lying on the plane are allowed.
        float aMin = 1e30f, aMax = -1e30f, bMin = 1e30f, bMax = -1e30f;
        for (const Point3& q : c.a) {
            aMin = std::min(aMin, plane.Evaluate(q));
            aMax = std::max(aMax, plane.Evaluate(q));
        }
        for (const Point3& q : c.b) {
            bMin = std::min(bMin, plane.Evaluate(q));
            bMax = std::max(bMax, plane.Evaluate(q));
        }
        const bool aBelow = aMax <= 1e-5f && bMin >= -1e-5f;
        const bool aAbove = aMin >= -1e-5f && bMax <= 1e-5f;
        EXPECT_TRUE(aBelow || aAbove) << c.name << ": the plane does not separate the sets";
    }
}

TEST(ConvexHull, ClassifiesFacePointsAgainstAPlane) {
    const std::vector<Point3> pts = {Point3(0, 0, 1), Point3(1, 0, 2), Point3(0, 1, 3)};
    const int32_t face[3] = {0, 1, 2};
    // The face's points have z 1, 2 and 3 against the plane z = d: at 0.5 all lie above, giving 1;
    // at 3 none is above, giving -1; at 2 they lie on both sides, giving 0.
    EXPECT_EQ(ClassifyAgainstPlane(1, face, 0, 0, 1, 0.5f, pts.data()), 1);
    EXPECT_EQ(ClassifyAgainstPlane(1, face, 0, 0, 1, 3.0f, pts.data()), -1);  // on or below
    EXPECT_EQ(ClassifyAgainstPlane(1, face, 0, 0, 1, 2.0f, pts.data()), 0);
}
