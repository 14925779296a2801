// Small worlds drawn through the browser's frame on the offscreen device, each
// pinning one way in which worlds written for other browsers looked wrong:
// the depth range, the opening view, specular light, unlit colours, Targa
// alpha, textured faces, rotated backgrounds, fog changes and the overlay.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "core/WorldFixture.h"
#include "geometry/YParameter.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YShell.h"
#include "render/RenderState.h"
#include "render/RenderTexture.h"
#include "support/CapturingReporter.h"
#include "support/JpegWriter.h"
#include "support/TestClock.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/geometry/YvShape.h"
#include "vrml/YvAtom.h"
#include "vrml/YvScene.h"

using namespace browsertest;

namespace {

constexpr int kSize = 64;

std::string Targa(bool encoded, bool withAlpha) {
    // 8 x 8, top row first: a green disc on clear magenta.
    std::string bytes = {0, 0, char(encoded ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0,
                         char(withAlpha ? 32 : 24), char(0x20 | (withAlpha ? 8 : 0))};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = (x - 3.5) * (x - 3.5) + (y - 3.5) * (y - 3.5) < 9;
            if (encoded) bytes += char(0);
            bytes += inside ? std::string{0, char(200), 0} : std::string{char(255), 0, char(255)};
            if (withAlpha) bytes += char(inside ? 255 : 0);
        }
    return bytes;
}

void WriteBrownJpeg(const std::string& path) {
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {150, 90, 40});
    testsupport::WriteJpeg(path, 16, 16, 3, rgb);
}

// Two boxes 10 units apart far from the origin, red on the left, green on the right.
const char* const kTwoBoxes =
    "Transform { translation 30 0 0 children Shape { appearance Appearance { material Material { "
    "diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box {} } }\n"
    "Transform { translation 40 0 0 children Shape { appearance Appearance { material Material { "
    "diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry Box {} } }\n";
const char* const kTwoBoxesVrml1 =
    "#VRML V1.0 ascii\nSeparator { Separator { Translation { translation 30 0 0 } Material { diffuseColor 0 0 0 "
    "emissiveColor 1 0 0 } Cube {} }\n Separator { Translation { translation 40 0 0 } Material { diffuseColor 0 0 0 "
    "emissiveColor 0 1 0 } Cube {} } }\n";

}  // namespace

// A world without a viewpoint or camera opens on the whole world; moving far
// away keeps it inside the depth range, and the reset view brings it back.
TEST(WorldLooks, AWorldWithoutViewpointShowsAllOfItFromAnyDistance) {
    const std::vector<int> red = {255, 0, 0}, green = {0, 255, 0};
    for (const std::string& text : {std::string("#VRML V2.0 utf8\n") + kTwoBoxes, std::string(kTwoBoxesVrml1)}) {
        World w(text);
        ASSERT_TRUE(w.started && w.read) << text;
        w.Settle();
        EXPECT_TRUE(Near(w.At(13, 32), red, 8)) << text;
        EXPECT_TRUE(Near(w.At(51, 32), green, 8)) << text;
        const std::vector<int> opening = w.At(13, 32);

        // Far away along the view: both boxes still drawn, near the middle.
        w.b.view->camera->Translate(Point3(0, 0, 60));
        w.Frame();
        EXPECT_TRUE(w.RowHas(32, red, 8)) << text;
        EXPECT_TRUE(w.RowHas(32, green, 8)) << text;
        EXPECT_FALSE(Near(w.At(13, 32), red, 8)) << text;

        // Home.
        w.b.view->ResetView();
        w.Settle();
        EXPECT_TRUE(Near(w.At(13, 32), red, 8)) << text;
        EXPECT_TRUE(Near(w.At(51, 32), green, 8)) << text;
    }
}

// The far plane follows the world every frame, from the camera drawn.
TEST(WorldLooks, TheDepthRangeEnclosesTheWorldEveryFrame) {
    World w(std::string("#VRML V2.0 utf8\n") + kTwoBoxes);
    ASSERT_TRUE(w.started && w.read);
    w.Settle();
    YView& v = *w.b.view;
    const auto far = [&v] {
        const Box3& box = v.sceneBox;
        const Point3 centre = (box.min + box.max) * 0.5f;
        return (v.displayCamera->eye - centre).Length() + 0.7f * (box.max - box.min).Length();
    };
    EXPECT_NEAR(v.displayCamera->zfar, far(), 1e-3f);
    v.camera->Translate(Point3(0, 0, 1000));
    w.Frame();
    EXPECT_NEAR(v.displayCamera->zfar, far(), 1e-2f);
    EXPECT_GT(v.displayCamera->zfar, 1000);
}

// A monitor's green screen 0.3 units in front of its red case 100 units away,
// in a world 1000 units deep. A floating-point z-buffer keeps the near plane at
// 0.001 and tells the two apart; an integer one moves the plane out to just
// before the world when the eye is outside it, so that the screen shows there
// too, and keeps 0.001 when the eye is inside.
TEST(WorldLooks, TheNearPlaneLeavesTheScreenInFrontOfItsCase) {
    const std::string monitor =
        "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0 0 fieldOfView 0.1 }\n"
        "Transform { translation 0 0 -100 children [\n"
        " Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
        "  geometry Box { size 8 8 1 } }\n"
        " Transform { translation 0 0 0.8 children Shape { appearance Appearance { material Material {\n"
        "  diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry Box { size 6 6 0.01 } } } ] }\n"
        "Transform { translation 0 0 -1000 children Shape { geometry Box { } } }\n";
    const std::string behindTheEye = "Transform { translation 0 0 5 children Shape { geometry Box { } } }\n";
    MachineProfile integerDepth = MachineProfile::Mesa();
    for (DxProfileAdapter& a : integerDepth.adapters) a.floatDepth = false;
    struct Case {
        const char* name;
        bool floatDepth, eyeInside;
        float nearMin, nearMax;
    } const cases[] = {
        {"float depth, eye outside", true, false, 0.001f, 0.001f},
        {"float depth, eye inside", true, true, 0.001f, 0.001f},
        {"integer depth, eye outside", false, false, 90, 99.2f},
        {"integer depth, eye inside", false, true, 0.001f, 0.001f},
    };
    for (const Case& c : cases) {
        World w(monitor + (c.eyeInside ? behindTheEye : ""), "RGB Emulation", kSize,
                c.floatDepth ? MachineProfile::Mesa() : integerDepth);
        ASSERT_TRUE(w.started && w.read) << c.name;
        w.Settle();
        w.Frame();
        const float znear = w.b.view->displayCamera->znear;
        EXPECT_GE(znear, c.nearMin) << c.name;
        EXPECT_LE(znear, c.nearMax) << c.name;
        EXPECT_GT(w.b.view->displayCamera->zfar, 900) << c.name;
        if (c.floatDepth || !c.eyeInside) {
            EXPECT_TRUE(Near(w.At(32, 32), {0, 255, 0}, 8)) << c.name << ": the screen";
            EXPECT_TRUE(Near(w.At(32, 10), {255, 0, 0}, 8)) << c.name << ": the case";
        }
    }
}

// Normals given in the file point to the front of faces whose corners run
// clockwise (ccw FALSE): the headlight lights such a face from the viewer's
// side as it lights the same face wound the other way, whichever way the
// normals are given (per vertex, through normalIndex, per face, on an
// ElevationGrid), and a changed Normal node keeps it so.
TEST(WorldLooks, GivenNormalsOfClockwiseFacesPointToTheirFront) {
    const std::string red = "appearance Appearance { material Material { diffuseColor 1 0 0 } }\n";
    const std::string square = "coord Coordinate { point [-3 -3 0, 3 -3 0, 3 3 0, -3 3 0] }\n";
    const std::string front = "Viewpoint { position 0 0 10 }\n";
    const std::string below = "Viewpoint { position 0 -10 0 orientation 1 0 0 1.5708 }\n";
    struct Case {
        const char* name;
        std::string world;
    } const cases[] = {
        {"counter-clockwise", front + "Shape { " + red + "geometry IndexedFaceSet { " + square +
                                  "coordIndex [0 1 2 3] normal DEF N Normal { vector [0 0 1, 0 0 1, 0 0 1, 0 0 1] } } }"},
        {"per vertex", front + "Shape { " + red + "geometry IndexedFaceSet { " + square +
                           "coordIndex [0 3 2 1] ccw FALSE normal DEF N Normal { vector [0 0 1, 0 0 1, 0 0 1, 0 0 1] } } }"},
        {"normalIndex", front + "Shape { " + red + "geometry IndexedFaceSet { " + square +
                            "coordIndex [0 3 2 1] ccw FALSE normal DEF N Normal { vector [0 0 1, 1 0 0] }"
                            " normalIndex [0 0 0 0] } }"},
        {"per face", front + "Shape { " + red + "geometry IndexedFaceSet { " + square +
                         "coordIndex [0 3 2 1] ccw FALSE normalPerVertex FALSE normal DEF N Normal { vector [0 0 1] } } }"},
        {"ElevationGrid seen from below",
         below + "Transform { translation -3 0 -3 children Shape { " + red +
             "geometry ElevationGrid { xDimension 2 zDimension 2 xSpacing 6 zSpacing 6 height [0 0 0 0] ccw FALSE"
             " normal DEF N Normal { vector [0 -1 0, 0 -1 0, 0 -1 0, 0 -1 0] } } } }"},
    };
    for (const Case& c : cases) {
        World w("#VRML V2.0 utf8\n" + c.world);
        ASSERT_TRUE(w.started && w.read) << c.name;
        w.Settle();
        const std::vector<int> lit = w.At(32, 32);
        EXPECT_GT(lit[0], 150) << c.name << ": " << lit[0] << " " << lit[1] << " " << lit[2];
        // The same normals set again through the node.
        auto* normals = static_cast<Yv2Normal*>(w.b.view->GetScene()->findNode(YvAtom("N")));
        ASSERT_NE(normals, nullptr) << c.name;
        const std::vector<Point3> given(normals->vector.getValues(),
                                        normals->vector.getValues() + normals->vector.getNum());
        normals->vector.setValues(int(given.size()), given.data());
        w.Frame();
        EXPECT_GT(w.At(32, 32)[0], 150) << c.name << ", normals set again";
    }
}

// A ridge with creaseAngle 0 seen from above, lit from the side of its left
// slope: each slope is one flat shade. Smooth normals would light the left
// slope brighter at its foot than at the ridge, where the normal is the two
// slopes' average.
TEST(WorldLooks, AnElevationGridWithoutCreaseAngleIsDrawnFlat) {
    World w("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n"
            "Viewpoint { position 2 10 0 orientation 1 0 0 -1.5708 }\n"
            "DirectionalLight { direction 1 -1 0 }\n"
            "Transform { translation 0 0 -2 children Shape { appearance Appearance { material Material {"
            " diffuseColor 1 1 1 } } geometry ElevationGrid { xDimension 3 zDimension 2 xSpacing 2 zSpacing 4"
            " height [0 2 0, 0 2 0] creaseAngle 0 } } }\n");
    ASSERT_TRUE(w.started && w.read);
    w.Settle();
    const int foot = w.At(18, 32)[0], nearRidge = w.At(30, 32)[0], otherSlope = w.At(40, 32)[0];
    EXPECT_GT(foot, 150);
    EXPECT_NEAR(nearRidge, foot, 4) << "one shade across the lit slope";
    EXPECT_LT(otherSlope, foot / 2) << "the slope turned from the light stays dark";
}

// A black Material with a white specular colour under a DirectionalLight shows
// a highlight where the light reflects towards the viewer, on both drivers.
TEST(WorldLooks, SpecularLightDrawsAHighlight) {
    const std::string text =
        "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0 5 }\n"
        "DirectionalLight { direction 0 0 -1 }\n"
        "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 specularColor 1 1 1 "
        "shininess 0.2 } } geometry Sphere {} }\n";
    for (const char* driver : {"RGB Emulation", "Direct3D HAL"}) {
        World w(text, driver);
        ASSERT_TRUE(w.started && w.read) << driver;
        w.Frame();
        const std::vector<int> centre = w.At(32, 32), rim = w.At(32, 18);
        ASSERT_EQ(centre.size(), 3u) << driver;
        EXPECT_GT(centre[0], 150) << driver << ": the highlight faces the viewer";
        EXPECT_LT(rim[0] + 40, centre[0]) << driver << ": and fades towards the rim";
    }
}

// A Shape without Appearance is unlit: a Color node's colours are drawn as
// given, even with no light at all.
TEST(WorldLooks, AColorNodeWithoutAppearanceIsUnlit) {
    for (const char* driver : {"RGB Emulation", "Direct3D HAL"})
        for (const char* perVertex : {"TRUE", "FALSE"}) {
            World w(std::string("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0 5 }\n"
                                "Shape { geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, "
                                "-1 1 0 ] } coordIndex [ 0 1 2 3 -1 ] colorPerVertex ") +
                        perVertex + " color Color { color [ 1 0.5 0, 1 0.5 0, 1 0.5 0, 1 0.5 0 ] } } }\n",
                    driver);
            ASSERT_TRUE(w.started && w.read) << driver;
            w.Frame();
            const std::vector<int> c = w.At(32, 32);
            EXPECT_TRUE(Near(c, {255, 128, 0}, 3))
                << driver << " per vertex " << perVertex << ": " << c[0] << " " << c[1] << " " << c[2];
        }
}

// Colours given per face show on their faces: an ElevationGrid with
// colorPerVertex FALSE (unlit, and lit by the headlight) and a VRML 1.0
// QuadMesh bound PER_FACE draw red, green and blue corners, not one colour
// over the whole grid.
TEST(WorldLooks, FaceColoursShowOnTheirFaces) {
    const char* const worlds[] = {
        "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n"
        "Viewpoint { position 1 5 1 orientation 1 0 0 -1.5708 }\n"
        "Shape { geometry ElevationGrid { xDimension 3 zDimension 3 height [ 0 0 0 0 0 0 0 0 0 ] "
        "colorPerVertex FALSE color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 0 ] } } }\n",
        "#VRML V2.0 utf8\nViewpoint { position 1 5 1 orientation 1 0 0 -1.5708 }\n"
        "Shape { appearance Appearance { material Material {} } geometry ElevationGrid { xDimension 3 "
        "zDimension 3 height [ 0 0 0 0 0 0 0 0 0 ] colorPerVertex FALSE "
        "color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 0 ] } } }\n",
        "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 1 1 5 } LightModel { model BASE_COLOR }\n"
        "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1, 1 1 0 ] } MaterialBinding { value PER_FACE }\n"
        "Coordinate3 { point [ 0 0 0, 1 0 0, 2 0 0, 0 1 0, 1 1 0, 2 1 0, 0 2 0, 1 2 0, 2 2 0 ] }\n"
        "QuadMesh { verticesPerRow 3 verticesPerColumn 3 } }\n",
    };
    // Some pixel has the channel well above the other two.
    auto shows = [](World& w, int channel) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const std::vector<int> c = w.At(x, y);
                const int a = c[size_t((channel + 1) % 3)], b = c[size_t((channel + 2) % 3)];
                if (c[size_t(channel)] > 150 && c[size_t(channel)] > a + 80 && c[size_t(channel)] > b + 80)
                    return true;
            }
        return false;
    };
    for (const char* driver : {"RGB Emulation", "Direct3D HAL"})
        for (const char* text : worlds) {
            World w(text, driver);
            ASSERT_TRUE(w.started && w.read) << driver;
            w.Frame();
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_TRUE(shows(w, channel)) << driver << " channel " << channel << " in\n" << text;
        }
}

// 32-bit Targa leaves cut out like an RGBA PNG, raw and run-length encoded;
// bark textures (Targa of each kind and JPEG) on faces with texCoordIndex
// draw in their colours.
TEST(WorldLooks, TargaAlphaCutsOutAndBarkTexturesDraw) {
    for (bool encoded : {false, true}) {
        World w("");
        ASSERT_TRUE(w.started);
        WriteFile(w.b.files / "leaf.tga", Targa(encoded, true));
        WriteFile(w.b.files / "leaf.wrl",
                  "#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\nViewpoint { position 0 0 5 }\n"
                  "Shape { appearance Appearance { texture ImageTexture { url \"leaf.tga\" } } geometry "
                  "IndexedFaceSet { coord Coordinate { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0 ] } coordIndex [ 0 1 2 3 "
                  "-1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } texCoordIndex [ 0 1 2 3 -1 ] } }\n");
        ASSERT_EQ(w.b.view->ReadFile((w.b.files / "leaf.wrl").c_str()), 0);
        for (int i = 0; i < 3; ++i) w.Frame();
        EXPECT_TRUE(Near(w.At(32, 32), {0, 200, 0}, 12)) << "encoded " << encoded << ": the leaf";
        const std::vector<int> corner = w.At(3, 3);
        EXPECT_TRUE(Near(corner, {0, 0, 255}, 12)) << "encoded " << encoded << ": the sky through its corner, not "
                                                   << corner[0] << " " << corner[1] << " " << corner[2];
    }
    struct Case {
        const char* file;
        std::vector<int> colour;
    } cases[] = {{"bark24.tga", {0, 200, 0}},
                 {"bark24rle.tga", {0, 200, 0}},
                 {"bark32.tga", {0, 200, 0}},
                 {"bark32rle.tga", {0, 200, 0}},
                 {"bark.jpg", {150, 90, 40}}};
    for (const Case& c : cases) {
        World w("");
        ASSERT_TRUE(w.started);
        const std::string name = c.file;
        if (name == "bark.jpg") WriteBrownJpeg(w.b.files / name);
        else WriteFile(w.b.files / name, Targa(name.find("rle") != std::string::npos, name.find("32") != std::string::npos));
        WriteFile(w.b.files / "bark.wrl",
                  "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n"
                  "Shape { appearance Appearance { material Material {} texture ImageTexture { url \"" +
                      name +
                      "\" } } geometry IndexedFaceSet { coord Coordinate { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0 ] } "
                      "coordIndex [ 0 1 2 -1 0 2 3 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } "
                      "texCoordIndex [ 0 1 2 -1 0 2 3 -1 ] } }\n");
        ASSERT_EQ(w.b.view->ReadFile((w.b.files / "bark.wrl").c_str()), 0) << c.file;
        for (int i = 0; i < 3; ++i) w.Frame();
        EXPECT_TRUE(Near(w.At(32, 32), c.colour, 40)) << c.file;
    }
}

// A Background below a Transform that turns it upside down shows its ground
// above the horizon.
TEST(WorldLooks, ABackgroundTurnsWithItsTransform) {
    const char* const background =
        "Background { skyColor 0 0 1 groundColor [ 0 1 0, 0 1 0 ] groundAngle 1.5707 }";
    for (bool turned : {false, true}) {
        const std::string text = std::string("#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n") +
                                 (turned ? "Transform { rotation 1 0 0 3.14159 children " + std::string(background) + " }"
                                         : std::string(background)) +
                                 "\n";
        World w(text);
        ASSERT_TRUE(w.started && w.read);
        w.Frame();
        w.Frame();
        const std::vector<int> blue = {0, 0, 255}, green = {0, 255, 0};
        EXPECT_TRUE(Near(w.At(32, 4), turned ? green : blue, 8)) << turned;
        EXPECT_TRUE(Near(w.At(32, 60), turned ? blue : green, 8)) << turned;
    }
}

// A change of the bound Fog's fields reaches the device in the next frame.
TEST(WorldLooks, AChangedFogIsAppliedInTheNextFrame) {
    World w("#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\nDEF F Fog { color 1 1 1 visibilityRange 0 }\n"
            "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } } "
            "geometry Box {} }\n");
    ASSERT_TRUE(w.started && w.read);
    w.Frame();
    EXPECT_TRUE(Near(w.At(32, 32), {255, 0, 0}, 4));
    auto* fog = static_cast<YvFog*>(w.b.view->boundFog.getValue());
    ASSERT_NE(fog, nullptr);
    fog->visibilityRange.setValue(8);
    w.Frame();
    const std::vector<int> fogged = w.At(32, 32);
    ASSERT_EQ(fogged.size(), 3u);
    EXPECT_GT(fogged[1], 100) << "the box at 4 of 8 units is half white";
    fog->color.setValue(0, 0, 0);
    w.Frame();
    EXPECT_LT(w.At(32, 32)[1], 10) << "a black fog darkens it";
}

// Linear fog mixes by distance: a face 2 units away in a fog of range 10 keeps
// four fifths of its colour, lit or unlit, instead of vanishing in the fog.
TEST(WorldLooks, FogMixesByDistance) {
    const char* const materials[] = {"diffuseColor 0 0 0 emissiveColor 1 0 0", "diffuseColor 1 0 0"};
    for (const char* material : materials) {
        World w(std::string("#VRML V2.0 utf8\nViewpoint { position 0 0 0 }\n"
                            "DirectionalLight { direction 0 0 -1 }\nFog { visibilityRange 10 }\n"
                            "Transform { translation 0 0 -2 children Shape { appearance Appearance { "
                            "material Material { ") +
                material + " } } geometry Box { size 1 1 0.01 } } }\n");
        ASSERT_TRUE(w.started && w.read) << material;
        w.Frame();
        EXPECT_TRUE(Near(w.At(32, 32), {255, 51, 51}, 12)) << material;
    }
}

// A ground far larger than the fog's range, its corners far beyond it in front
// of the viewer and behind: all of it lies in full fog, also where the near
// plane cuts the face between a corner in front and one behind.
TEST(WorldLooks, AGroundReachingBehindTheViewerLiesInFullFog) {
    World w("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0.5 0 }\n"
            "Fog { color 1 1 1 visibilityRange 10 }\n"
            "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }\n"
            " geometry IndexedFaceSet { coord Coordinate { point [-500 0 500, 500 0 500, 500 0 -500, -500 0 -500] }"
            " coordIndex [0 1 2 3] } }\n");
    ASSERT_TRUE(w.started && w.read);
    w.Frame();
    EXPECT_TRUE(Near(w.At(32, 60), {255, 255, 255}, 12)) << w.At(32, 60)[0] << " " << w.At(32, 60)[1];
}

// A VRML 1.0 PointSet, a shell of vertices without faces, draws its points.
TEST(WorldLooks, AVrml1PointSetDrawsItsPoints) {
    World w("#VRML V1.0 ascii\nSeparator {\nPerspectiveCamera { position 0 0 5 }\n"
            "Material { diffuseColor 0 0 0 emissiveColor 1 0 0 }\n"
            "Coordinate3 { point [ -1 0 0, 0 0 0, 1 0 0 ] }\nPointSet { }\n}\n");
    ASSERT_TRUE(w.started && w.read);
    w.Frame();
    int red = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) red += Near(w.At(x, y), {255, 0, 0}, 40);
    EXPECT_GE(red, 3);
}

// The culling of a VRML 1.0 ShapeHints ends with its Separator: faces outside
// it (one square before, one after, both wound clockwise) are drawn from both
// sides in every frame.
TEST(WorldLooks, Vrml1ShapeHintsCullOnlyInsideTheirSeparator) {
    World w("#VRML V1.0 ascii\nSeparator {\nPerspectiveCamera { position 0 0 5 }\n"
            "Material { diffuseColor 0 0 0 emissiveColor 1 0 0 }\n"
            "Coordinate3 { point [ -0.5 -0.5 0, 0.5 -0.5 0, 0.5 0.5 0, -0.5 0.5 0 ] }\n"
            "IndexedFaceSet { coordIndex [ 0, 3, 2, 1, -1 ] }\n"
            "Separator { ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID } "
            "Translation { translation 0 3 0 } Cube { } }\n"
            "Translation { translation 0 -1.2 0 }\nIndexedFaceSet { coordIndex [ 0, 3, 2, 1, -1 ] }\n}\n");
    ASSERT_TRUE(w.started && w.read);
    for (int frame = 0; frame < 2; ++frame) {
        w.Frame();
        EXPECT_TRUE(Near(w.At(32, 32), {255, 0, 0}, 4)) << "the square before, frame " << frame;
        EXPECT_TRUE(Near(w.At(32, 48), {255, 0, 0}, 4)) << "the square after, frame " << frame;
    }
}

// Opaque shapes of the overlay scene stay visible when the world is drawn in
// two passes for transparency.
TEST(WorldLooks, TheOverlayIsDrawnInTwoPassMode) {
    Browser b;
    WriteFile(b.programDir / "interface.wrl", kOverlayBox);
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "w.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    b.view->transparency = 1;
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({0, 255, 0}));
    EXPECT_EQ(b.Pixel(20, 32), std::vector<int>({255, 0, 0}));
}

// The camera follows a picked point of an object that moves.
TEST(WorldLooks, TheCameraFollowsAPickedPoint) {
    World w("#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\nDEF T Transform { children DEF S Shape { geometry "
            "Box {} } }\n");
    ASSERT_TRUE(w.started && w.read);
    w.Frame();
    YView& v = *w.b.view;
    v.BindViewpoint(nullptr);
    auto* t = static_cast<Yv2Transform*>(v.GetScene()->children.get1Value(1));
    ASSERT_TRUE(t && t->IsA(&Yv2Transform::classType));
    ASSERT_TRUE(v.FindNodePath(t->children.get1Value(0), v.followPath));
    v.followActive = 1;
    v.followPoint = Point3(0, 0, 1);
    v.followLastPoint = Point3(0, 0, 1);
    const Point3 eye = v.camera->eye;
    t->translation.setValue(2, 1, 0);
    w.Frame();
    EXPECT_NEAR(v.camera->eye.x, eye.x + 2, 1e-4f);
    EXPECT_NEAR(v.camera->eye.y, eye.y + 1, 1e-4f);
    EXPECT_NEAR(v.followLastPoint.x, 2, 1e-4f);
}

namespace {

// Gives the single object the parametrisation "xzy", to be applied at the
// next frame.
YParameter* MapObjectXzy(Browser& b) {
    auto* parameter = new YParameter();
    b.view->objectParameter.reset(parameter);
    parameter->SetSurface("xzy");
    parameter->enabled = 1;
    parameter->dirty = 1;
    return parameter;
}

}  // namespace

// The Parametrization dialog's parametrisation writes the single object's
// texture coordinates in the frame, once while nothing changes.
TEST(WorldLooks, TheObjectParametrisationIsApplied) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YvRef<YShell> shell(BuildFacetedBoxShell(nullptr, -1, -1, -1, 2, 2, 2));
    b.view->SetObject(shell.get(), true);
    YParameter* parameter = MapObjectXzy(b);
    b.view->Redraw();
    EXPECT_EQ(parameter->dirty, 0);
    auto* shown = dynamic_cast<YShell*>(b.view->object.get());
    ASSERT_NE(shown, nullptr);
    const PointArray& p = shown->GetVertexParameters();
    ASSERT_EQ(p.count, shown->GetVertices().count);
    // x z y: the second coordinate is the point's z.
    for (int i = 0; i < p.count; ++i) EXPECT_FLOAT_EQ(p[i].y, shown->GetVertices()[i].z) << i;
}

// With "Display mapped object" the single object is drawn at its texture
// coordinates, frame after frame, while its own points stay as they are.
TEST(WorldLooks, TheMappedObjectIsDrawnAtItsParameters) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    b.view->Redraw();
    // A box over z 5..7 that fills the fitted view; mapped "xzy" it lies over
    // y 5..7, out of that view, which shows the black background instead.
    YvRef<YShell> shell(BuildFacetedBoxShell(nullptr, -1, -1, 5, 2, 2, 2));
    b.view->SetObject(shell.get(), true);
    YParameter* parameter = MapObjectXzy(b);
    b.view->Redraw();
    const std::vector<int> black{0, 0, 0}, object = b.Pixel(kSize / 2, kSize / 2);
    ASSERT_FALSE(object.empty());
    ASSERT_NE(object, black) << "the object fills the middle";
    auto* shown = dynamic_cast<YShell*>(b.view->object.get());
    ASSERT_NE(shown, nullptr);
    const std::vector<Point3> own(shown->GetVertices().data, shown->GetVertices().data + shown->GetVertices().count);

    parameter->options[1] = 1;
    for (int frame = 0; frame < 2; ++frame) {
        b.view->Redraw();
        EXPECT_EQ(b.Pixel(kSize / 2, kSize / 2), black) << "frame " << frame;
    }
    ASSERT_EQ(shown->GetVertices().count, int(own.size()));
    for (size_t i = 0; i < own.size(); ++i) EXPECT_FLOAT_EQ(shown->GetVertices()[int(i)].z, own[i].z) << i;

    parameter->options[1] = 0;
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(kSize / 2, kSize / 2), object) << "the object is back";
}

// An Inline of a file the browser cannot read ends with a message in the console.
TEST(WorldLooks, AnInlineOfAnUnknownFormatEndsWithAMessage) {
    for (const char* text : {"#VRML V2.0 utf8\nInline { url \"thing.3ds\" }\nShape { geometry Box {} }\n",
                             "#VRML V1.0 ascii\nSeparator { WWWInline { name \"thing.3ds\" } Cube {} }\n"}) {
        testsupport::CapturingReporter console;
        World w("");
        ASSERT_TRUE(w.started);
        WriteFile(w.b.files / "thing.3ds", std::string("MM\x10\0\0\0\x02\0\x0a\0\0\0", 12));
        WriteFile(w.b.files / "in.wrl", text);
        ASSERT_EQ(w.b.view->ReadFile((w.b.files / "in.wrl").c_str()), 0) << text;
        for (int i = 0; i < 4; ++i) w.Frame();
        bool named = false;
        for (const std::vector<std::string>* list : {&console.warnings, &console.errors})
            for (const std::string& m : *list) named |= m.find("thing.3ds") != std::string::npos;
        EXPECT_TRUE(named) << text;
    }
}

// A VRML 1.0 world made of a camera and an inline: the camera placed while the
// world was still empty is placed again when the inline arrives, so the view
// frames the content instead of showing it as a speck.
TEST(WorldLooks, ACameraOverAnInlineFramesTheContentWhenItArrives) {
    const std::vector<int> red = {255, 0, 0}, black = {0, 0, 0};
    for (const char* camera : {"OrthographicCamera { position 0 0 50 height 20 }",
                               "PerspectiveCamera { position 0 0 50 }"}) {
        World w("");
        ASSERT_TRUE(w.started);
        WriteFile(w.b.files / "castle.wrl",
                  "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 0 0 }"
                  " Cube { width 10 height 10 depth 10 } }\n");
        WriteFile(w.b.files / "w.wrl", std::string("#VRML V1.0 ascii\nSeparator { ") + camera +
                                           " WWWInline { name \"castle.wrl\" } }\n");
        ASSERT_EQ(w.b.view->ReadFile((w.b.files / "w.wrl").c_str()), 0) << camera;
        w.SettleLoading();
        EXPECT_EQ(w.At(kSize / 2, kSize / 2), red) << camera;
        EXPECT_EQ(w.At(kSize / 2 - 6, kSize / 2), red) << camera << ": the castle fills part of the view";
        EXPECT_EQ(w.At(2, 2), black) << camera;
    }
}


// An OrthographicCamera looks in parallel: its height spans the view at every
// depth, so two cubes of 2, one 20 units behind the other, are each a quarter
// of a view 8 high (16 of 64 pixels). The next world, without a camera, is
// seen in perspective again: its far cube is the smaller.
TEST(WorldLooks, AnOrthographicCameraShowsItsHeightAtEveryDepth) {
    const std::vector<int> red = {255, 0, 0};
    const std::string cubes = "Separator { Translation { translation -2 0 0 } Cube { } }"
                              " Separator { Translation { translation 2 0 -20 } Cube { } } }\n";
    const std::string lit = "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } ";
    World w(lit + "OrthographicCamera { position 0 0 10 height 8 } " + cubes);
    ASSERT_TRUE(w.started && w.read);
    auto widths = [&] {
        w.SettleLoading();
        int near = 0, far = 0;
        for (int x = 0; x < kSize; ++x)
            if (w.At(x, kSize / 2) == red) ++(x < kSize / 2 ? near : far);
        return std::pair<int, int>(near, far);
    };
    const auto [nearWidth, farWidth] = widths();
    EXPECT_NEAR(nearWidth, 16, 1);
    EXPECT_NEAR(farWidth, 16, 1);

    WriteFile(w.b.files / "p.wrl", lit + cubes);
    ASSERT_EQ(w.b.view->ReadFile((w.b.files / "p.wrl").c_str()), 0);
    const auto [perspectiveNear, perspectiveFar] = widths();
    EXPECT_GT(perspectiveNear, perspectiveFar) << "the next world is seen in perspective";
}
