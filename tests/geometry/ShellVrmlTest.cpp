// Shells written as VRML: the single-shell file against golden files, read back
// through the VRML reader, and the per-class geometry nodes.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "geometry/ShellVrml.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"
#include "media/ReadVrmlFile.h"
#include "support/TempDir.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvGroup.h"

namespace {

// Golden files are found through the TOVEL_SOURCE_DIR macro, so the comparisons read the
// checked-in copies from whatever directory the test runs in.
const std::string kGolden = std::string(TOVEL_SOURCE_DIR) + "/tests/geometry/golden/";

// The triangle (0,0,0) (1,0,0) (0,1,0) with a face normal and vertex normals;
// faceted or smooth.
YvRef<YShell> Triangle(bool faceted) {
    // The face list gives each face's vertex count before its indices, so the four entries in f
    // describe the one triangle 0, 1, 2.
    const Point3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t f[4] = {3, 0, 1, 2};
    YvRef<YShell> s(new YShell(3, p, 4, f));
    // Each vertex normal has unit length, for example 0.6² + 0.8² = 1 for (0, 0.6, 0.8).
    const Point3 n[3] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0.6f, 0, 0.8f}};
    s->SetVertexNormals(3, n, false);
    const Point3 fn(0, 0, 1);
    s->SetFaceNormals(1, &fn, false);
    // Faceted and smooth shells differ only in this bit of props, and each has its own golden
    // file.
    if (faceted) s->props |= YShell::kFaceted;
    return s;
}

// The written text of a shell, whole file or as one node of a VRML writer.
std::string WriteFile(YShell& shell, int version, const TempDir& dir) {
    // Every call writes the same file name, so each case overwrites the previous case's output
    // before reading it back.
    std::string path = dir / "shell.wrl";
    // A negative result marks a failed write; an unopenable path gives -1, as the
    // unopenable-folder test checks.
    EXPECT_GE(WriteShellAsVrml(shell, path.c_str(), version), 0);
    return ReadFile(path);
}

std::string WriteNode(YShell& shell, bool vrml2, const TempDir& dir) {
    std::string path = dir / "node.wrl";
    {
        // The braces end the writer's lifetime before ReadFile runs, so the file is read only
        // after the writer has been destroyed.
        YioTraversal writer(path.c_str());
        // vrml2 chooses between the VRML 2.0 and the VRML 1.0 node forms, as the cases' expected
        // texts show.
        writer.vrml2 = vrml2;
        writer.Dispatch(&shell);
    }
    return ReadFile(path);
}

// Yields an empty vector when the node is null or the field is absent or not an MFLong, so a
// comparison then fails with a message instead of crashing.
std::vector<int32_t> Ints(YvNode* node, const char* field) {
    auto* f = node ? dynamic_cast<YvMFLong*>(node->getField(field)) : nullptr;
    if (!f) return {};
    return std::vector<int32_t>(f->getValues(), f->getValues() + f->getNum());
}

// A null node prints as "(none)" so that failed type checks still say what was found.
std::string TypeOf(YvNode* node) { return node ? node->getTypeName() : "(none)"; }

}  // namespace

TEST(ShellVrml, SingleShellFilesMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        int version;
        bool faceted;
        // A null locale leaves the process locale as it is.
        const char* locale = nullptr;
    };
    // Version 1 writes the VRML 2.0 form and version 0 the VRML 1.0 form; the last case writes the
    // first golden file again under a German locale, whose decimal comma would change the numbers
    // if the writer followed the locale.
    const Case cases[] = {
        {"triangle-2.0-smooth.wrl", 1, false},
        {"triangle-2.0-faceted.wrl", 1, true},
        {"triangle-1.0-smooth.wrl", 0, false},
        {"triangle-1.0-faceted.wrl", 0, true},
        {"triangle-2.0-smooth.wrl", 1, false, "de_DE.UTF-8"},
    };
    TempDir dir;
    // The name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the later setlocale calls.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const Case& c : cases) {
        YvRef<YShell> shell = Triangle(c.faceted);
        // Numbers come out in the "C" form whatever the process locale is.
        if (c.locale) {
            // When this assertion fails, setlocale has returned null and left the locale
            // unchanged, so ending the test here leaves nothing to restore.
            ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << "run scripts/deps.sh to generate it";
        }
        std::string written = WriteFile(*shell, c.version, dir);
        // The locale is restored right after writing, so only the write runs under the test locale
        // and reading and comparing do not.
        std::setlocale(LC_ALL, saved.c_str());
        std::string golden = ReadFile(kGolden + c.golden);
        // An empty read is taken to mean the golden file is missing, which would otherwise show up
        // only as a text mismatch.
        ASSERT_FALSE(golden.empty()) << c.golden << " is missing";
        EXPECT_EQ(written, golden) << c.golden << (c.locale ? " in " : "") << (c.locale ? c.locale : "")
                                   << ": the written file was\n" << written;
        // Every form reads back without a message.
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        // The golden file itself is read back, not the written one; the two are equal once the
        // previous check passes, and 0 is the reader's success result.
        EXPECT_EQ(ReadVrmlFile((kGolden + c.golden).c_str(), &sink, scene.get(), 0), 0) << c.golden;
        EXPECT_EQ(scene->children.getNum(), 1) << c.golden;
        // GoogleTest evaluates the streamed message only when the check fails, so front() is
        // reached only when messages is non-empty.
        EXPECT_TRUE(sink.messages.empty()) << c.golden << ": " << sink.messages.front();
    }
}

TEST(ShellVrml, WrittenFilesReadBackThroughTheReader) {
    TempDir dir;
    YvMessageSink sink;
    YvRef<YShell> shell = Triangle(false);

    std::string path2 = dir / "two.wrl";
    // Version 1 gives the VRML 2.0 layout: a top-level Shape whose geometry field holds the
    // IndexedFaceSet.
    ASSERT_GE(WriteShellAsVrml(*shell, path2.c_str(), 1), 0);
    YvRef<YvScene> scene2(new YvScene());
    ASSERT_EQ(ReadVrmlFile(path2.c_str(), &sink, scene2.get(), 0), 0) << ReadFile(path2);
    ASSERT_EQ(scene2->children.getNum(), 1);
    YvNode* shape = scene2->children.get1Value(0);
    EXPECT_EQ(TypeOf(shape), "Shape");
    auto* geometry = shape ? dynamic_cast<YvSFNode*>(shape->getField("geometry")) : nullptr;
    ASSERT_NE(geometry, nullptr);
    YvNode* faceSet = geometry->getValue();
    EXPECT_EQ(TypeOf(faceSet), "IndexedFaceSet");
    // In the file each face's indices end with -1 instead of starting with a count, so the shell's
    // {3, 0, 1, 2} reads back as {0, 1, 2, -1}.
    EXPECT_EQ(Ints(faceSet, "coordIndex"), (std::vector<int32_t>{0, 1, 2, -1}));
    auto* coord = dynamic_cast<YvSFNode*>(faceSet->getField("coord"));
    ASSERT_TRUE(coord && coord->getValue());
    auto* points = dynamic_cast<YvMFVec3f*>(coord->getValue()->getField("point"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->getNum(), 3);
    EXPECT_EQ(points->get1Value(1), Point3(1, 0, 0));

    std::string path1 = dir / "one.wrl";
    // Version 0 gives the VRML 1.0 layout: a Separator holding ShapeHints and an inner group with
    // coordinates, normals, their binding and the face set, in that order.
    ASSERT_GE(WriteShellAsVrml(*shell, path1.c_str(), 0), 0);
    YvRef<YvScene> scene1(new YvScene());
    ASSERT_EQ(ReadVrmlFile(path1.c_str(), &sink, scene1.get(), 0), 0) << ReadFile(path1);
    ASSERT_EQ(scene1->children.getNum(), 1);
    auto* outer = dynamic_cast<YvGroup*>(scene1->children.get1Value(0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(TypeOf(outer), "Separator");
    ASSERT_EQ(outer->getNumChildren(), 2);
    EXPECT_EQ(TypeOf(outer->getChild(0)), "ShapeHints");
    auto* inner = dynamic_cast<YvGroup*>(outer->getChild(1));
    ASSERT_NE(inner, nullptr);
    std::vector<std::string> types;
    for (int i = 0; i < inner->getNumChildren(); ++i) types.push_back(TypeOf(inner->getChild(i)));
    EXPECT_EQ(types, (std::vector<std::string>{"Coordinate3", "Normal", "NormalBinding", "IndexedFaceSet"}));
    EXPECT_EQ(Ints(inner->getChild(inner->getNumChildren() - 1), "coordIndex"),
              (std::vector<int32_t>{0, 1, 2, -1}));
    // The one sink has collected the messages of both reads, so this checks both files at once.
    EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
}

TEST(ShellVrml, EachShellClassWritesItsGeometryNode) {
    const Point3 square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const Point3 ring[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    struct Case {
        const char* name;
        std::function<YShell*()> make;
        bool vrml2;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"hole contour as a face",
         [&] {
             // A negative count marks a hole contour of the face before it: -4 with 4, 7, 6, 5 is
             // the inner square of ring, written as a second -1-terminated contour while the
             // header still counts one face.
             const int32_t f[10] = {4, 0, 1, 2, 3, -4, 4, 7, 6, 5};
             return new YShell(8, ring, 10, f);
         },
         true,
         {"IndexedFaceSet {# Shell Vertices = 8, Faces = 1\n", "coordIndex [\n 0, 1, 2, 3, -1,\n 4, 7, 6, 5, -1]"},
         {"normal"}},
        {"no faces, VRML 2.0", [&] { return new YShell(4, square, 0, nullptr); }, true,
         {"coord Coordinate {point [0 0 0,4 0 0,4 4 0,0 4 0]}"}, {"coordIndex"}},
        {"no faces, VRML 1.0", [&] { return new YShell(4, square, 0, nullptr); }, false, {"Coordinate3 {point"},
         {"coordIndex", "IndexedFaceSet"}},
        {"face colours, VRML 1.0",
         [&] {
             // The temporary vector lives until the end of the full expression, so its data()
             // stays valid for the whole constructor call.
             auto* s = new YShell(4, square, 5, std::vector<int32_t>{4, 0, 1, 2, 3}.data());
             const Point3 red(1, 0, 0);
             // One colour for the one face makes the VRML 1.0 writer bind a Material per face
             // rather than per vertex.
             s->SetFaceColors(1, &red);
             return s;
         },
         false, {"Material {diffuseColor [1 0 0]}", "MaterialBinding { value PER_FACE }"}, {"PER_VERTEX"}},
        {"polyline", [&] { return new YPolyline(4, square); }, true, {"IndexedLineSet {"},
         {"IndexedFaceSet", "normal"}},
        {"polyline, VRML 1.0", [&] { return new YPolyline(4, square); }, false,
         {"Separator {", "IndexedLineSet {", "coordIndex [\n 0, 1, 2, 3, -1]"}, {"IndexedFaceSet"}},
        {"grid mesh without faces",
         [&] {
             // A 2 by 2 grid with no face list still writes one quad face, visited as 0, 2, 3, 1
             // according to the expected coordIndex.
             auto* m = new YMesh();
             m->cols = 2;
             m->rows = 2;
             m->SetVertices(4, square);
             return m;
         },
         true, {"Shell Vertices = 4, Faces = 1", "coordIndex [\n 0, 2, 3, 1, -1]"}, {}},
        {"indexed shell",
         [&] {
             auto* s = new YShellI(4, square, 5, std::vector<int32_t>{4, 0, 1, 2, 3}.data(), false);
             // The first field of each record becomes the coordIndex entry (3, 2, 1, 0) and the
             // second becomes the normalIndex entry (0, 0, 1, 1), so four records share two
             // normals; with no colours or parameters set, colorIndex and texCoordIndex are left
             // out.
             const VertexRecord records[4] = {{3, 0, 0, 0}, {2, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
             s->SetVertexRecords(4, records);
             const Point3 normals[2] = {{0, 0, 1}, {0, 0.6f, 0.8f}};
             s->SetVertexNormals(2, normals, false);
             return s;
         },
         true,
         {"# ShellI Vertices = 4, Faces = 1", "coordIndex [\n 3, 2, 1, 0, -1]", "normalIndex [\n 0, 0, 1, 1, -1]",
          "normalPerVertex TRUE"},
         {"colorIndex", "texCoordIndex"}},
        {"faceted indexed shell binds normals per face",
         [&] {
             // With kFaceted and a face normal, the normals are bound per face: normalPerVertex is
             // FALSE and no normalIndex is written, even though vertex normals are set.
             auto* s = new YShellI(4, square, 5, std::vector<int32_t>{4, 0, 1, 2, 3}.data(), false);
             const Point3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
             s->SetVertexNormals(4, normals, false);
             const Point3 faceNormal(0, 0, 1);
             s->SetFaceNormals(1, &faceNormal, false);
             s->props |= YShell::kFaceted;
             return s;
         },
         true, {"normalPerVertex FALSE"}, {"normalIndex"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        YvRef<YShell> shell(c.make());
        // Indentation aside.
        std::string text = WriteNode(*shell, c.vrml2, dir);
        // Tabs are removed so the expected substrings do not depend on indentation depth;
        // std::erase on a string needs C++20.
        std::erase(text, '\t');
        // Each present string must occur somewhere in the text and each absent one nowhere, which
        // checks the content without fixing the whole layout.
        for (const std::string& p : c.present)
            EXPECT_NE(text.find(p), std::string::npos) << c.name << ": no \"" << p << "\" in\n" << text;
        for (const std::string& a : c.absent)
            EXPECT_EQ(text.find(a), std::string::npos) << c.name << ": \"" << a << "\" in\n" << text;
    }
}

TEST(ShellVrml, AFileThatCannotBeOpenedGivesMinusOne) {
    YvRef<YShell> shell = Triangle(false);
    // The folder does not exist, so opening fails and the writer returns -1.
    EXPECT_EQ(WriteShellAsVrml(*shell, "/nonexistent-folder/x/shell.wrl", 1), -1);
}

TEST(ShellVrml, IndexedShellsWithEveryAttributeReadBack) {
    const Point3 square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const int32_t faces[5] = {4, 0, 1, 2, 3};
    TempDir dir;
    for (int version : {0, 1}) {
        YvRef<YShellI> shell(new YShellI(4, square, 5, faces, false));
        const Point3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const Point3 colours[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        const Point3 parameters[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        shell->SetVertexNormals(4, normals, false);
        shell->SetVertexColors(4, colours);
        shell->SetVertexParameters(4, parameters);
        std::string path = dir / "indexed.wrl";
        ASSERT_GE(WriteShellAsVrml(*shell, path.c_str(), version), 0);
        std::string text = ReadFile(path);
        // The same three lists carry VRML 1.0 names (materialIndex, textureCoordIndex) and VRML
        // 2.0 names (colorIndex, texCoordIndex); normalIndex is common to both.
        for (const char* list : version ? std::vector<const char*>{"normalIndex", "colorIndex", "texCoordIndex"}
                                        : std::vector<const char*>{"normalIndex", "materialIndex", "textureCoordIndex"})
            EXPECT_NE(text.find(list), std::string::npos) << "version " << version << ": no " << list << " in\n" << text;
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        EXPECT_EQ(ReadVrmlFile(path.c_str(), &sink, scene.get(), 0), 0) << text;
        // As above, front() is evaluated only when the sink holds a message.
        EXPECT_TRUE(sink.messages.empty()) << sink.messages.front() << "\n" << text;
    }
}
