/*
 * Exercises the polygon shell, whose face list is a flat run of entries: a vertex count followed
 * by that many indices, where a negative count marks a hole in the face before it. Change flags
 * set by the setters are turned into stale marks by Update. Derived data (box, normals, edges,
 * strips, collision model) is rebuilt only when asked for while stale. The tests also cover
 * borrowed buffers, vertex sharing, colour conversion, face counting and validation of unchecked
 * lists. Most tests call Update once to absorb the creation flags, change one thing, and then
 * check what is recomputed or kept.
 */
#include "geometry/YShell.h"

#include "support/StreamCapture.h"
#include "vrml/YvNodeRef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::CapturingReporter;

// A unit square in z = 0, wound counter-clockwise seen from +z, so its face normal is (0, 0, 1).
const Point3 kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const int32_t kQuadFace[5] = {4, 0, 1, 2, 3};

YvRef<YShell> QuadShell() { return new YShell(4, kQuad, 5, kQuadFace); }

// Copies the array into a vector so gtest can compare and print it.
std::vector<int32_t> Ints(const IntArray& a) { return std::vector<int32_t>(a.begin(), a.end()); }

void ExpectPoint(const Point3& got, const Point3& want, const char* name) {
    EXPECT_NEAR(got.x, want.x, 1e-6) << name;
    EXPECT_NEAR(got.y, want.y, 1e-6) << name;
    EXPECT_NEAR(got.z, want.z, 1e-6) << name;
}

TEST(YShell, UpdateTurnsChangesIntoStaleMarks) {
    const Point3 moved[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const Point3 more[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}};
    struct Case {
        const char* name;
        std::function<void(YShell&)> change;
        int result;
        uint32_t mustSet;
        uint32_t mustNotSet;
    };
    // A mustNotSet of ~0u demands that no stale bit at all is set. Vertices of the same count need
    // only a device refill, while a new count forces a rebuild.
    const Case cases[] = {
        {"nothing changed", [](YShell&) {}, 0, 0, ~0u},
        {"vertices of the same count", [&](YShell& s) { s.SetVertices(4, moved); }, 1,
         YShell::kStaleDeviceRefill | YShell::kStaleBox | YShell::kStaleFaceNormals | YShell::kStaleVertexNormals |
             YShell::kStaleCollision | YShell::kStaleCounts,
         YShell::kStaleDeviceRebuild},
        {"vertices of a new count", [&](YShell& s) { s.SetVertices(5, more); }, 1,
         YShell::kStaleDeviceRebuild | YShell::kStaleBox, 0},
        {"colours of the same count", [&](YShell& s) { s.SetVertexColors(4, moved); }, 1,
         YShell::kStaleDeviceRefill, YShell::kStaleDeviceRebuild | YShell::kStaleBox},
        {"new face list", [](YShell& s) { s.SetFaceList(5, kQuadFace); }, 1,
         YShell::kStaleDeviceRebuild | YShell::kStaleFaceNormals | YShell::kStaleCollision, YShell::kStaleBox},
        {"touched only", [](YShell& s) { s.Touch(); }, 1, 0, ~0u},
    };
    for (const Case& c : cases) {
        YvRef<YShell> s = QuadShell();
        // The first Update returns 1 for a new shell. The second leaves only the touched bit, and
        // clearing that bit and stale gives a clean baseline, so only c.change decides the result.
        EXPECT_EQ(s->Update(), 1) << c.name << ": a new shell updates";
        s->Update();  // leaves only the touched bit
        s->ClearTouched();
        s->stale = 0;
        c.change(*s);
        EXPECT_EQ(s->Update(), c.result) << c.name;
        EXPECT_EQ(s->stale & c.mustSet, c.mustSet) << c.name;
        EXPECT_EQ(s->stale & c.mustNotSet, 0u) << c.name;
        if (c.result) {
            // After an Update that found changes, only kChangedTouched is left in changed.
            EXPECT_EQ(s->changed, YShell::kChangedTouched) << c.name;
        }
    }
}

// A negative first counts back from the vertex count; one still negative
// after that removes nothing but still marks the vertices changed.
TEST(YShell, RemoveVerticesCountsBackFromTheEnd) {
    struct Case {
        const char* name;
        int first, count, left;
    };
    // With 4 vertices: first -2 becomes 2, and count 5 is cut to the 2 that remain, leaving 2. A
    // count of -1 runs to the end, so removing from index 1 leaves 1. First -5 becomes -1, still
    // negative, so nothing is removed.
    const Case cases[] = {
        {"last two", -2, 5, 2},
        {"second only", 1, 1, 3},
        {"from the second to the end", 1, -1, 1},
        {"before the first", -5, 1, 4},
    };
    for (const Case& c : cases) {
        YvRef<YShell> s = QuadShell();
        s->Update();
        s->changed = 0;
        s->RemoveVertices(c.first, c.count);
        EXPECT_EQ(s->GetVertices().count, c.left) << c.name;
        // The vertices-changed bit must be set even when nothing was removed.
        EXPECT_NE(s->changed & YShell::kChangedVertices, 0u) << c.name;
    }
}

TEST(YShell, FirstUpdateCountsFacesAndMarksDerivedData) {
    YvRef<YShell> s = QuadShell();
    // A newly built shell carries kChangedCreated until its first Update.
    EXPECT_EQ(s->changed & YShell::kChangedCreated, YShell::kChangedCreated);
    EXPECT_EQ(s->Update(), 1);
    EXPECT_EQ(s->faceCount, 1);
    const uint32_t expected = YShell::kStaleBox | YShell::kStaleVertexNormals | YShell::kStaleCollision;
    EXPECT_EQ(s->stale & expected, expected);
    EXPECT_EQ(s->changed, YShell::kChangedTouched);
}

// Derived data is computed when asked for and stale, and kept otherwise.
TEST(YShell, DerivedDataIsLazy) {
    YvRef<YShell> s = QuadShell();
    s->Update();
    // Nothing is computed before it is asked for, so faceNormals is still empty here.
    EXPECT_EQ(s->faceNormals.count, 0) << "nothing computed before it is asked for";
    ExpectPoint(s->GetFaceNormals()[0], {0, 0, 1}, "face normal");
    s->faceNormals[0] = Point3(9, 9, 9);  // a mark: a recomputation would overwrite it
    s->GetFaceNormals();
    ExpectPoint(s->faceNormals[0], {9, 9, 9}, "kept while fresh");
    EXPECT_FLOAT_EQ(s->GetBoundingBox().max.x, 1.0f);

    const Point3 bigger[4] = {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}};
    s->SetVertices(4, bigger);
    s->Update();
    // The new vertices mark the box stale, so it grows to x = 3 on the next request.
    EXPECT_FLOAT_EQ(s->GetBoundingBox().max.x, 3.0f);
    ExpectPoint(s->GetFaceNormals()[0], {0, 0, 1}, "recomputed after the vertices changed");

    // Normals given after a face change stay in force.
    s->SetFaceList(5, kQuadFace);
    const Point3 given(0, 1, 0);
    // Normals set after the face change are returned as given instead of the computed (0, 0, 1).
    s->SetFaceNormals(1, &given, false);
    ExpectPoint(s->GetFaceNormals()[0], given, "given normal");
}

TEST(YShell, BorrowedBuffersAreNeverWritten) {
    Point3 lender[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    YvRef<YShell> s = new YShell();
    // The shell now points straight at the caller's array.
    s->SetVerticesNoCopy(4, lender);
    EXPECT_EQ(s->vertices.data, lender);
    // Appending has to grow the array, so the shell moves to a buffer of its own, and lender keeps
    // its 4 points.
    s->AddVertex(Point3(5, 5, 5), false);
    EXPECT_NE(s->vertices.data, lender);
    EXPECT_EQ(s->vertices.count, 5);
    s->SetVerticesNoCopy(4, lender);
    const Point3 other[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    // Copying a set of the same count writes into the shell's own storage, not into the borrowed
    // lender array.
    s->SetVertices(4, other);
    ExpectPoint(lender[0], {0, 0, 0}, "lender untouched by a copy of the same count");
    ExpectPoint(s->vertices[0], {7, 7, 7}, "shell holds the copy");
    s->SetVertexNormalsCopy(4, lender, false);
    s->FlipNormals();
    ExpectPoint(lender[1], {1, 0, 0}, "lender untouched by a flip");
}

TEST(YShell, FaceCountsAndFlags) {
    struct Case {
        const char* name;
        std::vector<int32_t> faces;
        int count;
        bool allTriangles, holes;
    };
    // The empty list counts as all triangles. In the last case the second face claims 7 indices
    // with only 1 left; it is still counted as a face and clears kAllTriangles.
    const Case cases[] = {
        {"empty", {}, 0, true, false},
        {"triangle with a hole", {3, 0, 1, 2, -3, 3, 4, 5}, 1, true, true},
        {"quad and triangle", {4, 0, 1, 2, 3, 3, 0, 1, 2}, 2, false, false},
        {"count past the end is cut", {3, 0, 1, 2, 7, 1}, 2, false, false},
    };
    // All six vertices sit at the origin, since only face counting matters.
    const Point3 v[6] = {};
    for (const Case& c : cases) {
        YvRef<YShell> s = new YShell(6, v, int(c.faces.size()), c.faces.data());
        s->Update();
        EXPECT_EQ(s->GetFaceCount(), c.count) << c.name;
        EXPECT_EQ((s->props & YShell::kAllTriangles) != 0, c.allTriangles) << c.name;
        EXPECT_EQ((s->props & YShell::kHasHoles) != 0, c.holes) << c.name;
    }
}

TEST(YShell, FaceNormalsAndPlanes) {
    const Point3 v[5] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 5}, {0, 0, 0}};
    // A CCW triangle at z = 1, a segment, a point.
    const int32_t faces[] = {3, 0, 1, 2, 2, 3, 4, 1, 3};
    YvRef<YShell> s = new YShell(5, v, 9, faces);
    s->Update();
    // Passing true also builds facePlanes, one per face.
    EXPECT_NE(s->ComputeFaceNormals(true), 0);
    ASSERT_EQ(s->faceNormals.count, 3);
    ASSERT_EQ(s->facePlanes.size(), 3u);
    ExpectPoint(s->faceNormals[0], {0, 0, 1}, "triangle normal");
    // The triangle lies at z = 1 with normal +z, so n·p = 1 and a distance of -1 puts it on the
    // plane n·p + d = 0.
    EXPECT_FLOAT_EQ(s->facePlanes[0].distance, -1.0f);
    // The two projection axes are packed in two-bit fields: x (0) in the low bits and y (1)
    // shifted left by two.
    EXPECT_EQ(s->facePlanes[0].axes, 0u | (1u << 2)) << "z-facing faces project to (x, y)";
    // The two-vertex segment and the one-vertex point get the default normal +z and distance 0.
    for (int f = 1; f < 3; ++f) {
        ExpectPoint(s->faceNormals[f], {0, 0, 1}, "small face");
        EXPECT_EQ(s->facePlanes[size_t(f)].distance, 0.0f);
    }
    s->props |= YShell::kFlipNormals;
    s->ComputeFaceNormals(false);
    ExpectPoint(s->faceNormals[0], {0, 0, -1}, "flipped");
}

TEST(YShell, VertexNormalsReachHoleVertices) {
    // The hole (3, 4, 5) is wound clockwise, yet its vertices are expected to take the outer
    // face's +z normal.
    const Point3 v[6] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}};
    const int32_t faces[] = {3, 0, 1, 2, -3, 3, 4, 5};
    YvRef<YShell> s = new YShell(6, v, 8, faces);
    s->Update();
    PointArray& n = s->GetVertexNormals();
    ASSERT_EQ(n.count, 6);
    for (int i = 0; i < 6; ++i) ExpectPoint(n[i], {0, 0, 1}, "vertex normal");
    EXPECT_NE(s->props & YShell::kVertexNormalsComputed, 0u);
}

TEST(YShell, EdgesOfAQuad) {
    YvRef<YShell> s = QuadShell();
    EXPECT_EQ(s->ComputeEdges(), 1);
    std::vector<std::pair<int, int>> got;
    for (const EdgePair& e : s->edges) got.emplace_back(e.a, e.b);
    // Each edge lists its smaller index first, and the closing edge 3–0 comes first.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 3}, {0, 1}, {1, 2}, {2, 3}}));
    s->SetFaceList(5, kQuadFace);
    s->Update();
    EXPECT_TRUE(s->edges.empty()) << "a face change drops the edges";
}

TEST(YShell, PlaneAndSharing) {
    const Point3 v[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    const int32_t faces[] = {3, 0, 1, 2, 3, 1, 3, 2};
    YvRef<YShell> s = new YShell(6, v, 8, faces);
    s->Update();
    Plane3 plane;
    // The result is 2 until kPlanar is set and 1 after.
    EXPECT_EQ(s->GetPlane(plane), 2);
    s->props |= YShell::kPlanar;
    EXPECT_EQ(s->GetPlane(plane), 1);
    ExpectPoint(plane.normal, {0, 0, 1}, "plane normal");

    // Vertex sharing returns the index of an existing vertex within 0.001. A point 0.002 away is
    // appended at index 6.
    EXPECT_EQ(s->AddVertex(Point3(1.0009f, 0, 0), true), 1) << "within 0.001: shared";
    EXPECT_EQ(s->AddVertex(Point3(1.002f, 0, 0), true), 6) << "farther: appended";
}

TEST(YShell, MergeToleranceIsSettable) {
    const Point3 v[1] = {{1, 0, 0}};
    const int32_t face[] = {1, 0};
    YvRef<YShell> s = new YShell(1, v, 2, face);
    // The tolerance is a squared distance: 0.01 * 0.01 allows 0.01, and 1e-6 allows 0.001. It is
    // global, so it is reset at the end for later tests.
    SetShellMergeTolerance(0.01f * 0.01f);
    EXPECT_EQ(s->AddVertex(Point3(1.009f, 0, 0), true), 0) << "within a grid step of 0.01";
    EXPECT_EQ(s->AddVertex(Point3(1.02f, 0, 0), true), 1) << "beyond it";
    SetShellMergeTolerance(1e-6f);
    // 1.009 is 0.009 away from vertex 0, which is beyond 0.001, so it is appended as index 2.
    EXPECT_EQ(s->AddVertex(Point3(1.009f, 0, 0), true), 2) << "back at 0.001";
}

TEST(YShell, ColoursBetweenFacesAndVertices) {
    // Two triangles split the quad along 0–2, so vertices 0 and 2 belong to both faces.
    YvRef<YShell> s = new YShell(4, kQuad, 8, std::vector<int32_t>{3, 0, 1, 2, 3, 0, 2, 3}.data());
    s->Update();
    const Point3 table[2] = {{1, 0, 0}, {0, 0, 1}};
    const int32_t indices[2] = {1, -1};
    // Face 0 takes table[1], blue, and index -1 gives face 1 white.
    s->SetFaceColorsIndexed(2, indices, 2, table);
    ExpectPoint(s->faceColors[0], {0, 0, 1}, "indexed colour");
    ExpectPoint(s->faceColors[1], {1, 1, 1}, "index -1 gives white");
    EXPECT_EQ(s->ComputeVertexColors(), 1);
    ExpectPoint(s->vertexColors[1], {0, 0, 1}, "vertex of face 0 only");
    // A vertex colour averages the faces that use it: (blue + white) / 2 = (0.5, 0.5, 1).
    ExpectPoint(s->vertexColors[0], {0.5f, 0.5f, 1}, "vertex of both faces");
    s->SetFaceColorsIndexed(0, nullptr, 2, table);
    EXPECT_EQ(s->faceColors.count, 0) << "no index list removes the face colours";
    // With no face colours, ComputeVertexColors returns -1 and leaves no vertex colours.
    EXPECT_EQ(s->ComputeVertexColors(), -1);
    EXPECT_EQ(s->vertexColors.count, 0);
}

TEST(YShell, RemoveDegenerateFaces) {
    IntArray list;
    // The faces are (0,1,2), (1,3,2), (5,5,6), (0,1) and (4,4,7,4,8).
    for (int32_t v : {3, 0, 1, 2, 3, 1, 3, 2, 3, 5, 5, 6, 2, 0, 1, 5, 4, 4, 7, 4, 8}) list.Append(v);
    EXPECT_EQ(RemoveDegenerateFaces(list), 5);
    // A repeated index is dropped, and a face left with fewer than three indices is removed, so
    // (5,5,6) and (0,1) go and (4,4,7,4,8) becomes (4,7,8). The face (1,3,2) comes back rotated as
    // (2,1,3).
    EXPECT_EQ(Ints(list), (std::vector<int32_t>{3, 0, 1, 2, 3, 2, 1, 3, 3, 4, 7, 8}));
}

TEST(YShell, CopyAndAddShell) {
    YvRef<YShell> s = QuadShell();
    s->Update();
    s->GetVertexNormals();
    const Point3 colors[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    s->SetVertexColors(4, colors);
    // The copy keeps the faces, the colours and the vertex normals computed just above.
    YvRef<YShell> copy = s->Copy(nullptr);
    EXPECT_EQ(Ints(copy->faces), Ints(s->faces));
    EXPECT_EQ(copy->vertexColors.count, 4);
    EXPECT_EQ(copy->vertexNormals.count, 4);

    copy->AddShell(*s, false, nullptr);
    EXPECT_EQ(copy->vertices.count, 8);
    // Indices of the appended shell are offset by the 4 vertices already there.
    EXPECT_EQ(Ints(copy->faces), (std::vector<int32_t>{4, 0, 1, 2, 3, 4, 4, 5, 6, 7}));
    EXPECT_EQ(copy->vertexColors.count, 8) << "both had colours: appended";
    EXPECT_EQ(copy->GetFaceCount(), 2);

    Point3 out[2];
    EXPECT_EQ(s->CopyVertices(2, out), 2);
}

// A shell that was empty when first counted takes quads added later as quads:
// triangulation then splits them.
TEST(YShell, AddedFacesAreCountedAfresh) {
    YvRef<YShell> merged(new YShell());
    // Counting the empty shell first must not leave a stale all-triangles flag once a quad
    // arrives.
    EXPECT_EQ(merged->GetFaceCount(), 0);
    YvRef<YShell> quad = QuadShell();
    merged->AddShell(*quad, false, nullptr);
    EXPECT_FALSE(merged->props & YShell::kAllTriangles);
    merged->TriangulateFaces();
    // The quad is split into two triangles: 2 x (1 + 3) = 8 entries.
    EXPECT_EQ(Ints(merged->faces).size(), 8u);
    EXPECT_EQ(merged->faces[0], 3);
    EXPECT_EQ(merged->faces[4], 3);
}

// Faces appended list after list are counted on their own, and the count and
// kinds stay those of the whole list: from an empty shell, a counted list and
// a list never counted, and past a list whose last entry is cut short, which
// takes in the entries appended after it.
TEST(YShell, AppendedFacesKeepTheCountOfTheWholeList) {
    const std::vector<std::vector<int32_t>> appends = {
        {3, 0, 1, 2, 3, 2, 3, 4},    // triangles
        {4, 0, 1, 2, 3},             // a quad
        {3, 0, 1, 2, -3, 3, 4, 5},   // a triangle with a hole
        {3, 3, 4, 5},                // one more triangle
        {5, 0, 1},                   // cut short
        {3, 0, 1, 2, 3, 3, 4, 5},
    };
    const Point3 v[6] = {};
    const int32_t triangle[4] = {3, 0, 1, 2};
    // Three starting states: no faces, one triangle already counted, and one triangle never
    // counted.
    for (const char* before : {"empty", "counted", "never counted"}) {
        YvRef<YShell> s = new YShell(6, v, 0, nullptr);
        if (std::string(before) != "empty") s->SetFaceList(4, triangle);
        if (std::string(before) == "counted") s->GetFaceCount();
        for (size_t i = 0; i < appends.size(); ++i) {
            s->AppendFaces(int(appends[i].size()), appends[i].data());
            // A fresh shell over the same entries gives the reference count and kinds.
            YvRef<YShell> whole = new YShell(6, v, s->faces.count, s->faces.data);
            whole->Update();
            const uint32_t kinds = YShell::kAllTriangles | YShell::kHasHoles;
            EXPECT_EQ(s->GetFaceCount(), whole->GetFaceCount()) << before << ", append " << i;
            EXPECT_EQ(s->props & kinds, whole->props & kinds) << before << ", append " << i;
        }
    }
}

TEST(YShell, CollisionModelFansOuterContours) {
    const Point3 v[12] = {{0, 0, 0}, {4, 0, 0}, {5, 2, 0}, {2, 4, 0}, {-1, 2, 0}, {1, 1, 0},
                          {1, 2, 0}, {2, 1, 0}, {9, 9, 9}, {10, 9, 9}, {9, 10, 9}, {0, 0, 0}};
    // A pentagon with a triangular hole, then a triangle. Vertex 11 is unused.
    const int32_t faces[] = {5, 0, 1, 2, 3, 4, -3, 5, 6, 7, 3, 8, 9, 10};
    YvRef<YShell> s = new YShell(12, v, 14, faces);
    s->Update();
    ASSERT_NE(s->stale & YShell::kStaleCollision, 0u);
    s->BuildCollisionModel();
    EXPECT_EQ(s->stale & YShell::kStaleCollision, 0u);
    const RapidModel& m = *s->collisionModel;
    // The pentagon fans into 5 - 2 = 3 triangles and the hole adds none. Ids are face numbers, and
    // the hole is not counted as a face, so the ids are 0, 0, 0, 1.
    ASSERT_EQ(m.GetTriangleCount(), 4);
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(m.GetTriangles()[i].id);
    EXPECT_EQ(ids, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(m.GetState(), RapidModel::kBuilt);
    // While the model is fresh, GetCollisionModel returns the same object.
    EXPECT_EQ(&s->GetCollisionModel(), &m) << "fresh: kept";

    // A face change makes the model stale; asking for it rebuilds it.
    const int32_t one[4] = {3, 0, 1, 2};
    s->SetFaceList(4, one);
    s->Update();
    EXPECT_EQ(s->GetCollisionModel().GetTriangleCount(), 1);
    EXPECT_EQ(s->stale & YShell::kStaleCollision, 0u);
}

// Face lists from files are checked once, by the validator; the derived data never
// reads or writes outside the arrays whatever the list holds.
TEST(YShell, FaceListValidatorAndUntrustedLists) {
    struct Case { const char* name; std::vector<int32_t> faces; const char* fault; };
    const Case cases[] = {
        {"count past the end", {3, 0, 1, 2, 5, 0, 1}, "runs past the end"},
        {"index out of range", {3, 0, 1, 4}, "outside the 4 vertices"},
        {"negative index", {3, 0, -1, 2}, "outside the 4 vertices"},
        {"hole before any face", {-3, 0, 1, 2, 3, 0, 1, 2}, "follows no face"},
        {"huge negative count", {3, 0, 1, 2, INT32_MIN, 0}, "runs past the end"},
        {"sound list with a zero count", {0, 3, 0, 1, 2, -3, 1, 2, 3}, nullptr},
    };
    for (const Case& c : cases) {
        IntArray list;
        for (int32_t v : c.faces) list.Append(v);
        CapturingReporter reporter;
        // The arguments are the list, the vertex count and the file name. A fault returns -1 and
        // reports one error naming the file and the fault.
        int result = ValidateFaceList(list, 4, "test.3dv");
        if (c.fault) {
            EXPECT_EQ(result, -1) << c.name;
            ASSERT_EQ(reporter.errors.size(), 1u) << c.name;
            EXPECT_NE(reporter.errors[0].find("test.3dv"), std::string::npos) << c.name;
            EXPECT_NE(reporter.errors[0].find(c.fault), std::string::npos) << c.name << ": " << reporter.errors[0];
        } else {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_TRUE(reporter.errors.empty()) << c.name;
        }

        // Every derived computation on the unchecked list stays in bounds.
        YvRef<YShell> s = new YShell(4, kQuad, list.count, list.data);
        // The shell's own check agrees with the free function.
        EXPECT_EQ(s->ValidateFaces("test.3dv"), c.fault ? -1 : 0) << c.name;
        const Point3 colors[4] = {};
        s->SetVertexColors(4, colors);
        // Strips are forced on so that UpdateAndStrip also walks the list.
        s->props |= YShell::kBuildStrips;
        s->UpdateAndStrip();
        s->GetVertexNormals();
        s->ComputeFaceNormals(true);
        s->ComputeFaceColors();
        s->ComputeVertexColors();
        s->ComputeEdges();
        s->BuildCollisionModel();
        Plane3 plane;
        s->GetPlane(plane);
        YvRef<YShell> more = QuadShell();
        more->AddShell(*s, false, nullptr);
        IntArray copy = list;
        RemoveDegenerateFaces(copy);
    }
}

}  // namespace

namespace {

// Strips follow the faces of a shell that keeps them; a shell that does not keep
// them drops its strips when its faces change.
TEST(YShell, StripsFollowTheFaces) {
    // The default applies to shells made after the call. It is turned off again so later shells
    // start without strips.
    YShell::SetDefaultBuildStrips(true);
    YvRef<YShell> keeps = QuadShell();
    YShell::SetDefaultBuildStrips(false);
    YvRef<YShell> plain = QuadShell();
    EXPECT_NE(keeps->props & YShell::kBuildStrips, 0u);
    EXPECT_EQ(plain->props & YShell::kBuildStrips, 0u);

    EXPECT_EQ(keeps->UpdateAndStrip(), 1);
    EXPECT_EQ(Ints(keeps->primitives), (std::vector<int32_t>{-12, 3, 0, 0, 2, 0, 1, -1}));
    EXPECT_EQ(keeps->stale & YShell::kStaleStrips, 0u);
    const int32_t triangle[4] = {3, 0, 1, 2};
    keeps->SetFaceList(4, triangle);
    keeps->UpdateAndStrip();
    EXPECT_EQ(Ints(keeps->primitives), (std::vector<int32_t>{-12, 0, 1, 0, 2, -1}));

    // A shell without kBuildStrips drops strips set through SetPrimitives once its faces change.
    plain->Update();
    plain->SetPrimitives(keeps->primitives);
    plain->SetFaceList(4, triangle);
    plain->UpdateAndStrip();
    EXPECT_EQ(plain->primitives.count, 0);
}

TEST(YShell, NodeSlots) {
    YvRef<YShell> empty = new YShell();
    Box3 box;
    // getBBox reports false for a shell with no vertices.
    EXPECT_FALSE(empty->getBBox(box));
    YvRef<YShell> quad = QuadShell();
    EXPECT_TRUE(quad->getBBox(box));
    EXPECT_EQ(box.max, Point3(1, 1, 0));
    // convertTo returns the shell itself for its own class and nullptr for YObject.
    EXPECT_EQ(quad->convertTo(&YShell::classType, 0), quad.get());
    EXPECT_EQ(quad->convertTo(&YObject::classType, 0), nullptr);
    EXPECT_EQ(quad->getFieldData(), nullptr);
    RtRoot* made = RtType::CreateByName("YShell");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsA(&YvNode::classType));
    YvRef<YShell> holder = static_cast<YShell*>(made);
    // A shell made by name starts with only kChangedCreated set.
    EXPECT_EQ(holder->changed, YShell::kChangedCreated);
}

TEST(YShell, BuiltinModelShell) {
    YvRef<YShell> s = BuildBuiltinModelShell(nullptr, true);
    EXPECT_EQ(s->vertices.count, 623);
    EXPECT_EQ(s->faces.count, 3315);
    int holes = 0, triangles = 0;
    // With 691 faces, 140 of them triangles, 551 are quads: 691 counts + 551*4 + 140*3 = 3315
    // entries.
    EXPECT_EQ(CountFaceKinds(s->faces, 0, holes, triangles), 691);
    EXPECT_EQ(triangles, 140);
    EXPECT_EQ(holes, 0);
    // An empty fault string means the list passes the same checks as ValidateFaceList.
    EXPECT_EQ(FindFaceListFault(s->faces.data, s->faces.count, 623), "");
    const Box3& box = s->GetBoundingBox();
    const float want[6] = {-4.166f, -5.229f, -8.034f, 4.168f, 6.008f, 3.418f};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(box.min[a], want[a], 1e-4) << "axis " << a;
        EXPECT_NEAR(box.max[a], want[3 + a], 1e-4) << "axis " << a;
    }
    // Closed: 551 quads and 140 triangles share 1312 edges, each by two faces.
    s->ComputeEdges();
    // 551*4 + 140*3 = 2624 face sides, which pair up into 1312 edges.
    EXPECT_EQ(s->edges.size(), 1312u);
    EXPECT_EQ(s->vertexNormals.count, 623);
    // Outward: the divergence theorem gives a positive volume.
    double volume = 0;
    // Each face is fanned from its first vertex. Each triangle adds v0·(vk × vk+1) / 6, the signed
    // volume of its tetrahedron with the origin.
    FaceWalker walk(s->faces);
    FaceEntry e;
    while (walk.Next(e)) {
        for (int k = 1; k + 1 < e.n; ++k)
            volume += Dot(s->vertices[e.indices[0]],
                          Cross(s->vertices[e.indices[k]], s->vertices[e.indices[k + 1]])) / 6.0;
    }
    EXPECT_GT(volume, 0.0);
}

}  // namespace
