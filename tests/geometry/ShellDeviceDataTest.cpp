/*
 * Checks the byte stream that AppendTriangleInstructions appends after a block of vertex bytes,
 * along with ExecuteBufferSize, CountExecuteTriangles, BuildLineIndices and LightAttenuation. A
 * helper walks the stream past a fixed header and reads triangle records until a different opcode,
 * where it expects the exit opcode. The tests compare those triangles with expected values and
 * check that their data is 8-byte aligned. They also check the vertex count in the header and that
 * the stream fits within the size estimate.
 */
#include "geometry/ShellDeviceData.h"

#include "base/YArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a face list from literal values in order, so cases can write counts, including negative
// hole counts, and corners inline.
IntArray List(std::initializer_list<int32_t> v) {
    IntArray a;
    for (int32_t x : v) a.Append(x);
    return a;
}

// Mirrors one 8-byte triangle record: three 16-bit corner numbers, then a 16-bit flags word,
// compared field by field.
struct Tri {
    uint16_t a, b, c, flags;
    bool operator==(const Tri&) const = default;
};

// The triangles of a stream written after `vertexBytes` bytes of vertices.
std::vector<Tri> Triangles(const std::vector<uint8_t>& out, size_t vertexBytes, size_t& dataOffset) {
    std::vector<Tri> tris;
    // Skips the vertex bytes, a 4-byte word and 16 more header bytes; the test reads the vertex
    // count 8 bytes into those 16.
    size_t at = vertexBytes + 4 + 16;
    dataOffset = 0;
    // Each record header is 4 bytes, with the opcode at byte 0 and the triangle count at bytes 2
    // and 3, followed by that many 8-byte triangles.
    while (at + 4 <= out.size() && out[at] == kOpTriangle) {
        uint16_t count;
        std::memcpy(&count, &out[at + 2], 2);
        at += 4;
        // Only a record that holds triangles sets the offset, so an empty triangle record before
        // the data is not taken as its start.
        if (count && !dataOffset) dataOffset = at;
        for (int i = 0; i < count; ++i, at += 8) {
            Tri t;
            std::memcpy(&t, &out[at], 8);
            tris.push_back(t);
        }
    }
    EXPECT_EQ(out[at], kOpExit);
    return tris;
}

TEST(ExecuteBuffer, TriangleRecordsFlagsWindingAndAlignment) {
    struct Case {
        const char* name;
        IntArray faces;
        bool reverse;
        size_t vertexBytes;
        std::vector<Tri> want;
    };
    // The reversed pentagon fans from corner 4 instead of 0, with each triangle's corners flipped.
    // The misaligned case starts 4 bytes past a multiple of 8, yet the data must still be aligned.
    // The 3-corner contour after -3 becomes its own triangle.
    const Case cases[] = {
        {"pentagon", List({5, 0, 1, 2, 3, 4}), false, 5 * 32,
         {{0, 1, 2, 0x302}, {0, 2, 3, 0x21F}, {0, 3, 4, 0x61F}}},
        {"pentagon reversed", List({5, 0, 1, 2, 3, 4}), true, 5 * 32,
         {{4, 3, 2, 0x302}, {4, 2, 1, 0x21F}, {4, 1, 0, 0x61F}}},
        {"triangle reversed", List({3, 0, 1, 2}), true, 3 * 32, {{0, 2, 1, 0x700}}},
        {"misaligned start", List({3, 0, 1, 2}), false, 3 * 32 + 4, {{0, 1, 2, 0x700}}},
        {"hole contour by its count", List({4, 0, 1, 2, 3, -3, 4, 5, 6, 3, 0, 1, 2}), false, 7 * 32,
         {{0, 1, 2, 0x301}, {0, 2, 3, 0x61F}, {4, 5, 6, 0x700}, {0, 1, 2, 0x700}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.vertexBytes, 0);
        int vertices = int(c.vertexBytes / 32);
        int n = AppendTriangleInstructions(out, c.faces, vertices, kProcessTransformLight, c.reverse);
        EXPECT_EQ(n, int(c.want.size())) << c.name;
        size_t data = 0;
        EXPECT_EQ(Triangles(out, c.vertexBytes, data), c.want) << c.name;
        EXPECT_EQ(data % 8, 0u) << c.name;
        EXPECT_LE(int64_t(out.size()), ExecuteBufferSize(CountExecuteTriangles(c.faces), vertices)) << c.name;
        uint32_t pvCount;
        std::memcpy(&pvCount, &out[c.vertexBytes + 4 + 8], 4);
        EXPECT_EQ(pvCount, uint32_t(vertices)) << c.name;
    }
}

TEST(ExecuteBuffer, RefusesVertexNumbersBeyondSixteenBits) {
    std::vector<uint8_t> out;
    EXPECT_EQ(AppendTriangleInstructions(out, List({3, 0, 1, 2}), 65536, 0, false), -1);
    EXPECT_EQ(AppendTriangleInstructions(out, List({3, 0, 1, 9}), 3, 0, false), -1);
    // With 3 triangles and 5 vertices the estimate is 23 * 8 + 124 = 308 bytes.
    EXPECT_EQ(ExecuteBufferSize(3, 5), (3 + 20) * 8 + 124);
}

TEST(ShellDeviceData, LineIndicesAndAttenuation) {
    std::vector<uint16_t> idx;
    // Closed lines give 0-1, 1-2 and 2-0, skip the one-corner face {5}, and give 6-7 and 7-6 for
    // the two-corner hole: 10 indices. Open lines give only 0-1 and 1-2, which is 4.
    EXPECT_EQ(BuildLineIndices(List({3, 0, 1, 2, 1, 5, -2, 6, 7}), true, idx), 10);
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 1, 2, 2, 0, 6, 7, 7, 6}));
    EXPECT_EQ(BuildLineIndices(List({3, 0, 1, 2}), false, idx), 4);

    struct Case {
        float a0, a1, a2, d, f;
    };
    // The results equal 1 / (a0 + a1*d + a2*d*d), for example 1 / (1 * 4) = 0.25. Both the
    // all-zero case and the negative case give 0.
    const Case cases[] = {{1, 0, 0, 5, 1}, {0.5f, 0, 0, 5, 2}, {0, 1, 0, 4, 0.25f}, {0, 0, 1, 2, 0.25f},
                          {0, 0, 0, 3, 0}, {-1, 0, 0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LightAttenuation(c.a0, c.a1, c.a2, c.d), c.f) << c.a0 << " " << c.a1 << " " << c.a2;
}

}  // namespace
