// AsciiText: line layout, the face a FontStyle family names, the extruded
// solid with its caps, and the INVERT plate with the letters cut out.
#include "nodes/geometry/YvAsciiText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/YShell.h"
#include "support/WorldFrame.h"
#include "vrml/YTraversal.h"

namespace {

// An AsciiText named T in a VRML 1.0 world, built with the frame's browser.
struct AsciiText {
    explicit AsciiText(const std::string& body, const std::string& before = "") {
        frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { " + before + " DEF T AsciiText { " + body + " } }");
        node = frame.scene ? static_cast<YvAsciiText*>(frame.scene->findNode(YvAtom("T"))) : nullptr;
    }
    // Built as the render walk builds it, with the FontStyle before it in effect.
    YShell* Build() {
        if (!node) return nullptr;
        frame.Draw();
        return node->getShell();
    }
    WorldFrame frame{64};
    YvAsciiText* node = nullptr;
};

Box3 BoxOf(YShell& shell) {
    Box3 b;
    shell.ComputeBoundingBox(b);
    return b;
}

// Faces whose vertices all lie at z, and faces that span in z.
struct FaceCounts {
    int at0 = 0, at1 = 0, spanning = 0;
};
FaceCounts CountFaces(const YShell& shell) {
    FaceCounts c;
    const IntArray& f = shell.faces;
    for (int i = 0; i < f.count;) {
        const int n = std::abs(f[i]);
        bool all0 = true, all1 = true;
        for (int k = 1; k <= n; ++k) {
            const float z = shell.vertices[f[i + k]].z;
            all0 = all0 && std::fabs(z) < 1e-5f;
            all1 = all1 && std::fabs(z - 1) < 1e-5f;
        }
        if (all0) ++c.at0;
        else if (all1) ++c.at1;
        else ++c.spanning;
        i += n + 1;
    }
    return c;
}

}  // namespace

TEST(AsciiText, SecondStringLiesBelowTheFirst) {
    AsciiText one("string \"Ag\"");
    AsciiText two("string [\"Ag\", \"Ag\"]");
    ASSERT_NE(one.node, nullptr);
    ASSERT_EQ(one.node->extrusion.getNum(), 1) << "one extrusion vector by default";
    EXPECT_EQ(one.node->extrusion.getValues()[0], Point3(0, 0, 0));
    YShell* a = one.Build();
    YShell* b = two.Build();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vertices.count, 2 * a->vertices.count);
    const Box3 boxA = BoxOf(*a), boxB = BoxOf(*b);
    EXPECT_NEAR(boxB.max.y, boxA.max.y, 1e-4);
    EXPECT_LT(boxB.min.y, boxA.min.y - 0.5f * (boxA.max.y - boxA.min.y));
    // Flat text lies in z = 0.
    EXPECT_NEAR(boxA.min.z, 0, 1e-6);
    EXPECT_NEAR(boxA.max.z, 0, 1e-6);
}

TEST(AsciiText, FamilyNamesTheFace) {
    auto build = [](const char* family, float* height) {
        AsciiText t("string \"Rag\"", std::string("FontStyle { family ") + family + " }");
        YShell* s = t.Build();
        *height = s ? BoxOf(*s).max.x : -1;
        return s ? s->vertices.count : -1;
    };
    float serifW = 0, timesW = 0, sansW = 0, arialW = 0;
    const int serif = build("SERIF", &serifW);
    const int times = build("\"Times New Roman\"", &timesW);
    const int sans = build("SANS", &sansW);
    const int arial = build("\"Arial\"", &arialW);
    EXPECT_GT(serif, 0);
    EXPECT_EQ(serif, times);
    EXPECT_FLOAT_EQ(serifW, timesW);
    EXPECT_EQ(sans, arial);
    EXPECT_FLOAT_EQ(sansW, arialW);
    EXPECT_NE(serif, sans);
    EXPECT_EQ(YvAsciiText::FaceForFamily("TYPEWRITER"), "Courier New");
    EXPECT_EQ(YvAsciiText::FaceForFamily("DejaVu Sans"), "DejaVu Sans");
}

// The sweep along the first two extrusion vectors and its caps.
TEST(AsciiText, ExtrusionMakesSolidLetters) {
    struct Case {
        const char* name;
        const char* fields;
        bool sides, bottom, top;
    };
    const Case cases[] = {
        {"one vector stays flat", "extrusion [0 0 1]", false, true, false},
        {"default parts close the solid", "extrusion [0 0 0, 0 0 1]", true, true, true},
        {"SIDES alone is open", "extrusion [0 0 0, 0 0 1] parts SIDES", true, false, false},
        {"TOP caps the end", "extrusion [0 0 0, 0 0 1] parts TOP", true, false, true},
        {"a third vector is not used", "extrusion [0 0 0, 0 0 1, 0 0 5]", true, true, true},
    };
    for (const Case& c : cases) {
        AsciiText t(std::string("string \"O\" ") + c.fields);
        YShell* s = t.Build();
        ASSERT_NE(s, nullptr) << c.name;
        const FaceCounts f = CountFaces(*s);
        EXPECT_EQ(f.spanning > 0, c.sides) << c.name;
        EXPECT_EQ(f.at0 > 0, c.bottom) << c.name;
        EXPECT_EQ(f.at1 > 0, c.top) << c.name;
        EXPECT_LE(BoxOf(*s).max.z, 1.0f + 1e-5f) << c.name;
    }
}

TEST(AsciiText, NoBrowserNoShell) {
    AsciiText t("string \"A\"");
    ASSERT_NE(t.node, nullptr);
    YTraversal plain;
    EXPECT_EQ(t.node->BuildShell(plain), 0);
    EXPECT_EQ(t.node->getShell(), nullptr);
}

// INVERT with two vectors: a plate in the text's colour with the letter cut
// out; through a point inside the glyph the clear colour shows.
TEST(AsciiText, InvertCutsTheLettersOutOfAPlate) {
    const std::string font = "FontStyle { size 4 } ";
    AsciiText flat("string \"I\"", font);
    YShell* glyph = flat.Build();
    ASSERT_NE(glyph, nullptr);
    const Box3 box = BoxOf(*glyph);
    // The middle of the largest triangle lies inside the glyph.
    Point3 inside(0, 0, 0);
    double largest = -1;
    const IntArray& f = glyph->faces;
    for (int i = 0; i < f.count;) {
        const int n = std::abs(f[i]);
        if (n == 3) {
            const Point3 a = glyph->vertices[f[i + 1]], b = glyph->vertices[f[i + 2]], c = glyph->vertices[f[i + 3]];
            const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
            if (area > largest) largest = area, inside = (a + b + c) * (1.0f / 3);
        }
        i += n + 1;
    }
    ASSERT_GT(largest, 0);

    char move[96];
    std::snprintf(move, sizeof move, "Translation { translation %g %g 0 } ", -inside.x, -inside.y);
    AsciiText plate("string \"I\" parts (ALL | INVERT) extrusion [0 0 0, 0 0 1]",
                    std::string("Material { emissiveColor 1 1 1 diffuseColor 0 0 0 } ") + move + font);
    ASSERT_NE(plate.node, nullptr) << move;
    ASSERT_NE(plate.Build(), nullptr);
    const std::vector<int> black{0, 0, 0};
    EXPECT_EQ(plate.frame.Centre(), black);
    // Above the glyph on the plate, between the glyph box and the plate's edge,
    // at z = 1, 9 units from the eye.
    const float plateY = box.max.y + 0.25f * (box.max.y - box.min.y) - inside.y;
    const int row = 32 - int(std::lround(plateY / (9 * 0.41421356f) * 32));
    ASSERT_GE(row, 0);
    EXPECT_NE(plate.frame.Pixel(32, row), black) << row;
}
