// TrimmedSurface and its trimming nodes in worlds read from text and drawn
// offscreen: a hole on screen, the collected contours, the validation messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Ymodel.h"
#include "geometry/YTrimmedNurbsShell.h"
#include "nodes/geometry/NurbsWorld.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "nodes/geometry/YvTrimmedSurface.h"
#include "vrml/YvScene.h"

namespace {

// A flat order-2 patch over [-2, 2]^2 whose knots run from 0 to 10.
const char* kPatch =
    "surface DEF S NurbsSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2 uKnot [0 0 10 10] "
    "vKnot [0 0 10 10] controlPoint [-2 -2 0, 2 -2 0, -2 2 0, 2 2 0] solid FALSE }";

// Builds a Shape whose geometry is TrimmedSurface T. The given contours become its trimmingContour
// list, and the flat patch is used unless another surface is passed.
std::string Trimmed(const std::string& contours, const std::string& surface = kPatch) {
    return "Shape { geometry DEF T TrimmedSurface { " + surface + " trimmingContour [" + contours + "] } }";
}

// A closed square in parameter space. Knots 0 to 10 map to -2 to 2, so 2 and 8 land at -2 + 4 · 2
// / 10 = -1.2 and at 1.2.
const char* kSquareHole = "Contour2D { children [ Polyline2D { point [2 2, 2 8, 8 8, 8 2, 2 2] } ] }";

// Returns null for no node, no shell or a shell of another class, so tests can ASSERT_NE before
// reading trimming data.
YTrimmedNurbsShell* ShellOf(YvTrimmedSurface* t) {
    YShell* s = t ? t->getShell() : nullptr;
    return s && s->IsA(&YTrimmedNurbsShell::classType) ? static_cast<YTrimmedNurbsShell*>(s) : nullptr;
}

// The lit patch is expected to read as white and the background as black.
const std::vector<int> kWhite{255, 255, 255}, kBlack{0, 0, 0};

}  // namespace

TEST(YvTrimmedSurface, DrawsWithAHoleWhereTheContourCuts) {
    NurbsWorld w(Trimmed(kSquareHole));
    ASSERT_TRUE(w.frame.rig.opened);
    ASSERT_TRUE(w.ok);
    int shapes = 0, triangles = 0;
    // The callback runs the traversal itself, so the NURBS counters are read from that same
    // traversal. Its result is passed back to Draw.
    w.frame.Draw([&](YYvglRenderTraversal& t) {
        const int r = w.frame.scene->Traverse(&t);
        shapes = t.nurbsShapesDrawn, triangles = t.nurbsTrianglesDrawn;
        return r;
    });
    // 1 unit is about 31 pixels: the hole spans x and y in [-1.2, 1.2].
    EXPECT_EQ(w.frame.Centre(), kBlack);
    // At about 31 pixels per unit, 20 pixels off centre is about 0.65, inside the hole. 49 pixels
    // is about 1.58, between the hole's edge at 1.2 and the patch's edge at 2. Pixel (2, 2) is off
    // the patch.
    EXPECT_EQ(w.frame.Pixel(128 + 20, 128 - 20), kBlack);
    EXPECT_EQ(w.frame.Pixel(128 - 49, 128), kWhite);
    EXPECT_EQ(w.frame.Pixel(128, 128 + 49), kWhite);
    EXPECT_EQ(w.frame.Pixel(2, 2), kBlack);
    EXPECT_EQ(shapes, 1);
    EXPECT_GT(triangles, 0);
    EXPECT_TRUE(w.reporter.errors.empty());
}

// Errors name the contour and the entry's place in it. In the second case the bad curve has order
// 3 with four points and six knots, where 4 + 3 = 7 are needed; it yields a contour with no
// pieces, listed after the square's because the most recent comes first. A Box outside any contour
// yields no contour.
TEST(YvTrimmedSurface, ContoursCollectedWithOneMessagePerBadEntry) {
    struct Case {
        const char* name;
        std::string world;
        std::vector<std::string> errors;
        int contours;
        std::vector<size_t> pieces;  // of each contour, most recent first
    } const cases[] = {
        {"polyline, box, polyline",
         Trimmed("Contour2D { children [ Polyline2D { point [2 2, 2 8, 8 8, 8 2, 2 2] } Box {} "
                 "Polyline2D { point [0 0, 1 0] } ] }"),
         {"Trimmed Surface, unknown trimming curve within contour2D#0"},
         1,
         {1}},
        {"bad curve first, good contour second",
         Trimmed("NurbsCurve2D { order 3 controlPoint [0 0, 1 0, 1 1, 0 1] knot [0 0 0 1 1 1] } " +
                 std::string(kSquareHole)),
         {"Trimmed Surface, bad trimming curve within contour2D#0"},
         2,
         {1, 0}},
        {"decreasing knots in a contour",
         Trimmed("Contour2D { children [ NurbsCurve2D { order 3 controlPoint [2 2, 8 2, 8 8, 2 8, 2 2] "
                 "knot [0 0 0 1 0.5 2 2 2] } ] }"),
         {"Trimmed Surface, bad trimming curve within contour2D#0"},
         1,
         {0}},
        {"a box in the list", Trimmed("Box {}"), {"Trimmed Surface, unknown trimming curve #0"}, 0, {}},
    };
    for (const Case& c : cases) {
        NurbsWorld w(c.world);
        ASSERT_TRUE(w.ok) << c.name;
        w.frame.Draw();
        EXPECT_EQ(w.reporter.errors, c.errors) << c.name;
        YTrimmedNurbsShell* shell = ShellOf(w.node<YvTrimmedSurface>("T"));
        ASSERT_NE(shell, nullptr) << c.name;
        ASSERT_EQ(shell->contourCount(), c.contours) << c.name;
        // pieces is indexed in the order contours() returns, newest first.
        for (int k = 0; k < c.contours; ++k) EXPECT_EQ(shell->contours()[k].size(), c.pieces[k]) << c.name;
    }
    // The square hole of the second case still trims.
    NurbsWorld w(cases[1].world);
    w.frame.Draw();
    EXPECT_EQ(w.frame.Centre(), kBlack);
    EXPECT_EQ(w.frame.Pixel(128 - 49, 128), kWhite);
}

TEST(YvTrimmedSurface, CurveValidationWarningsAndWeights) {
    const std::string bad =
        Trimmed("DEF C NurbsCurve2D { order 3 controlPoint [2 2, 8 2, 8 8, 2 8] knot [0 0 0 1 1 1] }");
    NurbsWorld w(bad);
    ASSERT_TRUE(w.ok);
    // A TrimmedSurface without a browser checks its curves silently.
    w.frame.Draw();
    EXPECT_TRUE(w.reporter.warnings.empty());
    EXPECT_EQ(w.reporter.errors.size(), 1u);
    auto* t = w.node<YvTrimmedSurface>("T");
    // Giving T a browser and sending a change on its contour list makes the next Draw check the
    // curves again, now with warnings.
    t->setBrowser(w.frame.browser.get());
    t->trimmingContour.sendChanged();
    w.frame.Draw();
    EXPECT_EQ(w.reporter.warnings,
              (std::vector<std::string>{"NurbsCurve2D: Bad length of knot vector", "Got 6, Expected 7"}));

    // Order 2 over five points needs 5 + 2 = 7 knots, which it has. No weights are given, so five
    // are filled in at 1.
    NurbsWorld good(Trimmed("DEF C NurbsCurve2D { order 2 controlPoint [2 2, 2 8, 8 8, 8 2, 2 2] "
                            "knot [0 0 1 2 3 4 4] }"));
    ASSERT_TRUE(good.ok);
    good.frame.Draw();
    EXPECT_TRUE(good.reporter.warnings.empty());
    EXPECT_TRUE(good.reporter.errors.empty());
    auto* curve = good.node<YvNurbsCurve2D>("C");
    ASSERT_EQ(curve->weight.getNum(), 5);
    EXPECT_EQ(curve->weight.getValues()[4], 1.0f);
    EXPECT_EQ(curve->changed, 0) << "the weights are written without an event";
    // A degree-1 clockwise curve cuts the same hole as the polyline.
    EXPECT_EQ(good.frame.Centre(), kBlack);
    EXPECT_EQ(good.frame.Pixel(128 - 49, 128), kWhite);
}

// A NurbsCurve2D as the geometry of a Shape draws nothing; its own check runs
// once after each change, with warnings to its browser.
TEST(YvNurbsCurve2D, AsShapeGeometryChecksItselfAndDrawsNothing) {
    // Each case draws twice. The warnings match a single run of the check, so the second Draw,
    // with no change between, does not repeat it. Weights are filled only for a valid curve; with
    // two weights for three points they stay at two.
    struct Case {
        const char* name;
        const char* fields;
        std::vector<std::string> warnings;
        int weights;  // after the draw
    } const cases[] = {
        {"valid, no weights", "order 2 controlPoint [0 0, 1 0, 1 1] knot [0 0 1 2 2]", {}, 3},
        {"one point", "order 2 controlPoint [0 0] knot [0 0 1]", {}, 0},
        {"order 17", "order 17 controlPoint [0 0, 1 0]", {"NurbsCurve: Unsupported order"}, 0},
        {"6 knots for 4 points of order 3", "order 3 controlPoint [0 0, 1 0, 1 1, 0 1] knot [0 0 0 1 1 1]",
         {"NurbsCurve: Bad length of knot vector", "Got 6, Expected 7"}, 0},
        {"decreasing knots", "order 2 controlPoint [0 0, 1 0, 1 1] knot [0 0 1 0.5 2]",
         {"NurbsCurve: not increasing elements!"}, 0},
        {"two weights for three points", "order 2 controlPoint [0 0, 1 0, 1 1] knot [0 0 1 2 2] weight [1 1]",
         {"NurbsCurve: Bad length of keyWeight"}, 2},
    };
    for (const Case& c : cases) {
        NurbsWorld w(std::string("Shape { appearance Appearance { material Material { emissiveColor 1 1 1 } } "
                                 "geometry DEF C NurbsCurve2D { ") +
                     c.fields + " } }");
        ASSERT_TRUE(w.ok) << c.name;
        auto* curve = w.node<YvNurbsCurve2D>("C");
        // The browser is set before the first Draw, so the check's warnings reach the reporter.
        curve->setBrowser(w.frame.browser.get());
        w.frame.Draw();
        w.frame.Draw();
        EXPECT_EQ(w.reporter.warnings, c.warnings) << c.name;
        EXPECT_EQ(curve->weight.getNum(), c.weights) << c.name;
        for (int i = 0; i < curve->weight.getNum(); ++i) EXPECT_EQ(curve->weight.getValues()[i], 1.0f) << c.name;
        // Black at the centre under an emissive white material shows the curve drew nothing.
        EXPECT_EQ(w.frame.Centre(), kBlack) << c.name;
    }
}

TEST(YvTrimmedSurface, SurfaceOfAnotherKindOrUnusable) {
    // A Box as surface gives no shell and no error. The NurbsSurface with uOrder 3 on two points
    // and no knots is reported once as a bad surface.
    NurbsWorld box(Trimmed(kSquareHole, "surface Box {}"));
    ASSERT_TRUE(box.ok);
    box.frame.Draw();
    EXPECT_EQ(box.node<YvTrimmedSurface>("T")->getShell(), nullptr);
    EXPECT_TRUE(box.reporter.errors.empty());

    NurbsWorld bad(Trimmed(kSquareHole, "surface NurbsSurface { uDimension 2 vDimension 2 uOrder 3 "
                                        "controlPoint [0 0 0, 1 0 0, 0 1 0, 1 1 0] }"));
    ASSERT_TRUE(bad.ok);
    bad.frame.Draw();
    EXPECT_EQ(bad.node<YvTrimmedSurface>("T")->getShell(), nullptr);
    EXPECT_EQ(bad.reporter.errors, (std::vector<std::string>{"Trimmed Surface, bad surface"}));
}

TEST(YvTrimmedSurface, SurfaceChangeRecomputesTheTrimmedMesh) {
    NurbsWorld w(Trimmed(kSquareHole));
    ASSERT_TRUE(w.ok);
    w.frame.Draw();
    auto* t = w.node<YvTrimmedSurface>("T");
    YTrimmedNurbsShell* shell = ShellOf(t);
    ASSERT_NE(shell, nullptr);
    // recompute is expected to be 0 once the first Draw has built the mesh.
    EXPECT_EQ(shell->recompute, 0);
    // Moving the patch away: the trimmed mesh follows the surface.
    const Point3 moved[4] = {{-2, -2, -50}, {2, -2, -50}, {-2, 2, -50}, {2, 2, -50}};
    w.node<YvNurbsSurface>("S")->controlPoint.setValues(4, moved);
    // The new values and an explicit sendChanged are both applied before the Draw that must follow
    // the moved surface.
    w.node<YvNurbsSurface>("S")->controlPoint.sendChanged();
    w.frame.Draw();
    // The same shell object is kept and refilled. Its first vertex now lies at z = -50, like every
    // control point.
    EXPECT_EQ(ShellOf(t), shell);
    ASSERT_GT(shell->vertices.count, 0);
    EXPECT_EQ(shell->vertices.data[0].z, -50.0f);
}

// A Contour2D marks itself changed and asks its browser for a redraw when its
// own fields change and when a curve below it reports a change.
TEST(YvContour2D, FieldAndChildChangesMarkItChanged) {
    struct Case {
        const char* name;
        // A captureless lambda converts to this function pointer, so each case is a plain function
        // acting on the fresh contour and line.
        void (*change)(YvContour2D& contour, YvPolyline2D& line);
    } const cases[] = {
        {"its fill", [](YvContour2D& c, YvPolyline2D&) { c.fill.setValue(false); }},
        {"its children", [](YvContour2D& c, YvPolyline2D&) { c.children.setValue(nullptr); }},
        {"a polyline below", [](YvContour2D& c, YvPolyline2D& l) { c.OnChildChanged(&l); }},
        {"an edit of the polyline's points", [](YvContour2D&, YvPolyline2D& l) { l.point.set("[0 0, 1 1]"); }},
    };
    for (const Case& c : cases) {
        YvRef<YView> browser{new YView()};
        YvRef<YvContour2D> contour{new YvContour2D()};
        YvRef<YvPolyline2D> line{new YvPolyline2D()};
        contour->children.setValue(line.get());
        contour->setBrowser(browser.get());
        // Setting children and the browser may already mark a change, so both flags are cleared
        // before the case's edit is applied.
        contour->changed = false;
        browser->sceneChanged = 0;
        c.change(*contour, *line);
        EXPECT_TRUE(contour->changed) << c.name;
        // Each change is expected to bring exactly one redraw request.
        EXPECT_EQ(browser->sceneChanged, 1) << c.name;
    }
}

// The contour's children give each entry the contour as a parent, once per
// entry, also when read from a file, and take it back when the entry leaves
// the list or the contour goes; a plain group's list keeps none.
TEST(YvContour2D, ItsChildrenHaveItAsTheirParent) {
    // The line is made outside the block so its parent count can be read after the contour is
    // destroyed.
    YvRef<YvPolyline2D> line{new YvPolyline2D()};
    {
        YvRef<YvContour2D> contour{new YvContour2D()};
        contour->children.setValue(line.get());
        ASSERT_EQ(line->getNumParents(), 1);
        EXPECT_EQ(line->getParent(0), contour.get());
        YvNode* twice[2] = {line.get(), line.get()};
        // The same line listed twice gives two parent links, and clearing the list drops both. A
        // plain Yv2Group holding it adds none, so the count stays at 1.
        contour->children.setValues(2, twice);
        EXPECT_EQ(line->getNumParents(), 2) << "once per entry";
        contour->children.setValue(nullptr);
        EXPECT_EQ(line->getNumParents(), 0);
        contour->children.setValue(line.get());
        YvRef<Yv2Group> group{new Yv2Group()};
        group->children.setValue(line.get());
        EXPECT_EQ(line->getNumParents(), 1);
    }
    EXPECT_EQ(line->getNumParents(), 0) << "the contour is gone";

    YvRef<YvScene> empty(new YvScene());
    // Reading from text must set the parent once, as setValue does.
    YvRef<YvScene> scene(empty->createVrmlFromString(
        "#VRML V2.0 utf8\nDEF C Contour2D { children DEF L Polyline2D { point [0 0, 1 1] } }\n", nullptr));
    ASSERT_TRUE(scene);
    YvNode* read = scene->findNode(YvAtom("L"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getNumParents(), 1);
    EXPECT_EQ(read->getParent(0), scene->findNode(YvAtom("C")));
}
