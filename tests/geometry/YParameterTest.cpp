// Texture-coordinate generation: names, sources, direct and ray mappings.
#include <gtest/gtest.h>

#include <string>

#include "geometry/YCurves.h"
#include "geometry/YMesh.h"
#include "geometry/YParameter.h"
#include "geometry/YShell.h"

namespace {

void ExpectNear(const Point3& p, const Point3& q, const std::string& what, float eps = 1e-5f) {
    EXPECT_NEAR(p.x, q.x, eps) << what;
    EXPECT_NEAR(p.y, q.y, eps) << what;
    EXPECT_NEAR(p.z, q.z, eps) << what;
}

// A box-shaped point set from (0, 0, 0) to (4, 2, 2) with one face.
YvRef<YShell> BoxPoints() {
    const Point3 points[4] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 2}, {1, 1, 1}};
    const int32_t face[5] = {4, 0, 1, 2, 3};
    return YvRef<YShell>(new YShell(4, points, 5, face));
}

}  // namespace

TEST(YParameter, ChoosesByExactNames) {
    YParameter g;
    EXPECT_EQ(g.SetSource("vertex normal"), 3);
    EXPECT_EQ(g.SetSource("Vertex"), -1);
    EXPECT_EQ(g.source, 3);
    EXPECT_EQ(g.sourceName, "vertex normal");
    EXPECT_EQ(g.SetMapping("project"), 0);
    EXPECT_EQ(g.SetMapping("intersect center + normal"), 4);
    EXPECT_EQ(g.SetMapping("intersect"), -1);
    EXPECT_EQ(g.mapping, 4);
    EXPECT_EQ(g.SetSurface("yzx"), 2);
    EXPECT_EQ(g.GetSurfaceObject(), nullptr);

    // A named surface replaces the surface object; a direct kind keeps it.
    EXPECT_EQ(g.SetSurface("plane"), 3);
    YSurface* first = g.GetSurfaceObject();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsA(&YXYPlaneSurface::classType));
    EXPECT_EQ(g.SetSurface("plane"), 3);
    EXPECT_NE(g.GetSurfaceObject(), nullptr);
    EXPECT_TRUE(g.GetSurfaceObject()->IsA(&YXYPlaneSurface::classType));
    EXPECT_EQ(g.SetSurface("xyz"), 0);
    EXPECT_NE(g.GetSurfaceObject(), nullptr);
    EXPECT_EQ(g.SetSurface("torus"), -1);
    EXPECT_EQ(g.surfaceKind, 0);
    EXPECT_EQ(g.surfaceName, "xyz");
}

TEST(YParameter, ProjectsSourcesDirectly) {
    struct Case {
        const char* name;
        const char* source;
        const char* surface;
        bool normalize;
        Point3 expected;  // the parameter of vertex 2, (4, 2, 2)
    };
    const Case cases[] = {
        {"yzx of the vertex", "vertex", "yzx", false, {2, 2, 4}},
        {"xzy of the vertex", "vertex", "xzy", false, {4, 2, 2}},
        {"box-normalised corner", "vertex", "xyz", true, {1, 0.5f, 0.5f}},
        {"normal falls back to the parameters", "vertex normal", "xyz", false, {4, 2, 2}},
        {"colour falls back to the position", "vertex color", "yzx", false, {2, 2, 4}},
        {"native positions", "native", "xyz", true, {4, 2, 2}},
        {"plane surface", "vertex", "plane", false, {4, 2, 2}},
        {"sphere surface", "vertex", "sphere", true, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        YvRef<YShell> shell = BoxPoints();
        YParameter g;
        ASSERT_GE(g.SetSource(c.source), 0) << c.name;
        ASSERT_GE(g.SetSurface(c.surface), 0) << c.name;
        g.normalizeToBox = c.normalize;
        shell->changed = 0;
        EXPECT_EQ(g.Apply(*shell), 0) << c.name;
        ASSERT_EQ(shell->vertexParameters.count, 4) << c.name;
        EXPECT_TRUE(shell->changed & YShell::kChangedVertexAttributes) << c.name;
        if (std::string(c.surface) == "sphere") {
            // (4, 2, 2) normalised is (1, 0.5, 0.5): on the sphere it has u 0.5 + atan2(0.5, 1) / 2pi.
            EXPECT_NEAR(shell->vertexParameters[2].x, 0.5f + std::atan2(0.5f, 1.0f) / 6.2831853f, 1e-5f) << c.name;
        } else {
            ExpectNear(shell->vertexParameters[2], c.expected, c.name);
        }
    }
}

TEST(YParameter, NativeSourceOfAGridIsItsGridCoordinates) {
    YvRef<YMesh> mesh = new YMesh();
    mesh->rows = 2;
    mesh->cols = 3;
    const Point3 points[6] = {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}, {0, 1, 5}, {1, 1, 5}, {2, 1, 5}};
    mesh->SetVertices(6, points);
    YParameter g;
    g.Apply(*mesh);
    ExpectNear(mesh->vertexParameters[4], {0.5f, 1, 0}, "grid coordinates");
    // Through the source matrix, the position moves first.
    g.source = YParameter::kVertexMatrix;
    g.sourceMatrix.SetTranslationXYZ(1, 1, 1);
    g.Apply(*mesh);
    ExpectNear(mesh->vertexParameters[4], {2, 2, 6}, "source matrix");
}

TEST(YParameter, CastsRaysAtTheSurface) {
    const Point3 points[3] = {{0, 0, 5}, {3, 4, 5}, {10, 0, 0}};
    const int32_t face[4] = {3, 0, 1, 2};
    const Point3 down[3] = {{0, 0, -1}, {0, 0, -1}, {1, 0, 0}};

    // Along the normal onto the plane z = 0.
    YvRef<YShell> shell = new YShell(3, points, 4, face);
    shell->SetVertexNormals(3, down, false);
    YParameter g;
    g.SetSource("vertex");
    g.SetSurface("plane");
    g.SetMapping("intersect point + normal");
    g.Apply(*shell);
    ExpectNear(shell->vertexParameters[1], {3, 4, 5}, "point + normal");
    ExpectNear(shell->vertexParameters[2], {10, 0, 0}, "a miss keeps the point");

    // From the eye onto the unit sphere: the ray up the z axis meets the north pole.
    g.SetSurface("sphere");
    g.SetMapping("intersect eye ray");
    g.Apply(*shell);
    EXPECT_NEAR(shell->vertexParameters[0].x, 0, 1e-6f);
    EXPECT_NEAR(shell->vertexParameters[0].y, 0, 1e-6f);

    // The eye ray reflected by the normal: seen from (3, 4, 10), the point
    // (3, 4, 5) with a normal along -z sends the ray back up its own line, which
    // meets the plane behind its origin.
    YvRef<YShell> mirror = new YShell(3, points, 4, face);
    mirror->SetVertexNormals(3, down, false);
    g.SetSurface("plane");
    g.SetMapping("intersect reflected eye ray");
    g.eye = Point3(3, 4, 10);
    g.Apply(*mirror);
    ExpectNear(mirror->vertexParameters[1], {3, 4, 5}, "reflected eye ray");

    // From the shell's centre along the normal; this ray ignores the transform.
    g.SetMapping("intersect center + normal");
    g.SetTranslation(Point3(0, 0, 1));
    g.Apply(*mirror);
    Point3 center;
    mirror->ComputeCenter(center);
    EXPECT_NEAR(mirror->vertexParameters[0].x, center.x, 1e-5f);
    EXPECT_NEAR(mirror->vertexParameters[0].y, center.y, 1e-5f);

    // A shell without normals gets them computed for the ray mappings.
    YvRef<YShell> bare = new YShell(3, points, 4, face);
    g.SetMapping("intersect point + normal");
    g.Apply(*bare);
    EXPECT_EQ(bare->vertexParameters.count, 3);
}

TEST(YParameter, MapsPointsInItsFrame) {
    YParameter g;
    g.SetSurface("xzy");
    g.SetTranslation(Point3(1, 0, 0));
    EXPECT_EQ(g.hasTransform, 1);
    const Point3 in[2] = {{2, 3, 4}, {0, 0, 0}};
    Point3 out[2];
    EXPECT_EQ(g.MapPoints(2, in, out), 2);
    ExpectNear(out[0], {2, 4, 3}, "translated xzy");
    ExpectNear(out[1], {0, 0, 0}, "origin");

    YParameter s;
    s.SetSurface("cylinder");
    EXPECT_EQ(s.MapPoints(1, in, out), 1);
    EXPECT_NEAR(out[0].y, 2, 1e-6f);  // v = z / h
}

TEST(YParameter, LeavesABorrowedParameterBufferAlone) {
    YvRef<YShell> shell = BoxPoints();
    Point3 borrowed[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    shell->SetVertexParametersNoCopy(4, borrowed);
    YParameter g;
    g.SetSource("vertex");
    g.Apply(*shell);
    ExpectNear(shell->vertexParameters[2], {4, 2, 2}, "written");
    ExpectNear(borrowed[2], {7, 7, 7}, "caller's buffer");
}
