// The tree editor's node operations on worlds given as text: group boxes,
// normalising, combining, hulls, optimising a subtree and the check that
// repairs interpolator and NURBS fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "geometry/YShell.h"
#include "edit/NodeOperations.h"
#include "edit/OptimizerSettings.h"
#include "nodes/YBuildShellTraversal.h"
#include "interaction/PickWorld.h"
#include "nodes/interaction/YvInterpolator.h"
#include "support/CapturingReporter.h"
#include "support/ScriptedQuestions.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

using Strings = std::vector<std::string>;

using testsupport::ScriptedQuestions;

std::vector<float> Values(const YvMFFloat& field) {
    return std::vector<float>(field.getValues(), field.getValues() + field.getNum());
}

void ExpectValues(const YvMFFloat& field, const std::vector<float>& expected, const char* name) {
    const std::vector<float> got = Values(field);
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << name << " value " << i;
}

Point3 P(const YvSFVec3f& v) { return Point3(v.x, v.y, v.z); }

// Returns the world-space box of a subtree, read from the shell that CombineShell merges for it.
// When no shell can be built, the default Box3 comes back instead of a failure, so a caller sees
// an unusual box rather than an error.
Box3 WorldBox(YvNode& node, YView* browser) {
    YvRef<YShell> shell(CombineShell(node, browser, false));
    return shell ? shell->vertices.GetBox() : Box3();
}

// EXPECT_TRUE only records a test failure when the node is null or of another type. The cast still
// runs, so callers go on to use the result.
Yv2IndexedFaceSet& FaceSet(YvNode* node) {
    EXPECT_TRUE(node && node->IsA(&Yv2IndexedFaceSet::classType));
    return *static_cast<Yv2IndexedFaceSet*>(node);
}

// The cast takes the face set's coord field to hold a Coordinate node.
const YvMFVec3f& Points(Yv2IndexedFaceSet& set) {
    return static_cast<YvCoordinate*>(set.coord.getValue())->point;
}

// The editor's steps: the node's merged shell, then the face set made of it.
YvNode* Combine(YvNode& node, YView* browser, const OptimizerSettings& settings) {
    YvRef<YShell> shell;
    bool closed = false;
    // BuildShellOf returns false for a subtree without geometry (see
    // WithoutGeometryThereIsNoShell). It also reports whether the merged shell is closed, and that
    // flag decides whether the combined face set is solid.
    if (!BuildShellOf(node, browser, settings, shell, closed)) return nullptr;
    return CombineToIndexedFaceSet(*shell, closed, settings);
}

// Follows the same steps as Combine, but with default settings and ending in the convex hull of
// the merged shell. Here the closed flag is ignored.
YvNode* Hull(YvNode& node, YView* browser) {
    YvRef<YShell> shell;
    bool closed = false;
    if (!BuildShellOf(node, browser, OptimizerSettings(), shell, closed)) return nullptr;
    return ConvexHullIndexedFaceSet(*shell);
}

// Two boxes under one Transform with an uneven translation, a rotation and a non-uniform scale, so
// their world points fall on no grid until rounded. The inner box sits 3 units along the parent's
// rotated and scaled x axis.
const char* const kTwoBoxes =
    "DEF T Transform { translation 0.12345 2 0 rotation 0 0 1 0.3 scale 1.5 1 1 children [ "
    "Shape { geometry Box {} } Transform { translation 3 0 0 children Shape { geometry Box { size 1 1 1 } } } ] }";

}  // namespace

TEST(NodeOperations, GroupBoxesAreUpdatedAndExpanded) {
    struct Case {
        const char* name;
        const char* world;
        bool expand;
        Point3 center, size;
    };
    // SetGroupBoundingBox recomputes bboxCenter and bboxSize from the children. With expand set,
    // the old box is merged in. Worked: the old box spans x 9..11 and the child spans -1..1, so
    // the union is -1..11, giving centre 5 and size 12. An empty group ends with size -1 -1 -1.
    const Case cases[] = {
        {"update", "DEF G Group { children Transform { translation 1 2 3 children Shape { geometry Box { size 2 4 6 } } } }",
         false, {1, 2, 3}, {2, 4, 6}},
        {"update drops the old box",
         "DEF G Group { bboxCenter 10 0 0 bboxSize 1 1 1 children Shape { geometry Box { size 2 2 2 } } }", false,
         {0, 0, 0}, {2, 2, 2}},
        {"expand merges the old box",
         "DEF G Group { bboxCenter 10 0 0 bboxSize 2 2 2 children Shape { geometry Box { size 2 2 2 } } }", true,
         {5, 0, 0}, {12, 2, 2}},
        {"empty group", "DEF G Group { bboxSize 3 3 3 }", true, {0, 0, 0}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world);
        auto& group = static_cast<Yv2Group&>(*w.Find("G"));
        ASSERT_TRUE(SetGroupBoundingBox(group, c.expand)) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(P(group.bboxSize)[i], c.size[i], 1e-5) << c.name << " axis " << i;
            // A negative expected size marks the empty box, whose centre means nothing, so only
            // the size is compared.
            if (c.size.x >= 0) {
                EXPECT_NEAR(P(group.bboxCenter)[i], c.center[i], 1e-5) << c.name << " axis " << i;
            }
        }
    }
    // A Shape is not a group, so the call returns false.
    PickWorld w("DEF S Shape { geometry Box {} }");
    EXPECT_FALSE(SetGroupBoundingBox(*w.Find("S"), false));
}

TEST(NodeOperations, NormalizeFillsACubeOfEdgeTwo) {
    PickWorld w("DEF T Transform { translation 5 5 5 children Transform { translation 1 2 3 "
                "children Shape { geometry Box { size 10 4 2 } } } }");
    auto& t = static_cast<Yv2Transform&>(*w.Find("T"));
    // Worked: the largest edge of the box is 10, so the scale becomes 2/10 = 0.2 on every axis.
    // The content's centre in T's space is (1,2,3) from the inner translation, so the translation
    // becomes -0.2·(1,2,3). T's own 5 5 5 is dropped.
    ASSERT_TRUE(NormalizeTransform(t, false));
    const Point3 translation(-0.2f, -0.4f, -0.6f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(P(t.scale)[i], 0.2f, 1e-6) << i;
        EXPECT_NEAR(P(t.translation)[i], translation[i], 1e-6) << i;
    }
    // The new scale is marked as set rather than left at its default.
    EXPECT_FALSE(t.scale.isDefault());
    // The stored box is in the children's space, before T's scale: size 10 along x and centre z 3
    // from the inner translation.
    EXPECT_NEAR(t.bboxSize.x, 10, 1e-5);
    EXPECT_NEAR(t.bboxCenter.z, 3, 1e-5);
    // The scale is uniform, so in world space x spans -1..1 (10·0.2 = 2) while z spans only
    // -0.2..0.2 (2·0.2).
    const Box3 box = WorldBox(t, w.browser.get());
    EXPECT_NEAR(box.min.x, -1, 1e-5);
    EXPECT_NEAR(box.max.x, 1, 1e-5);
    EXPECT_NEAR(box.min.z, -0.2, 1e-5);
}

TEST(NodeOperations, NormalizeRefusesWhatItCannotScale) {
    struct Case {
        const char* name;
        const char* world;
    };
    const Case cases[] = {
        {"not a transform", "DEF T Group { children Shape { geometry Box {} } }"},
        {"empty transform", "DEF T Transform {}"},
        {"a single point", "DEF T Transform { scale 3 3 3 children Shape { geometry PointSet { "
                           "coord Coordinate { point [1 2 3] } } } }"},
    };
    // A non-Transform, an empty Transform and a box of zero size around a single point are all
    // refused with the same kNeedTransform error. Each case gets a fresh world and reporter, so
    // errors do not pile up across cases.
    for (const Case& c : cases) {
        PickWorld w(c.world);
        testsupport::CapturingReporter reporter;
        EXPECT_FALSE(NormalizeTransform(*w.Find("T"), false)) << c.name;
        EXPECT_EQ(reporter.errors, Strings{nodeops::kNeedTransform}) << c.name;
        // A refused Transform still has its default translation, so nothing was written before the
        // refusal.
        if (w.Find("T")->IsA(&Yv2Transform::classType)) {
            EXPECT_TRUE(static_cast<Yv2Transform*>(w.Find("T"))->translation.isDefault()) << c.name;
        }
    }
}

TEST(NodeOperations, CombineKeepsWorldPositionsAndRoundsToTheGrid) {
    // Runs once plainly and once with rounding to the coordinate grid.
    for (bool round : {false, true}) {
        PickWorld w(kTwoBoxes);
        YvNode& t = *w.Find("T");
        const Box3 before = WorldBox(t, w.browser.get());
        OptimizerSettings settings;
        settings.roundCoordinates = round;
        // The merge tolerance is global state read and written through free functions. It is saved
        // before Combine and restored after, so a value the combine leaves behind does not carry
        // into later cases.
        const float tolerance = GetShellMergeTolerance();
        YvRef<YvNode> set(Combine(t, w.browser.get(), settings));
        SetShellMergeTolerance(tolerance);
        const YvMFVec3f& points = Points(FaceSet(set.get()));
        ASSERT_GT(points.getNum(), 0);
        Box3 after;
        after.SetEmpty();
        for (int32_t i = 0; i < points.getNum(); ++i) {
            const Point3 p = points.get1Value(i);
            p.ExtendBox(after.min, after.max);
            // With rounding on and default settings, every coordinate is a multiple of 0.001. This
            // is checked by scaling by 1000 and comparing to the nearest integer within 1e-2.
            for (int k = 0; round && k < 3; ++k) EXPECT_NEAR(p[k] * 1000, std::round(p[k] * 1000), 1e-2) << i;
        }
        // Rounding moves a point by at most half a grid step, so the combined box may differ from
        // the original by up to 2e-3 and no more.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(after.min[k], before.min[k], 2e-3) << round << " axis " << k;
            EXPECT_NEAR(after.max[k], before.max[k], 2e-3) << round << " axis " << k;
        }
        // Two boxes of six quadrilaterals.
        const YvMFInt32& index = FaceSet(set.get()).coordIndex;
        // 12 quadrilaterals, each 4 corner indices plus the -1 terminator, give 60 entries. Faces
        // of the two boxes are not merged.
        EXPECT_EQ(index.getNum(), 12 * 5) << round;
        // Both boxes are closed, so the combined set is solid.
        EXPECT_TRUE(FaceSet(set.get()).solid.getValue());
    }
}

TEST(NodeOperations, CombineLeavesAGeometryNodesOwnShellAlone) {
    PickWorld w("Shape { geometry DEF F IndexedFaceSet { coord Coordinate { point [0.1234 0 0, 1 0 0, 0 1 0, 1 1 0] } "
                "coordIndex [0 1 2 -1 0 0 1 -1] } }");
    auto& face = static_cast<Yv2IndexedFaceSet&>(*w.Find("F"));
    // Builds and caches the face set's own shell first, so its vertices and faces can be copied
    // for the comparison at the end.
    YvRef<YShell> built(CombineShell(face, w.browser.get(), false));  // builds the node's shell
    ASSERT_NE(face.getShell(), nullptr);
    const PointArray vertices = face.getShell()->vertices;
    const IntArray faces = face.getShell()->faces;
    OptimizerSettings settings;
    settings.roundCoordinates = true;
    // A grid step of 0.01 rounds 0.1234 to 0.12.
    settings.intScale = 0.01f;
    const float tolerance = GetShellMergeTolerance();
    YvRef<YvNode> set(Combine(face, w.browser.get(), settings));
    SetShellMergeTolerance(tolerance);
    EXPECT_FLOAT_EQ(Points(FaceSet(set.get())).get1Value(0).x, 0.12f);
    // Face "0 0 1" repeats vertex 0 and is dropped, leaving one triangle: 3 indices plus -1 makes
    // 4.
    EXPECT_EQ(FaceSet(set.get()).coordIndex.getNum(), 4) << "the degenerate face is dropped";
    YvRef<YvNode> hull(Hull(face, w.browser.get()));
    ASSERT_TRUE(hull);
    // After both Combine with rounding and Hull, the node's cached shell still holds the unrounded
    // x and the same face list, so neither operation wrote back into it.
    EXPECT_FLOAT_EQ(face.getShell()->vertices[0].x, vertices[0].x);
    ASSERT_EQ(face.getShell()->faces.count, faces.count);
    EXPECT_TRUE(std::equal(faces.data, faces.data + faces.count, face.getShell()->faces.data));
}

TEST(NodeOperations, WithoutGeometryThereIsNoShell) {
    PickWorld w("DEF G Group { children DirectionalLight {} }");
    YvRef<YShell> shell;
    bool closed = false;
    // A group holding only a light has no geometry: BuildShellOf returns false and leaves shell
    // null.
    EXPECT_FALSE(BuildShellOf(*w.Find("G"), w.browser.get(), OptimizerSettings(), shell, closed));
    EXPECT_EQ(shell.get(), nullptr);
}

TEST(NodeOperations, ConvexHullIsASolidSetOfTriangles) {
    PickWorld w("DEF S Shape { geometry Box { size 2 2 2 } } "
                "DEF T Transform { children [ Shape { geometry Box {} } Transform { translation 5 0 0 "
                "children Shape { geometry Sphere {} } } ] }");
    // S is a single box. T is a unit box plus a sphere five units away, so its hull must bridge
    // the two.
    for (const char* name : {"S", "T"}) {
        YvNode& node = *w.Find(name);
        const Box3 before = WorldBox(node, w.browser.get());
        YvRef<YvNode> set(Hull(node, w.browser.get()));
        Yv2IndexedFaceSet& hull = FaceSet(set.get());
        EXPECT_STREQ(hull.getName().getString(), "_ConvexHull") << name;
        EXPECT_TRUE(hull.solid.getValue()) << name;
        const YvMFInt32& index = hull.coordIndex;
        // Every hull triangle takes 3 indices and -1, so the count is a multiple of 4. At least
        // four triangles, a tetrahedron, give the minimum of 16.
        ASSERT_GE(index.getNum(), 16) << name;
        ASSERT_EQ(index.getNum() % 4, 0) << name;
        for (int32_t i = 3; i < index.getNum(); i += 4) EXPECT_EQ(index.getValues()[i], -1) << name << " at " << i;
        // Colours of the merged faces have no hull faces to go to.
        if (auto* color = static_cast<YvColor*>(hull.color.getValue()); color && !hull.colorPerVertex.getValue()) {
            EXPECT_EQ(color->color.getNum(), index.getNum() / 4) << name;
        }
        Box3 after;
        // A convex hull's corners are points of the input and it encloses the input, so its box
        // matches the input's world box within 1e-4.
        ASSERT_TRUE(Points(hull).getBBox(after)) << name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(after.min[k], before.min[k], 1e-4) << name;
            EXPECT_NEAR(after.max[k], before.max[k], 1e-4) << name;
        }
    }
}

TEST(NodeOperations, OptimizeANodeOrAList) {
    PickWorld w(kTwoBoxes);
    testsupport::CapturingReporter reporter;
    YvMFNode nodes;
    nodes.setNum(0);
    nodes.append(w.Find("T"));
    OptimizerSettings settings;
    YvMFNode single;
    single.setNum(0);
    // Passing true asks for one result node: T's two shapes come back inside one Group.
    OptimizeNodes(nodes, w.browser.get(), settings, true, single);
    ASSERT_EQ(single.getNum(), 1);
    EXPECT_STREQ(single.get1Value(0)->getTypeName(), "Group") << "two shapes in one group";

    // T is now listed twice. Passing false returns one node per shape, so 2 copies × 2 shapes
    // gives 4 Shapes.
    nodes.append(w.Find("T"));
    YvMFNode list;
    list.setNum(0);
    // With BSP building off, this run writes no trace. The single trace checked below therefore
    // comes from the last run.
    settings.buildBspTree = false;
    OptimizeNodes(nodes, w.browser.get(), settings, false, list);
    EXPECT_EQ(list.getNum(), 4);
    for (int32_t i = 0; i < list.getNum(); ++i) EXPECT_STREQ(list.get1Value(i)->getTypeName(), "Shape");

    settings.buildBspTree = true;
    list.setNum(0);
    OptimizeNodes(nodes, w.browser.get(), settings, false, list);
    // The BSP run writes exactly one trace, beginning with the count of geometry nodes it used.
    ASSERT_EQ(reporter.traces.size(), 1u);
    EXPECT_EQ(reporter.traces[0].rfind("Optimizing : Geom Nodes for BSP 4 , Num BspTree Nodes", 0), 0u)
        << reporter.traces[0];
}

TEST(NodeOperations, KnotVectorsAreClampedAndUniform) {
    struct Case {
        int points, order;
        std::vector<float> before, after;
    };
    const float third = 1.0f / 3, twoThirds = 2.0f / 3;
    // A vector of the wrong length is rebuilt to points + order values: order zeros, order ones
    // and evenly spaced inner knots. Worked: 6 points with order 4 give 10 knots, 4 zeros and 4
    // ones, leaving 2 inner knots at 1/3 and 2/3. A vector already of the right length is kept
    // even if uneven. With fewer points than the order, or order 0, the vector is left as it is.
    const Case cases[] = {
        {6, 4, {}, {0, 0, 0, 0, third, twoThirds, 1, 1, 1, 1}},
        {4, 4, {0, 1}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {3, 2, {0, 0, 0.3f, 1, 1}, {0, 0, 0.3f, 1, 1}},  // already of the right length
        {3, 4, {0, 1}, {0, 1}},                          // fewer points than the order
        {3, 0, {}, {}},
    };
    for (const Case& c : cases) {
        YvMFFloat knot(0);
        knot.setValues(int32_t(c.before.size()), c.before.data());
        // RepairKnotVector edits the field in place.
        RepairKnotVector(knot, c.points, c.order);
        ExpectValues(knot, c.after, (std::to_string(c.points) + " points, order " + std::to_string(c.order)).c_str());
    }
}

TEST(NodeOperations, CheckRepairsNurbsFields) {
    PickWorld w(
        "DEF C Shape { geometry NurbsCurve { order 4 weight [1 1] "
        "controlPoint [0 0 0, 1 0 0, 2 1 0, 3 1 0, 4 0 0, 5 0 0] } }\n"
        "DEF P NurbsPositionInterpolator { order 3 fractionAbsolute FALSE keyWeight [1] "
        "keyValue [0 0 0, 1 0 0, 1 1 0, 0 1 0] }\n"
        "DEF S Shape { geometry NurbsSurface { uDimension 3 vDimension 2 uOrder 2 vOrder 2 weight [1 1] "
        "controlPoint [0 0 0, 1 0 0, 2 0 0, 0 1 0] } }");
    testsupport::CapturingReporter reporter;
    YvRef<YvNode> none;
    auto* curve = static_cast<YvNurbsCurve*>(static_cast<YvShape*>(w.Find("C"))->geometry.getValue());
    // The curve has 6 control points and order 4, so it gets the same 10 knots as above. Its 2
    // weights are padded to 6. Each repair writes one trace, the knot first.
    EXPECT_EQ(CheckNode(*curve, none), CheckOutcome::Repaired);
    const float third = 1.0f / 3, twoThirds = 2.0f / 3;
    ExpectValues(curve->knot, {0, 0, 0, 0, third, twoThirds, 1, 1, 1, 1}, "curve knot");
    EXPECT_EQ(curve->weight.getNum(), 6);
    EXPECT_EQ(reporter.traces, (Strings{"NurbsCurve:Updated knot vector ", "NurbsCurve:Updated length of weights "}));

    reporter.traces.clear();
    auto& p = static_cast<YvNurbsPositionInterpolator&>(*w.Find("P"));
    EXPECT_EQ(CheckNode(p, none), CheckOutcome::Repaired);
    // 4 key values with order 3 give 7 knots: three zeros, three ones and one inner knot at 0.5.
    // fractionAbsolute is set TRUE and keyWeight is padded from 1 to 4.
    ExpectValues(p.knot, {0, 0, 0, 0.5f, 1, 1, 1}, "interpolator knot");
    EXPECT_TRUE(p.fractionAbsolute.getValue());
    EXPECT_EQ(p.keyWeight.getNum(), 4);
    EXPECT_EQ(reporter.traces, (Strings{"PositionInterpolator:Updated knot vector ",
                                        "PositionInterpolator:Updated length of keyWeight "}));

    reporter.traces.clear();
    auto* surface = static_cast<YvNurbsSurface*>(static_cast<YvShape*>(w.Find("S"))->geometry.getValue());
    EXPECT_EQ(CheckNode(*surface, none), CheckOutcome::Repaired);
    // uDimension 3 × vDimension 2 = 6 control points, so the 4 given points and the weights are
    // padded to 6. uOrder 2 with 3 points gives 5 knots with an inner 0.5; vOrder 2 with 2 points
    // gives 4 knots and no inner one.
    ExpectValues(surface->uKnot, {0, 0, 0.5f, 1, 1}, "uKnot");
    ExpectValues(surface->vKnot, {0, 0, 1, 1}, "vKnot");
    EXPECT_EQ(surface->controlPoint.getNum(), 6);
    EXPECT_EQ(surface->weight.getNum(), 6);
    EXPECT_EQ(reporter.traces,
              (Strings{"NurbsSurface:Updated uKnot vector ", "NurbsSurface:Updated vKnot vector ",
                       "NurbsSurface:Updated length of control points", "NurbsSurface:Updated length of weights "}));
    EXPECT_TRUE(reporter.errors.empty());
    // None of these repairs makes a replacement node, so the output reference stays null.
    EXPECT_EQ(none.get(), nullptr);
}

TEST(NodeOperations, CheckRepairsInterpolatorKeys) {
    struct Case {
        const char* node;
        std::vector<float> key;
    };
    // The key follows the values. 5 scalar values on 2 keys give 5 keys spread evenly over 0..1.
    // One colour gives key [1], and no values give no keys. Key [0 0.7] with 2 values is kept.
    // Coordinate and Normal interpolators hold several values per key, so 6 points on 2 keys, or 4
    // normals on 2 keys, keep key [0 1].
    const Case cases[] = {
        {"ScalarInterpolator { key [0 1] keyValue [1 2 3 4 5] }", {0, 0.25f, 0.5f, 0.75f, 1}},
        {"ColorInterpolator { key [0 0.5 1] keyValue [1 0 0] }", {1}},
        {"OrientationInterpolator { key [0 1] }", {}},
        {"ScalarInterpolator { key [0 0.7] keyValue [1 2] }", {0, 0.7f}},
        // One set of values per key: six values for two keys of three points.
        {"CoordinateInterpolator { key [0 1] keyValue [0 0 0, 1 0 0, 2 0 0, 0 1 0, 1 1 0, 2 1 0] }", {0, 1}},
        {"NormalInterpolator { key [0 1] keyValue [0 0 1, 0 1 0, 1 0 0, 0 0 1] }", {0, 1}},
    };
    for (const Case& c : cases) {
        PickWorld w(std::string("DEF I ") + c.node);
        YvRef<YvNode> none;
        // Every case returns Repaired, including those whose keys are left unchanged.
        EXPECT_EQ(CheckNode(*w.Find("I"), none), CheckOutcome::Repaired) << c.node;
        ExpectValues(static_cast<YvInterpolator*>(w.Find("I"))->key, c.key, c.node);
    }
}

TEST(NodeOperations, CheckOffersConversionsOfAPositionInterpolator) {
    const char* const world =
        "DEF I PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 2 0] }";
    // The three offers, asked in this order. The first yes ends the questioning.
    const Strings questions = {"Convert PositionInterpolator to NurbsPositionInterpolator ? ",
                               "Convert PositionInterpolator to NurbsCurve ? ",
                               "Convert PositionInterpolator to IndexedLineSet ? "};
    struct Case {
        std::deque<bool> answers;
        const char* made;     // type of the node to paste, null for none
        const char* content;  // its geometry's type inside a Shape
    };
    const Case cases[] = {
        {{true}, "NurbsPositionInterpolator", nullptr},
        {{false, true}, "Shape", "NurbsCurve"},
        {{false, false, true}, "Shape", "IndexedLineSet"},
        {{false, false, false}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        PickWorld w(world);
        auto& node = static_cast<YvPositionInterpolator&>(*w.Find("I"));
        ScriptedQuestions box;
        box.answers = c.answers;
        std::vector<float> keysWhenAsked;
        // Captures the key at the first question: by then the five values already have five even
        // keys.
        box.onAsk = [&] {
            if (keysWhenAsked.empty()) keysWhenAsked = Values(node.key);
        };
        YvRef<YvNode> made;
        EXPECT_EQ(CheckNode(node, made), CheckOutcome::Repaired);
        EXPECT_EQ(keysWhenAsked, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
        // A yes stops the questions, so its position gives the count; with only no answers, all
        // three are asked.
        const size_t asked = c.made ? c.answers.size() : 3;
        EXPECT_EQ(box.asked, Strings(questions.begin(), questions.begin() + long(asked)));
        if (!c.made) {
            EXPECT_EQ(made.get(), nullptr);
            continue;
        }
        ASSERT_TRUE(made) << c.made;
        EXPECT_STREQ(made->getTypeName(), c.made);
        if (c.content) {
            // The NURBS curve and the line set each come wrapped in a new Shape.
            YvNode* geometry = static_cast<YvShape&>(*made).geometry.getValue();
            ASSERT_NE(geometry, nullptr);
            EXPECT_STREQ(geometry->getTypeName(), c.content);
        }
    }

    // The line set runs through the key values; the NURBS forms are cubic fits
    // that end at the first and last key value.
    PickWorld w(world);
    ScriptedQuestions box;
    box.answers = {false, false, true};
    YvRef<YvNode> lines;
    // A yes to the third question makes a line set through all five key values in order, as one
    // polyline ended by -1.
    CheckNode(*w.Find("I"), lines);
    auto& set = static_cast<Yv2IndexedLineSet&>(*static_cast<YvShape&>(*lines).geometry.getValue());
    const YvMFInt32& index = set.coordIndex;
    EXPECT_EQ(std::vector<int32_t>(index.getValues(), index.getValues() + index.getNum()),
              (std::vector<int32_t>{0, 1, 2, 3, 4, -1}));
    EXPECT_EQ(static_cast<YvCoordinate*>(set.coord.getValue())->point.get1Value(4).y, 2);
    // The same question box is answered again, now yes to the first offer.
    box.answers = {true};
    YvRef<YvNode> nurbs;
    CheckNode(*w.Find("I"), nurbs);
    auto& fitted = static_cast<YvNurbsPositionInterpolator&>(*nurbs);
    // Cubic fit: order 4 with one control point per key value, so 5 + 4 = 9 knots. The last
    // control point equals the last key value (0 2 0).
    EXPECT_EQ(fitted.order.getValue(), 4);
    ASSERT_EQ(fitted.keyValue.getNum(), 5);
    EXPECT_EQ(fitted.knot.getNum(), 9);
    EXPECT_NEAR(fitted.keyValue.get1Value(4).y, 2, 1e-5);
}

TEST(NodeOperations, CheckReportsGeometryAndRefusesOtherNodes) {
    PickWorld w("DEF S Shape { geometry DEF B Box {} } DEF G Group {}");
    // Builds the box's shell first, so CheckNode has faces to count: 6 faces and 12 triangles.
    YvRef<YShell> built(CombineShell(*w.Find("S"), w.browser.get(), false));  // builds the box's shell
    testsupport::CapturingReporter reporter;
    YvRef<YvNode> none;
    // A geometry node counts as Repaired, writes two info traces and reports no error.
    EXPECT_EQ(CheckNode(*w.Find("B"), none), CheckOutcome::Repaired);
    ASSERT_EQ(reporter.traces.size(), 2u);
    EXPECT_EQ(reporter.traces[0].rfind("Geometry Node info ", 0), 0u) << reporter.traces[0];
    EXPECT_NE(reporter.traces[1].find("Number Faces 6, Number Triangle 12,"), std::string::npos) << reporter.traces[1];
    EXPECT_TRUE(reporter.errors.empty());

    // A Group is neither geometry nor repairable, so it is Refused with kCantConvert.
    EXPECT_EQ(CheckNode(*w.Find("G"), none), CheckOutcome::Refused);
    EXPECT_EQ(reporter.errors, Strings{nodeops::kCantConvert});
}
