// Glyph outlines and text metrics of one font, in the native record form the
// geometry kernel walks: per contour a polygon header, then line and quadratic-
// spline records, all points in 16.16 fixed point with y growing upwards. Outer
// contours run clockwise and holes counter-clockwise, as in TrueType fonts, and
// every outer contour comes before the holes it holds.
// A FontContext stands for a device context with one font selected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A 16.16 fixed-point value: integer part and fraction (the fraction counts 1/65536).
struct Fixed16 {
    uint16_t fract;
    int16_t value;
};

struct PointFx {
    Fixed16 x, y;
};

// Record types.
constexpr uint32_t kPolygonType = 24;
constexpr uint16_t kPrimLine = 1;
constexpr uint16_t kPrimQSpline = 2;

// One contour: its total byte size (this header and its curve records), the type
// (kPolygonType) and the start point. Curve records follow it.
struct PolygonHeader {
    uint32_t size;
    uint32_t type;
    PointFx start;
};

// One curve record: the type, the point count, then that many PointFx. A line's
// points are all on the contour; a spline's points are control points except the
// last, with an on-contour point implied midway between two control points.
struct CurveHeader {
    uint16_t type;
    uint16_t count;
};

static_assert(sizeof(PolygonHeader) == 16 && sizeof(CurveHeader) == 4 && sizeof(PointFx) == 8);

// Per-glyph metrics in device units.
struct GlyphMetrics {
    uint32_t blackBoxX = 0, blackBoxY = 0;
    int32_t originX = 0, originY = 0;
    int16_t cellIncX = 0, cellIncY = 0;
};

// Font-wide metrics in device units; height = ascent + descent.
struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    // The font's underline and strike-out, drawn under or through each line of
    // text when the request asked for them: the underline's centre and the
    // strike-out's top above the baseline (negative below), and their
    // thicknesses.
    bool underlined = false;
    bool struckOut = false;
    int32_t underscorePosition = 0;
    int32_t underscoreSize = 0;
    int32_t strikeoutPosition = 0;
    int32_t strikeoutSize = 0;
};

// What a font is chosen by. A positive height is the cell height (ascent plus
// descent), a negative one the em height, 0 a default of 16 units.
struct FontRequest {
    std::string faceName = "Arial";
    int32_t height = 100;
    int32_t weight = 400;  // 700 and above is bold
    bool italic = false;
    bool underline = false;  // glyph outlines carry none: the text metrics say where it goes
    bool strikeOut = false;
    // 2 asks for the font's symbol character map: codes below 256 then stand for
    // the symbols at 0xF000 + code. Other sets read Unicode.
    int32_t charSet = 0;
};

constexpr uint32_t kGlyphError = 0xFFFFFFFFu;

// A 2x2 transform applied to a glyph before it is rendered, in 16.16 fixed point:
// the glyph point (x, y) goes to (m11 x + m21 y, m12 x + m22 y).
struct GlyphMatrix {
    Fixed16 m11, m12, m21, m22;
};
constexpr GlyphMatrix kIdentityGlyphMatrix{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// Row length in bytes of a 1-bit-per-pixel glyph bitmap of the given width: rows
// are padded to a multiple of 32 bits.
constexpr uint32_t GlyphBitmapStride(uint32_t width) { return (width + 31) / 32 * 4; }

class FontContext {
public:
    // The closest installed font to the request; null when no font can be opened.
    static std::unique_ptr<FontContext> Create(const FontRequest& request);
    virtual ~FontContext() = default;

    // The native outline of a character (a Unicode code point). With size 0 (or
    // no buffer) the byte size of the outline is returned, 0 for a glyph without
    // contours; else the outline is written when it fits and its size returned.
    // kGlyphError when the glyph cannot be loaded or the buffer is too small.
    // metrics is filled whenever the glyph loads.
    virtual uint32_t GetGlyphOutline(uint32_t character, GlyphMetrics& metrics, uint32_t size,
                                     void* buffer) = 0;
    // The character's glyph, transformed and rendered at one bit per pixel:
    // metrics.blackBoxY rows of GlyphBitmapStride(metrics.blackBoxX) bytes from the
    // top, the leftmost pixel in the most significant bit of a byte; originX and
    // originY place the bitmap's top left corner relative to the pen, and the cell
    // increments are transformed too. Sizes and errors as GetGlyphOutline.
    virtual uint32_t GetGlyphBitmap(uint32_t character, const GlyphMatrix& transform, GlyphMetrics& metrics,
                                    uint32_t size, void* buffer) = 0;
    virtual bool GetTextMetrics(TextMetrics& metrics) = 0;
    // The font file in use (for diagnostics).
    virtual const std::string& FontFile() const = 0;
};

}  // namespace platform
