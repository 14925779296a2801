/*
 * Checks ComputeCreaseNormals, which takes a face index list separated by -1, the points and a
 * crease angle in radians and returns a normal list together with a per-corner index into it. It
 * also returns a flag, 1 in the cases where neighbouring faces share normals and -1 where every
 * face keeps a flat normal. Crease wraps the call into a Result and Distinct counts the normals
 * the corners refer to; cases cover a shallow fold, the accepted list forms, a cube and a fine
 * cylinder.
 */
#include "geometry/CreaseNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// The flag, the per-corner normal indices with -1 at separators, and the normals.
struct Result {
    int32_t smoothed;
    std::vector<int32_t> index;
    PointArray normals;
};

// ccw defaults to counter-clockwise faces; the angle is compared with the angle between face
// normals.
Result Crease(const std::vector<int32_t>& idx, const std::vector<Point3>& pts, float angle,
           bool ccw = true) {
    Result r;
    IntArray out;
    r.smoothed = ComputeCreaseNormals(int(idx.size()), idx.data(), int(pts.size()), pts.data(),
                                      angle, ccw, r.normals, out);
    // Copying into a std::vector lets EXPECT_EQ compare whole lists.
    r.index.assign(out.begin(), out.end());
    return r;
}

// Skips the -1 separators and counts each normal index once.
int Distinct(const std::vector<int32_t>& v) {
    std::set<int32_t> s;
    for (int32_t x : v)
        if (x >= 0) s.insert(x);
    return int(s.size());
}

}  // namespace

TEST(CreaseNormals, TwoTrianglesAtAShallowFold) {
    // Two triangles sharing the edge 1-2, folded by 10 degrees.
    const float t = 10.0f * 3.14159265f / 180.0f;
    // The fourth point rises by tan(10°)·√0.5, √0.5 being its distance from the shared diagonal x
    // + y = 1, which tilts the second triangle by 10°.
    const std::vector<Point3> pts = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0),
                                     Point3(1, 1, std::tan(t) * std::sqrt(0.5f))};
    const std::vector<int32_t> idx = {0, 1, 2, -1, 2, 1, 3, -1};
    struct Case {
        std::string name;
        float angle;
        int32_t smoothed;
        std::vector<int32_t> expected;
    };
    // Vertex 1 is handled before vertex 2; chains list the later corner first.
    const Case cases[] = {
        {"smoothed at 0.5", 0.5f, 1, {0, 1, 2, -1, 2, 1, 3, -1}},
        {"flat at 0", 0.0f, -1, {0, 0, 0, -1, 1, 1, 1, -1}},
    };
    // The 10° fold is about 0.17 radians: below 0.5 the corners on the shared edge are smoothed,
    // and at 0 each triangle keeps its own normal.
    for (const Case& c : cases) {
        Result r = Crease(idx, pts, c.angle);
        EXPECT_EQ(r.smoothed, c.smoothed) << c.name;
        EXPECT_EQ(r.index, c.expected) << c.name;
        ASSERT_EQ(r.normals.Count(), 2) << c.name;
        // In both cases the first normal is the flat first triangle's (0, 0, 1).
        EXPECT_NEAR(r.normals[0].z, 1.0f, 1e-6f) << c.name;
    }
    // Read clockwise, the same triangle's normal points down.
    Result cw = Crease(idx, pts, 0.5f, false);
    EXPECT_NEAR(cw.normals[0].z, -1.0f, 1e-6f);
}

TEST(CreaseNormals, ListFormsAndInvalidCorners) {
    const std::vector<Point3> pts = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)};
    struct Case {
        std::string name;
        std::vector<int32_t> idx;
        std::vector<int32_t> expected;
    };
    // A missing final -1 is accepted, and a closing repeat of the first vertex and an index past
    // the points each get -1 instead of a normal.
    const Case cases[] = {
        {"no trailing separator", {0, 1, 2}, {0, 0, 0}},
        {"closing repeat dropped", {0, 1, 2, 0, -1}, {0, 0, 0, -1, -1}},
        {"vertex index out of range", {0, 1, 2, 7, -1}, {0, 0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        Result r = Crease(c.idx, pts, 0.5f);
        EXPECT_EQ(r.smoothed, -1) << c.name;
        EXPECT_EQ(r.index, c.expected) << c.name;
        ASSERT_GE(r.normals.Count(), 1) << c.name;
        EXPECT_NEAR(r.normals[0].z, 1.0f, 1e-6f) << c.name;
    }
}

TEST(CreaseNormals, CubeStaysFacetedAndFineCylinderIsSmooth) {
    // Cube: 8 corners, 6 quads meeting at right angles.
    std::vector<Point3> cube;
    // The bits of i give x, y and z as in a unit cube.
    for (int i = 0; i < 8; ++i) cube.emplace_back(float(i & 1), float((i >> 1) & 1), float(i >> 2));
    const std::vector<int32_t> cubeIdx = {0, 2, 3, 1, -1, 4, 5, 7, 6, -1, 0, 1, 5, 4, -1,
                                          2, 6, 7, 3, -1, 0, 4, 6, 2, -1, 1, 3, 7, 5, -1};
    // Cube faces meet at 90°, far above 0.5 radians, so nothing is smoothed.
    Result rc = Crease(cubeIdx, cube, 0.5f);
    EXPECT_EQ(rc.smoothed, -1);
    EXPECT_EQ(Distinct(rc.index), 6);
    // Each face takes five entries, four corners and a -1, so 5f is face f's first corner and all
    // four must share one normal.
    for (size_t f = 0; f < 6; ++f)
        for (size_t k = 1; k < 4; ++k)
            EXPECT_EQ(rc.index[5 * f + k], rc.index[5 * f]) << "cube face " << f;

    // Open cylinder side of 32 quads: 11.25 degrees between neighbours.
    const int n = 32;
    std::vector<Point3> cyl;
    for (int i = 0; i < n; ++i) {
        // Neighbouring quads differ by 360° / 32 = 11.25°, about 0.196 radians, which falls
        // between the two crease angles tried.
        const float a = 2.0f * 3.14159265f * i / n;
        cyl.emplace_back(std::cos(a), std::sin(a), 0.0f);
        cyl.emplace_back(std::cos(a), std::sin(a), 1.0f);
    }
    std::vector<int32_t> cylIdx;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // Quad i joins bottom vertices 2i, 2j and top ones 2j+1, 2i+1; j wraps to 0 so the last
        // quad closes the ring.
        for (int v : {2 * i, 2 * j, 2 * j + 1, 2 * i + 1, -1}) cylIdx.push_back(v);
    }
    Result rs = Crease(cylIdx, cyl, 0.5f);
    EXPECT_EQ(rs.smoothed, 1);
    EXPECT_EQ(Distinct(rs.index), 2 * n);  // one normal per vertex
    // Every pair of corners naming the same vertex must get the same normal.
    for (size_t p = 0; p < cylIdx.size(); ++p)
        for (size_t q = 0; q < cylIdx.size(); ++q)
            if (cylIdx[p] >= 0 && cylIdx[p] == cylIdx[q]) {
                EXPECT_EQ(rs.index[p], rs.index[q]) << "cylinder vertex " << cylIdx[p];
            }

    // The same cylinder with a crease angle below its facet angle stays faceted.
    Result rf = Crease(cylIdx, cyl, 0.1f);
    EXPECT_EQ(rf.smoothed, -1);
    // At 0.1 radians, below 0.196, each of the 32 quads keeps one flat normal of its own.
    EXPECT_EQ(Distinct(rf.index), n);
}
