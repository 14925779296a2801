// Text: the style a FontStyle gives, line layout measured against the font's own
// line height and advances, texture-font quads and their atlas cells, the shell
// treatments (extrude, invert, outline), and drawing from both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "platform/GlyphOutline.h"
#include "support/CapturingReporter.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/Yv2Text.h"

namespace {

// The font a Text asks for, measured the way the layout measures it: one glyph
// unit is size x 0.0133 of the font's device units at a cell height of 75.
struct Metrics {
    // Taking size 2 as an example, unit is 2 × 0.133 × 0.1 = 0.0266 per device unit. line stays 0
    // when the font or its metrics cannot be had; the layout test catches this by asserting a line
    // height over 0.9.
    Metrics(const char* face, float size) : unit(size * 0.133f * 0.1f) {
        platform::FontRequest request;
        request.faceName = face;
        request.height = 75;
        font = platform::FontContext::Create(request);
        platform::TextMetrics tm;
        if (font && font->GetTextMetrics(tm)) line = float(tm.height) * unit;
    }
    // The outline call is made with no buffer (0 and null), so only metrics are read, and the
    // horizontal cell increment is scaled to glyph units.
    float Advance(uint32_t c) const {
        platform::GlyphMetrics m;
        font->GetGlyphOutline(c, m, 0, nullptr);
        return float(m.cellIncX) * unit;
    }
    // The glyph's black box at the pen (0, 0).
    Box3 Glyph(uint32_t c) const {
        platform::GlyphMetrics m;
        font->GetGlyphOutline(c, m, 0, nullptr);
        Box3 b;
        // originY is the top of the black box, so the box runs down blackBoxY from it. The casts
        // keep the subtraction signed when the box reaches below the baseline.
        b.min = Point3(float(m.originX) * unit, float(m.originY - int32_t(m.blackBoxY)) * unit, 0);
        b.max = Point3(float(m.originX + int32_t(m.blackBoxX)) * unit, float(m.originY) * unit, 0);
        return b;
    }
    std::unique_ptr<platform::FontContext> font;
    float unit;
    float line = 0;
};

// The material is pure emissive red over black diffuse, so drawn glyphs show as red pixels, which
// the both-sides test counts.
struct Text {
    explicit Text(const std::string& fields) {
        frame.Read(("Shape { appearance Appearance { material Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } } "
                    "geometry DEF T Text { " + fields + " } }")
                       .c_str());
        node = static_cast<Yv2Text*>(frame.scene->findNode(YvAtom("T")));
    }
    // Build builds without drawing and returns the node's shell, or null when nothing was built.
    YShell* Build() {
        YYvglRenderTraversal t;
        frame.Setup(t);
        node->BuildShell(t);
        return node->getShell();
    }
    WorldFrame frame{64};
    Yv2Text* node = nullptr;
};

Box3 BoxOf(YShell& shell) {
    Box3 b;
    shell.ComputeBoundingBox(b);
    return b;
}

// Twice the area of the shell's triangles, projected on z = 0.
double TriangleArea(const YShell& shell) {
    double sum = 0;
    const IntArray& f = shell.faces;
    for (int i = 0; i < f.count;) {
        // A count can be negative, so its magnitude decides how many indices follow; only faces of
        // three vertices add area.
        const int n = std::abs(f[i]);
        if (n == 3) {
            const Point3& a = shell.vertices[f[i + 1]];
            const Point3& b = shell.vertices[f[i + 2]];
            const Point3& c = shell.vertices[f[i + 3]];
            sum += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
        }
        // Skip the count and its n indices to reach the next face.
        i += n + 1;
    }
    return sum;
}

TEST(Yv2Text, StyleFromTheFontStyle) {
    // The cases show that the face is Arial without a FontStyle and Times New Roman with an empty
    // one. SANS maps to Arial, and TYPEWRITER, first in the list, to Courier New. Face names are
    // cut to 31 bytes. Lower-case "bold" and "symbol" are not recognised. BEGIN, FIRST and LEFT
    // justify as -1, MIDDLE as 0 and END as 1; SYMBOL, DEFAULT and OEM give charSets 2, 1 and 255.
    // leftToRight FALSE flips horizontal to -1, and topToBottom FALSE sets vertical to 1.
    struct Case {
        const char* fontStyle;  // empty: no style node
        std::string face;
        bool bold, italic, extrude;
        int charSet, justify;
        float horizontal, vertical;
    } const cases[] = {
        {"", "Arial", false, false, false, 0, -1, 1, -1},
        {"FontStyle {}", "Times New Roman", false, false, false, 0, -1, 1, -1},
        {"FontStyle { family \"SANS\" style \"BOLDITALIC\" }", "Arial", true, true, false, 0, -1, 1, -1},
        {"FontStyle { family [\"TYPEWRITER\" \"SANS\"] style \"bold EXTRUDE\" }", "Courier New", false, false, true, 0,
         -1, 1, -1},
        {"FontStyle { family \"A Face Name Longer Than Thirty-One Bytes\" }", "A Face Name Longer Than Thirty-", false,
         false, false, 0, -1, 1, -1},
        {"FontStyle { language \"SYMBOL\" justify [\"BEGIN\" \"MIDDLE\"] }", "Times New Roman", false, false, false, 2,
         -1, 1, -1},
        {"FontStyle { language \"symbol\" justify \"MIDDLE\" }", "Times New Roman", false, false, false, 0, 0, 1, -1},
        {"FontStyle { language \"OEM\" justify \"END\" leftToRight FALSE }", "Times New Roman", false, false, false,
         255, 1, -1, -1},
        {"FontStyle { language \"DEFAULT\" justify \"FIRST\" topToBottom FALSE }", "Times New Roman", false, false,
         false, 1, -1, 1, 1},
        {"FontStyle { justify \"LEFT\" }", "Times New Roman", false, false, false, 0, -1, 1, -1},
    };
    for (const Case& c : cases) {
        // An empty fontStyle string leaves the field out, so the node keeps its default.
        Text text(std::string("string \"x\" ") + (*c.fontStyle ? std::string("fontStyle ") + c.fontStyle : ""));
        const YvTextStyle s = Yv2Text::ReadStyle(text.node->fontStyle.getValue());
        EXPECT_EQ(s.face, c.face) << c.fontStyle;
        EXPECT_EQ(s.bold, c.bold) << c.fontStyle;
        EXPECT_EQ(s.italic, c.italic) << c.fontStyle;
        EXPECT_EQ(s.extrude, c.extrude) << c.fontStyle;
        EXPECT_EQ(s.charSet, c.charSet) << c.fontStyle;
        EXPECT_EQ(s.justify, c.justify) << c.fontStyle;
        EXPECT_EQ(s.horizontal, c.horizontal) << c.fontStyle;
        EXPECT_EQ(s.vertical, c.vertical) << c.fontStyle;
        EXPECT_FALSE(s.textureFont) << c.fontStyle;
    }
    // A node that is not a FontStyle, here another Text, is read as no style at all and gives
    // Arial.
    YvRef<YvNode> notAStyle(new Yv2Text());
    EXPECT_EQ(Yv2Text::ReadStyle(notAStyle.get()).face, "Arial");
}

TEST(Yv2Text, TextureFontNumbers) {
    // After the family word, up to seven numbers are read in order: first, last, columns, rows,
    // advance, extra spacing and slant, with defaults 0 255 16 16 0.8 0 0. Columns or rows that
    // are not positive keep 16, so -4 becomes 16 while 7 is kept. Reading stops at the first text
    // that is not a number, and every later field keeps its default.
    struct Case {
        const char* numbers;
        int first, last, columns, rows;
        float advance, extra, slant;
    } const cases[] = {
        {"", 0, 255, 16, 16, 0.8f, 0, 0},
        {" 32 127 16 6 0.5 0 0", 32, 127, 16, 6, 0.5f, 0, 0},
        {" 1 2 3", 1, 2, 3, 16, 0.8f, 0, 0},
        {" 5.5 9", 5, 255, 16, 16, 0.8f, 0, 0},  // the reading stops at ".5"
        {" 0 0 0 0", 0, 0, 16, 16, 0.8f, 0, 0},  // an empty atlas keeps 16 x 16
        {" 0 255 -4 7 2 1 0.25", 0, 255, 16, 7, 2, 1, 0.25f},
        {" 0 255 16 16 0,5", 0, 255, 16, 16, 0, 0, 0},  // a decimal comma ends the reading
    };
    for (const Case& c : cases) {
        const YvTextureFont f = Yv2Text::ReadTextureFont(c.numbers);
        EXPECT_EQ(f.first, c.first) << c.numbers;
        EXPECT_EQ(f.last, c.last) << c.numbers;
        EXPECT_EQ(f.columns, c.columns) << c.numbers;
        EXPECT_EQ(f.rows, c.rows) << c.numbers;
        EXPECT_FLOAT_EQ(f.advance, c.advance) << c.numbers;
        EXPECT_FLOAT_EQ(f.extraSpacing, c.extra) << c.numbers;
        EXPECT_FLOAT_EQ(f.slant, c.slant) << c.numbers;
    }
}

// The layout of glyph outlines: lines by the font's height, glyphs by their
// advances, justification, length, maxExtent and the two directions, all seen
// in the box of the text of "H" glyphs.
TEST(Yv2Text, OutlineLayoutFollowsTheFontMetrics) {
    // Measuring the same font the layout uses lets each expected box be written in glyph units.
    const Metrics sans("Arial", 1);
    ASSERT_TRUE(sans.font);
    const Box3 g = sans.Glyph('H');
    const float a = sans.Advance('H'), L = sans.line;
    ASSERT_GT(a, 0);
    ASSERT_GT(L, 0.9f);
    struct Case {
        const char* name;
        std::string fields;
        float x0, x1, y0, y1;
    } const cases[] = {
        {"two strings, the second a line below", "string [\"H\" \"H\"]", g.min.x, g.max.x, g.min.y - L, g.max.y},
        {"MIDDLE centres the line", "string \"HH\" fontStyle FontStyle { family \"SANS\" justify \"MIDDLE\" }",
         g.min.x - a, g.max.x, g.min.y, g.max.y},
        {"END ends the line at 0", "string \"HH\" fontStyle FontStyle { family \"SANS\" justify \"END\" }",
         g.min.x - 2 * a, g.max.x - a, g.min.y, g.max.y},
        {"only the first justify counts",
         "string \"HH\" fontStyle FontStyle { family \"SANS\" justify [\"BEGIN\" \"MIDDLE\"] }", g.min.x, a + g.max.x,
         g.min.y, g.max.y},
        {"length stretches about the line start", "string \"H\" length 2", g.min.x * 2 / a, g.max.x * 2 / a, g.min.y,
         g.max.y},
        {"length 0 leaves the line", "string \"H\" length 0", g.min.x, g.max.x, g.min.y, g.max.y},
        {"a string without a length entry is not stretched", "string [\"H\" \"HH\"] length 0.1",
         std::min(g.min.x, g.min.x * 0.1f / a), a + g.max.x, g.min.y - L, g.max.y},
        {"maxExtent shrinks the widest line to it", "string \"HHHH\" maxExtent " + std::to_string(a), g.min.x / 4,
         (3 * a + g.max.x) / 4, g.min.y, g.max.y},
        {"a larger maxExtent changes nothing", "string \"HHHH\" maxExtent " + std::to_string(20 * a), g.min.x,
         3 * a + g.max.x, g.min.y, g.max.y},
        {"right to left", "string \"HH\" fontStyle FontStyle { family \"SANS\" leftToRight FALSE }", g.min.x - a,
         g.max.x, g.min.y, g.max.y},
        {"bottom to top", "string [\"H\" \"H\"] fontStyle FontStyle { family \"SANS\" topToBottom FALSE }", g.min.x,
         g.max.x, g.min.y, g.max.y + L},
        {"size and spacing", "string [\"H\" \"H\"] fontStyle FontStyle { family \"SANS\" size 2 spacing 2 }",
         2 * g.min.x, 2 * g.max.x, 2 * g.min.y - 4 * L, 2 * g.max.y},
    };
    for (const Case& c : cases) {
        Text text(c.fields);
        YShell* shell = text.Build();
        ASSERT_NE(shell, nullptr) << c.name;
        const Box3 b = BoxOf(*shell);
        const float tolerance = 0.05f;  // the font's metrics are whole device units
        EXPECT_NEAR(b.min.x, c.x0, tolerance) << c.name;
        EXPECT_NEAR(b.max.x, c.x1, tolerance) << c.name;
        EXPECT_NEAR(b.min.y, c.y0, tolerance) << c.name;
        EXPECT_NEAR(b.max.y, c.y1, tolerance) << c.name;
        // Flat text lies entirely in z = 0.
        EXPECT_EQ(b.min.z, 0) << c.name;
        EXPECT_EQ(b.max.z, 0) << c.name;
    }
}

TEST(Yv2Text, ShellTreatments) {
    Text plain("string \"H\"");
    YShell* flat = plain.Build();
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(flat->props & YShell::kFaceted) << "two-sided mark";
    EXPECT_TRUE(flat->props & YShell::kPlanar);
    EXPECT_FALSE(plain.node->solid);
    EXPECT_FALSE(plain.node->isClosed());
    // Triangulated faces come four entries apart, a count of 3 and three indices, so every fourth
    // entry must be 3.
    for (int i = 0; i < flat->faces.count; i += 4) ASSERT_EQ(flat->faces[i], 3) << "triangulated";
    const Box3 box = BoxOf(*flat);
    const double glyphArea = TriangleArea(*flat);
    EXPECT_GT(glyphArea, 0);
    // Texture coordinates: the box over its smaller side, per string.
    ASSERT_EQ(flat->vertexParameters.count, flat->vertices.count);
    // For a box 0.6 wide and 0.7 tall, m is 0.6, so u runs from 0 to 1 and v from 0 to 0.7/0.6.
    const float m = std::min(box.max.x - box.min.x, box.max.y - box.min.y);
    for (int i = 0; i < flat->vertices.count; ++i) {
        EXPECT_FLOAT_EQ(flat->vertexParameters[i].x, (flat->vertices[i].x - box.min.x) / m);
        EXPECT_FLOAT_EQ(flat->vertexParameters[i].y, (flat->vertices[i].y - box.min.y) / m);
    }

    // The sweep is expected to run from z 0 to z 1, and walls plus caps give more than 12 faces.
    Text extruded("string \"H\" fontStyle FontStyle { style \"BOLD ITALIC EXTRUDE\" }");
    YShell* swept = extruded.Build();
    ASSERT_NE(swept, nullptr);
    const Box3 sweptBox = BoxOf(*swept);
    EXPECT_EQ(sweptBox.min.z, 0);
    EXPECT_EQ(sweptBox.max.z, 1);
    EXPECT_FALSE(swept->props & YShell::kFaceted) << "the swept shell is not marked two-sided";
    EXPECT_GT(swept->GetFaceCount(), 12) << "walls and caps";

    // The plate twice the text's extent, the letter cut out of it.
    Text inverted("string \"H\" fontStyle FontStyle { style \"INVERT\" family \"SANS\" }");
    YShell* plate = inverted.Build();
    ASSERT_NE(plate, nullptr);
    const Box3 plateBox = BoxOf(*plate);
    // The plate is centred on the flat text's box, with c its centre and d its full sides. Its
    // edges at c ± d make each side twice the text's, so its area is 4·d.x·d.y minus the letter,
    // within 0.1% of the glyph area.
    const Point3 c = (box.min + box.max) * 0.5f, d = box.max - box.min;
    EXPECT_NEAR(plateBox.min.x, c.x - d.x, 1e-5);
    EXPECT_NEAR(plateBox.max.y, c.y + d.y, 1e-5);
    EXPECT_NEAR(TriangleArea(*plate), 4.0 * d.x * d.y - glyphArea, 1e-3 * glyphArea);

    // Outlines: closed polylines, one per contour, never triangulated.
    Text outlined("string \"H\" fontStyle FontStyle { style \"OUTLINE\" family \"SANS\" }");
    YShell* lines = outlined.Build();
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->IsA(&YPolyline::classType));
    int contours = 0;
    // Positive counts start contours, and each must begin and end on the same point. Arial's H has
    // one contour.
    for (int i = 0; i < lines->faces.count;) {
        const int n = lines->faces[i];
        if (n > 0) {
            ++contours;
            EXPECT_EQ(lines->vertices[lines->faces[i + 1]], lines->vertices[lines->faces[i + n]]) << "closed";
        }
        i += std::abs(n) + 1;
    }
    EXPECT_EQ(contours, 1);

    // OUTLINE with EXTRUDE still gives polylines, swept up to z 1.
    Text outlinedSwept("string \"H\" fontStyle FontStyle { style \"OUTLINE EXTRUDE\" }");
    YShell* wire = outlinedSwept.Build();
    ASSERT_NE(wire, nullptr);
    EXPECT_TRUE(wire->IsA(&YPolyline::classType));
    EXPECT_EQ(BoxOf(*wire).max.z, 1);
}

TEST(Yv2Text, ZeroSizeTextGetsFiniteTextureCoordinates) {
    // size 0 scales the glyphs to nothing, and the texture scale must still give finite numbers
    // rather than infinity or NaN.
    Text text("string \"H\" fontStyle FontStyle { size 0 }");
    YShell* shell = text.Build();
    ASSERT_NE(shell, nullptr);
    ASSERT_GT(shell->vertexParameters.count, 0);
    for (const Point3& p : shell->vertexParameters) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "the box's smaller side is 0";
    }
}

TEST(Yv2Text, TextureFontQuads) {
    struct Case {
        const char* name;
        std::string fields;
        int quads;
        int quad;            // the quad checked
        Point3 v0, v2;       // its first and third corner
        float cu, cv;        // its cell's lower-left texture coordinate
        float cw, ch;        // the cell's size
    } const cases[] = {
        {"codes 32 to 127 in a 16 x 6 atlas",
         "string \"\tA\xC2\x80\" fontStyle FontStyle { family \"TEXTURE 32 127 16 6 0.5 0 0\" }", 1, 0, {0.5f, 0, 0},
         {1, 1, 0}, 1.0f / 16, 0.5f, 1.0f / 16 - 0.001956947f, 1.0f / 6 - 0.001956947f},
        {"the default atlas: code 200 in column 8, row 12",
         "string \"\xC3\x88\" fontStyle FontStyle { family \"TEXTURE\" }", 1, 0, {0, 0, 0}, {0.8f, 1, 0}, 0.5f,
         1 - 13.0f / 16, 1.0f / 16 - 0.001956947f, 1.0f / 16 - 0.001956947f},
        {"an empty atlas keeps 16 x 16",
         "string \"A\" fontStyle FontStyle { family \"TEXTURE 0 255 0 -3\" }", 1, 0, {0, 0, 0}, {0.8f, 1, 0},
         1.0f / 16, 1 - 5.0f / 16, 1.0f / 16 - 0.001956947f, 1.0f / 16 - 0.001956947f},
        {"TEXTURE 0 0 0 0 holds only code 0", "string \"AB\" fontStyle FontStyle { family \"TEXTURE 0 0 0 0\" }", 0,
         0, {}, {}, 0, 0, 0, 0},
        {"italic slant, extra spacing and size",
         "string \"AB\" fontStyle FontStyle { size 2 style \"ITALIC\" family \"TEXTURE 0 255 16 16 1 0.5 0.25\" }", 2,
         1, {3, 0, 0}, {3 + 2 + 1.3f, 2, 0}, 2.0f / 16, 1 - 5.0f / 16, 1.0f / 16 - 0.001956947f,
         1.0f / 16 - 0.001956947f},
        {"lines by size and spacing, middle justified",
         "string [\"A\" \"AA\"] fontStyle FontStyle { spacing 2 justify \"MIDDLE\" family \"TEXTURE\" }", 3, 1,
         {-0.8f, -2, 0}, {0, -1, 0}, 1.0f / 16, 1 - 5.0f / 16, 1.0f / 16 - 0.001956947f, 1.0f / 16 - 0.001956947f},
    };
    for (const Case& c : cases) {
        Text text(c.fields);
        YShell* shell = text.Build();
        ASSERT_NE(shell, nullptr) << c.name;
        // Each quad takes five entries: a count of 4 and four indices.
        ASSERT_EQ(shell->faces.count, 5 * c.quads) << c.name;
        EXPECT_TRUE(shell->props & YShell::kPlanar) << c.name;
        if (c.quads == 0) continue;
        // f[1] and f[3] are the first and third corners.
        const int* f = &shell->faces[5 * c.quad];
        ASSERT_EQ(f[0], 4) << c.name;
        const Point3& v0 = shell->vertices[f[1]];
        const Point3& v2 = shell->vertices[f[3]];
        EXPECT_NEAR(v0.x, c.v0.x, 1e-5) << c.name;
        EXPECT_NEAR(v0.y, c.v0.y, 1e-5) << c.name;
        EXPECT_NEAR(v2.x, c.v2.x, 1e-5) << c.name;
        EXPECT_NEAR(v2.y, c.v2.y, 1e-5) << c.name;
        const Point3& t0 = shell->vertexParameters[f[1]];
        const Point3& t2 = shell->vertexParameters[f[3]];
        EXPECT_NEAR(t0.x, c.cu, 1e-6) << c.name;
        EXPECT_NEAR(t0.y, c.cv, 1e-6) << c.name;
        EXPECT_NEAR(t2.x - t0.x, c.cw, 1e-6) << c.name;
        EXPECT_NEAR(t2.y - t0.y, c.ch, 1e-6) << c.name;
    }
}

// A Text lays out at most 64 KiB of its strings, cut at a character's start,
// and says so.
TEST(Yv2Text, MoreThan64KiBOfStringsIsCutWithAMessage) {
    constexpr size_t kLimit = size_t(1) << 16;
    testsupport::CapturingReporter reporter;
    // The two bytes of the last character pass the limit by one; the string after
    // it is left out too.
    Text text("string [\"" + std::string(kLimit - 1, 'A') + "\xC3\x88\" \"B\"] fontStyle FontStyle { family "
              "\"TEXTURE\" }");
    YShell* shell = text.Build();
    ASSERT_NE(shell, nullptr);
    // 65535 A bytes plus the two-byte character would end one byte past 65536, so the cut falls
    // before that character. Only the As become quads, and the string "B" after it is left out.
    EXPECT_EQ(shell->faces.count, 5 * int(kLimit - 1));
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_NE(reporter.warnings[0].find("only the first 65536 bytes"), std::string::npos) << reporter.warnings[0];
}

TEST(Yv2Text, NothingIsBuiltWithoutStringsOrWithoutAView) {
    // An empty field list has no strings, so there is nothing to build.
    Text empty("");
    EXPECT_EQ(empty.Build(), nullptr);

    Text text("string \"H\"");
    // A custom walk clears the browser before traversing, so drawing through it must leave no
    // shell behind.
    text.frame.Draw([&text](YYvglRenderTraversal& t) {
        t.browser = nullptr;  // a walk not started by a view
        return text.frame.scene->Traverse(&t);
    });
    EXPECT_EQ(text.node->getShell(), nullptr);
    YYvglRenderTraversal t;
    text.frame.Setup(t);
    t.browser = nullptr;
    EXPECT_EQ(text.node->BuildShell(t), 0);
    // A normal build afterwards still works, and set1Value on the string then drops the shell.
    EXPECT_NE(text.Build(), nullptr);
    text.node->string.set1Value(0, "HH");
    EXPECT_EQ(text.node->getShell(), nullptr) << "a field change drops the shell";
}

// Text is drawn with culling off, so it shows from behind too, and the pick
// sees it from both sides but never collides with it.
TEST(Yv2Text, DrawnAndPickedFromBothSides) {
    Text text("string \"H\" fontStyle FontStyle { size 4 justify \"MIDDLE\" }");
    // Pixels count as red when they show strongly red with little green, which matches the
    // emissive red material.
    auto redPixels = [&text] {
        int n = 0;
        for (int y = 0; y < text.frame.height; ++y)
            for (int x = 0; x < text.frame.width; ++x) {
                const std::vector<int> p = text.frame.Pixel(x, y);
                if (p.size() == 3 && p[0] > 200 && p[1] < 50) ++n;
            }
        return n;
    };
    text.frame.Draw();
    // The test is skipped when no offscreen device could be opened, since the pixel counts would
    // mean nothing.
    if (!text.frame.rig.opened) GTEST_SKIP() << "no offscreen device";
    const int front = redPixels();
    EXPECT_GT(front, 20);
    // The eye moves behind the text plane, and at least half of the front's red pixel count must
    // still show.
    text.frame.camera.eye = {0, 0, -10};
    text.frame.Draw();
    EXPECT_GT(redPixels(), front / 2) << "the back shows the mirrored letter";

    for (int mode : {0, 2}) {
        YRaySelectTraversal pick;
        pick.InitElements();
        pick.mode = mode;
        // Both fields are preset to 7 so the test can see the pick reset them to 0, in modes 0 and
        // 2 alike. In mode 2 the result must also be 0.
        pick.solid = pick.clockwise = 7;
        const int result = text.node->DoRaySelect(pick);
        if (mode == 2) { EXPECT_EQ(result, 0); }
        EXPECT_EQ(pick.solid, 0) << mode;
        EXPECT_EQ(pick.clockwise, 0) << mode;
        EXPECT_EQ(pick.pathFrame, nullptr) << mode;
    }
}

}  // namespace
