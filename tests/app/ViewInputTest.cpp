// The view's input without a window: drags by mode with collision and
// gravity, the key table's camera steps and toggles, the popup's viewpoint
// list and the world's claim on the next key.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/ViewInput.h"
#include "geometry/YDeformer.h"
#include "core/Ymodel.h"
#include "core/NavigationPanel.h"
#include "interaction/EventRecorder.h"
#include "interaction/PickWorld.h"
#include "nodes/grouping/YvViewpoint.h"
#include "nodes/grouping/Yv2Transform.h"
#include "support/CapturingReporter.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

namespace {

struct RecordingHost : ViewInputHost {
    void SetStatusText(const char* text, int level) override {
        status = text;
        statusLevel = level;
    }
    int GetStatusLevel() override { return statusLevel; }
    void Invalidate() override { ++invalidations; }
    void SetNavigationMode(int mode) override { modes.push_back(mode); }
    void OpenUrl(const std::string& url, const std::string& origin) override {
        opened.push_back(url);
        origins.push_back(origin);
    }
    std::vector<std::string> opened, origins;
    std::string status;
    int statusLevel = 0;
    int invalidations = 0;
    std::vector<int> modes;
};

// A world whose camera stands at 0 1.6 5 looking along -z.
struct InputRig {
    explicit InputRig(const std::string& world) : w(world), input(w.browser.get(), host) {
        YCamera& c = *w.browser->camera;
        c.eye = Point3(0, 1.6f, 5);
        c.target = Point3(0, 1.6f, 0);
        c.up = Point3(0, 1, 0);
        c.width = c.height = 2;
        c.changeCount = 0;
        *w.browser->displayCamera = c;
        w.browser->frameTimeMs = 100;
    }
    YCamera& camera() { return *w.browser->camera; }
    // 64 x 64 pixels from z = 10 onto a window of 8 x 8 at the origin.
    void LookAtOriginFrom10() {
        YCamera& c = camera();
        c.eye = Point3(0, 0, 10);
        c.target = Point3(0, 0, 0);
        c.up = Point3(0, 1, 0);
        c.width = c.height = 8;
        c.znear = 0.1f;
        c.zfar = 100;
        c.aspect = 1;
        c.pixelWidth = c.pixelHeight = 64;
        c.Changed();
        *w.browser->displayCamera = c;
    }
    PickWorld w;
    RecordingHost host;
    ViewInput input;
};

float AngleBetween(Point3 a, Point3 b) {
    a.Normalize();
    b.Normalize();
    return std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f));
}

}  // namespace

TEST(ViewInput, APressAndReleaseWithoutMovingChangesNothing) {
    InputRig rig("Group { }");
    rig.input.mouseMode = 1;
    rig.input.OnLButtonDown(30, 30, kMkLButton);
    EXPECT_TRUE(rig.host.timerRunning);
    EXPECT_EQ(rig.host.statusLevel, 2);
    rig.input.OnMouseMove(32, 28, kMkLButton);
    EXPECT_EQ(rig.input.TimerMove(), 0);
    rig.input.OnLButtonUp(32, 28, 0);
    EXPECT_EQ(rig.camera().changeCount, 0);
    EXPECT_FALSE(rig.host.timerRunning);
    EXPECT_EQ(rig.host.status, "");
    EXPECT_EQ(DeadZone(-5), -2);
}

// While a world loads the view's arrows are the busy arrow; its other
// cursors stay.
TEST(ViewInput, TheArrowsShowTheBusyArrowWhileAWorldLoads) {
    for (int index : {0, 2}) {
        EXPECT_EQ(ShownCursor(index, true), 1) << index;
        EXPECT_EQ(ShownCursor(index, false), index) << index;
    }
    for (int index : {3, 5, 6, 7, 8}) EXPECT_EQ(ShownCursor(index, true), index) << index;
}

TEST(ViewInput, WalkingIntoAWallStopsBeforeItAndGravityKeepsTheEyeHeight) {
    InputRig rig("Transform { translation 0 0 4 children Shape { geometry Box { size 10 10 0.2 } } }\n"
                 "Transform { translation 0 -0.1 0 children Shape { geometry Box { size 40 0.2 40 } } }");
    YView& b = *rig.w.browser;
    b.navigationSpeed = 100;
    b.gravityEnabled = 1;
    rig.input.mouseMode = 1;
    rig.input.OnLButtonDown(30, 30, kMkLButton);
    rig.input.OnMouseMove(30, 10, kMkLButton);  // drag up: forward
    ASSERT_EQ(rig.input.TimerMove(), 1);
    // The eye stops the collision distance before the wall's back at z 4.1.
    EXPECT_NEAR(rig.camera().eye.z, 4.1f + 0.25f, 1e-3f);
    EXPECT_EQ(rig.host.status, "Collision !");
    EXPECT_EQ(rig.host.statusLevel, 3);
    EXPECT_EQ(rig.host.cursor, 3);
    EXPECT_NEAR(rig.camera().eye.y, 1.6f, 1e-3f);
}

// Keys that move the camera run the drag's collision and ground steps: held
// Up in walk mode stops before the wall with "Collision !" and keeps the
// eye height; Shift (orbit in walk mode) and the rise key stop there too.
TEST(ViewInput, ArrowKeysStopAtWallsAndKeepTheEyeOnTheGround) {
    const std::string world = ReadFile(std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/wall-before-walker.wrl");
    InputRig rig(world);
    YView& b = *rig.w.browser;
    ASSERT_TRUE(b.collisionEnabled);
    b.gravityEnabled = 1;
    rig.input.navigationMode = 1;
    // Above the eye height, looking level: gravity brings the eye down.
    rig.camera().eye.y = rig.camera().target.y = 3;
    for (int i = 0; i < 40; ++i) rig.input.OnKeyDown(kVkUp, 1, 0);
    EXPECT_NEAR(rig.camera().eye.z, 2.1f + 0.25f, 1e-3f);
    EXPECT_NEAR(rig.camera().eye.y, 1.6f, 1e-3f);
    EXPECT_EQ(rig.host.status, "Collision !");
    EXPECT_EQ(rig.host.cursor, 3);
    // Backing away clears the text and the cursor.
    rig.input.OnKeyDown(kVkDown, 1, 0);
    EXPECT_GT(rig.camera().eye.z, 2.1f + 0.25f);
    EXPECT_EQ(rig.host.status, "");
    EXPECT_EQ(rig.host.cursor, 2);

    // With collision off the same keys walk through.
    b.collisionEnabled = 0;
    for (int i = 0; i < 40; ++i) rig.input.OnKeyDown(kVkUp, 1, 0);
    EXPECT_LT(rig.camera().eye.z, 0);
}

// "Collision !" is said when the viewer meets a wall, not again on every
// step against it: a text put up meanwhile (a command's result) stays while
// the viewer keeps pressing. Meeting the wall again after walking free, or a
// new drag against it, says it again.
TEST(ViewInput, CollisionIsSaidWhenAContactStartsNotOnEveryStep) {
    const std::string world = ReadFile(std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/wall-before-walker.wrl");
    InputRig rig(world);
    rig.input.navigationMode = 1;
    for (int i = 0; i < 40; ++i) rig.input.OnKeyDown(kVkUp, 1, 0);
    ASSERT_EQ(rig.host.status, "Collision !");
    rig.host.SetStatusText("Optimizing Tree done", 0);
    for (int i = 0; i < 5; ++i) rig.input.OnKeyDown(kVkUp, 1, 0);
    EXPECT_EQ(rig.host.status, "Optimizing Tree done") << "still pressing the same wall";
    EXPECT_EQ(rig.host.cursor, 3);
    rig.input.OnKeyDown(kVkDown, 1, 0);
    EXPECT_EQ(rig.host.status, "Optimizing Tree done") << "walking free takes back only its own text";
    EXPECT_EQ(rig.host.cursor, 2);
    for (int i = 0; i < 5; ++i) rig.input.OnKeyDown(kVkUp, 1, 0);
    EXPECT_EQ(rig.host.status, "Collision !") << "the wall met again";

    rig.host.SetStatusText("Optimizing Tree done", 0);
    rig.input.mouseMode = 1;
    rig.input.OnLButtonDown(30, 30, kMkLButton);
    rig.input.OnMouseMove(30, 10, kMkLButton);  // drag up: forward, into the wall
    rig.input.TimerMove();
    EXPECT_EQ(rig.host.status, "Collision !") << "a new drag against the wall";
}

// A left press that navigates stops AutoSpin; the release redraws, so the
// user's draw style replaces the degraded one at once.
TEST(ViewInput, PressStopsSpinningAndReleaseRedraws) {
    InputRig rig("Shape { geometry Box { } }");
    rig.input.mouseMode = 4;
    rig.input.OnLButtonDown(30, 30, kMkLButton);
    EXPECT_EQ(rig.host.spinStops, 1);
    const int before = rig.host.invalidations;
    rig.input.OnLButtonUp(30, 30, 0);
    EXPECT_GT(rig.host.invalidations, before);
}

// NavigationInfo "NONE": the keys that move the camera leave it where it is;
// the other keys still work.
TEST(ViewInput, NavigationNoneStopsKeyMoves) {
    InputRig rig("NavigationInfo { type \"NONE\" }");
    YView& b = *rig.w.browser;
    b.SetScene(rig.w.world.get(), true, false);  // binds the NavigationInfo
    ASSERT_EQ(b.navigationAllowed, 0);
    rig.camera().changeCount = 0;
    const Point3 eye = rig.camera().eye, target = rig.camera().target;
    for (uint32_t flags : {0u, uint32_t(kMkShift), uint32_t(kMkControl)})
        for (int key : {kVkLeft, kVkRight, kVkUp, kVkDown, kVkExecute, kVkInsert})
            EXPECT_TRUE(rig.input.OnKeyDown(key, 1, flags)) << key;
    EXPECT_EQ(rig.camera().eye, eye);
    EXPECT_EQ(rig.camera().target, target);
    EXPECT_EQ(rig.camera().changeCount, 0);
    rig.input.OnKeyDown('C', 1, 0);
    EXPECT_EQ(rig.host.status, "Collision detection is now Off");
}

TEST(ViewInput, ArrowKeysByModifierAndMode) {
    struct Case {
        const char* name;
        int mode;
        uint32_t flags;
        bool targetStays;  // orbit
        bool eyeStays;     // turn
        bool looksLeft;    // the look turns left (the camera looks along -z)
    } const cases[] = {
        {"walk, plain: move", 1, 0, false, false, false},
        {"walk, Shift: orbit", 1, kMkShift, true, false, true},
        {"examine, plain: orbit", 4, 0, true, false, true},
        {"examine, Shift: move", 4, kMkShift, false, false, false},
        {"Ctrl: turn", 4, kMkControl, false, true, true},
        {"walk, Ctrl: turn", 1, kMkControl, false, true, true},
    };
    for (const Case& c : cases) {
        InputRig rig("Group { }");
        rig.input.navigationMode = c.mode;
        const Point3 eye = rig.camera().eye, target = rig.camera().target;
        ASSERT_TRUE(rig.input.OnKeyDown(kVkLeft, 3, c.flags)) << c.name;
        EXPECT_EQ((rig.camera().target - target).Length() < 1e-4f, c.targetStays) << c.name;
        EXPECT_EQ((rig.camera().eye - eye).Length() < 1e-4f, c.eyeStays) << c.name;
        const float lookX = (rig.camera().target - rig.camera().eye).x;
        if (c.looksLeft) EXPECT_LT(lookX, -0.1f) << c.name;
        else EXPECT_NEAR(lookX, 0, 1e-4f) << c.name;
        if (c.eyeStays) {
            // A repeat count of 3 turns by 30 degrees.
            EXPECT_NEAR(AngleBetween(rig.camera().target - eye, target - eye), 3 * 0.17453292f, 1e-4f) << c.name;
        }
    }
}

TEST(ViewInput, TogglesModesAndTheWorldsClaimOnTheNextKey) {
    InputRig rig("DEF mWUserWorldInterface mWUserWorldInterface { }");
    YView& b = *rig.w.browser;
    b.collisionEnabled = 1;
    rig.input.OnKeyDown('C', 1, 0);
    EXPECT_EQ(b.collisionEnabled, 0);
    EXPECT_EQ(rig.host.status, "Collision detection is now Off");
    rig.input.OnKeyDown('G', 1, 0);
    EXPECT_EQ(rig.host.status, "Gravity is now On");
    rig.input.OnKeyDown('J', 1, 0);
    rig.input.OnKeyDown('W', 1, 0);
    EXPECT_EQ(rig.host.modes, (std::vector<int>{12, 1}));
    EXPECT_FALSE(rig.input.OnKeyDown('Q', 1, 0));

    // A world interface node with overrideKeyCode TRUE lets one key press pass
    // to the window (not handled) and resets the flag where its routes see it;
    // the next press is the view's again.
    YvNode* world = rig.w.Find("mWUserWorldInterface");
    ASSERT_NE(world, nullptr);
    YvField* f = world->getFieldData()->getField(world, "overrideKeyCode");
    ASSERT_NE(f, nullptr);
    {
        static_cast<YvSFBool*>(f)->setValue(true);
        EventRecorder rec;
        rec.watch(*f, "overrideKeyCode");
        EXPECT_FALSE(rig.input.OnKeyDown('C', 1, 0));
        EXPECT_EQ(b.collisionEnabled, 0);
        EXPECT_FALSE(static_cast<YvSFBool*>(f)->getValue());
        EXPECT_EQ(rec.take(), (std::vector<std::string>{"overrideKeyCode=FALSE"}));
        EXPECT_TRUE(rig.input.OnKeyDown('C', 1, 0));
        EXPECT_EQ(b.collisionEnabled, 1);
        EXPECT_TRUE(rec.take().empty());
    }
}

// The digit keys move the follow camera of the third-person view; Escape with
// nothing else to stop switches texturing.
TEST(ViewInput, FollowCameraKeysAndEscape) {
    InputRig rig("");
    YView& b = *rig.w.browser;
    const struct {
        int key;
        YvSFVec3f* v;
        float x, y, z;
    } cases[] = {
        {'0', &b.followOrbit, 0.2f, 0, 0},   {'9', &b.followOrbit, -0.2f, 0, 0}, {kVkSelect, &b.followOrbit, 0, 0.2f, 0},
        {'1', &b.followDolly, 0, 0, -0.2f},  {'2', &b.followDolly, 0, 0, 0.2f},  {'3', &b.followDolly, 0, -0.2f, 0},
        {'4', &b.followDolly, 0, 0.2f, 0},   {'5', &b.followPan, 0, -0.2f, 0},   {'6', &b.followPan, 0, 0.2f, 0},
        {'7', &b.followPan, -0.2f, 0, 0},    {'8', &b.followPan, 0.2f, 0, 0},
    };
    for (const auto& c : cases) {
        const float x = c.v->x, y = c.v->y, z = c.v->z;
        EXPECT_TRUE(rig.input.OnKeyDown(c.key, 1, 0)) << c.key;
        EXPECT_FLOAT_EQ(c.v->x - x, c.x) << c.key;
        EXPECT_FLOAT_EQ(c.v->y - y, c.y) << c.key;
        EXPECT_FLOAT_EQ(c.v->z - z, c.z) << c.key;
    }
    // Each of them places the follow camera anew and redraws.
    b.thirdPersonActive = 1;
    const int before = rig.host.invalidations;
    const Point3 eye = b.thirdPersonCamera->eye;
    EXPECT_TRUE(rig.input.OnKeyDown('2', 1, 0));
    EXPECT_GT(rig.host.invalidations, before);
    EXPECT_GT((b.thirdPersonCamera->eye - eye).Length(), 1e-4f);
    b.SetTexturing(1);
    ASSERT_TRUE(b.GetTexturing());
    EXPECT_TRUE(rig.input.OnKeyDown(kVkEscape, 1, 0));
    EXPECT_FALSE(b.GetTexturing());
}

// The letter keys that switch drawing options, the update-rate report, full
// screen and the statistics on the console.
TEST(ViewInput, OptionKeys) {
    InputRig rig("Shape { geometry Box { } }");
    YView& b = *rig.w.browser;
    testsupport::CapturingReporter console;
    b.SetTexturing(1);
    EXPECT_TRUE(rig.input.OnKeyDown('T', 1, 0));
    EXPECT_FALSE(b.GetTexturing());
    const int bsp = b.bspMode;
    EXPECT_TRUE(rig.input.OnKeyDown(kVkF9, 1, 0));
    EXPECT_NE(b.bspMode, bsp);
    EXPECT_EQ(rig.host.status, "BSP Mode toggled ");
    b.SetTextureFiltering(0);
    EXPECT_TRUE(rig.input.OnKeyDown('Y', 1, 0));
    EXPECT_EQ(b.textureFilter, 1);
    EXPECT_EQ(rig.host.status, "Texture filtering toggled ");
    EXPECT_TRUE(rig.input.OnKeyDown('D', 1, 0));
    EXPECT_EQ(rig.host.showUpdateRate, 1);
    EXPECT_EQ(rig.host.status, "Frame Rate display  is now On");
    EXPECT_TRUE(rig.input.OnKeyDown(kVkEqual, 1, 0));
    EXPECT_EQ(rig.host.status, "Frame Rate display  is now Off");
    for (int key : {int('F'), int(kVkNumpad6), int(kVkF5)}) EXPECT_TRUE(rig.input.OnKeyDown(key, 1, 0)) << key;
    EXPECT_EQ(rig.host.fullScreenToggles, 3);
    EXPECT_TRUE(rig.input.OnKeyDown('S', 1, 0)) << "one display device: nothing to change to";
    EXPECT_TRUE(rig.input.OnKeyDown('Z', 1, 0));
    ASSERT_EQ(console.traces.size(), 3u);
    EXPECT_EQ(console.traces[0].rfind("Total Primitives ", 0), 0u) << console.traces[0];
    EXPECT_EQ(console.traces[2].rfind("Last frame time : 0.100000 = FPS 10.000000 trispersecond ", 0), 0u)
        << console.traces[2];
}

TEST(ViewInput, PopupListsTheFirstTwentyNamedViewpoints) {
    std::string world;
    for (int i = 0; i < 25; ++i) world += "Viewpoint { description \"View " + std::to_string(i) + "\" }\n";
    world += "Viewpoint { }\nViewpoint { description \"" + std::string(60, 'x') + "\" }\n";
    PickWorld w(world);
    const auto items = PopupViewpointItems(*w.browser->GetSceneInfo());
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[0], (std::pair<int, std::string>{32920, "View 0"}));
    EXPECT_EQ(items[19].first, 32939);

    std::string few = "Viewpoint { description \"a\" }\nViewpoint { }\nViewpoint { description \"" +
                      std::string(60, 'x') + "\" }\n";
    PickWorld w2(few);
    const auto some = PopupViewpointItems(*w2.browser->GetSceneInfo());
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].second, "a");
    EXPECT_EQ(some[1].second.size(), 50u);
}

// The link is opened once, as the world's own: its origin is the world the
// anchor came from, so that the world's rules hold for the load.
TEST(ViewInput, ADoubleClickedAnchorIsOpenedOnce) {
    InputRig rig("Anchor { url \"next.wrl\" children Shape { geometry Box { size 4 4 1 } } }");
    rig.w.world->worldUrl.setValue("http://example.test/dir/w.wrl");
    rig.LookAtOriginFrom10();
    rig.input.OnLButtonDblClk(32, 32, kMkLButton);
    EXPECT_EQ(rig.host.opened, (std::vector<std::string>{"next.wrl"}));
    EXPECT_EQ(rig.host.origins, (std::vector<std::string>{"http://example.test/dir/w.wrl"}));
    EXPECT_FALSE(rig.w.browser->pendingAnchor);
    rig.input.OnLButtonDblClk(1, 1, kMkLButton);
    EXPECT_EQ(rig.host.opened.size(), 1u);
}

TEST(ViewInput, PopupCommandsGoToViewpointsAndSeek) {
    InputRig rig("Viewpoint { description \"a\" }\nViewpoint { position 3 0 9 description \"b\" }\n"
                 "Shape { geometry Box { size 4 4 1 } }");
    YView& b = *rig.w.browser;
    b.viewpointAnimationOn = 0;
    EXPECT_TRUE(rig.input.OnPopupCommand(kViewpointCommandBase + 1));
    EXPECT_EQ(b.viewpointIndex, 1);
    EXPECT_EQ(b.boundViewpoint.getValue(), b.GetSceneInfo()->viewpoints.get1Value(1));
    EXPECT_TRUE(rig.input.OnPopupCommand(kCommandPrevViewpoint));
    EXPECT_EQ(b.viewpointIndex, 0);

    // Seek: a transition to 2.5 units in front of the picked point.
    rig.LookAtOriginFrom10();
    rig.input.popupPoint = {32, 32, 0};
    ASSERT_TRUE(rig.input.OnPopupCommand(kCommandSeek));
    EXPECT_EQ(rig.host.status, "Jumping to object");
    ASSERT_TRUE(b.viewpointAnimation);
    EXPECT_NEAR(b.viewpointAnimation->to.position.z, 0.5f + 2.5f, 1e-3f);
    EXPECT_EQ(b.boundViewpoint.getValue(), nullptr);
}

// Mouse mode 13 moves the sphere deformer by the drag, scaled from pixels to
// the camera's window: in x and y, or in x and z with Shift.
TEST(ViewInput, DeformerDragMovesTheDeformer) {
    InputRig rig("Group { }");
    rig.LookAtOriginFrom10();  // 8 units over 64 pixels
    rig.input.activeDragMode = 13;
    EXPECT_EQ(rig.input.NavigateDrag(0, 8, 16), 0) << "no deformer, nothing to move";
    rig.w.browser->objectDeformer = std::make_unique<YSphereDeformer>(5.0f, 0, 0, 3.0f, 0.5f);
    YSphereDeformer& d = *rig.w.browser->objectDeformer;
    EXPECT_EQ(rig.input.NavigateDrag(0, 8, 16), 1);
    EXPECT_FLOAT_EQ(d.center.x, 6);
    EXPECT_FLOAT_EQ(d.center.y, 2);
    EXPECT_FLOAT_EQ(d.center.z, 0);
    rig.input.NavigateDrag(kMkShift, -8, 8);
    EXPECT_FLOAT_EQ(d.center.x, 5);
    EXPECT_FLOAT_EQ(d.center.y, 2);
    EXPECT_FLOAT_EQ(d.center.z, 1);
    EXPECT_EQ(rig.camera().eye.z, 10) << "the camera stays";
    EXPECT_GT(rig.host.invalidations, 0);
}

// A link of a web page on a texture under the pointer asks for the link
// cursor: the hover shows the hand (cursor 7) until the page lets it go.
TEST(ViewInput, TheLinkCursorShowsTheHand) {
    InputRig rig("Group { }");
    rig.w.browser->SetLinkCursor(3);
    rig.input.OnMouseMove(10, 10, 0);
    EXPECT_EQ(rig.host.cursor, 7);
    rig.w.browser->SetLinkCursor(0);
    rig.input.OnMouseMove(20, 20, 0);
    EXPECT_EQ(rig.host.cursor, 2);
}

// A navigation panel of the shipped pictures' sizes in a window of 640 x 480.
NavigationPanel& AddPanel(InputRig& rig) {
    NavigationPanelSizes sizes;
    sizes.panel = {256, 52};
    sizes.pad = {52, 52};
    for (POINT& b : sizes.buttons) b = {20, 14};
    rig.w.browser->navigationPanel = std::make_unique<NavigationPanel>(sizes);
    NavigationPanel& panel = *rig.w.browser->navigationPanel;
    panel.onRedraw = [] {};
    EXPECT_EQ(panel.Layout(640, 480), 0);
    return panel;
}

// The navigation panel takes the presses on it: the pad walks and turns at
// once and on every timer tick while held, a button acts when let go over it.
TEST(ViewInput, TheNavigationPanelMovesTheCamera) {
    InputRig rig("Group { }");
    NavigationPanel& panel = AddPanel(rig);
    const POINT pad = panel.GetPadCentre();
    const int left = panel.placement.left, top = panel.placement.top;

    // Up on the pad: forward along -z, again on the timer, not after release.
    rig.input.OnLButtonDown(pad.x, pad.y - 20, kMkLButton);
    EXPECT_TRUE(rig.host.timerRunning);
    EXPECT_EQ(panel.state, 1) << "the pressed picture of up";
    const float z1 = rig.camera().eye.z;
    EXPECT_LT(z1, 5.0f);
    EXPECT_EQ(rig.input.TimerMove(), 1);
    EXPECT_LT(rig.camera().eye.z, z1);
    rig.input.OnLButtonUp(pad.x, pad.y - 20, 0);
    EXPECT_FALSE(rig.host.timerRunning);
    const Point3 after = rig.camera().eye;
    EXPECT_EQ(rig.input.TimerMove(), 0);

    // Right on the pad turns without moving.
    const Point3 look = rig.camera().target - rig.camera().eye;
    rig.input.OnLButtonDown(pad.x + 20, pad.y, kMkLButton);
    rig.input.OnLButtonUp(pad.x + 20, pad.y, 0);
    EXPECT_EQ(rig.camera().eye, after);
    EXPECT_GT(AngleBetween(look, rig.camera().target - rig.camera().eye), 0.05f);

    // The button at (158, 12) raises the camera when let go over it, not
    // when the pointer left it.
    const float y0 = rig.camera().eye.y;
    rig.input.OnLButtonDown(left + 160, top + 14, kMkLButton);
    rig.input.OnLButtonUp(left + 300, top + 14, 0);
    EXPECT_EQ(rig.camera().eye.y, y0);
    rig.input.OnLButtonDown(left + 160, top + 14, kMkLButton);
    EXPECT_EQ(panel.state, 38) << "pressed";
    rig.input.OnLButtonUp(left + 160, top + 14, 0);
    EXPECT_GT(rig.camera().eye.y, y0);
    EXPECT_EQ(panel.state, 37) << "highlighted again";

    // The button at (63, 29) collapses the panel and expands it again.
    rig.input.OnLButtonDown(left + 65, top + 31, kMkLButton);
    rig.input.OnLButtonUp(left + 65, top + 31, 0);
    EXPECT_EQ(panel.collapsed, 1);
    rig.input.OnLButtonDown(left + 65, top + 31, kMkLButton);
    rig.input.OnLButtonUp(left + 65, top + 31, 0);
    EXPECT_EQ(panel.collapsed, 0);

    // Hovering highlights; leaving the panel clears it.
    rig.input.OnMouseMove(left + 190, top + 14, 0);
    EXPECT_EQ(panel.state, 39);
    rig.input.OnMouseMove(10, 10, 0);
    EXPECT_EQ(panel.hot, 0);
}

// The pad's left turns the camera left, as the Left key does (the picture
// moves right), its right the other way, the diagonals with them. A press
// turns one step; held, the pad turns 45 degrees a second on the 20 ms timer.
TEST(ViewInput, ThePanelPadTurnsTheWayTheKeysDo) {
    // The camera looks along -z: a turn to the left gives the look a negative x.
    auto lookX = [](InputRig& rig) { return (rig.camera().target - rig.camera().eye).x; };
    struct Case {
        const char* name;
        int dx, dy;  // from the pad's centre, screen axes
        int left;    // 1 turns left, -1 right
    } const cases[] = {
        {"left", -20, 0, 1}, {"right", 20, 0, -1}, {"up-left", -15, -15, 1},
        {"down-left", -15, 15, 1}, {"up-right", 15, -15, -1}, {"down-right", 15, 15, -1},
    };
    for (const Case& c : cases) {
        InputRig rig("Group { }");
        NavigationPanel& panel = AddPanel(rig);
        const POINT pad = panel.GetPadCentre();
        rig.input.OnLButtonDown(pad.x + c.dx, pad.y + c.dy, kMkLButton);
        rig.input.OnLButtonUp(pad.x + c.dx, pad.y + c.dy, 0);
        EXPECT_EQ(lookX(rig) < 0 ? 1 : -1, c.left) << c.name;
    }
    {
        InputRig rig("Group { }");
        ASSERT_TRUE(rig.input.OnKeyDown(kVkLeft, 1, 0));
        EXPECT_LT(lookX(rig), 0) << "the Left key";
    }

    // A short click (a press, seven ticks, the release) turns about 11 degrees.
    InputRig rig("Group { }");
    NavigationPanel& panel = AddPanel(rig);
    const POINT pad = panel.GetPadCentre();
    const Point3 look = rig.camera().target - rig.camera().eye;
    rig.input.OnLButtonDown(pad.x - 20, pad.y, kMkLButton);
    EXPECT_NEAR(AngleBetween(look, rig.camera().target - rig.camera().eye), 5 * 0.017453292f, 1e-4f);
    for (int tick = 0; tick < 7; ++tick) rig.input.TimerMove();
    rig.input.OnLButtonUp(pad.x - 20, pad.y, 0);
    EXPECT_NEAR(AngleBetween(look, rig.camera().target - rig.camera().eye), (5 + 7 * 0.9f) * 0.017453292f, 1e-3f);
}

// Fly mode spans two clicks: the first starts the flight, the second ends it,
// and the browser is told both (the avatar hears beginFly and endFly).
TEST(ViewInput, FlyModeTellsTheBrowserWhenAFlightStartsAndEnds) {
    InputRig rig("Group { }");
    rig.input.mouseMode = 5;
    struct Click {
        int flyClicks;
        bool flying;
    };
    for (const Click& c : {Click{1, true}, Click{0, false}}) {
        rig.input.OnLButtonDown(30, 30, kMkLButton);
        rig.input.OnLButtonUp(30, 30, 0);
        EXPECT_EQ(rig.input.flyClicks, c.flyClicks);
        EXPECT_EQ(rig.w.browser->flying != 0, c.flying) << c.flyClicks;
    }
}

// A click on a box under a TouchSensor, in walk mode (that of worlds naming
// none) as in examine mode, touches the sensor instead of moving the camera;
// routed to a TimeSensor whose file stop time (2) lies before the click, it
// starts the animation, which moves the box at the next time steps.
TEST(ViewInput, AClickTouchesTheSensorAndStartsItsAnimation) {
    const std::string world = ReadFile(std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/touch-starts-animation.wrl");
    for (int mode : {1, 4}) {
        SCOPED_TRACE(mode);
        SetClockTo clock(1000);
        InputRig rig(world);
        rig.LookAtOriginFrom10();
        YView& b = *rig.w.browser;
        auto* mover = static_cast<Yv2Transform*>(rig.w.Find("Mover"));
        ASSERT_NE(mover, nullptr);
        b.UpdateTime();
        rig.input.mouseMode = mode;
        const auto changes = rig.camera().changeCount;
        rig.input.OnLButtonDown(32, 32, kMkLButton);
        rig.input.OnLButtonUp(32, 32, 0);
        EXPECT_EQ(rig.camera().changeCount, changes);
        clock.seconds = 1001.25;  // a quarter of the 5 second cycle
        b.UpdateTime();
        EXPECT_NEAR(mover->translation.y, 1.0f, 1e-3f);
        clock.seconds = 1002.5;
        b.UpdateTime();
        EXPECT_NEAR(mover->translation.y, 2.0f, 1e-3f);
    }
}
