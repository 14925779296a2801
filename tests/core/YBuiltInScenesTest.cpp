// The scenes the browser builds itself: the toothed wheel, the square path,
// the start world and the movie world's square.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "core/YBuiltInScenes.h"
#include "geometry/YShell.h"
#include "nodes/interaction/YvInterpolator.h"
#include "nodes/interaction/YvSensor.h"
#include "nodes/media/YvMovieTexture.h"
#include "vrml/YBaseNode.h"
#include "vrml/YvRoute.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Transform.h"

using namespace browsertest;

namespace {

// Compares each coordinate to within 1e-5 and adds `what` to every failure message, so a failing
// loop case can be told apart from the others.
void ExpectPoint(const Point3& p, float x, float y, float z, const std::string& what) {
    EXPECT_NEAR(p.x, x, 1e-5f) << what;
    EXPECT_NEAR(p.y, y, 1e-5f) << what;
    EXPECT_NEAR(p.z, z, 1e-5f) << what;
}

}  // namespace

TEST(BuiltInScenes, ToothedWheel) {
    struct Case {
        int n, teeth;
    };
    // Each case pairs the argument n with the tooth count the test expects. An n of 2 is still
    // expected to give 3 teeth, so the expected counts come from `teeth`, not from n.
    for (const Case& c : std::vector<Case>{{8, 8}, {2, 3}, {3, 3}}) {
        YvRef<YShell> wheel(BuildToothedWheelShell(c.n, 1, 0.2f, 0.7f));
        // Four faces per tooth, so the {8, 8} case expects 32 faces.
        EXPECT_EQ(wheel->GetFaceCount(), 4 * c.teeth) << c.n;
        // There is one face colour for each face, so the colour count must track the face count.
        EXPECT_EQ(wheel->faceColors.count, 4 * c.teeth) << c.n;
    }
    // Neighbouring teeth meet at radius 0.7: tooth 0's corner at +c/2 is
    // tooth 1's corner at -c/2.
    YvRef<YShell> wheel(BuildToothedWheelShell(8, 1, 0.2f, 0.7f));
    // Guards the reads at indices 4 and 8 below. Those indices depend on the order in which the
    // builder writes each tooth's vertices.
    ASSERT_GE(wheel->vertices.count, 10);
    const Point3 left = wheel->vertices[4], right = wheel->vertices[5 + 3];
    ExpectPoint(left, right.x, right.y, right.z, "teeth meet edge to edge");
    EXPECT_NEAR(std::hypot(left.x, left.y), 0.7f / std::cos(3.14159265f / 8), 1e-5f);
}

TEST(BuiltInScenes, SquarePathPoint) {
    struct Case {
        float t, s, x, y;
    };
    // The cases trace a square of half-side s, counter-clockwise from the middle of its bottom
    // side. t = 0 gives (0, -s), 0.125 gives the corner (s, -s), 0.25 gives (s, 0), 0.5 gives (0,
    // s) and 0.75 gives (-s, 0). The period is 1, so 1.25 and -0.75 both land where 0.25 does.
    for (const Case& c : std::vector<Case>{{0.25f, 1, 1, 0},
                                           {0.5f, 1, 0, 1},
                                           {0, 2, 0, -2},
                                           {0.75f, 1, -1, 0},
                                           {1.25f, 1, 1, 0},
                                           {-0.75f, 1, 1, 0},
                                           {0.125f, 1, 1, -1}})
        ExpectPoint(SquarePathPoint(c.t, c.s), c.x, c.y, 0, "t " + std::to_string(c.t));
}

TEST(BuiltInScenes, StartWorldBallsFollowTheirPaths) {
    YvRef<YvScene> scene(BuildDefaultStartScene(7));
    EXPECT_TRUE(scene->vrml2.getValue());
    // 25 ball Transforms plus the one TimeSensor that drives them, with the sensor last.
    ASSERT_EQ(scene->children.getNum(), 26);
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(scene->children.get1Value(i)->IsA(&Yv2Transform::classType)) << i;
    auto* sensor = static_cast<YvTimeSensor*>(scene->children.get1Value(25));
    ASSERT_TRUE(sensor->IsA(&YvTimeSensor::classType));
    EXPECT_TRUE(sensor->loop.getValue());
    EXPECT_EQ(sensor->cycleInterval.getValue(), 25);
    // 50 routes, which is two for each of the 25 balls.
    EXPECT_EQ(scene->routes.getNum(), 50);
    // The first ball's interpolator is the target of the first route.
    auto* route = static_cast<YvRoute*>(scene->routes.get1Value(0));
    auto* path = dynamic_cast<YvPositionInterpolator*>(route->getTo());
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->keyValue.getNum(), 41);
    ASSERT_EQ(path->key.getNum(), 41);
    // Key 20 being 0.5 is what 41 keys spread evenly over 0 to 1 in steps of 0.025 would give.
    EXPECT_FLOAT_EQ(path->key.getValues()[20], 0.5f);
    // Keys 2 and 22 hold the same point, as do keys 3 and 23, and key 40 closes the path.
    struct Key {
        int k;
        float x, y, z;
    };
    // Row 0, column 0 (phase 0): the pole of the sphere at key 6, the circle's
    // bottom at 8 and the descending rings from 13 on.
    for (const Key& k : std::vector<Key>{{40, -1, -1, 0},
                                         {2, -1.5f, -1.5f, 0},
                                         {22, -1.5f, -1.5f, 0},
                                         {3, -0.5f, -0.5f, 0},
                                         {23, -0.5f, -0.5f, 0},
                                         {4, 0, -0.8f, 0},
                                         {6, 0, 1.3f, 0},
                                         {8, 0, -1.1f, 0},
                                         {13, 0, -1.2f, 0},
                                         {19, 0, -0.6f, -1.8f}})
        ExpectPoint(path->keyValue.get1Value(k.k), k.x, k.y, k.z, "key " + std::to_string(k.k));
    // The same seed makes the same world.
    YvRef<YvScene> again(BuildDefaultStartScene(7));
    // The second scene is built from the same seed, so its first interpolator's key 0 must equal
    // the first scene's.
    auto* againPath = static_cast<YvPositionInterpolator*>(static_cast<YvRoute*>(again->routes.get1Value(0))->getTo());
    const Point3 a = path->keyValue.get1Value(0), b = againPath->keyValue.get1Value(0);
    ExpectPoint(a, b.x, b.y, b.z, "seeded");
}

// The demonstration carousel: twelve boxes, each moved round its circle and
// turned by interpolators of the one clock, and its key helpers.
TEST(BuiltInScenes, CarouselItemsGoRoundTheirCircle) {
    struct Case {
        const char* name;
        Point3 got;
        float x, y;
    };
    // 23 points at 15 degree steps cover 22 × 15 = 330 degrees of a radius-5 circle. The first
    // argument picks the item, and the item's start advances 30 degrees per item when there are
    // 12.
    const PointArray third = CarouselKeyValues(3, 12);
    ASSERT_EQ(third.count, 23);
    const Case cases[] = {
        {"item 0 starts on +x", CarouselKeyValues(0, 12)[0], 5, 0},
        {"item 3 of 12 starts a quarter turn on", third[0], 0, 5},
        {"six steps of 15 degrees are a quarter turn", third[6], -5, 0},
    };
    for (const Case& c : cases) ExpectPoint(c.got, c.x, c.y, 0, c.name);
    // Keys are spread evenly from 0 to 1. A single key is just 0.
    EXPECT_EQ(EvenKeys(3), (std::vector<float>{0, 0.5f, 1}));
    EXPECT_EQ(EvenKeys(1), (std::vector<float>{0}));

    YvRef<YvScene> scene(BuildCarouselScene(3));
    EXPECT_TRUE(scene->vrml2.getValue());
    ASSERT_EQ(scene->children.getNum(), 2);
    auto* group = static_cast<Yv2Group*>(scene->children.get1Value(0));
    ASSERT_TRUE(group->IsA(&Yv2Group::classType));
    ASSERT_EQ(group->children.getNum(), 12);
    auto* clock = static_cast<YvTimeSensor*>(scene->children.get1Value(1));
    ASSERT_TRUE(clock->IsA(&YvTimeSensor::classType));
    EXPECT_EQ(clock->cycleInterval.getValue(), 20);
    // Per item: the clock into two interpolators, and they into the Transform.
    EXPECT_EQ(scene->routes.getNum(), 12 * 4);
    // Half the cycle brings item 0 eleven steps round and half a turn about y.
    clock->fraction.setValue(0.5f);
    auto* item = static_cast<Yv2Transform*>(group->children.get1Value(0));
    const float a = 11 * 15 * 3.14159265f / 180;
    ExpectPoint(Point3(item->translation.x, item->translation.y, item->translation.z), 5 * std::cos(a),
                5 * std::sin(a), 0, "item 0 at half the cycle");
    // Only magnitudes are compared, because a half turn may come back as angle -π or as a negated
    // axis.
    EXPECT_NEAR(std::fabs(item->rotation.angle), 3.14159265f, 1e-4);
    EXPECT_NEAR(std::fabs(item->rotation.y), 1, 1e-5);
}

// Nested groups of the group database: each level instances the same group
// and holds the next one scaled and moved.
TEST(BuiltInScenes, NestedGroups) {
    YGroup shared;
    // Each level's inner group is expected to scale by the level's `scale` and move by its `move`:
    // 2 and -2 at the outer level, then 0.5 and -0.5.
    std::unique_ptr<YGroup> root(BuildNestedGroups(2, &shared, 4, 2));
    struct Level {
        float scale, move;
    };
    const Level levels[] = {{2, -2}, {0.5f, -0.5f}};
    YGroup* g = root.get();
    for (const Level& l : levels) {
        // Each level's geometry list must start with an instance of the one shared group, not a
        // copy of it.
        auto* instance = dynamic_cast<YInstance*>(g->geometries);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->instanced, &shared);
        YGroup* inner = g->firstChild;
        ASSERT_NE(inner, nullptr);
        auto* place = dynamic_cast<YMatrix*>(inner->FindAttribute(kYAttrMatrix));
        ASSERT_NE(place, nullptr);
        // Entries 0 and 10 are diagonal entries of the 4×4 matrix, and entry 12 holds the move.
        EXPECT_FLOAT_EQ(place->matrix.m[0], l.scale);
        EXPECT_FLOAT_EQ(place->matrix.m[10], l.scale);
        EXPECT_FLOAT_EQ(place->matrix.m[12], l.move);
        g = inner;
    }
    // After two levels, the innermost group still instances the shared group but has no child of
    // its own.
    EXPECT_NE(dynamic_cast<YInstance*>(g->geometries), nullptr);
    EXPECT_EQ(g->firstChild, nullptr) << "depth 0 holds no further group";
}

TEST(BuiltInScenes, TheStartWorldIsTheWorldWithoutAWorldFile) {
    Browser b;
    // Start returns 0 on success. Otherwise the fixture's error text is printed.
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_NE(b.view->GetScene(), nullptr);
    // 26 children is the start world's shape, with 25 balls and a clock, so Start fell back to the
    // built-in world.
    EXPECT_EQ(b.view->GetScene()->children.getNum(), 26);
    // Only checks that drawing the start world runs through.
    b.view->Redraw();
}

TEST(BuiltInScenes, AMovieQuadLoops) {
    const char* url = "m.avi";
    YvMFString urls;
    urls.setValues(1, &url);
    // The casts on the next lines are unchecked until the IsA check on the texture, so the shape
    // is assumed to carry an Appearance.
    YvRef<YvNode> shape(BuildMovieQuadShape(QuadCorners(QuadFace::kMovie), urls));
    auto* appearance = static_cast<YvAppearance*>(static_cast<YvShape*>(shape.get())->appearance.getValue());
    auto* movie = static_cast<YvMovieTexture*>(appearance->texture.getValue());
    ASSERT_TRUE(movie->IsA(&YvMovieTexture::classType));
    EXPECT_TRUE(movie->loop.getValue());
    EXPECT_STREQ(movie->url.getString(0), "m.avi");
}
