/*
 * Round-trips shells through the text object format and its plain point-and-face variant. Each
 * test uses a temporary directory and a capturing reporter to inspect warnings and errors. The
 * writers are checked for their exact header and line layout, including under a decimal-comma
 * locale. Every shell class is written and read back, and its faces, vertices, colours, grid
 * sizes, vertex records and groups are compared. The reader is checked for item order, keyword
 * case and spellings, rejection of malformed lists and grids, padding of grid attributes, group
 * colour forms, and the length of group names.
 */
#include "geometry/ObjectFile.h"

#include "base/AStream.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"
#include "support/StreamCapture.h"
#include "support/TempDir.h"
#include "vrml/YvNodeRef.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::CapturingReporter;

std::vector<int32_t> Ints(const IntArray& a) { return std::vector<int32_t>(a.begin(), a.end()); }

// Matches a substring in any message, so a test does not depend on which list holds the message or
// where.
bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Reads `text` as an object file; the shell, or null when it was rejected.
YvRef<YShell> ReadText(const TempDir& dir, const std::string& text, int* result = nullptr) {
    // Writes to one fixed file name, overwriting earlier text in the same directory. The optional
    // result receives ReadShell's return value, and the raw shell is handed to a YvRef.
    WriteFile(dir / "in.3dv", text);
    YShell* shell = nullptr;
    int r = ReadShell((dir / "in.3dv").c_str(), shell);
    if (result) *result = r;
    return shell;
}

// A 2 x 2 square in the z = 0 plane.
const Point3 kSquare[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
// A 4 x 4 square with an inner square from 1 to 3. The inner points run the other way round from
// the outer ones.
const Point3 kHoleSquare[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                               {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
// One outer face of 4 vertices followed by its hole, marked by the count -4.
const int32_t kHoleFaces[10] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};

TEST(ObjectFile, WritesTheShellBlockInItsLineLayout) {
    TempDir dir;
    const int32_t face[5] = {4, 0, 1, 2, 3};
    YvRef<YShell> s = new YShell(4, kSquare, 5, face);
    // Only convex and closed are set. The check near the end expects no planar item, even though
    // the points are coplanar.
    s->props |= YShell::kConvex | YShell::kClosed;
    s->Update();
    // The numbers, the comments' included, are written the same under a decimal-comma locale.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/deps.sh to generate it";
    const int written = WriteObjectFile(*s, (dir / "out.3dv").c_str());
    // The locale is restored before the write's result is asserted, so a failed write does not
    // leave the decimal-comma locale in force.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_GE(written, 0);
    const std::string text = ReadFile(dir / "out.3dv");
    // The header's bounding box is the square's centre (1, 1, 0) and size (2, 2, 0), written with
    // six decimals and a point as separator.
    const std::string expected =
        ";Vorlix Version 1.0 Object\n"
        "shell {;Vertices = 4, Faces = 1\n"
        ";bboxCenter 1.000000 1.000000 0.000000 bboxSize 2.000000 2.000000 0.000000\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    // Each face is written on its own line with a leading space.
    for (const char* part : {"convex", "closed", "vertex {(0 0 0) (2 0 0) (2 2 0) (0 2 0)}", "faces {\n", " 4 0 1 2 3\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    EXPECT_EQ(text.find("planar"), std::string::npos) << text;
}

// A point block writes four points to a line and reads only its brackets.
TEST(ObjectFile, PointBlockLayout) {
    // The inner scope ends the writing stream before the file is read back.
    TempDir dir;
    Point3 points[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    {
        AStream out((dir / "p.txt").c_str(), "w");
        ASSERT_GE(WritePointBlock(out, 5, points), 0);
    }
    const std::string text = ReadFile(dir / "p.txt");
    EXPECT_NE(text.find("{(0 0 0)"), std::string::npos) << text;
    EXPECT_NE(text.find("(2 0 0)"), std::string::npos) << text;
    // This only requires some line break to be present.
    EXPECT_NE(text.find("\n"), std::string::npos) << "a line break before the fourth point: " << text;
    WriteFile(dir / "q.txt", "{ }");
    AStream in((dir / "q.txt").c_str(), "r");
    // On a stream opened for reading, the same call with zero points and no buffer consumes the
    // empty brackets and returns a positive value.
    EXPECT_GT(WritePointBlock(in, 0, nullptr), 0);
}

// A plain point and face list: counts, points, faces numbered from 1.
TEST(ObjectFile, PointFaceFiles) {
    // The first line holds the vertex count, the face count and a third value. The face indices
    // start at 1, so 4 1 2 3 4 becomes 4 0 1 2 3.
    TempDir dir;
    WriteFile(dir / "ok.txt", "4 1 0\n0 0 0\n2 0 0\n2 2 0\n0 2 0\n4 1 2 3 4\n");
    YvRef<YShell> shell = ReadPointFaceFile((dir / "ok.txt").c_str());
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->GetVertexCount(), 4);
    EXPECT_EQ(Ints(shell->faces), (std::vector<int32_t>{4, 0, 1, 2, 3}));
    EXPECT_FALSE(ReadPointFaceFile((dir / "missing.txt").c_str()));
    CapturingReporter reporter;
    // An index of 9 with only 3 vertices, fewer points than declared, and a negative count. Each
    // one must yield null, and together they must report at least three messages.
    for (const char* bad : {"3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 9\n", "2 1 0\n0 0 0\n", "-1 0 0\n"}) {
        WriteFile(dir / "bad.txt", bad);
        EXPECT_FALSE(ReadPointFaceFile((dir / "bad.txt").c_str())) << bad;
    }
    EXPECT_GE(reporter.warnings.size() + reporter.errors.size(), 3u);
}

TEST(ObjectFile, EveryShellClassReadsBackWhatWasWritten) {
    struct Case {
        const char* name;
        std::function<YShell*()> make;
        const char* keyword;
        // Set for the polygon, which is written under the shell keyword and read back as a plain
        // YShell.
        const RtType* readAs = nullptr;  // when not the class written
    };
    const Case cases[] = {
        {"shell with a hole",
         [] {
             auto* s = new YShell(8, kHoleSquare, 10, kHoleFaces);
             const Point3 colors[1] = {{1, 0, 0}};
             // One colour for one face, because the hole is not counted as a face.
             s->SetFaceColors(1, colors);
             return s;
         },
         "shell"},
        {"polyline",
         [] {
             // A three-point line followed by a two-point line.
             const int32_t f[7] = {3, 0, 1, 2, 2, 2, 3};
             return new YPolyline(4, kSquare, 7, f);
         },
         "polyline"},
        {"polygon", [] { return new YPolygon(4, kSquare); }, "shell", &YShell::classType},
        {"grid",
         [] {
             auto* m = new YMesh();
             const Point3 g[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
             m->SetVertices(6, g);
             m->rows = 2;
             // Six vertices as 2 rows of 3. No faces are given here.
             m->cols = 3;
             return m;
         },
         "mesh"},
        {"indexed shell with groups",
         [] {
             const int32_t f[5] = {4, 0, 1, 2, 3};
             auto* s = new YShellI(4, kSquare, 5, f, true);
             FaceGroup g;
             g.SetName("brick wall");
             g.flags = 1;
             g.color[0] = 0.5f, g.color[1] = 0.25f, g.color[2] = 0;
             s->faceGroups.Append(g);
             // Maps face 0 to group 0.
             s->faceToGroup.Append(0);
             return s;
         },
         "shellindexed"},
        {"indexed polyline",
         [] {
             auto* s = new YPolylineI();
             const int32_t f[4] = {3, 0, 1, 2};
             s->SetVertices(4, kSquare);
             s->SetFaceList(4, f);
             const VertexRecord r[3] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {3, 3, 3, 3}};
             s->SetVertexRecords(3, r);
             return s;
         },
         "polylineindex"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CapturingReporter reporter;
        YvRef<YShell> original = c.make();
        // Update runs before the faces are copied, so the comparison uses the list the shell holds
        // when it is written.
        original->Update();
        const std::vector<int32_t> faces = Ints(original->faces);
        ASSERT_GE(WriteObjectFile(*original, (dir / "a.3dv").c_str()), 0) << c.name;
        const std::string text = ReadFile(dir / "a.3dv");
        // The class keyword must open the second line, right after the header line: its first
        // occurrence after a newline must sit at the first newline.
        EXPECT_EQ(text.find(std::string("\n") + c.keyword + " {"), text.find('\n')) << c.name << "\n" << text;

        YShell* raw = nullptr;
        int result = ReadShell((dir / "a.3dv").c_str(), raw);
        YvRef<YShell> back = raw;
        ASSERT_TRUE(back) << c.name << "\n" << text;
        EXPECT_GE(result, 0) << c.name;
        // A clean round trip must report neither errors nor warnings.
        EXPECT_TRUE(reporter.errors.empty() && reporter.warnings.empty())
            << c.name << ": " << (reporter.warnings.empty() ? "" : reporter.warnings[0]);
        EXPECT_EQ(back->GetType().Get(), c.readAs ? c.readAs : original->GetType().Get()) << c.name;
        EXPECT_EQ(Ints(back->faces), faces) << c.name;
        ASSERT_EQ(back->vertices.count, original->vertices.count) << c.name;
        for (int i = 0; i < back->vertices.count; ++i) EXPECT_EQ(back->vertices[i], original->vertices[i]) << c.name;
        // Face colour counts are compared only for classes that are not YShellI or derived from
        // it.
        if (!back->IsA(&YShellI::classType)) {
            EXPECT_EQ(back->faceColors.count, original->faceColors.count) << c.name;
        }
        if (auto* m = dynamic_cast<YMesh*>(back.get())) {
            EXPECT_EQ(m->rows, 2) << c.name;
            EXPECT_EQ(m->cols, 3) << c.name;
        }
        if (auto* si = dynamic_cast<YShellI*>(back.get())) {
            auto* oi = dynamic_cast<YShellI*>(original.get());
            ASSERT_EQ(si->vertexRecords.count, oi->vertexRecords.count) << c.name;
            for (int i = 0; i < si->vertexRecords.count; ++i)
                EXPECT_EQ(si->vertexRecords[i], oi->vertexRecords[i]) << c.name << " record " << i;
            ASSERT_EQ(si->faceGroups.count, oi->faceGroups.count) << c.name;
            for (int i = 0; i < si->faceGroups.count; ++i) {
                EXPECT_STREQ(si->faceGroups[i].name, oi->faceGroups[i].name) << c.name;
                EXPECT_FLOAT_EQ(si->faceGroups[i].color[1], oi->faceGroups[i].color[1]) << c.name;
            }
        }
    }
}

TEST(ObjectFile, ReaderAcceptsItemsInAnyOrderAndCase) {
    TempDir dir;
    CapturingReporter reporter;
    YvRef<YShell> s = ReadText(dir,
                               ";Vorlix Version 1.0 Object\n"
                               "shell { FACES { 3 0 1 2 } Convex concave\n"
                               " vertex { (0 0 0) (1 0 0) (0 1 0) } PLANAR }\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetFaceCount(), 1);
    // The mask ignores any other bit, such as one that concave might set.
    EXPECT_EQ(s->props & (YShell::kConvex | YShell::kPlanar), YShell::kConvex | YShell::kPlanar);
    EXPECT_EQ(s->vertices.count, 3);
    EXPECT_TRUE(reporter.warnings.empty());
}

TEST(ObjectFile, PolygonBlocksAreRead) {
    TempDir dir;
    YvRef<YShell> s = ReadText(dir, "polygon { vertex { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 1 2 } }\n");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->IsA(&YPolygon::classType));
    EXPECT_EQ(s->vertices.count, 3);
    EXPECT_EQ(Ints(s->faces), (std::vector<int32_t>{3, 0, 1, 2}));
}

// Each bad file must yield no shell and a result of -1, and some message must contain the given
// part.
TEST(ObjectFile, BadFilesAreReportedAndDropped) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"unknown class", "cube { }\n", "ReadShell:: Unknown type"},
        {"face count past the end", "shell { vertex { (0 0 0) (1 0 0) (0 1 0) } faces { 5 0 1 2 } }\n",
         "Invalid face list"},
        {"index out of range", "shell { vertex { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 1 7 } }\n",
         "Invalid face list"},
        {"hole before any face", "shell { vertex { (0 0 0) (1 0 0) (0 1 0) } faces { -3 0 1 2 } }\n",
         "Invalid face list"},
        {"record outside the positions",
         "shellindexed { vertex { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 1 2 } verts { {0 0 0 0} {1 1 1 1} {9 2 2 2} } }\n",
         "Invalid vertex record"},
        {"face naming a missing record",
         "shellindexed { vertex { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 1 3 } verts { {0 0 0 0} {1 1 1 1} {2 2 2 2} } }\n",
         "Invalid face list"},
        {"grid of 0 columns", "mesh { rows 2 cols 0 vertex { (0 0 0) (1 0 0) } }\n", "Invalid grid"},
        {"grid of negative size", "mesh { rows -2 cols -1 vertex { (0 0 0) (1 0 0) } }\n", "Invalid grid"},
        // Sizes far beyond the vertices: no cell is counted or padded for them.
        {"grid of 1111111111 x 1111111111",
         "mesh { rows 1111111111 cols 1111111111 vertex { (0 0 0) (1 0 0) (0 1 0) (1 1 0) } "
         "face_normals { (0 0 1) } face_colors { (1 0 0) } }\n",
         "Invalid grid"},
        {"grid of 40000 x 40000",
         "mesh { rows 40000 cols 40000 face_normals { } vertex { (0 0 0) (1 0 0) (0 1 0) (1 1 0) } "
         "face_colors { } }\n",
         "Invalid grid"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CapturingReporter reporter;
        int result = 0;
        YvRef<YShell> s = ReadText(dir, c.text, &result);
        EXPECT_FALSE(s) << c.name;
        EXPECT_EQ(result, -1) << c.name;
        std::vector<std::string> all = reporter.errors;
        all.insert(all.end(), reporter.warnings.begin(), reporter.warnings.end());
        EXPECT_TRUE(AnyContains(all, c.message)) << c.name << ": " << (all.empty() ? "nothing reported" : all[0]);
    }
}

// Nine vertices in 3 columns: rows drops from 4 to 9 / 3 = 3, leaving (3 - 1) x (3 - 1) = 4 cells.
TEST(ObjectFile, GridRowsFollowTheVerticesRead) {
    TempDir dir;
    std::string text = "mesh { rows 4 cols 3 vertex {";
    for (int i = 0; i < 9; ++i) text += " (" + std::to_string(i) + " 0 0)";
    text += " } }\n";
    YvRef<YShell> s = ReadText(dir, text);
    auto* m = dynamic_cast<YMesh*>(s.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rows, 3);
    EXPECT_EQ(m->GetFaceCount(), 4);
}

// Face normals and colours are padded only to cells that the vertices read hold;
// sizes beyond them pad nothing, and the rows then follow the vertices.
TEST(ObjectFile, GridAttributesArePaddedOnlyToCellsTheVerticesHold) {
    // Six vertices in 2 columns give 3 rows and 2 cells. When the sizes fit, one normal and zero
    // colours are padded to 2 each. When rows are oversized, nothing is padded, but rows still
    // become 3.
    struct Case {
        const char* name;
        const char* sizes;
        int normals, colours;
    } const cases[] = {
        {"sizes that fit", "rows 3 cols 2", 2, 2},
        {"rows beyond the vertices", "rows 3000 cols 2", 1, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CapturingReporter reporter;
        const std::string text = std::string("mesh { ") + c.sizes +
                                 " vertex { (0 0 0) (1 0 0) (0 1 0) (1 1 0) (0 2 0) (1 2 0) }"
                                 " face_normals { (0 0 1) } face_colors { } }\n";
        YvRef<YShell> s = ReadText(dir, text);
        auto* m = dynamic_cast<YMesh*>(s.get());
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->rows, 3) << c.name;
        EXPECT_EQ(m->faceNormals.count, c.normals) << c.name;
        EXPECT_EQ(m->faceColors.count, c.colours) << c.name;
        EXPECT_EQ(m->GetFaceCount(), 2) << c.name;
    }
}

TEST(ObjectFile, IndexedPolylineReadsBothKeywordSpellings) {
    for (const char* keyword : {"polylineindex", "polylineindexed"}) {
        TempDir dir;
        YvRef<YShell> s = ReadText(dir, std::string(keyword) +
                                            " { vertex { (0 0 0) (1 0 0) } faces { 2 0 1 } verts { {0 0 0 0} {1 1 1 1} } }\n");
        ASSERT_TRUE(s) << keyword;
        EXPECT_TRUE(s->IsA(&YPolylineI::classType)) << keyword;
        EXPECT_EQ(s->GetVertexCount(), 2) << keyword;
    }
}

// In these cases a quoted colour follows the flag 0 and a point follows the flag 1. An unknown
// name leaves -1 in red and zeros in green and blue.
TEST(ObjectFile, GroupColoursFromNamesNumbersAndPoints) {
    struct Case {
        const char* name;
        const char* group;
        float r, g, b;
    };
    const Case cases[] = {
        {"colour name", "\"wall\" 0 \"forest green\"", 0, 0.36f, 0.09f},
        {"unknown name", "\"wall\" 0 \"no such colour\"", -1, 0, 0},
        {"three numbers", "\"wall\" 0 \"0.25 0.5 0.75\"", 0.25f, 0.5f, 0.75f},
        {"one number", "\"wall\" 0 \"0.5\"", 0.5f, 0, 0},
        {"point", "\"wall\" 1 (0.1 0.2 0.3)", 0.1f, 0.2f, 0.3f},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string text = "shellindexed { vertex { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 1 2 }"
                           " face_colors { (1 1 1) } verts { {0 0 0 0} {1 1 1 1} {2 2 2 2} }"
                           " face_groups { " +
                           std::string(c.group) + " } face_to_group { 0 } }\n";
        YvRef<YShell> s = ReadText(dir, text);
        auto* si = dynamic_cast<YShellI*>(s.get());
        ASSERT_TRUE(si) << c.name;
        ASSERT_EQ(si->faceGroups.count, 1) << c.name;
        EXPECT_NEAR(si->faceGroups[0].color[0], c.r, 1e-6) << c.name;
        EXPECT_NEAR(si->faceGroups[0].color[1], c.g, 1e-6) << c.name;
        EXPECT_NEAR(si->faceGroups[0].color[2], c.b, 1e-6) << c.name;
        // Groups without colour leave the shell without face colours, whatever the body held.
        EXPECT_EQ(si->faceColors.count, c.r >= 0 ? 1 : 0) << c.name;
    }
}

TEST(ObjectFile, LongGroupNamesAreCut) {
    TempDir dir;
    // 200 characters, which are read back cut to the first 59.
    const std::string name(200, 'n');
    YvRef<YShell> s = ReadText(dir, "shellindexed { vertex { (0 0 0) } verts { {0 0 0 0} } face_groups { \"" + name +
                                        "\" 0 (1 0 0) } }\n");
    auto* si = dynamic_cast<YShellI*>(s.get());
    ASSERT_TRUE(si);
    ASSERT_EQ(si->faceGroups.count, 1);
    EXPECT_EQ(std::string(si->faceGroups[0].name), name.substr(0, 59));
}

}  // namespace
