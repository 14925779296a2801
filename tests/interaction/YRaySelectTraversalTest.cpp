// Picks of small worlds read from VRML text, run through the browser's
// traverse as the pointer, computeRayHit and ground following run them: the
// hit point, distance, normal and path, the nearest of several, transforms,
// the groups that filter or replace what is tested, and what a hit knows of
// the sensors and anchors above it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vrml/YCamera.h"
#include "interaction/PickWorld.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "nodes/grouping/YvWWWInline.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/grouping/YvLOD.h"
#include "nodes/interaction/YvEvent.h"

namespace {

// kFront and kBack make a ray down the z axis from z = 5 to z = -5, through the origin.
const Point3 kFront{0, 0, 5};
const Point3 kBack{0, 0, -5};

// Near compares each component separately, with an inclusive absolute tolerance.
bool Near(const Point3& a, const Point3& b, float tolerance = 1e-4f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

std::string Str(const Point3& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Normalize divides the direction by its length and multiplies tmin and tmax by it, so they still
// mark the same points. For (3, 4, 0), of length 5, tmin 1 and tmax 2 become 5 and 10. The axis is
// the component of largest magnitude, and a tie goes to the lower index. A zero direction is left
// as it is, with the parameters unchanged and axis 0.
TEST(YRay, NormalizeScalesTheParametersAndFindsTheDominantAxis) {
    struct Case {
        const char* name;
        Point3 direction;
        Point3 unit;
        float tmin, tmax;
        int axis;
    } const cases[] = {
        {"3 4 0", {3, 4, 0}, {0.6f, 0.8f, 0}, 5, 10, 1},
        {"tie of x and y goes to x", {1, -1, 0}, {0.70710678f, -0.70710678f, 0}, 1.41421356f, 2.82842712f, 0},
        {"tie of y and z goes to y", {0, -2, 2}, {0, -0.70710678f, 0.70710678f}, 2.82842712f, 5.65685424f, 1},
        {"zero stays zero", {0, 0, 0}, {0, 0, 0}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        YRay r;
        r.direction = c.direction;
        r.tmin = 1;
        r.tmax = 2;
        r.Normalize();
        EXPECT_TRUE(Near(r.direction, c.unit)) << c.name << Str(r.direction);
        EXPECT_NEAR(r.tmin, c.tmin, 1e-5f) << c.name;
        EXPECT_NEAR(r.tmax, c.tmax, 1e-5f) << c.name;
        EXPECT_EQ(r.axis, c.axis) << c.name;
    }
}

TEST(RayBoxIntersect, SlabsGiveEntryAndExit) {
    const Box3 box({-1, -1, -1}, {1, 1, 1});
    struct Case {
        const char* name;
        Point3 origin, direction;
        bool hit;
        float entry, exit;
    } const cases[] = {
        {"straight through", {0, 0, 5}, {0, 0, -1}, true, 4, 6},
        {"backwards through", {0, 0, -5}, {0, 0, 1}, true, 4, 6},
        {"diagonal", {5, 5, 0}, {-0.70710678f, -0.70710678f, 0}, true, 5.656854f, 8.485281f},
        {"beside the box", {2, 0, 5}, {0, 0, -1}, false, 0, 0},
        {"parallel inside the x slab", {0.5f, 0, 5}, {0, 0, -1}, true, 4, 6},
        {"parallel on the face", {1, 0, 5}, {0, 0, -1}, true, 4, 6},
        {"parallel outside the slab", {1.001f, 0, 5}, {0, 0, -1}, false, 0, 0},
        {"box behind the origin", {0, 0, -5}, {0, 0, -1}, false, 0, 0},
        {"box beyond tmax", {0, 0, 50}, {0, 0, -1}, false, 0, 0},
        {"origin inside", {0, 0, 0}, {0, 0, -1}, true, 0, 1},
    };
    for (const Case& c : cases) {
        float entry = -7, exit = -7;
        EXPECT_EQ(RayBoxIntersect(c.origin, c.direction, box, 0, 20, entry, exit), c.hit) << c.name;
        if (!c.hit) continue;
        EXPECT_NEAR(entry, c.entry, 1e-4f) << c.name;
        EXPECT_NEAR(exit, c.exit, 1e-4f) << c.name;
    }
}

// Sphere and box distances follow from the unit primitives. The sphere of radius 2 under the scale
// is met at z = 2, after 3. The quarter turn about y carries local -x to world +z, so the front
// hit on the turned box has local normal (-1, 0, 0).
TEST(RayPick, GeometryHitPointsDistancesAndNormals) {
    const char* const sphere = "Shape { geometry Sphere {} }";
    const char* const turnedBox =
        "Transform { translation 2 0 0 rotation 0 1 0 1.5708 children Shape { geometry Box {} } }";
    struct Case {
        const char* name;
        const char* world;
        Point3 from, to;
        bool hit;
        float distance;
        Point3 worldPoint;
        bool shell;     // a shell was hit: worldPoint = hitMatrix · localPoint
        Point3 normal;  // local
    } const cases[] = {
        {"sphere from outside", sphere, kFront, kBack, true, 4, {0, 0, 1}, false, {0, 0, 0}},
        {"sphere around the ray's start: far side", sphere, {0, 0, 0}, kBack, true, 1, {0, 0, -1}, false, {0, 0, 0}},
        {"sphere beside the ray", sphere, {1.5f, 0, 5}, {1.5f, 0, -5}, false, 0, {}, false, {}},
        {"sphere beyond the segment", sphere, kFront, {0, 0, 2}, false, 0, {}, false, {}},
        {"sphere under a scale", "Transform { scale 2 2 2 children Shape { geometry Sphere {} } }", kFront, kBack,
         true, 3, {0, 0, 2}, false, {0, 0, 0}},
        {"moved and turned box", turnedBox, {2, 0.5f, 5}, {2, 0.5f, -5}, true, 4, {2, 0.5f, 1}, true, {-1, 0, 0}},
        {"side of the turned box", turnedBox, {5, 0, 0.5f}, {-5, 0, 0.5f}, true, 2, {3, 0, 0.5f}, true,
         {0, 0, 1}},
        {"scaled box", "Transform { scale 1 1 3 children Shape { geometry Box {} } }", kFront, kBack, true, 2,
         {0, 0, 3}, true, {0, 0, 1}},
        {"ray parallel to a slab, outside it", "Shape { geometry Box {} }", {1.5f, 0, 5}, {1.5f, 0, -5}, false, 0,
         {}, false, {}},
        {"face set behind the ray's start",
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] }"
         " coordIndex [0 1 2 3] } }",
         {0, 0, -1}, {0, 0, -6}, false, 0, {}, false, {}},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world);
        YRaySelectTraversal t;
        // computeDetails asks for the normal compared below.
        const YRayHit* hit = w.Pick(t, c.from, c.to, [](YRaySelectTraversal& p) { p.computeDetails = true; });
        ASSERT_EQ(hit != nullptr, c.hit) << c.name;
        if (!hit) continue;
        EXPECT_EQ(t.hits.Count(), 1) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        EXPECT_TRUE(Near(hit->worldPoint, c.worldPoint, 1e-3f)) << c.name << Str(hit->worldPoint);
        // For every hit, shell or not, the hit matrix must carry the local point onto the world
        // point.
        EXPECT_TRUE(Near(TransformPoint(hit->hitMatrix, hit->localPoint), hit->worldPoint, 1e-3f)) << c.name;
        EXPECT_TRUE(Near(hit->normal, c.normal, 1e-3f)) << c.name << Str(hit->normal);
        EXPECT_EQ(hit->hitInfo[0] >= 0, c.shell) << c.name;
        // Once hit, the ray's tmax is cut to the hit's distance, so later candidates further away
        // fail the range test.
        EXPECT_NEAR(t.ray.tmax, hit->distance, 1e-5f) << c.name << ": the ray is cut at the hit";
    }
}

// The near box's front face at z = 1 is 4 from the start. The far box's front face at z = -4 would
// be 9, so the nearest hit always names the Near transform as path node 1.
TEST(RayPick, NearestOfSeveral) {
    const char* const boxes =
        "DEF Far Transform { translation 0 0 -5 children Shape { geometry Box {} } }"
        "DEF Near Transform { children Shape { geometry Box {} } }";
    for (bool nearestOnly : {true, false}) {
        PickWorld w(boxes);
        YRaySelectTraversal t;
        const YRayHit* hit = w.Pick(t, kFront, {0, 0, -20}, [&](YRaySelectTraversal& p) {
            p.nearestOnly = nearestOnly;
            p.recordPath = true;
        });
        ASSERT_NE(hit, nullptr);
        EXPECT_NEAR(hit->distance, 4, 1e-4f) << nearestOnly;
        ASSERT_GE(hit->path.length(), 2);
        EXPECT_EQ(hit->path.getNode(1), w.Find("Near")) << nearestOnly;
        // Without nearest-only each box gives its front face; the back faces
        // are turned away from the viewer.
        EXPECT_EQ(t.hits.Count(), nearestOnly ? 1 : 2);
    }

    // Two faces in one plane: the first one tested stays the nearest.
    const char* const twice =
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] }"
        " coordIndex [0 1 2 3 -1 0 1 2 3] } }";
    for (bool nearestOnly : {true, false}) {
        PickWorld w(twice);
        YRaySelectTraversal t;
        const YRayHit* hit =
            w.Pick(t, kFront, kBack, [&](YRaySelectTraversal& p) { p.nearestOnly = nearestOnly; });
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->hitInfo[0], 0) << nearestOnly;
        EXPECT_EQ(t.hits.Count(), nearestOnly ? 1 : 2);
    }
}

// A Script's node fields hold nodes that are not drawn there: a pick meets
// the box only where the scene places it, not again below the Script.
TEST(RayPick, NodesHeldByAScriptAreNotMetThere) {
    // Only B's placement under Real counts. Its front face at z = -4 is 9 from the start, even
    // though the Script's Transform sits nearer, at z = 2.
    PickWorld w("DEF Real Transform { translation 0 0 -5 children DEF B Shape { geometry Box {} } }"
                "Transform { translation 0 0 2 children DEF S Script { field SFNode one USE B field MFNode many [ USE B ] } }");
    YRaySelectTraversal t;
    const YRayHit* hit = w.Pick(t, kFront, {0, 0, -20}, [](YRaySelectTraversal& p) { p.nearestOnly = false; });
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->distance, 9, 1e-4f);
    EXPECT_EQ(t.hits.Count(), 1);
}

// With nearestOnly, 5 is stored, then 3 replaces it, while the second 3 and the 4 are refused.
// That makes 2 stored, 1 kept and tmax cut to 3. Without it all four are kept and tmax stays 100.
// Either way the nearest is index 1, the first 3.
TEST(RayPick, AddHitKeepsTheFirstOfEqualDistances) {
    const float distances[] = {5, 3, 3, 4};
    for (bool nearestOnly : {true, false}) {
        YRaySelectTraversal t;
        t.nearestOnly = nearestOnly;
        t.ray.tmax = 100;
        int stored = 0;
        for (int i = 0; i < 4; ++i) {
            YRayHit hit;
            hit.distance = distances[i];
            hit.hitInfo[0] = i;
            stored += t.AddHit(hit, false);
        }
        ASSERT_NE(t.GetNearestHit(), nullptr);
        EXPECT_EQ(t.GetNearestHit()->hitInfo[0], 1) << nearestOnly;
        EXPECT_EQ(stored, nearestOnly ? 2 : 4);
        EXPECT_EQ(t.hits.Count(), nearestOnly ? 1 : 4);
        EXPECT_EQ(t.ray.tmax, nearestOnly ? 3.0f : 100.0f);
        t.ClearHits();
        EXPECT_EQ(t.GetNearestHit(), nullptr);
    }
}

// Mode 0 culls the square seen from behind and skips select FALSE. Mode 2 skips collide FALSE and
// HUD, and alone uses the Collision proxy. No mode meets line sets, and a missed group or
// CullGroup box prunes its children. A bboxSize.x of -1 means no box test, so the child is still
// picked.
TEST(RayPick, ModesFilterWhatIsTested) {
    const char* const square =
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] }"
        " coordIndex [0 1 2 3] } }";
    const std::string box = "Shape { geometry Box {} }";
    const std::string unselectable = "Selection { select FALSE children " + box + " }";
    const std::string noGround = "Selection { collide FALSE children " + box + " }";
    const std::string noCollide = "Collision { collide FALSE children " + box + " }";
    const std::string proxy = "Collision { proxy " + box + " }";
    const std::string lines =
        "Shape { geometry IndexedLineSet { coord Coordinate { point [-1 0 0, 1 0 0, 0 -1 0, 0 1 0] }"
        " coordIndex [0 1 -1 2 3] } }";
    const std::string missedBox = "Group { bboxCenter 5 0 0 bboxSize 1 1 1 children " + box + " }";
    const std::string noBox = "Group { bboxSize -1 0.1 0.1 children " + box + " }";
    const std::string hud = "HUD { children " + box + " }";
    const std::string missedCull = "CullGroup { bboxCenter 5 0 0 bboxSize 1 1 1 children " + box + " }";
    const std::string billboard = "Billboard { children " + box + " }";
    const std::string switched =
        "Switch { whichChoice 1 choice [" + box + " Transform { translation 0 0 -5 children " + box + " } ] }";
    const std::string switchedOff = "Switch { whichChoice -1 choice " + box + " }";
    struct Case {
        const char* name;
        std::string world;
        bool fromBehind;
        float distance[3];  // modes 0, 1, 2; -1 none
    } const cases[] = {
        {"solid face seen from the front", square, false, {5, 5, 5}},
        {"solid face seen from behind", square, true, {-1, 5, 5}},
        {"Selection select FALSE", unselectable, false, {-1, 4, 4}},
        {"Selection collide FALSE", noGround, false, {4, 4, -1}},
        {"Collision collide FALSE", noCollide, false, {4, 4, -1}},
        {"Collision proxy stands in for ground following", proxy, false, {-1, -1, 4}},
        {"IndexedLineSet", lines, false, {-1, -1, -1}},
        {"group box missed", missedBox, false, {-1, -1, -1}},
        {"group without box (bboxSize.x -1)", noBox, false, {4, 4, 4}},
        {"HUD", hud, false, {4, 4, -1}},
        {"CullGroup box missed", missedCull, false, {-1, -1, -1}},
        {"Billboard", billboard, false, {4, 4, 4}},
        {"Switch choice 1", switched, false, {9, 9, 9}},
        {"Switch off", switchedOff, false, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world);
        for (int mode = 0; mode < 3; ++mode) {
            YRaySelectTraversal t;
            const YRayHit* hit = c.fromBehind ? w.Pick(t, kBack, kFront, [&](YRaySelectTraversal& p) { p.mode = mode; })
                                              : w.Pick(t, kFront, kBack, [&](YRaySelectTraversal& p) { p.mode = mode; });
            if (c.distance[mode] < 0) {
                EXPECT_EQ(hit, nullptr) << c.name << ", mode " << mode;
                continue;
            }
            ASSERT_NE(hit, nullptr) << c.name << ", mode " << mode;
            EXPECT_NEAR(hit->distance, c.distance[mode], 1e-4f) << c.name << ", mode " << mode;
            // After every pick the traversal must be back at level 0 with no path frame left over,
            // whichever branch it took.
            EXPECT_EQ(t.level, 0) << c.name;
            EXPECT_EQ(t.pathFrame, nullptr) << c.name;
        }
    }
}

// The ray runs along -x from x = 5. Unturned, the plate's edge at x = 1 is 4 away. Turned to the
// camera at (5, 0, 0), its face at x = 0.05 is 4.95 away. The world x is then 5 minus the
// distance.
TEST(RayPick, BillboardTurnsTowardsTheCameraBeforeItsChildrenAreTested) {
    // A thin plate facing +z; the viewer on the x axis turns it to face +x.
    PickWorld w("Billboard { children Shape { geometry Box { size 2 2 0.1 } } }");
    YCamera camera;
    camera.eye = {5, 0, 0};
    struct Case {
        const char* name;
        YCamera* camera;
        float distance;
    } const cases[] = {
        {"without a camera the plate keeps facing +z", nullptr, 4},
        {"turned to the viewer", &camera, 4.95f},
    };
    for (const Case& c : cases) {
        YRaySelectTraversal t;
        const YRayHit* hit =
            w.Pick(t, {5, 0, 0}, {-5, 0, 0}, [&](YRaySelectTraversal& p) { p.camera = c.camera; });
        ASSERT_NE(hit, nullptr) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        EXPECT_NEAR(hit->worldPoint.x, 5 - c.distance, 1e-3f) << c.name;
    }
}

// Level 0's box is hit after 4 and level 1's, moved to z = -5, after 9. A chosenIndex past the end
// picks the last level. visitAll tests every level, so the nearer level 0 wins. With a viewer
// camera the range decides: distance 5 < 10 picks level 0 and distance 30 picks level 1, whatever
// chosenIndex says.
TEST(RayPick, LodPicksTheLevelByRangeOrTheDrawnLevelOrEveryLevel) {
    PickWorld w(
        "DEF L LOD { range [10] level [ Shape { geometry Box {} }"
        " Transform { translation 0 0 -5 children Shape { geometry Box {} } } ] }");
    auto* lod = static_cast<Yv2LOD*>(w.Find("L"));
    ASSERT_NE(lod, nullptr);
    YCamera nearViewer, farViewer;
    nearViewer.eye = {0, 0, 5};
    farViewer.eye = {0, 0, 30};
    struct Case {
        const char* name;
        int drawn;
        bool everyLevel;
        YCamera* viewer;
        float distance;
    } const cases[] = {
        {"first level drawn", 0, false, nullptr, 4},
        {"second level drawn", 1, false, nullptr, 9},
        {"index past the end: the last level", 7, false, nullptr, 9},
        {"every level", 1, true, nullptr, 4},
        {"viewer near: level 0 by range, whatever was drawn", 1, false, &nearViewer, 4},
        {"viewer far: level 1 by range, whatever was drawn", 0, false, &farViewer, 9},
    };
    for (const Case& c : cases) {
        lod->chosenIndex = c.drawn;
        YRaySelectTraversal t;
        const YRayHit* hit = w.Pick(t, kFront, {0, 0, -20}, [&](YRaySelectTraversal& p) {
            p.visitAll = c.everyLevel;
            p.viewerCamera = c.viewer;
        });
        ASSERT_NE(hit, nullptr) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
    }
}

// The false argument is passed for each VRML 1.0 world in this file. Each case's ray starts at x,
// so the inlines at x = 10 and x = 20 are tested apart from the LOD.
TEST(RayPick, Vrml1LodAndLoadingInline) {
    PickWorld w(
        "Separator { DEF L LOD { range [10] Cube {} Separator { Translation { translation 0 0 -5 } Cube {} } } }"
        "Separator { Translation { translation 10 0 0 } DEF I WWWInline { name \"not-there.wrl\" bboxSize 2 2 2 } }"
        "Separator { Translation { translation 20 0 0 } WWWInline { name \"not-there.wrl\" } }",
        false);
    auto* lod = static_cast<YvLOD*>(w.Find("L"));
    ASSERT_NE(lod, nullptr);
    struct Case {
        const char* name;
        int drawn;
        bool everyLevel;
        float x;
        float distance;  // -1 none
        const char* object;  // DEF name of the object hit, or null for a shell
    } const cases[] = {
        {"LOD first child drawn", 0, false, 0, 4, nullptr},
        {"LOD second child drawn", 1, false, 0, 9, nullptr},
        {"LOD every child", 1, true, 0, 4, nullptr},
        {"inline still loading, picked as its box", 0, false, 10, 4, "I"},
        {"inline without a box", 0, false, 20, -1, nullptr},
    };
    for (const Case& c : cases) {
        lod->chosenIndex = c.drawn;
        YRaySelectTraversal t;
        const YRayHit* hit = w.Pick(t, {c.x, 0, 5}, {c.x, 0, -20}, [&](YRaySelectTraversal& p) { p.visitAll = c.everyLevel; });
        if (c.distance < 0) {
            EXPECT_EQ(hit, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(hit, nullptr) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
        // An inline still loading is hit as its 2 × 2 × 2 box, and the hit names the WWWInline
        // node itself.
        if (c.object) { EXPECT_EQ(hit->object, w.Find(c.object)) << c.name; }
    }
}

// Picks in every ray mode meet a VRML 1.0 shape only once a walk that builds
// shells (drawing, the scene's inventory) built its shell: geometry never drawn
// stays without one. A VRML 2.0 primitive builds its own when picked.
TEST(RayPick, PicksBuildNoShellForVrml1GeometryNeverDrawn) {
    PickWorld vrml1("DEF C Cube {}", false);
    PickWorld vrml2("Shape { geometry DEF B Box {} }");
    auto* cube = static_cast<YvNodeShell*>(vrml1.Find("C"));
    auto* box = static_cast<YvNodeShell*>(vrml2.Find("B"));
    for (int mode = 0; mode < 3; ++mode) {
        // Both shells are cleared at the start of each mode, so a shell built in an earlier mode
        // or by UpdateSceneInfo cannot make the next mode pass.
        cube->setShell(nullptr);
        box->setShell(nullptr);
        const auto pick = [&](PickWorld& w) {
            YRaySelectTraversal t;
            return w.Pick(t, kFront, kBack, [&](YRaySelectTraversal& p) { p.mode = mode; }) != nullptr;
        };
        EXPECT_FALSE(pick(vrml1)) << "mode " << mode;
        EXPECT_EQ(cube->getShell(), nullptr) << "mode " << mode;
        EXPECT_TRUE(pick(vrml2)) << "mode " << mode;
        EXPECT_NE(box->getShell(), nullptr) << "mode " << mode;
        vrml1.browser->UpdateSceneInfo(false);  // a walk that builds shells
        EXPECT_TRUE(pick(vrml1)) << "mode " << mode << ", shell built";
    }
}

// SensorsOf returns a copy of the nearest hit's sensors, or an empty vector on a miss. It reports
// the hit through the optional flag.
std::vector<YvNode*> SensorsOf(PickWorld& w, int mode, bool* hit = nullptr) {
    YRaySelectTraversal t;
    const YRayHit* h = w.Pick(t, kFront, kBack, [&](YRaySelectTraversal& p) { p.mode = mode; });
    if (hit) *hit = h != nullptr;
    return h ? h->sensors : std::vector<YvNode*>{};
}

// Disabled sensors are left out, and a Transform counts as a group like Group. In the nested case
// the expected list gives T before S, the reverse of their order in the text. An Anchor follows
// its own sensor. Mode 1 collects none. In mode 2 a Collision counts only when its collideTime is
// routed.
TEST(RayPickContext, SensorsOfTheInnermostGroupThatHasAny) {
    const char* const box = "Shape { geometry Box {} }";
    struct Case {
        const char* name;
        std::string world;
        int mode;
        std::vector<const char*> sensors;
    } const cases[] = {
        {"a TouchSensor beside the shape", std::string("Group { children [ DEF S TouchSensor {} ") + box + " ] }", 0,
         {"S"}},
        {"a disabled sensor", std::string("Group { children [ TouchSensor { enabled FALSE } ") + box + " ] }", 0, {}},
        {"nested groups: only the inner", std::string("Group { children [ DEF O TouchSensor {} Group { children [") +
                                              " DEF S PlaneSensor {} DEF T TouchSensor {} " + box + " ] } ] }",
         0, {"T", "S"}},
        {"outer sensor over an inner group without any",
         std::string("Transform { children [ DEF O TouchSensor {} Group { children ") + box + " } ] }", 0, {"O"}},
        {"no sensors in computeRayHit", std::string("Group { children [ DEF S TouchSensor {} ") + box + " ] }", 1,
         {}},
        {"anchor and its sensor", std::string("DEF A Anchor { children [ DEF S TouchSensor {} ") + box + " ] }", 0,
         {"S", "A"}},
        {"anchor in computeRayHit", std::string("DEF A Anchor { children ") + box + " }", 1, {}},
        {"Collision with a routed collideTime in ground following",
         std::string("DEF C Collision { children ") + box + " } DEF T TimeSensor {} ROUTE C.collideTime TO T.set_startTime",
         2, {"C"}},
        {"Collision without route", std::string("Collision { children ") + box + " }", 2, {}},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world);
        bool hit = false;
        const std::vector<YvNode*> got = SensorsOf(w, c.mode, &hit);
        ASSERT_TRUE(hit) << c.name;
        std::vector<YvNode*> want;
        for (const char* name : c.sensors) want.push_back(w.Find(name));
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST(RayPickContext, PathAndSensorGroupMatrix) {
    YRayHit copy;
    {
        PickWorld w(
            "DEF T Transform { translation 1 0 0 children [ DEF S TouchSensor {} DEF Sh Shape { geometry DEF B Box {} } ] }");
        YRaySelectTraversal t;
        const YRayHit* hit = w.Pick(t, {1, 0, 5}, {1, 0, -5}, [](YRaySelectTraversal& p) { p.recordPath = true; });
        ASSERT_NE(hit, nullptr);
        // The recorded path runs world, Transform, Shape, then the Box geometry.
        ASSERT_EQ(hit->path.length(), 4);
        EXPECT_EQ(hit->path.getNode(0), w.world.get());
        EXPECT_EQ(hit->path.getNode(1), w.Find("T"));
        EXPECT_EQ(hit->path.getNode(2), w.Find("Sh"));
        EXPECT_EQ(hit->path.getNode(3), w.Find("B"));

        MatrixPair pair;
        YvNodeRef target;
        // The matrix pair belongs to the sensor's group T, so it moves the origin by the
        // translation (1, 0, 0) and its inverse moves it back. The target is the geometry hit.
        ASSERT_TRUE(hit->GetSensorMatrix(w.Find("S"), pair, target));
        EXPECT_FALSE(pair.identity);
        EXPECT_TRUE(Near(TransformPoint(pair.matrix, {0, 0, 0}), {1, 0, 0}));
        EXPECT_TRUE(Near(TransformPoint(pair.inverse, {1, 0, 0}), {0, 0, 0}));
        EXPECT_EQ(target.get(), w.Find("B"));

        MatrixPair untouched;
        YvRef<YvNode> stranger(new YvTouchSensor());
        // For a sensor that is not in the hit, the call fails and leaves the pair at identity.
        EXPECT_FALSE(hit->FindSensorGroup(stranger.get(), untouched));
        EXPECT_TRUE(untouched.identity);
        // The copy is taken inside the scope so the checks after it run once the PickWorld is
        // destroyed.
        copy = *hit;
    }
    // The copy keeps its path's nodes alive after the world is gone.
    ASSERT_EQ(copy.path.length(), 4);
    EXPECT_STREQ(copy.path.getNode(3)->getTypeName(), "Box");
    EXPECT_EQ(copy.sensors.size(), 1u);
}

TEST(RayPickContext, DetailsAtAKnownPointOfAFaceSet) {
    PickWorld w(
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2]"
        " color Color { color [1 0 0, 0 1 0, 0 0 1] }"
        " texCoord TextureCoordinate { point [0 0, 1 0, 0 1] } } }");
    YRaySelectTraversal t;
    // At (0.25, 0.5) the corner weights are 0.25, 0.25 and 0.5. The colour is therefore 0.25·red +
    // 0.25·green + 0.5·blue = (0.25, 0.25, 0.5), and the texture coordinate equals the point's x
    // and y.
    const YRayHit* hit =
        w.Pick(t, {0.25f, 0.5f, 5}, {0.25f, 0.5f, -5}, [](YRaySelectTraversal& p) { p.computeDetails = true; });
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitInfo[0], 0);
    EXPECT_TRUE(Near(hit->localPoint, {0.25f, 0.5f, 0}));
    EXPECT_TRUE(Near(hit->color, {0.25f, 0.25f, 0.5f})) << Str(hit->color);
    EXPECT_NEAR(hit->texCoord.x, 0.25f, 1e-4f) << Str(hit->texCoord);
    EXPECT_NEAR(hit->texCoord.y, 0.5f, 1e-4f) << Str(hit->texCoord);
    EXPECT_TRUE(Near(hit->normal, {0, 0, 1})) << Str(hit->normal);

    // Without colours the colour's x is -1.
    PickWorld plain("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] } }");
    YRaySelectTraversal u;
    hit = plain.Pick(u, {0.25f, 0.5f, 5}, {0.25f, 0.5f, -5}, [](YRaySelectTraversal& p) { p.computeDetails = true; });
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->color.x, -1.0f);
}

// A VRML 1.0 ShapeHints decides the facing of the shapes after it up to the
// end of its Separator only: the cube after the Separator is picked on its
// front face.
TEST(RayPick, Vrml1ShapeHintsEndWithTheirSeparator) {
    // A clockwise solid hint turns the cube's front face at z = 1 into a back face. A mode-0 pick
    // from the front then passes through and reports the far face at z = -1.
    const std::string hints = "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }";
    struct Case {
        const char* name;
        std::string world;
        float z;  // of the face hit
    } const cases[] = {
        {"hints before the cube", "Separator { " + hints + " Cube {} }", -1},
        {"hints in a Separator before the cube", "Separator { Separator { " + hints + " } Cube {} }", 1},
    };
    for (const Case& c : cases) {
        PickWorld w("#VRML V1.0 ascii\n" + c.world, false);
        YRaySelectTraversal t;
        const YRayHit* hit = w.Pick(t, kFront, kBack, [](YRaySelectTraversal& p) { p.mode = 0; });
        ASSERT_NE(hit, nullptr) << c.name;
        EXPECT_NEAR(hit->localPoint.z, c.z, 1e-4f) << c.name << Str(hit->localPoint);
    }
}

// The ray-hit node of a script's computeRayHit gets the normal and texture
// coordinate at the hit, the normal turned into world coordinates.
TEST(RayPickContext, ComputeRayHitFillsTheNormalAndTextureCoordinate) {
    // Turned a quarter about y and moved right: local (x, y, 0) lies at
    // world (1, y, -x), and the local normal 0 0 1 points along world x.
    PickWorld w(
        "Transform { translation 1 0 0 rotation 0 1 0 1.5707963 children Shape { geometry IndexedFaceSet {"
        " coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2]"
        " texCoord TextureCoordinate { point [0 0, 1 0, 0 1] } } } }");
    // The world ray runs along -x at y = 0.5, z = -0.25. It meets the face at x = 1, which in
    // local terms is x = 0.25, since local x equals minus world z. The texture coordinate then
    // follows the local x and y.
    YvRef<YvRayHitInfo> info(new YvRayHitInfo());
    ASSERT_TRUE(info->computeRayHit(w.browser.get(), {5, 0.5f, -0.25f}, {-5, 0.5f, -0.25f}, nullptr));
    const auto vec = [](const YvSFVec3f& f) { return Point3(f.x, f.y, f.z); };
    EXPECT_TRUE(Near(vec(info->hitPoint), {1, 0.5f, -0.25f})) << Str(vec(info->hitPoint));
    EXPECT_TRUE(Near(vec(info->hitPointLocal), {0.25f, 0.5f, 0})) << Str(vec(info->hitPointLocal));
    EXPECT_TRUE(Near(vec(info->hitNormal), {1, 0, 0})) << Str(vec(info->hitNormal));
    EXPECT_TRUE(Near(vec(info->hitNormalLocal), {0, 0, 1})) << Str(vec(info->hitNormalLocal));
    EXPECT_NEAR(info->hitTexCoord.x, 0.25f, 1e-4f);
    EXPECT_NEAR(info->hitTexCoord.y, 0.5f, 1e-4f);
}

}  // namespace
