/*
 * Checks that triangulating face lists covers each face exactly, keeps its winding and survives
 * bad input, running once with the GLU back end and once with the built-in trapezoid one. A face
 * list gives each contour's point count before its indices, negative for a hole of the preceding
 * face. Tessellate writes each triangle as a 3 and three indices, and records in a second array
 * the number of the face each triangle came from. The helpers measure those triangles by signed
 * area along a face normal. The back end and the trapezoid seed are set by global calls, so each
 * test sets them first and resets the back end afterwards.
 */
#include "geometry/Tessellate.h"

#include "base/PointArray.h"
#include "base/YArray.h"
#include "geometry/FaceList.h"
#include "geometry/YShell.h"
#include "vrml/YvNodeRef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

IntArray Ints(std::initializer_list<int32_t> values) {
    IntArray a;
    for (int32_t v : values) a.Append(v);
    return a;
}

PointArray Points(std::initializer_list<Point3> values) {
    PointArray a;
    for (const Point3& p : values) a.Append(p);
    return a;
}

// The area a contour encloses along the unit normal n (positive when it turns
// counter-clockwise about n).
double ContourArea(const PointArray& v, const int32_t* idx, int n, const Point3& unit) {
    Point3 sum(0, 0, 0);
    // The modulo closes the contour with the edge from the last point back to the first.
    for (int k = 0; k < n; ++k) sum.Add(Cross(v[idx[k]], v[idx[(k + 1) % n]]));
    return 0.5 * Dot(sum, unit);
}

struct Check {
    int triangles = 0;
    double area = 0;           // sum of the triangles' areas along the face normal
    bool allPositive = true;   // every triangle turns the way its face does
};

// Sums the triangles of one face along that face's normal.
Check Measure(const IntArray& tris, const IntArray& map, const PointArray& v, int face, const Point3& unit) {
    Check c;
    for (int t = 0; t < map.count; ++t) {
        if (map[t] != face) continue;
        ++c.triangles;
        double a = ContourArea(v, tris.data + 4 * t + 1, 3, unit);
        // A small negative tolerance keeps near-degenerate slivers from counting as turned the
        // wrong way.
        if (a <= -1e-6) c.allPositive = false;
        c.area += a;
    }
    return c;
}

class TessellateBothWays : public testing::TestWithParam<TessBackend> {
protected:
    void SetUp() override {
        // Skipping in SetUp skips the test body too, so GLU cases pass on machines without the
        // library.
        if (GetParam() == TessBackend::kGlu && !GluTessellatorAvailable())
            GTEST_SKIP() << "the GLU tessellator library is not installed";
        SetTessellationBackend(GetParam());
        // A fixed seed makes the built-in back end's results repeat from run to run.
        SetTrapezoidSeed(12345);
    }
    // Restoring automatic selection keeps the chosen back end from carrying over into later tests.
    void TearDown() override { SetTessellationBackend(TessBackend::kAuto); }
};

// Faces whose triangles must cover exactly the face (outer area minus holes), turn
// the way the face turns, and use only the face's own vertices.
TEST_P(TessellateBothWays, SimpleFacesAreCoveredExactly) {
    struct Case {
        const char* name;
        PointArray v;
        IntArray faces;
        Point3 normal;
        int triangles;
        double area;
        bool builtinOnly = false;  // GLU merges a non-adjacent repeat into a new vertex
    };
    // For distinct points the counts follow n + 2h - 2 with h holes: the L has 6 points and 4
    // triangles, and the square with a hole has 8 points, one hole and 8 triangles covering 9 - 1.
    const Case cases[] = {
        {"triangle", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Ints({3, 0, 1, 2}), {0, 0, 1}, 1, 0.5},
        {"convex quad", Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}), Ints({4, 0, 1, 2, 3}),
         {0, 0, 1}, 2, 2.0},
        {"clockwise quad keeps its winding", Points({{0, 0, 0}, {0, 1, 0}, {2, 1, 0}, {2, 0, 0}}),
         Ints({4, 0, 1, 2, 3}), {0, 0, -1}, 2, 2.0},
        {"normal along y", Points({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}), Ints({4, 0, 1, 2, 3}),
         {0, 1, 0}, 2, 1.0},
        {"normal along x", Points({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}), Ints({4, 0, 1, 2, 3}),
         {1, 0, 0}, 2, 1.0},
        {"concave L", Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}),
         Ints({6, 0, 1, 2, 3, 4, 5}), {0, 0, 1}, 4, 3.0},
        {"square with a square hole",
         Points({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}),
         Ints({4, 0, 1, 2, 3, -4, 4, 5, 6, 7}), {0, 0, 1}, 8, 8.0},
        {"repeated adjacent vertex", Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}),
         Ints({5, 0, 1, 1, 2, 3}), {0, 0, 1}, 2, 2.0},
        {"closing vertex repeated", Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}),
         Ints({5, 0, 1, 2, 3, 0}), {0, 0, 1}, 2, 2.0, true},
    };
    for (const Case& c : cases) {
        if (c.builtinOnly && GetParam() == TessBackend::kGlu) continue;
        PointArray v = c.v;
        IntArray tris, map;
        // A result of 0 is success; with no shell passed, a new vertex would be appended to v,
        // which the next check forbids.
        ASSERT_EQ(Tessellate(c.faces, v, nullptr, tris, &map, nullptr), 0) << c.name;
        EXPECT_EQ(v.count, c.v.count) << c.name << ": no vertex may be added";
        // Each triangle takes four entries in tris and one entry in map.
        EXPECT_EQ(tris.count, 4 * map.count) << c.name;
        Check m = Measure(tris, map, v, 0, c.normal);
        EXPECT_EQ(m.triangles, c.triangles) << c.name;
        EXPECT_EQ(map.count, c.triangles) << c.name;
        EXPECT_NEAR(m.area, c.area, 1e-4) << c.name;
        EXPECT_TRUE(m.allPositive) << c.name;
        // Every triangle may use only indices listed in its face; position 0 holds the count and
        // is skipped, and a negative hole count never equals an index.
        for (int t = 0; t < map.count; ++t) {
            EXPECT_EQ(tris[4 * t], 3) << c.name;
            for (int k = 1; k <= 3; ++k) {
                int idx = tris[4 * t + k];
                bool inFace = false;
                for (int i = 0; i < c.faces.count; ++i)
                    if (c.faces[i] == idx && i > 0) inFace = true;
                EXPECT_TRUE(inFace) << c.name << ": index " << idx;
            }
        }
    }
}

TEST_P(TessellateBothWays, FaceNumbersSkipSmallFacesAndHoles) {
    PointArray v = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // These faces have 2, 3, 1 and 3 points; the 2-point and 1-point faces give no triangles but
    // keep their numbers, so the triangles come from faces 1 and 3.
    IntArray faces = Ints({2, 0, 1, 3, 0, 1, 2, 1, 3, 3, 1, 3, 2});
    IntArray tris, map;
    Tessellate(faces, v, nullptr, tris, &map, nullptr);
    ASSERT_EQ(map.count, 2);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], 3);
    // An entry of count 0 is an empty face, numbered like any face (the face
    // normals and colours count it too), not a hole.
    faces = Ints({3, 0, 1, 2, 0, 3, 1, 3, 2});
    Tessellate(faces, v, nullptr, tris, &map, nullptr);
    ASSERT_EQ(map.count, 2);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 2);
}

// A bad face yields few or no triangles and never stops the next face.
TEST_P(TessellateBothWays, BadFacesDoNotStopTheNextFace) {
    const float nan = std::nanf(""), inf = INFINITY;
    // Points 4, 5, 6 form a triangle of area 0.5 that is face 1 in every case; point 7 holds a NaN
    // and point 8 an infinity.
    PointArray v = Points({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0},
                           {nan, 1, 0}, {inf, 0, 0}});
    struct Case { const char* name; IntArray faces; };
    const Case cases[] = {
        {"bow tie", Ints({4, 0, 1, 2, 3, 3, 4, 5, 6})},
        {"index outside the vertices", Ints({4, 0, 1, 99, 3, 3, 4, 5, 6})},
        {"all points equal", Ints({3, 0, 0, 0, 3, 4, 5, 6})},
        {"coordinate not a number", Ints({4, 0, 7, 2, 3, 3, 4, 5, 6})},
        {"infinite coordinate in a hole", Ints({4, 0, 2, 1, 3, -3, 0, 8, 2, 3, 4, 5, 6})},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh copy, since the GLU back end may append crossing vertices.
        PointArray w = v;
        IntArray tris, map;
        Tessellate(c.faces, w, nullptr, tris, &map, nullptr);
        ASSERT_GE(map.count, 1) << c.name;
        // The last triangle must come from face 1, and its area must still be 0.5, whatever face 0
        // produced.
        EXPECT_EQ(map[map.count - 1], 1) << c.name;
        EXPECT_NEAR(Measure(tris, map, w, 1, {0, 0, 1}).area, 0.5, 1e-5) << c.name;
    }
}

// Random star-shaped polygons, some with a hole: the triangles must tile them.
TEST_P(TessellateBothWays, RandomStarPolygonsAreTiled) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> radius(0.5f, 1.0f);
    for (int round = 0; round < 40; ++round) {
        // Rounds grow from 5 to 122 points; radii between 2 and 4 at increasing angles keep the
        // polygon star-shaped about the origin.
        const int n = 5 + round * 3;
        PointArray v;
        IntArray faces;
        faces.Append(n);
        for (int k = 0; k < n; ++k) {
            float a = 6.2831853f * float(k) / float(n), r = 4.0f * radius(rng);
            // Append returns the new point's index, so the face list records the points in
            // insertion order.
            faces.Append(v.Append(Point3(r * std::cos(a), r * std::sin(a), 0.5f)));
        }
        const bool hole = round % 2 == 1;
        // The square of side 2 reaches at most √2 from the centre, inside the smallest radius of
        // 2, so it always lies within the outer contour.
        if (hole) {  // a small clockwise square in the middle
            faces.Append(-4);
            for (Point3 p : {Point3(-1, -1, 0.5f), Point3(-1, 1, 0.5f), Point3(1, 1, 0.5f), Point3(1, -1, 0.5f)})
                faces.Append(v.Append(p));
        }
        // faces.data + 1 skips the count, and the hole removes its area of 4; z = 0.5 leaves the
        // area along z unchanged because the cross-product sum does not depend on the origin.
        double expected = ContourArea(v, faces.data + 1, n, {0, 0, 1}) - (hole ? 4.0 : 0.0);
        IntArray tris, map;
        PointArray w = v;
        Tessellate(faces, w, nullptr, tris, &map, nullptr);
        Check m = Measure(tris, map, w, 0, {0, 0, 1});
        EXPECT_NEAR(m.area, expected, 1e-3 * expected) << "round " << round;
        EXPECT_TRUE(m.allPositive) << "round " << round;
        // n outer points plus 4 hole points with one hole give n + 4 + 2 - 2 = n + 4 triangles.
        EXPECT_EQ(m.triangles, n - 2 + (hole ? 6 : 0)) << "round " << round;
    }
}

// Self-intersecting, repeating and collinear polygons: each call ends, writes only
// indices of its face (or vertices it made) and leaves the following face intact.
TEST_P(TessellateBothWays, GarbagePolygonsNeverBreakIt) {
    std::mt19937 rng(11);
    // Grid coordinates from 0 to 6 repeat often and make edges cross and overlap.
    std::uniform_int_distribution<int> grid(0, 6), size(3, 30);
    for (int round = 0; round < 300; ++round) {
        PointArray v;
        IntArray faces;
        const int n = size(rng);
        faces.Append(n);
        for (int k = 0; k < n; ++k) faces.Append(v.Append(Point3(float(grid(rng)), float(grid(rng)), 0)));
        // Every third round adds a hole of four random points.
        if (round % 3 == 0) {
            faces.Append(-4);
            for (int k = 0; k < 4; ++k) faces.Append(v.Append(Point3(float(grid(rng)), float(grid(rng)), 0)));
        }
        // base is the first index of the trailing clean triangle and original is the vertex count
        // before tessellation, so any index at or past original was created by the back end.
        const int base = v.count;
        faces.Append(3);
        for (Point3 p : {Point3(10, 0, 0), Point3(11, 0, 0), Point3(10, 1, 0)}) faces.Append(v.Append(p));
        const int original = v.count;
        // A different seed each round varies the built-in back end's results.
        SetTrapezoidSeed(uint32_t(round));
        IntArray tris, map;
        Tessellate(faces, v, nullptr, tris, &map, nullptr);
        ASSERT_EQ(tris.count, 4 * map.count) << "round " << round;
        ASSERT_GE(map.count, 1) << "round " << round;
        EXPECT_EQ(map[map.count - 1], 1) << "round " << round;
        for (int i = 0; i < map.count; ++i) {
            for (int k = 1; k <= 3; ++k) {
                int idx = tris[4 * i + k];
                // Face 0's triangles may use its own points below base or new vertices; face 1's
                // may use only its three points from base up to original.
                bool ok = map[i] == 0 ? (idx >= 0 && idx < base) || (idx >= original && idx < v.count)
                                      : idx >= base && idx < original;
                EXPECT_TRUE(ok) << "round " << round << " index " << idx;
            }
        }
    }
}

// The map only changes where coordinates are read: output indices stay those of the
// face list.
TEST_P(TessellateBothWays, IndexMapRedirectsCoordinates) {
    PointArray v = Points({{0, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}});
    IntArray faces = Ints({4, 10, 11, 12, 13});  // indices 10..13 read positions longMap[...]
    IntArray longMap;
    // Entries 0 to 9 are padding, and entries 10 to 13 map to 3, 2, 1, 0.
    for (int i = 0; i < 10; ++i) longMap.Append(0);
    for (int32_t m : {3, 2, 1, 0}) longMap.Append(m);
    IntArray tris, fmap;
    Tessellate(faces, v, &longMap, tris, &fmap, nullptr);
    ASSERT_EQ(fmap.count, 2);
    for (int t = 0; t < 2; ++t) {
        for (int k = 1; k <= 3; ++k) {
            int idx = tris[4 * t + k];
            EXPECT_TRUE(idx >= 10 && idx <= 13) << idx;
        }
    }
    Check m;
    for (int t = 0; t < 2; ++t) {
        Point3 p[3];
        // Read through the map, the four indices visit (0,0), (2,0), (2,1), (0,1), a
        // counter-clockwise 2 by 1 rectangle of area 2.
        for (int k = 0; k < 3; ++k) p[k] = v[longMap[tris[4 * t + 1 + k]]];
        m.area += 0.5 * Dot(Cross(p[1] - p[0], p[2] - p[0]), Point3(0, 0, 1));
    }
    EXPECT_NEAR(m.area, 2.0, 1e-5) << "triangles follow the mapped positions' winding";
}

// The built-in back end leaves the C library's generator alone, and a set seed
// repeats its results.
TEST(TessellateBuiltin, SeededAndIndependentOfRand) {
    PointArray v;
    IntArray faces;
    faces.Append(40);
    for (int k = 0; k < 40; ++k) {
        // Every third point at radius 2 instead of 4 makes a concave 40-gon, which is split into
        // 38 triangles.
        float a = 6.2831853f * float(k) / 40.0f, r = (k % 3 == 0) ? 2.0f : 4.0f;
        faces.Append(v.Append(Point3(r * std::cos(a), r * std::sin(a), 0)));
    }
    std::srand(99);
    // The first rand() value after srand(99) is recorded and the generator reseeded, so rand()
    // below matches it only if triangulation drew nothing from it.
    const int expected = std::rand();
    std::srand(99);
    IntArray first, second, map;
    SetTrapezoidSeed(5);
    TrapezoidTriangulate(faces, v, nullptr, first, &map);
    EXPECT_EQ(std::rand(), expected);
    // Reseeding with 5 must reproduce exactly the same triangle list.
    SetTrapezoidSeed(5);
    TrapezoidTriangulate(faces, v, nullptr, second, &map);
    EXPECT_EQ(std::vector<int32_t>(first.begin(), first.end()), std::vector<int32_t>(second.begin(), second.end()));
    EXPECT_EQ(map.count, 38);
}

// Crossing edges make GLU create a vertex at the crossing: appended to the positions
// without a shell, added to the shell with interpolated attributes with one.
TEST(TessellateGlu, CrossingContoursCombineVertices) {
    if (!GluTessellatorAvailable()) GTEST_SKIP() << "the GLU tessellator library is not installed";
    SetTessellationBackend(TessBackend::kGlu);
    // Edges 0–1 and 2–3 cross at (1, 1), the midpoint of both.
    const PointArray bowTie = Points({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}});
    const IntArray faces = Ints({4, 0, 1, 2, 3});

    PointArray v = bowTie;
    IntArray tris, map;
    Tessellate(faces, v, nullptr, tris, &map, nullptr);
    // Without a shell, the crossing becomes position 4, and both triangles use it.
    ASSERT_EQ(v.count, 5);
    EXPECT_EQ(v[4], Point3(1, 1, 0));
    EXPECT_EQ(map.count, 2);
    for (int t = 0; t < map.count; ++t) {
        bool usesNew = false;
        for (int k = 1; k <= 3; ++k) usesNew |= tris[4 * t + k] == 4;
        EXPECT_TRUE(usesNew) << "triangle " << t;
    }

    // With a shell, the new vertex also gets interpolated attributes, each one here an average of
    // the four edge ends with weight 1/4.
    YvRef<YShell> shell = new YShell(bowTie.count, bowTie.data, faces.count, faces.data);
    const Point3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}};
    const Point3 colors[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const Point3 params[4] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}};
    shell->SetVertexNormals(4, normals, false);
    shell->SetVertexColors(4, colors);
    shell->SetVertexParameters(4, params);
    Tessellate(shell->faces, shell->vertices, nullptr, tris, &map, shell.get());
    ASSERT_EQ(shell->vertices.count, 5);
    ASSERT_EQ(shell->vertexNormals.count, 5);
    // Normals (0,0,1) twice and (1,0,0) twice average to (0.5, 0, 0.5), which is scaled to unit
    // length (h, 0, h); colours average to grey and parameters to (0.5, 0.5).
    const float h = std::sqrt(0.5f);
    struct Expect { const char* name; Point3 got, want; };
    const Expect expects[] = {
        {"position", shell->vertices[4], {1, 1, 0}},
        {"unit normal", shell->vertexNormals[4], {h, 0, h}},
        {"colour", shell->vertexColors[4], {0.5f, 0.5f, 0.5f}},
        {"parameter", shell->vertexParameters[4], {0.5f, 0.5f, 0}},
    };
    for (const Expect& e : expects) {
        EXPECT_NEAR(e.got.x, e.want.x, 1e-5) << e.name;
        EXPECT_NEAR(e.got.y, e.want.y, 1e-5) << e.name;
        EXPECT_NEAR(e.got.z, e.want.z, 1e-5) << e.name;
    }
    // Restores automatic back-end selection for later tests.
    SetTessellationBackend(TessBackend::kAuto);
}

INSTANTIATE_TEST_SUITE_P(Backends, TessellateBothWays, testing::Values(TessBackend::kGlu, TessBackend::kBuiltin),
                         [](const testing::TestParamInfo<TessBackend>& info) {
                             // Names the two instantiations Glu and Builtin in the test output.
                             return std::string(info.param == TessBackend::kGlu ? "Glu" : "Builtin");
                         });

}  // namespace

// Polygons given as points in the plane with their contour lengths: the
// triangles cover the polygon with the outer contour's winding, and the
// polygon's map answers whether a point lies inside, whatever order the
// segments were inserted in.
TEST(TessellateBuiltin, PlaneContoursAndPointsInside) {
    struct Probe {
        double x, y;
        bool inside;
    };
    struct Case {
        const char* name;
        // xy holds the x, y pairs of all contours in turn, and counts gives each contour's number
        // of points.
        std::vector<double> xy;
        std::vector<int32_t> counts;
        int triangles;
        double area;  // signed: negative for a clockwise outer contour
        std::vector<Probe> probes;
    };
    const std::vector<Probe> ring = {{0.5, 0.5, true}, {2.5, 1.5, true}, {1.5, 2.7, true}, {1.5, 1.5, false},
                                     {1.2, 1.8, false}, {4, 1, false},    {-1, 1.5, false}, {1.5, 5, false}};
    const Case cases[] = {
        {"square with a square hole",
         {0, 0, 3, 0, 3, 3, 0, 3, 1, 1, 1, 2, 2, 2, 2, 1}, {4, 4}, 8, 8.0, ring},
        {"the same ring clockwise",
         {0, 0, 0, 3, 3, 3, 3, 0, 1, 1, 2, 1, 2, 2, 1, 2}, {4, 4}, 8, -8.0, ring},
        {"concave L",
         {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}, {6}, 4, 3.0,
         {{0.5, 1.5, true}, {1.5, 0.5, true}, {1.5, 1.5, false}, {3, 0.5, false}}},
        {"closing point repeated", {0, 0, 2, 0, 2, 1, 0, 1, 0, 0}, {5}, 2, 2.0,
         {{1, 0.5, true}, {1, 1.5, false}}},
    };
    for (const Case& c : cases) {
        // Twelve seeds check that neither the triangles nor the point test depend on the random
        // insertion order.
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            SetTrapezoidSeed(seed);
            IntArray tris;
            const int written =
                TrapezoidTriangulateContours(c.xy.data(), c.counts.data(), int(c.counts.size()), tris);
            EXPECT_EQ(written, c.triangles);
            ASSERT_EQ(tris.count, 4 * written);
            double area = 0;
            for (int t = 0; t < written; ++t) {
                ASSERT_EQ(tris[4 * t], 3);
                const double* p[3];
                for (int k = 0; k < 3; ++k) {
                    const int i = tris[4 * t + 1 + k];
                    // Indices are point numbers, so point i sits at entries 2i and 2i + 1 of xy.
                    ASSERT_TRUE(i >= 0 && 2 * i < int(c.xy.size()));
                    p[k] = &c.xy[size_t(2 * i)];
                }
                // Half the 2D cross product of the two edges from p0 is the triangle's signed
                // area, which is positive when the triangle turns counter-clockwise.
                const double a = 0.5 * ((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                                        (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]));
                // A triangle whose area has the same sign as the polygon's turns with the outer
                // contour; the clockwise ring expects -8.
                EXPECT_GT(a * c.area, 0) << "triangle " << t << " turns against the polygon";
                area += a;
            }
            EXPECT_NEAR(area, c.area, 1e-9);
            for (const Probe& probe : c.probes)
                EXPECT_EQ(TrapezoidPointInside(probe.x, probe.y), probe.inside)
                    << "(" << probe.x << ", " << probe.y << ")";
        }
    }
}

// The point test answers only for the last plane polygon of the thread: a polygon
// too small to triangulate, or a face list triangulated since, leaves it none.
TEST(TessellateBuiltin, PointsInsideNeedTheLastPlanePolygon) {
    const double square[] = {0, 0, 2, 0, 2, 2, 0, 2};
    const int32_t four[] = {4};
    IntArray tris;
    ASSERT_EQ(TrapezoidTriangulateContours(square, four, 1, tris), 2);
    EXPECT_TRUE(TrapezoidPointInside(1, 1));

    const int32_t two[] = {2};
    // A two-point contour is too small: nothing is written, tris is emptied and the point test no
    // longer answers true.
    EXPECT_EQ(TrapezoidTriangulateContours(square, two, 1, tris), 0);
    EXPECT_EQ(tris.count, 0);
    EXPECT_FALSE(TrapezoidPointInside(1, 1));

    // A NaN coordinate likewise fails and leaves no polygon for the point test.
    const double bad[] = {0, 0, 2, 0, NAN, 2, 0, 2};
    EXPECT_EQ(TrapezoidTriangulateContours(bad, four, 1, tris), 0);
    EXPECT_FALSE(TrapezoidPointInside(1, 1));

    ASSERT_EQ(TrapezoidTriangulateContours(square, four, 1, tris), 2);
    PointArray v = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    IntArray map;
    // A face-list triangulation made after the last plane polygon also leaves the point test
    // without a polygon.
    TrapezoidTriangulate(Ints({3, 0, 1, 2}), v, nullptr, tris, &map);
    EXPECT_FALSE(TrapezoidPointInside(1, 1));
}

// On a star with a star-shaped hole, the point test agrees with counting the
// contour crossings of a ray for points scattered over and around it.
TEST(TessellateBuiltin, PointsInsideAgreeWithCrossingCounts) {
    std::vector<double> xy;
    const int n = 24;
    for (int k = 0; k < n; ++k) {  // outer star, counter-clockwise
        // Outer radii alternate between 10 and 6; the hole's radii alternate between 3 and 1.5 at
        // negative angles, so the hole runs clockwise.
        const double a = 6.283185307179586 * k / n, r = k % 2 ? 6.0 : 10.0;
        xy.insert(xy.end(), {r * std::cos(a), r * std::sin(a)});
    }
    for (int k = 0; k < n; ++k) {  // the hole, clockwise
        const double a = -6.283185307179586 * k / n, r = k % 2 ? 1.5 : 3.0;
        xy.insert(xy.end(), {r * std::cos(a), r * std::sin(a)});
    }
    const int32_t counts[] = {n, n};
    // Even-odd test with a ray toward +x: each edge that straddles y and is crossed to the right
    // of x flips the answer, so points in the hole count as outside.
    auto crossings = [&](double x, double y) {
        bool in = false;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < n; ++k) {
                const double* p = &xy[size_t(2 * (c * n + k))];
                const double* q = &xy[size_t(2 * (c * n + (k + 1) % n))];
                if ((p[1] > y) != (q[1] > y) && x < p[0] + (y - p[1]) * (q[0] - p[0]) / (q[1] - p[1])) in = !in;
            }
        return in;
    };
    std::mt19937 random(7);
    // The generator runs on across seeds, so each seed sees different points, all in a box that
    // covers the whole star.
    std::uniform_real_distribution<double> coordinate(-11, 11);
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SetTrapezoidSeed(seed);
        IntArray tris;
        // 2n points and one hole: 2n + 2 - 2 triangles.
        ASSERT_EQ(TrapezoidTriangulateContours(xy.data(), counts, 2, tris), 2 * n) << "seed " << seed;
        int inside = 0;
        for (int i = 0; i < 400; ++i) {
            const double x = coordinate(random), y = coordinate(random);
            const bool expected = crossings(x, y);
            inside += expected;
            EXPECT_EQ(TrapezoidPointInside(x, y), expected) << "seed " << seed << " at (" << x << ", " << y << ")";
        }
        // Requiring more than 40 of the 400 points inside ensures both answers are exercised.
        EXPECT_GT(inside, 40);
    }
}
