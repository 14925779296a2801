// The glyph-outline layer: font choice, metrics and the native record form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/GlyphOutline.h"

using namespace platform;

namespace {

// Fixed16 holds a whole part plus a fraction in 65536ths, so value 3 with fract 32768 gives 3.5.
double ToDouble(const Fixed16& f) { return f.value + f.fract / 65536.0; }

// Tallies from one walk over an outline buffer; sound turns false as soon as the record layout
// breaks.
struct Walk {
    int contours = 0;
    int lines = 0;
    int splines = 0;
    bool sound = true;
    // Twice the signed area of each contour's records (control points included).
    std::vector<double> areas;
};

// Reads the buffer as polygon records back to back, each a header whose size covers itself and its
// curves, each curve a CurveHeader followed by count points; the header's start point opens the
// contour's point list.
Walk WalkRecords(const std::vector<uint8_t>& b) {
    Walk w;
    size_t at = 0;
    while (at + sizeof(PolygonHeader) <= b.size()) {
        PolygonHeader h;
        std::memcpy(&h, b.data() + at, sizeof h);
        // A size smaller than the header would keep at from moving past it, and one past the
        // buffer would read beyond it, so either stops the walk.
        if (h.type != kPolygonType || h.size < sizeof h || at + h.size > b.size()) {
            w.sound = false;
            return w;
        }
        ++w.contours;
        std::vector<std::pair<double, double>> pts{{ToDouble(h.start.x), ToDouble(h.start.y)}};
        size_t c = at + sizeof h;
        while (c < at + h.size) {
            CurveHeader curve;
            std::memcpy(&curve, b.data() + c, sizeof curve);
            c += sizeof curve;
            if (curve.type == kPrimLine) ++w.lines;
            else if (curve.type == kPrimQSpline) ++w.splines;
            else w.sound = false;
            for (int i = 0; i < curve.count; ++i, c += sizeof(PointFx)) {
                PointFx p;
                std::memcpy(&p, b.data() + c, sizeof p);
                pts.emplace_back(ToDouble(p.x), ToDouble(p.y));
            }
        }
        // The curves must end exactly at the record's end; an overrun leaves c past it.
        if (c != at + h.size) w.sound = false;
        double area = 0;
        // Shoelace sum over the closed point list: the square (0,0),(1,0),(1,1),(0,1) gives
        // 0+1+1+0 = 2, twice its area, positive when counterclockwise with y up.
        for (size_t i = 0; i < pts.size(); ++i) {
            const auto& p = pts[i];
            const auto& q = pts[(i + 1) % pts.size()];
            area += p.first * q.second - p.second * q.first;
        }
        w.areas.push_back(area);
        at += h.size;
    }
    if (at != b.size()) w.sound = false;
    return w;
}

// The first call, with size 0 and no buffer, only asks for the byte count; 0 means no outline and
// gives an empty vector, as does kGlyphError.
std::vector<uint8_t> Outline(FontContext& dc, uint32_t c, GlyphMetrics& m) {
    uint32_t size = dc.GetGlyphOutline(c, m, 0, nullptr);
    if (size == 0 || size == kGlyphError) return {};
    std::vector<uint8_t> buffer(size);
    // Filling the buffer must report the same count the size query gave.
    EXPECT_EQ(dc.GetGlyphOutline(c, m, size, buffer.data()), size);
    return buffer;
}

}  // namespace

TEST(GlyphOutline, GivesRecordsWithOuterContoursClockwise) {
    FontRequest request;
    request.faceName = "DejaVu Sans";
    auto dc = FontContext::Create(request);
    if (!dc) GTEST_SKIP() << "no scalable font installed";

    TextMetrics tm;
    ASSERT_TRUE(dc->GetTextMetrics(tm));
    EXPECT_EQ(tm.height, 100);
    EXPECT_EQ(tm.ascent + tm.descent, tm.height);
    EXPECT_GT(tm.ascent, tm.descent);

    GlyphMetrics m;
    std::vector<uint8_t> o = Outline(*dc, 'O', m);
    Walk w = WalkRecords(o);
    EXPECT_TRUE(w.sound);
    ASSERT_EQ(w.contours, 2);
    EXPECT_GT(w.splines, 0);
    // Negative under the shoelace sign above means the outer contour runs clockwise.
    EXPECT_LT(w.areas[0], 0);  // outer, clockwise
    EXPECT_GT(w.areas[1], 0);  // hole
    EXPECT_GT(m.cellIncX, 20);
    EXPECT_GT(m.blackBoxY, 50u);

    std::vector<uint8_t> l = Outline(*dc, 'l', m);
    w = WalkRecords(l);
    EXPECT_TRUE(w.sound);
    EXPECT_EQ(w.contours, 1);
    EXPECT_EQ(w.splines, 0);
    EXPECT_GT(w.lines, 0);

    // A space has no outline but a cell; a short buffer is refused.
    EXPECT_EQ(dc->GetGlyphOutline(' ', m, 0, nullptr), 0u);
    EXPECT_GT(m.cellIncX, 0);
    // A buffer smaller than the reported size gives kGlyphError rather than a partial outline.
    std::vector<uint8_t> small(8);
    EXPECT_EQ(dc->GetGlyphOutline('O', m, uint32_t(small.size()), small.data()), kGlyphError);

    // A negative height is the em height: the same font comes out smaller.
    request.height = -100;
    auto em = FontContext::Create(request);
    ASSERT_NE(em, nullptr);
    ASSERT_TRUE(em->GetTextMetrics(tm));
    EXPECT_GT(tm.height, 100);
}

TEST(GlyphOutline, PicksABoldFaceForABoldWeight) {
    FontRequest plain;
    plain.faceName = "DejaVu Sans";
    FontRequest bold = plain;
    bold.weight = 700;
    auto a = FontContext::Create(plain);
    auto b = FontContext::Create(bold);
    if (!a || !b) GTEST_SKIP() << "no scalable font installed";
    // The bold weight must pick another font file, not the plain one drawn heavier.
    EXPECT_NE(a->FontFile(), b->FontFile());
}
