// Pixels of Layer3D insets drawn offscreen: the inset's viewport cleared to
// its Background's sky colour, its children seen through its own camera, and
// the world around it untouched, also on a browser whose world has a
// Background of its own.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/BrowserFixture.h"
#include "support/WorldFrame.h"

namespace {

std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

const std::vector<int> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

std::string Emissive(const char* colour, const char* geometry) {
    return std::string("Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor ") +
           colour + " } } geometry " + geometry + " }\n";
}

}  // namespace

// 128 x 128 pixels; a red wall fills the window; the inset covers the lower
// left quarter (columns 0-63, rows 64-127) and holds a green cube of 0.5 at
// its origin.
TEST(YvLayer3DPixels, AnInsetWithItsOwnCameraAndSky) {
    struct Spot {
        const char* name;
        int x, y;
        std::vector<int> colour;
    };
    struct Case {
        const char* name;
        const char* viewpoint;
        std::vector<Spot> spots;
    };
    const std::vector<Case> cases = {
        {"no viewpoint: the default camera looks at the cube",
         "",
         {{"the cube at the inset's centre", 32, 96, kGreen},
          {"the inset's sky", 6, 122, kBlue},
          {"the inset's sky by its upper right corner", 60, 68, kBlue},
          {"the wall above the inset", 32, 60, kRed},
          {"the wall right of the inset", 68, 96, kRed},
          {"the wall", 100, 20, kRed}}},
        {"a viewpoint moved right sees the cube left of the centre",
         "viewpoint Viewpoint { position 0.5 0 3 }",
         {{"the cube left of the centre", 19, 96, kGreen},
          {"the inset's centre shows sky", 34, 96, kBlue},
          {"the wall", 100, 20, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldFrame frame(128);
        ASSERT_TRUE(frame.rig.opened);
        const std::string world = Emissive("1 0 0", "Box { size 20 20 0.1 }") +
                                  "Layer3D { size 0.5 0.5 background Background { skyColor 0 0 1 } " +
                                  c.viewpoint + " children [" + Emissive("0 1 0", "Box { size 0.5 0.5 0.5 }") +
                                  "] }\n";
        ASSERT_NE(frame.Read(world.c_str()), nullptr);
        frame.Draw();
        for (const Spot& s : c.spots)
            EXPECT_EQ(frame.Pixel(s.x, s.y), s.colour) << s.name << ": " << Text(frame.Pixel(s.x, s.y));
    }
}

// The browser draws its background scene and the world; the inset clears its
// quarter to its own sky and gives the world's sky back: the next frame is
// the same.
TEST(YvLayer3DPixels, OverAWorldWithABackground) {
    using namespace browsertest;
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "w.wrl", "#VRML V2.0 utf8\n"
                                 "NavigationInfo { headlight FALSE }\n"
                                 "Background { skyColor 1 0 0 }\n"
                                 "Layer3D { size 0.5 0.5 background Background { skyColor 0 0 1 } }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        b.view->Redraw();
        EXPECT_TRUE(Near(b.Pixel(8, 56), kBlue, 8)) << Text(b.Pixel(8, 56));
        EXPECT_TRUE(Near(b.Pixel(56, 8), kRed, 8)) << Text(b.Pixel(56, 8));
        EXPECT_TRUE(Near(b.Pixel(40, 40), kRed, 8)) << Text(b.Pixel(40, 40));
    }
}

// A half-transparent cube inside an inset (Layer3D) or a Layer with a
// viewport of its own is drawn through the layer's camera in the layer's
// viewport, blended over the inset's sky, not at the frame's end through the
// world's camera (which would put it at the window's centre).
TEST(YvLayerPixels, TransparentShapesInsideALayerUseTheLayersCamera) {
    const std::string cube = "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 "
                             "emissiveColor 0 1 0 transparency 0.5 } } geometry Box { size 0.5 0.5 0.5 } }";
    const struct {
        const char* name;
        std::string layer;
    } cases[] = {
        {"Layer3D", "Layer3D { size 0.5 0.5 background Background { skyColor 0 0 1 } children [" + cube + "] }"},
        {"Layer", "Layer { size 0.5 0.5 clear COLOR children [" + cube + "] }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorldFrame frame(128);
        ASSERT_TRUE(frame.rig.opened);
        const std::string world = Emissive("1 0 0", "Box { size 20 20 0.1 }") + c.layer + "\n";
        ASSERT_NE(frame.Read(world.c_str()), nullptr);
        frame.Draw();
        const std::vector<int> centre = frame.Pixel(32, 96);
        EXPECT_GT(centre[1], 100) << "the cube at the inset's centre: " << Text(centre);
        EXPECT_LT(centre[1], 160) << "blended: " << Text(centre);
        EXPECT_EQ(frame.Pixel(64, 64), kRed) << "nothing of the cube over the world: " << Text(frame.Pixel(64, 64));
    }
}

// A layer's children are drawn inside the layer's rectangle only, however far
// they reach beyond its view, on both vertex paths. At 160 x 120 the
// rectangle of translation 0.25 0.25 and size 0.5 0.5 covers columns 40-119
// and rows 30-89.
TEST(YvLayerPixels, ChildrenStayInsideTheLayersRectangle) {
    struct Case {
        const char* name;
        const char* layer;
        const char* box;
    } const cases[] = {
        {"Layer, a wall wider than its view", "Layer", "3 3 0.1"},
        {"Layer, a wall of 100 x 100", "Layer", "100 100 0.1"},
        {"Layer3D, a wall of 100 x 100", "Layer3D", "100 100 0.1"},
    };
    for (bool own : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", own vertex processing" : ", device"));
            WorldFrame frame(ProfileAtLevel(6), 160, 120);
            ASSERT_TRUE(frame.rig.opened);
            frame.rig.rs.ownVertexProcessing = own;
            const std::string world = std::string(c.layer) + " { translation 0.25 0.25 size 0.5 0.5 children [" +
                                      Emissive("0 1 0", (std::string("Box { size ") + c.box + " }").c_str()) +
                                      "] }\n";
            ASSERT_NE(frame.Read(world.c_str()), nullptr);
            frame.Draw();
            for (const auto& [x, y] : {std::pair{41, 31}, {118, 88}, {80, 60}})
                EXPECT_EQ(frame.Pixel(x, y), kGreen)
                    << "inside at " << x << " " << y << ": " << Text(frame.Pixel(x, y));
            for (const auto& [x, y] : {std::pair{38, 60}, {121, 60}, {80, 28}, {80, 91}, {2, 2}, {157, 117}})
                EXPECT_EQ(frame.Pixel(x, y), (std::vector<int>{0, 0, 0}))
                    << "outside at " << x << " " << y << ": " << Text(frame.Pixel(x, y));
        }
    }
}
