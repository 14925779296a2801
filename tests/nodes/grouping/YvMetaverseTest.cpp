// Metaverse tiles: the cell of a viewer position, the url of a cell's
// Inline, one Inline per visited cell, and nothing drawn outside the grid.
#include <gtest/gtest.h>

#include <string>

#include "vrml/YCamera.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/CountingNode.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvMetaverse.h"

namespace {

// Walks the Metaverse once with the camera at eye looking down -z, using it as both the viewer and
// the drawing camera. Returns what Traverse returns.
int Render(YvMetaverse& m, const Point3& eye) {
    RecordingRenderState rs;
    YCamera camera;
    camera.eye = eye;
    camera.target = eye + Point3(0, 0, -1);
    YRenderStateTraversal t;
    t.renderState = &rs;
    t.InitElements();
    t.SetViewerCamera(&camera);
    t.SetCamera(&camera);
    // The tiles are not loaded here.
    t.loadInlines = 0;
    return m.Traverse(&t);
}

// Reads the first url of a child, which is taken to be a Yv2Inline.
std::string InlineUrl(YvNode* node) {
    return static_cast<Yv2Inline*>(node)->url.get1Value(0).getString();
}

}  // namespace

TEST(YvMetaverse, CellOfAPosition) {
    struct Case {
        const char* name;
        Point3 spacing, position;
        bool inside;
        int i, j, k;
    };
    // Finer grid: 0.6 / 0.25 = 2.4 gives i = 2 and 0.9 / 0.5 = 1.8 gives k = 1. A y spacing of 0
    // gives j = 0 at any height. With a spacing of 1e-30 the index exceeds the int range, so the
    // position is reported outside.
    const Case cases[] = {
        {"defaults, any height", {1, 0, 1}, {0.5f, 7, 0.5f}, true, 0, 0, 0},
        {"end is exclusive", {1, 0, 1}, {1.0f, 0, 0.5f}, false, 0, 0, 0},
        {"below start", {1, 0, 1}, {-0.01f, 0, 0.5f}, false, 0, 0, 0},
        {"finer grid", {0.25f, 0, 0.5f}, {0.6f, 0, 0.9f}, true, 2, 0, 1},
        {"tiny spacing: index beyond int range", {1e-30f, 0, 1}, {0.5f, 0, 0.5f}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        YvRef<YvMetaverse> m(new YvMetaverse);
        m->spacing.setValue(c.spacing.x, c.spacing.y, c.spacing.z);
        // The cell starts at -5 so that any value written is visible; it is only checked for
        // positions inside the grid.
        int cell[3] = {-5, -5, -5};
        ASSERT_EQ(m->computeCell(c.position, cell), c.inside) << c.name;
        if (!c.inside) continue;
        EXPECT_EQ(cell[0], c.i) << c.name;
        EXPECT_EQ(cell[1], c.j) << c.name;
        EXPECT_EQ(cell[2], c.k) << c.name;
    }
}

TEST(YvMetaverse, OneInlinePerVisitedCellWithPrefix) {
    YvRef<YvMetaverse> m(new YvMetaverse);
    m->end.setValue(20, 0, 20);
    // The eye at 0.5 3 0.5 lies in cell 0 0 0, and with no urlPrefix the url is just "0_0_0.wrl".
    Render(*m, {0.5f, 3, 0.5f});
    ASSERT_EQ(m->children.getNum(), 1);
    EXPECT_EQ(InlineUrl(m->children.get1Value(0)), "0_0_0.wrl");

    const char* prefix[] = {"tiles/"};
    m->urlPrefix.setValues(1, prefix);
    // The eye at x 3.5, z 12.2 lands in cell 3 0 12, and its url takes the prefix. Revisiting that
    // cell or the first one adds no Inline, which leaves two children and two cells.
    Render(*m, {3.5f, 0, 12.2f});
    Render(*m, {3.7f, 0, 12.9f});  // same cell
    Render(*m, {0.2f, 0, 0.2f});   // back to the first
    ASSERT_EQ(m->children.getNum(), 2);
    EXPECT_EQ(InlineUrl(m->children.get1Value(1)), "tiles/3_0_12.wrl");
    EXPECT_EQ(m->cells.size(), 2u);
}

TEST(YvMetaverse, NothingDrawnOutsideTheGrid) {
    YvRef<YvMetaverse> m(new YvMetaverse);
    auto* tile = new CountingNode;
    m->addChild(tile);
    Render(*m, {0.5f, 0, 0.5f});
    EXPECT_EQ(tile->visits, 1);
    // x = 1.0 is at the exclusive end and z = -0.5 is below the start. Both walks return 0 and
    // leave the tile unvisited.
    EXPECT_EQ(Render(*m, {1.0f, 0, 0.5f}), 0);
    EXPECT_EQ(Render(*m, {0.5f, 0, -0.5f}), 0);
    EXPECT_EQ(tile->visits, 1);
    EXPECT_EQ(m->children.getNum(), 2);  // the tile and the first cell's inline
}
