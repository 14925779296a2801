// Profile sweeps: rings, side walls, caps, parameters, sizes past the old fixed
// working buffers; contour reordering and circle polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/Sweep.h"
#include "geometry/YPolyShells.h"
#include "support/StreamCapture.h"
#include "vrml/YvNodeRef.h"

namespace {

// A unit square in the z = 0 plane, counter-clockwise about +z.
const Point3 kSquare[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

PointArray Path(std::vector<Point3> points) {
    PointArray path;
    path.Assign(int(points.size()), points.data());
    return path;
}

// Copies the face list so that whole lists compare with EXPECT_EQ.
std::vector<int32_t> Faces(const YShell& s) { return std::vector<int32_t>(s.faces.begin(), s.faces.end()); }

}  // namespace

TEST(SweepShell, SquareAlongOneStepGivesWallsAndCaps) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<int32_t> faces;
        int vertices;
    };
    // Ring k's copy of profile point j is vertex 4k + j, so each wall quad is j and j + 1 on ring
    // 0, then j + 5 and j + 4 on ring 1; an open contour has three such walls.
    const std::vector<int32_t> walls3 = {4, 0, 1, 5, 4, 4, 1, 2, 6, 5, 4, 2, 3, 7, 6};
    std::vector<int32_t> walls4 = walls3;
    // Closing the contour adds the wall from point 3 back to point 0.
    walls4.insert(walls4.end(), {4, 3, 0, 4, 7});
    std::vector<int32_t> capped = walls4;
    // Each cap gets its own four vertices after all ring vertices: the last cap uses 8 to 11 and
    // the first cap uses 12 to 15.
    capped.insert(capped.end(), {4, 8, 9, 10, 11, 4, 12, 13, 14, 15});
    const Case cases[] = {
        {"closed with both caps", kSweepCloseContours | kSweepCapLast | kSweepCapFirst, capped, 16},
        {"closed, no caps", kSweepCloseContours, walls4, 8},
        {"open wall", 0, walls3, 8},
    };
    YvRef<YPolygon> square(new YPolygon(4, kSquare));
    for (const Case& c : cases) {
        // A single step along +z lifts ring 1 by one, which the vertex checks below rely on.
        YvRef<YShell> s(SweepShell(c.flags, *square, Path({{0, 0, 0}, {0, 0, 1}})));
        EXPECT_EQ(s->GetType().Get(), &YShell::classType) << c.name;
        EXPECT_EQ(Faces(*s), c.faces) << c.name;
        ASSERT_EQ(s->vertices.count, c.vertices) << c.name;
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(s->vertices[j], kSquare[j]) << c.name;
            EXPECT_EQ(s->vertices[4 + j], kSquare[j] + Point3(0, 0, 1)) << c.name;
        }
        if (c.vertices == 16) {
            EXPECT_EQ(s->vertices[8], Point3(0, 0, 1)) << c.name << ": the last cap lies on the last ring";
            EXPECT_EQ(s->vertices[12], Point3(0, 0, 0)) << c.name << ": the first cap lies on ring 0";
        }
        // No parameters are made unless kSweepParameters is set.
        EXPECT_EQ(s->vertexParameters.count, 0) << c.name;
    }
}

TEST(SweepShell, HolesGetTheirOwnWallsAndStayHolesInTheCaps) {
    const Point3 ring[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    // The -4 entry makes 4, 5, 6, 7 a hole of the outer square.
    const int32_t f[10] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
    YvRef<YShell> profile(new YShell(8, ring, 10, f));
    YvRef<YShell> s(SweepShell(kSweepCloseContours | kSweepCapFirst, *profile, Path({{0, 0, 0}, {0, 0, 2}, {0, 0, 3}})));
    // 8 ring points x 3 rings, then 8 cap points.
    ASSERT_EQ(s->vertices.count, 32);
    // Vertex 21 is ring 2's copy of profile point 5, (1, 3, 0) lifted to the last path point's z
    // of 3.
    EXPECT_EQ(s->vertices[16 + 5], Point3(1, 3, 3));
    // 2 contours x 4 quads x 2 ring pairs, then the cap with its hole.
    EXPECT_EQ(s->GetFaceCount(), 17);
    std::vector<int32_t> faces = Faces(*s);
    std::vector<int32_t> tail(faces.end() - 10, faces.end());
    // The cap copies its eight points to 24 to 31 and keeps the -4 that makes the inner square a
    // hole.
    EXPECT_EQ(tail, (std::vector<int32_t>{4, 24, 25, 26, 27, -4, 28, 29, 30, 31}));
    // The hole's wall between rings 1 and 2 closes from its last point to its first.
    std::vector<int32_t> closing = {4, 7 + 8, 4 + 8, 4 + 16, 7 + 16};
    EXPECT_NE(std::search(faces.begin(), faces.end(), closing.begin(), closing.end()), faces.end());
}

TEST(SweepShell, RepeatedProfilePointsAddNoWall) {
    // A repeated point and a contour that ends on its first point again.
    const int32_t f[7] = {6, 0, 1, 1, 2, 3, 0};
    YvRef<YShell> profile(new YShell(4, kSquare, 7, f));
    YvRef<YShell> s(SweepShell(kSweepCloseContours, *profile, Path({{0, 0, 0}, {0, 0, 1}})));
    // Six profile entries on two rings make 12 vertices, yet only the four distinct edges of the
    // square get walls.
    EXPECT_EQ(s->vertices.count, 12);
    EXPECT_EQ(s->GetFaceCount(), 4);
}

TEST(SweepShell, ParametersFollowContourAndPath) {
    YvRef<YPolygon> square(new YPolygon(4, kSquare));
    // The path starts at z = 1, so the second parameter is 1 on ring 0 and 3 on ring 1, while the
    // third runs from 0 to 1 along the path.
    YvRef<YShell> s(SweepShell(kSweepCloseContours | kSweepCapLast | kSweepCapFirst | kSweepParameters, *square,
                               Path({{0, 0, 1}, {0, 0, 3}})));
    ASSERT_EQ(s->vertices.count, 16);
    ASSERT_EQ(s->vertexParameters.count, 16);
    const Point3 expected[16] = {
        {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0},       // ring 0: along the contour, |path 0|, 0
        {0, 3, 1}, {1, 3, 1}, {2, 3, 1}, {3, 3, 1},       // ring 1: |path 1|, 1
        {0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3},       // last cap: its positions
        {0, 0, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, 1, 0},     // first cap: positions mirrored in x
    };
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s->vertexParameters[i], expected[i]) << "vertex " << i;
}

TEST(SweepShell, SweepsPastTheOldFixedWorkingSizes) {
    // 600 profile points on 150 path points with parameters: far more ring points,
    // side faces and path points than the old fixed tables held.
    const int n = 600, P = 150;
    // The circle's first point is (5, 0) at angle 0, as the test of MakeCirclePolygon below shows
    // for its own first point.
    YvRef<YPolygon> circle(MakeCirclePolygon(n, 5, 0, 0));
    PointArray path;
    for (int i = 0; i < P; ++i) path.Append(Point3(0, 0, float(i)));
    YvRef<YShell> s(SweepShell(kSweepCloseContours | kSweepCapLast | kSweepParameters, *circle, path));
    // There are n points on each of P rings plus n for the one cap; the faces are n walls between
    // each of the P - 1 ring pairs, plus the cap.
    EXPECT_EQ(s->vertices.count, n * P + n);
    EXPECT_EQ(s->vertexParameters.count, n * P + n);
    EXPECT_EQ(s->GetFaceCount(), n * (P - 1) + 1);
    // The first point of the last ring lies at z = P - 1, and its path parameter reaches 1.
    EXPECT_EQ(s->vertices[(P - 1) * n], Point3(5, 0, float(P - 1)));
    EXPECT_FLOAT_EQ(s->vertexParameters[(P - 1) * n].z, 1.0f);
}

TEST(SweepShell, PolylineResultEmptyPathAndBadProfile) {
    YvRef<YPolygon> square(new YPolygon(4, kSquare));
    // kSweepPolyline makes a YPolyline of 8 points: the four square points on each of the two
    // rings.
    YvRef<YShell> lines(SweepShell(kSweepPolyline, *square, Path({{0, 0, 0}, {1, 0, 0}})));
    EXPECT_TRUE(lines->IsA(&YPolyline::classType));
    EXPECT_EQ(lines->vertices.count, 8);

    // An empty path yields an empty shell even when a cap is requested.
    YvRef<YShell> none(SweepShell(kSweepCapFirst, *square, PointArray()));
    EXPECT_EQ(none->vertices.count, 0);

    testsupport::CapturingReporter reporter;
    // Index 9 lies past the four profile vertices, so the sweep is refused with an empty result
    // and exactly one reported error or warning.
    const int32_t bad[4] = {3, 0, 1, 9};
    YvRef<YShell> profile(new YShell(4, kSquare, 4, bad));
    YvRef<YShell> refused(SweepShell(kSweepCapFirst, *profile, Path({{0, 0, 0}, {0, 0, 1}})));
    EXPECT_EQ(refused->vertices.count, 0);
    EXPECT_EQ(reporter.errors.size() + reporter.warnings.size(), 1u);
}

TEST(ReorderContours, FacesBecomeHolesFirstThenHolesBecomeFaces) {
    const int32_t list[13] = {3, 0, 1, 2, -3, 3, 4, 5, 4, 6, 7, 8, 9};
    IntArray source;
    source.Assign(13, list);
    IntArray out;
    // The 99 shows that ReorderContours appends to out rather than replacing it.
    out.Append(99);
    // Every face's count is negated first, in order ({3, ...} to -3 and {4, ...} to -4), and then
    // each hole's count is made positive, so the former hole -3, 3, 4, 5 ends the list as 3, 3, 4,
    // 5.
    ReorderContours(source, out);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.end()),
              (std::vector<int32_t>{99, -3, 0, 1, 2, -4, 6, 7, 8, 9, 3, 3, 4, 5}));
}

TEST(MakeCirclePolygon, PointsLieOnTheCircleInOrder) {
    YvRef<YPolygon> p(MakeCirclePolygon(4, 2, 1, -1));
    ASSERT_EQ(p->vertices.count, 4);
    // Radius 2 about (1, -1), starting at angle 0 and turning counter-clockwise: (1 + 2, -1), then
    // (1, -1 + 2), and so on.
    const Point3 expected[4] = {{3, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -3, 0}};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p->vertices[j][k], expected[j][k], 1e-6f) << j;
    EXPECT_EQ(Faces(*p), (std::vector<int32_t>{4, 0, 1, 2, 3}));
}
