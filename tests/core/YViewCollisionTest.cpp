// The viewer's collision and ground tests on worlds read without a device: a
// wall in front of the eye, a floor below it, Collision groups and the
// avatar that follows the viewer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/BrowserFixture.h"
#include "core/Ymodel.h"
#include "interaction/PickWorld.h"
#include "support/TestClock.h"
#include "nodes/grouping/Yv2Billboard.h"
#include "nodes/grouping/YvSwitch.h"

namespace {

// A wall whose front face lies at z = 0.1, inside a Collision group.
const char* const kWall = "DEF C Collision { children Shape { geometry Box { size 10 10 0.2 } } }";
// A floor whose top lies at y = 0.
const char* const kFloor = "Transform { translation 0 -0.1 0 children Shape { geometry Box { size 20 0.2 20 } } }";

}  // namespace

TEST(YViewCollision, RayStopsTheCollisionDistanceBeforeTheWall) {
    struct Case {
        const char* name;
        bool exact;
    } const cases[] = {{"ray", false}, {"box sweep", true}};
    for (const Case& c : cases) {
        PickWorld w(kWall);
        YView& v = *w.browser;
        v.exactCollision = c.exact;
        SetClockTo clock(7);
        auto* times = browsertest::Count(static_cast<Yv2Collision*>(w.Find("C"))->collideTime);
        Point3 q, n;
        ASSERT_EQ(v.CollisionDetect(Point3(0, 0, 5), Point3(0, 0, -5), q, n), 1) << c.name;
        EXPECT_NEAR(q.x, 0, 1e-3f) << c.name;
        EXPECT_NEAR(n.z, 1, 1e-3f) << c.name;
        if (c.exact) {
            // The box's front reaches a collision distance ahead of the eye.
            EXPECT_NEAR(q.z, 0.1f + 0.25f, 10.0f / 1024 + 1e-3f) << c.name;
        } else {
            EXPECT_NEAR(q.z, 0.1f + 0.25f, 1e-4f) << c.name;
            EXPECT_EQ(times->count, 1) << c.name;
            EXPECT_EQ(static_cast<Yv2Collision*>(w.Find("C"))->collideTime.getValue(), 7) << c.name;
        }
        // No move, or a move that stays clear, collides with nothing.
        EXPECT_EQ(v.CollisionDetect(Point3(0, 0, 5), Point3(0, 0, 5), q, n), 0) << c.name;
        EXPECT_EQ(v.CollisionDetect(Point3(0, 0, 5), Point3(0, 0, 4), q, n), 0) << c.name;
    }
}

TEST(YViewCollision, AHitOnTheStartPointKeepsTheEye) {
    PickWorld w(kWall);
    YView& v = *w.browser;
    // Starting on the face the ray meets it where it begins: the eye stays.
    Point3 q, n;
    ASSERT_EQ(v.CollisionDetect(Point3(0, 0, 0.1f), Point3(0, 0, -1), q, n), 1);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 0);
    EXPECT_EQ(q.z, 0.1f);
    v.collisionDistance = 0;
    EXPECT_EQ(v.CollisionDetect(Point3(0, 0, 5), Point3(0, 0, -5), q, n), 0);
}

TEST(YViewCollision, GroundLowersOrLiftsTheEyeToTheAvatarHeight) {
    struct Case {
        float eyeY;
        int result;
        float moved;
    } const cases[] = {{5, 2, -3.4f}, {1, 1, 0.6f}};
    for (const Case& c : cases) {
        PickWorld w(kFloor);
        Point3 q, g, n;
        ASSERT_EQ(w.browser->GroundDetect(Point3(0, c.eyeY, 0), q, g, n), c.result) << c.eyeY;
        EXPECT_NEAR(q.y - c.eyeY, c.moved, 1e-4f) << c.eyeY;
        EXPECT_NEAR(g.y, 0, 1e-4f) << c.eyeY;
        EXPECT_NEAR(n.y, 1, 1e-4f) << c.eyeY;
    }
    PickWorld empty("Group { }");
    Point3 q, g, n;
    EXPECT_EQ(empty.browser->GroundDetect(Point3(0, 1, 0), q, g, n), 0);
}

TEST(YViewCollision, TheFollowingAvatarIsHiddenDuringTheTests) {
    // The avatar's box surrounds the eye; with it shown every move collides.
    PickWorld w("DEF S Switch { whichChoice 0 choice Shape { geometry Box { size 1 1 1 } } }");
    YView& v = *w.browser;
    YvNode* avatar = w.Find("S");
    v.avatarSwitch = avatar;
    v.avatarWhichChoiceIn = avatar->getFieldData()->findEventIn("set_whichChoice");
    ASSERT_GE(v.avatarWhichChoiceIn, 0);
    auto* choices = browsertest::Count(static_cast<Yv2Switch*>(avatar)->whichChoice);
    Point3 q, n;
    v.avatarFollowsViewer = 1;
    EXPECT_EQ(v.CollisionDetect(Point3(0, 0, 0.4f), Point3(0, 0, 2), q, n), 0);
    EXPECT_EQ(choices->count, 2);
    EXPECT_EQ(static_cast<Yv2Switch*>(avatar)->whichChoice.getValue(), 0);
    v.avatarFollowsViewer = 0;
    EXPECT_EQ(v.CollisionDetect(Point3(0, 0, 0.4f), Point3(0, 0, 2), q, n), 1);
}
