// The viewer's avatar on a browser without a device: the wrappers a node gets,
// its size, its events and gestures, the nodes a load delivers, and the
// follow camera of the third-person view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/BrowserFixture.h"
#include "core/Ymodel.h"
#include "support/CapturingReporter.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvSwitch.h"
#include "nodes/grouping/YvViewpoint.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

// A VRML 2.0 world read from text on a browser without a device.
struct AvatarWorld {
    // The host is attached before reading, and the text gets the VRML 2.0 header. After the scene
    // is set, the camera is placed at (0, 1.6, 10) looking at (0, 1.6, 0); Changed and
    // CopyCameraToDisplay then make the display camera match it.
    explicit AvatarWorld(const std::string& body) {
        browser->host = &host;
        const std::string text = "#VRML V2.0 utf8\n" + body;
        YvTextReader in(text.c_str(), true);
        world = new YvScene();
        world->setBrowser(browser.get());
        in.reader.setScene(world.get());
        world->read(in.reader);
        browser->SetScene(world.get());
        YCamera& c = *browser->camera;
        c.eye = {0, 1.6f, 10};
        c.target = {0, 1.6f, 0};
        c.up = {0, 1, 0};
        c.width = c.height = 2;
        c.Changed();
        browser->CopyCameraToDisplay();
    }
    ~AvatarWorld() {
        // Teardown runs in reverse of setup: the world first, then Term on the browser, then the
        // host link.
        world.release();
        browser->Term();
        browser->host = nullptr;
    }
    // Finds a node by its DEF name. inWorld looks only at the world's top-level children.
    YvNode* node(const char* name) { return world->findNode(YvAtom(name)); }
    bool inWorld(YvNode* n) const { return world->children.find(n) >= 0; }
    // A numeric field's value; NaN without the field.
    static double number(YvNode* n, const char* fieldName) {
        // The field is read as text and parsed with strtod. A null node or a missing field gives
        // NaN, which makes any EXPECT_EQ against a number fail.
        YvString s;
        const int32_t i = n ? n->getFieldData()->findField(fieldName) : -1;
        YvField* f = i >= 0 ? n->getField(i) : nullptr;
        if (!f) return std::nan("");
        f->get(s);
        return std::strtod(s.getString(), nullptr);
    }

    FakeHost host;
    // The clock starts at 0. Tests move it by setting clock.seconds and then calling UpdateTime.
    SetClockTo clock{0};
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world;
};

template <class T>
T* As(YvNode* node) {
    // A checked downcast that yields null for a null node or a node of another class.
    return node && node->IsA(&T::classType) ? static_cast<T*>(node) : nullptr;
}

}  // namespace

TEST(YViewAvatar, WrappersFollowTheEventInsTheAvatarLacks) {
    // What each avatar gets inserted as, and which node takes the viewer's position.
    enum Outer { kSwitchTransform, kSwitchOnly, kTransformOnly };
    struct Case {
        const char* name;
        const char* avatar;
        Outer outer;
    } const cases[] = {
        {"plain shape", "DEF A Shape { geometry Box {} }", kSwitchTransform},
        {"transform", "DEF A Transform { children Shape { geometry Box {} } }", kSwitchOnly},
        {"switch", "DEF A Switch { whichChoice 0 choice Shape { geometry Box {} } }", kTransformOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarWorld w(c.avatar);
        YvNode* avatar = w.node("A");
        // Binding inserts the outermost wrapper into the world's top level and turns on following.
        w.browser->BindAvatar(avatar);
        YvNode* bound = w.browser->boundAvatar.getValue();
        ASSERT_NE(bound, nullptr);
        EXPECT_TRUE(w.inWorld(bound));
        EXPECT_TRUE(w.browser->avatarFollowsViewer);
        // mover is the Transform that takes the viewer's position: the inserted one, or the avatar
        // itself when it is a Transform.
        Yv2Transform* mover = nullptr;
        switch (c.outer) {
        case kSwitchTransform: {
            auto* outer = As<Yv2Switch>(bound);
            ASSERT_NE(outer, nullptr);
            EXPECT_EQ(outer->whichChoice.getValue(), 0);
            mover = As<Yv2Transform>(outer->choice.get1Value(0));
            ASSERT_NE(mover, nullptr);
            EXPECT_EQ(mover->children.get1Value(0), avatar);
            break;
        }
        case kSwitchOnly: {
            auto* outer = As<Yv2Switch>(bound);
            ASSERT_NE(outer, nullptr);
            EXPECT_EQ(outer->choice.get1Value(0), avatar);
            mover = As<Yv2Transform>(avatar);
            break;
        }
        case kTransformOnly:
            mover = As<Yv2Transform>(bound);
            ASSERT_NE(mover, nullptr);
            EXPECT_EQ(mover->children.get1Value(0), avatar);
            EXPECT_EQ(w.browser->avatarSwitch.get(), avatar);
            break;
        }
        EXPECT_EQ(w.browser->avatarNode.get(), mover);
        // The viewer's eye reaches the mover at once, and with every frame step.
        EXPECT_EQ(mover->translation.y, 1.6f);
        // With the eye at (1, 2, 3) looking toward z 0, the mover takes x 1 and z 3 - 3 = 0.
        w.browser->camera->eye = {1, 2, 3};
        w.browser->camera->target = {1, 2, 0};
        w.browser->CopyCameraToDisplay();
        w.browser->MoveAvatarWithViewer();
        EXPECT_FLOAT_EQ(mover->translation.z, 0);  // 3 units ahead
        EXPECT_FLOAT_EQ(mover->translation.x, 1);

        // Unbinding takes the wrapper out of the world and stops the following.
        w.browser->BindAvatar(nullptr);
        EXPECT_EQ(w.browser->boundAvatar.getValue(), nullptr);
        EXPECT_FALSE(w.inWorld(bound));
        EXPECT_FALSE(w.browser->avatarFollowsViewer);
    }
}

TEST(YViewAvatar, SizeComesFromTheAvatarSizeFieldElseFromTheBox) {
    struct Case {
        const char* name;
        const char* world;
        float collision, height, step;
        int sizeValues;
    } const cases[] = {
        // A box from y -1.6 to 0.2, 0.8 wide and 0.6 deep: 0.55 x 1.0.
        {"box", "DEF A Group { children Transform { translation 0 -0.7 0 children Shape { geometry Box { size 0.8 1.8 0.6 } } } }",
         0.55f, 1.6f, 0.75f, 0},
        {"field",
         "PROTO Av [ exposedField MFFloat avatarSize [ 0.4 1.2 0.3 ] ] { Shape { geometry Box {} } }\n"
         "DEF A Av {}",
         0.4f, 1.2f, 0.3f, 3},
        {"box of a node that moves itself",
         "DEF A Transform { children Shape { geometry Box { size 10 10 10 } } }", 0.25f, 1.6f, 0.75f, 0},
    };
    // In the field case the three avatarSize entries become collision distance, height and step
    // size, in that order, and all three are kept. The box cases keep no size values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarWorld w(c.world);
        w.browser->BindAvatar(w.node("A"));
        // The collision distance and its default are both set from the avatar.
        EXPECT_NEAR(w.browser->collisionDistance, c.collision, 1e-5);
        EXPECT_NEAR(w.browser->collisionDistanceDefault, c.collision, 1e-5);
        EXPECT_NEAR(w.browser->avatarHeight, c.height, 1e-5);
        EXPECT_NEAR(w.browser->stepOverSize, c.step, 1e-5);
        EXPECT_EQ(w.browser->myAvatarAvatarSize.getNum(), c.sizeValues);
    }
}

TEST(YViewAvatar, EventsAndGesturesReachTheAvatar) {
    AvatarWorld w(
        "DEF A Script {\n"
        "  eventIn SFTime enterWorld eventIn SFTime leaveWorld\n"
        "  eventIn SFTime set_gesture1 eventIn SFTime set_gesture2 eventIn SFTime set_gesture4\n"
        "  eventIn SFInt32 set_gesture eventIn SFTime beginMove eventIn SFTime endCollision\n"
        "  field SFTime entered -1 field SFTime left -1 field SFTime g1 -1 field SFTime g2 -1\n"
        "  field SFInt32 g -1 field SFTime moved -1 field SFTime collided -1\n"
        "  url \"vrmlscript: function enterWorld(t) { entered = t; } function leaveWorld(t) { left = t; }\n"
        "    function beginMove(t) { moved = t; } function endCollision(t) { collided = t; }\n"
        "    function set_gesture1(t) { g1 = t; } function set_gesture2(t) { g2 = t; }\n"
        "    function set_gesture(v) { g = v; }\"\n"
        "}\n");
    // The clock is set to 7 and UpdateTime is called, so the events sent at bind time carry the
    // time 7.
    w.clock.seconds = 7;
    w.browser->UpdateTime();
    // Taken out of the world's top level, the avatar leaves its name scope.
    YvNodeRef avatar(w.node("A"));
    // Binding sends enterWorld, which stores 7 in entered.
    w.browser->BindAvatar(avatar.get());
    EXPECT_EQ(w.number(avatar.get(), "entered"), 7);
    // set_gesture3 is missing: the table ends before set_gesture4.
    EXPECT_EQ(w.browser->gestureTable.size(), 2u);

    const struct {
        int gesture;
        const char* field;
        double value;
    } gestures[] = {{1, "g2", 7}, {0, "g1", 7}, {5, "g", 5}};
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.gesture);
        YvSFInt32 value(g.gesture);
        // Gestures are sent to the browser's set_myAvatarGesture, not to the avatar.
        YvNode::sendEventInByName(&value, w.browser.get(), "set_myAvatarGesture");
        EXPECT_EQ(w.number(avatar.get(), g.field), g.value);
    }
    // Navigation and collision reach the avatar itself, not its wrappers.
    w.clock.seconds = 8;
    w.browser->UpdateTime();
    // Starting navigation sends beginMove. Colliding and then stopping sends endCollision, both at
    // time 8.
    w.browser->OnNavigationStart();
    w.browser->SetColliding(true);
    w.browser->SetColliding(false);
    EXPECT_EQ(w.number(avatar.get(), "moved"), 8);
    EXPECT_EQ(w.number(avatar.get(), "collided"), 8);

    w.clock.seconds = 9;
    w.browser->UpdateTime();
    // Unbinding sends leaveWorld at time 9.
    w.browser->BindAvatar(nullptr);
    EXPECT_EQ(w.number(avatar.get(), "left"), 9);
}

TEST(YViewAvatar, GestureChangedIsRoutedToTheBrowserWhileBound) {
    AvatarWorld w(
        "PROTO Av [ exposedField SFInt32 gesture 0 ] { Shape { geometry Box {} } }\n"
        "DEF A Av {}\n");
    // The route count is taken before binding, so the test can check that binding adds exactly one
    // route and unbinding takes it away.
    const int32_t routes = w.world->routes.getNum();
    YvNodeRef avatar(w.node("A"));
    w.browser->BindAvatar(avatar.get());
    ASSERT_EQ(w.world->routes.getNum(), routes + 1);
    YvSFInt32 three(3);
    // The avatar's gesture reaches the browser's myAvatarGesture through the added route.
    YvNode::sendEventInByName(&three, avatar.get(), "set_gesture");
    EXPECT_EQ(w.browser->myAvatarGesture.getValue(), 3);
    w.browser->BindAvatar(nullptr);
    EXPECT_EQ(w.world->routes.getNum(), routes);
    EXPECT_EQ(w.browser->avatarRoute.get(), nullptr);
}

TEST(YViewAvatar, InsetModeShowsTheAvatarStillInALayer) {
    AvatarWorld w("DEF A Shape { geometry Box {} }");
    // Third-person mode 4 wraps the avatar in a Layer instead of a plain Switch or Transform.
    w.browser->thirdPersonMode.setValue(4);
    w.browser->BindAvatar(w.node("A"));
    // The layer is not pickable and sits at x 0.7 with a height of 0.4. Its Transform, at y 0.8,
    // holds the Switch.
    auto* layer = As<YvLayer>(w.browser->boundAvatar.getValue());
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->pick.getValue());
    EXPECT_EQ(layer->clear.getValue(), 0x4100);
    EXPECT_EQ(layer->translation.x, 0.7f);
    EXPECT_EQ(layer->size.y, 0.4f);
    auto* inset = As<Yv2Transform>(layer->children.get1Value(0));
    ASSERT_NE(inset, nullptr);
    EXPECT_EQ(inset->translation.y, 0.8f);
    EXPECT_TRUE(As<Yv2Switch>(inset->children.get1Value(0)));
    // Both stay -1 in this mode, as the test expects.
    EXPECT_EQ(w.browser->avatarPositionIn, -1);
    EXPECT_EQ(w.browser->avatarOrientationIn, -1);
}

TEST(YViewAvatar, DeliveredNodesSkipInformationAndBindOnlyWhileShown) {
    AvatarWorld w(
        "DEF I WorldInfo {} DEF V Viewpoint {} DEF T Transform {}\n"
        "DEF N NavigationInfo {} DEF L DirectionalLight {}\n");
    // allocValues(0) empties the list before the named nodes are appended. The list is then sent
    // to the browser's set_myAvatarNodes.
    auto deliver = [&](std::initializer_list<const char*> names) {
        YvMFNode nodes;
        nodes.allocValues(0);
        for (const char* n : names) nodes.append(w.node(n));
        YvNode::sendEventInByName(&nodes, w.browser.get(), "set_myAvatarNodes");
    };
    // WorldInfo, NavigationInfo, a light and a Viewpoint: none of them is taken as the avatar.
    deliver({"I", "N", "L", "V"});
    EXPECT_EQ(w.browser->myAvatar.getValue(), nullptr);
    // The WorldInfo and Viewpoint are passed over and the Transform is taken, but only as
    // myAvatar. Nothing is bound yet.
    deliver({"I", "V", "T"});
    EXPECT_EQ(w.browser->myAvatar.getValue(), w.node("T"));
    EXPECT_EQ(w.browser->boundAvatar.getValue(), nullptr);

    // Shown: the avatar is bound; hidden: it goes from the world.
    EXPECT_TRUE(w.browser->SetShowMyAvatar(true));
    EXPECT_NE(w.browser->boundAvatar.getValue(), nullptr);
    EXPECT_FALSE(w.browser->SetShowMyAvatar(false));
    EXPECT_EQ(w.browser->boundAvatar.getValue(), nullptr);
    EXPECT_EQ(w.browser->myAvatar.getValue(), w.node("T"));
}

TEST(YViewAvatar, LoadMyAvatarReadsTheFileIntoMyAvatar) {
    TempDir dir;
    const std::string path = dir / "me.wrl";
    std::ofstream(path) << "#VRML V2.0 utf8\nWorldInfo {}\nDEF Me Transform { children Shape { geometry Box {} } }\n";
    {
        YvRef<YView> empty(new YView());
        // A view with no world returns -1.
        EXPECT_EQ(empty->LoadMyAvatar(path.c_str()), -1);
        empty->Term();
    }
    AvatarWorld w("Group {}");
    // With a world the load returns 1. The WorldInfo in the file is passed over, and the Transform
    // named Me becomes myAvatar.
    EXPECT_EQ(w.browser->LoadMyAvatar(path.c_str()), 1);
    YvNode* me = w.browser->myAvatar.getValue();
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->IsA(&Yv2Transform::classType));
    EXPECT_STREQ(me->getName().getString(), "Me");
}

TEST(YViewAvatar, TheDefaultAvatarUrlIsAskedForOnlyWhenTheSettingHoldsOne) {
    TempDir dir;
    const std::string good = dir / "default.wrl";
    std::ofstream(good) << "#VRML V2.0 utf8\nDEF Me Transform {}\n";
    const std::string missing = dir / "missing.wrl";
    struct Case {
        const char* name;
        std::string fallback;
        bool loaded;
    } const cases[] = {{"no default", "", false}, {"default", good, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own settings, made before the world, so the browser sees that case's
        // default URL.
        browsertest::ScopedSettings settings;
        if (!c.fallback.empty()) settings.settings.SetString("Avatar", "defaultUrl", c.fallback);
        AvatarWorld w("Group {}");
        // The path is missing, so an avatar appears only when the setting names the good fallback
        // file.
        w.browser->LoadMyAvatar(missing.c_str());
        EXPECT_EQ(w.browser->myAvatar.getValue() != nullptr, c.loaded);
    }
}

// The avatar shipped with the program is one; an avatar file that is not
// set, missing, or holds no avatar says so instead of showing nothing.
TEST(YViewAvatar, AnAvatarThatCannotBeShownSaysWhy) {
    TempDir dir;
    const std::string lightOnly = dir / "light.wrl";
    std::ofstream(lightOnly) << "#VRML V2.0 utf8\nDirectionalLight {}\n";
    const std::string missing = dir / "missing.wrl";
    struct Case {
        const char* name;
        std::string url;
        std::string warning;  // empty: the avatar is shown
        std::string loadWarning = {};  // the loader's, before it
    } const cases[] = {
        {"shipped", std::string(TOVEL_SOURCE_DIR) + "/data/avatar.wrl", ""},
        {"not set", "", "Can't show the avatar: no avatar file is set"},
        {"missing", missing, "Can't show the avatar: '" + missing + "' can't be read or holds no avatar",
         "Can't load '" + missing + "' : not found"},
        {"no avatar in it", lightOnly, "Can't show the avatar: '" + lightOnly + "' can't be read or holds no avatar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browsertest::ScopedSettings settings;
        // Captures the warnings reported while this case runs.
        testsupport::CapturingReporter reports;
        AvatarWorld w("Group {}");
        // The shipped file shows with no warnings. An unset URL gives one warning. A missing file
        // gives the loader's not-found warning and then the show warning. A file holding only a
        // light gives the show warning alone.
        w.browser->myAvatarURL.setValue(c.url.c_str());
        w.browser->SetShowMyAvatar(true);
        if (c.warning.empty()) {
            EXPECT_TRUE(reports.warnings.empty()) << reports.warnings.front();
            EXPECT_NE(w.browser->myAvatar.getValue(), nullptr);
            EXPECT_TRUE(w.browser->GetShowMyAvatar());
        } else {
            std::vector<std::string> expected{c.warning};
            // The loader's warning comes before the show warning, so it goes at the front of the
            // expected list.
            if (!c.loadWarning.empty()) expected.insert(expected.begin(), c.loadWarning);
            EXPECT_EQ(reports.warnings, expected);
            EXPECT_EQ(w.browser->myAvatar.getValue(), nullptr);
        }
    }
}

TEST(YViewAvatar, FollowCameraStandsBehindAndKeepsAQuarterOfItsMove) {
    AvatarWorld w("Group {}");
    YView& v = *w.browser;
    // With zero frame time the follow camera does not advance until a test sets a frame time.
    v.frameTimeMs = 0;
    // From the fixture's eye at (0, 1.6, 10), the default offsets give (0, 1.9, 13).
    ASSERT_TRUE(v.SetThirdPersonMode(true));
    // With the default offsets: 3 units behind, 0.3 above the viewer's eye.
    const Point3 behind = v.followTo.position;
    EXPECT_NEAR(behind.x, 0, 1e-4);
    EXPECT_NEAR(behind.y, 1.9f, 1e-4);
    EXPECT_NEAR(behind.z, 13, 1e-4);
    // Arrived, it looks at the viewer's eye, tilted down by 0.1 rad (a view
    // of 45 degrees, fitted as a frame has it).
    YCamera& c = *v.camera;
    // The half-angle of a 45-degree view is pi/8. At the target distance of 10 this gives a width
    // of 2 * 10 * 0.414, about 8.28.
    c.width = c.height = 2 * c.TargetDistance() * std::tan(3.14159265f / 8);
    c.aspect = 1;
    c.Changed();
    c.ComputeMatrices();
    // Entering the mode again starts a new move after the camera's refit.
    ASSERT_TRUE(v.SetThirdPersonMode(true));
    // One frame of 1000 ms completes the move. The frame time then goes back to zero, so later
    // calls do not advance it.
    v.frameTimeMs = 1000;
    v.UpdateFollowCamera(false);
    v.frameTimeMs = 0;
    const YCamera& follow = *v.thirdPersonCamera;
    Point3 look = follow.target - follow.eye, toViewer = v.displayCamera->eye - follow.eye;
    look.Normalize();
    toViewer.Normalize();
    // The angle between the follow camera's view and the line to the viewer's eye is 0.1 rad, and
    // the view points lower.
    EXPECT_NEAR(std::acos(std::clamp(Dot(look, toViewer), -1.0f, 1.0f)), 0.1f, 1e-3);
    EXPECT_LT(look.y, toViewer.y) << "tilted down";

    // frames of 100 ms cover a fifth of the move each.
    struct Case {
        int frames;
        float from;  // where the new move starts, as a fraction of the old one
    } const cases[] = {{1, 0.25f}, {2, 0.4f}, {3, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        v.SetThirdPersonMode(true);  // a move from where the camera stands
        // Moving followFrom to the origin makes the move along z run from 0 to 13. With a from of
        // 0.25, the next move starts at z 13 * 0.25 = 3.25.
        v.followFrom.position = {0, 0, 0};
        const YViewpointState from = v.followFrom, to = v.followTo;
        v.frameTimeMs = 100;
        for (int i = 0; i < c.frames; ++i) v.UpdateFollowCamera(false);
        v.frameTimeMs = 0;
        // A call with true and zero time restarts the move from where the camera stands.
        // followFrom becomes that point and followFraction goes back to 0.
        v.UpdateFollowCamera(true);
        YViewpointState expected;
        expected.Interpolate(from, to, c.from);
        EXPECT_NEAR(v.followFrom.position.z, expected.position.z, 1e-4);
        EXPECT_EQ(v.followFraction, 0);
    }
}
