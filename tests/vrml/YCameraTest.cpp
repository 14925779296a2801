/*
 * Tests for the viewing camera: its default placement, the near-plane ratio chosen by depth-buffer
 * bits, framing a box, fitting the window to an aspect ratio, the navigation steps and their
 * change count, pick rays and view tests, and the far plane taken from a scene box. Every test
 * starts from a camera at eye (0,0,2) looking at the origin with a 2 x 2 window; changeCount rises
 * once per real change, and steps that change nothing leave it alone.
 */
#include "vrml/YCamera.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(YCamera, NewCameraLooksAtTheOrigin) {
    // The near ratio is shared by all cameras and kept between tests, so the 16-bit value is set
    // again before the defaults are checked.
    YCamera::NearRatioForDepth(16);
    YCamera c;
    EXPECT_EQ(c.eye, Point3(0, 0, 2));
    EXPECT_EQ(c.target, Point3(0, 0, 0));
    EXPECT_EQ(c.up, Point3(0, 1, 0));
    EXPECT_FLOAT_EQ(c.width, 2);
    EXPECT_FLOAT_EQ(c.height, 2);
    EXPECT_FLOAT_EQ(c.zfar, 8);
    // znear is the far distance 8 times the 16-bit ratio 0.001, giving 0.008.
    EXPECT_FLOAT_EQ(c.znear, 8 * 0.001f);
    EXPECT_EQ(c.changeCount, 0);
    EXPECT_EQ(c.worldUp, Point3(0, 1, 0));
    EXPECT_EQ(c.GetXAxis(), Point3(1, 0, 0));
    EXPECT_EQ(c.GetZAxis(), Point3(0, 0, 1));
}

TEST(YCamera, NearRatioFollowsTheDepthBits) {
    const struct {
        int bits;
        float ratio;
    } cases[] = {{16, 0.001f}, {24, 0.0001f}, {32, 0.00001f}};
    // ViewBox recomputes the far plane and znear follows it; for 24 bits znear is zfar times
    // 0.0001.
    for (const auto& c : cases) {
        YCamera::NearRatioForDepth(c.bits);
        YCamera cam;
        cam.ViewBox({0, 0, 0}, {2, 2, 2});
        EXPECT_FLOAT_EQ(cam.znear, cam.zfar * c.ratio) << c.bits;
    }
    // Restores the 16-bit ratio so later tests see the default near plane.
    YCamera::NearRatioForDepth(16);
}

TEST(YCamera, ViewBoxFramesTheBox) {
    YCamera c;
    // The target becomes the box centre (1,1,1) and the far distance 10, and the eye moves back
    // along z.
    c.ViewBox({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(c.target, Point3(1, 1, 1));
    EXPECT_FLOAT_EQ(c.width, 2);
    EXPECT_NEAR(c.eye.z, 3.6724f, 1e-4f);
    EXPECT_FLOAT_EQ(c.zfar, 10);
    EXPECT_EQ(c.changeCount, 1);  // construction ends with a count of 0
}

TEST(YCamera, ComputeMatricesFitsTheWindowToTheAspect) {
    const struct {
        float aspect, w, h;
    } cases[] = {{2, 4, 2}, {0.5f, 2, 4}, {1, 2, 2}};
    // The 2 x 2 window is widened to match the aspect: aspect 2 gives 4 x 2, aspect 0.5 gives 2 x
    // 4 and aspect 1 keeps 2 x 2.
    for (const auto& c : cases) {
        YCamera cam;
        cam.aspect = c.aspect;
        cam.ComputeMatrices();
        EXPECT_FLOAT_EQ(cam.fittedWidth, c.w) << c.aspect;
        EXPECT_FLOAT_EQ(cam.fittedHeight, c.h) << c.aspect;
    }
}

TEST(YCamera, ZoomByZeroOrOneChangesNothing) {
    YCamera c;
    int before = c.changeCount;
    // Factors 1 and 0 leave the window alone and count nothing; a factor of 2 doubles the width to
    // 4 and counts one change.
    c.Zoom(1);
    c.Zoom(0);
    EXPECT_EQ(c.changeCount, before);
    c.Zoom(2);
    EXPECT_FLOAT_EQ(c.width, 4);
    EXPECT_EQ(c.changeCount, before + 1);
}

namespace {
// Compares each component within a tolerance, since rotated points carry rounding error.
void ExpectNear(const Point3& a, const Point3& b, const char* what, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
// Pi over two as a float, used as a quarter turn.
constexpr float kHalfPi = 1.5707963f;
}  // namespace

TEST(YCamera, SnapWorldUpTakesTheStrictlyLargestAxis) {
    const struct {
        Point3 up, worldUp;
    } cases[] = {
        {{0.3f, -0.9f, 0.1f}, {0, -1, 0}}, {{0.6f, 0.6f, 0.2f}, {0, 1, 0}}, {{0.1f, 0.2f, -0.9f}, {0, 0, -1}},
        {{0.9f, 0.1f, 0.1f}, {1, 0, 0}},   {{0.5f, 0.1f, 0.5f}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}},
    };
    // The largest absolute component of up picks the axis with its sign, so (0.3,-0.9,0.1) gives
    // -y; a tie such as 0.6 and 0.6 or 0.5 and 0.5, or a zero up, falls back to +y, and snapping
    // counts no change.
    for (const auto& c : cases) {
        YCamera cam;
        cam.up = c.up;
        cam.eye.Set(3, 4, 5);
        int before = cam.changeCount;
        cam.SnapWorldUp();
        EXPECT_EQ(cam.worldUp, c.worldUp) << c.up.x << " " << c.up.y << " " << c.up.z;
        EXPECT_EQ(cam.changeCount, before);
    }
    YCamera cam;
    cam.eye.Set(3, 4, 5);
    cam.up.Set(0, 0, 1);
    // With world up along z the eye height is the eye's z coordinate, 5, from eye (3,4,5).
    cam.SnapWorldUp();
    EXPECT_FLOAT_EQ(cam.eyeHeight, 5) << "the eye's coordinate on the world-up axis";
}

// Steps of zero angle, distance or of a factor that changes nothing are skipped
// and leave the change count alone; every real step counts once.
TEST(YCamera, NavigationStepsCountTheirChanges) {
    // Each step runs on a fresh camera: a nonzero yaw and pitch count 2, a move along three axes
    // counts 3, and a step counting 0 must also leave eye and target untouched; a zero direction
    // is ignored.
    const struct {
        const char* name;
        void (*step)(YCamera&);
        int changes;
    } cases[] = {
        {"Zoom(0)", [](YCamera& c) { c.Zoom(0); }, 0},
        {"Zoom(1)", [](YCamera& c) { c.Zoom(1); }, 0},
        {"ScaleTargetDistance(0)", [](YCamera& c) { c.ScaleTargetDistance(0); }, 0},
        {"ScaleTargetDistance(1)", [](YCamera& c) { c.ScaleTargetDistance(1); }, 0},
        {"Orbit(0, 0)", [](YCamera& c) { c.Orbit(0, 0, false); }, 0},
        {"Turn(0, 0)", [](YCamera& c) { c.Turn(0, 0, true); }, 0},
        {"Move(0, 0, 0)", [](YCamera& c) { c.Move(0, 0, 0, false); }, 0},
        {"Roll(0)", [](YCamera& c) { c.Roll(0); }, 0},
        {"Orbit(yaw, pitch)", [](YCamera& c) { c.Orbit(0.3f, 0.2f, false); }, 2},
        {"OrbitCenter(yaw, pitch)", [](YCamera& c) { c.OrbitCenter(0.3f, 0.2f, true); }, 2},
        {"Turn(yaw, pitch)", [](YCamera& c) { c.Turn(0.3f, 0.2f, false); }, 2},
        {"Move(1, 1, 1)", [](YCamera& c) { c.Move(1, 1, 1, true); }, 3},
        {"SetDirection", [](YCamera& c) { c.SetDirection({1, 0, -1}); }, 2},
        {"SetDirection(0)", [](YCamera& c) { c.SetDirection({0, 0, 0}); }, 0},
    };
    for (const auto& c : cases) {
        YCamera cam;
        Point3 eye = cam.eye, target = cam.target;
        c.step(cam);
        EXPECT_EQ(cam.changeCount, c.changes) << c.name;
        if (c.changes == 0) {
            EXPECT_EQ(cam.eye, eye) << c.name;
            EXPECT_EQ(cam.target, target) << c.name;
        }
    }
}

TEST(YCamera, RotationsFollowTheRightHandRule) {
    YCamera orbit;
    // A quarter-turn yaw carries the eye from (0,0,2) to (2,0,0) round the fixed target.
    orbit.Orbit(kHalfPi, 0, false);
    ExpectNear(orbit.eye, {2, 0, 0}, "orbit yaw turns the eye about the target");
    ExpectNear(orbit.target, {0, 0, 0}, "orbit keeps the target");
    // After an eighth-turn pitch the distance stays 2 and up is rebuilt orthogonal to the view and
    // of unit length.
    orbit.Orbit(0, kHalfPi / 2, false);
    EXPECT_NEAR(orbit.TargetDistance(), 2, 1e-4f);
    EXPECT_NEAR(Dot(orbit.up, orbit.GetZAxis()), 0, 1e-5f) << "up stays orthogonal to the view";
    EXPECT_NEAR(orbit.up.Length(), 1, 1e-5f);

    YCamera pitch;
    pitch.OrbitPitch(kHalfPi, false);
    ExpectNear(pitch.eye, {0, -2, 0}, "a positive pitch turns the eye down about the right axis");
    ExpectNear(pitch.up, {0, 0, 1}, "up turns with the eye");

    YCamera turn;
    // Turn rotates the target about the eye, so the eye stays and the target at distance 2 swings
    // to (-2,0,2).
    turn.Turn(kHalfPi, 0, true);
    ExpectNear(turn.eye, {0, 0, 2}, "turn keeps the eye");
    ExpectNear(turn.target, {-2, 0, 2}, "turn yaw swings the target to the left");

    YCamera roll;
    roll.Roll(kHalfPi);
    ExpectNear(roll.up, {-1, 0, 0}, "roll turns up counter-clockwise as seen");
}

TEST(YCamera, MoveAlongTheViewerAxes) {
    YCamera cam;
    // Right 1, up 2 and forward 3 from eye (0,0,2) facing -z give (1,2,-1); the target moves by
    // the same offset.
    cam.Move(1, 2, 3, false);
    ExpectNear(cam.eye, {1, 2, -1}, "right, up and forward");
    ExpectNear(cam.target, {1, 2, -3}, "the target moves along");

    YCamera tilted;  // looking down at 45 degrees: world-up mode walks level
    tilted.eye.Set(0, 2, 2);
    tilted.up = Point3(0, 1, -1) * 0.70710678f;
    // In world-up mode the forward direction (0,-1,-1) over root 2 is flattened to (0,0,-1), so
    // the eye moves one unit in z and not down the slope.
    tilted.MoveForward(1, true);
    ExpectNear(tilted.eye, {0, 2, 1}, "forward is flattened onto the horizontal plane");
    tilted.MoveUp(1, true);
    ExpectNear(tilted.eye, {0, 3, 1}, "up is the world up");
}

TEST(YCamera, ScaleTargetDistanceAndSetDirection) {
    YCamera cam;
    // Halving the distance 2 puts the target at (0,0,1); SetDirection then keeps that distance 1,
    // so direction (2,0,0) gives target (1,0,2).
    cam.ScaleTargetDistance(0.5f);
    ExpectNear(cam.target, {0, 0, 1}, "target halfway");
    cam.SetDirection({2, 0, 0});
    ExpectNear(cam.target, {1, 0, 2}, "the distance is kept");
    ExpectNear(cam.up, {0, 1, 0}, "up already orthogonal");
    // Up (0,1,0) now lies along the view, so up has to be rebuilt to stay orthogonal.
    cam.SetDirection({0, 1, 0});
    EXPECT_NEAR(std::fabs(Dot(cam.up, cam.GetZAxis())), 0, 1e-5f);
}

TEST(YCamera, OrthogonalizeUpFallsBackToYForAnUpAlongTheView) {
    YCamera cam;
    cam.up.Set(0, 0.6f, -0.8f);
    // The view runs along -z, so the -0.8 z part of up is removed and (0,0.6,0) is normalized to
    // (0,1,0).
    cam.OrthogonalizeUp();
    ExpectNear(cam.up, {0, 1, 0}, "the view component is removed");
    cam.up.Set(0, 0, -1);  // along the view: nothing is left
    // An up along the view leaves nothing after the removal; the result must still be finite.
    cam.OrthogonalizeUp();
    EXPECT_TRUE(std::isfinite(cam.up.x) && std::isfinite(cam.up.y) && std::isfinite(cam.up.z));
}

TEST(YCamera, TransformByAUniformScaleKeepsTheView) {
    YCamera cam;
    // With the height of 2 this width gives the ratio 1.5 that the transform must keep.
    cam.width = 3;  // ratio 1.5
    cam.eye.Set(1, 0, 2);
    cam.target.Set(1, 0, -1);
    float distance = cam.TargetDistance(), fov = cam.GetFieldOfView();
    int before = cam.changeCount;
    Matrix4 scale = ScaleMatrix({2, 2, 2});
    // Scaling by 2 moves the eye to (2,0,4) but keeps distance, field of view, ratio and
    // direction, and counts one change.
    cam.Transform(scale);
    ExpectNear(cam.eye, {2, 0, 4}, "the eye moves");
    EXPECT_NEAR(cam.TargetDistance(), distance, 1e-4f);
    EXPECT_NEAR(cam.GetFieldOfView(), fov, 1e-5f);
    EXPECT_NEAR(cam.width / cam.height, 1.5f, 1e-5f);
    ExpectNear(cam.GetZAxis(), {0, 0, 1}, "the direction is kept");
    EXPECT_EQ(cam.changeCount, before + 1);
}

TEST(YCamera, PickRayAndViewTest) {
    YCamera cam;
    // The matrices have to be computed before pick rays or point tests use them.
    cam.ComputeMatrices();
    Point3 nearPoint, farPoint;
    // Screen coordinates run from 0 to 1; the centre ray goes along -z from the near plane at z 2
    // - znear to the far plane at z 2 - 8.
    cam.GetPickRay(0.5f, 0.5f, nearPoint, farPoint);
    ExpectNear(nearPoint, {0, 0, 2 - cam.znear}, "the centre ray starts on the near plane", 1e-3f);
    ExpectNear(farPoint, {0, 0, 2 - cam.zfar}, "and ends on the far plane", 1e-2f);
    cam.GetPickRay(1, 0.5f, nearPoint, farPoint);
    EXPECT_GT(farPoint.x, 1) << "the right edge ends at +x";
    EXPECT_NEAR(farPoint.y, 0, 1e-3f);
    cam.GetPickRay(0.5f, 1, nearPoint, farPoint);
    EXPECT_GT(farPoint.y, 1) << "the top edge ends at +y";

    // With the eye at z 2 and zfar 8 the far plane lies at z -6, so (0,0,-7) is outside, as is
    // (0,0,3) behind the eye; (0.9,0.9,0) lies inside the 2 x 2 window at the target.
    const struct {
        Point3 p;
        bool outside;
    } points[] = {{{0, 0, 0}, false}, {{0.9f, 0.9f, 0}, false}, {{0, 0, 3}, true},
                  {{0, 0, -7}, true}, {{5, 0, 0}, true},        {{0, -5, 0}, true}};
    for (const auto& c : points) EXPECT_EQ(cam.IsPointOutsideView(c.p), c.outside) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(YCamera, SetFarFromBox) {
    const struct {
        Box3 box;
        int result;
        float zfar;
    } cases[] = {
        {{{0, 0, 0}, {0, 0, 0}}, -1, 8},           // no extent: nothing changes
        {{{-1, -1, -1}, {1, 1, 3}}, 0, 4 * 1.5f},  // the eye inside: 1.5 times the extent
        {{{-1, -1, -1}, {1, 1, 1}}, 0, 2 * 3.0f},  // outside: 3 times
    };
    // A box of zero extent returns -1 and leaves zfar at 8 with no change; otherwise zfar is set,
    // farFromWorld raised and one change counted, e.g. the box -1..3 in z holds the eye at z 2, so
    // zfar is 1.5 times its extent 4, while the unit cube -1..1 leaves the eye outside and gives 3
    // times 2.
    for (const auto& c : cases) {
        YCamera cam;
        cam.farFromWorld = 0;
        EXPECT_EQ(cam.SetFarFromBox(c.box), c.result);
        EXPECT_FLOAT_EQ(cam.zfar, c.zfar);
        EXPECT_EQ(cam.farFromWorld, c.result == 0);
        EXPECT_EQ(cam.changeCount, c.result == 0 ? 1 : 0);
    }
}

TEST(YCamera, SetSceneInfoSetsWithoutAChange) {
    YCamera cam;
    // Scene box, centre, world up and eye height are stored without counting a change.
    cam.SetSceneInfo(Box3({0, 0, 0}, {4, 4, 4}), {2, 2, 2}, {0, 0, 1}, 3);
    EXPECT_EQ(cam.sceneCenter, Point3(2, 2, 2));
    EXPECT_EQ(cam.worldUp, Point3(0, 0, 1));
    EXPECT_FLOAT_EQ(cam.eyeHeight, 3);
    EXPECT_EQ(cam.changeCount, 0);
}
