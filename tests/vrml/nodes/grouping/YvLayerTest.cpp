// Render layers: the own viewport inside the enclosing one, picks limited to
// pointer picks and the pick switch, and Layer3D's second list in the walks.
#include <gtest/gtest.h>

#include "interaction/YRaySelectTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/nodes/grouping/CountingNode.h"
#include "vrml/nodes/grouping/YvLayer.h"

TEST(YvLayer, ViewportInTheEnclosingOne) {
    struct Case {
        const char* name;
        bool setTranslation, setSize;
        float tx, ty, sx, sy;
        bool own;
        int x, y, w, h;
    };
    // Enclosing viewport 10 20 200 100.
    const Case cases[] = {
        {"nothing set: the whole", false, false, 0, 0, -1, -1, false, 0, 0, 0, 0},
        {"centre to lower left: size -1 flips", true, false, 0.5f, 0.5f, -1, -1, true, -90, -30, 200, 100},
        {"size 0.5 0: a square", false, true, 0, 0, 0.5f, 0, true, 10, 20, 100, 100},
        {"upper right quarter", true, true, 0.5f, 0.5f, 0.5f, 0.5f, true, 110, 70, 100, 50},
    };
    for (const Case& c : cases) {
        YvRef<YvLayer> layer(new YvLayer);
        // setDefault(false) marks the field as set; as the first case shows, a layer with neither
        // field set has no viewport of its own.
        if (c.setTranslation) layer->translation.setValue(c.tx, c.ty), layer->translation.setDefault(false);
        if (c.setSize) layer->size.setValue(c.sx, c.sy), layer->size.setDefault(false);
        int v[4] = {};
        ASSERT_EQ(YvLayer::computeViewport(layer->translation, layer->size, 10, 20, 200, 100, v), c.own) << c.name;
        // Without a viewport of its own, the contents of v are not checked.
        if (!c.own) continue;
        EXPECT_EQ(v[0], c.x) << c.name;
        EXPECT_EQ(v[1], c.y) << c.name;
        EXPECT_EQ(v[2], c.w) << c.name;
        EXPECT_EQ(v[3], c.h) << c.name;
    }
}

TEST(YvLayer, PicksOnlyPointerPicksWhilePickIsOn) {
    struct Case {
        bool pick;
        int mode;
        int visits;
    };
    // The child is visited only when pick is on and the traversal is in mode 0; mode 3 skips it
    // even with pick on.
    const Case cases[] = {{true, 0, 1}, {false, 0, 0}, {true, 3, 0}};
    for (const Case& c : cases) {
        YvRef<YvLayer> layer(new YvLayer);
        auto* child = new CountingNode;
        layer->addChild(child);
        layer->pick.setValue(c.pick);
        YRaySelectTraversal t;
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.mode = c.mode;
        // A ray along -z through the origin, from z = 10 to z = -10.
        t.ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -10));
        layer->Traverse(&t);
        EXPECT_EQ(child->visits, c.visits) << c.pick << " " << c.mode;
    }
}

TEST(YvLayer3D, WalksChildrenThenChildrenLayer) {
    YvRef<YvLayer3D> layer(new YvLayer3D);
    auto *child = new CountingNode, *sub = new CountingNode;
    layer->addChild(child);
    layer->childrenLayer.append(sub);
    YTraversal plain;
    // The plain traversal returns 1 and visits both lists.
    EXPECT_EQ(layer->Traverse(&plain), 1);
    YPathTraversal path;
    layer->Traverse(&path);
    // The path traversal records which field holds each child, so sub is found in childrenLayer
    // and not in children.
    EXPECT_EQ(child->field, &layer->children);
    EXPECT_EQ(sub->field, &layer->childrenLayer);
    // Two visits for sub, one from each traversal, show that both walks reach childrenLayer.
    EXPECT_EQ(sub->visits, 2);
}
