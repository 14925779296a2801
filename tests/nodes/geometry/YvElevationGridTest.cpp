// ElevationGrid and ImageElevationGrid shells: the grid, zero spacings,
// ignored normals, in-place height changes, one-row grids, and heights and
// colours from inline images.
#include <gtest/gtest.h>

#include <string>

#include <cmath>

#include "geometry/YShell.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/YvElevationGrid.h"

namespace {

// Reads a world whose text must DEF the ElevationGrid as G; node comes from a static_cast of the
// lookup, and Build uses it without a null check.
struct Grid {
    explicit Grid(const std::string& world) {
        frame.Read(world.c_str());
        node = static_cast<YvElevationGrid*>(frame.scene->findNode(YvAtom("G")));
    }
    // Builds through a render traversal that the frame sets up, not a full draw, then returns the
    // shell the node holds, which is null when BuildShell refused the fields.
    YShell* Build() {
        YYvglRenderTraversal t;
        frame.Setup(t);
        node->BuildShell(t);
        return node->getShell();
    }
    WorldFrame frame{32};
    YvElevationGrid* node = nullptr;
};

// Face counts follow two triangles per grid cell: 2 x 2 is one cell and 2 faces, 3 x 3 is four
// cells and 8, and a single row gives a shell with no faces at all.
TEST(YvElevationGrid, GridShellsAndTheirEdgeCases) {
    struct Case {
        const char* name;
        const char* fields;
        int faces;  // -1: no shell
        bool faceted;
    } const cases[] = {
        {"2 x 2 zeros", "xDimension 2 zDimension 2 height [0 0 0 0]", 2, true},
        {"too few heights", "xDimension 2 zDimension 2 height [0 0 0]", -1, false},
        {"dimensions whose product overflows 32 bits", "xDimension 65536 zDimension 65537 height [0 0 0 0]", -1, false},
        {"one row", "xDimension 3 zDimension 1 height [0 1 2]", 0, true},
        {"creaseAngle 0.5 is smooth", "xDimension 2 zDimension 2 height [0 0 0 0] creaseAngle 0.5", 2, false},
        {"normalPerVertex FALSE is flat", "xDimension 2 zDimension 2 height [0 0 0 0] creaseAngle 1 normalPerVertex FALSE",
         2, true},
        {"three normals for 8 triangles are ignored",
         "xDimension 3 zDimension 3 height [0 0 0 0 0 0 0 0 0] normalPerVertex FALSE normal Normal { vector [1 0 0, 1 0 0, 1 0 0] }",
         8, true},
    };
    for (const Case& c : cases) {
        Grid g(std::string("DEF G ElevationGrid { ") + c.fields + " }");
        YShell* shell = g.Build();
        // A missing shell reads as -1, so it matches the cases that expect none.
        EXPECT_EQ(shell ? shell->GetFaceCount() : -1, c.faces) << c.name;
        if (!shell) continue;
        // The default creaseAngle and normalPerVertex FALSE both give a faceted shell; creaseAngle
        // 0.5 on its own gives a smooth one.
        EXPECT_EQ((shell->props & YShell::kFaceted) != 0, c.faceted) << c.name;
        // Every texture parameter must be finite, the one-row grid included.
        for (const Point3& p : shell->vertexParameters) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.name;
        }
        // Only the 3 x 3 case: its three given normals fall short of its 8 faces and are not used,
        // so the first face normal is not their x of 1.
        if (c.faces > 0 && c.faces == 8) { EXPECT_NE(shell->GetFaceNormals()[0].x, 1) << c.name; }
    }
}

TEST(YvElevationGrid, UpwardNormalsZeroSpacingAndHeightPatches) {
    // A zero xSpacing is replaced at build time: 0.25 here with xDimension 4, in line with the
    // image grid below getting 1/4 and 1/2 from a 4 x 2 image.
    Grid g("DEF G ElevationGrid { xDimension 4 zDimension 2 xSpacing 0 height [0 0 0 0 0 0 0 0] }");
    YShell* shell = g.Build();
    ASSERT_NE(shell, nullptr);
    EXPECT_FLOAT_EQ(g.node->xSpacing.getValue(), 0.25f);
    EXPECT_FALSE(g.node->xSpacing.isDefault());
    EXPECT_NEAR(shell->GetFaceNormals()[0].y, 1, 1e-5);
    // Vertex 1 is the second point of the first row, so height index 1 maps onto it; the change
    // updates that vertex in place and keeps the same shell.
    g.node->height.set1Value(1, 5.0f);
    g.node->height.sendChanged();
    EXPECT_EQ(g.node->getShell(), shell) << "faces stay";
    EXPECT_FLOAT_EQ(shell->vertices[1].y, 5);
    // Changing a dimension drops the shell instead, so getShell is null until the next build.
    g.node->xDimension.setValue(2);
    EXPECT_EQ(g.node->getShell(), nullptr) << "a dimension rebuilds";
}

// Heights are the grey bytes scaled to 0..1 and multiplied by heightScale; with 255, vertex 5 gets
// its pixel's 0x50 back, and the dimensions come from the 4 x 2 image.
TEST(YvImageElevationGrid, HeightsAndColoursFromImages) {
    Grid g("DEF G ImageElevationGrid { heightScale 255"
           " heightImage Image { image 4 2 1 0x00 0x10 0x20 0x30 0x40 0x50 0x60 0x70 } }");
    YShell* shell = g.Build();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(g.node->xDimension.getValue(), 4);
    EXPECT_FLOAT_EQ(g.node->xSpacing.getValue(), 0.25f);
    EXPECT_FLOAT_EQ(g.node->zSpacing.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(shell->vertices[5].y, 0x50);

    std::string pixels;
    // 64 pixels for an 8 x 8 colour image: the first red, the last blue, the rest green; the 2 x 2
    // grid's four vertex colours come from the image's corners.
    for (int i = 0; i < 64; ++i) pixels += " 0x" + std::string(i == 63 ? "0000FF" : i == 0 ? "FF0000" : "00FF00");
    Grid c("DEF G ImageElevationGrid { heightImage Image { image 2 2 1 0 0 0 0 }"
           " colorImage Image { image 8 8 3" + pixels + " } }");
    shell = c.Build();
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->vertexColors.count, 4);
    EXPECT_EQ(shell->vertexColors[0], Point3(1, 0, 0));
    EXPECT_EQ(shell->vertexColors[1], Point3(0, 1, 0));
    EXPECT_EQ(shell->vertexColors[3], Point3(0, 0, 1));

    // An Image with no picture data gives no shell.
    Grid none("DEF G ImageElevationGrid { heightImage Image {} }");
    EXPECT_EQ(none.Build(), nullptr) << "no picture yet";
}

// The 3 x 1 grid takes its colours from the first row of the 2 x 2 grey image, 0xFF white at
// vertex 0 and 0x00 black at vertex 2; the 0x80 row is not used.
TEST(YvImageElevationGrid, ASingleRowSamplesTheFirstRow) {
    Grid g("DEF G ImageElevationGrid { heightImage Image { image 3 1 1 0 0 0 }"
           " colorImage Image { image 2 2 1 0xFF 0x00 0x80 0x80 } }");
    YShell* shell = g.Build();
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->vertexColors.count, 3);
    EXPECT_EQ(shell->vertexColors[0], Point3(1, 1, 1));
    EXPECT_EQ(shell->vertexColors[2], Point3(0, 0, 0));
}

}  // namespace
