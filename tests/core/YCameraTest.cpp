/*
 * Checks the camera's defaults, the near-plane ratio chosen from the depth-buffer bits, framing of
 * a box by ViewBox, widening of the window to the aspect ratio, and Zoom's effect on the change
 * count. NearRatioForDepth sets a ratio shared by every camera built after it, so the tests set it
 * back to 16 bits before relying on the default.
 */
#include "core/YCamera.h"

#include <gtest/gtest.h>

TEST(YCamera, NewCameraLooksAtTheOrigin) {
    // The ratio is shared state, so it is reset first. With 16 bits znear is zfar × 0.001, which
    // gives 0.008 for the default zfar of 8.
    YCamera::NearRatioForDepth(16);
    YCamera c;
    EXPECT_EQ(c.eye, Point3(0, 0, 2));
    EXPECT_EQ(c.target, Point3(0, 0, 0));
    EXPECT_EQ(c.up, Point3(0, 1, 0));
    EXPECT_FLOAT_EQ(c.width, 2);
    EXPECT_FLOAT_EQ(c.height, 2);
    EXPECT_FLOAT_EQ(c.zfar, 8);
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
    for (const auto& c : cases) {
        YCamera::NearRatioForDepth(c.bits);
        YCamera cam;
        cam.ViewBox({0, 0, 0}, {2, 2, 2});
        EXPECT_FLOAT_EQ(cam.znear, cam.zfar * c.ratio) << c.bits;
    }
    // Restores the 16-bit ratio so later tests see the default.
    YCamera::NearRatioForDepth(16);
}

TEST(YCamera, ViewBoxFramesTheBox) {
    YCamera c;
    c.ViewBox({0, 0, 0}, {2, 2, 2});
    // The target is the box centre, halfway between the two corners.
    EXPECT_EQ(c.target, Point3(1, 1, 1));
    EXPECT_FLOAT_EQ(c.width, 2);
    EXPECT_NEAR(c.eye.z, 3.6724f, 1e-4f);
    EXPECT_FLOAT_EQ(c.zfar, 10);
    // A single ViewBox raises the count from 0 to exactly 1.
    EXPECT_EQ(c.changeCount, 1);  // construction ends with a count of 0
}

TEST(YCamera, ComputeMatricesFitsTheWindowToTheAspect) {
    const struct {
        float aspect, w, h;
    } cases[] = {{2, 4, 2}, {0.5f, 2, 4}, {1, 2, 2}};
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
    // Factors of 1 and 0 are both treated as no zoom and must not count as a change.
    c.Zoom(1);
    c.Zoom(0);
    EXPECT_EQ(c.changeCount, before);
    // A factor of 2 doubles the width from 2 to 4 and counts as one change.
    c.Zoom(2);
    EXPECT_FLOAT_EQ(c.width, 4);
    EXPECT_EQ(c.changeCount, before + 1);
}
