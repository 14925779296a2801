// Pixels of VRML 2.0 worlds read from text and drawn offscreen through the render
// traversal: shapes with and without appearance, materials, the primitives, the
// transparent queue drawn far to near, and the two-pass traversal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Matrix4.h"
#include "support/WorldFrame.h"

namespace {

std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

bool Near(const std::vector<int>& got, const std::vector<int>& want, int tolerance) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - want[i]) > tolerance) return false;
    return true;
}

const std::vector<int> kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0};

TEST(WorldDrawPixels, ShapesOfOneWorldAtTheCentreAndCorner) {
    struct Case {
        const char* name;
        const char* world;
        std::vector<int> centre;
        int result;
    } const cases[] = {
        {"a Box without appearance is unlit white", "Shape { geometry Box {} }", kWhite, 0},
        {"an unlit Material draws its emissive colour",
         "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
         " geometry Box {} }",
         kRed, 0},
        {"a Box of transparency 0.999 is not drawn",
         "Shape { appearance Appearance { material Material { transparency 0.999 } } geometry Box {} }", kBlack,
         -4},
        {"a Cone of transparency 0.999 is not drawn",
         "Shape { appearance Appearance { material Material { transparency 0.999 } } geometry Cone {} }", kBlack,
         0},
        {"a Cone", "Shape { geometry Cone {} }", kWhite, 0},
        {"a Cylinder", "Shape { geometry Cylinder {} }", kWhite, 0},
        {"a Sphere", "Shape { geometry Sphere {} }", kWhite, 0},
    };
    for (const Case& c : cases) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        ASSERT_NE(frame.Read(c.world), nullptr) << c.name;
        const int result = frame.Draw();
        EXPECT_EQ(result >= 0 ? 0 : result, c.result) << c.name;
        EXPECT_EQ(frame.Centre(), c.centre) << c.name << ": centre " << Text(frame.Centre());
        EXPECT_EQ(frame.Pixel(4, 4), kBlack) << c.name << ": corner " << Text(frame.Pixel(4, 4));
    }
}

}  // namespace

namespace {

// Two unlit half-transparent Boxes: red at z 2 (near) and green at z -2 (far),
// listed in `order`, each drawn under its own translation.
int DrawPlaced(WorldFrame& frame, const std::vector<const char*>& order, int deferral = 1) {
    frame.Read(
        "DEF NEAR Shape { appearance Appearance { material Material {"
        "  diffuseColor 0 0 0 emissiveColor 1 0 0 transparency 0.5 } } geometry Box {} }"
        "DEF FAR Shape { appearance Appearance { material Material {"
        "  diffuseColor 0 0 0 emissiveColor 0 1 0 transparency 0.5 } } geometry Box {} }"
        "DEF OPAQUE Shape { appearance Appearance { material Material {"
        "  diffuseColor 0 0 0 emissiveColor 0 0 1 } } geometry Box { size 1 1 1 } }");
    return frame.Draw(
        [&](YYvglRenderTraversal& t) {
            int last = 0;
            for (const char* name : order) {
                YvNode* shape = frame.scene->findNode(YvAtom(name));
                const float z = std::string(name) == "NEAR" ? 2.0f : std::string(name) == "FAR" ? -2.0f : 0.0f;
                t.Push(shape);
                t.PushTransform(TranslationMatrix(Point3(0, 0, z)));
                last = shape->Traverse(&t);
                t.Pop(shape);
            }
            return last;
        },
        deferral);
}

}  // namespace

TEST(WorldDrawPixels, TransparentQueueBlendsFarToNear) {
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    EXPECT_EQ(DrawPlaced(frame, {"NEAR", "FAR"}), -3);
    EXPECT_TRUE(Near(frame.Centre(), {128, 64, 0}, 1)) << Text(frame.Centre()) << "(far to near is 128 64 0)";
    EXPECT_FALSE(frame.rig.rs.blending);
    EXPECT_TRUE(frame.rig.rs.zWrites);
}

TEST(WorldDrawPixels, OpaqueShapeBehindAQueuedOneStaysVisible) {
    // The blue Box lies between the two, drawn after the near red one was queued.
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    DrawPlaced(frame, {"NEAR", "OPAQUE"});
    EXPECT_TRUE(Near(frame.Centre(), {128, 0, 128}, 1)) << Text(frame.Centre());
}

TEST(WorldDrawPixels, WithoutDeferralShapesDrawInListOrder) {
    // Nothing is queued: the near red Box is drawn first and, its depth written,
    // hides the far green one.
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    EXPECT_EQ(DrawPlaced(frame, {"NEAR", "FAR"}, 0), 0);
    EXPECT_TRUE(Near(frame.Centre(), {128, 0, 0}, 1)) << Text(frame.Centre());
}

TEST(WorldDrawPixels, TwoPassTraversalSkipsTransparentShapesInTheOpaquePass) {
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    frame.Read(
        "Shape { appearance Appearance { material Material {"
        "  diffuseColor 0 0 0 emissiveColor 1 0 0 transparency 0.5 } } geometry Box { size 4 4 4 } }"
        "Shape { appearance Appearance { material Material {"
        "  diffuseColor 0 0 0 emissiveColor 0 1 0 transparency 0.5 } } geometry Sphere {} }"
        "Shape { appearance Appearance { material Material {"
        "  diffuseColor 0 0 0 emissiveColor 0 0 1 } } geometry Box { size 6 0.5 0.5 } }");
    EXPECT_EQ(frame.DrawTwoPass(), 2);
    // The centre: the blue bar of the first pass, then in list order the red Box
    // and the green Sphere blended over it. Above the Sphere only the red Box.
    EXPECT_TRUE(Near(frame.Centre(), {64, 128, 64}, 2)) << Text(frame.Centre());
    EXPECT_TRUE(Near(frame.Pixel(128, 80), {128, 0, 0}, 1)) << Text(frame.Pixel(128, 80));
    EXPECT_FALSE(frame.rig.rs.blending);
}

// A monitor's screen 0.3 units in front of its case 100 units away, under the
// browser's near plane of 0.001 and a far plane of 1000: the depth buffer
// tells them apart on every vertex path, so the screen shows.
TEST(WorldDrawPixels, AScreenJustInFrontOfItsCaseFarAwayShows) {
    for (bool own : {true, false}) {
        WorldFrame frame(64);
        ASSERT_TRUE(frame.rig.opened);
        frame.rig.rs.ownVertexProcessing = own;
        frame.camera.znear = 0.001f;
        frame.camera.zfar = 1000;
        frame.camera.eye = {0, 0, 10};
        frame.camera.target = {0, 0, -100};
        frame.camera.width = frame.camera.height = 30;
        ASSERT_NE(frame.Read("Transform { translation 0 0 -100 children ["
                             " Shape { appearance Appearance { material Material { diffuseColor 0 0 0"
                             "  emissiveColor 1 0 0 } } geometry Box { size 8 8 1 } }"
                             " Transform { translation 0 0 0.8 children Shape { appearance Appearance {"
                             "  material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }"
                             "  geometry Box { size 6 6 0.01 } } } ] }"),
                  nullptr);
        frame.Draw();
        EXPECT_EQ(frame.Centre(), (std::vector<int>{0, 255, 0})) << (own ? "own vertex processing" : "device");
    }
}

// A view wider than high draws the camera's window widened to the frame's
// shape; the culling volume is that same window, so shapes at the sides that
// lie outside the unwidened one are drawn too, on both vertex paths.
TEST(WorldDrawPixels, ShapesAtTheSidesOfAWideViewAreDrawn) {
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own vertex processing" : "device");
        WorldFrame frame(ProfileAtLevel(6), 180, 100);
        ASSERT_TRUE(frame.rig.opened);
        frame.rig.rs.ownVertexProcessing = own;
        // The window is 8.28 high and so 14.9 wide at the origin: x = 6.5 is
        // at column 168.5.
        std::string world;
        for (const char* x : {"-6.5", "0", "6.5"})
            world += std::string("Transform { translation ") + x +
                     " 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0"
                     " emissiveColor 0 1 0 } } geometry Box { size 0.8 0.8 0.8 } } }\n";
        ASSERT_NE(frame.Read(world.c_str()), nullptr);
        frame.Draw();
        for (const int x : {11, 90, 168})
            EXPECT_EQ(frame.Pixel(x, 50), (std::vector<int>{0, 255, 0})) << "column " << x << ": "
                                                                        << Text(frame.Pixel(x, 50));
    }
}
