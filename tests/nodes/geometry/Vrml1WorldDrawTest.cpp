// Pixels of VRML 1.0 worlds drawn offscreen: property nodes set their state,
// Separators scope it, Groups let it leak, transforms place the primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "media/ReadVrmlFile.h"
#include "support/CapturingReporter.h"
#include "support/Corpus.h"
#include "support/TempDir.h"
#include "support/WorldFrame.h"
#include "vrml/YTraversal.h"

namespace {

const std::vector<int> kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 0};

std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

// Without a light only the emissive colour shows, as it is.
std::string Unlit(const char* rgb) {
    return std::string("Material { diffuseColor 0 0 0 emissiveColor ") + rgb + " }";
}

std::string World(const std::string& body) { return body; }

// Pixel rows and columns of x = -2 and x = 2 at the centre row (camera at z 10,
// 45 degrees, 256 pixels).
constexpr int kLeft = 62, kRight = 194, kMiddle = 128;

}  // namespace

TEST(Vrml1WorldDraw, SeparatorsScopeAndGroupsLeak) {
    struct Case {
        const char* name;
        const char* group;
        std::vector<int> left, right;
    } const cases[] = {
        {"a Separator keeps its Material and Translation inside", "Separator", kGreen, kRed},
        {"a Group lets them reach the next sibling", "Group", kGreen, kBlack},
        {"a TransformSeparator keeps only the matrix", "TransformSeparator", kGreen, kGreen},
    };
    for (const Case& c : cases) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        const std::string text = World(Unlit("1 0 0") + " " + c.group + " { " + Unlit("0 1 0") +
                                       " Translation { translation -2 0 0 } Cube {} }"
                                       " Translation { translation 2 0 0 } Cube {}");
        ASSERT_NE(frame.ReadVrml1(text), nullptr) << c.name;
        frame.Draw();
        EXPECT_EQ(frame.Pixel(kLeft, kMiddle), c.left) << c.name << ": left " << Text(frame.Pixel(kLeft, kMiddle));
        EXPECT_EQ(frame.Pixel(kRight, kMiddle), c.right) << c.name << ": right " << Text(frame.Pixel(kRight, kMiddle));
    }
}

TEST(Vrml1WorldDraw, ThePrimitivesDraw) {
    for (const char* shape : {"Cube {}", "Cone {}", "Cylinder {}", "Sphere {}", "Cone { parts SIDES }"}) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        ASSERT_NE(frame.ReadVrml1(World(Unlit("1 0 0") + " " + shape)), nullptr) << shape;
        frame.Draw();
        EXPECT_EQ(frame.Centre(), kRed) << shape << ": centre " << Text(frame.Centre());
        EXPECT_EQ(frame.Pixel(4, 4), kBlack) << shape;
    }
}

TEST(Vrml1WorldDraw, TransformsPlaceTheShapes) {
    struct Case {
        const char* name;
        const char* transform;
        bool left, right;
    } const cases[] = {
        {"Transform translation", "Transform { translation 2 0 0 }", false, true},
        {"Transform with only a center stays put", "Transform { center 5 5 5 }", false, false},
        {"MatrixTransform", "MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 -2 0 0 1 }", true, false},
        {"Rotation about y by pi", "Translation { translation 2 0 0 } Rotation { rotation 0 1 0 3.14159 }", false, true},
        {"RotationXYZ turns the offset", "RotationXYZ { axis Z angle 3.14159 } Translation { translation 2 0 0 }",
         true, false},
        {"Scale spreads", "Scale { scaleFactor 5 1 1 }", true, true},
    };
    for (const Case& c : cases) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        ASSERT_NE(frame.ReadVrml1(Unlit("1 0 0") + " " + c.transform + " Cube { width 1 height 1 depth 1 }"), nullptr)
            << c.name;
        frame.Draw();
        EXPECT_EQ(frame.Pixel(kLeft, kMiddle), c.left ? kRed : kBlack) << c.name;
        EXPECT_EQ(frame.Pixel(kRight, kMiddle), c.right ? kRed : kBlack) << c.name;
    }
}

// A world without a light shows only the emissive colours of lit materials, in
// every frame and whatever shape drew before with another material.
TEST(Vrml1WorldDraw, LitAndUnlitMaterialsWithoutALight) {
    const std::string unlitRed = "Material { ambientColor 0 0 0 diffuseColor 0 0 0 emissiveColor 1 0 0 }";
    const std::string unlitGreen = "Material { ambientColor 0 0 0 diffuseColor 0 0 0 emissiveColor 0 1 0 }";
    const std::string litBlue = "Material { diffuseColor 0 1 0 emissiveColor 0 0 1 }";
    struct Case {
        const char* name;
        std::string left, right;
        std::vector<int> leftColour, rightColour;
    } const cases[] = {
        {"glowing yellow with the default ambient colour", "Material { diffuseColor 0 0 0 emissiveColor 1 1 0 }",
         "Material { emissiveColor 1 1 0 }", kYellow, kYellow},
        {"a lit material after an unlit one", unlitRed, litBlue, kRed, kBlue},
        {"an unlit material after a lit one", litBlue, unlitRed, kBlue, kRed},
        {"two unlit materials", unlitGreen, unlitRed, kGreen, kRed},
        {"a lit diffuse colour alone shows nothing", "Material { diffuseColor 1 0 0 }", unlitRed, kBlack, kRed},
    };
    // Lit by the device, a lit material also takes the scene's ambient light
    // (0.1) times its ambient colour (0.2): 5 in each channel.
    auto near = [](const std::vector<int>& got, const std::vector<int>& want, int above) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] < want[i] || got[i] > std::min(255, want[i] + above)) return false;
        return true;
    };
    for (bool own : {true, false}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (own ? ", own vertex processing" : ", lit by the device");
            WorldFrame frame;
            ASSERT_TRUE(frame.rig.opened);
            frame.rig.rs.ownVertexProcessing = own;
            ASSERT_NE(frame.ReadVrml1("Separator { " + c.left + " Translation { translation -2 0 0 } Cube {} } "
                                      "Separator { " + c.right + " Translation { translation 2 0 0 } Cube {} }"),
                      nullptr)
                << name;
            for (int n = 1; n <= 2; ++n) {
                frame.Draw();
                EXPECT_PRED3(near, frame.Pixel(kLeft, kMiddle), c.leftColour, own ? 0 : 5)
                    << name << ", frame " << n << ": left " << Text(frame.Pixel(kLeft, kMiddle));
                EXPECT_PRED3(near, frame.Pixel(kRight, kMiddle), c.rightColour, own ? 0 : 5)
                    << name << ", frame " << n << ": right " << Text(frame.Pixel(kRight, kMiddle));
            }
        }
    }
}

// A self-lit material is drawn unlit and blended by its transparency: over
// black, half of its colour, the same on the first frame, when its record is
// made, and on every frame after, when the record is reused; one of black
// diffuse colour and transparency 0.88 before a red cube shows the cube through
// it. Both vertex paths, both deferrals.
TEST(Vrml1WorldDraw, ASelfLitTransparentMaterialIsBlendedOnEveryFrame) {
    const std::string redCube = "Separator { " + Unlit("1 0 0") + " Translation { translation 0 0 -3 } Cube {} } ";
    // One face, culled from behind: one layer blended.
    const std::string square = " ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }"
                               " Coordinate3 { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0 ] }"
                               " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }";
    struct Case {
        std::string body;
        std::vector<int> colour;
    } const cases[] = {
        {"Material { emissiveColor 1 1 1 transparency 0.5 }" + square, {128, 128, 128}},
        {"Material { ambientColor 0 0 0 diffuseColor 0 0 0 emissiveColor 1 0 0 transparency 0.5 }" + square,
         {128, 0, 0}},
        {redCube + "Material { diffuseColor 0 0 0 emissiveColor 0.1 0.1 0.1 transparency 0.88 }" + square,
         {227, 3, 3}},
    };
    for (bool own : {true, false}) {
        for (int deferral : {0, 1}) {
            for (const Case& c : cases) {
                const std::string name = c.body + (own ? ", own vertex processing" : ", device") + ", deferral " +
                                         std::to_string(deferral);
                WorldFrame frame;
                ASSERT_TRUE(frame.rig.opened);
                frame.rig.rs.ownVertexProcessing = own;
                ASSERT_NE(frame.ReadVrml1("Separator { " + c.body + " }"), nullptr) << name;
                for (int n = 1; n <= 3; ++n) {
                    frame.Draw(nullptr, deferral);
                    const std::vector<int> got = frame.Centre();
                    ASSERT_EQ(got.size(), 3u) << name;
                    for (size_t k = 0; k < 3; ++k)
                        EXPECT_NEAR(got[k], c.colour[k], 6) << name << ", frame " << n << ": " << Text(got);
                }
            }
        }
    }
}

// A box of faces lit head-on is drawn with sharp edges: its front face is
// lit whole (255), as the crease angle of a ShapeHints left at its defaults
// (0.5) gives, also where no ShapeHints precedes it or its normalIndex is
// empty; normals shared by the three faces at each corner would light the
// face at 147. Both vertex paths.
TEST(Vrml1WorldDraw, AFaceSetWithoutShapeHintsIsCreasedAsByTheDefaultOne) {
    const std::string box = "Coordinate3 { point [ -1 -1 1, 1 -1 1, 1 1 1, -1 1 1, -1 -1 -1, 1 -1 -1, 1 1 -1,"
                            " -1 1 -1 ] } ";
    const std::string faces = "coordIndex [ 0, 1, 2, 3, -1, 5, 4, 7, 6, -1, 1, 5, 6, 2, -1, 4, 0, 3, 7, -1,"
                              " 3, 2, 6, 7, -1, 4, 5, 1, 0, -1 ]";
    struct Case {
        const char* name;
        std::string body;
    } const cases[] = {
        {"without ShapeHints", box + "IndexedFaceSet { " + faces + " }"},
        {"with an empty normalIndex", box + "IndexedFaceSet { " + faces + " normalIndex [ ] }"},
        {"with a default ShapeHints", "ShapeHints { } " + box + "IndexedFaceSet { " + faces + " }"},
    };
    for (bool own : {true, false}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (own ? ", own vertex processing" : ", device");
            WorldFrame frame;
            ASSERT_TRUE(frame.rig.opened);
            frame.rig.rs.ownVertexProcessing = own;
            ASSERT_NE(frame.ReadVrml1("Separator { DirectionalLight { direction 0 0 -1 } "
                                      "Material { diffuseColor 1 1 1 } " + c.body + " }"),
                      nullptr)
                << name;
            frame.Draw();
            for (int channel : frame.Centre()) EXPECT_GE(channel, 250) << name << ": " << Text(frame.Centre());
        }
    }
}

// A ball of faces (no ShapeHints: two-sided) lit from straight behind shows
// its dark side dark to its rim: each face is lit on the side it shows. A
// normal turned to the viewer vertex by vertex lit the vertices just past the
// rim, and the faces reaching them. Own vertex processing, which lights the
// vertices itself.
TEST(Vrml1WorldDraw, ATwoSidedShapeLitFromBehindIsDarkToItsRim) {
    constexpr int kRings = 12, kSegments = 16;
    std::string points, index;
    for (int i = 0; i <= kRings; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            const double theta = 3.14159265 * i / kRings, phi = 2 * 3.14159265 * j / kSegments;
            points += std::to_string(3 * std::sin(theta) * std::cos(phi)) + " " + std::to_string(3 * std::cos(theta)) +
                      " " + std::to_string(3 * std::sin(theta) * std::sin(phi)) + ", ";
        }
    }
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSegments; ++j)
            for (int k : {i * kSegments + j, (i + 1) * kSegments + j, (i + 1) * kSegments + (j + 1) % kSegments,
                          i * kSegments + (j + 1) % kSegments, -1})
                index += std::to_string(k) + ", ";
    const std::string ball = "Coordinate3 { point [ " + points + " ] } IndexedFaceSet { coordIndex [ " + index + " ] }";
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    frame.rig.rs.ownVertexProcessing = true;
    ASSERT_NE(frame.ReadVrml1("Separator { DirectionalLight { direction 0 0 1 } Material { diffuseColor 1 1 1 } " +
                              ball + " }"),
              nullptr);
    frame.Draw();
    int brightest = 0, brightestX = 0, brightestY = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int channel : frame.Pixel(x, y))
                if (channel > brightest) brightest = channel, brightestX = x, brightestY = y;
    EXPECT_LE(brightest, 12) << "brightest at " << brightestX << " " << brightestY;
    // The ball is there, lit from the front.
    ASSERT_NE(frame.ReadVrml1("Separator { DirectionalLight { direction 0 0 -1 } Material { diffuseColor 1 1 1 } " +
                              ball + " }"),
              nullptr);
    frame.Draw();
    EXPECT_GE(frame.Centre()[0], 240);
}

// Two faces side by side bound to a list of materials by index: an index past
// the list is its last entry; faces, and vertices, past the end of
// materialIndex, and all of them without one, take the first entry, as a
// one-entry Material colours a whole shape. Both vertex paths.
TEST(Vrml1WorldDraw, MaterialIndicesPastTheirListOrEndTakeItsEnds) {
    const std::string four = "Material { ambientColor 0 0 0 diffuseColor [ 1 0 0, 0 1 0, 0 0 1, 1 1 0 ] } ";
    const std::string one = "Material { ambientColor 0 0 0 diffuseColor [ 1 0.6 0.4 ] } ";
    const std::vector<int> kPeach{255, 153, 102};
    struct Case {
        const char* name;
        std::string material;
        const char* binding;
        const char* index;
        std::vector<int> left, right;
        bool perVertex;  // vertex colours, which only own vertex processing draws
    } const cases[] = {
        {"per face, index shorter than the faces", four, "PER_FACE_INDEXED", "materialIndex [ 2 ]", kBlue, kRed, false},
        {"per face, no index", four, "PER_FACE_INDEXED", "", kRed, kRed, false},
        {"per face, one entry, index shorter than the faces", one, "PER_FACE_INDEXED", "materialIndex [ 0 ]", kPeach,
         kPeach, false},
        {"per face, index past the list", four, "PER_FACE_INDEXED", "materialIndex [ 7, 1 ]", kYellow, kGreen, false},
        {"per vertex, index shorter than the vertices", four, "PER_VERTEX_INDEXED",
         "materialIndex [ 2, 2, 2, 2, -1 ]", kBlue, kRed, true},
        {"per vertex, index past the list", four, "PER_VERTEX_INDEXED",
         "materialIndex [ 7, 7, 7, 7, -1, 1, 1, 1, 1, -1 ]", kYellow, kGreen, true},
        {"per vertex, no index", four, "PER_VERTEX_INDEXED", "", kRed, kRed, true},
    };
    auto near = [](const std::vector<int>& got, const std::vector<int>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::abs(got[i] - want[i]) > 8) return false;
        return true;
    };
    constexpr int kLeftFace = 97, kRightFace = 159;
    for (bool own : {true, false}) {
        for (const Case& c : cases) {
            if (c.perVertex && !own) continue;
            const std::string name = std::string(c.name) + (own ? ", own vertex processing" : ", device");
            WorldFrame frame;
            ASSERT_TRUE(frame.rig.opened);
            frame.rig.rs.ownVertexProcessing = own;
            ASSERT_NE(frame.ReadVrml1("Separator { DirectionalLight { direction 0 0 -1 } " + c.material +
                                      "MaterialBinding { value " + c.binding + " } "
                                      "Coordinate3 { point [ -2 -2 0, 0 -2 0, 0 2 0, -2 2 0, 2 -2 0, 2 2 0 ] } "
                                      "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 1, 4, 5, 2, -1 ] " +
                                      c.index + " } }"),
                      nullptr)
                << name;
            frame.Draw();
            EXPECT_PRED2(near, frame.Pixel(kLeftFace, kMiddle), c.left)
                << name << ": left " << Text(frame.Pixel(kLeftFace, kMiddle));
            EXPECT_PRED2(near, frame.Pixel(kRightFace, kMiddle), c.right)
                << name << ": right " << Text(frame.Pixel(kRightFace, kMiddle));
        }
    }
}

// A VRML 1.0 world file, as it is and gzip-compressed, draws each of its
// shapes in its place: a face that is not convex without covering its notch,
// lines and a cube.
TEST(Vrml1WorldDraw, AWorldFileDrawsItsShapes) {
    const std::string source =
        std::string(TOVEL_SOURCE_DIR) + "/tests/nodes/geometry/worlds/vrml1-shapes.wrl";
    TempDir dir;
    {
        const std::string text = ReadFile(source);
        ASSERT_FALSE(text.empty()) << source;
        gzFile gz = gzopen((dir / "shapes.wrl.gz").c_str(), "wb");
        ASSERT_NE(gz, nullptr);
        gzwrite(gz, text.data(), unsigned(text.size()));
        gzclose(gz);
    }
    // Whether a pixel of the colour lies within `radius` of (x, y).
    auto shows = [](WorldFrame& frame, int x, int y, int radius, const std::vector<int>& colour) {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (frame.Pixel(x + dx, y + dy) == colour) return true;
        return false;
    };
    // Columns of x = -3, -1 and 3 in the plane z = 0, 31 pixels to a unit.
    constexpr int kFace = 35, kLines = 97, kCube = 221;
    for (const std::string& path : {source, dir / "shapes.wrl.gz"}) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        testsupport::CapturingReporter reporter;
        frame.scene = YvRef<YvScene>(new YvScene());
        ASSERT_EQ(ReadVrmlFile(path.c_str(), &reporter, frame.scene.get(), 0), 0) << path;
        frame.scene->setBrowser(frame.browser.get());
        frame.Draw();
        EXPECT_EQ(frame.Pixel(kFace - 18, kMiddle - 18), kRed) << path << ": the upright arm of the L";
        EXPECT_EQ(frame.Pixel(kFace + 18, kMiddle + 18), kRed) << path << ": the lying arm of the L";
        // A fan of triangles from the first corner would cover this point of the notch.
        EXPECT_EQ(frame.Pixel(kFace - 5, kMiddle - 14), kBlack) << path << ": the notch stays empty";
        EXPECT_TRUE(shows(frame, kLines - 18, kMiddle, 1, kGreen)) << path << ": the horizontal line";
        EXPECT_TRUE(shows(frame, kLines, kMiddle - 18, 1, kGreen)) << path << ": the vertical line";
        EXPECT_EQ(frame.Pixel(kLines - 14, kMiddle - 14), kBlack) << path << ": between the lines";
        EXPECT_EQ(frame.Pixel(kCube, kMiddle), kYellow) << path << ": the cube";
    }
}

// Every VRML 1.0 world of the corpus's castle folder draws a frame.
TEST(Vrml1WorldDraw, EveryCastleWorldDrawsAFrame) {
    const auto corpus = testsupport::WorldsCorpus();
    if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    const std::filesystem::path dir = *corpus / "castle/vrml_1";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().string();
        if (name.find(".wrl") == std::string::npos) continue;
        WorldFrame frame(64);
        ASSERT_TRUE(frame.rig.opened);
        testsupport::CapturingReporter reporter;
        frame.scene = YvRef<YvScene>(new YvScene());
        if (ReadVrmlFile(name.c_str(), &reporter, frame.scene.get(), 0) < -1) continue;
        frame.scene->setBrowser(frame.browser.get());
        frame.Draw();
        frame.Draw();
        ++files;
    }
    EXPECT_GT(files, 5);
}

TEST(Vrml1WorldDraw, AChildlessRegionAnchorDrawsAndBoundsItsRegion) {
    struct Case {
        const char* name;
        const char* world;
        bool outline;
    } const cases[] = {
        {"a region of 4 x 4", "DEF A WWWRegionAnchor { name \"x.wrl\" bboxSize 4 4 0 }", true},
        {"a region of size 0", "DEF A WWWRegionAnchor { name \"x.wrl\" }", false},
    };
    for (const Case& c : cases) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        ASSERT_NE(frame.ReadVrml1(Unlit("1 0 0") + " " + c.world), nullptr) << c.name;
        frame.Draw();
        // The right edge at x = 2 crosses the centre row near column 190.
        bool edge = false;
        for (int x = 187; x <= 193; ++x) edge = edge || frame.Pixel(x, kMiddle) != kBlack;
        EXPECT_EQ(edge, c.outline) << c.name;
        EXPECT_EQ(frame.Centre(), kBlack) << c.name << ": an outline only";

        YBBoxTraversal t;
        t.InitElements();
        frame.scene->findNode(YvAtom("A"))->Traverse(&t);
        EXPECT_EQ(t.box.IsEmpty(), !c.outline) << c.name;
        if (c.outline) {
            EXPECT_FLOAT_EQ(t.box.min.x, -2.0f) << c.name;
            EXPECT_FLOAT_EQ(t.box.max.y, 2.0f) << c.name;
        }
    }
}

// A square facing a light along the view, of black diffuse colour and
// specular 0.5 with shininess 0: its highlight is half the light everywhere,
// whether its material is the only one or entry 0 of a list bound per face
// (whose faces are drawn as parts of their own), on both vertex paths.
TEST(Vrml1WorldDraw, AMaterialBoundPerFaceKeepsItsSpecularTerm) {
    const std::string square = "Coordinate3 { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0 ] }";
    const std::string list = "Material { diffuseColor [ 0 0 0, 1 0 0 ] specularColor [ 0.5 0.5 0.5, 0 0 0 ]"
                             " shininess [ 0, 0.5 ] }";
    struct Case {
        const char* name;
        std::string body;
    } const cases[] = {
        {"one material", "Material { diffuseColor 0 0 0 specularColor 0.5 0.5 0.5 shininess 0 } " + square +
                             " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }"},
        {"entry 0 bound PER_FACE_INDEXED", list + " MaterialBinding { value PER_FACE_INDEXED } " + square +
                                               " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] materialIndex [ 0 ] }"},
        {"entry 0 bound PER_FACE",
         list + " MaterialBinding { value PER_FACE } " + square + " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }"},
    };
    for (bool own : {true, false}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (own ? ", own vertex processing" : ", device");
            WorldFrame frame;
            ASSERT_TRUE(frame.rig.opened);
            frame.rig.rs.ownVertexProcessing = own;
            ASSERT_NE(frame.ReadVrml1("Separator { DirectionalLight { direction 0 0 -1 } " +
                                      c.body + " }"),
                      nullptr)
                << name;
            frame.Draw();
            for (int channel : frame.Centre())
                EXPECT_NEAR(channel, 128, 4) << name << ": " << Text(frame.Centre());
        }
    }
}
