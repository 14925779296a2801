/*
 * Exercises the shell family, starting with indexed shells whose vertex records name a position,
 * normal, colour and parameter index for each corner. Further tests cover conversion to plain
 * shells and compaction, colour name parsing and Wavefront file reading. They also cover the
 * primitive builders, grid meshes, polylines, point sets, triangulation and splitting shells into
 * submeshes under a vertex limit. Face lists are a count followed by that many corner indices, and
 * a negative count marks a hole contour. The vertex limit and application settings are
 * process-wide state, so the tests that change them set them back before finishing.
 */
#include "geometry/ShellBuilders.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"
#include "platform/Settings.h"
#include "support/StreamCapture.h"
#include "support/TempDir.h"
#include "vrml/YvNodeRef.h"

#include <gtest/gtest.h>

#include "geometry/ColorNames.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::CapturingReporter;

// Copies an IntArray into a std::vector so gtest can compare and print whole lists.
std::vector<int32_t> Ints(const IntArray& a) { return std::vector<int32_t>(a.begin(), a.end()); }

TEST(YShellI, PerCornerConstructionAndRecordQueries) {
    const Point3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t f[4] = {3, 0, 1, 2};
    YvRef<YShellI> s = new YShellI(3, p, 4, f, true);
    ASSERT_EQ(s->vertexRecords.count, 3);
    EXPECT_EQ(s->vertexRecords[1], (VertexRecord{1, 0, 1, 1}));
    EXPECT_EQ(Ints(s->faces), (std::vector<int32_t>{3, 0, 1, 2}));

    s->vertexRecords[2].color = 9;
    s->vertexRecords[2].parameter = 4;
    // Record 2 now differs from the candidate only in colour and parameter, yet sharing returns
    // it. Changing the normal index to 1 makes AddVert append a new record 3.
    EXPECT_EQ(s->AddVert(VertexRecord{2, 0, 0, 0}, true), 2) << "shares by position and normal alone";
    EXPECT_EQ(s->AddVert(VertexRecord{2, 1, 0, 0}, true), 3);

    YvRef<YShellI> t = new YShellI();
    const VertexRecord r[2] = {{0, 5, 0, 0}, {2, 1, 0, 7}};
    t->SetVertexRecords(2, r);
    int32_t counts[4];
    // Each count is the highest index any record names in that field plus one. Positions 0 and 2
    // give 3, normals 5 and 1 give 6, colours 0 give 1, and parameters 0 and 7 give 8.
    t->GetAttributeCounts(counts);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 4), (std::vector<int32_t>{3, 6, 1, 8}));

    // Record queries answer -1 for a record out of range and leave the output.
    VertexIndices at{7, 7, 7, 7};
    EXPECT_EQ(s->GetVertexIndices(1, at), 0);
    EXPECT_EQ(at.position, 1);
    at = VertexIndices{7, 7, 7, 7};
    EXPECT_EQ(s->GetVertexIndices(4, at), -1);
    EXPECT_EQ(s->GetVertexIndices(-1, at), -1);
    EXPECT_EQ(at.position, 7);
    // GetVertexInfo follows the same 0 or -1 rule but returns the point itself, (1,0,0), rather
    // than its index.
    VertexInfo info;
    EXPECT_EQ(s->GetVertexInfo(1, info), 0);
    EXPECT_EQ(info.position, Point3(1, 0, 0));
    EXPECT_EQ(s->GetVertexInfo(4, info), -1);
}

TEST(YShellI, ConvertAndCompact) {
    YvRef<YShellI> box = BuildBoxShell(nullptr, -1, -1, -1, 2, 2, 2);
    // Conversion turns every record into its own plain vertex. The 24 box records give 24
    // vertices, each the position its record names, and the face list carries over unchanged.
    YvRef<YShell> plain = box->ConvertToShell(nullptr, true);
    EXPECT_EQ(plain->GetType(), &YShell::classType);
    EXPECT_EQ(plain->vertices.count, 24);
    EXPECT_EQ(Ints(plain->faces), Ints(box->faces));
    for (int i = 0; i < 24; ++i) EXPECT_EQ(plain->vertices[i], box->vertices[box->vertexRecords[i].position]);

    const Point3 p[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 6, 6}};
    const int32_t f[4] = {3, 0, 1, 2};
    // Positions 3 and 4 are in no face, so compaction leaves 3 records and 3 positions, and the
    // face keeps its numbers.
    YvRef<YShellI> loose = new YShellI(5, p, 4, f, false);
    YvRef<YShellI> compact = YShellI::Compact(*loose, nullptr, true, false);
    EXPECT_EQ(compact->vertexRecords.count, 3);
    EXPECT_EQ(compact->vertices.count, 3);
    EXPECT_EQ(Ints(compact->faces), (std::vector<int32_t>{3, 0, 1, 2}));
}

TEST(YShellI, CompactKeepsTheUsedAttributesInTheirOrder) {
    // Record 1 is unused; record 2 names no normal and gets its own new index;
    // record 3 names a parameter beyond the list, which becomes 0 0 0.
    YvRef<YShellI> s = new YShellI();
    const Point3 p[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    const Point3 n[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const Point3 c[2] = {{1, 0, 0}, {0, 1, 0}};
    const Point3 t[3] = {{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}};
    const VertexRecord r[4] = {{4, 2, 1, 0}, {3, 0, 0, 7}, {0, -1, 1, 2}, {2, 2, 0, 7}};
    const int32_t f[4] = {3, 3, 0, 2};
    s->SetVertices(5, p);
    s->SetVertexNormals(3, n, false);
    s->SetVertexColors(2, c);
    s->SetVertexParameters(3, t);
    s->SetVertexRecords(4, r);
    s->SetFaceList(4, f);
    // The face uses records 3, 0 and 2, which keep their old order 0, 2, 3 as new records 0, 1, 2,
    // so {3, 3, 0, 2} becomes {3, 2, 0, 1}. Positions 4, 0 and 2 are stored ascending as p0, p2,
    // p4, so old record 0 now names position 2.
    YvRef<YShellI> compact = YShellI::Compact(*s, nullptr, true, false);
    auto points = [](const PointArray& a) { return std::vector<Point3>(a.begin(), a.end()); };
    EXPECT_EQ(points(compact->vertices), (std::vector<Point3>{p[0], p[2], p[4]}));
    // Only normal 2 is named, by old records 0 and 3, so one normal survives and both records
    // point to index 0.
    EXPECT_EQ(points(compact->vertexNormals), (std::vector<Point3>{n[2]}));
    // Colours stay in their original order c0, c1, even though old record 0, the first kept, names
    // c1.
    EXPECT_EQ(points(compact->vertexColors), (std::vector<Point3>{c[0], c[1]}));
    // Parameters follow the kept records 0, 2, 3: t[0], then t[2], then old record 3's
    // out-of-range 7 as a zero point at index 2.
    EXPECT_EQ(points(compact->vertexParameters), (std::vector<Point3>{t[0], t[2], Point3(0, 0, 0)}));
    const std::vector<VertexRecord> records(compact->vertexRecords.begin(), compact->vertexRecords.end());
    EXPECT_EQ(records, (std::vector<VertexRecord>{{2, 0, 1, 0}, {0, 1, 1, 1}, {1, 0, 0, 2}}));
    EXPECT_EQ(Ints(compact->faces), (std::vector<int32_t>{3, 2, 0, 1}));
    EXPECT_EQ(compact->GetFaceCount(), 1);
}

TEST(YShellI, CompactMergesPositionsCloserThanTheTolerance) {
    // Pairs closer than 0.003, also across cell borders and on the negative
    // side, merge into the higher index; points 0.004 apart and a point that
    // is not a number stay apart.
    const float nan = std::nanf("");
    const Point3 p[10] = {{0, 0, 0},       {0.002f, 0, 0}, {0.0029f, 0.0029f, 0}, {1, 1, 1},
                          {1.004f, 1, 1},  {-5, -5, -5},   {-5.001f, -5, -4.999f}, {nan, 0, 0},
                          {1e30f, 0, 0},   {1e30f, 0, 0}};
    const int32_t f[] = {3, 0, 1, 2, 3, 3, 4, 5, 3, 6, 7, 8, 1, 9};
    YvRef<YShellI> loose = new YShellI(10, p, 14, f, false);
    // Unlike the earlier Compact calls, this one passes true last, and the positions below come
    // out merged.
    YvRef<YShellI> compact = YShellI::Compact(*loose, nullptr, true, true);
    std::vector<Point3> used;
    // Reads each record's position, so a merged pair shows the same point at both record indices.
    for (const VertexRecord& r : compact->vertexRecords) used.push_back(compact->vertices[r.position]);
    const Point3 want[10] = {{0.002f, 0, 0}, {0.002f, 0, 0}, {0.0029f, 0.0029f, 0}, {1, 1, 1},
                             {1.004f, 1, 1}, {-5.001f, -5, -4.999f}, {-5.001f, -5, -4.999f}, {nan, 0, 0},
                             {1e30f, 0, 0},  {1e30f, 0, 0}};
    ASSERT_EQ(used.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // NaN never compares equal, so that entry is checked with isnan instead of ==.
        if (std::isnan(want[i].x)) {
            EXPECT_TRUE(std::isnan(used[size_t(i)].x)) << i;
            continue;
        }
        EXPECT_EQ(used[size_t(i)], want[i]) << i;
    }
    // Points 0, 5 and 8 give way to their partners 1, 6 and 9, leaving 10 - 3 = 7 positions.
    EXPECT_EQ(compact->vertices.count, 7) << "three pairs merged";
}

TEST(YShellI, ParseColorNamesAndNumbers) {
    struct Case {
        const char* text;
        int result;
        float r, g, b;
    };
    const Case cases[] = {{"forest green", 0, 0, 0.36f, 0.09f}, {"red1", 0, 1, 0, 0},
                          {"xgold", 0, 1, 0.843137f, 0},        {"gold", 0, 0.68f, 0.37f, 0},
                          {"0.25 0.5 1", 0, 0.25f, 0.5f, 1},    {"0.5", -1, 0, 0, 0},
                          {"red", -1, 0, 0, 0},                 {"teal, teal blue", 0, 0, 0.4f, 0.32f}};
    for (const Case& c : cases) {
        float rgb[3] = {0, 0, 0};
        // Success returns 0 and fills rgb, and failure returns -1. The colour is checked only on
        // success.
        EXPECT_EQ(ParseColor(c.text, rgb), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_NEAR(rgb[0], c.r, 1e-6) << c.text;
            EXPECT_NEAR(rgb[1], c.g, 1e-6) << c.text;
            EXPECT_NEAR(rgb[2], c.b, 1e-6) << c.text;
        }
    }
}

// 717 names, each found at its own row: a name listed twice would hide its
// second row.
TEST(YShellI, ColorNameTableHasEveryNameOnce) {
    int count = 0;
    const ColorName* table = ColorNameTable(count);
    EXPECT_EQ(count, 717);
    // Comparing addresses rather than names shows that each lookup lands on row i itself.
    for (int i = 0; i < count; ++i) EXPECT_EQ(FindColorName(table[i].name), &table[i]) << table[i].name;
}

TEST(YShellI, WavefrontFilesWithGroupsNormalsAndFaults) {
    TempDir dir;
    {
        WriteFile(dir / "a.obj", "# three corners\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        YShellI* raw = nullptr;
        // ReadWavefront returns 1 and hands the new shell out through raw, which the reference
        // then holds.
        EXPECT_EQ(ReadWavefront((dir / "a.obj").c_str(), raw), 1);
        YvRef<YShellI> s = raw;
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetFaceCount(), 1);
        // With no vn or vt lines, record 2 still names index 2 for every attribute.
        EXPECT_EQ(s->vertexRecords[2], (VertexRecord{2, 2, 2, 2}));
        ASSERT_EQ(s->faceGroups.count, 1);
        // Faces before any g line fall into a group named "<Default>" that has no colour.
        EXPECT_STREQ(s->faceGroups[0].name, "<Default>");
        EXPECT_FALSE(s->faceGroups[0].HasColor());
    }
    {
        WriteFile(dir / "b.obj",
                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 -1\n"
                  "g one\nusemtl red1\nf 1//1 2//1 3//1\ng two\nusemtl blue\nf 2 4 3\n");
        YShellI* raw = nullptr;
        EXPECT_EQ(ReadWavefront((dir / "b.obj").c_str(), raw), 1);
        YvRef<YShellI> s = raw;
        ASSERT_TRUE(s);
        // Each usemtl colours the faces after it, giving one colour per face: red1 gives (1,0,0)
        // and blue gives (0,0,1).
        ASSERT_EQ(s->faceColors.count, 2);
        EXPECT_EQ(s->faceColors[0], Point3(1, 0, 0));
        EXPECT_EQ(s->faceColors[1], Point3(0, 0, 1));
        EXPECT_EQ(s->vertexNormals[0], Point3(0, 0, -1)) << "given normals stay";
    }
    // The faults, in order, are a corner past the two vertices, a non-numeric corner, corner 0
    // (Wavefront counts from 1) and a normal index 4 when no normals are given.
    const char* bad[] = {"v 0 0 0\nv 1 0 0\nf 1 2 7\n", "v 0 0 0\nv 1 0 0\nf 1 x 2\n", "v 0 0 0\nf 0 1 1\n",
                         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//4 2//1 3//1\n"};
    for (const char* text : bad) {
        CapturingReporter reporter;
        WriteFile(dir / "bad.obj", text);
        YShellI* raw = nullptr;
        // Each fault makes the reader return -1, leave raw null and report at least one error to
        // the capturing reporter.
        EXPECT_EQ(ReadWavefront((dir / "bad.obj").c_str(), raw), -1) << text;
        EXPECT_EQ(raw, nullptr) << text;
        EXPECT_FALSE(reporter.errors.empty()) << text;
    }
}

TEST(ShellBuilders, PrimitiveShapes) {
    YvRef<YShellI> box = BuildBoxShell(nullptr, -1, -1, -1, 2, 2, 2);
    EXPECT_EQ(box->vertexRecords.count, 24);
    EXPECT_EQ(box->vertexNormals.count, 24) << "flat faces: a normal per corner";
    EXPECT_EQ(box->vertices[7], Point3(1, 1, 1));

    // A first argument of 0 still makes 26 vertices, which the message puts at 12 segments, but no
    // faces.
    YvRef<YShellI> empty = BuildCylinderShell(0, 0, 0, 0, 0, 1, 2, nullptr);
    EXPECT_EQ(empty->vertices.count, 26) << "12 segments";
    EXPECT_EQ(empty->faces.count, 0);

    YvRef<YShellI> cone = BuildConeShell(8, 1, 0, 0, 0, 1, 2, nullptr);
    EXPECT_EQ(cone->GetFaceCount(), 8) << "no bottom";
    // Each of the 8 faces has two corners at position 9, with distinct records. The faces share
    // those records, so 16 uses collapse to 9 distinct ones.
    std::vector<int32_t> apex;
    FaceWalker walk(cone->faces);
    FaceEntry e;
    while (walk.Next(e)) {
        std::vector<int32_t> inQuad;
        for (int k = 0; k < e.n; ++k)
            if (cone->vertexRecords[e.indices[k]].position == 9) inQuad.push_back(e.indices[k]);
        ASSERT_EQ(inQuad.size(), 2u);
        EXPECT_NE(inQuad[0], inQuad[1]) << "each apex corner has its own record";
        apex.insert(apex.end(), inQuad.begin(), inQuad.end());
    }
    std::sort(apex.begin(), apex.end());
    EXPECT_EQ(std::unique(apex.begin(), apex.end()) - apex.begin(), 9);

    YvRef<YShellI> sphere = BuildSphereShell(12, 0, 0, 0, 0, 1, nullptr);
    EXPECT_EQ(sphere->vertexRecords.count, 13 * 7) << "6 rings";
    const int M = 7;
    // With 7 records per column, record 12*M+3 repeats record 3's position but names a different
    // parameter.
    EXPECT_EQ(sphere->vertexRecords[12 * M + 3].position, sphere->vertexRecords[3].position);
    EXPECT_NE(sphere->vertexRecords[12 * M + 3].parameter, sphere->vertexRecords[3].parameter);
    EXPECT_NEAR(sphere->vertices[0].y, -1, 1e-6) << "j = 0 is the south pole";
    EXPECT_NEAR(sphere->GetVertexNormals()[0].y, -1, 1e-6);

    YvRef<YShell> ico = BuildIcosahedronShell(nullptr, true);
    EXPECT_EQ(ico->GetFaceCount(), 20);
    EXPECT_EQ(ico->props, uint32_t(0x83 | YShell::kFaceNormalsComputed));
    // Its faces run counter-clockwise seen from outside, as the other shells'
    // do: each face normal points outward, with the vertex normals.
    const PointArray& faceNormals = ico->GetFaceNormals();
    ASSERT_EQ(faceNormals.count, 20);
    // Each face takes 4 entries, a count of 3 and its corners, so face f starts at 4f. A positive
    // dot product with the face centre means its normal points outward.
    for (int f = 0, i = 0; f < 20; ++f, i += 4) {
        const Point3 centre = (ico->vertices[ico->faces[i + 1]] + ico->vertices[ico->faces[i + 2]] +
                               ico->vertices[ico->faces[i + 3]]) * (1.0f / 3);
        EXPECT_GT(Dot(faceNormals[f], centre), 0.5f) << f;
        EXPECT_GT(Dot(ico->GetVertexNormals()[ico->faces[i + 1]], faceNormals[f]), 0.5f) << f;
    }

    PointArray pts, params;
    pts.Append(Point3(0, 0, 0));
    pts.Append(Point3(4, 2, 0));
    Box3 b;
    b.min = pts[0];
    b.max = pts[1];
    // The box runs from (0,0,0) to (4,2,0), and (4,2,0) maps to (1,0.5,0). Both coordinates divide
    // by the same 4, not each by its own side.
    ComputeDefaultTexCoords(b, pts, params);
    EXPECT_EQ(params[1], Point3(1, 0.5f, 0));
}

TEST(YMesh, ImplicitCellsNormalsAndTriangles) {
    YvRef<YMesh> m = new YMesh();
    Point3 g[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) g[r * 3 + c] = Point3(float(c), float(r), 0);
    m->SetVertices(9, g);
    // Setting rows and cols turns the 9 points into a 3-by-3 grid of 2 x 2 = 4 quad cells, which
    // Update makes usable without a stored face list.
    m->rows = m->cols = 3;
    m->Update();
    EXPECT_EQ(m->GetFaceCount(), 4);
    IntArray quads, tris, map;
    // 4 quads of a count and 4 corners give 20 entries. Splitting each quad in two gives 8
    // triangles, and map names each triangle's source cell.
    EXPECT_EQ(m->GetFaceList(quads), 20);
    EXPECT_EQ(m->Triangulate(tris, map, false), 8);
    EXPECT_EQ(Ints(map), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(m->GetFaceNormals()[0], Point3(0, 0, 1));
    EXPECT_EQ(m->GetVertexNormals()[4], Point3(0, 0, 1));
    // The stored quads take effect only after another Update, which recomputes the face normals.
    m->MakeFaces(true);
    m->Update();
    EXPECT_EQ(m->GetFaceNormals()[0], Point3(0, 0, -1)) << "the stored quads wind the other way";
}

TEST(PolyShells, FaceListsOfPolylinesAndPoints) {
    const Point3 p[6] = {};
    const int32_t f[6] = {3, 0, 1, 2, 1, 5};
    YvRef<YPolyline> line = new YPolyline(6, p, 6, f);
    IntArray list;
    // The 3-corner polyline becomes segments 0-1 and 1-2, each written as count 2. The one-point
    // polyline {5} stays a one-corner entry: 3 + 3 + 2 = 8.
    EXPECT_EQ(line->GetFaceList(list), 8);
    EXPECT_EQ(Ints(list), (std::vector<int32_t>{2, 0, 1, 2, 1, 2, 1, 5}));
    YvRef<YPoints> points = new YPoints(3, p);
    // Each point becomes its own one-corner face: three points give 6 entries.
    EXPECT_EQ(points->GetFaceList(list), 6);
    EXPECT_EQ(Ints(list), (std::vector<int32_t>{1, 0, 1, 1, 1, 2}));
    YvRef<YPolygon> polygon = new YPolygon();
    // A new polygon's face list holds only a zero count.
    EXPECT_EQ(Ints(polygon->faces), (std::vector<int32_t>{0}));
}

TEST(Submeshes, SplitUnderTheVertexLimit) {
    // 1000 triangles that share no vertices, 3 vertices each.
    std::vector<Point3> p(3000);
    std::vector<int32_t> f;
    for (int t = 0; t < 1000; ++t) {
        p[size_t(3 * t)] = Point3(float(t), 0, 0);
        p[size_t(3 * t + 1)] = Point3(float(t), 1, 0);
        p[size_t(3 * t + 2)] = Point3(float(t), 0, 1);
        f.insert(f.end(), {3, 3 * t, 3 * t + 1, 3 * t + 2});
    }
    YvRef<YShell> s = new YShell(3000, p.data(), int(f.size()), f.data());
    s->Update();
    // Faces go into a part until its vertices pass 1020: 341 triangles give 1023. So the parts
    // cover faces 0-340, 341-681 and 682-999.
    EXPECT_EQ(s->CreateSubmeshes(1020), 1);
    std::vector<std::pair<int, int>> spans;
    std::vector<int> counts;
    for (Submesh* n = s->submeshes.get(); n; n = n->next.get()) {
        spans.emplace_back(n->firstFace, n->lastFace);
        counts.push_back(n->shell->vertices.count);
        // vertexMap leads from a sub-shell vertex back to its vertex in the whole shell.
        EXPECT_EQ(n->shell->vertices[0], p[size_t(n->vertexMap[0])]);
    }
    // The linked list holds the last-made part first.
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{682, 999}, {341, 681}, {0, 340}}));
    // A part can pass the limit by its last face's vertices: 341 * 3 = 1023.
    EXPECT_EQ(counts.back(), 1023);

    YvRef<YShell> none = new YShell();
    // An empty shell returns 0 and links no submeshes.
    EXPECT_EQ(none->CreateSubmeshes(1020), 0);
    EXPECT_FALSE(none->submeshes);
}

TEST(Submeshes, MadeOneAtATimeAsTheSplitMakesThem) {
    // Faces of 3 to 5 corners sharing vertices, a hole, a face naming a vertex
    // that does not exist (skipped, though counted) and one whose corners cross
    // the limit; the same list as an indexed shell with a record per corner and
    // as an indexed polyline.
    std::vector<Point3> p(12);
    for (int i = 0; i < 12; ++i) p[size_t(i)] = Point3(float(i), float(i % 3), float(i % 5));
    const std::vector<int32_t> f = {3, 0, 1, 2, 4, 1, 2, 3, 4, -3, 5, 6, 7, 3, 3, 40, 4, 5, 4, 6, 7,
                                    8, 9, 10, 4, 8, 9, 10, 11, 3, 0, 5, 11, 3, 2, 6, 10};
    const std::vector<Point3> colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    auto plain = [&] {
        auto* s = new YShell(12, p.data(), int(f.size()), f.data());
        s->SetFaceColors(int(colours.size()), colours.data());
        return static_cast<YShell*>(s);
    };
    auto indexed = [&] {
        auto* s = new YShellI(12, p.data(), int(f.size()), f.data(), true);
        s->SetVertexParameters(12, p.data());
        return static_cast<YShell*>(s);
    };
    auto polyline = [&] {
        auto* s = new YPolylineI();
        s->SetVertices(12, p.data());
        std::vector<VertexRecord> records;
        for (int i = 0; i < 12; ++i) records.push_back({i, 0, 0, 0});
        s->SetVertexRecords(12, records.data());
        s->SetFaceList(int(f.size()), f.data());
        return static_cast<YShell*>(s);
    };
    const struct {
        const char* name;
        std::function<YShell*()> make;
    } kShells[] = {{"plain", plain}, {"indexed", indexed}, {"indexed polyline", polyline}};
    for (const auto& shape : kShells) {
        for (int limit : {1, 4, 7}) {
            SCOPED_TRACE(std::string(shape.name) + ", limit " + std::to_string(limit));
            // Two fresh copies keep the linked split on one from affecting the start-by-start
            // making on the other.
            YvRef<YShell> whole = shape.make(), parts = shape.make();
            whole->Update();
            parts->Update();
            ASSERT_EQ(whole->CreateSubmeshes(limit), 1);
            std::vector<const Submesh*> listed;
            // Inserting at the front reverses the linked list into making order, so it lines up
            // with starts.
            for (const Submesh* n = whole->submeshes.get(); n; n = n->next.get()) listed.insert(listed.begin(), n);
            std::vector<SubmeshStart> starts;
            // Making each part from its recorded start must reproduce, field by field, the part
            // CreateSubmeshes linked.
            ASSERT_EQ(parts->SubmeshStarts(limit, starts), 1);
            ASSERT_EQ(starts.size(), listed.size());
            // Limits of 1, 4 and 7 must each force at least two parts.
            EXPECT_GT(listed.size(), 1u);
            for (size_t i = 0; i < starts.size(); ++i) {
                Submesh made;
                parts->MakeSubmesh(limit, starts[i], made);
                const Submesh& want = *listed[i];
                ASSERT_TRUE(made.shell);
                EXPECT_EQ(made.shell->IsA(&YPolyline::classType), want.shell->IsA(&YPolyline::classType));
                EXPECT_EQ(made.firstFace, want.firstFace) << i;
                EXPECT_EQ(made.lastFace, want.lastFace) << i;
                EXPECT_EQ(Ints(made.vertexMap), Ints(want.vertexMap)) << i;
                EXPECT_EQ(Ints(made.shell->faces), Ints(want.shell->faces)) << i;
                // Member pointers let one loop compare four point arrays of the made and linked
                // sub-shells.
                for (auto array : {&YShell::vertices, &YShell::vertexNormals, &YShell::vertexParameters,
                                   &YShell::faceColors}) {
                    const PointArray &a = made.shell->*array, &b = want.shell->*array;
                    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << i;
                }
            }
        }
    }
    // starts begins with one entry, so the empty-shell call is seen to clear it.
    std::vector<SubmeshStart> starts{{0, 0}};
    YvRef<YShell> none = new YShell();
    EXPECT_EQ(none->SubmeshStarts(1020, starts), 0);
    EXPECT_TRUE(starts.empty());
}

TEST(Submeshes, NoSubShellPassesSixteenBitVertexNumbers) {
    // 70 separate faces of 1000 corners under the largest limit a setting may give.
    std::vector<Point3> p(70000);
    std::vector<int32_t> f;
    for (int face = 0; face < 70; ++face) {
        f.push_back(1000);
        for (int k = 0; k < 1000; ++k) f.push_back(face * 1000 + k);
    }
    YvRef<YShell> s = new YShell(70000, p.data(), int(f.size()), f.data());
    s->Update();
    // Asks for a limit far past 16 bits. The setter caps it, as the next test checks, and the
    // split uses the value read back.
    SetShellVertexLimit(1000000);
    ASSERT_EQ(s->CreateSubmeshes(GetShellVertexLimit()), 1);
    // The limit is process-wide, so it goes back to 1020 for later tests.
    SetShellVertexLimit(1020);
    int total = 0;
    for (Submesh* n = s->submeshes.get(); n; n = n->next.get()) {
        // Each sub-shell keeps its vertex count within 65535. Since the faces share no vertices,
        // the counts add up to exactly 70000.
        EXPECT_LE(n->shell->vertices.count, 65535);
        total += n->shell->vertices.count;
    }
    EXPECT_EQ(total, 70000);
}

TEST(Submeshes, VertexLimitStaysWithinSixteenBitNumbers) {
    const int old = GetShellVertexLimit();
    SetShellVertexLimit(5);
    // A value of 8 or less leaves the previous limit in place.
    EXPECT_EQ(GetShellVertexLimit(), old) << "values up to 8 are ignored";
    SetShellVertexLimit(1000000);
    EXPECT_LE(GetShellVertexLimit(), 65535 - 256);
    SetShellVertexLimit(1020);

    // The setting Direct3D/maxverts replaces the limit when it is above 8.
    Settings settings;
    // The loader reads from these settings, so they are unset before the local object is
    // destroyed.
    SetAppSettings(&settings);
    settings.SetInt("Direct3D", "maxverts", 600);
    LoadShellVertexLimit();
    EXPECT_EQ(GetShellVertexLimit(), 600);
    // A stored value of 3 is ignored, just as the setter ignores small values, so the limit stays
    // 600.
    settings.SetInt("Direct3D", "maxverts", 3);
    LoadShellVertexLimit();
    EXPECT_EQ(GetShellVertexLimit(), 600);
    SetAppSettings(nullptr);
    SetShellVertexLimit(1020);
}

TEST(YShell, TriangulateFansFacesAndCopiesTriangleLists) {
    const Point3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int32_t quad[5] = {4, 0, 1, 2, 3};
    YvRef<YShell> s = new YShell(4, p, 5, quad);
    s->Update();
    IntArray tris, map;
    // The quad fans from corner 0 into {0,1,2} and {0,2,3}, and both triangles map back to face 0.
    EXPECT_EQ(s->Triangulate(tris, map, false), 2);
    EXPECT_EQ(Ints(tris), (std::vector<int32_t>{3, 0, 1, 2, 3, 0, 2, 3}));
    EXPECT_EQ(Ints(map), (std::vector<int32_t>{0, 0}));
    const int32_t tri[4] = {3, 0, 1, 2};
    s->SetFaceList(4, tri);
    s->Update();
    // A list of only triangles returns 0 but still copies the list into tris.
    EXPECT_EQ(s->Triangulate(tris, map, false), 0);
    EXPECT_EQ(Ints(tris), (std::vector<int32_t>{3, 0, 1, 2}));

    s->SetFaceList(5, quad);
    const Point3 colors[1] = {{1, 0, 0}};
    s->SetFaceColors(1, colors);
    s->Update();
    // The quad is replaced by its 2 triangles, and its colour is repeated for each.
    s->TriangulateFaces();
    EXPECT_EQ(s->GetFaceCount(), 2);
    ASSERT_EQ(s->faceColors.count, 2);
    EXPECT_EQ(s->faceColors[1], Point3(1, 0, 0));
}

TEST(YShellI, CollisionModelOverOuterContours) {
    const Point3 p[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    // An outer square with a smaller square hole contour inside it, marked by -4.
    const int32_t f[10] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
    YvRef<YShellI> s = new YShellI(8, p, 10, f, false);
    s->Update();
    s->BuildCollisionModel();
    // Building the model clears the collision bit in the stale flags.
    EXPECT_EQ(s->stale & YShell::kStaleCollision, 0u);
    ASSERT_TRUE(s->collisionModel);
}

}  // namespace
