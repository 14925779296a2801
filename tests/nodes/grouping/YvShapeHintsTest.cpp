/*
 * Checks how a ShapeHints node's vertexOrdering and shapeType become a traversal's solid and
 * clockwise flags and, on a render walk, a cull request. Each table case runs the same node
 * through a plain geometry walk and then through a render walk whose recording render state can
 * cull. The second test checks the field defaults, and that a device that cannot cull still
 * records the wish but gets no state.
 */
#include "nodes/grouping/YvShapeHints.h"

#include <gtest/gtest.h>

#include "render/RecordingRenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"

TEST(YvShapeHints, OrderingAndShapeTypeDecideCulling) {
    struct Case {
        const char* name;
        const char* ordering;
        const char* shape;
        bool solid, clockwise;
        int cullMode;  // sent on a device that can cull; 0 for none sent
    };
    // Solid needs both a known ordering and a SOLID shape, while clockwise follows the ordering
    // alone, so the two known orderings send different cull modes.
    const Case cases[] = {
        {"defaults", "UNKNOWN_ORDERING", "UNKNOWN_SHAPE_TYPE", false, false, 0},
        {"solid, unknown ordering", "UNKNOWN_ORDERING", "SOLID", false, false, 0},
        {"counter-clockwise solid", "COUNTERCLOCKWISE", "SOLID", true, false, 3},
        {"clockwise solid", "CLOCKWISE", "SOLID", true, true, 2},
        {"clockwise, not solid", "CLOCKWISE", "UNKNOWN_SHAPE_TYPE", false, true, 0},
    };
    for (const Case& c : cases) {
        auto* hints = new YvShapeHints();
        // The ref taken here is released by the unref at the end of each pass, so every case
        // starts from a fresh node.
        hints->ref();
        ASSERT_TRUE(hints->vertexOrdering.setByName(c.ordering)) << c.name;
        ASSERT_TRUE(hints->shapeType.setByName(c.shape)) << c.name;

        YGeometryTraversal plain;
        plain.PushDefaultVrmlElements();
        // A level of its own, so the node's flags land on a fresh level above the defaults.
        plain.Push(nullptr);
        EXPECT_EQ(hints->Traverse(&plain), 1) << c.name;
        EXPECT_EQ(plain.solid != 0, c.solid) << c.name;
        EXPECT_EQ(plain.clockwise != 0, c.clockwise) << c.name;

        RecordingRenderState rs;
        rs.canCull = true;
        YYvglRenderTraversal render;
        render.renderState = &rs;
        render.InitElements();
        render.Push(nullptr);
        hints->Traverse(&render);
        EXPECT_EQ(rs.cullWanted, c.solid) << c.name;
        EXPECT_EQ(rs.clockwiseFront, c.clockwise) << c.name;
        if (c.cullMode) {
            ASSERT_EQ(rs.states.size(), 1u) << c.name;
            EXPECT_EQ(rs.states[0].state, RenderState::kCullMode) << c.name;
            EXPECT_EQ(rs.states[0].value, c.cullMode) << c.name;
        } else {
            // A case that sends no cull mode must leave the recorded state list empty.
            EXPECT_TRUE(rs.states.empty()) << c.name;  // none (1) is already cached
        }
        hints->unref();
    }
}

TEST(YvShapeHints, DefaultsAndNoCullModeOnADeviceThatCannotCull) {
    YvShapeHints hints;
    EXPECT_STREQ(hints.faceType.getName(), "CONVEX");
    EXPECT_FLOAT_EQ(hints.creaseAngle.getValue(), 0.5f);
    EXPECT_STREQ(hints.getTypeName(), "ShapeHints");

    hints.vertexOrdering.setByName("CLOCKWISE");
    hints.shapeType.setByName("SOLID");
    // Same clockwise solid hints as the case above, but with cullWanted set and no kCullMode
    // state.
    RecordingRenderState rs;  // canCull is false
    YYvglRenderTraversal render;
    render.renderState = &rs;
    render.InitElements();
    render.Push(nullptr);
    hints.Traverse(&render);
    EXPECT_TRUE(rs.cullWanted);
    EXPECT_TRUE(rs.states.empty());
    // Closes the level pushed before the traversal.
    render.Pop(nullptr);
}
