// The build-shell traversal over worlds given as text: one shell in the root's
// coordinates with one colour per face from the materials in force, nothing
// for shells it does not collect; and the group conversion it comes with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/YShell.h"
#include "nodes/YBuildShellTraversal.h"
#include "interaction/PickWorld.h"
#include "nodes/grouping/YvAnchor.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

// The shell of the whole world.
YvRef<YShell> CombinedShell(PickWorld& w, bool share = false) {
    // Builds one shell from the whole world through the test browser. share asks for equal
    // vertices to be merged.
    return CombineShell(*w.world, w.browser.get(), share);
}

}  // namespace

TEST(YBuildShellTraversal, FacesTakeTheColoursOfTheirMaterials) {
    struct Case {
        const char* name;
        bool vrml2;
        const char* world;
        std::vector<Point3> colours;  // per face, in order
        float minX, maxX;             // the shell's extent in x
    };
    // Grey 0.5 is the colour of faces with no material.
    const Point3 red(1, 0, 0), green(0, 1, 0), grey(0.5f, 0.5f, 0.5f);
    // Each box adds six faces. The boxes at x -10 (size 2) and x 10 (scaled by 2) span -11..-9 and
    // 8..12, giving -11..12. The material inside the Group does not colour the later sibling. A
    // VRML 1.0 material with two colours gives its first, and the Cube moved by 5 spans 4..6.
    const Case cases[] = {
        {"two boxes under transforms and materials", true,
         "Transform { translation -10 0 0 children Shape { appearance Appearance { material Material { "
         "diffuseColor 1 0 0 } } geometry Box {} } }\n"
         "Transform { translation 10 0 0 scale 2 2 2 children Shape { appearance Appearance { material Material { "
         "diffuseColor 0 1 0 } } geometry Box {} } }",
         {red, red, red, red, red, red, green, green, green, green, green, green}, -11, 12},
        {"a shape without material is grey", true, "Shape { geometry Box { size 4 2 2 } }",
         {grey, grey, grey, grey, grey, grey}, -2, 2},
        {"a material inside a group stays inside it", true,
         "Group { children Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } "
         "geometry Box {} } }\nShape { geometry Box {} }",
         {red, red, red, red, red, red, grey, grey, grey, grey, grey, grey}, -1, 1},
        {"a VRML 1.0 material gives its first diffuse colour", false,
         "#VRML V1.0 ascii\nSeparator { Material { diffuseColor [ 0 1 0, 1 0 0 ] } "
         "Translation { translation 5 0 0 } Cube {} }",
         {green, green, green, green, green, green}, 4, 6},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world, c.vrml2);
        YvRef<YShell> shell = CombinedShell(w);
        ASSERT_TRUE(shell) << c.name;
        ASSERT_EQ(shell->GetFaceCount(), int(c.colours.size())) << c.name;
        ASSERT_EQ(shell->faceColors.count, int(c.colours.size())) << c.name;
        // Colours are compared exactly, one face at a time, in the order the faces were collected.
        for (size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_TRUE(shell->faceColors[int(i)] == c.colours[i]) << c.name << ": face " << i;
        const Box3 box = shell->vertices.GetBox();
        EXPECT_NEAR(box.min.x, c.minX, 1e-5) << c.name;
        EXPECT_NEAR(box.max.x, c.maxX, 1e-5) << c.name;
        // Only vertices and face colours are collected; no normals are.
        EXPECT_EQ(shell->vertexNormals.count, 0) << c.name;
        EXPECT_EQ(shell->faceNormals.count, 0) << c.name;
    }
}

// An empty group and a NURBS surface add no faces, so no shell is returned at all rather than an
// empty one.
TEST(YBuildShellTraversal, NothingCollectedGivesNoShell) {
    const char* worlds[] = {
        "Group {}",
        "Shape { geometry NurbsSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2 "
        "controlPoint [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] } }",
    };
    for (const char* world : worlds) {
        PickWorld w(world);
        EXPECT_FALSE(CombinedShell(w)) << world;
    }
}

TEST(YBuildShellTraversal, VerticesAreSharedOnRequest) {
    PickWorld w("Shape { geometry Box {} } Shape { geometry Box {} }");
    YvRef<YShell> shell = CombinedShell(w, true);
    ASSERT_TRUE(shell);
    // The two boxes coincide, so with sharing their 12 faces use only 8 corners.
    EXPECT_EQ(shell->vertices.count, 8);
    EXPECT_EQ(shell->GetFaceCount(), 12);
}

TEST(YvNodeConvertTo, GroupsBecomeNewAnchorsOrTransforms) {
    PickWorld w("DEF T Transform { translation 1 2 3 children [ Shape { geometry Box {} } Shape {} ] }");
    YvNode* transform = w.Find("T");
    ASSERT_NE(transform, nullptr);
    // Converting to Transform, the node's own type, and to Anchor each gives a new node of exactly
    // that type, holding the very same child nodes in the same order.
    for (const RtType* type : {&Yv2Transform::classType, &Yv2Anchor::classType}) {
        YvRef<YvNode> converted(transform->convertTo(type, 0));
        ASSERT_TRUE(converted) << type->name;
        EXPECT_NE(converted.get(), transform) << type->name;
        EXPECT_EQ(converted->GetType().Get(), type);
        auto* from = static_cast<Yv2Group*>(transform);
        auto* to = static_cast<Yv2Group*>(converted.get());
        ASSERT_EQ(to->children.getNum(), 2) << type->name;
        EXPECT_EQ(to->children.get1Value(0), from->children.get1Value(0)) << type->name;
        EXPECT_EQ(to->children.get1Value(1), from->children.get1Value(1)) << type->name;
    }
    // A plain Group is not offered as a target, and neither is a VRML 1.0 Separator converted to
    // Separator.
    EXPECT_EQ(transform->convertTo(&Yv2Group::classType, 0), nullptr);

    PickWorld v1("#VRML V1.0 ascii\nDEF S Separator { Cube {} }", false);
    EXPECT_EQ(v1.Find("S")->convertTo(&YvSeparator::classType, 0), nullptr);
}
