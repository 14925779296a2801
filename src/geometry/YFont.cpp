// Text layout and glyph outline flattening.
#include "geometry/YFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/StrUtil.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"

namespace {

using platform::CurveHeader;
using platform::Fixed16;
using platform::PointFx;
using platform::PolygonHeader;

// The signed 16.16 value as one integer: integer part in the high half, fraction below. value =
// -1, fract = 0x8000 gives -32768, that is -0.5, matching FixedToFloat.
int32_t RawFixed(const Fixed16& f) { return int32_t(uint32_t(uint16_t(f.value)) << 16 | f.fract); }

struct Point2 {
    float x, y;
};

Point2 ToPoint(const PointFx& p) { return {FixedToFloat(p.x), FixedToFloat(p.y)}; }
Point2 Mid(const Point2& a, const Point2& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The contours of one glyph. The points and contour sizes grow as needed, so a
// glyph of any size is taken whole.
struct GlyphContours {
    std::vector<Point2> points;
    std::vector<int> sizes;

    // Begin opens a contour; Add counts the point into the last one, so Begin must come first.
    void Begin(const Point2& p) {
        sizes.push_back(0);
        Add(p);
    }
    void Add(const Point2& p) {
        points.push_back(p);
        ++sizes.back();
    }
};

// Flattens the quadratic segment (a, b, c): level 1 appends the points at t = 1/2
// and 1, every further level halves the segment first.
void Flatten(const Point2& a, const Point2& b, const Point2& c, int level, GlyphContours& out) {
    // Midpoint subdivision: a call at level L appends 2^L points, the start point a being already
    // in the contour.
    Point2 m1 = Mid(a, b), m2 = Mid(b, c), m = Mid(m1, m2);
    if (level >= 2) {
        Flatten(a, m1, m, level - 1, out);
        Flatten(m, m2, c, level - 1, out);
    } else {
        out.Add(m);
        out.Add(c);
    }
}

// Walks the records of a native outline: begin(start point) for each polygon
// record of the contour type (others are skipped whole), then curve(type, points)
// for each of its curve records. A record that does not fit the buffer, or its
// polygon, ends the walk or that polygon.
template <class Begin, class Curve>
void WalkRecords(const uint8_t* buffer, uint32_t size, Begin begin, Curve curve) {
    size_t at = 0;
    std::vector<PointFx> pts;
    while (buffer && at + sizeof(PolygonHeader) <= size) {
        PolygonHeader header;
        std::memcpy(&header, buffer + at, sizeof header);
        // A size below the header would leave at unmoved and one past the buffer would read beyond
        // it; either ends the walk.
        if (header.size < sizeof header || header.size > size - at) break;
        const size_t end = at + header.size;
        if (header.type != platform::kPolygonType) {
            at = end;
            continue;
        }
        begin(header.start);
        size_t c = at + sizeof header;
        while (c + sizeof(CurveHeader) <= end) {
            CurveHeader record;
            std::memcpy(&record, buffer + c, sizeof record);
            c += sizeof record;
            const size_t bytes = size_t(record.count) * sizeof(PointFx);
            // A record claiming more points than its polygon holds ends that polygon; the walk
            // resumes at the next one.
            if (bytes > end - c) break;
            pts.resize(record.count);
            if (bytes) std::memcpy(pts.data(), buffer + c, bytes);
            c += bytes;
            curve(record.type, pts);
        }
        at = end;
    }
}

// Twice the signed area of a contour; positive for counter-clockwise contours.
double TwiceArea(const Point2* p, int n) {
    // Shoelace sum: the square (0,0), (1,0), (1,1), (0,1) gives 2.
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % n];
        sum += double(a.x) * double(b.y) - double(a.y) * double(b.x);
    }
    return sum;
}

}  // namespace

float FixedToFloat(const Fixed16& f) { return float(f.value) + float(f.fract) / 65536.0f; }

Fixed16 FloatToFixed(double v) {
    // Scaled to 16.16, rounded in the current rounding mode, then clamped; NaN fails the first
    // test and becomes INT32_MIN.
    const double raw = std::nearbyint(v * 65536.0);
    const int32_t r = !(raw > double(INT32_MIN)) ? INT32_MIN : raw >= double(INT32_MAX) ? INT32_MAX : int32_t(raw);
    const uint32_t u = uint32_t(r);
    // Low 16 bits are the fraction, high 16 the signed integer part: 1.5 gives 98304, value 1 and
    // fract 0x8000; -0.5 gives value -1, fract 0x8000.
    return Fixed16{uint16_t(u & 0xFFFFu), int16_t(uint16_t(u >> 16))};
}

Fixed16 FixedMean(const Fixed16& a, const Fixed16& b) {
    // Summed in 64 bits so two large values cannot overflow; the division truncates toward zero.
    int32_t mean = int32_t((int64_t(RawFixed(a)) + int64_t(RawFixed(b))) / 2);
    uint32_t u = uint32_t(mean);
    return Fixed16{uint16_t(u & 0xFFFFu), int16_t(uint16_t(u >> 16))};
}

int ComputeT2Outline(const uint8_t* buffer, uint32_t size, float scale, float x0, float y0,
                     uint8_t doubleLinePoints, YShell& shell) {
    // Two subdivision levels (4 points per spline segment) at scales of 0.1 or more, one (2
    // points) below.
    const int level = scale >= 0.1f ? 2 : 1;
    GlyphContours glyph;
    auto begin = [&](const PointFx& start) { glyph.Begin(ToPoint(start)); };
    auto curve = [&](uint16_t type, const std::vector<PointFx>& pts) {
        if (type == platform::kPrimLine) {
            for (const PointFx& p : pts) {
                glyph.Add(ToPoint(p));
                // doubleLinePoints repeats each line point, giving two vertices at every corner.
                if (doubleLinePoints) glyph.Add(ToPoint(p));
            }
        } else if (type == platform::kPrimQSpline) {
            const int n = int(pts.size());
            if (n == 1) {
                // A spline needs a control point and an end; a lone point is a line.
                glyph.Add(ToPoint(pts[0]));
                return;
            }
            // Consecutive control points imply an on-curve point halfway between them: for P0, P1,
            // P2 the segments are (current, P0, mid(P0, P1)) and (mid(P0, P1), P1, P2). The mean
            // is taken in fixed point before conversion.
            for (int i = 0; i + 1 < n; ++i) {
                // The segment starts at the last point added, which exists because begin added the
                // contour's start point.
                Point2 a = glyph.points.back();
                Point2 b = ToPoint(pts[size_t(i)]);
                bool last = i + 2 == n;
                const PointFx& q = pts[size_t(i) + 1];
                Point2 e = last ? ToPoint(q)
                                : ToPoint(PointFx{FixedMean(pts[size_t(i)].x, q.x), FixedMean(pts[size_t(i)].y, q.y)});
                Flatten(a, b, e, level, glyph);
            }
        }
    };
    WalkRecords(buffer, size, begin, curve);
    if (glyph.sizes.empty()) return 0;

    const bool polyline = shell.IsA(&YPolyline::classType);
    // New vertices go after those already in the shell, so face indices start at base.
    const int base = shell.vertices.count;
    // The points as vertices, each contour closed again for a polyline.
    std::vector<int> starts;
    int next = 0;
    for (int n : glyph.sizes) {
        starts.push_back(next);
        next += n;
    }
    PointArray vertices;
    for (size_t k = 0; k < glyph.sizes.size(); ++k) {
        const Point2* p = glyph.points.data() + starts[k];
        for (int i = 0; i < glyph.sizes[k]; ++i)
            vertices.Append(Point3(scale * p[i].x + x0, scale * p[i].y + y0, 0));
        // A polyline repeats each contour's first point to close it.
        if (polyline) vertices.Append(Point3(scale * p[0].x + x0, scale * p[0].y + y0, 0));
    }
    shell.vertices.AppendRange(vertices.count, vertices.data);

    // Faces: the first contour and every clockwise (or flat) one starts a face; a
    // later counter-clockwise contour is a hole of the face before it.
    IntArray list;
    int index = base;
    for (size_t k = 0; k < glyph.sizes.size(); ++k) {
        // Each face entry is a count followed by that many indices, a negative count marking a
        // hole; indices run over the vertices in the order appended above.
        const int n = glyph.sizes[k] + (polyline ? 1 : 0);
        bool hole = !polyline && k > 0 && TwiceArea(glyph.points.data() + starts[k], glyph.sizes[k]) > 0;
        list.Append(hole ? -n : n);
        for (int i = 0; i < n; ++i) list.Append(index++);
    }
    shell.AppendFaces(list);
    shell.props |= YShell::kConvexFaces;
    shell.changed |= YShell::kChangedVertices;
    shell.faceCount = 0;
    // The number of contours; 0 was returned earlier when the buffer held none.
    return int(glyph.sizes.size());
}

int DrawT2Outline(const uint8_t* buffer, uint32_t size, int32_t x, int32_t y, platform::PolyPolygonSink& sink) {
    std::vector<platform::DevicePoint> points;
    std::vector<int32_t> counts;
    auto add = [&](const PointFx& p) {
        // Rounded to the nearest device unit.
        int64_t px = (int64_t(RawFixed(p.x)) + 0x8000) >> 16;
        int64_t py = (int64_t(RawFixed(p.y)) + 0x8000) >> 16;
        // y is subtracted, turning outline y that grows upward into device y that grows downward;
        // both coordinates are clamped to int32.
        points.push_back({int32_t(std::clamp<int64_t>(x + px, INT32_MIN, INT32_MAX)),
                          int32_t(std::clamp<int64_t>(y - py, INT32_MIN, INT32_MAX))});
        ++counts.back();
    };
    auto begin = [&](const PointFx& start) {
        counts.push_back(0);
        add(start);
    };
    auto curve = [&](uint16_t type, const std::vector<PointFx>& pts) {
        // Spline control points become polygon vertices directly, without flattening; other record
        // types are skipped.
        if (type != platform::kPrimLine && type != platform::kPrimQSpline) return;
        for (const PointFx& p : pts) add(p);
    };
    WalkRecords(buffer, size, begin, curve);
    if (counts.empty()) return 0;
    sink.PolyPolygon(points.data(), counts.data(), int32_t(counts.size()));
    return int(counts.size());
}

platform::GlyphMatrix GlyphRotation(float degrees) {
    const double radians = double(degrees) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // 90 degrees gives about (0, 1, -1, 0), each entry rounded to 16.16.
    return platform::GlyphMatrix{FloatToFixed(c), FloatToFixed(s), FloatToFixed(-s), FloatToFixed(c)};
}

platform::GlyphMatrix GlyphItalic() {
    return platform::GlyphMatrix{FloatToFixed(1), FloatToFixed(0), FloatToFixed(0.25), FloatToFixed(1)};
}

bool YFont::MakeGlyphBitmap(platform::FontContext& dc, uint32_t character, const platform::GlyphMatrix& transform,
                            YGlyphBitmap& bitmap, platform::GlyphMetrics& metrics) {
    // Reset first so every failure leaves an empty bitmap.
    bitmap = YGlyphBitmap();
    // A call with no buffer asks for the size; the second call fills the buffer.
    uint32_t size = dc.GetGlyphBitmap(character, transform, metrics, 0, nullptr);
    if (size == platform::kGlyphError) return false;
    // A glyph with no bitmap data succeeds with an empty bitmap.
    if (size == 0) return true;
    const uint32_t stride = platform::GlyphBitmapStride(metrics.blackBoxX);
    // The size must equal stride times rows and the width must fit int32_t before they go into the
    // signed bitmap fields.
    if (uint64_t(stride) * metrics.blackBoxY != size || metrics.blackBoxX > uint32_t(INT32_MAX)) return false;
    std::vector<uint8_t> bits(size, 0);
    if (dc.GetGlyphBitmap(character, transform, metrics, size, bits.data()) != size) return false;
    bitmap.width = int32_t(metrics.blackBoxX);
    bitmap.height = int32_t(metrics.blackBoxY);
    bitmap.stride = int32_t(stride);
    bitmap.bits = std::move(bits);
    return true;
}

int YFont::DrawGlyphOutline(platform::FontContext& dc, uint32_t character, int32_t x, int32_t y,
                            platform::PolyPolygonSink& sink) {
    platform::GlyphMetrics metrics;
    uint32_t size = dc.GetGlyphOutline(character, metrics, 0, nullptr);
    if (size == 0 || size == platform::kGlyphError) return 0;
    std::vector<uint8_t> buffer(size, 0);
    // The second call must fill exactly the size the first reported.
    if (dc.GetGlyphOutline(character, metrics, size, buffer.data()) != size) return 0;
    return DrawT2Outline(buffer.data(), size, x, y, sink);
}

void YFont::AppendGlyph(platform::FontContext& dc, uint32_t character, float scale, float& penX, float& penY,
                        float advanceScale, float, uint8_t doubleLinePoints, YShell& shell) {
    platform::GlyphMetrics metrics;
    uint32_t size = dc.GetGlyphOutline(character, metrics, 0, nullptr);
    if (size != 0 && size != platform::kGlyphError) {
        std::vector<uint8_t> buffer(size, 0);
        if (dc.GetGlyphOutline(character, metrics, size, buffer.data()) == size)
            ComputeT2Outline(buffer.data(), size, scale, penX, penY, doubleLinePoints, shell);
    }
    // The pen advances by the cell increment even when no outline was appended; penY is left
    // alone.
    penX += advanceScale * float(metrics.cellIncX) * scale;
}

void YFont::EndLine(PointArray& v, int lineStart, float startX, float penX, float length, int justify,
                    float& maxWidth) {
    float w = penX - startX;
    if (length > 0 && w > 0) {
        // Stretches the line about startX: startX 0, penX 5, length 10 gives f = 2, so x = 2
        // becomes 4 and w becomes 10.
        const float f = length / w;
        for (int i = lineStart; i < v.count; ++i) v[i].x = startX + (v[i].x - startX) * f;
        w = length;
    }
    // justify below 0 leaves the line starting at startX, 0 centres it on startX, above 0 ends it
    // at startX.
    const float shift = justify < 0 ? 0.0f : justify == 0 ? -w / 2 : -w;
    if (shift != 0)
        for (int i = lineStart; i < v.count; ++i) v[i].x += shift;
    maxWidth = std::max(maxWidth, w);
}

namespace {

// A filled bar under or through a line of text, as a one-contour native outline
// in device units (outer contours run clockwise with y up), from x0 to x1
// between bottom and top.
std::vector<uint8_t> RuleOutline(float x0, float x1, float bottom, float top) {
    // Sized for exactly one polygon header, one line record and three points, and header.size
    // holds that total, so WalkRecords takes the polygon whole.
    std::vector<uint8_t> records(sizeof(platform::PolygonHeader) + sizeof(platform::CurveHeader) +
                                 3 * sizeof(platform::PointFx));
    const auto at = [](float x, float y) { return platform::PointFx{FloatToFixed(x), FloatToFixed(y)}; };
    platform::PolygonHeader header{uint32_t(records.size()), platform::kPolygonType, at(x0, top)};
    platform::CurveHeader line{platform::kPrimLine, 3};
    // With the start point these trace top-left, top-right, bottom-right, bottom-left; the closing
    // edge is implicit.
    const platform::PointFx points[3] = {at(x1, top), at(x1, bottom), at(x0, bottom)};
    uint8_t* out = records.data();
    std::memcpy(out, &header, sizeof header);
    std::memcpy(out + sizeof header, &line, sizeof line);
    std::memcpy(out + sizeof header + sizeof line, points, sizeof points);
    return records;
}

}  // namespace

void YFont::AppendRules(const platform::TextMetrics& tm, float scale, float startX, float endX, float baseline,
                        uint8_t doubleLinePoints, YShell& shell) {
    if (!(endX > startX) || !(scale > 0)) return;
    // Width in outline units, because ComputeT2Outline multiplies by scale and adds startX: startX
    // 0, endX 20, scale 2 gives 10.
    const float width = (endX - startX) / scale;
    const auto rule = [&](float bottom, float top) {
        const std::vector<uint8_t> records = RuleOutline(0, width, bottom, top);
        ComputeT2Outline(records.data(), uint32_t(records.size()), scale, startX, baseline, doubleLinePoints, shell);
    };
    if (tm.underlined) {
        // The underline is at least one unit thick and centred on underscorePosition.
        const float half = float(std::max(tm.underscoreSize, 1)) / 2;
        rule(float(tm.underscorePosition) - half, float(tm.underscorePosition) + half);
    }
    if (tm.struckOut) {
        const float top = float(tm.strikeoutPosition);
        // The strikeout bar hangs down from strikeoutPosition by its size, at least one unit.
        rule(top - float(std::max(tm.strikeoutSize, 1)), top);
    }
}

struct YGlyphTriangles::Glyph {
    PointArray vertices;  // at the origin, scaled
    IntArray faces;       // triangles [3, a, b, c] over vertices
    int32_t advance = 0;  // cell increment in font units
};

YGlyphTriangles::YGlyphTriangles(platform::FontContext& dc, float scale) : dc_(dc), scale_(scale) {}
YGlyphTriangles::~YGlyphTriangles() = default;

const YGlyphTriangles::Glyph& YGlyphTriangles::Get(uint32_t character) {
    // operator[] makes an empty slot on first use; the glyph is created before the outline is
    // read, so a failed read stays cached as an empty glyph and is not retried.
    std::unique_ptr<Glyph>& slot = glyphs_[character];
    if (slot) return *slot;
    slot = std::make_unique<Glyph>();
    platform::GlyphMetrics metrics;
    const uint32_t size = dc_.GetGlyphOutline(character, metrics, 0, nullptr);
    // The advance is kept even when the outline is empty or fails, so blank characters still move
    // the pen.
    slot->advance = metrics.cellIncX;
    if (size != 0 && size != platform::kGlyphError) {
        std::vector<uint8_t> buffer(size, 0);
        if (dc_.GetGlyphOutline(character, metrics, size, buffer.data()) == size) {
            YShell outline;
            // Built at the origin with the cache's scale and no doubled points; Append offsets it
            // per use.
            ComputeT2Outline(buffer.data(), size, scale_, 0, 0, 0, outline);
            // Flat: no normals are made for the triangulation.
            outline.props |= YShell::kFaceted | YShell::kConvexFaces;
            if (outline.faces.count > 0) outline.TriangulateFaces();
            slot->vertices = std::move(outline.vertices);
            slot->faces = std::move(outline.faces);
        }
    }
    return *slot;
}

int YGlyphTriangles::Append(uint32_t character, float x, float y, YShell& shell) {
    const Glyph& g = Get(character);
    if (g.vertices.count == 0) return g.advance;
    const int base = shell.vertices.count;
    for (const Point3& v : g.vertices) shell.vertices.Append(Point3(v.x + x, v.y + y, v.z));
    // faces_ is a reused buffer sized to the glyph's face list and rebased entry by entry.
    faces_.SetLength(g.faces.count);
    for (int i = 0; i < g.faces.count;) {
        const int32_t n = g.faces[i];
        faces_[i++] = n;
        const int32_t m = n < 0 ? -n : n;
        // Counts are copied unchanged and only indices get base added; the i bound stops a count
        // longer than the list from running past its end.
        for (int32_t k = 0; k < m && i < g.faces.count; ++k, ++i) faces_[i] = g.faces[i] + base;
    }
    if (faces_.count > 0) shell.AppendFaces(faces_);
    shell.changed |= YShell::kChangedVertices;
    // The advance in font units; the caller scales it.
    return g.advance;
}

int YFont::BuildTextShell(platform::FontContext& dc, const char* text, float& penX, float& penY, int,
                          float size, float advanceScale, float lineScale, float lineSpacing, int justify,
                          float length, uint8_t doubleLinePoints, YShell& shell, float& maxWidth,
                          YGlyphTriangles* triangles) {
    const float scale = size * 0.1f;
    // Cached glyph vertices are already scaled, so a cache built at another scale is not used.
    if (triangles && triangles->Scale() != scale) triangles = nullptr;
    platform::TextMetrics tm;
    // When the metrics call fails, the default metrics set line height and rules.
    if (!dc.GetTextMetrics(tm)) tm = platform::TextMetrics();
    const float startX = penX;
    int lineStart = shell.vertices.count;
    const char* p = text ? text : "";

    // The character at p and the bytes it takes.
    auto decode = [](const char* s, int& bytes) -> uint32_t {
        int count = 0;
        int32_t c = Utf8Decode(s, &count);
        // A byte that does not decode is taken alone as its own value, so the walk always
        // advances.
        if (c < 0) {
            bytes = 1;
            return uint32_t(static_cast<unsigned char>(*s));
        }
        bytes = count;
        return uint32_t(c);
    };

    while (*p) {
        // One line.
        const float baseline = penY;
        while (*p) {
            int bytes = 1;
            uint32_t c = decode(p, bytes);
            p += bytes;
            if (c == 13) {
                // A lone carriage return sends the pen back to startX on the same line; before a
                // line feed it does nothing, the feed ending the line.
                if (*p != 10) penX = startX;
            } else if (c == 10) {
                // The line feed moves penY by the font height times lineScale, scale and
                // lineSpacing, then ends the line.
                penY += lineScale * float(tm.height) * scale * lineSpacing;
                break;
            } else if (triangles) {
                // The triangle path leaves the pen to the caller, so the advance is applied here;
                // AppendGlyph moves the pen itself.
                penX += advanceScale * float(triangles->Append(c, penX, penY, shell)) * scale;
            } else {
                AppendGlyph(dc, c, scale, penX, penY, advanceScale, lineScale, doubleLinePoints, shell);
            }
        }
        // Rules are appended before EndLine so their vertices, after lineStart, are stretched and
        // shifted with the text.
        AppendRules(tm, scale, startX, penX, baseline, doubleLinePoints, shell);
        EndLine(shell.vertices, lineStart, startX, penX, length, justify, maxWidth);
        penX = startX;
        lineStart = shell.vertices.count;
    }
    // A trailing line feed ends the outer loop, so no empty line follows it; the result is always
    // 0.
    return 0;
}
