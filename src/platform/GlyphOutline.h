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
};

// What a font is chosen by. A positive height is the cell height (ascent plus
// descent), a negative one the em height, 0 a default of 16 units.
struct FontRequest {
    std::string faceName = "Arial";
    int32_t height = 100;
    int32_t weight = 400;  // 700 and above is bold
    bool italic = false;
    bool underline = false;  // kept; outlines carry no decoration
    bool strikeOut = false;
};

constexpr uint32_t kGlyphError = 0xFFFFFFFFu;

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
    virtual bool GetTextMetrics(TextMetrics& metrics) = 0;
    // The font file in use (for diagnostics).
    virtual const std::string& FontFile() const = 0;
};

}  // namespace platform
