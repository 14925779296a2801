// Draw styles, the camera's projection, viewport rectangles and resolution.
#include <gtest/gtest.h>

#include <cmath>

#include "vrml/YCamera.h"
#include "render/RecordingRenderState.h"
#include "render/RenderRig.h"

namespace {

// Each style from 0 to 6 runs on a fresh RecordingRenderState, so nothing set by an earlier style
// can leak into the next row. Note that Solid is the only row that draws both faces and edges, and
// that Vertices and Wireframe turn z-buffering off.
TEST(RenderStateView, DrawStylesSwitchKindsAndStates) {
    using RS = RenderState;
    struct Case {
        const char* name;
        int style;
        bool faces, edges, vertices, boxes;
        bool zBuffer, unlit;
        int blend, fill;
    } const cases[] = {
        {"Vertices", 0, false, false, true, false, false, false, 1, 1},
        {"BoundingBoxes", 1, false, false, false, true, false, true, 1, 3},
        {"Wireframe", 2, false, true, false, false, false, false, 1, 2},
        {"Solid", 3, true, true, false, false, true, true, 1, 3},
        {"NonLighted", 4, true, false, false, false, true, true, 1, 3},
        {"Flat", 5, true, false, false, false, true, false, 2, 3},
        {"Gouraud", 6, true, false, false, false, true, false, 2, 3},
    };
    for (const Case& c : cases) {
        RecordingRenderState rs;
        rs.SetDrawStyle(c.style);
        // A kind counts as drawn only when its kDraw bit is set. Other bits in the same entry,
        // such as kLit, are ignored here.
        auto on = [&rs](int kind) { return (rs.drawKinds[kind] & RS::kDraw) != 0; };
        EXPECT_EQ(on(RS::kFaces), c.faces) << c.name;
        EXPECT_EQ(on(RS::kEdges), c.edges) << c.name;
        EXPECT_EQ(on(RS::kVertices), c.vertices) << c.name;
        EXPECT_EQ(on(RS::kBoxes), c.boxes) << c.name;
        EXPECT_EQ(rs.zBuffering, c.zBuffer) << c.name;
        EXPECT_EQ(rs.unlit, c.unlit) << c.name;
        EXPECT_EQ(rs.textureBlend, c.blend) << c.name;
        EXPECT_EQ(rs.fillMode, c.fill) << c.name;
        EXPECT_EQ(rs.drawStyle, c.style) << c.name;
    }
}

TEST(RenderStateView, SolidThenGouraudGoesBackToModulateAndLitFaces) {
    RecordingRenderState rs;
    rs.SetDrawStyle(3);
    EXPECT_FALSE(rs.drawKinds[RenderState::kFaces] & RenderState::kLit);
    // Clearing the recorded states leaves only what SetDrawStyle(6) sends. Going by the table
    // above, Solid uses blend 1 and Gouraud uses blend 2, so the texture blend state must change.
    rs.states.clear();
    rs.SetDrawStyle(6);
    // Solid turned kLit off on faces. Gouraud has to turn it back on and also enable lighting.
    EXPECT_TRUE(rs.drawKinds[RenderState::kFaces] & RenderState::kLit);
    EXPECT_TRUE(rs.lighting);
    std::vector<std::pair<int, int>> sent;
    for (const auto& s : rs.states) sent.emplace_back(s.state, s.value);
    const std::vector<std::pair<int, int>> want = {{D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE}};
    EXPECT_EQ(sent, want);  // the shade mode and z-buffer were already as Gouraud wants
}

TEST(RenderStateView, WireframeWithoutShadedWireDrawsFlatEdgesInTheCurrentColourWithoutZ) {
    RecordingRenderState rs;
    rs.SetDrawStyle(2);
    // kKeepColor marks the edges as drawn in the current colour rather than a lit or smoothly
    // shaded one.
    const int32_t edges = rs.drawKinds[RenderState::kEdges];
    EXPECT_TRUE(edges & RenderState::kKeepColor);
    EXPECT_FALSE(edges & RenderState::kLit);
    EXPECT_FALSE(edges & RenderState::kSmooth);
    EXPECT_EQ(rs.shadeMode, D3DSHADE_FLAT);
    EXPECT_FALSE(rs.zBuffering);
}

TEST(RenderStateView, AStyleOutsideTheTableOnlyStoresItself) {
    RecordingRenderState rs;
    // The draw kinds are copied before the call so they can be compared afterwards.
    const auto kinds = rs.drawKinds;
    rs.SetDrawStyle(9);
    EXPECT_EQ(rs.drawStyle, 9);
    EXPECT_EQ(rs.drawKinds, kinds);
    EXPECT_TRUE(rs.states.empty());
}

// With the eye 10 from the target, the expected m[0] is -20 divided by the fitted width and m[5]
// is 20 divided by the fitted height. A fitted width of 5 gives -4; a fitted width of 8 gives
// -2.5. The depth terms follow from znear 1 and zfar 101: 101/100 gives 1.01 and -1·101/100 gives
// -1.01.
TEST(RenderStateView, CameraProjectionAndFitting) {
    struct Case {
        const char* name;
        float width, height, aspect;
        // The fitted size keeps the requested height unless the width is too narrow for the
        // aspect. A 4 by 4 camera at aspect 2 widens to 8 by 4. An 8 by 2 camera grows to a height
        // of 8/2 = 4.
        float wantWidth, wantHeight, xScale;
    } const cases[] = {
        {"eye 10 from the target, width 5", 5, 5, 1, 5, 5, -4},
        {"narrower than the aspect widens", 4, 4, 2, 8, 4, -2.5f},
        {"wider than the aspect grows in height", 8, 2, 2, 8, 4, -2.5f},
    };
    for (const Case& c : cases) {
        RecordingRenderState rs;
        YCamera camera;
        camera.eye = {0, 0, 10};
        camera.target = {0, 0, 0};
        camera.up = {0, 1, 0};
        camera.width = c.width;
        camera.height = c.height;
        camera.aspect = c.aspect;
        camera.znear = 1;
        camera.zfar = 101;
        // The flag is set beforehand so the test can see SetCamera clear it.
        camera.viewProjectionValid = 1;
        EXPECT_EQ(rs.SetCamera(camera), 0) << c.name;  // no device
        EXPECT_FLOAT_EQ(camera.fittedWidth, c.wantWidth) << c.name;
        EXPECT_FLOAT_EQ(camera.fittedHeight, c.wantHeight) << c.name;
        EXPECT_FLOAT_EQ(rs.projectionMatrix.m[0], c.xScale) << c.name;
        EXPECT_FLOAT_EQ(rs.projectionMatrix.m[5], 20 / c.wantHeight) << c.name;
        EXPECT_FLOAT_EQ(rs.projectionMatrix.m[10], 1.01f) << c.name;
        EXPECT_FLOAT_EQ(rs.projectionMatrix.m[14], -1.01f) << c.name;
        EXPECT_EQ(rs.projectionMatrix.m[11], 1.0f) << c.name;
        EXPECT_EQ(rs.projectionMatrix.m[15], 0.0f) << c.name;
        EXPECT_EQ(rs.projectionMatrix.flags, 0x33) << c.name;
        EXPECT_EQ(camera.viewProjectionValid, 0) << c.name;
        EXPECT_TRUE(rs.worldChanged) << c.name;
    }
}

TEST(RenderStateView, CameraReachesTheDeviceThroughItsMatrixHandles) {
    RenderRig rig(3);
    ASSERT_TRUE(rig.opened);
    YCamera camera;
    camera.eye = {0, 0, 10};
    camera.up = {0, 1, 0};
    camera.width = camera.height = 5;
    camera.aspect = 1;
    camera.znear = 1;
    camera.zfar = 100;
    // With an opened device, SetCamera returns 1 instead of the 0 it returns without a device.
    EXPECT_EQ(rig.rs.SetCamera(camera), 1);
    D3DMATRIX m;
    ASSERT_EQ(rig.Device().GetMatrix(rig.rs.projectionHandle, &m), D3D_OK);
    EXPECT_FLOAT_EQ(m.m[0], -4);
    ASSERT_EQ(rig.Device().GetMatrix(rig.rs.viewHandle, &m), D3D_OK);
    // The view matrix read back through its handle must match the render state's copy byte for
    // byte.
    EXPECT_EQ(0, std::memcmp(m.m, rig.rs.viewMatrix.m, sizeof m.m));
}

TEST(RenderStateView, ViewportRectanglesCountRowsFromTheBottom) {
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    // The window size is needed because viewport rows count from the bottom but the device counts
    // from the top.
    rig.rs.SetWindowSize(640, 480);
    ASSERT_TRUE(rig.rs.SetViewportRect(0, 0, 100, 50));
    int x, y, w, h;
    rig.harness.device.GetViewport(x, y, w, h);
    // A rectangle 50 high at bottom row 0 in a 480-high window starts at device row 480 - 0 - 50 =
    // 430.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 430, 100, 50}));
    rig.rs.GetViewportRect(x, y, w, h);
    // Reading the rectangle back gives the bottom-based values that were passed in, not the
    // device's row.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 100, 50}));
    ASSERT_TRUE(rig.rs.SetFullViewport());
    rig.harness.device.GetViewport(x, y, w, h);
    // The full viewport reported by the device here is 64 by 64, not the 640 by 480 window size
    // set above.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 64, 64}));
}

TEST(RenderStateView, ResolutionModeHalvesTheRenderSizeAndSurvivesWindowChanges) {
    RecordingRenderState rs;
    rs.SetWindowSize(640, 480);
    rs.SetResolutionMode(2);
    // Mode 2 halves each side: 640 becomes 320 and 480 becomes 240.
    EXPECT_EQ(std::vector<int>({rs.renderWidth, rs.renderHeight}), std::vector<int>({320, 240}));
    EXPECT_FALSE(rs.IsFullResolution());
    rs.SetWindowSize(801, 601);
    // The mode stays in force when the window changes, and halving drops the odd pixel: 801
    // becomes 400 and 601 becomes 300.
    EXPECT_EQ(std::vector<int>({rs.renderWidth, rs.renderHeight}), std::vector<int>({400, 300}));
    rs.SetResolutionMode(1);
    EXPECT_EQ(std::vector<int>({rs.renderWidth, rs.renderHeight}), std::vector<int>({801, 601}));
    rs.SetResolutionMode(7);
    // An unknown mode leaves the render size where mode 1 put it.
    EXPECT_EQ(rs.renderWidth, 801);
}

}  // namespace
