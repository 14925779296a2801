// Worlds written for other browsers, opened in the window as a user opens
// them (a file named on the command line) and drawn on its canvas without any
// further input: VRML 1.0 inlines and textures, a point light's radius under a
// scale and the colour of lines; the texturing of a world that a click makes a
// script put in place; and the depth of a small step far from the viewer.
#include "WindowFixture.h"

#include <cstdlib>
#include <string>

namespace {

using namespace windowtest;

bool IsYellow(const unsigned char* p) { return p[0] > 220 && p[1] > 220 && p[2] < 40; }
// The picture's purple.
bool IsPurple(const unsigned char* p) {
    return std::abs(p[0] - 150) < 30 && std::abs(p[1] - 40) < 30 && std::abs(p[2] - 200) < 30;
}
bool IsLitRed(const unsigned char* p) { return p[0] > 60 && p[1] < 30 && p[2] < 30; }
bool IsBlue(const unsigned char* p) { return p[0] < 60 && p[1] < 60 && p[2] > 150; }

}  // namespace

// One world with all four: a VRML 1.0 WWWInline of a cube, a VRML 1.0 Texture2
// on a cube, a red sphere under a scale lit by a point light within its
// radius, and an emissive blue line. Each shows on the canvas once its files
// have arrived, with no input from the user to draw again.
TEST_F(WindowTest, WorldsFromOtherBrowsersShowTheirInlinesTexturesLightsAndLines) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteFile(work / "cube.wrl",
              "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 1 0 } Cube {} }\n");
    WriteFile(work / "inline1.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"cube.wrl\" } }\n");
    WriteFile(work / "textured.wrl", "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 1 1 }"
                                     " Texture2 { filename \"bricks.ppm\" } Cube {} }\n");
    std::string ppm = "P6\n16 16\n255\n";
    for (int i = 0; i < 16 * 16; ++i) ppm += std::string{char(150), char(40), char(200)};
    WriteFile(work / "bricks.ppm", ppm);
    WriteFile(work / "others.wrl",
              "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0 12 }\n"
              "PointLight { location 0 0 5 radius 10 }\n"
              "Transform { translation -3 2 0 children Inline { url \"inline1.wrl\" } }\n"
              "Transform { translation 3 2 0 children Inline { url \"textured.wrl\" } }\n"
              "Transform { translation 0 -1 0 scale 0.1 0.1 0.1 children Shape { appearance Appearance { material "
              "Material { diffuseColor 1 0 0 } } geometry Sphere { radius 10 } } }\n"
              "Shape { appearance Appearance { material Material { emissiveColor 0 0 1 } } geometry IndexedLineSet { "
              "coord Coordinate { point [ -5 -3.5 0, 5 -3.5 0 ] } coordIndex [ 0 1 -1 ] } }\n");
    Start({"others.wrl"});
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsYellow) > 0.01; })) << "the cube of the WWWInline";
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsPurple) > 0.01; })) << "the Texture2's picture";
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsLitRed) > 0.005; })) << "the lit scaled sphere";
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsBlue) > 0.0002; })) << "the blue line";
    EXPECT_TRUE(boxes.empty());
}

// A VRML 1.0 world that is only a camera and a WWWInline: its one frame is
// drawn as the inline arrives, and the window draws the next one by itself to
// show the content, as the offscreen tool's loop of frames does.
TEST_F(WindowTest, AVrml1WorldOfOneWWWInlineShowsItsContent) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteFile(work / "cube.wrl",
              "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 1 0 } Cube {} }\n");
    WriteFile(work / "camera.wrl", "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 8 } WWWInline { "
                                   "name \"cube.wrl\" } }\n");
    Start({"camera.wrl"});
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsYellow) > 0.01; })) << "the cube of the WWWInline";
    EXPECT_TRUE(boxes.empty());
}

namespace {

// A red box whose click makes a script replace the world with a textured one:
// the new world comes without the texturing a loaded file gets.
const char* const kReplacedByTexturedWorld =
    "#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 }\n"
    "Group { children [ DEF Touch TouchSensor { }\n"
    "  Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
    "    geometry Box { size 4 4 1 } } ] }\n"
    "DEF Swap Script { eventIn SFTime touched url \"vrmlscript: function touched(v, t) {\n"
    "  Browser.replaceWorld(Browser.createVrmlFromString('Viewpoint { position 0 0 1.5 } Shape { appearance "
    "Appearance { texture PixelTexture { image 1 1 3 0x00FF00 } } geometry Box { size 4 4 1 } }')); }\" }\n"
    "ROUTE Touch.touchTime TO Swap.touched\n";

struct NewWorldTexturing {
    int initialTextureMode;
    platform::BoxAnswer answer;  // to "Load textures for scene now ?"
    bool asked, texturedAfter;
};

class NewWorldTexturingTest : public WindowTest, public ::testing::WithParamInterface<NewWorldTexturing> {};

}  // namespace

// Texturing switched off with the T key stays off for a new world without
// textures; a world with textures that arrives without it (a script's
// replaceWorld) gets it back as Vrml/initialTextureMode says: at once, after
// asking, or not at all.
TEST_P(NewWorldTexturingTest, ClickedReplacementWorldGetsTexturingAsTheSettingSays) {
    const NewWorldTexturing c = GetParam();
    settings->SetInt("Vrml", "initialTextureMode", c.initialTextureMode);
    WriteWorld("world.wrl", kReplacedByTexturedWorld);
    Start();
    frame->Raise();
    YView& b = *frame->View()->browser;
    ASSERT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.5; })) << Console();
    std::vector<std::string> questions;
    platform::SetMessageBoxHandler([&](platform::BoxKind kind, const char* text) {
        if (kind != platform::BoxKind::Question) return platform::BoxAnswer::Ok;
        questions.emplace_back(text);
        return c.answer;
    });

    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    wxUIActionSimulator sim;
    sim.Char('t');
    ASSERT_TRUE(Pump([&] { return !b.GetTexturing(); }));
    // The red world has no textures: the frames it draws leave texturing off.
    Pump([] { return false; }, 200);
    EXPECT_FALSE(b.GetTexturing());

    YvScene* before = b.GetScene();
    sim.MouseDown();
    Pump([] { return false; }, 100);
    sim.MouseUp();
    ASSERT_TRUE(Pump([&] { return b.GetScene() != before && !b.sceneReset; })) << Console();
    Pump([] { return false; }, 200);
    EXPECT_EQ(b.GetTexturing(), c.texturedAfter);
    EXPECT_EQ(questions, c.asked ? std::vector<std::string>{"Load textures for scene now ?"}
                                 : std::vector<std::string>{});
    if (c.texturedAfter) {
        EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.5; })) << "the texture shows";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, NewWorldTexturingTest,
                         ::testing::Values(NewWorldTexturing{2, platform::BoxAnswer::No, false, true},
                                           NewWorldTexturing{1, platform::BoxAnswer::Yes, true, true},
                                           NewWorldTexturing{1, platform::BoxAnswer::No, true, false},
                                           NewWorldTexturing{0, platform::BoxAnswer::Yes, false, false}));

// A monitor's screen 0.3 units in front of its case 100 units away, in a
// world 1000 units deep around the viewer: under the near plane of 0.001 the
// canvas tells the two apart, and the green screen shows in its red case.
TEST_F(WindowTest, AScreenJustInFrontOfItsCaseFarAwayShows) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteFile(work / "monitor.wrl",
              "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n"
              "Viewpoint { position 0 0 0 fieldOfView 0.1 }\n"
              "Transform { translation 0 0 -100 children [\n"
              " Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
              "  geometry Box { size 8 8 1 } }\n"
              " Transform { translation 0 0 0.8 children Shape { appearance Appearance { material Material {\n"
              "  diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry Box { size 6 6 0.01 } } } ] }\n"
              "Transform { translation 0 0 -1000 children Shape { geometry Box { } } }\n"
              "Transform { translation 0 0 5 children Shape { geometry Box { } } }\n");
    Start({"monitor.wrl"});
    YView& b = *frame->View()->browser;
    EXPECT_TRUE(Pump([&] { return b.GetZNear() == 0.001f && b.displayCamera->zfar > 900; })) << Console();
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.15; })) << "the screen";
    EXPECT_GT(FrameShare(frame, IsRed), 0.05) << "the case around it";
    EXPECT_TRUE(boxes.empty());
}
