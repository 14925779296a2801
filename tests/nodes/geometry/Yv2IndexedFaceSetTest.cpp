// IndexedFaceSet shells: the kind of shell, the faces kept, the reports of bad
// indices with the verbose setting on and off, attribute lists, part shapes of a
// face-coloured set, in-place updates, and pixels drawn offscreen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/YShellI.h"
#include "nodes/geometry/ShellToVrml.h"
#include "support/CapturingReporter.h"
#include "support/FakeHost.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"

namespace {

using testsupport::CapturingReporter;

// A world read into a frame; builds the named node's shell with a traversal of
// the frame's browser.
struct Built {
    explicit Built(const std::string& world, bool verbose = false) {
        reporter.verbose = verbose;
        host.reporter = &reporter;
        frame.browser->host = &host;
        frame.Read(world.c_str());
    }
    template <class T = Yv2IndexedFaceSet>
    T* Node(const char* name = "F") {
        YvNode* n = frame.scene ? frame.scene->findNode(YvAtom(name)) : nullptr;
        return n && n->IsA(&T::classType) ? static_cast<T*>(n) : nullptr;
    }
    int Build(YvNodeShell* node) {
        YYvglRenderTraversal t;
        frame.Setup(t);
        return node->BuildShell(t);
    }
    CapturingReporter reporter;
    FakeHost host;
    WorldFrame frame{64};
};

// kSquare holds the four corners of a unit square in z = 0, so valid coordIndex values run from 0
// to 3 and 4 is the first index past the list. Each case appends its own coordIndex and other
// fields to it.
const char* kSquare = "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } ";

// A null shell gives -1, so a missing shell fails the face-count check instead of being
// dereferenced.
int FaceCount(YShell* shell) { return shell ? shell->GetFaceCount() : -1; }

// Each case reads a world whose only node is an IndexedFaceSet named F and builds its shell
// directly. It then checks the shell class, the kFaceted flag, the face count and the exact list
// of captured messages.
TEST(Yv2IndexedFaceSet, ShellKindFacesAndMessages) {
    // In these cases, creaseAngle 0 without normals gives an indexed, faceted shell and
    // creaseAngle 3.14 a plain, smooth one. A two-vertex face and an index equal to the point
    // count are reported only with verbose on. The expected strings are compared byte for byte, so
    // the plain and indexed paths differ by one blank. convex FALSE splits the square into 2
    // faces.
    struct Case {
        const char* name;
        std::string fields;
        bool verbose;
        bool indexed;  // a YShellI, else a plain YShell
        bool faceted;
        int faces;
        std::vector<std::string> errors;
    } const cases[] = {
        {"creaseAngle 0 without normals: indexed and flat", std::string(kSquare) + "coordIndex [0 1 2 3 -1]", false,
         true, true, 1, {}},
        {"creaseAngle 3.14: plain and smooth", std::string(kSquare) + "coordIndex [0 1 2 3 -1] creaseAngle 3.14",
         false, false, false, 1, {}},
        {"0 1 2 0 -1 is one triangle", std::string(kSquare) + "coordIndex [0 1 2 0 -1] creaseAngle 3.14", false, false,
         false, 1, {}},
        {"a two-vertex face is dropped and named",
         std::string(kSquare) + "coordIndex [0 1 -1 0 1 2 -1]", true, true, true, 1,
         {"IndexedFaceSet: face 0 has only 2 vertices at list positon 2 number of coordinates 4"}},
        {"the same, quiet without verbose", std::string(kSquare) + "coordIndex [0 1 -1 0 1 2 -1]", false, true, true,
         1, {}},
        {"an index equal to the point count is skipped",
         std::string(kSquare) + "coordIndex [0 1 4 2 -1] creaseAngle 3.14", true, false, false, 1,
         {"IndexedFaceSet: coordIndex value 4  at list positon 2 exceedes max number of coordinates 4"}},
        {"the indexed path names the same fault with one blank",
         std::string(kSquare) + "coordIndex [0 1 4 2 -1]", true, true, true, 1,
         {"IndexedFaceSet: coordIndex value 4 at list positon 2 exceedes max number of coordinates 4"}},
        {"a short face on the plain path",
         std::string(kSquare) + "coordIndex [0 1 2 -1 3 0] creaseAngle 3.14", true, false, false, 1,
         {"IndexedFaceSet: face has only 2 vertices at list positon 5 number of coordinates 4"}},
        {"convex FALSE triangulates", std::string(kSquare) + "coordIndex [0 1 2 3 -1] convex FALSE creaseAngle 3.14",
         false, false, false, 2, {}},
        {"two texture coordinates for four are repeated",
         std::string(kSquare) + "coordIndex [0 1 2 3] creaseAngle 3.14 texCoord TextureCoordinate { point [0 0, 1 0] }",
         true, false, false, 1, {"IndexedFaceSet: to few texture coordinates 2  Required : 4"}},
        {"too few colours leave the shell uncoloured",
         std::string(kSquare) + "coordIndex [0 1 2 3] creaseAngle 3.14 color Color { color [1 0 0] }", true, false,
         false, 1, {"IndexedFaceSet: to few vertex colors 1  Required : 4"}},
    };
    // Each case gets a fresh Built, so messages captured by one case never carry over into the
    // next.
    for (const Case& c : cases) {
        Built b("DEF F IndexedFaceSet { " + c.fields + " }", c.verbose);
        Yv2IndexedFaceSet* node = b.Node();
        ASSERT_NE(node, nullptr) << c.name;
        // Build still returns 1 when a face is dropped or an index skipped, because the remaining
        // faces still make a shell.
        EXPECT_EQ(b.Build(node), 1) << c.name;
        YShell* shell = node->getShell();
        ASSERT_NE(shell, nullptr) << c.name;
        EXPECT_EQ(shell->IsA(&YShellI::classType), c.indexed) << c.name;
        EXPECT_EQ((shell->props & YShell::kFaceted) != 0, c.faceted) << c.name;
        EXPECT_EQ(FaceCount(shell), c.faces) << c.name;
        EXPECT_EQ(b.reporter.errors, c.errors) << c.name;
        // This is a loose upper bound on texture coordinates for a four-point square, checked in
        // every case. In the case with two coordinates for four vertices, it shows that repeating
        // them does not grow the list without limit.
        EXPECT_LE(shell->vertexParameters.count, 8) << c.name;
        // Colours are either kept at one or more per point (4 here) or dropped entirely; the
        // too-few-colours case expects the count 0.
        if (shell->vertexColors.count > 0) { EXPECT_GE(shell->vertexColors.count, 4) << c.name; }
    }
}

// The three worlds are a face set with no coord node, a single face of only two vertices, and a
// coord field holding a Color instead of a Coordinate. In each, nothing is built: Build returns 0
// and getShell stays null.
TEST(Yv2IndexedFaceSet, NothingToBuild) {
    for (const char* world : {"DEF F IndexedFaceSet { coordIndex [0 1 2] }",
                              "DEF F IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } coordIndex [0 1] }",
                              "DEF F IndexedFaceSet { coord Color { color [1 0 0] } coordIndex [0 1 2] }"}) {
        Built b(world);
        ASSERT_NE(b.Node(), nullptr) << world;
        EXPECT_EQ(b.Build(b.Node()), 0) << world;
        EXPECT_EQ(b.Node()->getShell(), nullptr) << world;
    }
}

// normalIndex holds a huge value and a negative one while no normal node exists. The normal slots
// are expected to stay at most one per point (4) rather than grow toward the huge index.
TEST(Yv2IndexedFaceSet, HugeNormalIndexWithoutNormalNodeStaysCheap) {
    Built b(std::string("DEF F IndexedFaceSet { ") + kSquare +
            "coordIndex [0 1 2 -1] creaseAngle 1 normalIndex [2000000000 -5 1]}");
    ASSERT_EQ(b.Build(b.Node()), 1);
    YShell* shell = b.Node()->getShell();
    ASSERT_TRUE(shell->IsA(&YShellI::classType));
    auto* indexed = static_cast<YShellI*>(shell);
    EXPECT_LE(indexed->vertexNormals.count, 4);
    // There is one record for each index of the single triangle 0 1 2.
    ASSERT_EQ(indexed->vertexRecords.count, 3);
    EXPECT_EQ(indexed->vertexRecords[0].normal, 0);  // the coordinate index
    EXPECT_EQ(indexed->vertexRecords[1].normal, 1);
    EXPECT_EQ(indexed->vertexRecords[2].normal, 1);  // the list's own entry
}

// colorIndex [0 7 -1 1] runs over two colours, and texCoordIndex [9 0 0 0] over one texture point,
// so several attribute indices fall outside their lists.
TEST(Yv2IndexedFaceSet, AttributeIndicesOutsideTheirListsFallBack) {
    Built b(std::string("DEF F IndexedFaceSet { ") + kSquare +
            "coordIndex [0 1 2 3] colorIndex [0 7 -1 1] texCoordIndex [9 0 0 0]"
            " color Color { color [1 0 0, 0 1 0] } texCoord TextureCoordinate { point [0 0] } }");
    ASSERT_EQ(b.Build(b.Node()), 1);
    auto* shell = static_cast<YShellI*>(b.Node()->getShell());
    ASSERT_EQ(shell->vertexRecords.count, 4);
    // Vertex 1 has colour index 7 and vertex 2 has -1, both outside the two colours; they fall
    // back to their coordinate indices, 1 and 2. Vertex 0 keeps its 0 and vertex 3 its 1.
    const int colors[] = {0, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shell->vertexRecords[i].color, colors[i]) << i;
        // texCoordIndex 9 at vertex 0 falls back to coordinate index 0, and the other three
        // entries are 0 already, so every parameter is 0.
        EXPECT_EQ(shell->vertexRecords[i].parameter, 0) << i;
    }
    // Colour index 2 and 3 are beyond the two colours: the set draws uncoloured.
    EXPECT_EQ(shell->vertexColors.count, 0);
}

// Two quads side by side, face colours red and blue.
const char* kTwoQuads =
    "DEF F IndexedFaceSet { coord DEF C Coordinate { point [-2 -1 0, 0 -1 0, 0 1 0, -2 1 0, 2 -1 0, 2 1 0] }"
    " coordIndex [0 1 2 3 -1 1 4 5 2 -1] colorPerVertex FALSE color Color { color [1 0 0, 0 0 1] }"
    " colorIndex [%s] }";

// The colorIndex text is placed into the %s of kTwoQuads. snprintf truncates anything that would
// not fit the 512-byte buffer, so only short index lists are meant here.
std::string TwoQuads(const char* colorIndex) {
    char text[512];
    std::snprintf(text, sizeof text, kTwoQuads, colorIndex);
    return text;
}

// Face colours with colorPerVertex FALSE are drawn as one part shape per face. The parts are
// created by Draw, so it must run before partShapes is read.
TEST(Yv2IndexedFaceSet, FaceColoursBecomePartShapesLastColourFirst) {
    Built b("Shape { appearance Appearance { material Material { emissiveColor 0 0.5 0 } } geometry " +
            TwoQuads("0 1") + " }");
    Yv2IndexedFaceSet* node = b.Node();
    b.frame.Draw();
    ASSERT_EQ(node->partShapes.getNum(), 2);
    // Part 0 is expected to carry the second colour, blue, and part 1 the first, red; the test
    // name calls this order last colour first.
    const float want[2][3] = {{0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 2; ++i) {
        auto* shape = static_cast<YvShape*>(node->partShapes.get1Value(i));
        auto* appearance = static_cast<YvAppearance*>(shape->appearance.getValue());
        auto* material = static_cast<Yv2Material*>(appearance->material.getValue());
        EXPECT_EQ(material->diffuseColor.red, want[i][0]) << i;
        EXPECT_EQ(material->diffuseColor.blue, want[i][2]) << i;
        // Each part's material takes the Shape's material and changes only its diffuse colour, so
        // the emissive green of 0.5 must survive.
        EXPECT_EQ(material->emissiveColor.green, 0.5f) << "the template's colour stays";
        auto* set = static_cast<Yv2IndexedFaceSet*>(shape->geometry.getValue());
        // Each part is its own IndexedFaceSet holding one quad: four indices and a -1, five
        // entries.
        EXPECT_EQ(set->coordIndex.getNum(), 5) << i;
    }
}

// colorIndex "0 5" points past the two colours for the second face. Part 0, which holds the last
// face in the order shown above, is expected to come out white.
TEST(Yv2IndexedFaceSet, AColourIndexOutsideTheListGivesWhite) {
    Built b("Shape { geometry " + TwoQuads("0 5") + " }");
    b.frame.Draw();
    Yv2IndexedFaceSet* node = b.Node();
    ASSERT_EQ(node->partShapes.getNum(), 2);
    auto* shape = static_cast<YvShape*>(node->partShapes.get1Value(0));
    auto* material = static_cast<Yv2Material*>(static_cast<YvAppearance*>(shape->appearance.getValue())->material.getValue());
    // The shape has no appearance: its colours are drawn unlit, as emissive ones.
    EXPECT_EQ(material->emissiveColor.red, 1);
    EXPECT_EQ(material->emissiveColor.green, 1);
    EXPECT_EQ(material->emissiveColor.blue, 1);
    // Diffuse stays 0, so only the emissive white shows.
    EXPECT_EQ(material->diffuseColor.red, 0);
}

// F is drawn by two Shapes, FIRST and then OTHER through USE. The part shapes are expected to take
// the appearance of whichever Shape drew last.
TEST(Yv2IndexedFaceSet, PartShapesFollowTheAppearanceOfEachUse) {
    Built b("DEF FIRST Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 1 0 } }"
            " geometry " + TwoQuads("0 1") + " }"
            "DEF OTHER Shape { appearance Appearance { texture PixelTexture {} } geometry USE F }");
    Yv2IndexedFaceSet* node = b.Node();
    b.frame.Draw();
    ASSERT_EQ(node->partShapes.getNum(), 2);
    auto textureOf = [&](int i) {
        auto* shape = static_cast<YvShape*>(node->partShapes.get1Value(i));
        return static_cast<YvAppearance*>(shape->appearance.getValue())->texture.getValue();
    };
    // The last use drew with the PixelTexture appearance.
    EXPECT_NE(textureOf(0), nullptr);
    // Drawing only FIRST switches the parts back to its material-only appearance, which has no
    // texture.
    b.frame.Draw(b.frame.scene->findNode(YvAtom("FIRST")));
    EXPECT_EQ(textureOf(0), nullptr);
}

// kBlack is what the tests below expect where the quad is not drawn.
const std::vector<int> kBlack{0, 0, 0};

// Setting new points on the Coordinate must keep the same shell and change it in place, and the
// next Draw must show the quad where it moved.
TEST(Yv2IndexedFaceSet, PixelsFollowTheCoordinateInPlace) {
    Built b("Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
            " geometry DEF F IndexedFaceSet { coord DEF C Coordinate { point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] }"
            " coordIndex [0 1 2 3] } }");
    Yv2IndexedFaceSet* node = b.Node();
    b.frame.Draw();
    // The quad spans -1 to 1 around the origin, so the centre pixel shows its emissive red at full
    // strength.
    EXPECT_EQ(b.frame.Centre(), (std::vector<int>{255, 0, 0}));
    YShell* before = node->getShell();
    auto* c = static_cast<YvCoordinate*>(b.frame.scene->findNode(YvAtom("C")));
    // Each x is shifted by 3, so the quad now spans x 2 to 4 and leaves the centre.
    const Point3 moved[] = {{2, -1, 0}, {4, -1, 0}, {4, 1, 0}, {2, 1, 0}};
    c->point.setValues(4, moved);
    EXPECT_EQ(node->getShell(), before) << "the same shell";
    b.frame.Draw();
    EXPECT_EQ(b.frame.Centre(), kBlack);
    // A pixel four past three quarters of the width, on the middle row, is expected to fall inside
    // the moved quad.
    EXPECT_EQ(b.frame.Pixel(b.frame.width * 3 / 4 + 4, b.frame.height / 2), (std::vector<int>{255, 0, 0}));

    // A shorter list than the faces use is never drawn through: the shell is
    // rebuilt from what is left (nothing here).
    const Point3 two[] = {{0, 0, 0}, {1, 0, 0}};
    // Only two points are left for a face that uses indices 0 to 3.
    c->point.setValues(2, two);
    b.frame.Draw();
    EXPECT_EQ(b.frame.Pixel(b.frame.width * 3 / 4 + 4, b.frame.height / 2), kBlack);
}

// The Color list starts with one colour per point, 4 for 4. Cutting it to one keeps the same shell
// but clears its vertex colours, the same rule the build applies when there are too few.
TEST(Yv2IndexedFaceSet, FewerPerVertexColoursDropTheColours) {
    Built b(std::string("DEF F IndexedFaceSet { ") + kSquare +
            "coordIndex [0 1 2 3] creaseAngle 3.14 color DEF K Color { color [1 0 0, 1 0 0, 1 0 0, 1 0 0] } }");
    ASSERT_EQ(b.Build(b.Node()), 1);
    YShell* shell = b.Node()->getShell();
    EXPECT_EQ(shell->vertexColors.count, 4);
    auto* k = static_cast<YvColor*>(b.frame.scene->findNode(YvAtom("K")));
    const Point3 one[] = {{0, 1, 0}};
    k->color.setValues(1, one);
    EXPECT_EQ(b.Node()->getShell(), shell);
    EXPECT_EQ(shell->vertexColors.count, 0);
}

// Unlike the point and colour edits above, a change to solid drops the shell, so the next build
// starts fresh.
TEST(Yv2IndexedFaceSet, OtherFieldChangesRebuild) {
    Built b(std::string("DEF F IndexedFaceSet { ") + kSquare + "coordIndex [0 1 2 3] }");
    ASSERT_EQ(b.Build(b.Node()), 1);
    b.Node()->solid.setValue(false);
    EXPECT_EQ(b.Node()->getShell(), nullptr);
}

}  // namespace
