/*
 * Defines the fields of the VRML 1.0 AsciiText node and builds its shell. BuildShell reads the
 * font from the VRML 1.0 FontStyle that YvFontStyle::Do left in the traversal's font-style
 * element, so the style has to be traversed before the text to apply. The family goes through
 * FaceForFamily, each string becomes one line through YFont::BuildTextShell, and the result may be
 * cut out of a plate by CutOutOfPlate, swept along the extrusion vectors, and is then
 * triangulated.
 */
#include "nodes/geometry/YvAsciiText.h"

#include <cstring>
#include <memory>

#include "geometry/Sweep.h"
#include "geometry/YFont.h"
#include "geometry/YShell.h"
#include "platform/GlyphOutline.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/Yv2Text.h"
#include "nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvAsciiText, YvNodeShell);

namespace {
using A = YvAsciiText;
// justification reads the words of the Justification enum and parts those of the Part enum below.
const YvFieldDecl kAsciiTextFields[] = {
    {"string", kYvExposedField, yvFieldOf<&A::string>},
    {"spacing", kYvExposedField, yvFieldOf<&A::spacing>},
    {"justification", kYvExposedField, yvFieldOf<&A::justification>, "Justification"},
    {"width", kYvExposedField, yvFieldOf<&A::width>},
    {"extrusion", kYvExposedField, yvFieldOf<&A::extrusion>},
    {"parts", kYvExposedField, yvFieldOf<&A::parts>, "Part"},
    {"bevel", kYvExposedField, yvFieldOf<&A::bevel>},
    {"invertScale", kYvExposedField, yvFieldOf<&A::invertScale>},
};
const YvEnumDecl kAsciiTextEnums[] = {
    {"Justification", "LEFT", A::kLeft},
    {"Justification", "CENTER", A::kCenter},
    {"Justification", "RIGHT", A::kRight},
    {"Part", "SIDES", A::kSides},
    {"Part", "TOP", A::kTop},
    {"Part", "BOTTOM", A::kBottom},
    {"Part", "INVERT", A::kInvert},
    {"Part", "ALL", A::kAll},
};
}  // namespace

YvClassFields YvAsciiText::fields(kAsciiTextFields, kAsciiTextEnums, &YvNodeShell::fields);

YvAsciiText::YvAsciiText() {
    // A new node holds one empty string, one width of 0, one bevel of 0 and every part except
    // INVERT.
    yvInitStrings(string, {""});
    yvInitValues(width, {0.0f});
    yvInitValues(bevel, {0.0f});
    parts.value = kAll;
    fields.attach(this);
}
YvFieldData* YvAsciiText::getFieldData() { return fields.data(); }

std::string YvAsciiText::FaceForFamily(const char* family) {
    // A null family gives the same face as SANS.
    if (!family) return "Arial";
    if (std::strcmp(family, "SANS") == 0) return "Arial";
    if (std::strcmp(family, "SERIF") == 0) return "Times New Roman";
    if (std::strcmp(family, "TYPEWRITER") == 0) return "Courier New";
    // Any other word is passed on as the face name unchanged.
    return family;
}

namespace {
// The plate of INVERT: the box grown by half its size on every side, with the
// glyph contours turned into its holes.
void CutOutOfPlate(YShell& shell) {
    Box3 box;
    shell.ComputeBoundingBox(box);
    const Point3 c = (box.min + box.max) * 0.5f;
    const Point3 d = box.max - box.min;
    // With box from (0,0) to (4,2): c is (2,1), d is (4,2), so the plate runs from (-2,-1) to
    // (6,3).
    const Point3 lo = c - d, hi = c + d;
    const int32_t a = shell.AddVertex(Point3(lo.x, lo.y, lo.z), true);
    const int32_t b = shell.AddVertex(Point3(lo.x, hi.y, lo.z), true);
    const int32_t e = shell.AddVertex(Point3(hi.x, hi.y, hi.z), true);
    const int32_t f = shell.AddVertex(Point3(hi.x, lo.y, lo.z), true);
    // The plate leads as the outer contour: a face list must not begin with a
    // hole, or the sweep and the triangulation refuse it.
    IntArray list;
    const int32_t plate[5] = {4, a, b, e, f};
    list.AppendRange(5, plate);
    ReorderContours(shell.faces, list);
    shell.SetFaceList(list);
}
}  // namespace

int YvAsciiText::BuildShell(YTraversal& t) {
    setShell(nullptr);
    platform::FontRequest request;
    request.faceName = "Arial";
    // Without a VRML 1.0 FontStyle in the state, the default face is used at size 1 with the
    // default weight.
    request.height = 100;
    float size = 1;
    auto* element = static_cast<YvElement*>(t.GetElement(YvFontStyleElement::Kind()));
    // Only a VRML 1.0 FontStyle is read; any other node in the element leaves the defaults.
    if (element && element->node && element->node->IsA(&YvFontStyle::classType)) {
        const auto* style = static_cast<const YvFontStyle*>(element->node);
        request.faceName = FaceForFamily(style->family.getValue());
        const int32_t bits = style->style.value;
        request.weight = bits & YvFontStyle::kBold ? 700 : 400;
        request.italic = bits & YvFontStyle::kItalic;
        request.underline = bits & YvFontStyle::kUnderline;
        request.strikeOut = bits & YvFontStyle::kStrikeout;
        size = style->size.getValue();
    }
    // Glyphs are a fifth of the style size: size 10 gives 2.
    const float glyphSize = size * 0.2f;
    // LEFT gives -1 and CENTER 0; RIGHT, or any other value, gives 1.
    const int justify = justification.getValue() == kLeft ? -1 : justification.getValue() == kCenter ? 0 : 1;

    // Without a browser nothing is built and 0 is returned, after the style has already been read.
    if (!t.browser) return 0;
    std::unique_ptr<platform::FontContext> font = platform::FontContext::Create(request);
    if (!font) return 1;

    // Extrusion needs at least two vectors; only the first two make the sweep path.
    const bool extruded = extrusion.getNum() > 1;
    // The first width entry is the length every line is stretched to; an empty width list gives 0.
    const float firstWidth = width.getNum() > 0 ? width.getValues()[0] : 0.0f;
    YvRef<YShell> shell(new YShell());
    float penX = 0, penY = 0, widest = 0;
    for (int i = 0; i < string.getNum(); ++i) {
        // Each string is one line ending in the appended line feed; lines run left to right and go
        // downward.
        const std::string line = std::string(string.getString(i)) + "\n";
        YFont::BuildTextShell(*font, line.c_str(), penX, penY, 0, glyphSize, 1, -1, spacing.getValue(), justify,
                              firstWidth, extruded, *shell, widest);
    }
    shell->changed |= YShell::kChangedVertices;
    const int32_t partBits = parts.value;
    // INVERT is applied only when the glyphs produced vertices, since the plate is sized from
    // their box.
    if ((partBits & kInvert) && shell->vertices.count > 0) CutOutOfPlate(*shell);
    if (extruded) {
        PointArray path;
        path.Append(extrusion.getValues()[0]);
        path.Append(extrusion.getValues()[1]);
        uint32_t flags = 0xB000u;
        // TOP and BOTTOM each add their own bit to the sweep flags.
        if (partBits & kTop) flags |= 0x100u;
        if (partBits & kBottom) flags |= 0x200u;
        // If the sweep returns nothing, the flat shell is kept.
        if (YShell* swept = SweepShell(flags, *shell, path)) shell = YvRef<YShell>(swept);
    }
    shell->props |= YShell::kConvexFaces;
    shell->props &= ~YShell::kAllTriangles;
    // Faces are triangulated in every case, once the triangle flag is cleared.
    shell->TriangulateFaces();
    setShell(shell.get());
    return 1;
}
