// Texture transform nodes: how the two static nodes map texture coordinates,
// and the ids under which every node's matrix reaches the render state.
#include "nodes/grouping/YvTextureTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "core/Ymodel.h"
#include "nodes/grouping/Yv2Group.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

namespace {

struct Mapping {
    float s, t, toS, toT;
};

void ExpectMaps(const Matrix4& m, const Mapping& p, const std::string& name) {
    const Point3 got = TransformPoint(m, Point3(p.s, p.t, 0));
    EXPECT_NEAR(got.x, p.toS, 1e-4) << name << " (" << p.s << ", " << p.t << ")";
    EXPECT_NEAR(got.y, p.toT, 1e-4) << name << " (" << p.s << ", " << p.t << ")";
}

// A render walk with a texture-matrix element and a running clock.
struct TextureWalk {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    YTimeStack* clock = YTimeStack::New();
    explicit TextureWalk(float time) {
        t.renderState = &rs;
        t.InitElements();
        clock->time = time;
        clock->start = 0;
        clock->end = 10;
        clock->running = 1;
        t.RegisterElement(clock);
    }
    YTextureMatrixStack& element() {
        return *static_cast<YTextureMatrixStack*>(t.GetElement(YTextureMatrixStack::Kind()));
    }
};

}  // namespace

TEST(TextureTransforms, StaticNodesMapCoordinates) {
    struct Case {
        const char* name;
        bool vrml2;
        std::function<void(YvNode&)> set;
        Mapping points[2];
    };
    auto v2 = [](YvNode& n) -> Yv2TextureTransform& { return static_cast<Yv2TextureTransform&>(n); };
    auto v1 = [](YvNode& n) -> YvTexture2Transform& { return static_cast<YvTexture2Transform&>(n); };
    const Case cases[] = {
        {"TextureTransform defaults", true, [](YvNode&) {}, {{0.3f, 0.7f, 0.3f, 0.7f}, {1, 1, 1, 1}}},
        {"TextureTransform scale", true, [&](YvNode& n) { v2(n).scale.setValue(2, 2); },
         {{0.5f, 0.5f, 1, 1}, {0, 0, 0, 0}}},
        {"TextureTransform scale about a centre", true,
         [&](YvNode& n) {
             v2(n).scale.setValue(2, 2);
             v2(n).center.setValue(0.5f, 0.5f);
         },
         {{0.5f, 0.5f, 1.5f, 1.5f}, {0, 0, 0.5f, 0.5f}}},
        {"TextureTransform rotation", true, [&](YvNode& n) { v2(n).rotation.setValue(1.5708f); },
         {{1, 0, 0, 1}, {0, 1, -1, 0}}},
        {"TextureTransform translation then rotation", true,
         [&](YvNode& n) {
             v2(n).translation.setValue(0.5f, 0);
             v2(n).rotation.setValue(1.5708f);
         },
         {{0, 0, 0, 0.5f}, {0.5f, 0, 0, 1}}},
        {"Texture2Transform scale about a centre", false,
         [&](YvNode& n) {
             v1(n).scaleFactor.setValue(2, 2);
             v1(n).center.setValue(0.5f, 0.5f);
         },
         {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1.5f, 1.5f}}},
        {"Texture2Transform rotation then translation", false,
         [&](YvNode& n) {
             v1(n).translation.setValue(0.5f, 0);
             v1(n).rotation.setValue(1.5708f);
         },
         {{0, 0, 0.5f, 0}, {1, 0, 0.5f, 1}}},
    };
    for (const Case& c : cases) {
        YvRef<YvNode> node(c.vrml2 ? static_cast<YvNode*>(new Yv2TextureTransform()) : new YvTexture2Transform());
        c.set(*node);
        Matrix4 m;
        if (c.vrml2) v2(*node).computeMatrix(m);
        else v1(*node).computeMatrix(m);
        for (const Mapping& p : c.points) ExpectMaps(m, p, c.name);
    }
}

// A field equal to its default regains the default bit, and the matrix then
// skips that component; others keep theirs cleared.
TEST(TextureTransforms, TextureTransformMarksDefaultFields) {
    YvRef<Yv2TextureTransform> n(new Yv2TextureTransform());
    n->scale.setValue(1, 1);
    n->rotation.setValue(0);
    n->center.setValue(0.5f, 0);
    EXPECT_EQ(n->markDefaultFields(0), 0);
    EXPECT_TRUE(n->scale.isDefault());
    EXPECT_TRUE(n->rotation.isDefault());
    EXPECT_FALSE(n->center.isDefault());
    EXPECT_TRUE(n->translation.isDefault());
}

// The appearance's apply replaces the texture matrix under the node's id: a
// fresh non-zero id after a change only.
TEST(TextureTransforms, TextureTransformTakesAFreshIdAfterAChangeOnly) {
    TextureWalk w(0);
    YvRef<Yv2TextureTransform> n(new Yv2TextureTransform());
    n->scale.setValue(2, 2);
    EXPECT_EQ(n->apply(w.t), 1);
    const int first = w.rs.textureMatrixId;
    EXPECT_NE(first, 0);
    EXPECT_FLOAT_EQ(w.rs.textureMatrix.m[0], 2);
    EXPECT_EQ(n->apply(w.t), 1);
    EXPECT_EQ(w.rs.textureMatrixId, first);
    n->scale.setValue(3, 3);
    n->apply(w.t);
    EXPECT_NE(w.rs.textureMatrixId, first);
    EXPECT_NE(w.rs.textureMatrixId, 0);
    EXPECT_FLOAT_EQ(w.rs.textureMatrix.m[0], 3);

    // A traversal of its own multiplies into the element and keeps its id.
    TextureWalk v(0);
    v.element().id = 42;
    EXPECT_EQ(n->Traverse(&v.t), 1);
    EXPECT_EQ(v.element().id, 42);
    EXPECT_FLOAT_EQ(v.element().matrix.m[0], 3);
}

TEST(TextureTransforms, Texture2TransformGivesTheElementItsId) {
    TextureWalk w(0);
    YvRef<YvTexture2Transform> n(new YvTexture2Transform());
    n->scaleFactor.setValue(2, 2);
    w.t.Push(nullptr);  // a level of its own: the element is copied
    EXPECT_EQ(n->Traverse(&w.t), 1);
    const int first = w.element().id;
    EXPECT_NE(first, 0);
    EXPECT_EQ(w.rs.textureMatrixId, first);
    EXPECT_FLOAT_EQ(w.rs.textureMatrix.m[0], 2);
    w.t.Pop(nullptr);
    EXPECT_EQ(w.rs.textureMatrixId, 0);

    n->Traverse(&w.t);
    EXPECT_EQ(w.element().id, first);  // unchanged: the same id
    n->rotation.setValue(0.5f);
    n->Traverse(&w.t);
    EXPECT_NE(w.element().id, first);
    EXPECT_NE(w.element().id, 0);
}

// The animated nodes act only while on and inside the clock's window; every new
// value of their matrix comes with a fresh id, so the shells see it.
TEST(TextureTransforms, RotorTurnsWithTimeUnderFreshIds) {
    struct Case {
        const char* name;
        float time;
        bool on;
        bool running;
        bool turns;
    };
    const Case cases[] = {
        {"a quarter turn", 0.25f, true, true, true},
        {"off", 0.25f, false, true, false},
        {"outside the window", 20.0f, true, true, false},
        {"clock stopped", 0.25f, true, false, false},
    };
    for (const Case& c : cases) {
        TextureWalk w(c.time);
        w.clock->running = c.running ? 1 : 0;
        YvRef<YvTextureRotor> rotor(new YvTextureRotor());
        rotor->on.setValue(c.on);
        rotor->Traverse(&w.t);
        ExpectMaps(w.element().matrix, c.turns ? Mapping{1, 0, 0, 1} : Mapping{1, 0, 1, 0}, c.name);
        EXPECT_EQ(w.element().id != 0, c.turns) << c.name;
        EXPECT_EQ(w.rs.textureMatrixId, w.element().id) << c.name;
    }

    TextureWalk w(0.25f);
    YvRef<YvTextureRotor> rotor(new YvTextureRotor());
    w.t.Push(nullptr);
    rotor->Traverse(&w.t);
    const int first = w.element().id;
    w.t.Pop(nullptr);
    w.t.Push(nullptr);
    rotor->Traverse(&w.t);
    EXPECT_EQ(w.element().id, first);  // same time, same matrix
    w.t.Pop(nullptr);
    w.clock->time = 0.5f;
    w.t.Push(nullptr);
    rotor->Traverse(&w.t);
    EXPECT_NE(w.element().id, first);
    ExpectMaps(w.element().matrix, {1, 0, -1, 0}, "half a turn");
    w.t.Pop(nullptr);
}

// Long running times lose no precision in the phase: the angle is reduced to
// one turn in double before it becomes a float (in float its last bit alone
// would be worth a few hundredths of a radian).
TEST(TextureTransforms, RotorPhaseIsReducedBeforeItBecomesAFloat) {
    TextureWalk w(0);
    w.clock->end = 1e7f;
    w.clock->time = 1048576.25f;
    YvRef<YvTextureRotor> rotor(new YvTextureRotor());
    rotor->rotation.setValue(0, 0, 1, 0.7f);
    rotor->Traverse(&w.t);
    const double angle = std::fmod(double(w.clock->time) * double(0.7f), 2 * std::numbers::pi);
    ExpectMaps(w.element().matrix, {1, 0, float(std::cos(angle)), float(std::sin(angle))}, "after a million seconds");
}

TEST(TextureTransforms, ShuttleSlidesBetweenItsEnds) {
    TextureWalk w(3.0f);
    YvRef<YvTextureShuttle> shuttle(new YvTextureShuttle());
    shuttle->speed.setValue(0.5f);
    shuttle->translation0.setValue(0, 0, 0);
    shuttle->translation1.setValue(1, 2, 0);
    shuttle->Traverse(&w.t);
    EXPECT_FLOAT_EQ(shuttle->translation.x, 0.5f);
    EXPECT_FLOAT_EQ(shuttle->translation.y, 1.0f);
    EXPECT_FALSE(shuttle->translation.isDefault());
    ExpectMaps(w.element().matrix, {0, 0, 0.5f, 1}, "midpoint");
    EXPECT_NE(w.element().id, 0);
    EXPECT_EQ(w.rs.textureMatrixId, w.element().id);

    shuttle->on.setValue(false);
    TextureWalk off(3.0f);
    shuttle->Traverse(&off.t);
    EXPECT_EQ(off.element().id, 0);
    EXPECT_TRUE(off.rs.textureMatrices.empty());
}

// Field changes of the static texture transforms and of groups ask the browser
// for another frame.
TEST(TextureTransforms, FieldChangesMarkTheBrowserForRedraw) {
    YView browser;
    YvRef<Yv2TextureTransform> v2(new Yv2TextureTransform());
    YvRef<YvTexture2Transform> v1(new YvTexture2Transform());
    YvRef<Yv2Group> group(new Yv2Group());
    v2->setBrowser(&browser);
    v1->setBrowser(&browser);
    group->setBrowser(&browser);
    browser.sceneChanged = 0;
    v2->rotation.setValue(1);
    EXPECT_TRUE(browser.sceneChanged);
    browser.sceneChanged = 0;
    v1->scaleFactor.setValue(2, 2);
    EXPECT_TRUE(browser.sceneChanged);
    EXPECT_TRUE(v1->changed);
    browser.sceneChanged = 0;
    group->bboxSize.setValue(1, 1, 1);
    EXPECT_TRUE(browser.sceneChanged);
}
