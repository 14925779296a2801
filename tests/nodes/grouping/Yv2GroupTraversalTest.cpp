// Groups, Transforms and MatrixTransforms in the traversals: culling by a
// given box while drawing, the model matrix their children see, the level a
// DirectionalLight child gets, the one-time reorder, picking with path entries
// and sensors, and boxes from the fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrml/YCamera.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvAnchor.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvLight.h"

namespace {

// Stands for a shape: records what the walk showed it and, like a shape, may
// test its own box against the view volume.
class Probe : public YvNode {
public:
    using YNode::Do;
    Probe() { fields.attach(this); }
    ~Probe() override { ++destroyed; }
    YvFieldData* getFieldData() override { return fields.data(); }
    int Do(YTraversal& t) override {
        ++visits;
        level = t.level;
        auto* m = static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()));
        element = m;
        if (m) matrix = m->matrix;
        if (m) inverseReadyBefore = (m->valid & YMatrixStack::kInverseValid) != 0;
        if (testBox && t.IsA(&YRenderTraversal::classType))
            boxVisible = IsBBoxVisible(static_cast<YRenderTraversal&>(t), Point3(0, 0, 0), Point3(1, 1, 1));
        if (t.pathFrame) {
            frameNode = t.pathFrame->node;
            frameIndex = t.pathFrame->index;
        }
        if (auto* e = static_cast<YvWWWAnchorElement*>(t.GetElement(YvWWWAnchorElement::Kind()))) {
            sensor = e->node;
            sensorGroup = e->group;
        }
        if (removeFrom) {
            YvMFNode self;
            self.allocValues(0);
            self.append(this);
            YvNode::sendEventInByName(&self, removeFrom, "removeChildren");
            removeFrom = nullptr;
        }
        return 7;
    }
    int visits = 0;
    int level = -1;
    YMatrixStack* element = nullptr;
    Matrix4 matrix;
    bool inverseReadyBefore = false;
    bool testBox = false;
    bool boxVisible = false;
    YNode* frameNode = nullptr;
    int frameIndex = -2;
    YvNode* sensor = nullptr;
    YvNode* sensorGroup = nullptr;
    YvNode* removeFrom = nullptr;  // removes itself from this group when visited
    static inline int destroyed = 0;
    static YvClassFields fields;
};
YvClassFields Probe::fields(nullptr);

// A render walk through a recording render state; the default camera looks
// from 0 0 2 at the origin.
struct RenderWalk {
    RecordingRenderState rs;
    YCamera camera;
    YRenderStateTraversal t;
    RenderWalk() {
        t.renderState = &rs;
        t.InitElements();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
        t.needsClip = 0;
    }
    int walk(YvNode* root) { return root->Traverse(&t); }
    YMatrixStack* rootElement() { return static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind())); }
};

template <class T>
YvRef<T> WithProbe(Probe* probe) {
    YvRef<T> g(new T());
    g->addChild(probe);
    return g;
}

}  // namespace

TEST(Yv2GroupRender, GivenBoxesCullTheChildren) {
    struct Case {
        const char* name;
        const char* type;  // Group, Transform (moved 0 0 0.5) or MatrixTransform
        Point3 size, center;
        bool cullSwitch;
        int result;  // -4 culled, 7 the probe's answer
    };
    const Case cases[] = {
        {"group box in view", "Group", {1, 1, 1}, {0, 0, 0}, true, 7},
        {"group box behind the viewer", "Group", {1, 1, 1}, {0, 0, 10}, true, -4},
        {"group box beside the view", "Group", {1, 1, 1}, {30, 0, 0}, true, -4},
        {"group box behind, culling off", "Group", {1, 1, 1}, {0, 0, 10}, false, 7},
        {"group without a box", "Group", {-1, -1, -1}, {0, 0, 10}, true, 7},
        {"group with size 0 0 0 behind", "Group", {0, 0, 0}, {0, 0, 10}, true, 7},
        {"transform box behind the viewer", "Transform", {1, 1, 1}, {0, 0, 10}, true, -4},
        {"transform box in view", "Transform", {1, 1, 1}, {0, 0, 0}, true, 7},
        {"transform with size 0 0 0 behind", "Transform", {0, 0, 0}, {0, 0, 10}, true, 7},
        {"matrix transform with size 0 0 0 behind", "MatrixTransform", {0, 0, 0}, {0, 0, 10}, true, -4},
        {"matrix transform with size 0 0 0 in view", "MatrixTransform", {0, 0, 0}, {0, 0, 0}, true, 7},
        {"matrix transform without a box", "MatrixTransform", {-1, -1, -1}, {0, 0, 10}, true, 7},
    };
    for (const Case& c : cases) {
        YvRef<Probe> probe(new Probe());
        YvRef<Yv2Group> g;
        const std::string type = c.type;
        if (type == "Group") {
            g = WithProbe<Yv2Group>(probe.get());
        } else if (type == "Transform") {
            auto t = WithProbe<Yv2Transform>(probe.get());
            t->translation.setValue(0, 0, 0.5f);
            g = t.get();
        } else {
            g = WithProbe<Yv2MatrixTransform>(probe.get()).get();
        }
        g->bboxSize.setValue(c.size.x, c.size.y, c.size.z);
        g->bboxCenter.setValue(c.center.x, c.center.y, c.center.z);
        RenderWalk w;
        w.t.cull = c.cullSwitch ? 1 : 0;
        EXPECT_EQ(w.walk(g.get()), c.result) << c.name;
        EXPECT_EQ(probe->visits, c.result == 7 ? 1 : 0) << c.name;
        EXPECT_EQ(w.t.level, 0) << c.name;
        EXPECT_EQ(w.t.UndoHead(), nullptr) << c.name;
    }
}

// The children see the Transform's matrix; an all-default Transform pushes no
// element, and the model matrix is the device's again after the walk.
TEST(Yv2GroupRender, TransformsPushTheirMatrix) {
    {
        YvRef<Probe> probe(new Probe());
        auto t = WithProbe<Yv2Transform>(probe.get());
        RenderWalk w;
        YMatrixStack* root = w.rootElement();
        w.walk(t.get());
        EXPECT_EQ(probe->element, root);
        EXPECT_EQ(probe->level, 0);
        EXPECT_TRUE(w.rs.worlds.empty());
    }
    {
        YvRef<Probe> probe(new Probe());
        auto outer = WithProbe<Yv2Transform>(nullptr);
        auto inner = WithProbe<Yv2MatrixTransform>(probe.get());
        outer->addChild(inner.get());
        outer->translation.setValue(1, 0, 0);
        inner->matrix.setValue(ScaleMatrix(Point3(2, 2, 2)));
        RenderWalk w;
        YMatrixStack* root = w.rootElement();
        w.walk(outer.get());
        const Point3 p = TransformPoint(probe->matrix, Point3(1, 1, 1));
        EXPECT_FLOAT_EQ(p.x, 3);  // scaled first, then moved
        EXPECT_FLOAT_EQ(p.y, 2);
        EXPECT_EQ(probe->level, 2);
        EXPECT_EQ(w.rootElement(), root);
        ASSERT_FALSE(w.rs.worlds.empty());
        EXPECT_EQ(w.rs.worlds.back().flags, Matrix4::kIdentity);  // restored at the end
    }
}

// Shapes under one Transform share its model-matrix element: the inverse that
// their box tests need is computed by the first one only.
TEST(Yv2GroupRender, ShapesUnderOneTransformInvertOnce) {
    YvRef<Probe> a(new Probe()), b(new Probe());
    a->testBox = b->testBox = true;
    auto t = WithProbe<Yv2Transform>(a.get());
    t->addChild(b.get());
    t->rotation.setValue(0, 1, 0, 0.3f);
    RenderWalk w;
    w.walk(t.get());
    EXPECT_EQ(a->element, b->element);
    EXPECT_FALSE(a->inverseReadyBefore);
    EXPECT_TRUE(b->inverseReadyBefore);
    EXPECT_TRUE(a->boxVisible);
    EXPECT_EQ(w.t.needsClip, 0);
}

// Under a mirroring Transform the local box test is meaningless: the given box
// does not cull, and a shape's own test asks for clipping.
TEST(Yv2GroupRender, NegativeScaleSkipsCullingAndAsksForClipping) {
    YvRef<Probe> probe(new Probe());
    probe->testBox = true;
    auto t = WithProbe<Yv2Transform>(probe.get());
    t->scale.setValue(-1, 1, 1);
    t->bboxSize.setValue(1, 1, 1);
    t->bboxCenter.setValue(0, 0, 10);  // behind the viewer
    RenderWalk w;
    EXPECT_EQ(w.walk(t.get()), 7);
    EXPECT_TRUE(probe->boxVisible);
    EXPECT_EQ(w.t.needsClip, 1);
}

// A matrix set from text is classified on the walk: a plain translation lets a
// shape's box test cull and leaves clipping off, a mirroring one still skips
// the test and asks for clipping.
TEST(Yv2GroupRender, MatrixTransformFromTextCullsByItsNumbers) {
    struct Case {
        const char* matrix;
        bool visible;
        int needsClip;
    };
    const Case cases[] = {
        {"1 0 0 0 0 1 0 0 0 0 1 0 30 0 0 1", false, 0},  // beside the view
        {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 -0.5 1", true, 0},
        {"-1 0 0 0 0 1 0 0 0 0 1 0 30 0 0 1", true, 1},
    };
    for (const Case& c : cases) {
        YvRef<Probe> probe(new Probe());
        probe->testBox = true;
        auto g = WithProbe<Yv2MatrixTransform>(probe.get());
        ASSERT_EQ(g->matrix.set(c.matrix), 1) << c.matrix;
        RenderWalk w;
        EXPECT_EQ(w.walk(g.get()), 7) << c.matrix;
        EXPECT_EQ(probe->boxVisible, c.visible) << c.matrix;
        EXPECT_EQ(w.t.needsClip, c.needsClip) << c.matrix;
    }
}

// A DirectionalLight child gives the group a level and is moved to the front
// on the first draw; without one no level is pushed.
TEST(Yv2GroupRender, DirectionalLightChildrenGetALevelAndGoFirst) {
    for (const char* type : {"Group", "Transform"}) {
        YvRef<Probe> probe(new Probe());
        YvRef<Yv2Group> g(std::string(type) == "Group" ? new Yv2Group() : new Yv2Transform());
        if (std::string(type) == "Transform") static_cast<Yv2Transform*>(g.get())->translation.setValue(1, 0, 0);
        g->addChild(probe.get());
        RenderWalk w;
        w.walk(g.get());
        EXPECT_EQ(probe->level, std::string(type) == "Group" ? 0 : 1) << type;
        EXPECT_TRUE(g->hasFlag(YvNode::kOrderPending)) << type;

        YvRef<YvNode> light(new YvDirectionalLight());
        g->children.append(light.get());  // after the probe, as a file may list it
        g->children.sendChanged();
        ASSERT_EQ(g->children.get1Value(1), light.get()) << type;
        w.walk(g.get());
        EXPECT_EQ(g->children.get1Value(0), light.get()) << type;
        EXPECT_FALSE(g->hasFlag(YvNode::kOrderPending)) << type;
        EXPECT_EQ(probe->level, 1) << type;
        EXPECT_EQ(w.t.level, 0) << type;
    }
}

// A child that routes remove during its own walk lives until its walk is over
// and is released afterwards.
TEST(Yv2GroupRender, AChildRemovedWhileVisitedLivesToTheEndOfItsVisit) {
    for (const char* type : {"Group", "Transform", "MatrixTransform"}) {
        const std::string name = type;
        YvRef<Yv2Group> g(name == "Group" ? new Yv2Group()
                          : name == "Transform" ? static_cast<Yv2Group*>(new Yv2Transform())
                                                : new Yv2MatrixTransform());
        auto* probe = new Probe();  // held by the group only
        probe->removeFrom = g.get();
        g->addChild(probe);
        auto* after = new Probe();
        g->addChild(after);
        const int destroyed = Probe::destroyed;
        RenderWalk w;
        w.walk(g.get());
        EXPECT_EQ(Probe::destroyed, destroyed + 1) << name;
        EXPECT_EQ(g->children.getNum(), 1) << name;
        EXPECT_EQ(g->children.get1Value(0), after) << name;
    }
}

TEST(Yv2GroupPick, PathEntriesBoxesAndSensors) {
    struct Case {
        const char* name;
        const char* type;
        int mode;
        Point3 boxCenter;  // size 1 1 1 unless the x is 99: no box
        int result;
        bool sensorActive;
    };
    const Case cases[] = {
        {"pointer pick through a group", "Group", 0, {99, 0, 0}, 7, true},
        {"collision pick activates no sensor", "Group", 2, {99, 0, 0}, 7, false},
        {"ray misses the group box", "Group", 0, {5, 0, 0}, -1, false},
        {"ray hits the group box", "Group", 0, {0, 0, 0}, 7, true},
        {"pointer pick through a rotated transform", "Transform", 0, {99, 0, 0}, 7, true},
        {"collision pick through a rotated transform", "Transform", 2, {99, 0, 0}, 7, false},
        // the box is local: the transform moves it off the ray
        {"ray misses the moved transform box", "Transform", 0, {0, 0, 0}, -1, false},
        {"matrix transform", "MatrixTransform", 0, {99, 0, 0}, 7, true},
        {"ray misses the matrix transform box", "MatrixTransform", 0, {5, 0, 0}, -1, false},
    };
    for (const Case& c : cases) {
        const std::string type = c.type;
        YvRef<Yv2Group> g(type == "Group"       ? new Yv2Group()
                          : type == "Transform" ? static_cast<Yv2Group*>(new Yv2Transform())
                                                : new Yv2MatrixTransform());
        if (type == "Transform") {
            auto* t = static_cast<Yv2Transform*>(g.get());
            t->rotation.setValue(0, 0, 1, 0.5f);
            t->translation.setValue(c.boxCenter.x == 99 ? 0.0f : 3.0f, 0, 0);
        }
        YvRef<YvNode> sensor(new YvTouchSensor());
        YvRef<Probe> probe(new Probe());
        g->addChild(sensor.get());
        g->addChild(probe.get());
        if (c.boxCenter.x != 99) {
            g->bboxSize.setValue(1, 1, 1);
            g->bboxCenter.setValue(c.boxCenter.x, c.boxCenter.y, c.boxCenter.z);
        }
        YRaySelectTraversal t;
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.mode = c.mode;
        t.ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -1000));
        EXPECT_EQ(g->Traverse(&t), c.result) << c.name;
        EXPECT_EQ(t.pathFrame, nullptr) << c.name;
        EXPECT_EQ(t.level, 0) << c.name;
        if (c.result == -1) {
            EXPECT_EQ(probe->visits, 0) << c.name;
            continue;
        }
        EXPECT_EQ(probe->frameNode, g.get()) << c.name;
        EXPECT_EQ(probe->frameIndex, 1) << c.name;
        EXPECT_EQ(probe->sensor, c.sensorActive ? sensor.get() : nullptr) << c.name;
        EXPECT_EQ(probe->sensorGroup, c.sensorActive ? g.get() : nullptr) << c.name;
    }
}

// An anchor names itself and, as the group holding the children, its group.
TEST(Yv2GroupPick, AnchorPushesItselfAsItsGroup) {
    {
        const int mode = 0;  // a pointer pick
        YvRef<Yv2Anchor> anchor(new Yv2Anchor());
        YvRef<Probe> probe(new Probe());
        anchor->addChild(probe.get());
        YRaySelectTraversal t;
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.mode = mode;
        t.ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -1000));
        anchor->Traverse(&t);
        ASSERT_EQ(probe->visits, 1) << mode;
        EXPECT_EQ(probe->sensor, anchor.get()) << mode;
        EXPECT_EQ(probe->sensorGroup, anchor.get()) << mode;
    }
}

TEST(Yv2GroupBBox, GivenBoxesStandForTheChildren) {
    struct Case {
        const char* name;
        const char* type;
        bool acceptGiven;
        Box3 want;
    };
    // The probe child has no box; a Transform moves by 1 0 0.
    const Case cases[] = {
        {"group, given box taken", "Group", true, Box3(Point3(-1, -1, -1), Point3(1, 1, 1))},
        {"group, children asked", "Group", false, Box3()},
        {"transform, given box moved", "Transform", true, Box3(Point3(0, -1, -1), Point3(2, 1, 1))},
        {"matrix transform, given box scaled", "MatrixTransform", true, Box3(Point3(-2, -2, -2), Point3(2, 2, 2))},
    };
    for (const Case& c : cases) {
        const std::string type = c.type;
        YvRef<Probe> probe(new Probe());
        YvRef<Yv2Group> g(type == "Group"       ? new Yv2Group()
                          : type == "Transform" ? static_cast<Yv2Group*>(new Yv2Transform())
                                                : new Yv2MatrixTransform());
        if (type == "Transform") static_cast<Yv2Transform*>(g.get())->translation.setValue(1, 0, 0);
        if (type == "MatrixTransform")
            static_cast<Yv2MatrixTransform*>(g.get())->matrix.setValue(ScaleMatrix(Point3(2, 2, 2)));
        g->addChild(probe.get());
        g->bboxSize.setValue(2, 2, 2);
        YBBoxTraversal t;
        t.InitElements();
        t.boxWord = c.acceptGiven ? 1 : 0;
        g->Traverse(&t);
        EXPECT_EQ(probe->visits, c.acceptGiven ? 0 : 1) << c.name;
        if (!c.acceptGiven) {
            EXPECT_TRUE(t.box.IsEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(t.box.min, c.want.min) << c.name;
        EXPECT_EQ(t.box.max, c.want.max) << c.name;
    }
}
