// The subdivided icosahedron sphere: counts per level, vertices on the sphere,
// its box, spherical parameters and conversion to a plain shell.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "geometry/YPolyShells.h"
#include "geometry/YSphereSubdiv.h"
#include "vrml/YvNodeRef.h"

// Expected counts follow faces = 20·4^level and vertices = 10·4^level + 2. Level 2, for example,
// gives 320 and 162, and Euler's 162 − 480 + 320 = 2 holds with 480 edges.
TEST(YSphereSubdiv, LevelsGiveTheirCountsAndEveryVertexLiesOnTheSphere) {
    struct Case {
        int level;
        int faces, vertices;
    };
    // The level −2 case expects the level 0 counts, so a negative level yields the base
    // icosahedron.
    const Case cases[] = {{0, 20, 12}, {1, 80, 42}, {2, 320, 162}, {3, 1280, 642}, {-2, 20, 12}};
    const Point3 centre(1, -2, 0.5f);
    for (const Case& c : cases) {
        // The last constructor argument is true here, as in the parameter test.
        YvRef<YSphereSubdiv> sphere(new YSphereSubdiv(centre, 2.5f, c.level, true));
        EXPECT_EQ(sphere->GetFaceCount(), c.faces) << "level " << c.level;
        EXPECT_EQ(sphere->vertices.count, c.vertices) << "level " << c.level;
        for (const Point3& p : sphere->vertices)
            ASSERT_NEAR((p - centre).Length(), 2.5f, 1e-5f) << "level " << c.level;
        // A closed surface: every edge is shared by exactly two triangles, once
        // in each direction.
        std::set<std::pair<int, int>> edges;
        // FaceWalker yields one FaceEntry per face; each must be a triangle with three indices.
        FaceWalker walk(sphere->faces);
        FaceEntry e;
        // Inserting each directed edge must succeed. A repeat would mean two triangles run the
        // same edge the same way.
        while (walk.Next(e)) {
            ASSERT_EQ(e.count, 3) << "level " << c.level;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(edges.insert({e.indices[k], e.indices[(k + 1) % 3]}).second) << "level " << c.level;
        }
        // Each directed edge needs its reverse from the neighbouring triangle for the surface to
        // be closed.
        for (const auto& [a, b] : edges) EXPECT_EQ(edges.count({b, a}), 1u) << "level " << c.level;
    }
}

// The box is centre ± radius whatever the level. Centre (1,0,0) with radius 2 gives min (−1,−2,−2)
// and max (3,2,2).
TEST(YSphereSubdiv, BoxComesFromCentreAndRadiusAndTheMeshIsMadeOnFirstUse) {
    for (int level : {0, 2}) {
        YvRef<YSphereSubdiv> sphere(new YSphereSubdiv(Point3(1, 0, 0), 2, level, false));
        Box3 box = sphere->GetBoundingBox();
        EXPECT_EQ(box.min, Point3(-1, -2, -2)) << "level " << level;
        EXPECT_EQ(box.max, Point3(3, 2, 2)) << "level " << level;
        Point3 centre;
        sphere->ComputeCenter(centre);
        EXPECT_EQ(centre, Point3(1, 0, 0));
        // Neither the box nor the centre builds the mesh; only Triangulate does.
        EXPECT_FALSE(sphere->IsBuilt());
        IntArray triangles, faceMap;
        sphere->Triangulate(triangles, faceMap, false);
        EXPECT_TRUE(sphere->IsBuilt());
        // Four entries per triangle: level 0 gives 4·20 = 80, and level 2 gives 4·320 = 1280.
        EXPECT_EQ(triangles.count, 4 * 20 * (level == 0 ? 1 : 16)) << "level " << level;
    }
}

TEST(YSphereSubdiv, SphericalParametersRunAroundAndUpTheSphere) {
    YvRef<YSphereSubdiv> sphere(new YSphereSubdiv());
    sphere->Build(Point3(0, 0, 5), 2, 1, true);
    ASSERT_EQ(sphere->vertexParameters.count, sphere->vertices.count);
    for (int i = 0; i < sphere->vertices.count; ++i) {
        // Dividing by the radius 2 gives the unit direction from the centre (0,0,5).
        Point3 p = (sphere->vertices[i] - Point3(0, 0, 5)) * 0.5f;
        Point3 uv = sphere->vertexParameters[i];
        // v = (asin z + π/2)/π maps z = −1 to 0, the equator to 0.5 and z = 1 to 1. The clamp
        // keeps rounding past ±1 out of asin.
        EXPECT_NEAR(uv.y, (std::asin(std::fmax(-1.0f, std::fmin(1.0f, p.z))) + M_PI / 2) / M_PI, 1e-5) << i;
        EXPECT_GE(uv.x, 0.0f);
        EXPECT_LE(uv.x, 1.0f);
        EXPECT_EQ(uv.z, 0.0f);
    }
    // The poles of a unit sphere map to fixed parameters.
    YvRef<YSphereSubdiv> poles(new YSphereSubdiv());
    const Point3 top[2] = {{0, 0, 1}, {0, 0, -1}};
    // CopyVertices on these unit points returns parameters, not positions. The top (z = 1) gives v
    // = 1 and the bottom gives v = 0, both with u = 0.
    poles->SetVertices(2, top);
    Point3 out[2];
    EXPECT_EQ(poles->CopyVertices(2, out), 2);
    EXPECT_EQ(out[0], Point3(0, 1, 0));
    EXPECT_EQ(out[1], Point3(0, 0, 0));
}

TEST(YSphereSubdiv, ConvertsToAPlainShellWithTheAttributesAskedFor) {
    YvRef<YSphereSubdiv> sphere(new YSphereSubdiv(Point3(0, 0, 0), 1, 1, false));
    // Asking for its own type returns the same object, and an unrelated type gives null.
    EXPECT_EQ(sphere->convertTo(&YSphereSubdiv::classType, 0), sphere.get());
    EXPECT_EQ(sphere->convertTo(&YPolygon::classType, 0), nullptr);

    // Converting builds the mesh first.
    YvRef<YShell> bare(static_cast<YShell*>(sphere->convertTo(&YShell::classType, 0)));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetType().Get(), &YShell::classType);
    // Level 1 gives 42 vertices and 80 faces, even though the sphere was never built before
    // converting.
    EXPECT_EQ(bare->vertices.count, 42);
    EXPECT_EQ(bare->GetFaceCount(), 80);

    // The sphere is rebuilt with parameters and face normals are computed. Flag 0 then drops both
    // in the copy, while flag 1 carries them over along with the same face list.
    sphere->Build(Point3(0, 0, 0), 1, 1, true);
    sphere->GetFaceNormals();
    YvRef<YShell> without(static_cast<YShell*>(sphere->convertTo(&YShell::classType, 0)));
    EXPECT_EQ(without->vertexParameters.count, 0);
    EXPECT_EQ(without->faceNormals.count, 0);
    YvRef<YShell> with(static_cast<YShell*>(sphere->convertTo(&YShell::classType, 1)));
    EXPECT_EQ(with->vertexParameters.count, 42);
    EXPECT_EQ(with->faceNormals.count, 80);
    EXPECT_EQ(with->faces.count, sphere->faces.count);
}
