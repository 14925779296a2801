// IndexedLineSet and PointSet shells: what is drawn without indices, colours
// per polyline and per vertex, too few colours, in-place updates that never
// read past a shorter list, and points that are never queued as transparent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/YPolyShells.h"
#include "interaction/YRaySelectTraversal.h"
#include "support/CapturingReporter.h"
#include "support/FakeHost.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"

namespace {

// Lines hooks the reporter and host in before Read, so messages raised while the world is read or
// built are captured. Build builds a shell from a set-up traversal without drawing.
struct Lines {
    explicit Lines(const std::string& world, bool verbose = false) {
        reporter.verbose = verbose;
        host.reporter = &reporter;
        frame.browser->host = &host;
        frame.Read(world.c_str());
    }
    // Node casts whatever node carries the name without checking its class, so the name must exist
    // and be a shell node.
    YvNodeShell* Node(const char* name = "L") { return static_cast<YvNodeShell*>(frame.scene->findNode(YvAtom(name))); }
    int Build(YvNodeShell* node) {
        YYvglRenderTraversal t;
        frame.Setup(t);
        return node->BuildShell(t);
    }
    testsupport::CapturingReporter reporter;
    FakeHost host;
    WorldFrame frame{64};
};

// There are six points, so valid indices run from 0 to 5 and 9 lies outside the list.
const char* kPoints = "coord DEF C Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 2 0, 3 3 0] } ";

TEST(Yv2IndexedLineSet, ShellsAndColours) {
    // faceColors lists the expected per-polyline colours in order. vertexColors is a lower bound,
    // and 0 means none at all.
    struct Case {
        const char* name;
        std::string fields;
        int result;
        bool indexed;
        int polylines;
        std::vector<Point3> faceColors;
        int vertexColors;
        std::vector<std::string> errors;
    } const cases[] = {
        {"no coordIndex draws nothing", kPoints, 0, false, -1, {}, 0, {}},
        {"polylines of any length stay", std::string(kPoints) + "coordIndex [0 -1 -1 1 2 9 3]", 1, false, 3, {}, 0, {}},
        {"per-polyline colours 0, 1, 2",
         std::string(kPoints) + "coordIndex [0 1 -1 1 2 -1 2 3] colorPerVertex FALSE color Color { color [1 0 0, 0 1 0, 0 0 1] }",
         1, false, 3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 6, {}},
        {"colorIndex per vertex gives an indexed shell",
         std::string(kPoints) + "coordIndex [0 1 2] colorIndex [1 -3 0] color Color { color [1 0 0, 0 1 0, 0 0 1] }", 1,
         true, 1, {}, 2, {}},  // compacted to the two colours in use
        {"too few vertex colours draw uncoloured",
         std::string(kPoints) + "coordIndex [0 1 2 3 4 5] color Color { color [1 0 0, 0 1 0] }", 1, false, 1, {}, 0,
         {"IndexedLineSet: to few vertex colors 2  Required : 6"}},
    };
    // Every case reads with verbose on, so each too-few-colours message must appear in errors.
    for (const Case& c : cases) {
        Lines l("DEF L IndexedLineSet { " + c.fields + " }", true);
        EXPECT_EQ(l.Build(l.Node()), c.result) << c.name;
        YShell* shell = l.Node()->getShell();
        // A result of 0 means no shell; the remaining checks need one and are skipped.
        if (c.result == 0) {
            EXPECT_EQ(shell, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(shell, nullptr) << c.name;
        EXPECT_EQ(shell->IsA(&YPolylineI::classType), c.indexed) << c.name;
        // Either polyline class is accepted here; the check above already tells the two apart.
        EXPECT_EQ(shell->IsA(&YPolyline::classType) || shell->IsA(&YPolylineI::classType), true) << c.name;
        EXPECT_EQ(shell->GetFaceCount(), c.polylines) << c.name;
        ASSERT_EQ(shell->faceColors.count, int(c.faceColors.size())) << c.name;
        for (size_t i = 0; i < c.faceColors.size(); ++i) EXPECT_EQ(shell->faceColors[int(i)], c.faceColors[i]) << c.name;
        // The per-polyline case expects at least 6 vertex colours, one for each vertex of three
        // two-point lines, filled from each line's colour.
        EXPECT_EQ(shell->vertexColors.count >= c.vertexColors && (c.vertexColors > 0) == (shell->vertexColors.count > 0),
                  true)
            << c.name << " " << shell->vertexColors.count;
        EXPECT_EQ(l.reporter.errors, c.errors) << c.name;
    }
}

// colorIndex [1 -3 7] runs over three colours, so -3 and 7 fall outside. Every record's colour
// must still land in 0 to 2.
TEST(Yv2IndexedLineSet, ColourIndicesStayInsideTheList) {
    Lines l(std::string("DEF L IndexedLineSet { ") + kPoints +
            "coordIndex [0 1 2] colorIndex [1 -3 7] color Color { color [1 0 0, 0 1 0, 0 0 1] } }");
    ASSERT_EQ(l.Build(l.Node()), 1);
    auto* shell = static_cast<YShellI*>(l.Node()->getShell());
    for (const VertexRecord& r : shell->vertexRecords) {
        EXPECT_GE(r.color, 0);
        EXPECT_LT(r.color, 3);
    }
}

// Growing the list to seven points keeps the shell. Shrinking it to two, fewer than indices 0 to 5
// need, drops the shell for a rebuild.
TEST(Yv2IndexedLineSet, ShorterPointListRebuildsAndLinesAreNotPicked) {
    Lines l(std::string("DEF L IndexedLineSet { ") + kPoints + "coordIndex [0 1 2 3 4 5] }");
    ASSERT_EQ(l.Build(l.Node()), 1);
    YShell* shell = l.Node()->getShell();
    auto* c = static_cast<YvCoordinate*>(l.frame.scene->findNode(YvAtom("C")));
    const Point3 more[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}, {3, 3, 1}, {4, 4, 4}};
    c->point.setValues(7, more);
    EXPECT_EQ(l.Node()->getShell(), shell) << "patched in place";
    // Comparing pointers shows the shell reads the field's own storage after the update.
    EXPECT_EQ(shell->vertices.data, c->point.getValues());
    c->point.setValues(2, more);
    EXPECT_EQ(l.Node()->getShell(), nullptr) << "dropped for a rebuild";
    YRaySelectTraversal pick;
    // With the shell dropped, a pick on the node returns 0.
    EXPECT_EQ(l.Node()->DoRaySelect(pick), 0);
}

// PointSet colours are kept only with at least one colour per point: 10 colours for 10 points keep
// them, 9 drop them. The shell is a YPoints either way.
TEST(Yv2PointSet, ColoursOnlyWithOnePerPoint) {
    struct Case {
        int colors;
        bool coloured;
    } const cases[] = {{10, true}, {9, false}};
    for (const Case& c : cases) {
        std::string points, colors;
        for (int i = 0; i < 10; ++i) points += std::to_string(i) + " 0 0, ";
        for (int i = 0; i < c.colors; ++i) colors += "1 0 0, ";
        Lines l("DEF L PointSet { coord Coordinate { point [" + points + "] } color Color { color [" + colors + "] } }");
        ASSERT_EQ(l.Build(l.Node()), 1);
        EXPECT_EQ(l.Node()->getShell()->vertexColors.count > 0, c.coloured) << c.colors;
        EXPECT_TRUE(l.Node()->getShell()->IsA(&YPoints::classType));
    }
}

// For transparency 0.5 and 0.999 alike, Draw must return 0. The message names -3 as the outcome
// that must never occur.
TEST(Yv2PointSet, TransparentPointsAreNeverQueued) {
    for (float transparency : {0.5f, 0.999f}) {
        Lines l("Shape { appearance Appearance { material Material { transparency " + std::to_string(transparency) +
                " } } geometry DEF L PointSet { coord Coordinate { point [0 0 0] } } }");
        EXPECT_EQ(l.frame.Draw(), 0) << transparency << ": drawn at once or not at all, never -3";
    }
}

}  // namespace
