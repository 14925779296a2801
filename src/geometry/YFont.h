// YFont: text as flat polygon geometry. Each character's outline comes from the
// font of a FontContext in native record form; quadratic splines are flattened
// into points, every contour is classed as an outer contour or a hole by its
// orientation, and the result is appended to a shell (or, for an outline
// drawing, to a YPolyline) in the plane z = 0.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/PointArray.h"
#include "platform/GlyphOutline.h"
#include "platform/PolyPolygonSink.h"

class YShell;

// The filled glyphs of one font at one scale for one text build: each character's
// outline is read and cut into triangles once, and every later use copies those
// triangles to its pen position. A long text repeats few characters, so the
// outline walk and the triangulation run per character kind, not per character.
class YGlyphTriangles {
public:
    YGlyphTriangles(platform::FontContext& dc, float scale);
    ~YGlyphTriangles();
    float Scale() const { return scale_; }
    // Appends the character's triangles with its origin at (x, y) to the shell
    // (new vertices, faces [3, a, b, c]); returns its cell increment in font units.
    int Append(uint32_t character, float x, float y, YShell& shell);

private:
    struct Glyph;
    const Glyph& Get(uint32_t character);

    platform::FontContext& dc_;
    float scale_;
    std::unordered_map<uint32_t, std::unique_ptr<Glyph>> glyphs_;
    IntArray faces_;  // the appended faces of one glyph, reused
};

// A glyph at one bit per pixel: height rows from the top, each stride bytes (a
// multiple of 4), the leftmost pixel in the most significant bit of a byte.
struct YGlyphBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> bits;
};

class YFont {
public:
    // Lays out a multi-line text (UTF-8; a byte that is not part of a sequence
    // stands for itself) from the pen position. One glyph unit is size x 0.1; a
    // line feed moves the pen by lineScale x text height x unit x lineSpacing in
    // y and ends the line; a carriage return not followed by a line feed moves the
    // pen back to the line start. Each line is stretched to `length` when that is
    // positive, then shifted by 0 (justify < 0), -width/2 (0) or -width (> 0);
    // penX ends at the line start and maxWidth grows to the widest line. 0.
    // With `triangles` (made for this font at size x 0.1), the glyphs are added
    // as triangles ready to draw instead of outline faces with holes.
    static int BuildTextShell(platform::FontContext& dc, const char* text, float& penX, float& penY,
                              int reserved, float size, float advanceScale, float lineScale,
                              float lineSpacing, int justify, float length, uint8_t doubleLinePoints,
                              YShell& shell, float& maxWidth, YGlyphTriangles* triangles = nullptr);
    // The end of a line that began at vertex lineStart with the pen at startX and
    // ends with the pen at penX: the line's vertices are stretched about startX to
    // `length` when that and the width are positive, then shifted by 0 (justify <
    // 0), -width/2 (0) or -width (> 0); maxWidth grows to the line's width.
    static void EndLine(PointArray& vertices, int lineStart, float startX, float penX, float length, int justify,
                        float& maxWidth);
    // The font's underline and strike-out (as the text metrics ask for them)
    // along a line from startX to endX on the baseline, as filled bars.
    static void AppendRules(const platform::TextMetrics& tm, float scale, float startX, float endX, float baseline,
                            uint8_t doubleLinePoints, YShell& shell);
    // One character at the pen, then the pen advances by advanceScale x cell
    // increment x scale. A character without an outline adds nothing.
    static void AppendGlyph(platform::FontContext& dc, uint32_t character, float scale, float& penX,
                            float& penY, float advanceScale, float lineScale, uint8_t doubleLinePoints,
                            YShell& shell);
    // The character's glyph after the transform as a bitmap; metrics as the font
    // gives them for it. A glyph without contours gives an empty bitmap. False
    // when the glyph cannot be rendered.
    static bool MakeGlyphBitmap(platform::FontContext& dc, uint32_t character, const platform::GlyphMatrix& transform,
                                YGlyphBitmap& bitmap, platform::GlyphMetrics& metrics);
    // Draws the character's outline as filled polygons with the pen at (x, y) in
    // device units; the number of polygons drawn (0 for a glyph without contours).
    static int DrawGlyphOutline(platform::FontContext& dc, uint32_t character, int32_t x, int32_t y,
                                platform::PolyPolygonSink& sink);
};

// Appends one glyph's native outline (size bytes) to the shell at (x0, y0), scaled
// by scale; the number of contours added. Records that do not fit the buffer end
// the walk.
int ComputeT2Outline(const uint8_t* buffer, uint32_t size, float scale, float x0, float y0,
                     uint8_t doubleLinePoints, YShell& shell);

// One polygon per contour of a native outline: the start point and every point of
// the curve records as they stand (a spline by its control points), rounded to
// device units, y negated (device y grows downwards), moved by (x, y). All of them
// go to the sink in one call; the number of polygons. Records that do not fit the
// buffer end the walk.
int DrawT2Outline(const uint8_t* buffer, uint32_t size, int32_t x, int32_t y, platform::PolyPolygonSink& sink);

// Glyph transforms: a counter-clockwise rotation by an angle in degrees, and the
// italic shear (1, 0, 0.25, 1) that leans a glyph to the right.
platform::GlyphMatrix GlyphRotation(float degrees);
platform::GlyphMatrix GlyphItalic();

// Integer part + fraction / 65536.
float FixedToFloat(const platform::Fixed16& f);
// The nearest 16.16 value, saturated at the range's ends.
platform::Fixed16 FloatToFixed(double v);
// The mean of two 16.16 values, in integer arithmetic.
platform::Fixed16 FixedMean(const platform::Fixed16& a, const platform::Fixed16& b);
