// Text as polygon geometry: the outline walk over native records (hand-made
// buffers), and the layout of real glyphs from an installed font.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "geometry/YFont.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"

using platform::CurveHeader;
using platform::Fixed16;
using platform::PointFx;
using platform::PolygonHeader;

namespace {

using XY = std::pair<double, double>;

// Builds a native outline buffer record by record.
struct Records {
    std::vector<uint8_t> bytes;
    size_t polygon = 0;

    // Converts to 16.16 fixed point: the rounded value times 65536 splits into a low 16-bit
    // fraction and a signed high integer part, so -0.5 gives -32768, that is fraction 0x8000 with
    // integer part -1.
    static Fixed16 Fx(double v) {
        uint32_t u = uint32_t(int32_t(std::lround(v * 65536.0)));
        return Fixed16{uint16_t(u & 0xFFFF), int16_t(uint16_t(u >> 16))};
    }
    template <class T>
    void Put(const T& v) {
        // Copies the object's bytes as they lie in memory, so the buffer uses the host's byte
        // order and the structs' own layout.
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), b, b + sizeof v);
    }
    Records& Polygon(XY start, uint32_t type = platform::kPolygonType) {
        // Remembers where this header starts so End can write the polygon's byte size into its
        // first field, which is left 0 here.
        polygon = bytes.size();
        Put(PolygonHeader{0, type, PointFx{Fx(start.first), Fx(start.second)}});
        return *this;
    }
    Records& Curve(uint16_t type, const std::vector<XY>& points) {
        Put(CurveHeader{type, uint16_t(points.size())});
        for (const XY& p : points) Put(PointFx{Fx(p.first), Fx(p.second)});
        return *this;
    }
    Records& Line(const std::vector<XY>& points) { return Curve(platform::kPrimLine, points); }
    Records& Spline(const std::vector<XY>& points) { return Curve(platform::kPrimQSpline, points); }
    Records& End() {
        // The size counts from the polygon header to the end of the buffer, so End must come after
        // the polygon's last curve and before the next Polygon call moves the offset.
        uint32_t size = uint32_t(bytes.size() - polygon);
        std::memcpy(bytes.data() + polygon, &size, sizeof size);
        return *this;
    }
    // A square contour from `at` with side s: clockwise (an outer contour) or not.
    Records& Square(XY at, double s, bool clockwise) {
        auto [x, y] = at;
        Polygon(at);
        // Four corners in all: the start point from the header plus three line points; clockwise,
        // with y pointing up, means going up the left side first.
        if (clockwise) Line({{x, y + s}, {x + s, y + s}, {x + s, y}});
        else Line({{x + s, y}, {x + s, y + s}, {x, y + s}});
        return End();
    }
};

struct FaceCounts {
    int faces = 0;
    int holes = 0;
    std::vector<int> sizes;  // signed counts in order
};

// Walks the face list, where each entry is a signed vertex count followed by that many indices:
// positive counts are faces, negative ones holes, and a zero count is skipped on its own.
FaceCounts CountFaces(const YShell& shell) {
    FaceCounts c;
    const IntArray& f = shell.faces;
    for (int i = 0; i < f.count;) {
        int n = f[i];
        if (n > 0) ++c.faces;
        if (n < 0) ++c.holes;
        if (n != 0) c.sizes.push_back(n);
        i += 1 + std::abs(n);
    }
    return c;
}

// Keeps what a device context's poly-polygon call would draw.
struct RecordingSink : platform::PolyPolygonSink {
    int calls = 0;
    std::vector<std::vector<XY>> polygons;
    // Points arrive as one flat run, consumed polygon by polygon according to counts.
    bool PolyPolygon(const platform::DevicePoint* points, const int32_t* counts, int32_t n) override {
        ++calls;
        for (int32_t i = 0; i < n; ++i) {
            polygons.emplace_back();
            for (int32_t k = 0; k < counts[i]; ++k, ++points) polygons.back().push_back({points->x, points->y});
        }
        return true;
    }
};

// Applies the matrix to a row vector: x' = m11 x + m21 y and y' = m12 x + m22 y.
XY Apply(const platform::GlyphMatrix& m, XY p) {
    return {FixedToFloat(m.m11) * p.first + FixedToFloat(m.m21) * p.second,
            FixedToFloat(m.m12) * p.first + FixedToFloat(m.m22) * p.second};
}

int Outline(const Records& r, YShell& shell, float scale = 1, float x0 = 0, float y0 = 0, bool twice = false) {
    return ComputeT2Outline(r.bytes.data(), uint32_t(r.bytes.size()), scale, x0, y0, twice ? 1 : 0, shell);
}

// Compares b's vertices with the tail of a that starts at index from, so a glyph laid out alone
// can be matched inside a longer text.
void ExpectSameVertices(const YShell& a, int from, const YShell& b, const std::string& what) {
    ASSERT_EQ(a.vertices.count - from, b.vertices.count) << what;
    for (int i = 0; i < b.vertices.count; ++i) {
        EXPECT_NEAR(a.vertices[from + i].x, b.vertices[i].x, 1e-4f) << what << " vertex " << i;
        EXPECT_NEAR(a.vertices[from + i].y, b.vertices[i].y, 1e-4f) << what << " vertex " << i;
    }
}

}  // namespace

TEST(ComputeT2Outline, ClassesContoursByOrientation) {
    Records r;
    r.Square({0, 0}, 10, true).Square({2, 2}, 6, false).Square({20, 0}, 5, true);
    YvRef<YShell> shell = new YShell();
    const Point3 before(9, 9, 9);
    // A vertex already present shows that the outline is appended after it: new indices start at
    // 1, giving 1 + 3 * 4 = 13 vertices.
    shell->SetVertices(1, &before);
    // Cleared so the flag checked below can only come from the outline call.
    shell->changed = 0;
    EXPECT_EQ(Outline(r, *shell, 0.5f, 1, 2), 3);
    ASSERT_EQ(shell->vertices.count, 13);
    // The third corner of the first square is (10, 10); scaled by 0.5 and offset by (1, 2) it
    // lands at (6, 7).
    EXPECT_EQ(shell->vertices[3], Point3(6, 7, 0));
    const std::vector<int32_t> faces(shell->faces.begin(), shell->faces.end());
    // The counter-clockwise inner square becomes the hole -4; the return value 3 is one for each
    // contour taken.
    const std::vector<int32_t> expected = {4, 1, 2, 3, 4, -4, 5, 6, 7, 8, 4, 9, 10, 11, 12};
    EXPECT_EQ(faces, expected);
    EXPECT_TRUE(shell->props & YShell::kConvexFaces);
    EXPECT_TRUE(shell->changed & YShell::kChangedVertices);

    // The first contour starts a face whatever its orientation.
    Records ccw;
    ccw.Square({0, 0}, 10, false).Square({2, 2}, 6, false);
    YvRef<YShell> first = new YShell();
    Outline(ccw, *first);
    FaceCounts c = CountFaces(*first);
    EXPECT_EQ(c.faces, 1);
    EXPECT_EQ(c.holes, 1);

    // An outline drawing closes every contour and has no holes.
    YvRef<YPolyline> lines = new YPolyline();
    Outline(r, *lines);
    c = CountFaces(*lines);
    EXPECT_EQ(c.faces, 3);
    EXPECT_EQ(c.holes, 0);
    EXPECT_EQ(c.sizes, (std::vector<int>{5, 5, 5}));
    // Each contour gets its start repeated at its end, hence five vertices per square.
    EXPECT_EQ(lines->vertices[4], lines->vertices[0]);
}

TEST(ComputeT2Outline, FlattensSplinesByScale) {
    struct Case {
        const char* name;
        std::vector<XY> spline;
        float scale;
        std::vector<XY> points;  // after the start point (0, 0)
    };
    // Worked numbers for the quadratic from (0, 0) through control (5, 10) to (10, 0): its
    // midpoint is 0.25 * 0 + 0.5 * 5 + 0.25 * 10 = 5 across and 0.5 * 10 = 5 up, and at a quarter
    // it is (2.5, 3.75); the finer scale halves the steps. With two control points the on-curve
    // point (5, 10) between them is implied.
    const Case cases[] = {
        {"one segment, coarse", {{5, 10}, {10, 0}}, 0.05f, {{5, 5}, {10, 0}}},
        {"one segment, fine", {{5, 10}, {10, 0}}, 0.5f, {{2.5, 3.75}, {5, 5}, {7.5, 3.75}, {10, 0}}},
        {"implied on-curve point", {{0, 10}, {10, 10}, {10, 0}}, 0.05f, {{1.25, 7.5}, {5, 10}, {8.75, 7.5}, {10, 0}}},
    };
    for (const Case& c : cases) {
        Records r;
        r.Polygon({0, 0}).Spline(c.spline).End();
        YvRef<YShell> shell = new YShell();
        Outline(r, *shell, c.scale);
        ASSERT_EQ(shell->vertices.count, int(c.points.size()) + 1) << c.name;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(shell->vertices[int(i) + 1].x, c.points[i].first * c.scale, 1e-5f) << c.name << " " << i;
            EXPECT_NEAR(shell->vertices[int(i) + 1].y, c.points[i].second * c.scale, 1e-5f) << c.name << " " << i;
        }
    }
}

TEST(ComputeT2Outline, DoublesOnlyStraightPoints) {
    Records r;
    r.Polygon({0, 0}).Line({{10, 0}, {10, 10}}).Spline({{5, 15}, {0, 10}}).End();
    YvRef<YShell> once = new YShell();
    YvRef<YShell> twice = new YShell();
    Outline(r, *once, 0.05f);
    Outline(r, *twice, 0.05f, 0, 0, true);
    // Start point, two line points and the spline's two flattened points; with doubling only the
    // two line points repeat.
    EXPECT_EQ(once->vertices.count, 1 + 2 + 2);
    ASSERT_EQ(twice->vertices.count, 1 + 4 + 2);
    EXPECT_EQ(twice->vertices[1], twice->vertices[2]);
    EXPECT_EQ(twice->vertices[3], twice->vertices[4]);
    EXPECT_NE(twice->vertices[5], twice->vertices[6]);
}

TEST(ComputeT2Outline, TakesGlyphsBeyondTheOldWorkingBuffer) {
    // 200 contours of 30 points: more than 150 contours and 4500 points.
    Records r;
    for (int k = 0; k < 200; ++k) {
        double x = k * 20.0;
        std::vector<XY> pts;
        // Starting at angle zero, the top of the circle, x grows while y falls, so each contour
        // runs clockwise and is an outer face; 30 points each gives 6000 vertices.
        for (int i = 1; i < 30; ++i) pts.push_back({x + 10 * std::sin(i * 0.2094), 10 * std::cos(i * 0.2094)});
        r.Polygon({x, 10}).Line(pts).End();
    }
    YvRef<YShell> shell = new YShell();
    EXPECT_EQ(Outline(r, *shell), 200);
    EXPECT_EQ(shell->vertices.count, 6000);
    FaceCounts c = CountFaces(*shell);
    EXPECT_EQ(c.faces, 200);
    EXPECT_EQ(c.holes, 0);
}

TEST(ComputeT2Outline, StopsAtRecordsThatDoNotFit) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int vertices;
    };
    std::vector<Case> cases;
    Records good;
    good.Square({0, 0}, 10, true);
    {
        Records r = good;
        // Dropping the last 4 bytes makes the declared polygon size exceed the buffer, and nothing
        // is read.
        r.bytes.resize(r.bytes.size() - 4);
        cases.push_back({"polygon longer than the buffer", r.bytes, 0});
    }
    {
        Records r;
        r.Polygon({0, 0}).Line({{1, 1}, {2, 2}}).End();
        uint16_t count = 500;
        // Overwrites the point count, which follows the curve's 16-bit type field; the start point
        // from the header remains as the only vertex.
        std::memcpy(r.bytes.data() + sizeof(PolygonHeader) + 2, &count, sizeof count);
        cases.push_back({"curve longer than its polygon", r.bytes, 1});
    }
    {
        Records r;
        // Type 7 is not the polygon type, so the whole record is skipped by its size and the
        // following square still gives 4 vertices.
        r.Polygon({5, 5}, 7).Line({{1, 1}}).End().Square({0, 0}, 10, true);
        cases.push_back({"foreign polygon type skipped", r.bytes, 4});
    }
    {
        Records r;
        // The unknown curve type 9 is passed over with its points, and the following line adds (3,
        // 3) after the start.
        r.Polygon({0, 0}).Curve(9, {{1, 1}, {2, 2}}).Line({{3, 3}}).End();
        cases.push_back({"foreign curve type skipped", r.bytes, 2});
    }
    {
        Records r = good;
        uint32_t tiny = 3;
        std::memcpy(r.bytes.data(), &tiny, sizeof tiny);
        cases.push_back({"polygon size below its header", r.bytes, 0});
    }
    cases.push_back({"header cut short", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 10), 0});
    for (const Case& c : cases) {
        YvRef<YShell> shell = new YShell();
        ComputeT2Outline(c.bytes.data(), uint32_t(c.bytes.size()), 1, 0, 0, 0, *shell);
        EXPECT_EQ(shell->vertices.count, c.vertices) << c.name;
        // Even a single surviving start point forms one face.
        EXPECT_EQ(CountFaces(*shell).faces, c.vertices ? 1 : 0) << c.name;
    }
}

TEST(GlyphTransforms, RotateAndShear) {
    struct Case {
        const char* name;
        platform::GlyphMatrix m;
        XY in, out;
    };
    const Case cases[] = {
        {"rotation 90, x axis", GlyphRotation(90), {1, 0}, {0, 1}},
        {"rotation 90, y axis", GlyphRotation(90), {0, 1}, {-1, 0}},
        {"rotation -30", GlyphRotation(-30), {1, 0}, {std::sqrt(0.75), -0.5}},
        {"rotation 0 is the identity", GlyphRotation(0), {3, -2}, {3, -2}},
        {"italic keeps the baseline", GlyphItalic(), {1, 0}, {1, 0}},
        {"italic leans to the right", GlyphItalic(), {0, 1}, {0.25, 1}},
    };
    for (const Case& c : cases) {
        XY got = Apply(c.m, c.in);
        EXPECT_NEAR(got.first, c.out.first, 1e-4) << c.name;
        EXPECT_NEAR(got.second, c.out.second, 1e-4) << c.name;
    }
    // 1e9 and -1e9 overflow the signed 16-bit integer part and clamp to its limits, while -0.5 and
    // 1.5 are exact in 16.16.
    const platform::GlyphMatrix big = {FloatToFixed(1e9), FloatToFixed(-1e9), FloatToFixed(-0.5), FloatToFixed(1.5)};
    EXPECT_EQ(big.m11.value, INT16_MAX) << "saturates";
    EXPECT_EQ(big.m12.value, INT16_MIN) << "saturates";
    EXPECT_EQ(FixedToFloat(big.m21), -0.5f);
    EXPECT_EQ(FixedToFloat(big.m22), 1.5f);
}

TEST(DrawT2Outline, ControlPointsWithYNegated) {
    Records r;
    // The curve of type 9 is not drawn; the spline's control point is passed through as a point,
    // not flattened.
    r.Polygon({1, 2}).Line({{10, 2}}).Spline({{10.4, 12.6}, {1, 12}}).Curve(9, {{50, 50}}).End();
    r.Square({20, 0}, 4, true);
    r.Polygon({0, 0}, 7).Line({{5, 5}}).End();  // another record type: skipped
    RecordingSink sink;
    EXPECT_EQ(DrawT2Outline(r.bytes.data(), uint32_t(r.bytes.size()), 100, 200, sink), 2);
    EXPECT_EQ(sink.calls, 1);
    // Device points are the origin plus x and the origin minus y, in whole units: the control
    // point (10.4, 12.6) becomes (110, 187).
    const std::vector<std::vector<XY>> expected = {
        {{101, 198}, {110, 198}, {110, 187}, {101, 188}},
        {{120, 200}, {120, 196}, {124, 196}, {124, 200}},
    };
    EXPECT_EQ(sink.polygons, expected);

    RecordingSink none;
    EXPECT_EQ(DrawT2Outline(r.bytes.data(), 10, 0, 0, none), 0) << "header cut short";
    EXPECT_EQ(none.calls, 0);
}

class YFontLayout : public ::testing::Test {
protected:
    void SetUp() override {
        platform::FontRequest request;
        request.faceName = "DejaVu Sans";
        dc = platform::FontContext::Create(request);
        // Tests in this fixture are skipped, not failed, when the face cannot be created.
        if (!dc) GTEST_SKIP() << "no scalable font installed";
        ASSERT_TRUE(dc->GetTextMetrics(tm));
    }

    struct Result {
        YvRef<YShell> shell;
        float penX, penY, maxWidth;
    };

    Result Layout(const char* text, float x = 0, float y = 0, int justify = -1, float length = 0,
                  bool twice = false, YShell* target = nullptr) {
        // The pen starts at (x, y) and is updated in place, together with the widest line width,
        // by BuildTextShell.
        Result r{target ? target : new YShell(), x, y, 0};
        YFont::BuildTextShell(*dc, text, r.penX, r.penY, 0, 1.0f, 1.0f, -1.0f, 1.0f, justify, length,
                              twice ? 1 : 0, *r.shell, r.maxWidth);
        return r;
    }

    float Advance(uint32_t c) {
        platform::GlyphMetrics m;
        // With no buffer only the metrics are filled; the factor 0.1 matches the scale at which
        // the layouts here are measured.
        dc->GetGlyphOutline(c, m, 0, nullptr);
        return float(m.cellIncX) * 0.1f;
    }

    std::unique_ptr<platform::FontContext> dc;
    platform::TextMetrics tm;
};

TEST_F(YFontLayout, GlyphsBecomeFacesWithHoles) {
    struct Case {
        const char* text;
        int faces, holes;
    };
    // UTF-8 text; a byte outside any sequence stands for the character of its value.
    const Case cases[] = {{"O", 1, 1}, {"i", 2, 0}, {"8", 1, 2}, {"B", 1, 2}, {"l", 1, 0},
                          {"\xC3\xA9", 2, 1}, {"\xE9", 2, 1}};
    for (const Case& c : cases) {
        Result r = Layout(c.text);
        FaceCounts counts = CountFaces(*r.shell);
        EXPECT_EQ(counts.faces, c.faces) << c.text;
        EXPECT_EQ(counts.holes, c.holes) << c.text;
    }

    // The tessellated O covers the ring between its contours.
    Result o = Layout("O");
    IntArray triangles, faceMap;
    int made = o.shell->Triangulate(triangles, faceMap, true);
    ASSERT_GT(made, 0);
    double covered = 0;
    const PointArray& v = o.shell->vertices;
    // Triangles are stored as a count followed by three indices, and each adds half the absolute
    // cross product of two of its edges.
    for (int i = 0; i + 3 < triangles.count; i += 4) {
        const Point3 &a = v[triangles[i + 1]], &b = v[triangles[i + 2]], &c = v[triangles[i + 3]];
        covered += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2;
    }
    double ring = 0;
    int at = 0;
    for (int n : CountFaces(*o.shell).sizes) {
        int m = std::abs(n);
        double area = 0;
        for (int k = 0; k < m; ++k) {
            const Point3& p = v[o.shell->faces[at + 1 + k]];
            const Point3& q = v[o.shell->faces[at + 1 + (k + 1) % m]];
            area += double(p.x) * q.y - double(p.y) * q.x;
        }
        // Negating the shoelace sum makes the clockwise outer contour positive and the
        // counter-clockwise hole negative, so the total is the ring's area.
        ring += -area / 2;  // the outer contour runs clockwise
        at += 1 + m;
    }
    EXPECT_GT(ring, 1.0);
    EXPECT_NEAR(covered, ring, ring * 1e-3);
}

// Underline and strike-out are bars the width of each line at the face's own
// positions: the underline below the baseline, the strike-out through the
// lower-case letters; a font without the flags draws neither.
TEST_F(YFontLayout, UnderlineAndStrikeOutAreBarsAlongEachLine) {
    EXPECT_FALSE(tm.underlined || tm.struckOut);
    platform::FontRequest request;
    request.faceName = "DejaVu Sans";
    request.underline = request.strikeOut = true;
    auto decorated = platform::FontContext::Create(request);
    ASSERT_TRUE(decorated);
    platform::TextMetrics dm;
    ASSERT_TRUE(decorated->GetTextMetrics(dm));
    ASSERT_TRUE(dm.underlined && dm.struckOut);
    EXPECT_LT(dm.underscorePosition, 0) << "below the baseline";
    EXPECT_GT(dm.strikeoutPosition, 0) << "above it";
    EXPECT_LT(dm.strikeoutPosition, dm.ascent);
    EXPECT_GT(dm.underscoreSize, 0);
    EXPECT_GT(dm.strikeoutSize, 0);

    const float width = Advance('A') + Advance(' ') + Advance('B');
    for (const char* text : {"A B", "A B\nA B"}) {
        SCOPED_TRACE(text);
        Result plain = Layout(text, 2, 1);
        Result r{new YShell(), 2, 1, 0};
        YFont::BuildTextShell(*decorated, text, r.penX, r.penY, 0, 1.0f, 1.0f, -1.0f, 1.0f, -1, 0, 0, *r.shell,
                              r.maxWidth);
        // The two-line text has a line feed at index 3, the one-line text its terminator.
        const int lines = text[3] ? 2 : 1;
        FaceCounts p = CountFaces(*plain.shell), d = CountFaces(*r.shell);
        EXPECT_EQ(d.faces, p.faces + 2 * lines) << "two bars a line";
        // Capitals without descenders: the underline's lower edge is the
        // lowest point, and the bars run from the line's start to its end.
        if (lines == 1) {
            Box3 box;
            r.shell->ComputeBoundingBox(box);
            const float half = float(dm.underscoreSize) / 2;
            // The bar is centred on the underline position, so its lower edge lies half its
            // thickness lower, in the same 0.1 scale, measured from the baseline at y = 1.
            EXPECT_NEAR(box.min.y, 1 + (float(dm.underscorePosition) - half) * 0.1f, 1e-3f);
            EXPECT_NEAR(box.min.x, 2, 1e-3f);
            EXPECT_NEAR(box.max.x, 2 + width, 1e-3f);
        }
    }
}

// Glyphs taken triangulated, each kind once, give the triangles of the laid-out
// outlines cut afterwards: the same area, box, count and pen, character by
// character and line by line.
TEST_F(YFontLayout, TriangulatedGlyphsMatchTheOutlinesCutAfterwards) {
    struct Filled {
        int triangles = 0;
        double area = 0;
        Box3 box;
        float penX = 0, penY = 0, widest = 0;
    };
    auto measure = [](YShell& s, Filled& f) {
        s.ComputeBoundingBox(f.box);
        for (int i = 0; i + 3 < s.faces.count; i += 4) {
            // Every face must be a triangle, so faces are read in steps of four: the count 3 and
            // three indices.
            EXPECT_EQ(s.faces[i], 3);
            const Point3 &a = s.vertices[s.faces[i + 1]], &b = s.vertices[s.faces[i + 2]],
                         &c = s.vertices[s.faces[i + 3]];
            f.area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2;
            ++f.triangles;
        }
    };
    for (const char* text : {"AbA", "8 O8\nbO", "ll\xC3\xA9l"}) {
        Filled cut, cached;
        YvRef<YShell> outlines = new YShell();
        // Middle justification with a length of 5 is used for both builds, so the comparison also
        // covers stretching and centring.
        YFont::BuildTextShell(*dc, text, cut.penX, cut.penY, 0, 1.0f, 1.0f, -1.0f, 1.0f, 0, 5.0f, 0, *outlines,
                              cut.widest);
        // The outlines are cut into triangles only after layout, giving the reference the glyph
        // triangles must match.
        outlines->props |= YShell::kFaceted;
        outlines->TriangulateFaces();
        measure(*outlines, cut);

        YGlyphTriangles glyphs(*dc, 0.1f);
        YvRef<YShell> triangles = new YShell();
        YFont::BuildTextShell(*dc, text, cached.penX, cached.penY, 0, 1.0f, 1.0f, -1.0f, 1.0f, 0, 5.0f, 0,
                              *triangles, cached.widest, &glyphs);
        measure(*triangles, cached);

        EXPECT_EQ(cached.triangles, cut.triangles) << text;
        EXPECT_GT(cut.area, 1.0) << text;
        EXPECT_NEAR(cached.area, cut.area, cut.area * 1e-4) << text;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(cached.box.min[k], cut.box.min[k], 1e-4f) << text;
            EXPECT_NEAR(cached.box.max[k], cut.box.max[k], 1e-4f) << text;
        }
        EXPECT_FLOAT_EQ(cached.penX, cut.penX) << text;
        EXPECT_FLOAT_EQ(cached.penY, cut.penY) << text;
        EXPECT_FLOAT_EQ(cached.widest, cut.widest) << text;
    }
}

TEST_F(YFontLayout, SpaceAdvancesWithoutGeometry) {
    YvRef<YShell> shell = new YShell();
    float x = 1, y = 2;
    // The factor 2.0 doubles the advance: x moves by twice the space's width while y and the
    // vertex list stay unchanged.
    YFont::AppendGlyph(*dc, ' ', 0.1f, x, y, 2.0f, -1.0f, 0, *shell);
    EXPECT_EQ(shell->vertices.count, 0);
    EXPECT_NEAR(x, 1 + 2 * Advance(' '), 1e-5f);
    EXPECT_EQ(y, 2);
}

TEST_F(YFontLayout, LinesStartAtTheStartOneLineLower) {
    // One line step is the font height at the layouts' 0.1 scale; after a line feed the pen
    // returns to x = 3 and drops by it.
    const float line = float(tm.height) * 0.1f;
    Result two = Layout("AB\nC", 3, 5);
    EXPECT_FLOAT_EQ(two.penX, 3);
    EXPECT_FLOAT_EQ(two.penY, 5 - line);
    Result c = Layout("C", 3, 5 - line);
    ExpectSameVertices(*two.shell, two.shell->vertices.count - c.shell->vertices.count, *c.shell, "second line");
    // The widest line, AB, sets the maximum width.
    EXPECT_NEAR(two.maxWidth, Advance('A') + Advance('B'), 1e-4f);

    // A carriage return alone goes back to the line start; before a line feed
    // it does nothing.
    Result back = Layout("A\rB");
    // After the carriage return B is drawn where A was, so the last vertices match a lone B and
    // the pen stays on the first line.
    Result b = Layout("B");
    ExpectSameVertices(*back.shell, back.shell->vertices.count - b.shell->vertices.count, *b.shell, "carriage return");
    EXPECT_FLOAT_EQ(back.penY, 0);
    Result crlf = Layout("A\r\nB");
    Result lf = Layout("A\nB");
    ExpectSameVertices(*crlf.shell, 0, *lf.shell, "carriage return and line feed");
    EXPECT_FLOAT_EQ(crlf.penY, -line);
}

TEST_F(YFontLayout, JustifiesAndStretchesEachLine) {
    const float w = Advance('A') + Advance('B');
    Result begin = Layout("AB", 3, 0, -1);
    struct Case {
        const char* name;
        int justify;
        float length;
        float factor, shift, width;
    };
    // For each case x' = 3 + (x - 3) * factor + shift: centring moves the line back by half its
    // width, the end by all of it, and a length rescales the line to that width, so the squeezed
    // middle line of width w / 2 moves back by w / 4.
    const Case cases[] = {
        {"middle", 0, 0, 1, -w / 2, w},
        {"end", 1, 0, 1, -w, w},
        {"stretched, begin", -1, 2 * w, 2, 0, 2 * w},
        {"squeezed, middle", 0, w / 2, 0.5f, -w / 4, w / 2},
    };
    for (const Case& c : cases) {
        Result r = Layout("AB", 3, 0, c.justify, c.length);
        ASSERT_EQ(r.shell->vertices.count, begin.shell->vertices.count) << c.name;
        for (int i = 0; i < r.shell->vertices.count; ++i) {
            float expected = 3 + (begin.shell->vertices[i].x - 3) * c.factor + c.shift;
            ASSERT_NEAR(r.shell->vertices[i].x, expected, 1e-3f) << c.name << " vertex " << i;
            // Justification only moves points sideways.
            ASSERT_FLOAT_EQ(r.shell->vertices[i].y, begin.shell->vertices[i].y) << c.name;
        }
        EXPECT_NEAR(r.maxWidth, c.width, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(r.penX, 3) << c.name;
    }
}

TEST_F(YFontLayout, DoubledLinePointsAndOutlineTargets) {
    Result once = Layout("l");
    Result twice = Layout("l", 0, 0, -1, 0, true);
    // Every point but the contour's start is doubled, so n vertices become 2n - 1.
    EXPECT_EQ(twice.shell->vertices.count, 2 * once.shell->vertices.count - 1);

    Result outline = Layout("O", 0, 0, -1, 0, false, new YPolyline());
    FaceCounts c = CountFaces(*outline.shell);
    // Drawn as outlines, both rings of the O are plain faces with no hole.
    EXPECT_EQ(c.faces, 2);
    EXPECT_EQ(c.holes, 0);
}

// The set pixels of a glyph bitmap: their columns and rows.
struct Ink {
    // Start past any real pixel so the first set pixel sets both ends.
    int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    int topRowLeft = -1, bottomRowLeft = -1;  // first set column of the top and bottom inked rows
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Ink InkOf(const YGlyphBitmap& b) {
    Ink ink;
    for (int y = 0; y < b.height; ++y) {
        int first = -1;
        for (int x = 0; x < b.width; ++x) {
            // Rows are stride bytes long and hold one bit per pixel, most significant first: pixel
            // 10 is bit 0x20 of byte 1.
            if (!(b.bits[size_t(y) * size_t(b.stride) + size_t(x / 8)] & (0x80 >> (x % 8)))) continue;
            if (first < 0) first = x;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
        if (first < 0) continue;
        // topRowLeft is taken from the first inked row only; bottomRowLeft is overwritten by each
        // later one.
        if (ink.topRowLeft < 0) ink.topRowLeft = first;
        ink.bottomRowLeft = first;
    }
    return ink;
}

TEST_F(YFontLayout, GlyphBitmapsAtOneBitPerPixel) {
    YGlyphBitmap b;
    platform::GlyphMetrics m;
    ASSERT_TRUE(YFont::MakeGlyphBitmap(*dc, 'I', platform::kIdentityGlyphMatrix, b, m));
    ASSERT_GT(b.width, 0);
    // Rows are padded to a multiple of 4 bytes and to no more than needed: fewer than 32 spare
    // bits.
    EXPECT_EQ(b.stride % 4, 0);
    EXPECT_GE(b.stride * 8, b.width);
    EXPECT_LT(b.stride * 8, b.width + 32);
    EXPECT_EQ(b.bits.size(), size_t(b.stride) * size_t(b.height));
    EXPECT_GT(m.originY, 50) << "the top of the bitmap lies above the baseline";
    Ink upright = InkOf(b);
    EXPECT_GT(upright.Height(), 4 * upright.Width()) << "a vertical bar";
    // An upright bar starts at the same column in its top and bottom rows.
    EXPECT_EQ(upright.topRowLeft, upright.bottomRowLeft);
    // Every row of the bar is inked across its whole width.
    for (int y = upright.top; y <= upright.bottom; ++y)
        for (int x = upright.left; x <= upright.right; ++x)
            ASSERT_TRUE(b.bits[size_t(y) * size_t(b.stride) + size_t(x / 8)] & (0x80 >> (x % 8))) << x << "," << y;

    ASSERT_TRUE(YFont::MakeGlyphBitmap(*dc, 'I', GlyphRotation(90), b, m));
    Ink turned = InkOf(b);
    EXPECT_GT(turned.Width(), 4 * turned.Height()) << "turned into a horizontal bar";
    // A quarter turn swaps the ink's width and height, within two pixels.
    EXPECT_NEAR(turned.Width(), upright.Height(), 2);
    EXPECT_EQ(m.cellIncX, 0) << "the advance turns too";
    EXPECT_GT(m.cellIncY, 0);

    ASSERT_TRUE(YFont::MakeGlyphBitmap(*dc, 'I', GlyphItalic(), b, m));
    Ink leaning = InkOf(b);
    // The shear of 0.25 moves the top row about a quarter of the bar's height to the right of the
    // bottom row.
    EXPECT_NEAR(leaning.topRowLeft - leaning.bottomRowLeft, upright.Height() / 4, 3) << "leans right";

    ASSERT_TRUE(YFont::MakeGlyphBitmap(*dc, ' ', platform::kIdentityGlyphMatrix, b, m));
    // A space has metrics but no ink: an empty bitmap with a positive advance.
    EXPECT_EQ(b.height, 0);
    EXPECT_TRUE(b.bits.empty());
    EXPECT_GT(m.cellIncX, 0);
}

TEST_F(YFontLayout, GlyphOutlinesDrawnAsPolyPolygons) {
    RecordingSink o;
    // The O's outer and inner contours arrive as two polygons in one call; the return counts
    // polygons.
    EXPECT_EQ(YFont::DrawGlyphOutline(*dc, 'O', 10, 200, o), 2);
    EXPECT_EQ(o.calls, 1);
    ASSERT_EQ(o.polygons.size(), 2u);
    platform::GlyphMetrics m;
    dc->GetGlyphOutline('O', m, 0, nullptr);
    double top = 1e9, bottom = -1e9, left = 1e9;
    for (const auto& polygon : o.polygons) {
        EXPECT_GT(polygon.size(), 4u);
        for (const XY& p : polygon) {
            top = std::min(top, p.second);
            bottom = std::max(bottom, p.second);
            left = std::min(left, p.first);
        }
    }
    // The glyph stands on the baseline at y = 200 and grows upwards on the device.
    EXPECT_NEAR(top, 200 - m.originY, 2);
    EXPECT_NEAR(bottom, 200, 3);
    EXPECT_NEAR(left, 10 + m.originX, 2);

    RecordingSink space;
    // A space has no contours, so nothing is drawn and the sink is never called.
    EXPECT_EQ(YFont::DrawGlyphOutline(*dc, ' ', 0, 0, space), 0);
    EXPECT_EQ(space.calls, 0);
}
