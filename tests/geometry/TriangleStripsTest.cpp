/*
 * Checks BuildTriangleStrips, which reads faces written as a vertex count followed by that many
 * indices and writes strips. Each strip is the marker -12, two starting vertices, then a face
 * index and a new vertex for every further triangle, and the whole list ends with -1. Small inputs
 * are compared entry by entry, while the shared-edge and grid cases decode the output and check
 * coverage, winding and that triangles are joined.
 */
#include "geometry/TriangleStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

namespace {

// A return of 0 is expected for every input here, including empty and degenerate ones.
std::vector<int32_t> Strips(const std::vector<int32_t>& faces) {
    std::vector<int32_t> out;
    EXPECT_EQ(BuildTriangleStrips(int(faces.size()), faces.data(), out, -12, -1), 0);
    return out;
}

TEST(TriangleStrips, ExactLists) {
    struct Case { const char* name; std::vector<int32_t> faces, strips; };
    // In the quad the odd step reads its triangle as (w1, w0, v), that is (2, 0, 1), which keeps
    // the face's winding.
    const Case cases[] = {
        {"one triangle", {3, 0, 1, 2}, {-12, 0, 1, 0, 2, -1}},
        {"quad", {4, 0, 1, 2, 3}, {-12, 3, 0, 0, 2, 0, 1, -1}},
        {"empty", {}, {-1}},
        {"no face of three vertices", {2, 0, 1, 1, 4, 0}, {-1}},
        {"degenerate triangle", {3, 0, 0, 1}, {-1}},
        {"a repeat of a triangle is emitted once", {3, 0, 1, 2, 3, 2, 0, 1}, {-12, 2, 0, 1, 1, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Strips(c.faces), c.strips) << c.name;
}

TEST(TriangleStrips, TwoTrianglesSharingAnEdgeMakeOneStrip) {
    std::vector<int32_t> out = Strips({3, 0, 1, 2, 3, 2, 1, 3});
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0], -12);
    EXPECT_EQ(out[7], -1);
    std::set<int32_t> vertices{out[1], out[2], out[4], out[6]};
    EXPECT_EQ(vertices, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(std::set<int32_t>({out[3], out[5]}), (std::set<int32_t>{0, 1}));
}

// Decoding the strips of a grid gives back every triangle exactly once, with its
// face and its orientation.
TEST(TriangleStrips, GridRoundTrip) {
    const int R = 7, C = 9;
    std::vector<int32_t> faces;
    std::set<std::array<int32_t, 4>> expected;  // rotated so the lowest index is first, then face
    // Rotating rather than sorting keeps the winding: (5, 2, 9) becomes (2, 9, 5), while the
    // reversed (9, 2, 5) becomes (2, 5, 9) and would not match.
    auto key = [](int32_t a, int32_t b, int32_t c, int32_t face) {
        std::array<int32_t, 3> t{a, b, c};
        auto lowest = std::min_element(t.begin(), t.end());
        std::rotate(t.begin(), lowest, t.end());
        return std::array<int32_t, 4>{t[0], t[1], t[2], face};
    };
    int face = 0;
    for (int r = 0; r + 1 < R; ++r) {
        for (int c = 0; c + 1 < C; ++c, ++face) {
            int32_t a = r * C + c, b = (r + 1) * C + c, d = (r + 1) * C + c + 1, e = r * C + c + 1;
            faces.insert(faces.end(), {4, a, b, d, e});
            expected.insert(key(a, b, d, face));
            expected.insert(key(a, d, e, face));
        }
    }
    std::vector<int32_t> out = Strips(faces);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), -1);
    std::multiset<std::array<int32_t, 4>> got;
    size_t i = 0;
    while (i < out.size() && out[i] == -12) {
        int32_t w0 = out[i + 1], w1 = out[i + 2];
        i += 3;
        // Odd steps swap the two previous vertices so every decoded triangle keeps its face's
        // winding; the loop stops at the next negative marker.
        for (int k = 0; i + 1 < out.size() && out[i] >= 0; ++k, i += 2) {
            int32_t f = out[i], v = out[i + 1];
            got.insert(k % 2 == 0 ? key(w0, w1, v, f) : key(w1, w0, v, f));
            w0 = w1;
            w1 = v;
        }
    }
    EXPECT_EQ(i, out.size() - 1);
    EXPECT_EQ(got.size(), expected.size());
    const std::set<std::array<int32_t, 4>> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct, expected);
    // The 6 by 8 grid of quads has 96 triangles; as separate strips they would take 96 * 5 + 1 =
    // 481 entries, above the 384 allowed.
    EXPECT_LT(out.size(), 4 * expected.size()) << "strips must join triangles (one alone takes 5 entries)";
}

}  // namespace
