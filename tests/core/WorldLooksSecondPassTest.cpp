// More small worlds drawn through the browser's frame on the offscreen device,
// each pinning one way in which worlds written for other browsers looked
// wrong: VRML 1.0 inlines and textures, normals bound per vertex or overall,
// the radius of point lights, the colour of lines, worlds made of inlines and
// X3D files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/WorldFixture.h"
#include "support/CapturingReporter.h"
#include "support/JpegWriter.h"

using namespace browsertest;

namespace {

const std::vector<int> kInlinedYellow = {255, 255, 0};

// A 16 x 16 JPEG of one colour.
void WriteJpegOf(const std::string& path, std::vector<unsigned char> colour) {
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), colour.begin(), colour.end());
    testsupport::WriteJpeg(path, 16, 16, 3, rgb);
}

// A world read from a file of the test's folder, beside the files it names.
struct WorldFiles {
    explicit WorldFiles(std::vector<std::pair<std::string, std::string>> files) : w("") {
        if (!w.started) return;
        for (const auto& [name, text] : files) WriteFile(w.b.files / name, text);
    }
    bool Open(const std::string& name) {
        return w.started && w.b.view->ReadFile((w.b.files / name).c_str()) == 0;
    }
    World w;
};

}  // namespace

// A VRML 1.0 WWWInline draws the file it names, whichever VRML it is written
// in; a VRML 2.0 Inline draws a VRML 1.0 file.
TEST(WorldLooksSecondPass, InlinesOfEitherVrmlDrawTheirContent) {
    const std::string cube1 = "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 1 0 } "
                              "Cube {} }\n";
    const std::string cube2 = "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor "
                              "0 0 0 emissiveColor 1 1 0 } } geometry Box {} }\n";
    struct Case {
        std::string outer, inner;
    } cases[] = {
        {"#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 8 } WWWInline { name \"in.wrl\" } }\n", cube1},
        {"#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 8 } WWWInline { name \"in.wrl\" } }\n", cube2},
        {"#VRML V2.0 utf8\nViewpoint { position 0 0 8 }\nInline { url \"in.wrl\" }\n", cube1},
        // Without a camera the view of the whole world frames the content.
        {"#VRML V1.0 ascii\nSeparator { WWWInline { name \"in.wrl\" } }\n", cube1},
    };
    for (const Case& c : cases) {
        WorldFiles f({{"w.wrl", c.outer}, {"in.wrl", c.inner}});
        ASSERT_TRUE(f.Open("w.wrl")) << c.outer;
        f.w.SettleLoading();
        EXPECT_TRUE(Near(f.w.At(32, 32), kInlinedYellow, 8)) << c.outer << c.inner;
    }
}

// A VRML 1.0 Texture2 textures the shapes after it inside its Separator: from
// a JPEG file beside the world and from the pixels of its image field. The
// cube after the Separator is drawn without it.
TEST(WorldLooksSecondPass, Vrml1Texture2TexturesTheShapesAfterIt) {
    const std::string tail =
        " Cube {} }\n Separator { Translation { translation 0 -3 0 } Cube {} } }\n";
    struct Case {
        std::string texture;
        std::vector<int> colour;
    } cases[] = {
        {"Texture2 { filename \"bricks.jpg\" }", {150, 40, 200}},
        {"Texture2 { image 2 2 3 0x20C040 0x20C040 0x20C040 0x20C040 }", {0x20, 0xC0, 0x40}},
    };
    for (const Case& c : cases) {
        WorldFiles f({{"w.wrl", "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 -1.5 10 }\n"
                           " Material { diffuseColor 0 0 0 emissiveColor 1 1 1 }\n Separator { " +
                               c.texture + tail}});
        WriteJpegOf(f.w.b.files / "bricks.jpg", {150, 40, 200});
        ASSERT_TRUE(f.Open("w.wrl")) << c.texture;
        f.w.SettleLoading();
        // The upper cube's interior has the texture's colour, the lower one is white.
        EXPECT_TRUE(Near(f.w.At(32, 20), c.colour, 24)) << c.texture;
        EXPECT_TRUE(Near(f.w.At(32, 44), {255, 255, 255}, 8)) << c.texture;
    }
}

// Normals given to a VRML 1.0 IndexedFaceSet PER_VERTEX are taken one for each
// vertex of each face in order, and OVERALL gives the first to the whole set:
// a face whose normals point up is dark under the headlight, one whose normals
// face the viewer is bright.
TEST(WorldLooksSecondPass, Vrml1NormalBindingsPerVertexAndOverallAreUsed) {
    // Two quads side by side sharing an edge: left 0 1 4 3, right 1 2 5 4.
    const std::string head =
        "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 6 }\n"
        " Material { diffuseColor 1 1 1 ambientColor 0 0 0 }\n"
        " Coordinate3 { point [ -2 -1 0, 0 -1 0, 2 -1 0, -2 1 0, 0 1 0, 2 1 0 ] }\n";
    const std::string faces = " IndexedFaceSet { coordIndex [ 0, 1, 4, 3, -1, 1, 2, 5, 4, -1 ] } }\n";
    struct Case {
        std::string binding;
        bool leftBright, rightBright;
    } cases[] = {
        {" Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 1 0, 0 1 0, 0 1 0, 0 1 0 ] }\n"
         " NormalBinding { value PER_VERTEX }\n",
         true, false},
        {" Normal { vector [ 0 1 0 ] }\n NormalBinding { value OVERALL }\n", false, false},
        {" Normal { vector [ 0 0 1 ] }\n NormalBinding { value OVERALL }\n", true, true},
    };
    for (const Case& c : cases) {
        World w(head + c.binding + faces);
        ASSERT_TRUE(w.started && w.read) << c.binding;
        w.Settle();
        const int left = w.At(20, 32)[0], right = w.At(44, 32)[0];
        EXPECT_EQ(left > 128, c.leftBright) << c.binding << " left " << left;
        EXPECT_EQ(right > 128, c.rightBright) << c.binding << " right " << right;
    }
}

// A point light's radius is a distance of the light's coordinate system: a
// sphere under a scale is lit as far as one that is not, and a light under a
// scale reaches only as far as its scaled radius.
TEST(WorldLooksSecondPass, APointLightsRadiusIsADistanceOfTheLightsSpace) {
    const std::string spheres =
        "Transform { translation -1.5 0 0 children Shape { appearance Appearance { material Material { "
        "diffuseColor 1 0 0 } } geometry Sphere {} } }\n"
        "Transform { translation 1.5 0 0 scale 0.1 0.1 0.1 children Shape { appearance Appearance { material "
        "Material { diffuseColor 1 0 0 } } geometry Sphere { radius 10 } } }\n";
    const std::string head = "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0 12 }\n";
    struct Case {
        std::string light;
        bool lit;
    } cases[] = {
        {"PointLight { location 0 0 5 radius 10 }\n", true},
        {"Transform { scale 0.1 0.1 0.1 children PointLight { location 0 0 50 radius 10 } }\n", false},
        {"Transform { scale 0.1 0.1 0.1 children PointLight { location 0 0 50 radius 100 } }\n", true},
    };
    for (const char* driver : {"RGB Emulation", "Direct3D HAL"}) {
        for (const Case& c : cases) {
            World w(head + c.light + spheres, driver);
            ASSERT_TRUE(w.started && w.read) << driver << c.light;
            w.Settle();
            for (int x : {22, 42}) {
                const std::vector<int> p = w.At(x, 32);
                EXPECT_EQ(p[0] > 60, c.lit) << driver << " " << c.light << " x " << x << ": " << p[0];
                EXPECT_LT(p[1], 30) << driver << " " << c.light << " x " << x;
            }
        }
    }
}

// A line without a Color node takes the emissive colour of its material, in
// VRML 2.0 and in VRML 1.0.
TEST(WorldLooksSecondPass, LinesTakeTheirMaterialsEmissiveColour) {
    for (const std::string& text :
         {std::string("#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\nShape { appearance Appearance { material "
                      "Material { emissiveColor 0 0 1 } } geometry IndexedLineSet { coord Coordinate { point [-4 0 "
                      "0, 4 0 0] } coordIndex [0 1 -1] } }\n"),
          std::string("#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 }\n Material { "
                      "emissiveColor 0 0 1 }\n Coordinate3 { point [-4 0 0, 4 0 0] }\n IndexedLineSet { coordIndex "
                      "[0, 1, -1] } }\n")}) {
        World w(text);
        ASSERT_TRUE(w.started && w.read) << text;
        w.Settle();
        EXPECT_TRUE(w.RowHas(31, {0, 0, 255}, 40) || w.RowHas(32, {0, 0, 255}, 40)) << text;
        EXPECT_FALSE(w.RowHas(31, {204, 204, 204}, 40) || w.RowHas(32, {204, 204, 204}, 40)) << text;
    }
}

// Points without normals have nothing to light either: a VRML 1.0 PointSet
// under a material of diffuse colour only is drawn in that colour, not black.
TEST(WorldLooksSecondPass, Vrml1PointsOfADiffuseMaterialAreDrawnInItsColour) {
    World w("#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 1.5 0 5 }\n Material { diffuseColor 0 0 1 }\n"
            " Coordinate3 { point [ 0 0 0, 1 0 0, 2 0 0, 3 0 0 ] }\n PointSet { } }\n");
    ASSERT_TRUE(w.started && w.read);
    w.Settle();
    int blue = 0;
    for (int y = 0; y < w.size; ++y)
        for (int x = 0; x < w.size; ++x) blue += Near(w.At(x, y), {0, 0, 255}, 60);
    EXPECT_GE(blue, 3);
}

// A world made of Inlines and without a viewpoint opens on the Inlines'
// content once it has arrived, beside the shapes of the world itself.
TEST(WorldLooksSecondPass, AWorldOfInlinesOpensOnTheirContent) {
    const std::string box = "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor 0 "
                            "0 0 emissiveColor 1 1 0 } } geometry Box {} }\n";
    {
        WorldFiles f({{"w.wrl", "#VRML V2.0 utf8\nInline { url \"in2.wrl\" }\n"}, {"in2.wrl", box}});
        ASSERT_TRUE(f.Open("w.wrl"));
        f.w.SettleLoading();
        EXPECT_TRUE(Near(f.w.At(32, 32), kInlinedYellow, 8));
    }
    {
        // The world's own red box on the left, the inlined one on the right.
        WorldFiles f({{"w.wrl", "#VRML V2.0 utf8\nTransform { translation -3 0 0 children Shape { appearance Appearance "
                           "{ material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box {} } }\n"
                           "Transform { translation 3 0 0 children Inline { url \"in2.wrl\" } }\n"},
                 {"in2.wrl", box}});
        ASSERT_TRUE(f.Open("w.wrl"));
        f.w.SettleLoading();
        EXPECT_TRUE(f.w.RowHas(32, {255, 0, 0}, 8));
        EXPECT_TRUE(f.w.RowHas(32, kInlinedYellow, 8));
    }
}

// An X3D file is refused with a message that says so, not read as VRML.
TEST(WorldLooksSecondPass, AnX3dFileIsRefusedWithAClearMessage) {
    testsupport::CapturingReporter console;
    World w("#X3D V3.2 utf8\nPROFILE Immersive\nTransform { scale 2 2 2 children Shape { geometry Box {} } }\n");
    ASSERT_TRUE(w.started);
    std::string all;
    for (const std::vector<std::string>* list : {&console.errors, &console.warnings})
        for (const std::string& m : *list) all += m + "\n";
    EXPECT_NE(all.find("X3D is not read"), std::string::npos) << all;
    EXPECT_EQ(all.find("Unknown field"), std::string::npos) << all;
}
