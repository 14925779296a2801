// The viewer's swept volume against the shells of a world (collision modes):
// the free part of the motion is found to within 1/1024 of the motion, under
// plain, uniform, non-uniform and mirroring placements and through submeshes,
// and one hit names the shell that stopped it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/CollisionVolume.h"
#include "geometry/collision/Rapid/RapidModel.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YShell.h"
#include "interaction/PickWorld.h"
#include "nodes/geometry/YvNodeShell.h"

namespace {

// A square of half size 0.25 across the motion swept from `start` to `end`:
// the end face first, the start face last, as the viewer's collision volume
// is laid out.
YShell* SweptBox(const Point3& start, const Point3& end) {
    Point3 d = end - start;
    d.Normalize();
    Point3 u = std::fabs(d.z) > 0.9f ? Point3(1, 0, 0) : Point3(0, 0, 1);
    u = UnitCross(d, u);
    const Point3 v = UnitCross(d, u);
    const float h = 0.25f;
    const Point3 corners[4] = {(-h) * u - h * v, h * u - h * v, h * u + h * v, (-h) * u + h * v};
    Point3 points[8];
    for (int k = 0; k < 4; ++k) {
        points[k] = end + corners[k];
        points[k + 4] = start + corners[k];
    }
    const int32_t faces[] = {4, 0, 1, 2, 3, 4, 4, 7, 6, 5, 4, 0, 4, 5, 1,
                             4, 1, 5, 6, 2, 4, 2, 6, 7, 3, 4, 3, 7, 4, 0};
    return new YShell(8, points, 30, faces);
}

struct Sweep {
    Sweep(const Point3& start, const Point3& end, int mode = 3)
        : start(start), end(end), volume(SweptBox(start, end)), scratch(SweptBox(start, end)) {
        identity.SetIdentity();
        context.contactMode = kRapidFirstContact;
        t.mode = mode;
        t.exactTest = 2;
        t.collisionContext = &context;
        t.volumeShell = volume.get();
        t.scratchShell = scratch.get();
        t.volumeMatrix = identity;
        box = std::make_unique<CollisionVolume>(identity, identity, volume->vertices, PlaneArray());
        t.collisionVolume = box.get();
    }
    YRayHit* Run(PickWorld& w) { return w.Pick(t, start, end); }
    YRayHit* Run(YShell& shell) {
        t.InitElements();
        t.ray.SetSegment(start, end);
        shell.Traverse(&t);
        return t.GetNearestHit();
    }

    Point3 start, end;
    Matrix4 identity;
    RapidContext context;
    YvRef<YShell> volume, scratch;
    std::unique_ptr<CollisionVolume> box;
    YRaySelectTraversal t;
};

TEST(ShellCollision, FreePartOfTheMotionUnderEveryPlacement) {
    struct Case {
        const char* name;
        std::string world;  // the wall's Box is B
        float wallFront;    // world z of the face the motion meets
    } const cases[] = {
        {"plain", "Shape { geometry DEF B Box { size 4 4 0.2 } }", 0.1f},
        {"moved and turned", "Transform { translation 0 0 -1 rotation 0 0 1 0.5 children Shape { geometry DEF B Box { size 4 4 0.2 } } }",
         -0.9f},
        {"uniform scale", "Transform { scale 2 2 2 children Shape { geometry DEF B Box { size 2 2 0.1 } } }", 0.1f},
        {"non-uniform scale", "Transform { scale 1 1 2 children Shape { geometry DEF B Box { size 4 4 0.1 } } }",
         0.1f},
        {"mirrored", "Transform { scale -1 1 1 children Shape { geometry DEF B Box { size 4 4 0.2 } } }", 0.1f},
        {"mode 4", "Shape { geometry DEF B Box { size 4 4 0.2 } }", 0.1f},
    };
    const Point3 start{0, 0, 5}, end{0, 0, -5};
    const float tolerance = 10.0f / 1024 + 1e-4f;
    for (const Case& c : cases) {
        PickWorld w(c.world);
        Sweep s(start, end, std::string(c.name) == "mode 4" ? 4 : 3);
        YRayHit* hit = s.Run(w);
        ASSERT_NE(hit, nullptr) << c.name;
        EXPECT_EQ(s.t.hits.Count(), 1) << c.name;
        EXPECT_EQ(hit->object, static_cast<YvNodeShell*>(w.Find("B"))->getShell()) << c.name;
        const float free = c.wallFront - start.z;
        EXPECT_NEAR(hit->localPoint.x, 0, 1e-6f) << c.name;
        EXPECT_NEAR(hit->localPoint.y, 0, 1e-6f) << c.name;
        EXPECT_NEAR(hit->localPoint.z, free, tolerance) << c.name;
        EXPECT_NEAR(hit->distance, std::fabs(hit->localPoint.z), 1e-5f) << c.name;
    }
}

TEST(ShellCollision, StartsAndMissesAndTheNearerOfTwoWalls) {
    const std::string wall = "Shape { geometry Box { size 4 4 0.2 } }";
    const std::string farWall = "Transform { translation 0 0 -2 children " + wall + " }";
    struct Case {
        const char* name;
        std::string world;
        Point3 start, end;
        bool hit;
        float free;
    } const cases[] = {
        // The volume's sides cross the wall's faces from the start.
        {"start already touching the wall", wall, {-1, 0, 0}, {1, 0, 0}, true, 0},
        {"motion short of the wall", wall, {0, 0, 5}, {0, 0, 2}, false, 0},
        {"wall beside the motion", "Transform { translation 50 0 0 children " + wall + " }", {0, 0, 5}, {0, 0, -5},
         false, 0},
        {"Collision collide FALSE", "Collision { collide FALSE children " + wall + " }", {0, 0, 5}, {0, 0, -5},
         false, 0},
        {"Selection fields do not matter", "Selection { select FALSE collide FALSE children " + wall + " }",
         {0, 0, 5}, {0, 0, -5}, true, -4.9f},
        {"far wall listed first", farWall + wall, {0, 0, 5}, {0, 0, -5}, true, -4.9f},
        {"near wall listed first", wall + farWall, {0, 0, 5}, {0, 0, -5}, true, -4.9f},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world);
        Sweep s(c.start, c.end);
        YRayHit* hit = s.Run(w);
        ASSERT_EQ(hit != nullptr, c.hit) << c.name;
        if (!hit) continue;
        EXPECT_EQ(s.t.hits.Count(), 1) << c.name;
        EXPECT_NEAR(hit->localPoint.z, c.free, 10.0f / 1024 + 1e-4f) << c.name;
        if (c.free == 0) {
            EXPECT_EQ(hit->localPoint.z, 0.0f) << c.name;
            EXPECT_EQ(hit->distance, 0.0f) << c.name;
        }
    }
}

// The viewer's volume passes through VRML 1.0 geometry never drawn, without
// building its shell, and is stopped once the shell exists.
TEST(ShellCollision, GeometryNeverDrawnBuildsNoShell) {
    PickWorld w("DEF C Cube { width 4 height 4 depth 0.2 }", false);
    auto* cube = static_cast<YvNodeShell*>(w.Find("C"));
    cube->setShell(nullptr);
    Sweep before({0, 0, 5}, {0, 0, -5});
    EXPECT_EQ(before.Run(w), nullptr);
    EXPECT_EQ(cube->getShell(), nullptr);
    w.browser->UpdateSceneInfo(false);  // a walk that builds shells
    Sweep after({0, 0, 5}, {0, 0, -5});
    EXPECT_NE(after.Run(w), nullptr);
}

TEST(ShellCollision, SpheresCollideByTheirShellInBothModes) {
    for (int mode : {3, 4}) {
        PickWorld w("Shape { geometry DEF B Sphere {} }");
        Sweep s({0, 0, 5}, {0, 0, -5}, mode);
        YRayHit* hit = s.Run(w);
        ASSERT_NE(hit, nullptr) << mode;
        EXPECT_EQ(hit->object, static_cast<YvNodeShell*>(w.Find("B"))->getShell()) << mode;
        EXPECT_NEAR(hit->localPoint.z, -4, 0.05f) << mode;
    }
}

TEST(ShellCollision, SubmeshesNameTheirParent) {
    // A flat grid of 40 x 40 points in the plane z = 0, drawn in pieces.
    std::vector<Point3> points;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c) points.push_back({float(c) - 20, float(r) - 20, 0});
    YvRef<YShell> grid(new YShell(40, 40, points.data()));
    const int limit = GetShellVertexLimit();
    SetShellVertexLimit(200);
    ASSERT_EQ(grid->CreateSubmeshes(GetShellVertexLimit()), 1);
    Sweep s({0.3f, 0.3f, 5}, {0.3f, 0.3f, -5});
    YRayHit* hit = s.Run(*grid);
    SetShellVertexLimit(limit);
    ASSERT_TRUE(grid->submeshes && grid->submeshes->next);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object, grid.get());
    EXPECT_NEAR(hit->localPoint.z, -5, 10.0f / 1024 + 1e-4f);
}

// The viewer's volume meets a NURBS surface beside the motion's line: the
// surface collides although the line misses its box.
TEST(ShellCollision, ANurbsSurfaceBesideTheLineOfMotionCollides) {
    const Point3 net[] = {{0.1f, -2, 0}, {2, -2, 0}, {0.1f, 2, 0}, {2, 2, 0}};
    YvRef<YNurbsShell> patch(new YNurbsShell());
    ASSERT_TRUE(patch->SetSurface(2, 2, 2, 2, net, 0, nullptr, nullptr, nullptr, 0, 0));
    Sweep s({0, 0, 1}, {0, 0, -1});
    const YRayHit* hit = s.Run(*patch);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object, patch.get());
}

}  // namespace
