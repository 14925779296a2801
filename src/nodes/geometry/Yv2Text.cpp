/*
 * Defines the field tables of the VRML 2.0 Text and FontStyle nodes and of the VRML 1.0 FontStyle,
 * and turns a Text node's strings into a shell. BuildShell reads the FontStyle into a YvTextStyle
 * through ReadStyle and takes the strings as lines through TextLines, which stops after
 * kMaxTextBytes. It lays the lines out either as textured quads cut from a character atlas or as
 * glyph outlines from a platform font context handed to YFont. The outline shell may then be cut
 * out of a plate, swept into depth and triangulated, and gets its texture coordinates from its box
 * last. Picking builds the shell on demand when the node has none yet.
 */
#include "nodes/geometry/Yv2Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "base/Reporter.h"
#include "base/YArray.h"
#include "base/StrUtil.h"
#include "geometry/Sweep.h"
#include "geometry/YFont.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "platform/GlyphOutline.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvFieldDefaults.h"

// Each class's runtime type is registered with its base; ReadStyle and YvAsciiText::BuildShell
// test nodes against these types through IsA.
RT_DEFINE_TYPE(Yv2Text, YvNodeShell);
RT_DEFINE_TYPE(Yv2FontStyle, YvNode);
RT_DEFINE_TYPE(YvFontStyle, YvNode);

namespace {
// Each declaration pairs a VRML field name with the member it reads and writes; Text's table is
// chained to the node shell's fields, while the two FontStyle tables stand alone.
const YvFieldDecl kTextFields[] = {
    {"string", kYvExposedField, yvFieldOf<&Yv2Text::string>},
    {"fontStyle", kYvExposedField, yvFieldOf<&Yv2Text::fontStyle>},
    {"length", kYvExposedField, yvFieldOf<&Yv2Text::length>},
    {"maxExtent", kYvExposedField, yvFieldOf<&Yv2Text::maxExtent>},
};
using S2 = Yv2FontStyle;
const YvFieldDecl kFontStyle2Fields[] = {
    {"family", kYvExposedField, yvFieldOf<&S2::family>},
    {"horizontal", kYvExposedField, yvFieldOf<&S2::horizontal>},
    {"justify", kYvExposedField, yvFieldOf<&S2::justify>},
    {"language", kYvExposedField, yvFieldOf<&S2::language>},
    {"leftToRight", kYvExposedField, yvFieldOf<&S2::leftToRight>},
    {"size", kYvExposedField, yvFieldOf<&S2::size>},
    {"spacing", kYvExposedField, yvFieldOf<&S2::spacing>},
    {"style", kYvExposedField, yvFieldOf<&S2::style>},
    {"topToBottom", kYvExposedField, yvFieldOf<&S2::topToBottom>},
};
// The style field names the "Style" enum, so its words are the ones in kFontStyle1Enums.
const YvFieldDecl kFontStyle1Fields[] = {
    {"size", kYvExposedField, yvFieldOf<&YvFontStyle::size>},
    {"family", kYvExposedField, yvFieldOf<&YvFontStyle::family>},
    {"style", kYvExposedField, yvFieldOf<&YvFontStyle::style>, "Style"},
};
const YvEnumDecl kFontStyle1Enums[] = {
    {"Style", "NONE", YvFontStyle::kNone},
    {"Style", "BOLD", YvFontStyle::kBold},
    {"Style", "ITALIC", YvFontStyle::kItalic},
    {"Style", "UNDERLINE", YvFontStyle::kUnderline},
    {"Style", "STRIKEOUT", YvFontStyle::kStrikeout},
};
}  // namespace

YvClassFields Yv2Text::fields(kTextFields, &YvNodeShell::fields);
YvClassFields Yv2FontStyle::fields(kFontStyle2Fields);
YvClassFields YvFontStyle::fields(kFontStyle1Fields, kFontStyle1Enums);

Yv2Text::Yv2Text() {
    // The string field starts with no values, so a Text node whose strings are never set builds no
    // shell.
    string.allocValues(0);
    fields.attach(this);
}
YvFieldData* Yv2Text::getFieldData() { return fields.data(); }

Yv2FontStyle::Yv2FontStyle() {
    // A FontStyle starts with family SERIF and justify BEGIN; ReadStyle maps BEGIN to -1 like
    // every word other than MIDDLE and END.
    yvInitStrings(family, {"SERIF"});
    yvInitStrings(justify, {"BEGIN"});
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2FontStyle::getFieldData() { return fields.data(); }

YvFontStyle::YvFontStyle() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvFontStyle::getFieldData() { return fields.data(); }
// Placing the node in the traversal's font-style element is how YvAsciiText::BuildShell finds it
// for the shapes traversed after it.
int YvFontStyle::Do(YTraversal& t) { return YvSetElement(t, YvFontStyleElement::Kind(), this); }

// ---- Style ----

namespace {

// Reads one number of T at p after blanks, as sscanf would in the C locale; false
// (p unchanged) when none is there.
template <class T>
bool ReadNumber(const char*& p, const char* end, T& out) {
    // Blanks are skipped by hand because std::from_chars skips none and rejects a leading plus; a
    // '+' is dropped unless a '-' follows, so "+12" reads 12 while "+-3" fails.
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r' || *q == '\f' || *q == '\v')) ++q;
    if (q < end && *q == '+' && q + 1 < end && *(q + 1) != '-') ++q;
    T value{};
    // from_chars ignores the locale, so a decimal point reads the same on every system.
    auto [next, ec] = std::from_chars(q, end, value);
    if (ec != std::errc() || next == q) return false;
    out = value;
    // p only moves on success, so a failed read leaves the caller's position where it was.
    p = next;
    return true;
}

}  // namespace

YvTextureFont Yv2Text::ReadTextureFont(const char* numbers) {
    YvTextureFont font;
    // A null pointer gives the default font, codes 0 to 255 in 16 by 16 cells.
    if (!numbers) return font;
    const char* p = numbers;
    const char* end = p + std::strlen(p);
    // Columns and rows are read into locals so that a value only reaches the font after the
    // positivity check below.
    int32_t columns = font.columns, rows = font.rows;
    // The && chain stops at the first number that does not parse, and the ones read before it are
    // kept: "32 127" sets only first and last.
    ReadNumber(p, end, font.first) && ReadNumber(p, end, font.last) && ReadNumber(p, end, columns) &&
        ReadNumber(p, end, rows) && ReadNumber(p, end, font.advance) && ReadNumber(p, end, font.extraSpacing) &&
        ReadNumber(p, end, font.slant);
    // A cell index is taken modulo the columns: an empty atlas keeps the default.
    if (columns > 0) font.columns = columns;
    if (rows > 0) font.rows = rows;
    return font;
}

YvTextStyle Yv2Text::ReadStyle(YvNode* node) {
    YvTextStyle s;
    // Only a VRML 2.0 FontStyle is read; a VRML 1.0 FontStyle or any other node gives the
    // defaults.
    if (!node || !node->IsA(&Yv2FontStyle::classType)) return s;
    auto* style = static_cast<Yv2FontStyle*>(node);
    const char* words = style->style.getValue();
    // Words are found as substrings, so order and separators do not matter: "BOLDITALIC" sets both
    // bold and italic.
    auto has = [words](const char* w) { return words && std::strstr(words, w) != nullptr; };
    s.bold = has("BOLD");
    s.italic = has("ITALIC");
    s.underline = has("UNDERLINE");
    s.strikeOut = has("STRIKEOUT");
    s.invert = has("INVERT");
    s.extrude = has("EXTRUDE");
    s.outline = has("OUTLINE");

    // Only the first family string counts; an empty family list keeps the default face.
    if (style->family.getNum() > 0) {
        const char* family = style->family.getString(0);
        if (StartsWith(family, "TEXTURE")) {
            s.textureFont = true;
            // The numbers start right after the word: "TEXTURE 32 127 16 6" gives codes 32 to 127
            // in an atlas of 16 columns and 6 rows.
            s.texture = ReadTextureFont(family + std::strlen("TEXTURE"));
        } else if (std::strcmp(family, "SANS") == 0) {
            s.face = "Arial";
        } else if (std::strcmp(family, "SERIF") == 0) {
            s.face = "Times New Roman";
        } else if (std::strcmp(family, "TYPEWRITER") == 0) {
            s.face = "Courier New";
        } else {
            // Any other family is taken as a face name itself, cut to its first 31 characters.
            s.face = std::string(family).substr(0, 31);
        }
    }

    const char* language = style->language.getValue();
    // A language other than the three words leaves the character set at 0.
    if (std::strcmp(language, "SYMBOL") == 0) s.charSet = 2;
    else if (std::strcmp(language, "OEM") == 0) s.charSet = 255;
    else if (std::strcmp(language, "DEFAULT") == 0) s.charSet = 1;

    s.size = style->size.getValue();
    s.spacing = style->spacing.getValue();
    if (style->justify.getNum() > 0) {
        const char* j = style->justify.getString(0);
        // MIDDLE gives 0, END gives 1, and BEGIN or any other word gives -1.
        s.justify = std::strcmp(j, "MIDDLE") == 0 ? 0 : std::strcmp(j, "END") == 0 ? 1 : -1;
    }
    // leftToRight false makes the pen walk left; topToBottom true gives -1, so each new line moves
    // down in y.
    s.horizontal = style->leftToRight.getValue() ? 1.0f : -1.0f;
    s.vertical = style->topToBottom.getValue() ? -1.0f : 1.0f;
    return s;
}

// ---- Building ----

namespace {

// The texture font's quads for one string (its line ends at the appended line
// feed), laid out as the outline text is: carriage returns, line feeds, the
// stretch to the line's length and the justification.
void AppendTextureLine(const char* text, const YvTextStyle& style, float length, float& penX, float& penY,
                       PointArray& vertices, PointArray& parameters, IntArray& faces, float& widest) {
    const YvTextureFont& font = style.texture;
    const float size = style.size;
    // The cell width is size times the advance factor: size 2 with advance 0.8 gives quads 1.6
    // wide. The slant shifts the top edge sideways, and italic adds 0.4 of that width to it.
    const float w = size * font.advance;
    const float slant = w * font.slant + (style.italic ? w * 0.4f : 0.0f);
    // A cell's texture extent is its share of the atlas less a fixed margin.
    const float cw = 1.0f / float(font.columns) - 0.001956947f;
    const float ch = 1.0f / float(font.rows) - 0.001956947f;
    const float startX = penX;
    int lineStart = vertices.count;
    const char* p = text;
    // The outer loop takes one line at a time; the inner one ends at the line feed that TextLines
    // appends, so every string yields at least one line.
    while (*p) {
        while (*p) {
            int bytes = 0;
            int32_t c = Utf8Decode(p, &bytes);
            // A byte that is not valid UTF-8 is drawn as the character of its own byte value.
            if (c < 0) {
                c = static_cast<unsigned char>(*p);
                bytes = 1;
            }
            p += bytes;
            if (c == 13) {
                // A carriage return not followed by a line feed sends the pen back to the line's
                // start, so the next characters overprint; CR LF acts as a plain line feed.
                if (*p != 10) penX = startX;
                continue;
            }
            if (c == 10) {
                // A line feed moves by size times spacing in the vertical direction: size 1 and
                // spacing 1.5 take penY down by 1.5.
                penY += style.vertical * size * style.spacing;
                break;
            }
            // Codes outside first..last draw nothing but still advance the pen, like blanks.
            if (c >= font.first && c <= font.last) {
                const int64_t k = int64_t(c) - font.first;
                // The cell index counts along the rows: with first 0 and 16 by 16 cells, code 65
                // is k 65, column 1 and row 4, so cu is 0.0625 and cv is 1 - 5/16 = 0.6875, since
                // v counts up from the image's bottom.
                const float cu = float(k % font.columns) / float(font.columns);
                const float cv = 1.0f - float(k / font.columns + 1) / float(font.rows);
                const int base = vertices.count;
                vertices.Append(Point3(penX, penY, 0));
                vertices.Append(Point3(penX + w, penY, 0));
                vertices.Append(Point3(penX + slant + w, penY + size, 0));
                vertices.Append(Point3(penX + slant, penY + size, 0));
                parameters.Append(Point3(cu, cv, 0));
                parameters.Append(Point3(cu + cw, cv, 0));
                parameters.Append(Point3(cu + cw, cv + ch, 0));
                parameters.Append(Point3(cu, cv + ch, 0));
                // A face list entry is a vertex count followed by the indices, one quad per drawn
                // character.
                const int32_t face[5] = {4, base, base + 1, base + 2, base + 3};
                faces.AppendRange(5, face);
            }
            // extraSpacing widens each step: 0.25 makes it 1.25 cell widths.
            penX += w * style.horizontal * (1 + font.extraSpacing);
        }
        // EndLine gets this line's own vertices, from lineStart on, to stretch them to the length
        // and justify them, and updates widest.
        YFont::EndLine(vertices, lineStart, startX, penX, length, style.justify, widest);
        penX = startX;
        lineStart = vertices.count;
    }
}

void FitToMaxExtent(PointArray& vertices, float maxExtent, float widest) {
    // Nothing changes without a positive maxExtent or when the widest line already fits; the
    // negated comparisons also turn away NaN.
    if (!(maxExtent > 0) || !(widest > maxExtent)) return;
    const float f = maxExtent / widest;
    // Only x is scaled: a maxExtent of 5 and a widest line of 10 halve every x and leave the line
    // heights alone.
    for (int i = 0; i < vertices.count; ++i) vertices[i].x *= f;
}

// Texture coordinates over the text's box: both directions in units of the
// smaller side divided by the number of strings.
void SetOutlineParameters(YShell& shell, int strings) {
    const int n = shell.vertices.count;
    if (n == 0) return;
    // Both directions use one scale so the texture is not stretched: a 4 by 1 box with 2 strings
    // gives m 1, so u runs from 0 to 8 and v from 0 to 2.
    const Box3& box = shell.GetBoundingBox();
    float w = box.max.x - box.min.x;
    const float h = box.max.y - box.min.y;
    // A zero width is replaced by 1 before the smaller side is taken.
    if (w == 0) w = 1;
    float m = std::min(w, h);
    // Text of no height (a lone rule) would divide by zero: take the width then.
    if (!(m > 0)) m = w > 0 ? w : 1;
    PointArray parameters;
    parameters.SetLength(n, true);
    for (int i = 0; i < n; ++i) {
        const Point3& v = shell.vertices[i];
        parameters[i] = Point3((v.x - box.min.x) * float(strings) / m, (v.y - box.min.y) * float(strings) / m, 0);
    }
    shell.SetVertexParameters(std::move(parameters));
}

// The most text one Text node lays out, in bytes of all its strings: 64 KiB,
// some thirty pages, more than a world shows at once. Every glyph drawn keeps
// its triangles, their normals and texture coordinates and the device's copy,
// some 2.5 KB a character: a megabyte of text took nearly 3 GB.
constexpr size_t kMaxTextBytes = size_t(1) << 16;

// The strings of a Text node as lines for the layout, each ending in a line
// feed, cut (at a character boundary) once kMaxTextBytes are taken.
class TextLines {
public:
    explicit TextLines(const YvMFString& strings) : strings_(strings) {}
    // Line i, false when nothing of it is left.
    bool Get(int i, std::string& line) {
        const char* text = strings_.getString(i);
        size_t n = std::strlen(text);
        // The budget is shared over the lines in call order; a line longer than what is left is
        // cut to the remainder and marks the whole text as cut.
        if (n > budget_) {
            cut_ = true;
            n = budget_;
            // Back to the start of a character (a sequence is at most four bytes).
            for (int k = 0; k < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++k) --n;
            if (n == 0) return false;
        }
        // After a cut the budget is 0, so later calls for non-empty strings return false and the
        // layout loop stops; the appended line feed is never counted.
        budget_ = cut_ ? 0 : budget_ - n;
        line.assign(text, n);
        line += '\n';
        return true;
    }
    bool Cut() const { return cut_; }

private:
    const YvMFString& strings_;
    size_t budget_ = kMaxTextBytes;
    bool cut_ = false;
};

void WarnIfCut(const TextLines& lines, YTraversal& t) {
    if (!lines.Cut()) return;
    YBrowserServices* services = t.browser;
    // The browser's own reporter is preferred; without one the global reporter takes the warning,
    // and with neither the warning is dropped.
    Reporter* sink = services && services->GetReporter() ? services->GetReporter() : theReporter;
    if (sink)
        ReportWarning(sink, "Text: only the first %zu bytes of its strings are shown; the rest is left out",
                      kMaxTextBytes);
}

}  // namespace

int Yv2Text::BuildShell(YTraversal& t) {
    // The old shell is dropped first, so every early return leaves the node without one.
    setShell(nullptr);
    const int strings = string.getNum();
    if (strings == 0) return 0;
    YvNode* styleNode = fontStyle.getValue() ? fontStyle.getValue()->effectiveNode(&t) : nullptr;
    const YvTextStyle style = ReadStyle(styleNode);
    // Without a browser on the traversal nothing is built and 0 is returned, after the style has
    // already been read.
    if (!t.browser) return 0;

    float penX = 0, penY = 0, widest = 0;
    // Strings past the end of the length field get length 0.
    auto lengthOf = [this](int i) { return i < length.getNum() ? length.getValues()[i] : 0.0f; };

    TextLines lines(string);
    std::string line;
    if (style.textureFont) {
        PointArray vertices, parameters;
        IntArray faces;
        // The loop ends at the last string or at the first line TextLines refuses; penX, penY and
        // widest carry on from string to string.
        for (int i = 0; i < strings && lines.Get(i, line); ++i)
            AppendTextureLine(line.c_str(), style, lengthOf(i), penX, penY, vertices, parameters, faces, widest);
        WarnIfCut(lines, t);
        FitToMaxExtent(vertices, maxExtent.getValue(), widest);
        YvRef<YShell> shell(new YShell());
        shell->SetVertices(vertices);
        shell->SetVertexParameters(parameters);
        shell->SetFaceList(faces);
        // Texture text stays flat: it gets no plate, sweep or triangulation, and keeps the atlas
        // coordinates AppendTextureLine made.
        shell->props |= YShell::kPlanar;
        setShell(shell.get());
        return 1;
    }

    platform::FontRequest request;
    request.faceName = style.face;
    // The font is requested at a fixed height; the scene size reaches the glyphs through the size
    // passed to BuildTextShell.
    request.height = 75;
    request.weight = style.bold ? 700 : 400;
    request.italic = style.italic;
    request.underline = style.underline;
    request.strikeOut = style.strikeOut;
    request.charSet = style.charSet;
    std::unique_ptr<platform::FontContext> font = platform::FontContext::Create(request);
    // When the platform cannot make the font, 1 is returned with no shell set.
    if (!font) return 1;

    const float size = style.size * 0.133f;
    // OUTLINE builds a polyline whose face list is emptied; every other style builds a face shell.
    YvRef<YShell> shell(style.outline ? static_cast<YShell*>(new YPolyline()) : new YShell());
    if (style.outline) shell->SetFaceList(0, nullptr);
    // Plain filled text takes each kind of glyph triangulated once; the other
    // styles work on the outline faces.
    const bool filled = !style.outline && !style.extrude && !style.invert;
    std::unique_ptr<YGlyphTriangles> glyphs;
    // Without the cache, BuildTextShell gets a null pointer and produces outline faces.
    if (filled) glyphs = std::make_unique<YGlyphTriangles>(*font, size * 0.1f);
    for (int i = 0; i < strings && lines.Get(i, line); ++i)
        YFont::BuildTextShell(*font, line.c_str(), penX, penY, 0, size, style.horizontal, style.vertical,
                              style.spacing, style.justify, lengthOf(i), style.extrude, *shell, widest,
                              glyphs.get());
    WarnIfCut(lines, t);
    FitToMaxExtent(shell->vertices, maxExtent.getValue(), widest);
    shell->props |= YShell::kPlanar;
    shell->changed |= YShell::kChangedVertices;
    solid = false;

    // INVERT puts the text into a plate: c minus and plus d grow the box by half its size on every
    // side, so a box from (0,0) to (4,2) becomes (-2,-1) to (6,3); ReorderContours puts the plate
    // ahead of the glyph contours.
    if (style.invert && shell->vertices.count > 0) {
        Box3 box;
        shell->ComputeBoundingBox(box);
        const Point3 c = (box.min + box.max) * 0.5f;
        const Point3 d = box.max - box.min;
        const Point3 lo = c - d, hi = c + d;
        const int32_t a = shell->AddVertex(Point3(lo.x, lo.y, lo.z), true);
        const int32_t b = shell->AddVertex(Point3(lo.x, hi.y, lo.z), true);
        const int32_t e = shell->AddVertex(Point3(hi.x, hi.y, hi.z), true);
        const int32_t f = shell->AddVertex(Point3(hi.x, lo.y, hi.z), true);
        IntArray list;
        const int32_t plate[5] = {4, a, b, e, f};
        list.AppendRange(5, plate);
        ReorderContours(shell->faces, list);
        shell->SetFaceList(list);
    }
    // EXTRUDE sweeps the shell one unit along +z and the swept shell replaces the flat one;
    // outline and face text pass different sweep flags.
    if (style.extrude) {
        PointArray path;
        path.Append(Point3(0, 0, 0));
        path.Append(Point3(0, 0, 1));
        YvRef<YShell> swept(SweepShell(style.outline ? 0x1F300u : 0xB300u, *shell, path));
        shell = swept;
    }
    // The triangle flag is cleared before TriangulateFaces, which runs only for INVERT or EXTRUDE
    // faces: filled text is already triangles from the glyph cache, and outlines stay polylines.
    shell->props &= ~YShell::kAllTriangles;
    if (!style.extrude) shell->props |= YShell::kFaceted;  // the two-sided mark
    shell->props |= YShell::kConvexFaces;
    if (!style.outline && !filled) shell->TriangulateFaces();
    setShell(shell.get());
    // The texture coordinates come last, after the plate, the sweep and Update, because they are
    // taken from the final shell's bounding box.
    shell->Update();
    SetOutlineParameters(*shell, strings);
    return 1;
}

// ---- Traversals ----

int Yv2Text::Do(YglRenderTraversal& t) {
    Vrml2Render how;
    how.solid = solid;
    how.ccw = false;  // the second facing flag: front faces clockwise
    how.invisibleResult = -4;
    const int result = RenderVrml2(t, how);
    // A result of -1 from RenderVrml2 hands the node to the generic traversal; any other result is
    // returned as it is.
    return result == -1 ? YNode::Do(static_cast<YTraversal&>(t)) : result;
}

int Yv2Text::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    // A pick may come before any render, so the shell is built here when missing; a build that
    // leaves none gives nothing to hit.
    if (!getShell()) BuildShell(t);
    if (!getShell()) return 0;
    t.solid = solid;
    t.clockwise = 0;
    if (t.mode >= 2) return 0;  // collision and ground tests pass through text
    YPathScope path(t, this);
    return getShell()->Traverse(&t);
}
