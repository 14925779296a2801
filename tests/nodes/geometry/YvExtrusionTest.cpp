// Extrusion shells: the default tube, spine directions, closed spines and their
// shared seam, caps and texture coordinates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/YShellI.h"
#include "support/CapturingReporter.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/YvExtrusion.h"

namespace {

// Reads the fields into an Extrusion DEF'd as E and builds it once at construction, keeping
// BuildShell's result, 1 when built and 0 when refused, and the shell it leaves.
struct Extruded {
    explicit Extruded(const std::string& fields) {
        frame.Read(("DEF E Extrusion { " + fields + " }").c_str());
        node = static_cast<YvExtrusion*>(frame.scene->findNode(YvAtom("E")));
        YYvglRenderTraversal t;
        frame.Setup(t);
        result = node->BuildShell(t);
        shell = node->getShell();
    }
    // The normal of face f (through the shell's face normals).
    Point3 FaceNormal(int f) { return shell->GetFaceNormals()[f]; }
    WorldFrame frame{32};
    YvExtrusion* node = nullptr;
    YShell* shell = nullptr;
    int result = 0;
};

// Componentwise match within 1e-4.
bool Near(const Point3& a, const Point3& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// The default square section along the default spine from y 0 to 1 spans -1..1 in x and z; its
// four sides and two caps make 6 faces, with the begin cap facing down the spine and the end cap
// up.
TEST(YvExtrusion, DefaultTubeFacesOutwardWithABottomCapDown) {
    Extruded e("");
    ASSERT_EQ(e.result, 1);
    ASSERT_NE(e.shell, nullptr);
    const Box3& box = e.shell->GetBoundingBox();
    EXPECT_TRUE(Near(box.min, Point3(-1, 0, -1)));
    EXPECT_TRUE(Near(box.max, Point3(1, 1, 1)));
    EXPECT_EQ(e.shell->GetFaceCount(), 4 + 2);
    EXPECT_TRUE(Near(e.FaceNormal(0), Point3(1, 0, 0)));
    EXPECT_TRUE(Near(e.FaceNormal(4), Point3(0, -1, 0))) << "begin cap";
    EXPECT_TRUE(Near(e.FaceNormal(5), Point3(0, 1, 0))) << "end cap";
    EXPECT_TRUE(e.shell->props & YShell::kFaceted);
}

// Turning the spine from +Y to +Z carries the section's y, which the default spine lays along +Z,
// onto -Y.
TEST(YvExtrusion, SpineAlongZMapsTheCrossSection) {
    Extruded e("spine [0 0 0, 0 0 1] crossSection [1 0, 0 1] beginCap FALSE endCap FALSE");
    ASSERT_NE(e.shell, nullptr);
    const PointArray& v = e.shell->vertices;
    EXPECT_TRUE(Near(v[0], Point3(1, 0, 0))) << "x to +X";
    EXPECT_TRUE(Near(v[1], Point3(0, -1, 0))) << "y to -Y";
}

// The five-point spine ends where it starts, so it is closed and gets no caps; the three-point
// section is open, which gives two sides on each of four segments. Record 4 * 3 begins the fifth
// ring, the one that repeats the first.
TEST(YvExtrusion, ClosedSpineHasNoCapsAndSharesTheSeamWhenSmooth) {
    const std::string ring = "spine [1 0 0, 0 0 1, -1 0 0, 0 0 -1, 1 0 0] crossSection [0.1 0.1, 0.1 -0.1, -0.1 0] ";
    struct Case {
        float crease;
        bool shared;
    } const cases[] = {{0.5f, true}, {0.49f, false}};
    for (const Case& c : cases) {
        Extruded e(ring + "creaseAngle " + std::to_string(c.crease));
        ASSERT_NE(e.shell, nullptr);
        EXPECT_EQ(e.shell->GetFaceCount(), 4 * 2) << c.crease << ": no caps";
        // Checked before the cast, since only a YShellI has vertex records.
        ASSERT_TRUE(e.shell->IsA(&YShellI::classType)) << c.crease;
        auto* s = static_cast<YShellI*>(e.shell);
        // When smooth, the seam ring shares the first ring's position and normal but keeps its own
        // texture parameter.
        if (c.shared) {
            EXPECT_EQ(s->vertexRecords[4 * 3].position, s->vertexRecords[0].position);
            EXPECT_EQ(s->vertexRecords[4 * 3].normal, s->vertexRecords[0].normal);
            EXPECT_NE(s->vertexRecords[4 * 3].parameter, s->vertexRecords[0].parameter);
        } else {
            EXPECT_TRUE(e.shell->props & YShell::kFaceted);
        }
    }
}

// A single spine point or a single section point still builds two faces; an empty spine or section
// is refused with no shell; three coincident spine points count as closed, so there are no caps
// and four sides on each of two segments.
TEST(YvExtrusion, EdgeCasesOfSpineAndCrossSection) {
    struct Case {
        const char* fields;
        int result, faces;
    } const cases[] = {
        {"spine [0 0 0]", 1, 2},
        {"crossSection [1 1]", 1, 2},
        {"spine []", 0, -1},
        {"crossSection []", 0, -1},
        {"spine [0 0 0, 0 0 0, 0 0 0]", 1, 4 * 2},  // closed: no caps
    };
    for (const Case& c : cases) {
        Extruded e(c.fields);
        EXPECT_EQ(e.result, c.result) << c.fields;
        EXPECT_EQ(e.shell ? e.shell->GetFaceCount() : -1, c.faces) << c.fields;
    }
}

// An Extrusion whose rings would pass eight million vertices is not built, with
// a message: their counts would soon pass what the shell's arrays can number.
TEST(YvExtrusion, TooManyVerticesAreRefusedWithAMessage) {
    testsupport::CapturingReporter reporter;
    Extruded e("spine [0 0 0, 0 1 0]");
    ASSERT_NE(e.shell, nullptr);
    // With two spine points and both caps, one vertex past 2^23.
    const std::vector<YvVec2> section((size_t(1) << 21) + 1, YvVec2{1, 1});
    // The section is replaced directly, after the first build from the text.
    ASSERT_TRUE(e.node->crossSection.setValues(int32_t(section.size()), section.data()));
    YYvglRenderTraversal t;
    e.frame.Setup(t);
    // Said once, however often the frames ask for the shell.
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(e.node->BuildShell(t), 0);
        EXPECT_EQ(e.node->getShell(), nullptr);
    }
    // One warning over both refused builds.
    EXPECT_EQ(reporter.warnings.size(), 1u);
}

// Section steps of 0.1, 0.1 and 4.8 and spine lengths of 3 and 1: u still ends at exactly 1, and
// p[4], the first point of the middle ring, has v 0.5, halfway by spine index though it lies 3/4
// of the way along the length.
TEST(YvExtrusion, UReachesOneWithUnevenSpacing) {
    Extruded e("crossSection [0 0, 0.1 0, 0.2 0, 5 0] spine [0 0 0, 0 3 0, 0 4 0] beginCap FALSE endCap FALSE creaseAngle 1");
    ASSERT_NE(e.shell, nullptr);
    const PointArray& p = e.shell->vertexParameters;
    ASSERT_GE(p.count, 12);
    EXPECT_FLOAT_EQ(p[3].x, 1);
    EXPECT_FLOAT_EQ(p[11].y, 1);
    EXPECT_FLOAT_EQ(p[4].y, 0.5f);
}

// A fresh node's box is taken from its default spine, up to y 1, without building a shell.
TEST(YvExtrusion, BoxWithoutAShellIsTheSpines) {
    YvRef<YvExtrusion> fresh(new YvExtrusion());
    Box3 box;
    EXPECT_TRUE(fresh->getBBox(box));
    EXPECT_EQ(fresh->getShell(), nullptr) << "the box never builds";
    EXPECT_FLOAT_EQ(box.max.y, 1);
}

}  // namespace
