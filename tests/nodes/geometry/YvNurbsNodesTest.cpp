// The NURBS geometry nodes in worlds read from text and drawn offscreen:
// NurbsSurface validation, drawing, facing and in-place updates, NurbsCurve
// sampling and validation, and the NurbsGroup scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/YNurbsShell.h"
#include "nodes/geometry/NurbsWorld.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"

namespace {

// A flat 4 x 4 net over [-2, 2] x [-2, 2] at z = 0, 16 points.
std::string Net(int count = 16) {
    // Point k sits at column i = k % 4 and row j = (k / 4) % 4, at (-2 + 4i/3, -2 + 4j/3, 0), so k
    // = 5 gives (-2/3, -2/3, 0). Past 16 the rows wrap, so point 16 repeats point 0, and every
    // point is followed by a comma, the last one included.
    std::string s;
    for (int k = 0; k < count; ++k) {
        const int i = k % 4, j = (k / 4) % 4;
        s += std::to_string(-2.0 + 4.0 * i / 3) + " " + std::to_string(-2.0 + 4.0 * j / 3) + " 0, ";
    }
    return s;
}

// The net is always declared as 4 x 4 of order 4, so a point count other than 16 exercises the
// control-point check; the extra fields follow the net.
std::string Surface(const std::string& fields, int points = 16) {
    return "Shape { geometry DEF S NurbsSurface { uDimension 4 vDimension 4 uOrder 4 vOrder 4 controlPoint [" +
           Net(points) + "] " + fields + " } }";
}


// With solid FALSE the surface is not culled, whichever way it faces.
TEST(YvNurbsSurface, DrawsAndCountsItsTriangles) {
    NurbsWorld w(Surface("solid FALSE"));
    ASSERT_TRUE(w.frame.rig.opened);
    ASSERT_TRUE(w.ok);
    int shapes = 0, triangles = 0;
    w.frame.Draw([&](YYvglRenderTraversal& t) {
        const int r = w.frame.scene->Traverse(&t);
        shapes = t.nurbsShapesDrawn, triangles = t.nurbsTrianglesDrawn;
        return r;
    });
    // The net covers the centre, which is drawn white, while the pixel at (2, 2) lies outside it
    // and stays black.
    EXPECT_EQ(w.frame.Centre(), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(w.frame.Pixel(2, 2), (std::vector<int>{0, 0, 0}));
    auto* s = w.node<YvNurbsSurface>("S");
    ASSERT_NE(s->getShell(), nullptr);
    EXPECT_EQ(shapes, 1);
    EXPECT_EQ(s->drawn, 1);
    // 242 triangles, that is 2 x 11 x 11, and the node's own counts must agree with the
    // traversal's.
    EXPECT_EQ(triangles, 2 * 11 * 11);
    EXPECT_EQ(s->drawnTriangles, triangles);
    EXPECT_TRUE(w.reporter.warnings.empty());
}

// Each case draws once and checks both the warnings and whether a shell exists. Some checks only
// warn: 17 points, or a 9-entry vKnot where 4 + 4 = 8 are wanted, still give a shell, while 15
// points or a 7-entry uKnot do not. A single weight passes where two fail. Orders 0, 5 and 17 are
// refused against a dimension of 4, and a node with no fields builds nothing without a word.
TEST(YvNurbsSurface, ValidationMessagesAndShell) {
    struct Case {
        const char* name;
        std::string world;
        std::vector<std::string> warnings;
        bool shell;
    } const cases[] = {
        {"16 points, no knots", Surface(""), {}, true},
        {"15 points", Surface("", 15), {"NurbsSurface: Bad number of controlPoints"}, false},
        {"17 points", Surface("", 17), {"NurbsSurface: Bad number of controlPoints"}, true},
        {"two weights", Surface("weight [1 2]"), {"NurbsSurface: Bad length of weight"}, false},
        {"one weight", Surface("weight 2"), {}, true},
        {"short knot vector", Surface("uKnot [0 0 0 0 1 1 1]"), {"NurbsSurface: Bad length of knot vector"}, false},
        {"long knot vector", Surface("vKnot [0 0 0 0 1 1 1 1 1]"), {"NurbsSurface: Bad length of knot vector"}, true},
        {"order above the dimension", Surface("uOrder 5"), {"NurbsSurface: Unsupported uOrder"}, false},
        {"order 0", Surface("vOrder 0"), {"NurbsSurface: Unsupported vOrder"}, false},
        {"order 17", Surface("uOrder 17"), {"NurbsSurface: Unsupported uOrder"}, false},
        {"zero dimensions",
         "Shape { geometry DEF S NurbsSurface { controlPoint [0 0 0, 1 0 0] } }",
         {"NurbsSurface: Bad number of controlPoints"},
         false},
        {"no fields", "Shape { geometry DEF S NurbsSurface {} }", {}, false},
        {"decreasing uKnot",
         Surface("uKnot [0 0 0 0 1 0.5 1 1]"),
         {"NurbsSurface: not increasing elements in uKnot!", "uKnot[5]<uKnot[4], 0.500000<1.000000"},
         false},
    };
    for (const Case& c : cases) {
        NurbsWorld w(c.world);
        ASSERT_TRUE(w.ok) << c.name;
        w.frame.Draw();
        EXPECT_EQ(w.reporter.warnings, c.warnings) << c.name;
        EXPECT_EQ(w.node<YvNurbsSurface>("S")->getShell() != nullptr, c.shell) << c.name;
    }
}

// The first draw refuses decreasing knots with a two-line warning and no shell. The second draw
// neither warns again nor refuses, and builds a shell whenever the count and weight checks pass.
TEST(YvNurbsSurface, DecreasingKnotsFailOneAttemptAndBuildOnTheNext) {
    struct Case {
        const char* name;
        const char* fields;
        int points;
        bool shell;  // on the second draw
    } const cases[] = {
        {"decreasing pair", "uKnot [0 0 0 0 1 0.5 1 1]", 16, true},
        {"back to the start", "vKnot [0 0 0 0 1 0 1 1]", 16, true},
        // The net's checks still refuse what the shell would read past.
        {"and too few points", "uKnot [0 0 0 0 1 0.5 1 1]", 15, false},
        {"and two weights", "uKnot [0 0 0 0 1 0.5 1 1] weight [1 2]", 16, false},
    };
    for (const Case& c : cases) {
        NurbsWorld w(Surface(c.fields, c.points));
        ASSERT_TRUE(w.ok) << c.name;
        auto* s = w.node<YvNurbsSurface>("S");
        w.frame.Draw();
        EXPECT_EQ(s->getShell(), nullptr) << c.name;
        ASSERT_EQ(w.reporter.warnings.size(), 2u) << c.name;
        EXPECT_NE(w.reporter.warnings[0].find("not increasing elements"), std::string::npos) << c.name;
        w.frame.Draw();
        EXPECT_EQ(w.reporter.warnings.size(), 2u) << c.name << ": validated once";
        YShell* shell = s->getShell();
        ASSERT_EQ(shell != nullptr, c.shell) << c.name;
        if (!shell) continue;
        // A shell built over decreasing knots must still hold only finite coordinates.
        for (int k = 0; k < shell->vertices.count; ++k) {
            const Point3& p = shell->vertices[k];
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name << " " << k;
        }
    }
}

// ccw FALSE with solid TRUE asks the render state for culling with clockwise front faces. The
// later changes to a control point, uTessellation and solid must keep the same shell object, both
// right after sendChanged and after the next draw.
TEST(YvNurbsSurface, FieldChangesUpdateTheShellInPlace) {
    NurbsWorld w(Surface("solid TRUE ccw FALSE"));
    ASSERT_TRUE(w.ok);
    auto* s = w.node<YvNurbsSurface>("S");
    w.frame.Draw();
    EXPECT_TRUE(w.frame.rig.rs.cullWanted);
    EXPECT_TRUE(w.frame.rig.rs.clockwiseFront);
    YShell* shell = s->getShell();
    ASSERT_NE(shell, nullptr);
    const int32_t* faces = shell->faces.data;

    // Point 5 is column 1, row 1, at (-2/3, -2/3, 0); it is lifted to z = 1.
    Point3 moved = s->controlPoint.getValues()[5];
    moved.z = 1;
    s->controlPoint.set1Value(5, moved);
    s->controlPoint.sendChanged();
    s->uTessellation.setValue(40);
    s->uTessellation.sendChanged();
    s->solid.setValue(false);
    s->solid.sendChanged();
    EXPECT_EQ(s->getShell(), shell);
    w.frame.Draw();
    // solid is now FALSE, so culling is no longer wanted.
    EXPECT_FALSE(w.frame.rig.rs.cullWanted);
    EXPECT_EQ(s->getShell(), shell);
    EXPECT_EQ(static_cast<YNurbsShell*>(shell)->uSteps, 43);
    (void)faces;

    // A routed value too short for the net drops the shell and revalidates.
    const std::vector<Point3> three(s->controlPoint.getValues(), s->controlPoint.getValues() + 3);
    // Three points cannot fill the 4 x 4 net. The shell is dropped at sendChanged, the next draw
    // does not rebuild it, and exactly one warning appears, since the earlier draws warned about
    // nothing.
    s->controlPoint.setValues(3, three.data());
    s->controlPoint.sendChanged();
    EXPECT_EQ(s->getShell(), nullptr);
    w.frame.Draw();
    EXPECT_EQ(s->getShell(), nullptr);
    EXPECT_EQ(w.reporter.warnings, (std::vector<std::string>{"NurbsSurface: Bad number of controlPoints"}));
}

// Each case first draws without a browser, then sets one and sends tessellation changed, so the
// next draw checks again and reports. 6 knots for 4 points of order 3 miss the 4 + 3 = 7 wanted, 3
// weights for 2 points are refused, and order 4 over 3 points is unsupported. Decreasing knots are
// reported yet still built into 9 vertices, and a two-point line with tessellation 4 gives 5
// vertices ending on x = 4.
TEST(YvNurbsCurve, SamplesAndValidates) {
    struct Case {
        const char* name;
        const char* fields;
        std::vector<std::string> warnings;
        int vertices;  // 0: no shell
    } const cases[] = {
        {"5 points, tessellation 0", "order 3 knot [0 0 0 1 2 3 3 3] controlPoint [0 0 0, 1 1 0, 2 0 0, 3 1 0, 4 0 0]",
         {}, 11},
        {"6 knots for 4 points of order 3", "order 3 knot [0 0 0 1 1 1] controlPoint [0 0 0, 1 1 0, 2 0 0, 3 1 0]",
         {"NurbsCurve: Bad length of knot vector", "Got 6, Expected 7"}, 0},
        // Reported, and built all the same of points that are numbers.
        {"decreasing knots", "order 2 knot [0 0 1 0.5 2 2] controlPoint [0 0 0, 1 1 0, 2 0 0, 3 1 0]",
         {"NurbsCurve: not increasing elements!"}, 9},
        {"order above the points", "order 4 knot [0 0 0 0 1 1 1] controlPoint [0 0 0, 1 1 0, 2 0 0]",
         {"NurbsCurve: Unsupported order"}, 0},
        {"bad weights", "order 2 knot [0 0 1 1] controlPoint [0 0 0, 1 1 0] weight [1 1 1]",
         {"NurbsCurve: Bad length of keyWeight"}, 0},
        {"tessellation 4", "tessellation 4 order 2 knot [0 0 1 1] controlPoint [0 0 0, 4 0 0]", {}, 5},
    };
    for (const Case& c : cases) {
        NurbsWorld w(std::string("Shape { geometry DEF C NurbsCurve { ") + c.fields + " } }");
        ASSERT_TRUE(w.ok) << c.name;
        // Without a browser the curve checks silently.
        w.frame.Draw();
        EXPECT_TRUE(w.reporter.warnings.empty()) << c.name;
        YvNurbsCurve* curve = w.node<YvNurbsCurve>("C");
        curve->setBrowser(w.frame.browser.get());
        curve->tessellation.sendChanged();
        w.frame.Draw();
        EXPECT_EQ(w.reporter.warnings, c.warnings) << c.name;
        YShell* shell = w.node<YvNurbsCurve>("C")->getShell();
        EXPECT_EQ(shell ? shell->vertices.count : 0, c.vertices) << c.name;
        if (shell && c.vertices == 5) { EXPECT_FLOAT_EQ(shell->vertices[4].x, 4.0f) << c.name; }
        for (int i = 0; shell && i < shell->vertices.count; ++i) {
            const Point3& v = shell->vertices[i];
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.name << ", point " << i;
        }
    }
}

// The outer scale multiplies the inner one, and a scale of 0 or below is ignored, so 3 over 2
// gives 6, 0 over 2 gives 2, and -1 over -1 gives 1. The factor is read from the built shell as
// triangleBudget over initialTriangles.
TEST(YvNurbsGroup, NestedScalesMultiply) {
    struct Case {
        const char* name;
        const char* outer;
        const char* inner;
        float factor;
    } const cases[] = {
        {"2 in 3", "3", "2", 6.0f},
        {"0 keeps the scale", "0", "2", 2.0f},
        {"negative keeps the scale", "-1", "-1", 1.0f},
    };
    for (const Case& c : cases) {
        NurbsWorld w(std::string("DEF G NurbsGroup { tessellationScale ") + c.outer +
                     " children NurbsGroup { tessellationScale " + c.inner + " children " + Surface("") + " } }");
        ASSERT_TRUE(w.ok) << c.name;
        float after = 0;
        w.frame.Draw([&](YYvglRenderTraversal& t) {
            const int r = w.frame.scene->Traverse(&t);
            after = t.nurbsTessellationScale;
            return r;
        });
        auto* shell = static_cast<YNurbsShell*>(w.node<YvNurbsSurface>("S")->getShell());
        ASSERT_NE(shell, nullptr) << c.name;
        EXPECT_FLOAT_EQ(shell->triangleBudget / shell->initialTriangles, c.factor) << c.name;
        // After the traversal the scale is back at 1, and the outer group counts the one shape
        // drawn inside it.
        EXPECT_FLOAT_EQ(after, 1.0f) << c.name;
        EXPECT_EQ(w.node<YvNurbsGroup>("G")->shapesDrawn, 1) << c.name;
    }
}

}  // namespace
