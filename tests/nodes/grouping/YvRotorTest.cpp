// The VRML 1.0 nodes that animate by the walk's clock: Rotor, Pendulum and
// Shuttle move the model matrix, TimeTransform maps the time the following
// nodes see, and SpinGroup turns its children.
#include "nodes/grouping/YvRotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/Ymodel.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "support/WorldFrame.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvSpinGroup.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A render walk with a model matrix and a clock running from 0 to 10.
struct ClockWalk {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    YTimeStack* clock = YTimeStack::New();
    explicit ClockWalk(float time, bool running = true) {
        t.renderState = &rs;
        t.InitElements();
        clock->time = time;
        clock->running = running ? 1 : 0;
        t.RegisterElement(clock);
    }
    YMatrixStack& model() { return *static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind())); }
    float now() { return static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()))->time; }
    // Where the current model matrix puts a point.
    Point3 place(const Point3& p) { return TransformPoint(model().matrix, p); }
};

void ExpectPoint(const Point3& got, const Point3& want, const std::string& name) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << name;
    EXPECT_NEAR(got.y, want.y, 1e-4) << name;
    EXPECT_NEAR(got.z, want.z, 1e-4) << name;
}

// Records the time and where (1, 0, 0) lands each time it is visited.
class Probe : public YvNode {
public:
    using YNode::Do;
    YvFieldData* getFieldData() override { return nullptr; }
    int Do(YTraversal& t) override {
        auto* clock = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
        times.push_back(clock ? clock->time : -1);
        auto* m = static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()));
        places.push_back(m ? TransformPoint(m->matrix, Point3(1, 0, 0)) : Point3(0, 0, 0));
        return 1;
    }
    std::vector<float> times;
    std::vector<Point3> places;
};

// A Pendulum swinging from no turn to a quarter turn about z.
YvPendulum* QuarterPendulum(float speed) {
    auto* p = new YvPendulum();
    p->rotation0.setValue(0, 0, 1, 0);
    p->rotation1.setValue(0, 0, 1, kPi / 2);
    p->speed.setValue(speed);
    return p;
}

}  // namespace

// Each node at one clock reading: where (1, 0, 0) lands afterwards.
TEST(AnimatedTransforms, MoveTheModelMatrixWhileTheClockRuns) {
    struct Case {
        const char* name;
        std::function<YvNode*()> make;
        float time;
        bool running;
        Point3 want;
    };
    const Case cases[] = {
        {"Rotor quarter turn", [] { return new YvRotor(); }, 0.25f, true, {0, 1, 0}},
        {"Rotor with speed and offset",
         [] {
             auto* r = new YvRotor();
             r->speed.setValue(2);
             r->offset.setValue(kPi / 2);
             return r;
         },
         0.25f, true, {0, -1, 0}},
        {"Rotor off",
         [] {
             auto* r = new YvRotor();
             r->on.setValue(false);
             return r;
         },
         0.25f, true, {1, 0, 0}},
        {"Rotor after the window", [] { return new YvRotor(); }, 10.25f, true, {1, 0, 0}},
        {"Rotor on a stopped clock", [] { return new YvRotor(); }, 0.25f, false, {1, 0, 0}},
        {"Pendulum at the start of its phase", [] { return QuarterPendulum(0.5f); }, 2.0f, true, {1, 0, 0}},
        {"Pendulum just before the end of its phase", [] { return QuarterPendulum(0.5f); }, 1.99999f, true,
         {0, 1, 0}},
        {"Pendulum half way", [] { return QuarterPendulum(1); }, 0.5f, true,
         {std::cos(kPi / 4), std::sin(kPi / 4), 0}},
        {"Shuttle a quarter of the way",
         [] {
             auto* s = new YvShuttle();
             s->translation1.setValue(10, 0, 0);
             return s;
         },
         0.25f, true, {3.5f, 0, 0}},
        {"Shuttle off",
         [] {
             auto* s = new YvShuttle();
             s->translation1.setValue(10, 0, 0);
             s->on.setValue(false);
             return s;
         },
         0.25f, true, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        ClockWalk w(c.time, c.running);
        YvRef<YvNode> node(c.make());
        node->Traverse(&w.t);
        ExpectPoint(w.place(Point3(1, 0, 0)), c.want, c.name);
    }
}

// The matrix query ignores the clock: a Rotor answers its plain rotation.
TEST(AnimatedTransforms, MatrixQueryIgnoresTime) {
    YvRef<YvRotor> rotor(new YvRotor());
    rotor->rotation.setValue(0, 0, 1, kPi / 2);
    Matrix4 m;
    ASSERT_TRUE(rotor->getMatrix(m));
    ExpectPoint(TransformPoint(m, Point3(1, 0, 0)), Point3(0, 1, 0), "Rotor matrix");
}

// The Shuttle sends translation on every draw.
TEST(AnimatedTransforms, ShuttleSendsTranslationEachDraw) {
    WorldFrame frame(32);
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { DEF S Shuttle { translation1 10 0 0 } Cube {} }"),
              nullptr);
    auto* shuttle = static_cast<YvShuttle*>(frame.scene->findNode(YvAtom("S")));
    ASSERT_NE(shuttle, nullptr);
    frame.worldTime = 0.25;
    frame.Draw();
    EXPECT_FLOAT_EQ(shuttle->translation.x, 2.5f);
    EXPECT_FALSE(shuttle->translation.isDefault());
    frame.worldTime = 0.5;
    frame.Draw();
    EXPECT_FLOAT_EQ(shuttle->translation.x, 5.0f);
}

namespace {
// A Shuttle whose sent translation makes its group let go of it, as a route
// to a script that removes it would.
class SelfRemovingShuttle : public YvShuttle {
public:
    int OnFieldChanged(YvField* field) override {
        if (YvGroup* g = group) {
            group = nullptr;
            g->removeChild(g->findChild(this));
        }
        return YvShuttle::OnFieldChanged(field);
    }
    YvGroup* group = nullptr;
};
}  // namespace

TEST(AnimatedTransforms, ShuttleRemovedByItsOwnEventIsSafe) {
    ClockWalk w(0.25f);
    YvRef<YvGroup> root(new YvGroup());
    auto* shuttle = new SelfRemovingShuttle();
    shuttle->translation1.setValue(10, 0, 0);
    shuttle->group = root.get();
    auto* probe = new Probe();
    root->addChild(shuttle);
    root->addChild(probe);
    root->Traverse(&w.t);
    EXPECT_EQ(root->getNumChildren(), 1);
}

TEST(TimeTransform, MapsTheTime) {
    struct Case {
        const char* name;
        int32_t function;
        float k, o, t, want;
    };
    using T = YvTimeTransform;
    const Case cases[] = {
        {"TRANSFORM", T::kTransform, 2, 1, 3, 7},
        {"IDENTITY", T::kIdentity, 2, 1, 3, 3},
        {"CLAMP above", T::kClamp, 2, 1, 5, 3},
        {"CLAMP below", T::kClamp, 2, 1, -1, 1},
        {"CLAMP inside", T::kClamp, 2, 1, 1, 2},
        {"CYCLE rising", T::kCycle, 2, 1, 0.5f, 2},
        {"CYCLE falling", T::kCycle, 2, 1, 1.5f, 2},
        {"CYCLE at the end", T::kCycle, 2, 1, 2, 1},
        {"CYCLE after the end", T::kCycle, 2, 1, 7, 1},
        {"CUB as CYCLE", T::kCub, 2, 1, 0.5f, 2},
        {"WRAP", T::kWrap, 2, 1, 5, 2},
        {"MIRROR", T::kMirror, 2, 1, 0.5f, 2.5f},
        {"SIN", T::kSin, 2, 1, 1, 3},
        {"SQR", T::kSqr, 2, 1, 1, 1.5f},
        {"EASE_IN_OUT", T::kEaseInOut, 2, 1, 1, 2},
        {"unknown function", 42, 2, 1, 3, 3},
    };
    for (const Case& c : cases) {
        YvRef<T> n(new T());
        n->function.setValue(c.function);
        n->scaleFactor.setValue(c.k);
        n->translation.setValue(c.o);
        EXPECT_NEAR(n->evaluate(c.t), c.want, 1e-5) << c.name;
    }
}

// RND draws uniformly from [o, o + k] with the node's own generator, which
// restarts with its seed.
TEST(TimeTransform, RandomStaysInItsRange) {
    YvRef<YvTimeTransform> n(new YvTimeTransform());
    n->function.setValue(YvTimeTransform::kRnd);
    n->scaleFactor.setValue(2);
    n->translation.setValue(1);
    n->seedRandom(7);
    float low = 10, high = -10;
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i) {
        const float v = n->evaluate(0);
        if (i < 5) first.push_back(v);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 1.0f);
    EXPECT_LE(high, 3.0f);
    EXPECT_LT(low, 1.1f);
    EXPECT_GT(high, 2.9f);
    n->seedRandom(7);
    for (float v : first) EXPECT_FLOAT_EQ(n->evaluate(0), v);
}

// The mapped time reaches only the siblings after the node and their
// children; a Separator takes it back.
TEST(TimeTransform, ActsOnTheFollowingSiblingsOnly) {
    ClockWalk w(1.5f);
    YvRef<YvGroup> root(new YvGroup());
    auto* before = new Probe();
    auto* after = new Probe();
    auto* outside = new Probe();
    auto* inner = new YvSeparator();
    auto* map = new YvTimeTransform();
    map->scaleFactor.setValue(2);
    map->translation.setValue(1);
    inner->addChild(before);
    inner->addChild(map);
    auto* nested = new YvGroup();
    nested->addChild(after);
    inner->addChild(nested);
    root->addChild(inner);
    root->addChild(outside);
    root->Traverse(&w.t);
    ASSERT_EQ(before->times.size(), 1u);
    EXPECT_FLOAT_EQ(before->times[0], 1.5f);
    EXPECT_FLOAT_EQ(after->times[0], 4.0f);
    EXPECT_FLOAT_EQ(outside->times[0], 1.5f);
    EXPECT_FLOAT_EQ(w.now(), 1.5f);
}

// A SpinGroup turns its children by the clock; the sibling after it keeps the
// matrix it had before.
TEST(SpinGroup, TurnsItsChildrenInTheWindow) {
    struct Case {
        const char* name;
        float time;
        bool local;
        Point3 child, sibling;
    };
    // Both under a translation by (2, 0, 0).
    const Case cases[] = {
        {"quarter turn in its own frame", 0.25f, true, {2, 1, 0}, {3, 0, 0}},
        {"outside the window", 11, true, {3, 0, 0}, {3, 0, 0}},
        {"quarter turn about the world axis through its origin", 0.25f, false, {2, 1, 0}, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        ClockWalk w(c.time);
        YvRef<YvGroup> root(new YvGroup());
        auto* move = new YvTranslation();
        move->translation.setValue(2, 0, 0);
        auto* spin = new YvSpinGroup();
        spin->local.setValue(c.local);
        auto* child = new Probe();
        auto* sibling = new Probe();
        spin->addChild(child);
        root->addChild(move);
        root->addChild(spin);
        root->addChild(sibling);
        root->Traverse(&w.t);
        ASSERT_EQ(child->places.size(), 1u) << c.name;
        ExpectPoint(child->places[0], c.child, c.name);
        ExpectPoint(sibling->places[0], c.sibling, c.name);
    }
}

// A world axis that differs from the local one: under a quarter turn about x,
// the local z axis is the world -y axis.
TEST(SpinGroup, LocalAndWorldAxesDifferUnderARotation) {
    for (bool local : {true, false}) {
        ClockWalk w(0.25f);
        YvRef<YvGroup> root(new YvGroup());
        auto* turn = new YvRotation();
        turn->rotation.setValue(1, 0, 0, kPi / 2);
        auto* spin = new YvSpinGroup();
        spin->local.setValue(local);
        auto* child = new Probe();
        spin->addChild(child);
        root->addChild(turn);
        root->addChild(spin);
        root->Traverse(&w.t);
        ASSERT_EQ(child->places.size(), 1u);
        // Local: (1,0,0) -> (0,1,0) about local z -> (0,0,1) under the x turn.
        // World: (1,0,0) stays (1,0,0) under the x turn -> (0,1,0) about world z.
        ExpectPoint(child->places[0], local ? Point3(0, 0, 1) : Point3(0, 1, 0), local ? "local" : "world");
    }
}

// Unlit, at a quarter turn the Rotor carries the cube from the right of the
// centre to above it.
TEST(AnimatedTransforms, RotorMovesTheCubeOnScreen) {
    WorldFrame frame(64);
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { Material { emissiveColor 1 1 1 diffuseColor 0 0 0 } "
                              "Rotor {} Translation { translation 2 0 0 } Cube {} }"),
              nullptr);
    const std::vector<int> black{0, 0, 0};
    // 64 pixels span 8.28 units at the target: 2 units are about 15 pixels.
    frame.worldTime = 0;
    frame.Draw();
    EXPECT_NE(frame.Pixel(32 + 15, 32), black);
    EXPECT_EQ(frame.Pixel(32, 32 - 15), black);
    frame.worldTime = 0.25;
    frame.Draw();
    EXPECT_EQ(frame.Pixel(32 + 15, 32), black);
    EXPECT_NE(frame.Pixel(32, 32 - 15), black);
}
