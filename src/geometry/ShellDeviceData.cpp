// Execute-buffer instruction streams, line indices and light attenuation.
#include "geometry/ShellDeviceData.h"

#include "base/YArray.h"
#include "geometry/FaceList.h"

#include <cstring>

namespace {

// Appends the value's bytes in host byte order.
template <class T>
void Put(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Every instruction header is four bytes: opcode, size of one data item, and a 16-bit item count.
void Instruction(std::vector<uint8_t>& out, uint8_t opcode, uint8_t size, uint16_t count) {
    out.push_back(opcode);
    out.push_back(size);
    Put<uint16_t>(out, count);
}

// Eight bytes per triangle. Indices are narrowed to 16 bits, which is why callers check them with
// IndicesWithin first.
void Triangle(std::vector<uint8_t>& out, int32_t a, int32_t b, int32_t c, uint16_t flags) {
    Put<uint16_t>(out, uint16_t(a));
    Put<uint16_t>(out, uint16_t(b));
    Put<uint16_t>(out, uint16_t(c));
    Put<uint16_t>(out, flags);
}

// Whether an execute buffer can address the vertices (at most 65535) and every
// face index names one of them.
bool IndicesWithin(const IntArray& faces, int vertexCount) {
    if (vertexCount < 0 || vertexCount > 65535) return false;
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e))
        for (int k = 0; k < e.n; ++k)
            if (e.indices[k] < 0 || e.indices[k] >= vertexCount) return false;
    return true;
}

// A PROCESSVERTICES instruction over vertices 0 to vertexCount - 1.
void ProcessVertices(std::vector<uint8_t>& out, uint32_t processFlags, int vertexCount) {
    // Four header bytes plus sixteen data bytes: flags, two 16-bit zeros, vertex count and a zero.
    Instruction(out, kOpProcessVertices, 16, 1);
    Put<uint32_t>(out, processFlags);
    Put<uint16_t>(out, 0);
    Put<uint16_t>(out, 0);
    Put<uint32_t>(out, uint32_t(vertexCount));
    Put<uint32_t>(out, 0);
}

// Starts a TRIANGLE or LINE instruction: an instruction counts at most 65535
// primitives, so a longer list gets more. The count it holds.
int StartRun(std::vector<uint8_t>& out, uint8_t opcode, uint8_t size, int remaining) {
    // Example: 70000 remaining gives a run of 65535, and the next call gives 4465.
    const uint16_t n = uint16_t(remaining > 65535 ? 65535 : remaining);
    Instruction(out, opcode, size, n);
    return n;
}

}  // namespace

// Fan triangulation yields n - 2 triangles per face with at least two corners.
int CountExecuteTriangles(const IntArray& faces) {
    FaceWalker walk(faces);
    FaceEntry e;
    int t = 0;
    while (walk.Next(e))
        if (e.n >= 2) t += e.n - 2;
    return t;
}

int AppendTriangleInstructions(std::vector<uint8_t>& out, const IntArray& faces, int vertexCount,
                               uint32_t processFlags, bool reverse) {
    if (!IndicesWithin(faces, vertexCount)) return -1;
    FaceEntry e;
    const int T = CountExecuteTriangles(faces);
    ProcessVertices(out, processFlags, vertexCount);
    // The triangle data must start on an 8-byte boundary: an empty TRIANGLE first
    // when the instruction header would leave it on a 4-byte one.
    if ((out.size() + 4) % 8 != 0) Instruction(out, kOpTriangle, 8, 0);
    int written = 0;
    FaceWalker walk(faces);
    // The first run is opened even when T is 0, so a header with count 0 is always written.
    int left = StartRun(out, kOpTriangle, 8, T);
    while (walk.Next(e)) {
        const int n = e.n;
        const int32_t* q = e.indices;
        for (int i = 1; i + 1 < n; ++i) {
            if (left == 0) left = StartRun(out, kOpTriangle, 8, T - written);
            uint16_t flags;
            if (n == 3) flags = 0x700;
            else {
                // The first triangle of a fan carries n - 3, capped at 29, in its low bits; the
                // last one also gets 0x400.
                flags = i == 1 ? uint16_t(0x300 | (n - 3 < 29 ? n - 3 : 29)) : uint16_t(0x21F);
                if (i == n - 2) flags = uint16_t(flags | 0x400);
            }
            // Forward fans pivot on q[0]. Reversed fans pivot on the last corner. Example q =
            // [0,1,2,3]: forward gives (0,1,2) and (0,2,3); reversed gives (3,2,1) and (3,1,0).
            if (!reverse) Triangle(out, q[0], q[i], q[i + 1], flags);
            else if (n == 3) Triangle(out, q[0], q[2], q[1], flags);
            else Triangle(out, q[n - 1], q[n - 1 - i], q[n - 2 - i], flags);
            ++written;
            --left;
        }
    }
    Instruction(out, kOpExit, 0, 0);
    return written;
}

// Two indices are stored per edge, and the return value is the number of indices, twice the number
// of segments. The closing edge is skipped when a face already ends on its first index.
int BuildLineIndices(const IntArray& faces, bool close, std::vector<uint16_t>& out) {
    out.clear();
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        if (e.n < 2) continue;
        for (int k = 0; k + 1 < e.n; ++k) {
            out.push_back(uint16_t(e.indices[k]));
            out.push_back(uint16_t(e.indices[k + 1]));
        }
        if (close && e.indices[e.n - 1] != e.indices[0]) {
            out.push_back(uint16_t(e.indices[e.n - 1]));
            out.push_back(uint16_t(e.indices[0]));
        }
    }
    return int(out.size());
}

float LightAttenuation(float a0, float a1, float a2, float d) {
    const float sum = a0 + a1 * d + a2 * d * d;
    // Example: a0 = 1, a1 = 0, a2 = 1 and d = 2 give 1 / 5 = 0.2. A sum of zero or less returns 0
    // instead of dividing.
    return sum > 0 ? 1.0f / sum : 0.0f;
}

int AppendGridTriangleInstructions(std::vector<uint8_t>& out, int rows, int cols, uint32_t processFlags,
                                   bool reverse) {
    // The 64-bit product keeps the vertex limit check from overflowing.
    if (rows < 2 || cols < 2 || int64_t(rows) * cols > 65535) return -1;
    const int vertexCount = rows * cols;
    ProcessVertices(out, processFlags, vertexCount);
    if ((out.size() + 4) % 8 != 0) Instruction(out, kOpTriangle, 8, 0);
    const int T = 2 * (rows - 1) * (cols - 1);
    // left starts at 0, so the first triangle opens the first run.
    int written = 0, left = 0;
    auto triangle = [&](int a, int b, int c, uint16_t flags) {
        if (left == 0) left = StartRun(out, kOpTriangle, 8, T - written);
        Triangle(out, a, b, c, flags);
        ++written;
        --left;
    };
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < cols; ++c) {
            // a is (r, c), b is (r + 1, c), up is (r, c + 1) and d is (r + 1, c + 1). Each cell
            // makes two triangles sharing the b–up diagonal. Example: rows = cols = 2 gives
            // (2,0,1) and (2,1,3).
            const int a = r * cols + c, b = (r + 1) * cols + c, up = a + 1, d = b + 1;
            const uint16_t first = c == 0 ? 0x300 : 0x21E;
            const uint16_t second = r == 0 ? 0x61F : 0x21F;
            if (!reverse) {
                triangle(b, a, up, first);
                triangle(b, up, d, second);
            } else {
                triangle(b, d, up, first);
                triangle(b, up, a, second);
            }
        }
    }
    Instruction(out, kOpExit, 0, 0);
    return written;
}

int AppendLineInstructions(std::vector<uint8_t>& out, const IntArray& faces, int vertexCount,
                           uint32_t processFlags, bool reverse) {
    if (!IndicesWithin(faces, vertexCount)) return -1;
    FaceWalker count(faces);
    FaceEntry e;
    // Each face with at least two corners adds n - 1 segments; no closing edge is added.
    int S = 0;
    while (count.Next(e))
        if (e.n >= 2) S += e.n - 1;
    ProcessVertices(out, processFlags, vertexCount);
    // The segment data starts on an 8-byte boundary.
    if (out.size() % 8 == 0) Instruction(out, kOpTriangle, 8, 0);
    int written = 0, left = 0;
    FaceWalker walk(faces);
    while (walk.Next(e)) {
        for (int i = 0; i + 1 < e.n; ++i) {
            // Runs open lazily, so a face list with no segments writes no LINE instruction.
            if (left == 0) left = StartRun(out, kOpLine, 4, S - written);
            const int32_t* q = e.indices;
            if (!reverse) {
                Put<uint16_t>(out, uint16_t(q[i]));
                Put<uint16_t>(out, uint16_t(q[i + 1]));
            } else {
                // Reversed segments walk the face from its last corner back to its first.
                Put<uint16_t>(out, uint16_t(q[e.n - 1 - i]));
                Put<uint16_t>(out, uint16_t(q[e.n - 2 - i]));
            }
            ++written;
            --left;
        }
    }
    Instruction(out, kOpExit, 0, 0);
    return written;
}

int AppendPointInstructions(std::vector<uint8_t>& out, int vertexCount, uint32_t processFlags) {
    if (vertexCount < 1 || vertexCount > 65535) return -1;
    ProcessVertices(out, processFlags, vertexCount);
    // A single POINT item holds the vertex count and a starting index of 0.
    Instruction(out, kOpPoint, 4, 1);
    Put<uint16_t>(out, uint16_t(vertexCount));
    Put<uint16_t>(out, 0);
    Instruction(out, kOpExit, 0, 0);
    return vertexCount;
}
