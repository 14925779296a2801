// Shell drawing through a render state on a device: the execute buffers it builds
// (bytes, sizes, runs and bands), refills, the vertex-buffer limit and the
// software lighting of single vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/ShellDeviceData.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"
#include "render/RenderRig.h"
#include "render/ShellRenderer.h"
#include "render/YRenderStateTraversal.h"
#include "support/StreamCapture.h"
#include "vrml/YTraversal.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;

// A render state on a device of the level, with identity transforms and red as
// the unlit colour.
struct DrawRig : RenderRig {
    explicit DrawRig(int level) : RenderRig(level, 64) {
        Matrix4 id;
        id.SetIdentity();
        rs.viewMatrix = rs.projectionMatrix = rs.viewProjection = id;
        rs.ownVertexProcessing = false;
        rs.currentColorPacked = kRed;
        rs.currentColor[0] = 1, rs.currentColor[1] = 0, rs.currentColor[2] = 0, rs.currentColor[3] = 1;
        t.renderState = &rs;
        rs.sceneNesting = 1;  // the tests open the scenes
    }
    YRenderStateTraversal t;
};

// The parts of one execute buffer as the device holds it.
struct BufferView {
    uint32_t size = 0;
    uint32_t processFlags = 0, processCount = 0;
    size_t dataOffset = 0;  // of the first non-empty primitive instruction's data
    uint8_t opcode = 0;     // of that instruction
    std::vector<uint16_t> records;  // its words
};

BufferView Read(const RenderBuffer* record) {
    BufferView v;
    const IDirect3DExecuteBuffer* b = record->buffer;
    v.size = b->Size();
    D3DEXECUTEDATA exec;
    exec.dwSize = sizeof exec;
    EXPECT_EQ(b->GetExecuteData(&exec), D3D_OK);
    const uint8_t* p = b->Bytes();
    size_t at = exec.dwInstructionOffset;
    const size_t end = at + exec.dwInstructionLength;
    while (at + 4 <= end) {
        D3DINSTRUCTION in;
        std::memcpy(&in, p + at, 4);
        at += 4;
        if (in.bOpcode == D3DOP_PROCESSVERTICES) {
            D3DPROCESSVERTICES pv;
            std::memcpy(&pv, p + at, sizeof pv);
            v.processFlags = pv.dwFlags, v.processCount = pv.dwCount;
        } else if (in.wCount && !v.opcode && in.bOpcode != D3DOP_EXIT) {
            v.opcode = in.bOpcode;
            v.dataOffset = at;
            v.records.resize(size_t(in.bSize) * in.wCount / 2);
            std::memcpy(v.records.data(), p + at, v.records.size() * 2);
        }
        at += size_t(in.bSize) * in.wCount;
    }
    return v;
}

const Point3 kPentagon[5] = {{0, -0.5f, 0.5f}, {0.5f, -0.1f, 0.5f}, {0.3f, 0.5f, 0.5f},
                             {-0.3f, 0.5f, 0.5f}, {-0.5f, -0.1f, 0.5f}};
const int32_t kPentagonFace[6] = {5, 0, 1, 2, 3, 4};

TEST(ShellExecuteBuffers, PentagonBufferBytesSizeAndProcessFlags) {
    DrawRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.rs.cullWanted = true;  // one pass
    rig.rs.clockwiseFront = true;  // winding as given
    struct Case {
        const char* name;
        bool lighting;
        uint32_t flags;
    } const cases[] = {{"device-lit", true, kProcessTransformLight}, {"pre-lit", false, kProcessTransformNoColor}};
    for (const Case& c : cases) {
        rig.rs.lighting = rig.rs.lit = c.lighting;
        rig.rs.unlit = !c.lighting;
        YvRef<YShell> s = new YShell(5, kPentagon, 6, kPentagonFace);
        s->Update();
        ASSERT_EQ(ShellRenderer::BuildExecuteBuffers(*s, rig.rs, ShellRenderer::Cache(*s).executeBuffers), 1) << c.name;
        ASSERT_EQ(ShellRenderer::Cache(*s).executeBuffers.size(), 1u) << c.name;
        const BufferView v = Read(ShellRenderer::Cache(*s).executeBuffers[0]);
        EXPECT_EQ(v.size, uint32_t((3 + 4 * 5) * 8 + 124)) << c.name;
        EXPECT_EQ(v.processFlags, c.flags) << c.name;
        EXPECT_EQ(v.processCount, 5u) << c.name;
        EXPECT_EQ(v.opcode, D3DOP_TRIANGLE) << c.name;
        EXPECT_EQ(v.dataOffset % 8, 0u) << c.name;
        EXPECT_EQ(v.records, (std::vector<uint16_t>{0, 1, 2, 0x302, 0, 2, 3, 0x21F, 0, 3, 4, 0x61F})) << c.name;
        s->ReleaseDeviceData();
    }
}

// Faces are cut into runs under the device's vertex limit, each renumbered; the
// two-sided pass doubles the buffers; a face larger than the limit fails.
TEST(ShellExecuteBuffers, RunsUnderTheVertexLimitAndTheTwoSidedPass) {
    DrawRig rig(3);
    ASSERT_TRUE(rig.opened);
    std::vector<Point3> points;
    std::vector<int32_t> faces;
    for (int i = 0; i < 4; ++i) {
        faces.insert(faces.end(), {3, 3 * i, 3 * i + 1, 3 * i + 2});
        for (int k = 0; k < 3; ++k) points.push_back(Point3(float(i), float(k), 0));
    }
    struct Case {
        const char* name;
        int limit;
        bool solid;
        int result;
        size_t buffers;
    } const cases[] = {{"no limit, solid", 0, true, 1, 1},   {"limit 6, solid", 6, true, 1, 2},
                       {"limit 7, solid", 7, true, 1, 2},    {"limit 6, two-sided", 6, false, 1, 4},
                       {"face above limit", 2, true, 0, 0}};
    for (const Case& c : cases) {
        rig.rs.maxVertexCount = c.limit;
        rig.rs.cullWanted = c.solid;
        YvRef<YShell> s = new YShell(12, points.data(), int(faces.size()), faces.data());
        s->Update();
        EXPECT_EQ(ShellRenderer::BuildExecuteBuffers(*s, rig.rs, ShellRenderer::Cache(*s).executeBuffers), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(ShellRenderer::Cache(*s).executeBuffers.size(), c.buffers) << c.name;
            for (RenderBuffer* b : ShellRenderer::Cache(*s).executeBuffers) {
                const BufferView v = Read(b);
                EXPECT_LE(int(v.processCount), c.limit ? c.limit : 12) << c.name;
                for (size_t k = 0; k + 3 < v.records.size(); k += 4)
                    EXPECT_LT(v.records[k], v.processCount) << c.name;
            }
        }
        s->ReleaseDeviceData();
    }
}

// Every triangle corner of the buffers in order, each as its vertex's bytes
// followed by the triangle's flag word: what the device draws.
std::vector<std::string> DrawnCorners(const std::vector<RenderBuffer*>& list, uint32_t limit) {
    std::vector<std::string> corners;
    for (const RenderBuffer* b : list) {
        const BufferView v = Read(b);
        EXPECT_LE(v.processCount, limit);
        std::vector<bool> used(v.processCount, false);
        const uint8_t* bytes = b->buffer->Bytes();
        for (size_t k = 0; k + 3 < v.records.size(); k += 4) {
            for (size_t c = 0; c < 3; ++c) {
                const uint16_t at = v.records[k + c];
                if (at >= v.processCount) {
                    ADD_FAILURE() << "corner " << at << " past " << v.processCount << " vertices";
                    return corners;
                }
                used[at] = true;
                corners.emplace_back(reinterpret_cast<const char*>(bytes) + size_t(at) * 32, 32);
            }
            corners.back() += std::to_string(v.records[k + 3]);
        }
        EXPECT_EQ(size_t(std::count(used.begin(), used.end(), true)), used.size()) << "a vertex no triangle uses";
    }
    return corners;
}

// A shell cut into runs under the vertex limit draws the same triangles with the
// same vertices (position, normal or colour, texture coordinates) as one buffer
// of the whole shell, for plain and indexed shells, device-lit and pre-lit, one-
// and two-sided.
TEST(ShellExecuteBuffers, RunsDrawWhatOneBufferDraws) {
    DrawRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.rs.clockwiseFront = false;  // the first pass reversed
    // A 6 x 5 grid of quads with a triangle across it; the indexed form numbers
    // its records against the positions in reverse with a colour each.
    constexpr int kCols = 6, kRows = 5, kV = kCols * kRows;
    std::vector<Point3> points, parameters, colours;
    std::vector<VertexRecord> records;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            points.push_back(Point3(float(c), float(r), 0.1f * float(c * r)));
            parameters.push_back(Point3(0.2f * float(c), 0.25f * float(r), 0));
            colours.push_back(Point3(float(c) / kCols, float(r) / kRows, 0.5f));
        }
    for (int i = 0; i < kV; ++i) records.push_back({kV - 1 - i, kV - 1 - i, i, (i * 7) % kV});
    std::vector<int32_t> faces;
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kCols; ++c) {
            const int a = r * kCols + c;
            faces.insert(faces.end(), {4, a, a + 1, a + 1 + kCols, a + kCols});
        }
    faces.insert(faces.end(), {3, 0, kV - 1, kCols - 1});
    auto make = [&](bool indexed) -> YShell* {
        if (!indexed) {
            auto* s = new YShell(kV, points.data(), int(faces.size()), faces.data());
            s->SetVertexParameters(kV, parameters.data());
            s->SetVertexColors(kV, colours.data());
            return s;
        }
        auto* s = new YShellI();
        s->SetVertices(kV, points.data());
        s->SetVertexParameters(kV, parameters.data());
        s->SetVertexColors(kV, colours.data());
        s->SetVertexRecords(kV, records.data());
        s->SetFaceList(int(faces.size()), faces.data());
        return s;
    };
    for (bool indexed : {false, true})
        for (bool lighting : {true, false})
            for (bool solid : {true, false}) {
                rig.rs.lighting = rig.rs.lit = lighting;
                rig.rs.unlit = !lighting;
                rig.rs.cullWanted = solid;
                const std::string name = std::string(indexed ? "indexed" : "plain") +
                                         (lighting ? ", device-lit" : ", pre-lit") + (solid ? ", solid" : ", two-sided");
                std::vector<std::string> whole;
                for (int limit : {0, 4, 7, 12}) {
                    rig.rs.maxVertexCount = limit;
                    YvRef<YShell> s = make(indexed);
                    s->Update();
                    std::vector<RenderBuffer*>& list = ShellRenderer::Cache(*s).executeBuffers;
                    ASSERT_EQ(ShellRenderer::BuildExecuteBuffers(*s, rig.rs, list), 1) << name << ", limit " << limit;
                    const std::vector<std::string> corners = DrawnCorners(list, limit ? limit : kV);
                    if (limit == 0) {
                        EXPECT_EQ(list.size(), solid ? 1u : 2u) << name;
                        whole = corners;
                    } else {
                        EXPECT_GT(list.size(), solid ? 2u : 4u) << name << ", limit " << limit;
                        EXPECT_TRUE(corners == whole) << name << ", limit " << limit;
                    }
                    s->ReleaseDeviceData();
                }
            }
}

// New vertex colours of the same count rewrite the vertices of the existing
// buffer; a new vertex count builds a new one.
TEST(ShellExecuteBuffers, SameCountColourChangeRefillsTheBuffer) {
    DrawRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.rs.cullWanted = true;
    rig.rs.vertexColorMode = true;
    YvRef<YShell> s = new YShell(5, kPentagon, 6, kPentagonFace);
    std::vector<Point3> colours(5, Point3(0, 1, 0));
    s->SetVertexColors(5, colours.data());
    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    ASSERT_EQ(s->Render(rig.t), 1) << std::hex << rig.rs.lastResult << " " << ShellRenderer::Cache(*s).executeBuffers.size();
    ASSERT_EQ(ShellRenderer::Cache(*s).executeBuffers.size(), 1u);
    RenderBuffer* record = ShellRenderer::Cache(*s).executeBuffers[0];
    IDirect3DExecuteBuffer* buffer = record->buffer;
    auto firstColour = [&] {
        D3DLVERTEX v;
        std::memcpy(&v, record->buffer->Bytes(), sizeof v);
        return v.color;
    };
    EXPECT_EQ(firstColour(), 0xFF00FF00u);

    colours.assign(5, Point3(0, 0, 1));
    s->SetVertexColors(5, colours.data());
    ASSERT_EQ(s->Render(rig.t), 1);
    EXPECT_EQ(ShellRenderer::Cache(*s).executeBuffers[0], record);
    EXPECT_EQ(record->buffer, buffer) << "rebuilt instead of refilled";
    EXPECT_EQ(firstColour(), 0xFF0000FFu);

    std::vector<Point3> six(kPentagon, kPentagon + 5);
    six.push_back(Point3(0, 0, 0.5f));
    s->SetVertices(6, six.data());
    ASSERT_EQ(s->Render(rig.t), 1);
    EXPECT_EQ(Read(ShellRenderer::Cache(*s).executeBuffers[0]).processCount, 6u);
    ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
    s->ReleaseDeviceData();
}

// Grids: bands of limit / cols rows sharing their border rows; too narrow a band
// is reported; the two-sided pass under a large limit gives two whole-grid buffers.
TEST(MeshExecuteBuffers, BandsOfRowsAndTheLimitationMessage) {
    DrawRig rig(3);
    ASSERT_TRUE(rig.opened);
    testsupport::CapturingReporter capture;
    struct Case {
        const char* name;
        int rows, cols, limit;
        bool solid;
        int result;
        std::vector<uint32_t> bandVertices;
    } const cases[] = {
        {"5 rows of 30, limit 100", 5, 30, 100, true, 1, {90, 90}},
        {"8 rows of 30, limit 100", 8, 30, 100, true, 1, {90, 90, 90, 60}},
        {"two-sided, limit above", 3, 4, 1000, false, 1, {12, 12}},
        {"one buffer", 3, 4, 1000, true, 1, {12}},
        {"60 columns, limit 100", 3, 60, 100, true, 0, {}},
    };
    for (const Case& c : cases) {
        rig.rs.maxVertexCount = c.limit;
        rig.rs.cullWanted = c.solid;
        YvRef<YMesh> m = new YMesh();
        std::vector<Point3> points;
        for (int r = 0; r < c.rows; ++r)
            for (int k = 0; k < c.cols; ++k) points.push_back(Point3(float(k), float(r), 0));
        m->rows = c.rows, m->cols = c.cols;
        m->SetVertices(int(points.size()), points.data());
        m->Update();
        capture.errors.clear();
        EXPECT_EQ(ShellRenderer::BuildExecuteBuffers(*m, rig.rs, ShellRenderer::Cache(*m).executeBuffers), c.result) << c.name;
        std::vector<uint32_t> bands;
        if (c.result == 1)
            for (RenderBuffer* b : ShellRenderer::Cache(*m).executeBuffers) bands.push_back(Read(b).processCount);
        EXPECT_EQ(bands, c.bandVertices) << c.name;
        if (c.result == 0) {
            ASSERT_EQ(capture.errors.size(), 1u) << c.name;
            EXPECT_EQ(capture.errors[0], "Direct 3D limitation :mesh (60  x 3 ) max col size :\n");
        }
        m->ReleaseDeviceData();
    }
}

TEST(MeshExecuteBuffers, CellTrianglesAndFlags) {
    std::vector<uint8_t> out;
    ASSERT_EQ(AppendGridTriangleInstructions(out, 3, 3, kProcessTransform, false), 8);
    // After PROCESSVERTICES (20 bytes) and the header the data starts at 24.
    std::vector<uint16_t> words((out.size() - 28) / 2);
    std::memcpy(words.data(), out.data() + 24, words.size() * 2);
    const std::vector<uint16_t> firstRow = {3, 0, 1, 0x300, 3, 1, 4, 0x61F, 4, 1, 2, 0x21E, 4, 2, 5, 0x61F,
                                            6, 3, 4, 0x300, 6, 4, 7, 0x21F};
    EXPECT_TRUE(std::equal(firstRow.begin(), firstRow.end(), words.begin()));
    out.clear();
    AppendGridTriangleInstructions(out, 2, 2, kProcessTransform, true);
    std::memcpy(words.data(), out.data() + 24, 16);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + 8),
              (std::vector<uint16_t>{2, 3, 1, 0x300, 2, 1, 0, 0x61F}));
}

// Polylines: one buffer of segments, or chunks of whole faces under the limit;
// faces of one corner draw nothing.
TEST(PolylineExecuteBuffers, SegmentsChunksAndPointsOnly) {
    DrawRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.rs.clockwiseFront = true;
    const Point3 p[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}};
    const int32_t twoFaces[8] = {3, 0, 1, 2, 3, 3, 4, 5};
    const int32_t points[6] = {1, 0, 1, 1, 1, 2};
    // Three segments around a triangle: six corners over three vertices.
    const int32_t triangle[9] = {2, 0, 1, 2, 1, 2, 2, 2, 0};
    struct Case {
        const char* name;
        const int32_t* faces;
        int length, limit, result;
        std::vector<std::vector<uint16_t>> segments;
    } const cases[] = {
        {"one buffer", twoFaces, 8, 0, 1, {{0, 1, 1, 2, 3, 4, 4, 5}}},
        {"limit 4: a face a chunk", twoFaces, 8, 4, 1, {{0, 1, 1, 2}, {0, 1, 1, 2}}},
        {"one-corner faces", points, 6, 0, 0, {}},
        {"limit 5: shared corners count once", triangle, 9, 5, 1, {{0, 1, 1, 2, 2, 0}}},
    };
    for (const Case& c : cases) {
        rig.rs.maxVertexCount = c.limit;
        YvRef<YPolyline> s = new YPolyline(6, p, c.length, c.faces);
        s->Update();
        EXPECT_EQ(ShellRenderer::BuildExecuteBuffers(*s, rig.rs, ShellRenderer::Cache(*s).executeBuffers), c.result) << c.name;
        std::vector<std::vector<uint16_t>> got;
        if (c.result == 1) {
            for (RenderBuffer* b : ShellRenderer::Cache(*s).executeBuffers) {
                const BufferView v = Read(b);
                EXPECT_EQ(v.opcode, D3DOP_LINE) << c.name;
                EXPECT_EQ(v.dataOffset % 8, 0u) << c.name;
                EXPECT_EQ(v.processFlags, kProcessTransformNoColor) << c.name;
                got.push_back(v.records);
            }
        }
        EXPECT_EQ(got, c.segments) << c.name;
        s->ReleaseDeviceData();
    }
}

// The pre-lit vertices at the start of an execute buffer.
std::vector<D3DLVERTEX> LitVertices(const RenderBuffer* record, size_t count) {
    std::vector<D3DLVERTEX> v(count);
    std::memcpy(v.data(), record->buffer->Bytes(), count * sizeof(D3DLVERTEX));
    return v;
}

// An indexed polyline over four positions whose five records number them in
// another order, so a fill or a segment that follows positions instead of
// records shows: record i has position kRecordPosition[i], colour i and the
// texture parameter of position (i + 1) % 4.
constexpr int kRecordPosition[5] = {3, 0, 1, 2, 3};
YPolylineI* MakeIndexedPolyline(int length, const int32_t* faces) {
    const Point3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Point3 colors[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {1, 1, 0}};
    VertexRecord records[5];
    for (int i = 0; i < 5; ++i) records[i] = {kRecordPosition[i], 0, i, (i + 1) % 4};
    auto* s = new YPolylineI();
    s->SetVertices(4, p);
    s->SetVertexColors(5, colors);
    s->SetVertexRecords(5, records);
    s->SetFaceList(length, faces);
    s->Update();
    return s;
}

// Indexed polylines count vertex records: one buffer of all records with its
// segments in face order or reversed, or chunks of whole faces renumbered.
TEST(PolylineExecuteBuffers, IndexedPolylineCountsRecords) {
    DrawRig rig(3);
    ASSERT_TRUE(rig.opened);
    const Point3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint32_t packed[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFF00};
    // Records 1-2-3, a single point at record 0, then 4-0.
    const int32_t faces[9] = {3, 1, 2, 3, 1, 0, 2, 4, 0};
    // Two faces of three records for the chunks.
    const int32_t triples[8] = {3, 0, 1, 2, 3, 3, 4, 0};
    struct Chunk {
        std::vector<int> records;  // shell record of each buffer vertex
        std::vector<uint16_t> segments;
    };
    struct Case {
        const char* name;
        const int32_t* faces;
        int length, limit;
        bool clockwise;
        uint32_t size;
        std::vector<Chunk> chunks;
    } const cases[] = {
        {"in face order", faces, 9, 0, true, (3 + 4 * 5) * 8 + 124, {{{0, 1, 2, 3, 4}, {1, 2, 2, 3, 4, 0}}}},
        {"reversed", faces, 9, 0, false, (3 + 4 * 5) * 8 + 124, {{{0, 1, 2, 3, 4}, {3, 2, 2, 1, 0, 4}}}},
        {"limit 4: a face a chunk", triples, 8, 4, true, (2 + 8 * 3) * 4 + 124,
         {{{0, 1, 2}, {0, 1, 1, 2}}, {{3, 4, 0}, {0, 1, 1, 2}}}},
    };
    for (const Case& c : cases) {
        rig.rs.maxVertexCount = c.limit;
        rig.rs.clockwiseFront = c.clockwise;
        rig.rs.keepWinding = false;
        YvRef<YPolylineI> s = MakeIndexedPolyline(c.length, c.faces);
        ASSERT_EQ(ShellRenderer::BuildExecuteBuffers(*s, rig.rs, ShellRenderer::Cache(*s).executeBuffers), 1) << c.name;
        ASSERT_EQ(ShellRenderer::Cache(*s).executeBuffers.size(), c.chunks.size()) << c.name;
        for (size_t k = 0; k < c.chunks.size(); ++k) {
            const std::string name = std::string(c.name) + ", buffer " + std::to_string(k);
            const Chunk& want = c.chunks[k];
            const RenderBuffer* b = ShellRenderer::Cache(*s).executeBuffers[k];
            const BufferView v = Read(b);
            EXPECT_EQ(v.size, c.size) << name;
            EXPECT_EQ(v.processFlags, kProcessTransform) << name;
            EXPECT_EQ(v.processCount, want.records.size()) << name;
            EXPECT_EQ(size_t(b->vertexBytes), want.records.size() * 32) << name;
            EXPECT_EQ(v.opcode, D3DOP_LINE) << name;
            EXPECT_EQ(v.dataOffset % 8, 0u) << name;
            EXPECT_EQ(v.records, want.segments) << name;
            const std::vector<D3DLVERTEX> lit = LitVertices(b, want.records.size());
            for (size_t j = 0; j < lit.size(); ++j) {
                const int r = want.records[j];
                const Point3& at = p[kRecordPosition[r]];
                const Point3& tex = p[(r + 1) % 4];
                EXPECT_TRUE(lit[j].x == at.x && lit[j].y == at.y) << name << ": vertex " << j;
                EXPECT_EQ(lit[j].color, packed[r]) << name << ": vertex " << j;
                EXPECT_TRUE(lit[j].tu == tex.x && lit[j].tv == tex.y) << name << ": vertex " << j;
            }
        }
        s->ReleaseDeviceData();
    }
}

TEST(ShellVertexBuffers, RefusesShellsBeyondSixteenBitIndices) {
    DrawRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.vertexBuffersOn = true;
    for (int count : {65535, 65534}) {
        std::vector<Point3> points(size_t(count), Point3(0, 0, 0.5f));
        const int32_t face[4] = {3, 0, 1, 2};
        YvRef<YShell> s = new YShell(count, points.data(), 4, face);
        s->Update();
        ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
        EXPECT_EQ(ShellRenderer::D3dRenderVB(*s, rig.t), count == 65535 ? -1 : 0) << count;
        EXPECT_EQ(ShellRenderer::Cache(*s).vertexBuffer != nullptr, count == 65534) << count;
        ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
        s->ReleaseDeviceData();
    }
}

TEST(ShellBoundingBoxSlot, ExtendsTheTraversalsBoxByTheShellsBox) {
    YBBoxTraversal t;
    YvRef<YShell> empty = new YShell();
    EXPECT_EQ(empty->Do(t), 0);
    EXPECT_TRUE(t.box.IsEmpty());
    YvRef<YShell> s = new YShell(5, kPentagon, 6, kPentagonFace);
    EXPECT_EQ(s->Do(t), 1);
    EXPECT_EQ(t.box.min, Point3(-0.5f, -0.5f, 0.5f));
    EXPECT_EQ(t.box.max, Point3(0.5f, 0.5f, 0.5f));
}

// Software path: a solid planar shell turned away from the viewer (at the origin,
// looking down +z through the identity transforms) is not drawn; turned towards
// it, it is drawn and counted in the statistics.
TEST(ShellSoftwarePath, SolidPlanarShellSeenFromBehindIsNotDrawn) {
    DrawRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.ownVertexProcessing = true;
    const Point3 square[4] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}};
    const int32_t away[5] = {4, 0, 1, 2, 3};  // normal +z, pointing from the viewer
    const int32_t towards[5] = {4, 3, 2, 1, 0};
    struct Case {
        const char* name;
        const int32_t* face;
        bool solid;
        int result, triangles;
    } const cases[] = {{"solid, from behind", away, true, -1, 0},
                       {"solid, from the front", towards, true, 0, 2},
                       {"not solid, from behind", away, false, 0, 2}};
    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    for (const Case& c : cases) {
        rig.rs.cullWanted = c.solid;
        YvRef<YShell> s = new YShell(4, square, 5, c.face);
        s->props |= YShell::kPlanar;
        s->Update();
        ResetShellRenderStats();
        EXPECT_EQ(ShellRenderer::D3dRenderTL(*s, rig.t), c.result) << c.name;
        EXPECT_EQ(GetShellRenderStats().triangles, c.triangles) << c.name;
        EXPECT_EQ(GetShellRenderStats().maxVertices, c.triangles ? 4 : -1) << c.name;
        EXPECT_FALSE(DxFailed(rig.rs.lastResult)) << c.name;
    }
    ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
}

// A floor reaching behind the viewer is cut at the near side: the part in front
// covers the lower half of the screen instead of vanishing or folding over.
TEST(ShellSoftwarePath, FloorReachingBehindTheViewerIsClippedNotDropped) {
    DrawRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.ownVertexProcessing = true;
    // Perspective looking down +z: w = z, near 0.1, far 100.
    const float n = 0.1f, f = 100, q = f / (f - n);
    Matrix4 p;
    p.SetIdentity();
    p.m[10] = q, p.m[11] = 1, p.m[14] = -q * n, p.m[15] = 0;
    p.flags = 0x3f;
    rig.rs.projectionMatrix = rig.rs.viewProjection = p;
    const Point3 floor[4] = {{-10, -1, -10}, {10, -1, -10}, {10, -1, 10}, {-10, -1, 10}};
    const int32_t face[5] = {4, 0, 1, 2, 3};
    for (DWORD fill : {D3DFILL_SOLID, D3DFILL_WIREFRAME}) {
        rig.rs.fillMode = int32_t(fill);
        rig.rs.ClearBuffers();
        ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
        YvRef<YShell> s = new YShell(4, floor, 5, face);
        s->Update();
        EXPECT_EQ(ShellRenderer::D3dRenderTL(*s, rig.t), 0) << fill;
        EXPECT_FALSE(DxFailed(rig.rs.lastResult)) << fill;
        ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
        const std::vector<uint8_t> frame = rig.Frame();
        auto covered = [&](int x, int y) {
            const uint8_t* px = &frame[(size_t(y) * 64 + x) * 4];
            return px[0] || px[1] || px[2];
        };
        int top = 0, bottom = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) (y < 30 ? top : bottom) += covered(x, y);
        EXPECT_EQ(top, 0) << fill << ": nothing above the horizon";
        if (fill == D3DFILL_SOLID) {
            for (int y = 40; y < 64; ++y)
                for (int x = 0; x < 64; ++x) EXPECT_TRUE(covered(x, y)) << "(" << x << "," << y << ")";
        } else {
            // The cut edges: the two sides run from the bottom corners towards the far edge.
            EXPECT_GT(bottom, 40) << "wireframe";
        }
    }
}

// An indexed shell fills its vertex buffer with one vertex per record: records 0
// and 3 share a position but not a colour. The flexible fill rounds colours to
// the nearest step; the fill with colour truncates them as the execute-buffer
// fills do, and its plain form fills the same vertices.
TEST(ShellVertexBuffers, IndexedShellFillsOneVertexPerRecord) {
    DrawRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.vertexBuffersOn = true;
    rig.rs.lighting = rig.rs.lit = true;
    rig.rs.unlit = false;
    const Point3 p[3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}};
    // 0.5, 0.1 and 0.3 times 255 end in .5: rounded up, truncated down.
    const Point3 colours[2] = {{0.5f, 0.2f, 1}, {0.1f, 1, 0.3f}};
    const VertexRecord records[4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}, {0, 0, 1, 0}};
    const int32_t face[4] = {3, 0, 1, 2};
    YvRef<YShellI> s = new YShellI();
    s->SetVertices(3, p);
    s->SetVertexColors(2, colours);
    s->SetVertexRecords(4, records);
    s->SetFaceList(4, face);
    s->Update();

    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    ASSERT_EQ(ShellRenderer::D3dRenderVB(*s, rig.t), 0);
    ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
    RenderVertexBuffer* vb = ShellRenderer::Cache(*s).vertexBuffer;
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->desc.dwFVF, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE));
    ASSERT_EQ(vb->desc.dwNumVertices, 4u) << "one vertex per record";
    ASSERT_EQ(s->vertexNormals.count, 1) << "normals computed for the fill";
    const Point3 n = s->vertexNormals[0];
    EXPECT_FLOAT_EQ(std::fabs(n.z), 1.0f);
    struct Flexible {
        float x, y, z, nx, ny, nz;
        uint32_t color;
    };
    static_assert(sizeof(Flexible) == 28);
    Flexible v[4];
    std::memcpy(v, vb->buffer->Bytes(), sizeof v);
    const int position[4] = {0, 1, 2, 0};
    const uint32_t rounded[4] = {0xFF8033FF, 0xFF8033FF, 0xFF8033FF, 0xFF1AFF4D};
    for (int i = 0; i < 4; ++i) {
        const Point3& at = p[position[i]];
        EXPECT_TRUE(v[i].x == at.x && v[i].y == at.y && v[i].z == at.z) << "vertex " << i;
        EXPECT_TRUE(v[i].nx == n.x && v[i].ny == n.y && v[i].nz == n.z) << "vertex " << i;
        EXPECT_EQ(v[i].color, rounded[i]) << "vertex " << i;
    }
    s->ReleaseDeviceData();

    // A format without normals still brings stale normals up to date.
    s->stale |= YShell::kStaleVertexNormals;
    std::vector<uint8_t> bytes(4 * 16);
    EXPECT_EQ(ShellRenderer::FillFlexibleVertices(*s, rig.rs, false, D3DFVF_XYZ | D3DFVF_DIFFUSE, kRed, bytes.data()), 4);
    EXPECT_FALSE(s->stale & YShell::kStaleVertexNormals);
    uint32_t c3;
    std::memcpy(&c3, bytes.data() + 3 * 16 + 12, 4);
    EXPECT_EQ(c3, 0xFF1AFF4Du);

    // With colour: truncated, normals negated on request; the plain form agrees.
    ShellColorVertex indexed[4], plain[4];
    EXPECT_EQ(ShellRenderer::FillVerticesWithColor(*s, rig.rs, true, indexed), 4);
    const uint32_t truncated[4] = {0xFF7F33FF, 0xFF7F33FF, 0xFF7F33FF, 0xFF19FF4C};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(indexed[i].color, truncated[i]) << "vertex " << i;
        EXPECT_EQ(indexed[i].nz, -n.z) << "vertex " << i;
        EXPECT_TRUE(indexed[i].tu == p[position[i]].x && indexed[i].tv == p[position[i]].y) << "vertex " << i;
    }
    YvRef<YShell> converted = s->ConvertToShell(nullptr, true);
    ASSERT_EQ(converted->vertices.count, 4);
    EXPECT_EQ(ShellRenderer::FillVerticesWithColor(*converted, rig.rs, true, plain), 4);
    EXPECT_EQ(std::memcmp(indexed, plain, sizeof indexed), 0);
    // Without vertex colours the render state's material colour is taken.
    s->SetVertexColors(0, nullptr);
    ShellRenderer::FillVerticesWithColor(*s, rig.rs, false, indexed);
    EXPECT_EQ(indexed[3].color, kRed);
}

// Vertex buffers: new colours of the same count are written into the same
// buffer; colours that change the vertex format (lit vertices gaining a diffuse
// colour) make a new buffer rather than overrun the old one.
TEST(ShellVertexBuffers, ColourChangesRefillAndFormatChangesRebuild) {
    DrawRig rig(6);
    ASSERT_TRUE(rig.opened);
    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    auto firstDiffuse = [](RenderVertexBuffer* vb, int offset) {
        uint32_t c;
        std::memcpy(&c, vb->buffer->Bytes() + offset, 4);
        return c;
    };
    YvRef<YShell> s = new YShell(5, kPentagon, 6, kPentagonFace);
    std::vector<Point3> colours(5, Point3(0, 1, 0));
    s->SetVertexColors(5, colours.data());
    s->Update();
    ASSERT_EQ(ShellRenderer::D3dRenderVB(*s, rig.t), 0);  // pre-lit: position and diffuse
    RenderVertexBuffer* vb = ShellRenderer::Cache(*s).vertexBuffer;
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->desc.dwFVF, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(firstDiffuse(vb, 12), 0xFF00FF00u);
    colours.assign(5, Point3(1, 0, 0));
    s->SetVertexColors(5, colours.data());
    s->Update();
    ASSERT_EQ(ShellRenderer::D3dRenderVB(*s, rig.t), 0);
    EXPECT_EQ(ShellRenderer::Cache(*s).vertexBuffer, vb) << "rebuilt instead of refilled";
    EXPECT_EQ(firstDiffuse(vb, 12), 0xFFFF0000u);
    s->ReleaseDeviceData();

    // Lit vertices without colours (position and normal), then with colours.
    rig.rs.lighting = rig.rs.lit = true;
    YvRef<YShell> lit = new YShell(5, kPentagon, 6, kPentagonFace);
    lit->Update();
    ASSERT_EQ(ShellRenderer::D3dRenderVB(*lit, rig.t), 0);
    ASSERT_NE(ShellRenderer::Cache(*lit).vertexBuffer, nullptr);
    EXPECT_EQ(ShellRenderer::Cache(*lit).vertexBuffer->desc.dwFVF, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    lit->SetVertexColors(5, colours.data());
    lit->Update();
    ASSERT_EQ(ShellRenderer::D3dRenderVB(*lit, rig.t), 0);
    EXPECT_EQ(ShellRenderer::Cache(*lit).vertexBuffer->desc.dwFVF, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE));
    EXPECT_EQ(firstDiffuse(ShellRenderer::Cache(*lit).vertexBuffer, 24), 0xFFFF0000u);
    ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
    lit->ReleaseDeviceData();
}

// Software lighting of one vertex at the origin with the normal (0, 0, 1), a white
// material and white lights.
struct LightRig {
    LightRig() {
        rs.ownVertexProcessing = true;
        rs.lighting = rs.lit = true;
        Matrix4 id;
        id.SetIdentity();
        rs.viewMatrix = rs.projectionMatrix = rs.viewProjection = id;
        rs.SetMaterial(material, Point3(0, 0, 0), Point3(1, 1, 1), Point3(0, 0, 0), Point3(0, 0, 0), 1, 0,
                       false);
        t.renderState = &rs;
        const Point3 normal(0, 0, 1);
        shell->SetVertexNormals(1, &normal, false);
        shell->Update();
    }
    RenderLight* AddLight(DWORD type, Point3 position, Point3 direction) {
        RenderLight* l = rs.NewLight();
        l->desc.dltType = type;
        l->desc.dcvColor = {1, 1, 1, 1};
        l->desc.dvPosition = {position.x, position.y, position.z};
        l->desc.dvDirection = {direction.x, direction.y, direction.z};
        l->desc.dvAttenuation0 = 1, l->desc.dvAttenuation1 = 0, l->desc.dvAttenuation2 = 0;
        lights.push_back(l);
        return l;
    }
    void Switch(RenderLight* l) {
        rs.SetLight(l);
        rs.AddLightAtIndex(int(rs.lightArray.size()), l);
    }
    uint32_t Colour(const Point3& at = Point3(0, 0, 0)) {
        shell->SetVertices(1, &at);
        shell->Update();
        const Point3 normal(0, 0, 1);
        shell->SetVertexNormals(1, &normal, false);
        std::vector<D3DTLVERTEX> out;
        ShellRenderer::TransformAndLight(*shell, t, out);
        return out.at(0).color;
    }
    RenderState rs;
    RenderMaterial* material = nullptr;
    std::vector<RenderLight*> lights;
    YRenderStateTraversal t;
    YvRef<YPoints> shell = new YPoints(1, std::vector<Point3>{Point3(0, 0, 0)}.data());
};

TEST(ShellSoftwareLighting, SpotConeHalfWayGivesHalf) {
    LightRig rig;
    // Seen from the vertex at (1, 0, 0), the light at (0, 0, 1) lies 45 degrees off
    // its axis: the cosine c = 0.7071 sits half way between the cone cosines.
    const float c = std::sqrt(0.5f);
    RenderLight* spot = rig.AddLight(D3DLIGHT_SPOT, Point3(0, 0, 1), Point3(0, 0, -1));
    spot->desc.dvTheta = std::acos(c + 0.1f);
    spot->desc.dvPhi = std::acos(c - 0.1f);
    rig.Switch(spot);
    const uint32_t expected = uint32_t(std::lround(0.5f * c * 255));  // f 0.5 times N.L
    const uint32_t got = rig.Colour(Point3(1, 0, 0));
    EXPECT_NEAR(int(got & 0xFF), int(expected), 1);
    EXPECT_EQ(got >> 24, 255u) << "alpha comes from the emissive colour";
    // Outside the outer cone: nothing.
    spot->desc.dvPhi = std::acos(c + 0.05f);
    rig.rs.SetLight(spot);
    EXPECT_EQ(rig.Colour(Point3(1, 0, 0)) & 0xFFFFFF, 0u);
}

TEST(ShellSoftwareLighting, ColoursCappedAtOneAndAttenuation) {
    LightRig rig;
    rig.Switch(rig.AddLight(D3DLIGHT_DIRECTIONAL, Point3(0, 0, 0), Point3(0, 0, -1)));
    EXPECT_EQ(rig.Colour() & 0xFFFFFF, 0xFFFFFFu);
    rig.Switch(rig.AddLight(D3DLIGHT_DIRECTIONAL, Point3(0, 0, 0), Point3(0, 0, -1)));
    EXPECT_EQ(rig.Colour() & 0xFFFFFF, 0xFFFFFFu) << "two full lights stay at 255";

    LightRig near;
    RenderLight* point = near.AddLight(D3DLIGHT_POINT, Point3(0, 0, 2), Point3(0, 0, -1));
    point->desc.dvAttenuation0 = 0.5f, point->desc.dvAttenuation1 = 0.25f, point->desc.dvAttenuation2 = 0.25f;
    near.Switch(point);
    // 0.5 + 0.25 * 2 + 0.25 * 4 = 2 at distance 2: half the light.
    EXPECT_EQ(near.Colour() & 0xFF, 128u);
    point->desc.dvRange = 1;
    near.rs.SetLight(point);
    EXPECT_EQ(near.Colour() & 0xFF, 0u) << "beyond the range";
}

}  // namespace
