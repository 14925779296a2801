// Pixels of lit worlds drawn by the browser without a headlight, on white
// diffuse surfaces, with the device lighting ("Direct3D HAL") and with the
// render state lighting the vertices itself ("RGB Emulation").
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "support/WorldFrame.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvLight.h"

using namespace browsertest;

namespace {

constexpr int kSize = 128;
const char* const kDrivers[] = {"RGB Emulation", "Direct3D HAL"};
const char* const kWhite = "appearance Appearance { material Material { diffuseColor 1 1 1 } }";

int Sum(const std::vector<int>& c) { return c.size() == 3 ? c[0] + c[1] + c[2] : -1; }
bool Lit(const std::vector<int>& c) { return Sum(c) > 90; }

std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

// The camera at 0 0 10 sees 4.14 units either side of the origin.
int PixelX(float x) { return int(std::lround(kSize / 2 + x / 4.1421356f * (kSize / 2))); }

// A finely divided white wall of 8 x 8 units at z 0 facing the camera, so that
// vertex lighting follows a light's shape closely.
std::string Wall() {
    const int n = 81;
    std::string heights;
    for (int i = 0; i < n * n; ++i) heights += "0 ";
    return "Transform { rotation 1 0 0 1.5708 children Transform { translation -4 0 -4 children Shape { " +
           std::string(kWhite) + " geometry ElevationGrid { xDimension " + std::to_string(n) + " zDimension " +
           std::to_string(n) + " xSpacing 0.1 zSpacing 0.1 height [ " + heights + " ] } } } }\n";
}

struct LitWorld {
    LitWorld(const char* driver, const std::string& body) : b(MachineProfile::Mesa(), kSize) {
        started = b.Start(driver) == 0;
        if (!started) return;
        WriteFile(b.files / "lit.wrl", "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n"
                                       "Viewpoint { position 0 0 10 }\n" +
                                           body);
        read = b.view->ReadFile((b.files / "lit.wrl").c_str()) == 0;
        if (read) b.view->Redraw();
    }
    std::vector<int> At(float x, float y = 0) {
        return b.Pixel(PixelX(x), kSize - 1 - PixelX(y));
    }
    Browser b;
    bool started = false, read = false;
};

}  // namespace

// A DirectionalLight lights the shapes of its own group only, wherever it is
// listed among the group's children.
TEST(YvLightPixels, ADirectionalLightLightsItsGroupOnly) {
    const std::string box = "Shape { " + std::string(kWhite) + " geometry Box {} }";
    const std::string light = "DirectionalLight { direction 0 0 -1 }";
    struct Case {
        const char* name;
        std::string group;
    } const cases[] = {
        {"light first", "Group { children [ " + light + " Transform { translation -2 0 0 children " + box + " } ] }"},
        {"light after the shape",
         "Group { children [ Transform { translation -2 0 0 children " + box + " } " + light + " ] }"},
        // An Anchor is drawn as a Group is.
        {"light after the shape in an Anchor",
         "Anchor { children [ Transform { translation -2 0 0 children " + box + " } " + light + " ] }"},
    };
    for (const char* driver : kDrivers) {
        for (const Case& c : cases) {
            LitWorld w(driver, c.group + "\nTransform { translation 2 0 0 children " + box + " }\n");
            ASSERT_TRUE(w.started && w.read) << driver;
            EXPECT_TRUE(Lit(w.At(-2))) << driver << ", " << c.name << ": " << Text(w.At(-2));
            EXPECT_FALSE(Lit(w.At(2))) << driver << ", " << c.name << ", the sibling: " << Text(w.At(2));
        }
    }
}

// A spot 5 units in front of the wall, pointing at it: a point 0.4 rad off the
// axis lies inside the 0.5 rad cone, one 0.6 rad off outside.
TEST(YvLightPixels, ASpotLightsInsideItsCutOffAngleOnly) {
    const std::string world =
        "SpotLight { location 0 0 5 direction 0 0 -1 beamWidth 0.5 cutOffAngle 0.5 }\n" + Wall();
    struct Spot {
        const char* name;
        float angle;
        bool lit;
    } const spots[] = {{"on the axis", 0, true}, {"0.4 rad off", 0.4f, true}, {"0.6 rad off", 0.6f, false}};
    for (const char* driver : kDrivers) {
        LitWorld w(driver, world);
        ASSERT_TRUE(w.started && w.read) << driver;
        for (const Spot& s : spots) {
            const std::vector<int> c = w.At(5 * std::tan(s.angle));
            EXPECT_EQ(Lit(c), s.lit) << driver << ", " << s.name << ": " << Text(c);
        }
    }
}

// A PointLight 2 units in front of the wall inside a Transform that moves it
// 2 units right: the wall is brightest where it faces the light, and the
// light reaches the left at a slant only.
TEST(YvLightPixels, APointLightLightsFromWhereItsTransformPutsIt) {
    for (const char* driver : kDrivers) {
        LitWorld w(driver, "Transform { translation 2 0 0 children PointLight { location 0 0 2 } }\n" + Wall());
        ASSERT_TRUE(w.started && w.read) << driver;
        const int facing = Sum(w.At(2)), slanted = Sum(w.At(-2));
        EXPECT_GT(facing, 3 * 240) << driver << ": " << Text(w.At(2));
        EXPECT_NEAR(slanted, 3 * 255 * 0.447, 3 * 25) << driver << ": cos = 2 / sqrt(20); " << Text(w.At(-2));
    }
}

// A light switched off leaves the picture at the next frame; on again, it is
// back.
TEST(YvLightPixels, ALightSwitchedOffStopsLighting) {
    for (const char* light : {"DirectionalLight { direction 0 0 -1 }", "PointLight { location 0 0 2 }",
                              "SpotLight { location 0 0 5 direction 0 0 -1 }"}) {
        for (const char* driver : kDrivers) {
            LitWorld w(driver, "DEF L " + std::string(light) + "\n" + Wall());
            ASSERT_TRUE(w.started && w.read) << driver;
            EXPECT_TRUE(Lit(w.At(0))) << driver << ", " << light << ": " << Text(w.At(0));
            auto* node = static_cast<YvLight*>(w.b.view->scene->findNode(YvAtom("L")));
            ASSERT_NE(node, nullptr);
            node->on.setValue(false);
            w.b.view->Redraw();
            EXPECT_FALSE(Lit(w.At(0))) << driver << ", " << light << " off: " << Text(w.At(0));
            node->on.setValue(true);
            w.b.view->Redraw();
            EXPECT_TRUE(Lit(w.At(0))) << driver << ", " << light << " on again: " << Text(w.At(0));
        }
    }
}

// A transparent shape is drawn after the walk, blended over what is behind
// it: it keeps the lights of the groups around it, and only those.
TEST(YvLightPixels, ATransparentShapeKeepsTheLightsOfItsGroup) {
    const std::string glass =
        "Shape { appearance Appearance { material Material { diffuseColor 1 1 1 transparency 0.5 } } geometry Box {} }";
    const std::string world = "Group { children [ DirectionalLight { direction 0 0 -1 color 1 0 0 }"
                              " Transform { translation -2 0 0 children " +
                              glass + " } ] }\nTransform { translation 2 0 0 children " + glass + " }\n";
    for (const char* driver : kDrivers) {
        LitWorld w(driver, world);
        ASSERT_TRUE(w.started && w.read) << driver;
        const std::vector<int> lit = w.At(-2);
        EXPECT_NEAR(lit[0], 128, 12) << driver << ", red at half strength: " << Text(lit);
        EXPECT_LT(lit[1] + lit[2], 12) << driver << ": " << Text(lit);
        EXPECT_FALSE(Lit(w.At(2))) << driver << ", outside the group: " << Text(w.At(2));
    }
}

// Under a scale that differs between the axes the angle between light and
// surface is the world's: a tilted square given in world coordinates and the
// same square made by scaling a four times wider one along x are lit alike,
// by a directional light (cos 45 degrees) and by a point light, on both
// vertex paths.
TEST(YvLightPixels, AShapeUnderAnUnevenScaleIsLitAsInTheWorld) {
    const auto square = [](const char* x) {
        return "Shape { " + std::string(kWhite) + " geometry IndexedFaceSet { coord Coordinate { point [ -" + x +
               " -1 1, " + x + " -1 -1, " + x + " 1 -1, -" + x + " 1 1 ] } coordIndex [ 0 1 2 3 -1 ] } }\n";
    };
    struct Case {
        const char* light;
        int directional;  // the expected level of each channel, or 0
    } const cases[] = {{"DirectionalLight { direction 0 0 -1 }", 180}, {"PointLight { location 0 0 3 }", 0}};
    const auto drawn = [](bool own, const std::string& world, int x, int y) {
        WorldFrame frame;
        frame.rig.rs.ownVertexProcessing = own;
        EXPECT_TRUE(frame.rig.opened && frame.Read(world.c_str()));
        frame.Draw();
        return frame.Pixel(x, y);
    };
    for (const Case& c : cases) {
        for (bool own : {true, false}) {
            const char* path = own ? "own vertex processing" : "device";
            // The frame's camera at 0 0 10 sees 4.14 units either side over 128
            // pixels: x = -0.5 and 0.5 at columns 113 and 143, y = 0.3 at row 119.
            for (const int x : {113, 143}) {
                const std::vector<int> want = drawn(own, std::string(c.light) + "\n" + square("1"), x, 119);
                const std::vector<int> got =
                    drawn(own, std::string(c.light) + "\nTransform { scale 0.25 1 1 children " + square("4") + "}\n",
                          x, 119);
                EXPECT_TRUE(Near(got, want, 6)) << path << ", " << c.light << " at column " << x << ": " << Text(got)
                                                << "where the world's square is " << Text(want);
                if (c.directional) {
                    EXPECT_NEAR(want[0], c.directional, 8) << path << ", " << c.light << ": " << Text(want);
                }
            }
        }
    }
}
