/*
 * Tests that a Viewpoint sets up a camera from the world's bounding box, and that VRML 1.0 cameras
 * in a group leave a walk's result at 0. The table gives, for each eye position and box, the
 * expected target and far plane. The near plane is always the camera's fixed ratio of the far one,
 * and farFromWorld is set only when no far distance was given.
 */
#include "nodes/grouping/YvViewpoint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/grouping/YvGroup.h"
#include "vrml/YCamera.h"
#include "vrml/YTraversal.h"

TEST(YvViewpoint, SetupCameraChoosesTargetAndClippingFromTheBox) {
    struct Case {
        const char* name;
        Point3 eye;
        Box3 box;
        float givenFar;
        Point3 target;
        float far;
    } const cases[] = {
        {"default outside", {0, 0, 10}, Box3{{-1, -1, -1}, {1, 1, 1}}, 0, {0, 0, 8}, 12},
        {"eye inside", {0, 0, 0}, Box3{{-1, -1, -1}, {1, 1, 1}}, 0, {0, 0, -0.4f}, 3},
        {"given far stays", {0, 0, 10}, Box3{{-1, -1, -1}, {1, 1, 1}}, 100, {0, 0, 8}, 100},
        {"empty box counts as 2", {0, 0, 10}, Box3{{1, 0, 0}, {-1, 0, 0}}, 0, {0, 0, 8}, 6},
    };
    const float ratio = YCamera::NearRatio();
    for (const Case& c : cases) {
        YvViewpoint vp;
        vp.position.setValue(c.eye.x, c.eye.y, c.eye.z);
        YCamera camera;
        // The fourth argument is the far distance; 0 means it is not given, so the far plane comes
        // from the box.
        ASSERT_TRUE(vp.setupCamera(camera, c.box, 0, c.givenFar)) << c.name;
        EXPECT_NEAR(camera.target.x, c.target.x, 1e-5) << c.name;
        EXPECT_NEAR(camera.target.z, c.target.z, 1e-5) << c.name;
        EXPECT_NEAR(camera.zfar, c.far, 1e-4) << c.name;
        // The near plane scales with the far one, so a box that gets bigger moves both planes.
        EXPECT_NEAR(camera.znear, ratio * c.far, 1e-6) << c.name;
        // The far plane follows the world's box unless it was given.
        EXPECT_EQ(camera.farFromWorld, c.givenFar > 0 ? 0 : 1) << c.name;
    }
    YvViewpoint vp;
    YCamera camera;
    vp.setupCamera(camera, Box3{{-1, -1, -1}, {1, 1, 1}}, 0, 0);
    // Default eye at z 10 and target at z 8 are 2 apart, and the default field of view is
    // 0.785398, so the width is 2·tan(0.3927)·2 = 4·0.4142 ≈ 1.657.
    EXPECT_NEAR(camera.width, 2 * std::tan(0.392699) * 2, 1e-4);
    EXPECT_NEAR(camera.width, 1.657, 1e-3);
}

TEST(YvViewpoint, Vrml1CamerasAnswerAWalkWithZero) {
    // A VRML 1.0 group answers its last child's result: a camera there leaves 0.
    YvRef<YvGroup> group(new YvGroup);
    group->addChild(new YvPerspectiveCamera);
    YTraversal t;
    t.InitElements();
    EXPECT_EQ(group->Traverse(&t), 0);
    // The orthographic camera is now the group's last child, so it decides the result.
    group->addChild(new YvOrthographicCamera);
    EXPECT_EQ(group->Traverse(&t), 0);
}
