// Reading a 3D file into one node by the type of its extension.
#include "nodes/grouping/ReadFile.h"

#include "geometry/ObjectFile.h"
#include "geometry/YShell.h"
#include "support/StreamCapture.h"
#include "support/TempDir.h"
#include "vrml/YvNodeRef.h"
#include "nodes/geometry/YvNodeShell.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CapturingReporter;

// A single triangle with its three corners in the z = 0 plane, which every written object file
// below is built from.
const Point3 kTriangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// One face given as its corner count followed by its indices (3 corners: 0, 1, 2); this is why the
// face list holds 4 ints and reads back as one face.
const int32_t kFace[4] = {3, 0, 1, 2};

// True as soon as any captured text contains text as a substring, so extra words around a warning
// still match; an empty list gives false.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t.find(text) != std::string::npos) return true;
    return false;
}

TEST(ReadFile, DispatchesOnTheExtension) {
    TempDir dir;
    {
        // The shell lives only in this block, so its reference is released before any file is read
        // back.
        YvRef<YShell> shell = new YShell(3, kTriangle, 4, kFace);
        ASSERT_GE(WriteObjectFile(*shell, (dir / "tri.3dv").c_str()), 0);
        ASSERT_GE(WriteObjectFile(*shell, (dir / "tri.3dz").c_str()), 0);
    }
    // broken.wrl closes its Group with a stray ']', a parse failure that gives -2 with no node.
    WriteFile(dir / "one.wrl", "Group { }\n");
    WriteFile(dir / "broken.wrl", "DEF B Group { Cube { width 1 } ] }\n");
    WriteFile(dir / "bad.3dv", "shell { vertex { (0 0 0) } faces { 3 0 1 2 } }\n");
    // Every remaining file holds the same content, so only its extension, or the lack of one,
    // decides the outcome.
    for (const char* name : {"m.obj", "m.geo", "p.bmp", "p.gif", "p.ppm", "m.stl", "m.dxf", "p.png", "none"})
        WriteFile(dir / name, "0 0 0\n");
    struct Case {
        const char* name;
        int result;
        bool node;
        bool unknownWarning;
    };
    // Readable files give 0 and a node; bad.3dv fails with -1 and no warning; obj, geo, bmp, gif
    // and ppm give -1 together with the unknown-extension warning; stl, dxf, png and a name
    // without an extension give -200 with no warning.
    const Case cases[] = {
        {"tri.3dv", 0, true, false},  {"tri.3dz", 0, true, false}, {"one.wrl", 0, true, false},
        {"broken.wrl", -2, false, false},
        {"bad.3dv", -1, false, false}, {"m.obj", -1, false, true},  {"m.geo", -1, false, true},
        {"p.bmp", -1, false, true},   {"p.gif", -1, false, true},  {"p.ppm", -1, false, true},
        {"m.stl", -200, false, false}, {"m.dxf", -200, false, false}, {"p.png", -200, false, false},
        {"none", -200, false, false},
    };
    for (const Case& c : cases) {
        CapturingReporter reporter;
        YvNode* node = nullptr;
        std::string path = dir / c.name;
        EXPECT_EQ(ReadFile(path.c_str(), &reporter, node), c.result) << c.name;
        // held takes the returned node so it is released on every pass, also when an expectation
        // above fails.
        YvRef<YvNode> held(node);
        EXPECT_EQ(node != nullptr, c.node) << c.name;
        // The warning must quote the full path, not just the file name.
        EXPECT_EQ(Has(reporter.warnings, "Read File : unknown file extension for file '" + path + "'"),
                  c.unknownWarning)
            << c.name;
    }
}

TEST(ReadFile, ObjectFilesBecomeShellHoldingNodes) {
    TempDir dir;
    {
        YvRef<YShell> shell = new YShell(3, kTriangle, 4, kFace);
        ASSERT_GE(WriteObjectFile(*shell, (dir / "tri.3dv").c_str()), 0);
    }
    YvNode* node = nullptr;
    // Type 5 returns -100 and leaves node null; type 3 is the one that reads the file.
    EXPECT_EQ(ReadObjectFile((dir / "tri.3dv").c_str(), 5, node), -100) << "only type 3 has a reader";
    EXPECT_EQ(node, nullptr);
    ASSERT_EQ(ReadObjectFile((dir / "tri.3dv").c_str(), 3, node), 0);
    YvRef<YvNode> held(node);
    ASSERT_EQ(node->GetType(), &YvNodeShell::classType);
    YShell* shell = static_cast<YvNodeShell*>(node)->getShell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetVertexCount(), 3);
    EXPECT_EQ(shell->GetFaceCount(), 1);
    CapturingReporter reporter;
    // node still points at the node read above, so this checks that a missing file gives -1 and
    // also clears the out parameter.
    EXPECT_EQ(ReadObjectFile((dir / "missing.3dv").c_str(), 3, node), -1);
    EXPECT_EQ(node, nullptr);
}

}  // namespace
