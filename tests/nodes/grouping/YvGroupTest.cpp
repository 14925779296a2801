/*
 * Checks the VRML 1.0 Group and Separator nodes by walking them with small test nodes.
 * TestMaterial sets the material element, and Probe records what the walk shows it (material,
 * level, undo records, path frame); Probe can also set the walk's stop flag or supply a matrix.
 * VrmlWalk builds a render-state traversal whose material element reports to a
 * RecordingRenderState, so the first test can see what is applied when a separator is left. The
 * other tests cover the level limit, path frames, editing and moving children, child matrix
 * products, and the node's type and fields. Children are made with new and held by their group's
 * reference, as the counts in ChildList and MoveChild show.
 */
#include "nodes/grouping/YvGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"
#include "render/YvglElements.h"
#include "vrml/YvElement.h"

namespace {

// A VRML 1.0 property node that sets the material element to itself.
class TestMaterial : public YvNode {
public:
    using YNode::Do;
    // Each instance attaches to the one static field table shared by the class, which getFieldData
    // then returns.
    TestMaterial() { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    // Returns whatever YvSetMaterial returns; the tests rely only on this node becoming the
    // material element's node.
    int Do(YTraversal& t) override { return YvSetMaterial(t, this); }
    static YvClassFields fields;
};
YvClassFields TestMaterial::fields(nullptr);

// Records where the walk met it, and may stop the walk.
class Probe : public YvNode {
public:
    using YNode::Do;
    Probe() { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    // Returns 5 so a test can tell that the group passed its last child's result up. The undo
    // depth counts the records linked from UndoHead at the moment of the visit.
    int Do(YTraversal& t) override {
        ++visits;
        material = static_cast<YvMaterialElement*>(t.GetElement(YvMaterialElement::Kind()))->node;
        level = t.level;
        undoDepth = 0;
        for (YStackableAttribute* e = t.UndoHead(); e; e = e->next) ++undoDepth;
        if (stopWalk) t.stop = 1;
        return 5;
    }
    // Returns 6 to tell path walks apart from the other overload. -2 marks a path walk that had no
    // frame, while the field's initial -3 means no path visit happened at all.
    int Do(YPathTraversal& t) override {
        frameNode = t.pathFrame ? t.pathFrame->node : nullptr;
        frameIndex = t.pathFrame ? t.pathFrame->index : -2;
        return 6;
    }
    // Only a Probe with hasMatrix set adds to getChildMatrix; the others report no matrix.
    bool getMatrix(Matrix4& m) override {
        if (!hasMatrix) return false;
        m = matrix;
        return true;
    }
    int visits = 0;
    YvNode* material = nullptr;
    int level = -1;
    int undoDepth = -1;
    bool stopWalk = false;
    YNode* frameNode = nullptr;
    int frameIndex = -3;
    bool hasMatrix = false;
    Matrix4 matrix;
    static YvClassFields fields;
};
YvClassFields Probe::fields(nullptr);

// The render state is assigned first and the material element is registered before the default
// VRML elements are pushed and initialised, so the applied material reaches RecordingRenderState
// where the test reads it.
struct VrmlWalk {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    VrmlWalk() {
        t.renderState = &rs;
        t.RegisterElement(YvglMaterialElement::New());
        t.PushDefaultVrmlElements();
        t.InitElements();
    }
};

}  // namespace

TEST(YvSeparator, MaterialsInsideDoNotLeakAndTheOuterIsApplied) {
    VrmlWalk w;
    auto* outer = new TestMaterial();
    auto* sep = new YvSeparator();
    auto* m1 = new TestMaterial();
    auto* m2 = new TestMaterial();
    auto* inside = new Probe();
    auto* after = new Probe();
    sep->addChild(m1);
    sep->addChild(m2);
    sep->addChild(inside);
    YvGroup root;
    root.addChild(outer);
    root.addChild(sep);
    root.addChild(after);

    // The walk's result is that of the last child, 5 from after. inside sits at level 1 because
    // the separator raises the level for its children.
    EXPECT_EQ(root.Traverse(&w.t), 5);
    EXPECT_EQ(inside->material, m2);
    EXPECT_EQ(inside->level, 1);
    EXPECT_EQ(after->material, outer);
    EXPECT_EQ(after->level, 0);
    EXPECT_EQ(w.rs.vrml1Material, outer);  // re-applied when the separator was left
    // m1 pushed one element for the separator's level and m2 changed it in place;
    // the outer material changed the walk's initial element in place.
    EXPECT_EQ(inside->undoDepth, 1);
    EXPECT_EQ(w.t.UndoHead(), nullptr);
}

// The inner Group opens no scope, so m, set inside it, is still the material when after is visited
// at the separator's level 1.
TEST(YvGroup, PlainGroupLetsPropertiesReachLaterSiblings) {
    VrmlWalk w;
    auto* inner = new YvGroup();
    auto* m = new TestMaterial();
    inner->addChild(m);
    auto* after = new Probe();
    YvSeparator root;
    root.addChild(inner);
    root.addChild(after);
    root.Traverse(&w.t);
    EXPECT_EQ(after->material, m);
    EXPECT_EQ(after->level, 1);
}

// Setting level to maxLevel makes the separator refuse with -1 before visiting anything. After the
// reset, the stop flag set by first ends the walk before second; the result is first's 5 and the
// level is back to 0.
TEST(YvSeparator, RefusedAtTheLevelLimitAndStopsWithTheWalk) {
    YGeometryTraversal t;
    t.PushDefaultVrmlElements();
    YvSeparator sep;
    auto* first = new Probe();
    auto* second = new Probe();
    sep.addChild(first);
    sep.addChild(second);
    t.level = t.maxLevel;
    EXPECT_EQ(sep.Traverse(&t), -1);
    EXPECT_EQ(first->visits, 0);

    t.level = 0;
    first->stopWalk = true;
    EXPECT_EQ(sep.Traverse(&t), 5);
    EXPECT_EQ(first->visits, 1);
    EXPECT_EQ(second->visits, 0);
    EXPECT_EQ(t.level, 0);
}

// Each child sees a frame naming g and its own index; an empty group returns 1.
TEST(YvGroup, PathWalkRecordsTheChildIndex) {
    YPathTraversal t;
    YvGroup g;
    auto* a = new Probe();
    auto* b = new Probe();
    g.addChild(a);
    g.addChild(b);
    EXPECT_EQ(g.Traverse(&t), 6);
    EXPECT_EQ(a->frameNode, &g);
    EXPECT_EQ(a->frameIndex, 0);
    EXPECT_EQ(b->frameIndex, 1);
    EXPECT_EQ(t.pathFrame, nullptr);  // restored after the walk
    YvGroup empty;
    EXPECT_EQ(empty.Traverse(&t), 1);
}

TEST(YvGroup, ChildList) {
    YvGroup g;
    auto* a = new Probe();
    auto* b = new Probe();
    auto* c = new Probe();
    EXPECT_EQ(g.insertChild(0, nullptr), -1);
    EXPECT_EQ(g.removeChild(0), -1);  // empty
    // Trace: a at 0 gives [a], b at the count gives [a b], c at 0 gives [c a b], and the append at
    // -1 gives [c a b x], which the checks below read.
    EXPECT_EQ(g.insertChild(0, a), 0);
    EXPECT_EQ(g.insertChild(g.getNumChildren(), b), 1);  // at the count: appends
    EXPECT_EQ(g.insertChild(0, c), 0);
    EXPECT_EQ(g.insertChild(-1, new Probe()), 3);  // negative: appends
    EXPECT_EQ(g.getChild(0), c);
    EXPECT_EQ(g.findChild(b), 2);
    EXPECT_EQ(g.getChild(9), nullptr);
    // The group's reference is the only one, so the extra ref is what keeps a alive when index 1,
    // which is a, is removed; the removal drops only the group's reference.
    EXPECT_EQ(a->getRefCount(), 1);
    a->ref();  // keep it alive across the removal
    EXPECT_EQ(g.removeChild(1), 1);
    EXPECT_EQ(a->getRefCount(), 1);
    a->unref();
    EXPECT_EQ(g.removeAllChildren(), 0);
    EXPECT_EQ(g.getNumChildren(), 0);
}

TEST(YvGroup, MoveChild) {
    YvGroup g, other;
    Probe* p[4];
    for (Probe*& n : p) {
        n = new Probe();
        g.addChild(n);
    }
    // Within one group: the child at 0 lands at 2, references unchanged.
    EXPECT_EQ(g.moveChild(2, &g, 0), 0);
    const std::vector<YvNode*> order{p[1], p[2], p[0], p[3]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.getChild(i), order[size_t(i)]) << i;
    for (Probe* n : p) EXPECT_EQ(n->getRefCount(), 1);
    // Trace: [p1 p2 p0 p3] becomes [p2 p0 p3 p1] as p1 goes to the end; the next call moves p1
    // from index 3 back to the front.
    EXPECT_EQ(g.moveChild(99, &g, 0), 0);  // clamped: to the end
    EXPECT_EQ(g.getChild(3), p[1]);
    EXPECT_EQ(g.moveChild(-5, &g, 3), 0);  // clamped: to the front
    EXPECT_EQ(g.getChild(0), p[1]);
    // Source index 4 equals the count, so the move is refused and the list keeps its 4 children.
    EXPECT_EQ(g.moveChild(0, &g, 4), -1);
    EXPECT_EQ(g.getNumChildren(), 4);

    // From another group: inserted here, then removed there.
    EXPECT_EQ(other.moveChild(0, &g, 1), 0);
    EXPECT_EQ(other.getNumChildren(), 1);
    EXPECT_EQ(g.getNumChildren(), 3);
    EXPECT_EQ(other.getChild(0)->getRefCount(), 1);
    EXPECT_EQ(other.moveChild(7, &g, 0), 0);  // past the count: appended
    EXPECT_EQ(other.getChild(1), p[1]);
    // A negative source index and a source that is no group are both refused with -1 and move
    // nothing, as the final counts show.
    EXPECT_EQ(other.moveChild(0, &g, -1), -1);
    auto* notAGroup = new Probe();
    notAGroup->ref();
    EXPECT_EQ(other.moveChild(0, notAGroup, 0), -1);
    notAGroup->unref();
    EXPECT_EQ(other.getNumChildren(), 2);
    EXPECT_EQ(g.getNumChildren(), 2);
}

TEST(YvGroup, ChildMatrixMultipliesLaterMatricesInFront) {
    YvGroup g;
    auto* t1 = new Probe();
    t1->hasMatrix = true;
    t1->matrix.SetTranslationXYZ(1, 0, 0);
    auto* none = new Probe();
    auto* s2 = new Probe();
    s2->hasMatrix = true;
    s2->matrix.SetScale(2, 2, 2);
    g.addChild(t1);
    g.addChild(none);
    g.addChild(s2);

    Matrix4 m;
    m.SetIdentity();
    EXPECT_FALSE(g.getChildMatrix(m, 0));
    EXPECT_EQ(m.flags, 0);
    // An index past the end takes the matrix of every child; the child without one is skipped.
    ASSERT_TRUE(g.getChildMatrix(m, 9));
    // s2 x t1: a point is scaled first, then translated.
    EXPECT_FLOAT_EQ(TransformPoint(m, {1, 0, 0}).x, 3);
    // m is rebuilt rather than multiplied onto: index 1 takes t1 alone, so (1,0,0) goes to 2,
    // although m held the full product before.
    ASSERT_TRUE(g.getChildMatrix(m, 1));
    EXPECT_FLOAT_EQ(TransformPoint(m, {1, 0, 0}).x, 2);
}

TEST(YvSeparator, TypeAndFields) {
    YvSeparator s;
    EXPECT_STREQ(s.getTypeName(), "Separator");
    EXPECT_TRUE(s.hasFlag(YvNode::kStandardNode));
    EXPECT_EQ(s.renderCulling.getValue(), YvSeparator::kAuto);
    // getField finds the field by its file name and returns the member itself, not a copy.
    YvField* f = s.getField("renderCulling");
    ASSERT_EQ(f, &s.renderCulling);
    EXPECT_STREQ(s.renderCulling.getName(), "AUTO");
    YvGroup g;
    EXPECT_STREQ(g.getTypeName(), "Group");
    EXPECT_EQ(g.getNumFields(), 0);
}
