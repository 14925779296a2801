// The shells' side of a pick: the triangle test, faces with holes, degenerate
// triangles, line and point shells, large shells tested through their
// submeshes, and the volume classification.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/CollisionVolume.h"
#include "geometry/YMesh.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "geometry/YShellI.h"
#include "interaction/ShellPick.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YvNodeRef.h"

namespace {

// Each case calls TriangleBarycentric with the axis pair 0 and 1, and the points lie in z = 0. For
// inside cases it compares the two weights and the snapped x and y. The weights follow v1 and v2,
// not x and y: with v1 = (0, 1, 0) and v2 = (1, 0, 0), the point (0.2, 0.5) gives w = {0.5, 0.2}.
// A point 0.005 outside the first edge still counts as inside and keeps its negative weight.
TEST(TriangleBarycentric, WeightsAndRejections) {
    struct Case {
        const char* name;
        Point3 p, v0, v1, v2;
        bool inside;
        float u, v;
    } const cases[] = {
        {"inside", {0.25f, 0.5f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, 0.25f, 0.5f},
        {"a corner", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, 1, 0},
        {"just outside, within the tolerance", {-0.005f, 0.5f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, -0.005f,
         0.5f},
        {"outside", {0.8f, 0.8f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, 0, 0},
        {"first edge across the first axis", {0.2f, 0.5f, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, true, 0.5f, 0.2f},
        // Zero area: the first edge has no length, the point lies on the second.
        {"first edge of zero length", {0.5f, 0.5f, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, false, 0, 0},
        {"both edges along one line", {0.5f, 0.5f, 0}, {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, false, 0, 0},
        {"three equal corners", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The -9 sentinels show whether the call wrote its outputs, but they are read only for
        // cases expected inside.
        Point3 snapped{-9, -9, -9};
        float w[2] = {-9, -9};
        ASSERT_EQ(TriangleBarycentric(c.p, c.v0, c.v1, c.v2, 0, 1, snapped, w), c.inside) << c.name;
        if (!c.inside) continue;
        EXPECT_NEAR(w[0], c.u, 1e-5f) << c.name;
        EXPECT_NEAR(w[1], c.v, 1e-5f) << c.name;
        EXPECT_NEAR(snapped.x, c.p.x, 1e-5f) << c.name;
        EXPECT_NEAR(snapped.y, c.p.y, 1e-5f) << c.name;
    }
}

// A pick of a lone shell in computeRayHit mode (no culling), the faces tested.
struct ShellPick {
    explicit ShellPick(int mode = 1) {
        t.mode = mode;
        t.exactTest = 2;
        // Elements are initialised once here, after mode and exactTest are set and before any Run.
        t.InitElements();
    }
    // Run clears the hits first, so one ShellPick can pick several shells in a row, as the
    // degenerate and box-only tests do. It returns the nearest hit, or null on a miss.
    YRayHit* Run(YShell& shell, const Point3& from, const Point3& to) {
        t.ClearHits();
        t.ray.SetSegment(from, to);
        shell.Traverse(&t);
        return t.GetNearestHit();
    }
    YRaySelectTraversal t;
};

// In the face list a count of -4 opens a four-corner hole in the preceding face rather than a new
// face. Ring hits must therefore report face 0, and points inside the square from -1 to 1 must
// miss.
TEST(ShellPick, HolesAreNotPartOfTheirFace) {
    const Point3 points[] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0},
                             {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    const int32_t faces[] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
    YvRef<YShell> shell(new YShell(8, points, 10, faces));
    struct Case {
        const char* name;
        float x, y;
        bool hit;
    } const cases[] = {
        {"centre of the hole", 0, 0, false},
        {"inside the hole near its edge", 0.9f, -0.9f, false},
        {"the ring", 1.5f, 0, true},
        {"the ring's corner", -1.8f, 1.8f, true},
        {"outside", 3, 0, false},
    };
    for (const Case& c : cases) {
        ShellPick p;
        const YRayHit* hit = p.Run(*shell, {c.x, c.y, 5}, {c.x, c.y, -5});
        EXPECT_EQ(hit != nullptr, c.hit) << c.name;
        if (hit) { EXPECT_EQ(hit->hitInfo[0], 0) << c.name; }
    }
}

// Coinciding corners would make a barycentric solve divide by zero. The finite check shows the
// zero-area triangle is skipped, and hitInfo[2] and [3] name the second fan triangle's corners 2
// and 3.
TEST(ShellPick, DegenerateFanTrianglesGiveNoHit) {
    // Corners 0 and 1 coincide: the fan's first triangle has no area, the
    // point lies on its one real edge and inside the second triangle.
    const Point3 points[] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int32_t faces[] = {4, 0, 1, 2, 3};
    YvRef<YShell> shell(new YShell(4, points, 5, faces));
    ShellPick p;
    const YRayHit* hit = p.Run(*shell, {0.3f, 0.3f, 5}, {0.3f, 0.3f, -5});
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(std::isfinite(hit->barycentric[0]) && std::isfinite(hit->barycentric[1]));
    EXPECT_EQ(hit->hitInfo[2], 2);
    EXPECT_EQ(hit->hitInfo[3], 3);

    // A face of one line only.
    const Point3 line[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    const int32_t tri[] = {3, 0, 1, 2};
    YvRef<YShell> flat(new YShell(3, line, 4, tri));
    EXPECT_EQ(p.Run(*flat, {0.5f, 0.5f, 5}, {0.5f, 0.5f, -5}), nullptr);
}

// Mode 0 with solid set culls faces seen from behind, and clockwise swaps which winding counts as
// front. After FlipNormals a plain shell reverses its facing, while the indexed shell is still
// picked from the front.
TEST(ShellPick, FacingRulesOfPlainAndIndexedShells) {
    // One counter-clockwise square facing +z, seen from the front and from behind.
    const Point3 points[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const int32_t faces[] = {4, 0, 1, 2, 3};
    struct Case {
        const char* name;
        bool indexed, flip, clockwise, fromFront;
        bool hit;
    } const cases[] = {
        {"plain, front", false, false, false, true, true},
        {"plain, back", false, false, false, false, false},
        {"plain clockwise, front", false, false, true, true, false},
        {"plain clockwise, back", false, false, true, false, true},
        // Flipped normals point to -z: a plain shell then shows its back, an
        // indexed one its front.
        {"plain flipped, back", false, true, false, false, true},
        {"plain flipped, front", false, true, false, true, false},
        {"indexed flipped, front", true, true, false, true, true},
        {"indexed flipped, back", true, true, false, false, false},
        {"indexed, back", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        YvRef<YShell> shell(c.indexed ? static_cast<YShell*>(new YShellI(4, points, 5, faces, false))
                                       : new YShell(4, points, 5, faces));
        if (c.flip) shell->FlipNormals();
        ShellPick p(0);
        p.t.solid = 1;
        p.t.clockwise = c.clockwise;
        const Point3 from{0.2f, 0.3f, c.fromFront ? 5.0f : -5.0f}, to{0.2f, 0.3f, c.fromFront ? -5.0f : 5.0f};
        // The eye is placed at the ray's start, on the same side as the viewer being tested.
        p.t.eye = from;
        EXPECT_EQ(p.Run(*shell, from, to) != nullptr, c.hit) << c.name;
        ShellPick any(1);  // computeRayHit never culls
        EXPECT_NE(any.Run(*shell, from, to), nullptr) << c.name;
    }
}

// The ray at (0.5, -0.5) misses both the line y = x and the two points, yet lies inside their box
// from -1 to 1. Modes 0 and 1 still report a hit on the shell; mode 2 reports none.
TEST(ShellPick, LinesAndPointsArePickedByTheirBoxOutsideGroundFollowing) {
    const Point3 points[] = {{-1, -1, 0}, {1, 1, 0}};
    YvRef<YShell> line(new YPolyline(2, points));
    YvRef<YShell> dots(new YPoints(2, points));
    for (YShell* shell : {line.get(), dots.get()}) {
        for (int mode : {0, 1, 2}) {
            ShellPick p(mode);
            const YRayHit* hit = p.Run(*shell, {0.5f, -0.5f, 5}, {0.5f, -0.5f, -5});
            ASSERT_EQ(hit != nullptr, mode != 2) << shell->GetTypeName() << " mode " << mode;
            if (hit) { EXPECT_EQ(hit->object, shell); }
        }
    }
}

// (0.9, 0.9) lies outside the triangle (x + y = 1.8 > 1) but inside its box from 0 to 1. With
// exactTest 0 the box alone gives a hit, and hitInfo[0] of -1 names no face.
TEST(ShellPick, BoxOnlyWithoutExactTest) {
    const Point3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t faces[] = {3, 0, 1, 2};
    YvRef<YShell> shell(new YShell(3, points, 4, faces));
    ShellPick p;
    p.t.exactTest = 0;
    // Inside the box, beside the triangle.
    const YRayHit* hit = p.Run(*shell, {0.9f, 0.9f, 5}, {0.9f, 0.9f, -5});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitInfo[0], -1);
    p.t.exactTest = 2;
    EXPECT_EQ(p.Run(*shell, {0.9f, 0.9f, 5}, {0.9f, 0.9f, -5}), nullptr);
}

// AdaptTessellation(2) returning 1 confirms the scale raised uSteps above 2·u0 before any pick.
TEST(ShellPick, NurbsSurfaceTessellatesOnlyForARayThroughItsBox) {
    // A bilinear patch over [0, 2] x [0, 2] at z = 0, not yet tessellated.
    const Point3 net[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    YvRef<YNurbsShell> shell(new YNurbsShell());
    ASSERT_TRUE(shell->SetSurface(2, 2, 2, 2, net, 0, nullptr, nullptr, nullptr, 0, 0));
    const int u0 = shell->uSteps;
    // A budget that raised the density above twice the initial steps.
    shell->SetTessellationScale(25.0f);
    ASSERT_EQ(shell->AdaptTessellation(2), 1);
    ASSERT_GT(shell->uSteps, 2 * u0);

    ShellPick p;
    // A ray at (5, 5) misses the box from 0 to 2, so valuesValid stays false and the adapted
    // density survives. A ray through the box tessellates at u0 and hits at z = 0.
    EXPECT_EQ(p.Run(*shell, {5, 5, 5}, {5, 5, -5}), nullptr);
    EXPECT_FALSE(shell->valuesValid) << "a miss of the box tessellates nothing";
    EXPECT_GT(shell->uSteps, 2 * u0);

    const YRayHit* hit = p.Run(*shell, {0.5f, 1.5f, 5}, {0.5f, 1.5f, -5});
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->worldPoint.z, 0.0f, 1e-5f);
    EXPECT_TRUE(shell->valuesValid);
    EXPECT_EQ(shell->uSteps, u0) << "a pick tessellates at the initial density";
}

// A wavy grid of n x n points on z = 0.1 sin(x).
YShell* Grid(int n, bool mesh) {
    std::vector<Point3> points;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) points.push_back({float(c), float(r), 0.1f * std::sin(float(c))});
    if (!mesh) return new YShell(n, n, points.data());
    auto* m = new YMesh();
    m->SetVertices(int(points.size()), points.data());
    m->rows = m->cols = n;
    return m;
}

// A 30 × 30 grid has 900 vertices, well above the limit of 100, so CreateSubmeshes must split it
// into more than one submesh. The expected z is checked only to 0.02 because faces are flat
// between columns 7 and 8. Linear interpolation gives about 0.0757 at x = 7.3, against
// 0.1·sin(7.3) ≈ 0.085.
TEST(ShellPick, LargeShellsAndMeshesHitTheSameFaceAsTheirParts) {
    const Point3 from{7.3f, 12.6f, 5}, to{7.3f, 12.6f, -5};
    YvRef<YShell> whole(Grid(30, false));
    ShellPick p;
    const YRayHit* hit = p.Run(*whole, from, to);
    ASSERT_NE(hit, nullptr);
    const YRayHit expected = *hit;
    EXPECT_EQ(expected.object, whole.get());
    EXPECT_NEAR(expected.worldPoint.z, 0.1f * std::sin(7.3f), 0.02f);

    // Submeshes at a vertex limit of 100, as a setting gives it.
    const int limit = GetShellVertexLimit();
    SetShellVertexLimit(100);
    YvRef<YShell> split(Grid(30, false));
    ASSERT_EQ(split->CreateSubmeshes(GetShellVertexLimit()), 1);
    ASSERT_TRUE(split->submeshes && split->submeshes->next);
    ShellPick q;
    hit = q.Run(*split, from, to);
    // The global limit is restored before any ASSERT below can return early, so other tests never
    // see the 100.
    SetShellVertexLimit(limit);
    // The submeshes must still exist after the pick and the restored limit.
    ASSERT_TRUE(split->submeshes && split->submeshes->next);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object, split.get()) << "hits of a submesh name the parent";
    EXPECT_NEAR(hit->distance, expected.distance, 1e-4f);
    // The submesh hit must name the same face and corners as the unsplit grid, through all four
    // hitInfo entries.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(hit->hitInfo[k], expected.hitInfo[k]) << k;

    YvRef<YShell> mesh(Grid(30, true));
    ShellPick r;
    hit = r.Run(*mesh, from, to);
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->distance, expected.distance, 1e-4f);
    EXPECT_GT(mesh->faces.count, 0) << "the mesh stored its grid faces";
}

TEST(ShellClassifyVolume, InsideApartAndStraddling) {
    // A unit cube of six faces.
    const Point3 cube[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Each face is a count of 4 followed by its corners. Face 1, corners 4 to 7, is the top at z =
    // 1.
    const int32_t faces[] = {4, 0, 3, 2, 1, 4, 4, 5, 6, 7, 4, 0, 1, 5, 4, 4, 1, 2, 6, 5, 4, 2, 3, 7, 6, 4, 3, 0, 4, 7};
    YvRef<YShell> shell(new YShell(8, cube, 30, faces));
    Matrix4 identity;
    identity.SetIdentity();
    // A volume from lo to hi: its eight corners and its six outward planes.
    auto volume = [&](const Point3& lo, const Point3& hi) {
        PointArray points;
        for (int i = 0; i < 8; ++i) points.Append({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        PlaneArray planes;
        planes.Append(Plane3(1, 0, 0, -hi.x));
        planes.Append(Plane3(-1, 0, 0, lo.x));
        planes.Append(Plane3(0, 1, 0, -hi.y));
        planes.Append(Plane3(0, -1, 0, lo.y));
        planes.Append(Plane3(0, 0, 1, -hi.z));
        planes.Append(Plane3(0, 0, -1, lo.z));
        return CollisionVolume(identity, identity, points, planes);
    };
    struct Case {
        const char* name;
        Point3 lo, hi;
        int result;
    } const cases[] = {
        {"shell inside the volume", {-1, -1, -1}, {2, 2, 2}, 1},
        {"apart", {3, 3, 3}, {4, 4, 4}, 2},
        {"volume across the top face", {0.2f, 0.2f, 0.8f}, {0.8f, 0.8f, 1.5f}, 3},
    };
    for (const Case& c : cases) {
        // face starts at -1 and is checked only for the straddling result 3, where it must name
        // the top face.
        int face = -1;
        EXPECT_EQ(shell->ClassifyVolume(shell->faces, volume(c.lo, c.hi), face), c.result) << c.name;
        if (c.result == 3) { EXPECT_EQ(face, 1) << c.name; }
    }
}

}  // namespace
