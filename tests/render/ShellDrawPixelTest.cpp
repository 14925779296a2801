// Pixels of shells drawn by every path: execute buffers at levels 3 and 5, vertex
// buffers at level 6 and the software transform at levels 5 and 6 cover the same
// interior pixels of a shell with a hole, a grid, a polyline and an indexed shell.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "render/RenderRig.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"

namespace {

constexpr int kSize = 64;

struct Path {
    const char* name;
    int level;
    bool software, vertexBuffers;
};
const Path kPaths[] = {{"execute buffers, level 3", 3, false, false},
                       {"execute buffers, level 5", 5, false, false},
                       {"vertex buffers, level 6", 6, false, true},
                       {"software, level 5", 5, true, false},
                       {"software, level 6", 6, true, false}};

// Draws the shell made by `make` unlit in red with identity transforms: a model
// point (x, y) lands on the screen at (32 + 32x, 32 - 32y).
std::vector<uint8_t> Draw(const Path& path, const std::function<YShell*()>& make,
                          const std::function<void(RenderState&)>& style = {}) {
    RenderRig rig(path.level, kSize);
    EXPECT_TRUE(rig.opened) << path.name;
    if (!rig.opened) return {};
    RenderState& rs = rig.rs;
    Matrix4 id;
    id.SetIdentity();
    rs.viewMatrix = rs.projectionMatrix = rs.viewProjection = id;
    rs.ownVertexProcessing = path.software;
    rs.vertexBuffersOn = path.vertexBuffers;
    rs.currentColorPacked = 0xFFFF0000;
    rs.currentColor[0] = 1, rs.currentColor[1] = 0, rs.currentColor[2] = 0, rs.currentColor[3] = 1;
    if (style) style(rs);
    YRenderStateTraversal t;
    t.renderState = &rs;
    rs.ClearBuffers();
    rs.FlushExecuteBuffer();
    rs.sceneNesting = 1;  // the scene below is opened here
    std::vector<uint8_t> frame;
    {
        YvRef<YShell> shell = make();
        EXPECT_EQ(rig.Device().BeginScene(), D3D_OK);
        const int result = shell->Render(t);
        EXPECT_GE(result, 0) << path.name;
        EXPECT_EQ(rig.Device().EndScene(), D3D_OK);
        EXPECT_FALSE(DxFailed(rs.lastResult)) << path.name;
        frame = rig.Frame();
        shell->ReleaseDeviceData();
    }
    return frame;
}

bool Covered(const std::vector<uint8_t>& frame, int x, int y) {
    const uint8_t* p = &frame[(size_t(y) * kSize + x) * 4];
    return p[0] || p[1] || p[2];
}

// Every pixel whose centre lies clear of the edges at the given screen
// coordinates must be covered exactly when `inside` says so.
void ExpectCoverage(const std::vector<uint8_t>& frame, const std::string& name,
                    const std::vector<float>& edges, const std::function<bool(float, float)>& inside) {
    ASSERT_EQ(frame.size(), size_t(kSize) * kSize * 4) << name;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            bool nearEdge = false;
            for (float e : edges) nearEdge = nearEdge || std::fabs(cx - e) < 1.5f || std::fabs(cy - e) < 1.5f;
            if (nearEdge) continue;
            if (Covered(frame, x, y) != inside(cx, cy)) {
                if (!wrong++) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0) << name << ": first wrong pixel " << first;
}

TEST(ShellDrawPixels, ShellWithAHoleCoversTheRingOnEveryPath) {
    // A square of side 1.5 around a hole of side 0.5: screen 8..56 around 24..40.
    const Point3 points[8] = {{-0.75f, -0.75f, 0.5f}, {0.75f, -0.75f, 0.5f}, {0.75f, 0.75f, 0.5f},
                              {-0.75f, 0.75f, 0.5f},  {-0.25f, -0.25f, 0.5f}, {-0.25f, 0.25f, 0.5f},
                              {0.25f, 0.25f, 0.5f},   {0.25f, -0.25f, 0.5f}};
    const int32_t faces[10] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
    for (const Path& path : kPaths) {
        const std::vector<uint8_t> frame = Draw(path, [&] {
            auto* s = new YShell(8, points, 10, faces);
            s->TriangulateFaces();
            return s;
        });
        ExpectCoverage(frame, path.name, {8, 24, 40, 56}, [](float x, float y) {
            const bool outer = x > 8 && x < 56 && y > 8 && y < 56;
            const bool hole = x > 24 && x < 40 && y > 24 && y < 40;
            return outer && !hole;
        });
    }
}

// The draw style decides what a filled square shows, on every path: its
// corners (Vertices), its outline (Wireframe), the outline of its box
// (BoundingBoxes), never its inside; a kind that gives up the current colour
// is drawn in its own.
TEST(ShellDrawPixels, DrawStylesDrawTheirKinds) {
    // A square of side 1 at z 0.5 and a smaller one behind it at z 0.25: the
    // box of both reaches screen 16..48.
    const Point3 points[8] = {{-0.5f, -0.5f, 0.5f},   {0.5f, -0.5f, 0.5f},   {0.5f, 0.5f, 0.5f},
                              {-0.5f, 0.5f, 0.5f},    {-0.25f, -0.25f, 0.25f}, {0.25f, -0.25f, 0.25f},
                              {0.25f, 0.25f, 0.25f},  {-0.25f, 0.25f, 0.25f}};
    const int32_t faces[10] = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7};
    auto make = [&] {
        auto* s = new YShell(8, points, 10, faces);
        s->TriangulateFaces();
        return s;
    };
    auto count = [](const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1, bool green = false) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &frame[(size_t(y) * kSize + x) * 4];
                n += green ? (p[1] > 200 && p[0] < 50) : (p[0] || p[1] || p[2]);
            }
        return n;
    };
    for (const Path& path : kPaths) {
        const std::string name = path.name;
        // Solid fills the square.
        std::vector<uint8_t> frame = Draw(path, make, [](RenderState& rs) { rs.SetDrawStyle(3); });
        ASSERT_EQ(frame.size(), size_t(kSize) * kSize * 4) << name;
        EXPECT_GT(count(frame, 18, 29, 22, 35), 20) << name << ": faces";
        for (int style : {0, 1, 2}) {
            frame = Draw(path, make, [style](RenderState& rs) { rs.SetDrawStyle(style); });
            const std::string what = name + ", style " + std::to_string(style);
            // Between the squares' left sides, clear of every diagonal.
            EXPECT_EQ(count(frame, 18, 29, 22, 35), 0) << what << ": nothing inside the outer square";
            EXPECT_GT(count(frame, 0, 0, kSize, kSize), 0) << what << ": something drawn";
            EXPECT_EQ(count(frame, 0, 0, kSize, 13) + count(frame, 0, 51, kSize, kSize), 0) << what << ": nothing outside";
        }
        // Only the boxes draw the outer outline alone: the inner square's
        // outline is an edge, not part of the box.
        frame = Draw(path, make, [](RenderState& rs) { rs.SetDrawStyle(1); });
        EXPECT_EQ(count(frame, 22, 22, 42, 42), 0) << name << ": no inner square in the box";
        EXPECT_GT(count(frame, 14, 20, 18, 44), 10) << name << ": the box's left side";
        frame = Draw(path, make, [](RenderState& rs) { rs.SetDrawStyle(2); });
        EXPECT_GT(count(frame, 22, 22, 42, 42), 10) << name << ": the inner square's edges";
        // Without keep-colour the box is drawn in the box kind's green.
        frame = Draw(path, make, [](RenderState& rs) {
            rs.SetDrawStyle(1);
            rs.drawKinds[RenderState::kBoxes] &= ~RenderState::kKeepColor;
        });
        EXPECT_GT(count(frame, 14, 20, 18, 44, true), 10) << name << ": the box in its own colour";
        EXPECT_EQ(count(frame, 14, 20, 18, 44, true), count(frame, 14, 20, 18, 44)) << name;
    }
}

TEST(ShellDrawPixels, GridCoversItsCellsOnEveryPath) {
    for (const Path& path : kPaths) {
        const std::vector<uint8_t> frame = Draw(path, [] {
            auto* m = new YMesh();
            std::vector<Point3> points;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) points.push_back(Point3(-0.75f + 0.5f * c, -0.75f + 0.25f * r, 0.5f));
            m->rows = 3, m->cols = 4;
            m->SetVertices(int(points.size()), points.data());
            return m;
        });
        // Columns -0.75..0.75 (screen 8..56), rows -0.75..-0.25 (screen 40..56).
        ExpectCoverage(frame, path.name, {8, 40, 56},
                       [](float x, float y) { return x > 8 && x < 56 && y > 40 && y < 56; });
    }
}

TEST(ShellDrawPixels, PolylineCoversItsSegments) {
    // From (-0.75, y0) right to x1, then down to -0.5: screen row 20, column 40.
    const float y0 = (32 - 20.5f) / 32, x1 = (40.5f - 32) / 32;
    const Point3 points[3] = {{-0.75f, y0, 0.5f}, {x1, y0, 0.5f}, {x1, -0.5f, 0.5f}};
    const int32_t face[4] = {3, 0, 1, 2};
    for (const Path& path : kPaths) {
        if (path.vertexBuffers) continue;  // lines are drawn by the other paths
        const std::vector<uint8_t> frame = Draw(path, [&] { return new YPolyline(3, points, 4, face); });
        ASSERT_EQ(frame.size(), size_t(kSize) * kSize * 4) << path.name;
        for (int x = 10; x <= 38; ++x) EXPECT_TRUE(Covered(frame, x, 20)) << path.name << " row 20 at " << x;
        for (int y = 23; y <= 45; ++y) EXPECT_TRUE(Covered(frame, 40, y)) << path.name << " column 40 at " << y;
        int covered = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) covered += Covered(frame, x, y);
        EXPECT_LT(covered, 90) << path.name << ": more than the two segments";
    }
}

// The same two segments as an indexed polyline whose records number the
// positions in another order cover the same pixels as the plain polyline.
TEST(ShellDrawPixels, IndexedPolylineCoversThePixelsOfItsPlainPolyline) {
    const float y0 = (32 - 20.5f) / 32, x1 = (40.5f - 32) / 32;
    const Point3 points[3] = {{-0.75f, y0, 0.5f}, {x1, y0, 0.5f}, {x1, -0.5f, 0.5f}};
    const int32_t face[4] = {3, 0, 1, 2};
    // Positions stored backwards; records 1, 2, 0 lead along the polyline.
    const Point3 stored[3] = {points[2], points[1], points[0]};
    const VertexRecord records[3] = {{0, 0, 0, 0}, {2, 2, 2, 2}, {1, 1, 1, 1}};
    const int32_t recordFace[4] = {3, 1, 2, 0};
    for (const Path& path : kPaths) {
        const std::vector<uint8_t> plain = Draw(path, [&] { return new YPolyline(3, points, 4, face); });
        const std::vector<uint8_t> indexed = Draw(path, [&] {
            auto* s = new YPolylineI();
            s->SetVertices(3, stored);
            s->SetVertexRecords(3, records);
            s->SetFaceList(4, recordFace);
            return s;
        });
        ASSERT_EQ(plain.size(), size_t(kSize) * kSize * 4) << path.name;
        ASSERT_EQ(indexed.size(), plain.size()) << path.name;
        int covered = 0, wrong = 0;
        std::string first;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                covered += Covered(plain, x, y);
                if (Covered(plain, x, y) != Covered(indexed, x, y) && !wrong++)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
        EXPECT_GT(covered, 40) << path.name << ": the plain polyline draws its segments";
        EXPECT_EQ(wrong, 0) << path.name << ": first differing pixel " << first;
    }
}

// An indexed shell with more vertex records than positions, stored out of order,
// covers the same pixels as its plain form on every path that draws through the
// records: vertex buffers hold one vertex per record.
TEST(ShellDrawPixels, IndexedShellCoversThePixelsOfItsPlainForm) {
    // The rectangle A B C D, x -0.75..0.75 and y -0.25..0.75: screen 8..56 by 8..40.
    const Point3 a(-0.75f, -0.25f, 0.5f), b(0.75f, -0.25f, 0.5f), c(0.75f, 0.75f, 0.5f), d(-0.75f, 0.75f, 0.5f);
    const Point3 stored[4] = {c, a, d, b};
    // Triangles A B C and A C D, a record per corner.
    const VertexRecord records[6] = {{1, 0, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 0},
                                     {1, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}};
    const int32_t faces[8] = {3, 0, 1, 2, 3, 3, 4, 5};
    auto makeIndexed = [&] {
        auto* s = new YShellI();
        s->SetVertices(4, stored);
        s->SetVertexRecords(6, records);
        s->SetFaceList(8, faces);
        s->Update();
        return s;
    };
    auto inside = [](float x, float y) { return x > 8 && x < 56 && y > 8 && y < 40; };
    for (const Path& path : kPaths) {
        const std::string name = path.name;
        const std::vector<uint8_t> indexed = Draw(path, [&] { return makeIndexed(); });
        const std::vector<uint8_t> plain = Draw(path, [&] {
            YvRef<YShellI> source = makeIndexed();
            return source->ConvertToShell(nullptr, true);
        });
        ExpectCoverage(indexed, name + ", indexed", {8, 40, 56}, inside);
        ExpectCoverage(plain, name + ", plain", {8, 40, 56}, inside);
    }
}

TEST(ShellDrawPixels, SoftwarePathDrawsAnIndexedShellThroughItsRecords) {
    // Two squares sharing the positions of their middle edge, x -0.75..0 and
    // 0..0.75, y -0.25..0.25: their records name the same positions but colour
    // slot 0 (green) on the left and 1 (blue) on the right.
    const Point3 stored[6] = {{-0.75f, -0.25f, 0.5f}, {0, -0.25f, 0.5f}, {0.75f, -0.25f, 0.5f},
                              {-0.75f, 0.25f, 0.5f},  {0, 0.25f, 0.5f},  {0.75f, 0.25f, 0.5f}};
    const Point3 colours[2] = {{0, 1, 0}, {0, 0, 1}};
    const VertexRecord records[8] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {4, 0, 0, 0}, {3, 0, 0, 0},
                                     {1, 0, 1, 0}, {2, 0, 1, 0}, {5, 0, 1, 0}, {4, 0, 1, 0}};
    const int32_t faces[10] = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7};
    YvRef<YShellI> shell = new YShellI();
    shell->SetVertices(6, stored);
    shell->SetVertexColors(2, colours);
    shell->SetVertexRecords(8, records);
    shell->SetFaceList(10, faces);
    shell->Update();
    const std::vector<uint8_t> frame = Draw(kPaths[4], [&] { return shell.get(); });
    ASSERT_EQ(frame.size(), size_t(kSize) * kSize * 4);
    auto pixel = [&](int x, int y) { return &frame[(size_t(y) * kSize + x) * 4]; };
    // Screen: the left square covers x 8..32, the right one 32..56, y 24..40.
    EXPECT_GT(pixel(20, 32)[1], 200);
    EXPECT_EQ(pixel(20, 32)[2], 0);
    EXPECT_GT(pixel(44, 32)[2], 200);
    EXPECT_EQ(pixel(44, 32)[1], 0);
    // Drawn as it stands: no copy of the shell was made for drawing.
    EXPECT_FALSE(shell->submeshes);
}

TEST(ShellDrawPixels, SubShellsSplitAnewAreAllDrawn) {
    // Four squares of their own vertices side by side: x -0.75..0.75, y -0.25..0.25
    // (screen 8..56 by 24..40). One sub-shell holds them all under the default
    // vertex limit, two under a limit of 9; each split in turn is drawn whole.
    std::vector<Point3> points;
    std::vector<int32_t> faces;
    for (int k = 0; k < 4; ++k) {
        const float x0 = -0.75f + 0.375f * k, x1 = x0 + 0.375f;
        faces.insert(faces.end(), {4, 4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3});
        points.insert(points.end(), {{x0, -0.25f, 0.5f}, {x1, -0.25f, 0.5f}, {x1, 0.25f, 0.5f}, {x0, 0.25f, 0.5f}});
    }
    const int defaultLimit = GetShellVertexLimit();
    struct RestoreLimit {
        int limit;
        ~RestoreLimit() { SetShellVertexLimit(limit); }
    } restore{defaultLimit};
    const Path& path = kPaths[4];
    YvRef<YShell> shell = new YShell(int(points.size()), points.data(), int(faces.size()), faces.data());
    shell->TriangulateFaces();
    shell->Update();
    for (int limit : {defaultLimit, 9, defaultLimit}) {
        SetShellVertexLimit(limit);
        ASSERT_EQ(shell->CreateSubmeshes(GetShellVertexLimit()), 1);
        int pieces = 0;
        for (Submesh* n = shell->submeshes.get(); n; n = n->next.get()) ++pieces;
        EXPECT_EQ(pieces, limit == 9 ? 2 : 1);
        ExpectCoverage(Draw(path, [&] { return shell.get(); }),
                       std::string(path.name) + ", limit " + std::to_string(limit), {8, 24, 40, 56},
                       [](float x, float y) { return x > 8 && x < 56 && y > 24 && y < 40; });
    }
}

TEST(ShellDrawPixels, IndexedShellAboveTheLimitDrawsThePixelsOfItsSubShells) {
    // A grid of 6 x 4 quads, x -0.75..0.75 and y -0.5..0.5, a record per corner
    // and a colour per position, then a second layer of 8 quads over its middle
    // in the same plane and other colours. Under a limit of 9 the software path
    // draws it in a dozen sub-shells made for the draw alone; the pixels, the
    // overlap included, must be those of the sub-shells the split keeps.
    std::vector<Point3> points, colours;
    for (int row = 0; row <= 4; ++row)
        for (int col = 0; col <= 6; ++col) {
            points.emplace_back(-0.75f + 0.25f * col, -0.5f + 0.25f * row, 0.5f);
            colours.emplace_back(col / 6.0f, row / 4.0f, 0.25f);
        }
    const int n = int(points.size());
    for (int i = 0; i < n; ++i) colours.emplace_back(1.0f, (i % 5) / 4.0f, 1.0f);
    std::vector<VertexRecord> records;
    std::vector<int32_t> faces;
    auto quad = [&](int row, int col, int layer) {
        faces.push_back(4);
        for (int p : {row * 7 + col, row * 7 + col + 1, (row + 1) * 7 + col + 1, (row + 1) * 7 + col}) {
            faces.push_back(int32_t(records.size()));
            records.push_back({p, 0, p + layer * n, p});
        }
    };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 6; ++col) quad(row, col, 0);
    for (int row = 1; row < 3; ++row)
        for (int col = 1; col < 5; ++col) quad(row, col, 1);
    auto make = [&](bool split) {
        auto* s = new YShellI();
        s->SetVertices(n, points.data());
        s->SetVertexColors(int(colours.size()), colours.data());
        s->SetVertexRecords(int(records.size()), records.data());
        s->SetFaceList(int(faces.size()), faces.data());
        s->Update();
        if (split) {
            EXPECT_EQ(s->CreateSubmeshes(GetShellVertexLimit()), 1);
        }
        return s;
    };
    struct RestoreLimit {
        int limit;
        ~RestoreLimit() { SetShellVertexLimit(limit); }
    } restore{GetShellVertexLimit()};
    SetShellVertexLimit(9);
    for (const Path& path : {kPaths[3], kPaths[4]}) {
        YvRef<YShellI> sliced = make(false);
        const std::vector<uint8_t> drawn = Draw(path, [&] { return sliced.get(); });
        const std::vector<uint8_t> kept = Draw(path, [&] { return make(true); });
        ExpectCoverage(drawn, path.name, {8, 16, 48, 56},
                       [](float x, float y) { return x > 8 && x < 56 && y > 16 && y < 48; });
        EXPECT_TRUE(drawn == kept) << path.name;
        EXPECT_FALSE(sliced->submeshes) << path.name;
    }
}

}  // namespace
