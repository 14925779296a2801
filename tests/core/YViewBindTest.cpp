// The bind stacks of a real browser: which node is bound, which isBound events
// each node receives and what navigation does with a NavigationInfo's type.
#include <gtest/gtest.h>

#include <vector>

#include "core/BrowserFixture.h"
#include "core/WorldFixture.h"
#include "vrml/YvAtom.h"
#include "vrml/YvScene.h"
#include "core/Ymodel.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvViewpoint.h"
#include "render/RenderState.h"

namespace {


// Sends a set_bind event carrying value to node through setBindEvent. The node is tried as a Fog,
// then a NavigationInfo, then a Viewpoint; a node of any other type gets nothing. The SFBool lives
// on the stack only for the call.
void SetBind(YvNode* node, bool value) {
    YvSFBool v(value);
    if (auto* fog = dynamic_cast<YvFog*>(node)) fog->setBindEvent(&v);
    else if (auto* nav = dynamic_cast<YvNavigationInfo*>(node)) nav->setBindEvent(&v);
    else if (auto* vp = dynamic_cast<YvViewpoint*>(node)) vp->setBindEvent(&v);
}

}  // namespace

// Traced: binding a with an empty stack pushes nothing. Binding b pushes a, so the stack has 1
// entry and a's isBound goes FALSE. Unbinding b pops a back as bound with isBound TRUE, and the
// stack is empty again.
TEST(YViewBind, FogStackRebindsThePreviousNodeAndRemovesStackedOnesSilently) {
    YvRef<YView> view(new YView());
    YvRef<YvFog> a(new YvFog()), b(new YvFog()), c(new YvFog());
    for (YvFog* f : {a.get(), b.get(), c.get()}) f->setBrowser(view.get());
    SetBind(a.get(), true);
    EXPECT_EQ(view->boundFog.getValue(), a.get());
    SetBind(b.get(), true);
    EXPECT_EQ(view->boundFog.getValue(), b.get());
    EXPECT_FALSE(a->isBound.getValue());
    EXPECT_EQ(view->boundFogStack.getNum(), 1);
    SetBind(b.get(), false);
    EXPECT_EQ(view->boundFog.getValue(), a.get());
    EXPECT_TRUE(a->isBound.getValue());
    EXPECT_FALSE(b->isBound.getValue());
    EXPECT_EQ(view->boundFogStack.getNum(), 0);

    // TRUE to the bound node changes nothing; FALSE to a stacked node only
    // takes it off the stack.
    SetBind(a.get(), true);
    // A second TRUE to the node already bound does not push it onto its own stack, so the count
    // stays 0.
    EXPECT_EQ(view->boundFogStack.getNum(), 0);
    // c becomes bound and a goes onto the stack. FALSE to a then only takes a off the stack, so c
    // stays bound and the count returns to 0.
    SetBind(c.get(), true);
    SetBind(a.get(), false);
    EXPECT_EQ(view->boundFog.getValue(), c.get());
    EXPECT_EQ(view->boundFogStack.getNum(), 0);
    EXPECT_FALSE(a->isBound.getValue());
    // Unbinding the last node while the stack is empty leaves no fog bound at all.
    SetBind(c.get(), false);
    EXPECT_EQ(view->boundFog.getValue(), nullptr);
}

// Each case uses a fresh view, so one case's navigationAllowed cannot carry into the next. "NONE"
// alone gives 0, "NONE" followed by "ANY" gives 1, and a list without "NONE" gives 1. The
// NavigationInfo is bound in every case.
TEST(YViewBind, NavigationTypeNoneSwitchesNavigationOffUnlessAnyFollows) {
    struct Case {
        std::vector<const char*> types;
        uint8_t allowed;
    } const cases[] = {{{"NONE", "ANY"}, 1}, {{"NONE"}, 0}, {{"WALK"}, 1}};
    for (const Case& c : cases) {
        YvRef<YView> view(new YView());
        YvRef<YvNavigationInfo> nav(new YvNavigationInfo());
        nav->setBrowser(view.get());
        // The MFString is sized first, because its values are then written straight into the array
        // by index.
        nav->type.allocValues(int32_t(c.types.size()));
        for (size_t i = 0; i < c.types.size(); ++i) nav->type.values[i] = c.types[i];
        SetBind(nav.get(), true);
        EXPECT_EQ(view->navigationAllowed, c.allowed) << c.types[0];
        EXPECT_TRUE(nav->isBound.getValue());
    }
}

// Fog goes on only when the device lights in RGB and visibilityRange is positive. The density is
// the reciprocal of the range, so 50 gives 0.02. vertexFog is true in every case, so only rgb and
// range differ between them.
TEST(YViewBind, ABoundFogTurnsFogOnOnlyOnADeviceThatLightsInRgb) {
    struct Case {
        const char* name;
        bool rgb;
        float range;
        bool fogOn;
    } const cases[] = {
        {"RGB lighting", true, 50, true},
        {"no RGB lighting", false, 50, false},
        {"visibilityRange 0", true, 0, false},
    };
    for (const Case& c : cases) {
        YvRef<YView> view(new YView());
        // No device is started here, so the view is given its own RenderState; fogOn and
        // fogDensity are read back from it.
        view->renderState = std::make_unique<RenderState>();
        view->renderState->rgbLighting = c.rgb;
        view->renderState->vertexFog = true;
        YvRef<YvFog> fog(new YvFog());
        fog->setBrowser(view.get());
        fog->visibilityRange.setValue(c.range);
        SetBind(fog.get(), true);
        EXPECT_TRUE(fog->isBound.getValue()) << c.name;
        EXPECT_EQ(view->renderState->fogOn, c.fogOn) << c.name;
        if (c.fogOn) {
            // The density is checked only in the cases where fog is expected on.
            EXPECT_FLOAT_EQ(view->renderState->fogDensity, 1 / c.range) << c.name;
        }
    }
}

TEST(YViewBind, ChangesOfBoundNodesAskForAFrame) {
    YvRef<YView> view(new YView());
    YvRef<YvFog> fog(new YvFog());
    YvRef<YvViewpoint> vp(new YvViewpoint());
    fog->setBrowser(view.get());
    vp->setBrowser(view.get());
    SetBind(fog.get(), true);
    SetBind(vp.get(), true);
    EXPECT_TRUE(vp->isBound.getValue());
    // sceneChanged is reset before each field change so that each change is measured alone. A fog
    // colour change sets it, a Viewpoint description change does not, and a Viewpoint position
    // change does.
    view->sceneChanged = 0;
    fog->color.setValue(1, 0, 0);
    EXPECT_EQ(view->sceneChanged, 1);
    view->sceneChanged = 0;
    vp->description.setValue("somewhere");
    EXPECT_EQ(view->sceneChanged, 0);
    vp->position.setValue(1, 2, 3);
    EXPECT_EQ(view->sceneChanged, 1);
    EXPECT_FALSE(vp->registered);
}

// Events routed into the bound NavigationInfo take effect at the next time step,
// as they would from a script or a sensor of the world.
TEST(YViewBind, ChangesOfTheBoundNavigationInfoAreAppliedByTheTimeStep) {
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    // Reading this world binds its NavigationInfo, which gives headlight 1 before any event
    // arrives.
    WriteFile(b.files / "w.wrl",
                           "#VRML V2.0 utf8\nNavigationInfo { headlight TRUE speed 1 avatarSize [0.25 1.6 0.75] }\n"
                           "Shape { geometry Box {} }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    auto* nav = static_cast<YvNavigationInfo*>(b.view->boundNavigationInfo.getValue());
    ASSERT_NE(nav, nullptr);
    ASSERT_EQ(b.view->headlight, 1);
    YvSFBool off(false);
    YvSFFloat speed(4.0f);
    YvMFFloat size;
    const float values[] = {0.5f, 3.0f, 1.0f};
    size.setValues(3, values);
    // Each event is sent by its eventIn name; true means the name was found on the node.
    ASSERT_TRUE(YvNode::sendEventInByName(&off, nav, "set_headlight"));
    ASSERT_TRUE(YvNode::sendEventInByName(&speed, nav, "set_speed"));
    ASSERT_TRUE(YvNode::sendEventInByName(&size, nav, "set_avatarSize"));
    // Only the time step applies the routed values. avatarSize's first value, 0.5, becomes
    // collisionDistance, and its second, 3, becomes avatarHeight. navigationInfoChanged is 0 again
    // afterwards.
    b.view->UpdateTime();
    EXPECT_EQ(b.view->headlight, 0);
    EXPECT_FLOAT_EQ(b.view->navigationSpeed, 4.0f);
    EXPECT_FLOAT_EQ(b.view->avatarHeight, 3.0f);
    EXPECT_FLOAT_EQ(b.view->collisionDistance, 0.5f);
    EXPECT_EQ(b.view->navigationInfoChanged, 0);
}

// set_bind TRUE to the bound Viewpoint binds it again: it is told so by a new
// bindTime, and the next frame puts the camera back where it stands.
TEST(YViewBind, RebindingTheBoundViewpointPutsTheCameraBack) {
    browsertest::World w("#VRML V2.0 utf8\nDEF V Viewpoint { position 0 0 8 }\nShape { geometry Box {} }\n");
    ASSERT_TRUE(w.started && w.read);
    w.Settle();
    YView& v = *w.b.view;
    auto* vp = static_cast<YvViewpoint*>(v.GetScene()->findNode(YvAtom("V")));
    ASSERT_EQ(v.boundViewpoint.getValue(), vp);
    v.camera->eye = Point3(5, 1, 3);
    v.camera->target = Point3(5, 1, 0);
    v.camera->Changed();
    w.Frame();
    ASSERT_NEAR(v.camera->eye.x, 5, 1e-4f);
    // The clock is advanced one second and only time is updated, so the rebind's bindTime must
    // come out strictly greater than the earlier one.
    w.clock.seconds += 1;
    v.UpdateTimeOnly();
    const double bound = vp->bindTime.getValue();
    SetBind(vp, true);
    EXPECT_EQ(v.boundViewpoint.getValue(), vp);
    EXPECT_TRUE(vp->isBound.getValue());
    EXPECT_GT(vp->bindTime.getValue(), bound);
    w.Frame();
    // The frame after the rebind puts the eye back at the Viewpoint's position 0 0 8. Because the
    // node rebinds itself rather than being stacked, the stack stays empty.
    EXPECT_NEAR(v.camera->eye.x, 0, 1e-4f);
    EXPECT_NEAR(v.camera->eye.y, 0, 1e-4f);
    EXPECT_NEAR(v.camera->eye.z, 8, 1e-4f);
    EXPECT_EQ(v.boundViewpointStack.getNum(), 0);
}
