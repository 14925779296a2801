// Glyph outlines from FreeType, with the font picked by fontconfig. Outlines are
// read unscaled in font units and scaled here, so that hinting never bends them;
// cubic segments (fonts with PostScript outlines) become quadratic ones.
#include "platform/GlyphOutline.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// The fontconfig configuration of the process, loaded on first use and freed at
// exit. It is our own rather than the library's implicit default, which is never
// released.
FcConfig* FontConfiguration() {
    struct Holder {
        FcConfig* config = FcInitLoadConfigAndFonts();
        ~Holder() {
            if (config) FcConfigDestroy(config);
        }
    };
    static Holder holder;
    return holder.config;
}

struct Vec {
    double x, y;
};

Vec Mid(const Vec& a, const Vec& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

Fixed16 ToFixed(double v) {
    double raw = std::nearbyint(v * 65536.0);
    int32_t r = raw >= double(INT32_MAX) ? INT32_MAX : raw <= double(INT32_MIN) ? INT32_MIN : int32_t(raw);
    uint32_t u = uint32_t(r);
    return Fixed16{uint16_t(u & 0xFFFFu), int16_t(uint16_t(u >> 16))};
}

int32_t Round(double v) {
    double r = std::nearbyint(v);
    return r >= double(INT32_MAX) ? INT32_MAX : r <= double(INT32_MIN) ? INT32_MIN : int32_t(r);
}

FT_Fixed RawFixed(const Fixed16& f) { return FT_Fixed(int32_t(uint32_t(uint16_t(f.value)) << 16 | f.fract)); }

int16_t Round16(double v) { return int16_t(std::clamp(Round(v), int32_t(INT16_MIN), int32_t(INT16_MAX))); }

// Writes the records of one glyph in device units (font units times k).
class RecordWriter {
public:
    explicit RecordWriter(double k) : k_(k) {}

    void BeginContour(const Vec& start) {
        polygonAt_ = bytes_.size();
        PolygonHeader header{0, kPolygonType, Point(start)};
        Put(&header, sizeof header);
        curveType_ = 0;
    }

    void Line(const Vec& p) {
        OpenCurve(kPrimLine);
        AddPoint(p);
    }

    // One spline: control points, then the on-contour end point.
    void Spline(const std::vector<Vec>& controls, const Vec& end) {
        curveType_ = 0;
        for (const Vec& c : controls) {
            OpenCurve(kPrimQSpline);
            AddPoint(c);
        }
        OpenCurve(kPrimQSpline);
        AddPoint(end);
        curveType_ = 0;
    }

    void EndContour() {
        curveType_ = 0;
        uint32_t size = uint32_t(bytes_.size() - polygonAt_);
        std::memcpy(bytes_.data() + polygonAt_, &size, sizeof size);
    }

    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    PointFx Point(const Vec& p) const { return PointFx{ToFixed(p.x * k_), ToFixed(p.y * k_)}; }

    void Put(const void* data, size_t n) {
        const auto* b = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), b, b + n);
    }

    // Starts a curve record of the type unless one is open with room for a point.
    void OpenCurve(uint16_t type) {
        if (curveType_ == type && CurrentCount() < 0xFFFF) return;
        curveAt_ = bytes_.size();
        CurveHeader header{type, 0};
        Put(&header, sizeof header);
        curveType_ = type;
    }

    uint16_t CurrentCount() const {
        CurveHeader header;
        std::memcpy(&header, bytes_.data() + curveAt_, sizeof header);
        return header.count;
    }

    void AddPoint(const Vec& p) {
        PointFx fx = Point(p);
        Put(&fx, sizeof fx);
        CurveHeader header;
        std::memcpy(&header, bytes_.data() + curveAt_, sizeof header);
        ++header.count;
        std::memcpy(bytes_.data() + curveAt_, &header, sizeof header);
    }

    double k_;
    std::vector<uint8_t> bytes_;
    size_t polygonAt_ = 0;
    size_t curveAt_ = 0;
    uint16_t curveType_ = 0;
};

// A cubic segment as quadratic splines: split into four pieces by de Casteljau,
// each approximated by the quadratic whose control point is (3 (c1 + c2) - p0 - p3) / 4.
void CubicToQuadratics(const Vec& p0, const Vec& c1, const Vec& c2, const Vec& p3, int depth, RecordWriter& out) {
    if (depth > 0) {
        Vec a = Mid(p0, c1), b = Mid(c1, c2), c = Mid(c2, p3);
        Vec d = Mid(a, b), e = Mid(b, c);
        Vec m = Mid(d, e);
        CubicToQuadratics(p0, a, d, m, depth - 1, out);
        CubicToQuadratics(m, e, c, p3, depth - 1, out);
        return;
    }
    Vec q{(3 * (c1.x + c2.x) - p0.x - p3.x) / 4, (3 * (c1.y + c2.y) - p0.y - p3.y) / 4};
    out.Spline({q}, p3);
}

// The records of one contour of points [first, last] of the outline. The contour
// starts at its first on-contour point (or midway between its first two control
// points when it has none) and runs back to it; a closing straight segment is
// implied and not written.
void WriteContour(const FT_Outline& outline, int first, int last, RecordWriter& out) {
    const int n = last - first + 1;
    if (n < 2) return;
    auto point = [&](int i) { return Vec{double(outline.points[first + i].x), double(outline.points[first + i].y)}; };
    auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[first + i]); };

    int s = -1;
    for (int i = 0; i < n && s < 0; ++i)
        if (tag(i) == FT_CURVE_TAG_ON) s = i;

    struct Item {
        Vec p;
        int tag;
    };
    std::vector<Item> seq;
    Vec start;
    if (s >= 0) {
        start = point(s);
        for (int j = 1; j < n; ++j) seq.push_back({point((s + j) % n), tag((s + j) % n)});
    } else {
        start = Mid(point(0), point(1));
        for (int j = 1; j < n; ++j) seq.push_back({point(j), tag(j)});
        seq.push_back({point(0), tag(0)});
    }
    seq.push_back({start, FT_CURVE_TAG_ON});

    out.BeginContour(start);
    Vec current = start;
    std::vector<Vec> conics;
    std::vector<Vec> cubics;
    for (size_t i = 0; i < seq.size(); ++i) {
        const Item& item = seq[i];
        const bool closing = i + 1 == seq.size();
        if (item.tag == FT_CURVE_TAG_CONIC) {
            conics.push_back(item.p);
            continue;
        }
        if (item.tag == FT_CURVE_TAG_CUBIC) {
            cubics.push_back(item.p);
            continue;
        }
        if (!conics.empty()) {
            out.Spline(conics, item.p);
        } else if (cubics.size() == 2) {
            CubicToQuadratics(current, cubics[0], cubics[1], item.p, 2, out);
        } else if (cubics.size() == 1) {
            // Not a valid outline; taken as a quadratic through the one control point.
            out.Spline(cubics, item.p);
        } else if (!closing) {
            out.Line(item.p);
        }
        conics.clear();
        cubics.clear();
        current = item.p;
    }
    out.EndContour();
}

// One contour of an outline: its point range, the signed area of its control
// polygon (negative for clockwise contours, the outer ones) and the contour it
// lies in when it is a hole.
struct ContourInfo {
    int first, last;
    double area;
    int parent = -1;
};

bool Inside(const FT_Outline& outline, const ContourInfo& c, double x, double y) {
    bool in = false;
    for (int i = c.first, j = c.last; i <= c.last; j = i++) {
        double xi = outline.points[i].x, yi = outline.points[i].y;
        double xj = outline.points[j].x, yj = outline.points[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The contours in the order the outline walk expects: every outer contour
// followed by the holes it holds. Fonts list contours in any order (a hole may
// come before its outer contour); a hole belongs to the smallest outer contour
// around its first point. Holes inside no outer contour come last.
std::vector<ContourInfo> OrderContours(const FT_Outline& outline) {
    std::vector<ContourInfo> contours;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        int last = outline.contours[c];
        if (last < first || last >= outline.n_points) break;
        double area = 0;
        for (int i = first, j = last; i <= last; j = i++)
            area += double(outline.points[j].x) * outline.points[i].y - double(outline.points[j].y) * outline.points[i].x;
        contours.push_back({first, last, area});
        first = last + 1;
    }
    for (ContourInfo& hole : contours) {
        if (hole.area <= 0) continue;
        double x = outline.points[hole.first].x, y = outline.points[hole.first].y;
        double best = 0;
        for (size_t k = 0; k < contours.size(); ++k) {
            const ContourInfo& outer = contours[k];
            if (outer.area > 0 || !Inside(outline, outer, x, y)) continue;
            if (hole.parent < 0 || -outer.area < best) {
                hole.parent = int(k);
                best = -outer.area;
            }
        }
    }
    std::vector<ContourInfo> ordered;
    for (size_t k = 0; k < contours.size(); ++k) {
        if (contours[k].area > 0) continue;
        ordered.push_back(contours[k]);
        for (const ContourInfo& hole : contours)
            if (hole.area > 0 && hole.parent == int(k)) ordered.push_back(hole);
    }
    for (const ContourInfo& hole : contours)
        if (hole.area > 0 && hole.parent < 0) ordered.push_back(hole);
    return ordered;
}

class FreeTypeFontContext final : public FontContext {
public:
    ~FreeTypeFontContext() override {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    bool Open(const FontRequest& request) {
        if (!FindFontFile(request)) return false;
        if (FT_Init_FreeType(&library_) != 0) return false;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, file_.c_str(), index_, &face) != 0 || !face) return false;
        face_ = face;
        if (!FT_IS_SCALABLE(face_)) return false;
        symbol_ = request.charSet == 2 && FT_Select_Charmap(face_, FT_ENCODING_MS_SYMBOL) == 0;
        if (!symbol_) FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
        const double unitsPerEm = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
        double ascent = face_->ascender, descent = -double(face_->descender);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
        if (ascent + descent <= 0) {
            ascent = unitsPerEm * 0.8;
            descent = unitsPerEm * 0.2;
        }
        int32_t height = request.height == 0 ? 16 : request.height;
        k_ = height > 0 ? double(height) / (ascent + descent) : -double(height) / unitsPerEm;

        metrics_.ascent = Round(ascent * k_);
        metrics_.descent = Round(descent * k_);
        metrics_.height = metrics_.ascent + metrics_.descent;
        metrics_.internalLeading = std::max(0, metrics_.height - Round(unitsPerEm * k_));
        double gap = double(face_->height) - (double(face_->ascender) - double(face_->descender));
        metrics_.externalLeading = std::max(0, Round(gap * k_));
        metrics_.aveCharWidth = os2 ? Round(os2->xAvgCharWidth * k_) : Round(unitsPerEm * 0.5 * k_);
        metrics_.maxCharWidth = Round(double(face_->bbox.xMax - face_->bbox.xMin) * k_);
        metrics_.weight = request.weight;
        // Underline from the face (FreeType gives the bar's centre), strike-out
        // from the OS/2 table; fonts without them get the usual proportions.
        metrics_.underlined = request.underline;
        metrics_.struckOut = request.strikeOut;
        double underlineSize = face_->underline_thickness > 0 ? face_->underline_thickness : unitsPerEm / 20.0;
        double underlineAt = face_->underline_thickness > 0 ? face_->underline_position : -unitsPerEm / 10.0;
        double strikeSize = os2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : underlineSize;
        double strikeAt = os2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutPosition : unitsPerEm * 0.3 + strikeSize / 2;
        metrics_.underscoreSize = std::max(1, Round(underlineSize * k_));
        metrics_.underscorePosition = Round(underlineAt * k_);
        metrics_.strikeoutSize = std::max(1, Round(strikeSize * k_));
        metrics_.strikeoutPosition = Round(strikeAt * k_);
        // The rendering size of bitmaps: one pixel per device unit. Fonts too large
        // for a sensible bitmap render none.
        const double em = unitsPerEm * k_;
        sized_ = em <= 16384 &&
                 FT_Set_Char_Size(face_, 0, std::max<FT_F26Dot6>(64, FT_F26Dot6(std::lround(em * 64))), 72, 72) == 0;
        return true;
    }

    uint32_t GetGlyphOutline(uint32_t character, GlyphMetrics& metrics, uint32_t size, void* buffer) override {
        metrics = GlyphMetrics();
        if (!Load(character)) return kGlyphError;
        metrics = glyphMetrics_;
        const std::vector<uint8_t>& bytes = records_;
        const uint32_t needed = uint32_t(bytes.size());
        if (size == 0 || !buffer) return needed;
        if (size < needed) return kGlyphError;
        std::memcpy(buffer, bytes.data(), needed);
        return needed;
    }

    uint32_t GetGlyphBitmap(uint32_t character, const GlyphMatrix& transform, GlyphMetrics& metrics, uint32_t size,
                            void* buffer) override {
        metrics = GlyphMetrics();
        if (!sized_) return kGlyphError;
        FT_UInt glyph = GlyphIndex(character);
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return kGlyphError;
        FT_GlyphSlot slot = face_->glyph;
        FT_Matrix m{RawFixed(transform.m11), RawFixed(transform.m21), RawFixed(transform.m12), RawFixed(transform.m22)};
        FT_Vector advance = slot->advance;
        FT_Vector_Transform(&advance, &m);
        metrics.cellIncX = Round16(double(advance.x) / 64);
        metrics.cellIncY = Round16(double(advance.y) / 64);
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) return 0;
        FT_Outline_Transform(&slot->outline, &m);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return kGlyphError;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return kGlyphError;
        metrics.blackBoxX = bitmap.width;
        metrics.blackBoxY = bitmap.rows;
        metrics.originX = slot->bitmap_left;
        metrics.originY = slot->bitmap_top;
        const uint32_t stride = GlyphBitmapStride(bitmap.width);
        const uint64_t needed64 = uint64_t(stride) * bitmap.rows;
        if (needed64 >= kGlyphError) return kGlyphError;
        const uint32_t needed = uint32_t(needed64);
        if (size == 0 || !buffer) return needed;
        if (size < needed) return kGlyphError;
        auto* out = static_cast<uint8_t*>(buffer);
        std::memset(out, 0, needed);
        const uint32_t rowBytes = (bitmap.width + 7) / 8;
        for (uint32_t row = 0; row < bitmap.rows; ++row) {
            // A negative pitch stores the rows from the bottom up.
            const uint8_t* from = bitmap.pitch >= 0 ? bitmap.buffer + size_t(row) * size_t(bitmap.pitch)
                                                    : bitmap.buffer + size_t(bitmap.rows - 1 - row) * size_t(-bitmap.pitch);
            std::memcpy(out + size_t(row) * stride, from, rowBytes);
        }
        return needed;
    }

    bool GetTextMetrics(TextMetrics& metrics) override {
        metrics = metrics_;
        return true;
    }

    const std::string& FontFile() const override { return file_; }

private:
    bool FindFontFile(const FontRequest& request) {
        FcConfig* config = FontConfiguration();
        if (!config) return false;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return false;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, request.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return false;
        FcChar8* file = nullptr;
        int index = 0;
        bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
        if (found) {
            file_ = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) index_ = index;
        }
        FcPatternDestroy(match);
        return found;
    }

    // The glyph of a character; with the symbol map, codes below 256 are looked up
    // in its range at 0xF000 first.
    FT_UInt GlyphIndex(uint32_t character) const {
        if (symbol_ && character < 256)
            if (FT_UInt glyph = FT_Get_Char_Index(face_, 0xF000u | character)) return glyph;
        return FT_Get_Char_Index(face_, character);
    }

    // Loads the character's glyph into records_ and glyphMetrics_; the last
    // character is kept, since callers ask for its size first and its outline next.
    bool Load(uint32_t character) {
        if (loaded_ && character == character_) return true;
        loaded_ = false;
        FT_UInt glyph = GlyphIndex(character);
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        glyphMetrics_ = GlyphMetrics();
        glyphMetrics_.blackBoxX = uint32_t(std::max(0, Round(double(slot->metrics.width) * k_)));
        glyphMetrics_.blackBoxY = uint32_t(std::max(0, Round(double(slot->metrics.height) * k_)));
        glyphMetrics_.originX = Round(double(slot->metrics.horiBearingX) * k_);
        glyphMetrics_.originY = Round(double(slot->metrics.horiBearingY) * k_);
        glyphMetrics_.cellIncX = Round16(double(slot->metrics.horiAdvance) * k_);
        glyphMetrics_.cellIncY = 0;
        records_.clear();
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0) {
            FT_Outline& outline = slot->outline;
            // Outer contours clockwise, as in TrueType; PostScript outlines run the other way.
            if (FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_POSTSCRIPT) FT_Outline_Reverse(&outline);
            RecordWriter writer(k_);
            for (const ContourInfo& c : OrderContours(outline)) WriteContour(outline, c.first, c.last, writer);
            records_ = std::move(writer.Bytes());
        }
        character_ = character;
        loaded_ = true;
        return true;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::string file_;
    int index_ = 0;
    double k_ = 1;
    bool sized_ = false;
    bool symbol_ = false;
    TextMetrics metrics_;
    bool loaded_ = false;
    uint32_t character_ = 0;
    GlyphMetrics glyphMetrics_;
    std::vector<uint8_t> records_;
};

}  // namespace

std::unique_ptr<FontContext> FontContext::Create(const FontRequest& request) {
    auto context = std::make_unique<FreeTypeFontContext>();
    if (!context->Open(request)) return nullptr;
    return context;
}

}  // namespace platform
