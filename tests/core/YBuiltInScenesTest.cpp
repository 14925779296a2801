// The scenes the browser builds itself: the toothed wheel, the square path,
// the start world and the movie world's square.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "core/YBuiltInScenes.h"
#include "core/geometry/YShell.h"
#include "interaction/YvInterpolator.h"
#include "interaction/YvSensor.h"
#include "media/YvMovieTexture.h"
#include "vrml/YvRoute.h"
#include "vrml/nodes/geometry/YvShape.h"
#include "vrml/nodes/grouping/Yv2Transform.h"

using namespace browsertest;

namespace {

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
    for (const Case& c : std::vector<Case>{{8, 8}, {2, 3}, {3, 3}}) {
        YvRef<YShell> wheel(BuildToothedWheelShell(c.n, 1, 0.2f, 0.7f));
        EXPECT_EQ(wheel->GetFaceCount(), 4 * c.teeth) << c.n;
        EXPECT_EQ(wheel->faceColors.count, 4 * c.teeth) << c.n;
    }
    // Neighbouring teeth meet at radius 0.7: tooth 0's corner at +c/2 is
    // tooth 1's corner at -c/2.
    YvRef<YShell> wheel(BuildToothedWheelShell(8, 1, 0.2f, 0.7f));
    ASSERT_GE(wheel->vertices.count, 10);
    const Point3 left = wheel->vertices[4], right = wheel->vertices[5 + 3];
    ExpectPoint(left, right.x, right.y, right.z, "teeth meet edge to edge");
    EXPECT_NEAR(std::hypot(left.x, left.y), 0.7f / std::cos(3.14159265f / 8), 1e-5f);
}

TEST(BuiltInScenes, SquarePathPoint) {
    struct Case {
        float t, s, x, y;
    };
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
    ASSERT_EQ(scene->children.getNum(), 26);
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(scene->children.get1Value(i)->IsA(&Yv2Transform::classType)) << i;
    auto* sensor = static_cast<YvTimeSensor*>(scene->children.get1Value(25));
    ASSERT_TRUE(sensor->IsA(&YvTimeSensor::classType));
    EXPECT_TRUE(sensor->loop.getValue());
    EXPECT_EQ(sensor->cycleInterval.getValue(), 25);
    EXPECT_EQ(scene->routes.getNum(), 50);
    // The first ball's interpolator is the target of the first route.
    auto* route = static_cast<YvRoute*>(scene->routes.get1Value(0));
    auto* path = dynamic_cast<YvPositionInterpolator*>(route->getTo());
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->keyValue.getNum(), 41);
    ASSERT_EQ(path->key.getNum(), 41);
    EXPECT_FLOAT_EQ(path->key.getValues()[20], 0.5f);
    struct Key {
        int k;
        float x, y;
    };
    for (const Key& k : std::vector<Key>{{40, -1, -1}, {2, -1.5f, -1.5f}, {22, -1.5f, -1.5f}, {3, -0.5f, -0.5f},
                                         {23, -0.5f, -0.5f}, {4, 0, -0.8f}})
        ExpectPoint(path->keyValue.get1Value(k.k), k.x, k.y, 0, "key " + std::to_string(k.k));
    // The same seed makes the same world.
    YvRef<YvScene> again(BuildDefaultStartScene(7));
    auto* againPath = static_cast<YvPositionInterpolator*>(static_cast<YvRoute*>(again->routes.get1Value(0))->getTo());
    const Point3 a = path->keyValue.get1Value(0), b = againPath->keyValue.get1Value(0);
    ExpectPoint(a, b.x, b.y, b.z, "seeded");
}

TEST(BuiltInScenes, TheStartWorldIsTheWorldWithoutAWorldFile) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_NE(b.view->GetScene(), nullptr);
    EXPECT_EQ(b.view->GetScene()->children.getNum(), 26);
    b.view->Redraw();
}

TEST(BuiltInScenes, AMovieQuadLoops) {
    const char* url = "m.avi";
    YvMFString urls;
    urls.setValues(1, &url);
    YvRef<YvNode> shape(BuildMovieQuadShape(QuadCorners(QuadFace::kMovie), urls));
    auto* appearance = static_cast<YvAppearance*>(static_cast<YvShape*>(shape.get())->appearance.getValue());
    auto* movie = static_cast<YvMovieTexture*>(appearance->texture.getValue());
    ASSERT_TRUE(movie->IsA(&YvMovieTexture::classType));
    EXPECT_TRUE(movie->loop.getValue());
    EXPECT_STREQ(movie->url.getString(0), "m.avi");
}
