// Viewpoint states, timed transitions, placement on viewpoint nodes, the view
// reset and the moves along the viewpoint list, on browsers without a device
// and with the wall clock set by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nodes/grouping/YViewpointState.h"
#include "core/Ymodel.h"
#include "interaction/PickWorld.h"
#include "support/TestClock.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// Float pi for the expected turns: kPi is a half turn, kPi / 2 a quarter turn, kPi / 8 half of a
// 45 degree field of view.
constexpr float kPi = 3.14159265f;

// Checks each coordinate on its own against the same tolerance and tags every failure with what; a
// tolerance of 0 asks for an exact match.
void ExpectPoint(const Point3& p, const Point3& want, float tolerance, const std::string& what) {
    EXPECT_NEAR(p.x, want.x, tolerance) << what;
    EXPECT_NEAR(p.y, want.y, tolerance) << what;
    EXPECT_NEAR(p.z, want.z, tolerance) << what;
}

// Wraps value in an SFBool and hands it to setBindEvent, as a set_bind event would arrive; the
// cast is unchecked, so callers pass only viewpoint nodes.
void SetBind(YvNode* node, bool value) {
    YvSFBool v(value);
    static_cast<YvViewpoint*>(node)->setBindEvent(&v);
}

}  // namespace

// Each case gives a camera frame and the axis-angle rotation it should turn into: looking from z
// 10 to the origin is the default view along -z, so no turn; looking along +z is a half turn about
// y; looking down with up -z is a quarter turn about -x.
TEST(YViewpointState, CameraFrameOrientations) {
    struct Case {
        const char* name;
        Point3 eye, target, up;
        Point3 axis;
        float angle;
    } const cases[] = {
        {"towards the origin", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0},
        {"towards +z", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, kPi},
        {"down with up -z", {0, 0, 0}, {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}, kPi / 2},
    };
    for (const Case& c : cases) {
        Point3 axis;
        float angle = 0;
        CameraFrameToOrientation(c.eye, c.target, c.up, axis, angle);
        EXPECT_NEAR(angle, c.angle, 1e-5f) << c.name;
        // A zero turn has no defined axis, so the axis is checked only where the angle is not 0.
        if (c.angle != 0) ExpectPoint(axis, c.axis, 1e-5f, c.name);
    }
}

// The camera looks from z 3 to z -4, so its target distance is 7, and its 4 by 2 window has ratio
// 2; ApplyToCamera must keep both while taking position, orientation and field of view from the
// state.
TEST(YViewpointState, ApplyToCameraKeepsDistanceAndWindowRatioAndInterpolatesItsEnds) {
    YCamera camera;
    camera.eye = Point3(1, 2, 3);
    camera.target = Point3(1, 2, -4);  // distance 7
    camera.up = Point3(0, 1, 0);
    camera.width = 4;
    camera.height = 2;
    YViewpointState a, b;
    // a keeps the camera's original frame as the start of the interpolation below.
    a.SetFromCamera(camera);
    b.position = Point3(5, 0, 0);
    b.orientation.SetAxisAngle(0, 1, 0, kPi / 2);
    b.fieldOfView = 1.0f;
    b.ApplyToCamera(camera);
    EXPECT_NEAR(camera.TargetDistance(), 7, 1e-4f);
    EXPECT_NEAR(camera.width / camera.height, 2, 1e-5f);
    // A field of view of 1 radian at distance 7 gives a window 2 x 7 x tan(0.5) high.
    EXPECT_NEAR(camera.height, 14 * std::tan(0.5f), 1e-4f);
    // Turned a quarter about y, the default view along -z looks along -x.
    ExpectPoint(camera.target - camera.eye, Point3(-7, 0, 0), 1e-4f, "direction");

    YViewpointState s;
    // At t 0 and t 1 Interpolate must reproduce each end exactly.
    s.Interpolate(a, b, 0);
    ExpectPoint(s.position, a.position, 1e-6f, "t 0");
    s.Interpolate(a, b, 1);
    ExpectPoint(s.position, b.position, 1e-6f, "t 1");
    // q and -q are the same rotation, so only the size of the dot product is compared.
    EXPECT_NEAR(std::fabs(s.orientation.Dot(b.orientation)), 1, 1e-6);
    EXPECT_NEAR(s.fieldOfView, 1.0f, 1e-6f);

    // A null matrix changes only position and field of view.
    YvRef<YvViewpoint> vp(new YvViewpoint());
    vp->position.setValue(0, 0, 3);
    vp->orientation.setValue(0, 1, 0, 1);
    YViewpointState kept = b;
    // SetFromNode returns 1 for a viewpoint; the node's turn about y by 1 radian differs from b's
    // quarter turn, so an unchanged y shows the node's orientation was not taken.
    ASSERT_EQ(kept.SetFromNode(vp.get(), nullptr), 1);
    EXPECT_EQ(kept.orientation.y, b.orientation.y);
    ExpectPoint(kept.position, Point3(0, 0, 3), 0, "position");
}

// The flight starts one frame before the clock: a 50 ms frame puts it at 99.95, while a 3000 ms
// frame puts it only a second back at 99.0; in both cases it ends 1.2 s after the clock, at 101.2.
TEST(YViewViewpoint, TransitionStartsOneFrameBackAndRunsToTheViewpoint) {
    PickWorld w("DEF A Viewpoint { position 0 0 10 description \"A\" }\n"
                "DEF B Viewpoint { position 5 0 10 description \"B\" }\n"
                "Shape { geometry Box { size 2 2 2 } }");
    YView& v = *w.browser;
    SetClockTo clock(100);
    struct Case {
        uint32_t frameMs;
        double back;
    } const cases[] = {{50, 0.05}, {3000, 1.0}};
    for (const Case& c : cases) {
        v.frameTimeMs = c.frameMs;
        // StartViewpointAnimation returns 1 when it sets up a flight.
        ASSERT_EQ(v.StartViewpointAnimation(w.Find("B"), nullptr), 1);
        ASSERT_TRUE(v.viewpointAnimation);
        EXPECT_NEAR(v.viewpointAnimation->startTime, 100 - c.back, 1e-9) << c.frameMs;
        EXPECT_NEAR(v.viewpointAnimation->endTime, 101.2, 1e-9) << c.frameMs;
    }
    // Halfway, then past the end: the camera arrives and the viewpoint is bound.
    v.frameTimeMs = 0;
    // With frameTimeMs 0 the flight starts at the clock time itself, so 100.6 below is exactly
    // halfway to 101.2; A's eye is taken as the start.
    v.GoToViewpoint("A", false);
    const Point3 start = v.camera->eye;
    YvNodePath path;
    ASSERT_TRUE(v.FindNodePath(w.Find("B"), path));
    // The list index is set by hand to B's entry, as StartViewpointAnimationOnPath gets only the
    // node and its path.
    v.viewpointIndex = 1;
    v.StartViewpointAnimationOnPath(w.Find("B"), path);
    // While the flight runs no viewpoint is bound.
    EXPECT_EQ(v.boundViewpoint.getValue(), nullptr);
    clock.seconds = 100.6;
    // A return of 1 means the flight is still running, and at half time the eye is halfway along x
    // between the start and B's 5.
    EXPECT_EQ(v.AnimateViewpoint(), 1);
    EXPECT_NEAR(v.camera->eye.x, (start.x + 5) / 2, 1e-3f);
    // A moving viewpoint is followed.
    static_cast<YvViewpoint*>(w.Find("B"))->position.setValue(6, 0, 10);
    clock.seconds = 101.3;
    // At 101.3 the end time has passed, so the call returns 2, drops the animation and binds B,
    // and the eye lands on B's current x of 6, not the 5 it had at the start.
    EXPECT_EQ(v.AnimateViewpoint(), 2);
    EXPECT_FALSE(v.viewpointAnimation);
    EXPECT_EQ(v.boundViewpoint.getValue(), w.Find("B"));
    ExpectPoint(v.camera->eye, Point3(6, 0, 10), 1e-4f, "arrived");
    EXPECT_TRUE(static_cast<YvViewpoint*>(w.Find("B"))->isBound.getValue());
}

// SetViewpoint returns 0 for a viewpoint node and -1 for any other node; the camera ends 10 units
// from its target.
TEST(YViewViewpoint, PlacementFromTheSceneBox) {
    // A box spanning 0..10, a Viewpoint outside it 45 degrees wide.
    PickWorld w("DEF V Viewpoint { position 5 5 30 }\n"
                "Transform { translation 5 5 5 children Shape { geometry Box { size 10 10 10 } } }");
    YView& v = *w.browser;
    v.UpdateSceneBox();
    ASSERT_EQ(v.SetViewpoint(w.Find("V"), nullptr, false), 0);
    EXPECT_NEAR(v.camera->TargetDistance(), 10, 1e-4f);
    // The default 45 degree field at distance 10 gives a window 2 x 10 x tan(pi / 8) high, and
    // square.
    EXPECT_NEAR(v.camera->height, 20 * std::tan(kPi / 8), 1e-3f);
    EXPECT_NEAR(v.camera->width, v.camera->height, 1e-5f);
    EXPECT_EQ(v.boundViewpoint.getValue(), w.Find("V"));

    // Seen from 20 units off the centre: far 20 + 0.7 x diagonal, near 0.001.
    v.noVisibilityLimit = 1;
    // The eye at z 25 is 20 units from the box centre at z 5; the cube's diagonal is sqrt(300),
    // about 17.32, so far is about 20 + 12.12 = 32.12.
    v.displayCamera->eye = Point3(5, 5, 25);
    v.UpdateZRange();
    EXPECT_NEAR(v.displayCamera->zfar, 20 + 0.7f * std::sqrt(300.0f), 1e-3f);
    EXPECT_NEAR(v.displayCamera->znear, 0.001f, 1e-7f);

    // A visibility limit fixes the far plane instead.
    v.visibilityLimit = 100;
    // With a visibility limit set, SetViewpoint writes it as the camera's far plane, and
    // UpdateZRange leaves the display camera's far plane where it was.
    v.noVisibilityLimit = 0;
    v.SetViewpoint(w.Find("V"), nullptr, false);
    EXPECT_NEAR(v.camera->zfar, 100, 1e-4f);
    const float far = v.displayCamera->zfar;
    v.UpdateZRange();
    EXPECT_EQ(v.displayCamera->zfar, far);
    // A node that is no viewpoint leaves the camera alone.
    EXPECT_EQ(v.SetViewpoint(v.GetScene(), nullptr, false), -1);
}

// A Script inside a Transform that holds that Transform in a field adds
// nothing to the world's box: the box is the one of the same shapes with a
// TouchSensor in the Script's place.
TEST(YViewViewpoint, ScriptHeldNodesCountOnceInTheSceneBox) {
    // Both boxes are 1 wide, one under T at x 4 and one at x -4, so the world spans -4.5 to 4.5;
    // following the Script's field back into T would put T's box under its own translation a
    // second time, at x 8, and stretch max to 8.5.
    const std::string box = "Shape { geometry Box { size 1 1 1 } }";
    const std::string rest = "Transform { translation -4 0 0 children " + box + " }";
    // The TouchSensor world is the reference: the same shapes with nothing that refers back to T.
    for (const char* holder : {"DEF S Script { field SFNode me USE T }", "TouchSensor { }"}) {
        PickWorld w("DEF T Transform { translation 4 0 0 children [ " + box + " " + holder + " ] }\n" + rest);
        YView& v = *w.browser;
        v.UpdateSceneBox();
        ExpectPoint(v.sceneBox.min, Point3(-4.5f, -0.5f, -0.5f), 1e-5f, holder);
        ExpectPoint(v.sceneBox.max, Point3(4.5f, 0.5f, 0.5f), 1e-5f, holder);
    }
}

// ResetView flies for 0.2 s, so from clock 10 with no frame to step back it ends at 10.2; it
// leaves the list, so the index becomes -1.
TEST(YViewViewpoint, ResetViewMovesInAFifthOfASecondToSeeTheWholeWorld) {
    PickWorld w("Viewpoint { position 3 0 3 }\nShape { geometry Box { size 4 4 4 } }");
    YView& v = *w.browser;
    SetClockTo clock(10);
    v.frameTimeMs = 0;
    v.ResetView();
    ASSERT_TRUE(v.viewpointAnimation);
    EXPECT_NEAR(v.viewpointAnimation->endTime, 10.2, 1e-9);
    EXPECT_EQ(v.viewpointIndex, -1);
    clock.seconds = 10.25;
    // At 10.25 the flight is over: the eye sits on the z axis 6 units out, looking along -z, with
    // tan of half the field of view equal to 0.5, and no viewpoint is bound even though the world
    // has one.
    EXPECT_EQ(v.AnimateViewpoint(), 2);
    ExpectPoint(v.camera->eye, Point3(0, 0, 6), 1e-3f, "eye");
    ExpectPoint(v.camera->target - v.camera->eye, Point3(0, 0, -v.camera->TargetDistance()), 1e-3f, "along -z");
    EXPECT_NEAR(v.camera->GetFieldOfView(), 2 * std::atan(0.5f), 1e-4f);
    EXPECT_EQ(v.boundViewpoint.getValue(), nullptr);
}

// SetScene either binds the world's first listed viewpoint and places the camera on it, or,
// without a viewpoint, flies to the whole-world view as ResetView does.
TEST(YViewViewpoint, LoadingAWorldMovesToItOrPlacesItsFirstViewpoint) {
    struct Case {
        const char* world;
        bool hasViewpoint;
    };
    const Case cases[] = {
        {"Shape { geometry Box { size 4 4 4 } }", false},
        {"Viewpoint { position 3 0 3 }\nShape { geometry Box { size 4 4 4 } }", true},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world);
        YView& v = *w.browser;
        SetClockTo clock(20);
        v.frameTimeMs = 50;
        const Point3 before = v.displayCamera->eye;
        v.SetScene(w.world.get(), true, true);
        // The expected bound node is the first entry of the viewpoint list, or null when the world
        // has none.
        YvNode* first = c.hasViewpoint ? v.GetSceneInfo()->viewpoints.get1Value(0) : nullptr;
        EXPECT_EQ(v.boundViewpoint.getValue(), first) << c.world;
        if (c.hasViewpoint) {
            // The first viewpoint is placed at once and stays: no transition
            // toward the whole world carries the camera away from it.
            EXPECT_FALSE(v.viewpointAnimation) << c.world;
            ExpectPoint(v.camera->eye, Point3(3, 0, 3), 1e-4f, c.world);
            clock.seconds = 20.1;
            // AnimateViewpoint returns 0 when no flight is running, and the camera stays put.
            EXPECT_EQ(v.AnimateViewpoint(), 0) << c.world;
            ExpectPoint(v.camera->eye, Point3(3, 0, 3), 1e-4f, c.world);
            continue;
        }
        // The view of the whole world is reached through a fifth of a second.
        ASSERT_TRUE(v.viewpointAnimation) << c.world;
        // The 50 ms frame puts the start at 20 - 0.05, and the 0.2 s flight ends at 20.2; at start
        // time the eye has not yet left where it was before loading.
        EXPECT_NEAR(v.viewpointAnimation->startTime, 19.95, 1e-9) << c.world;
        EXPECT_NEAR(v.viewpointAnimation->endTime, 20.2, 1e-9) << c.world;
        ExpectPoint(v.camera->eye, before, 1e-4f, c.world);
        clock.seconds = 20.1;
        // At 20.1 the flight is under way (1), at 20.25 it has ended (2) at the same whole-world
        // view of the 4-unit box that ResetView reaches.
        EXPECT_EQ(v.AnimateViewpoint(), 1) << c.world;
        clock.seconds = 20.25;
        EXPECT_EQ(v.AnimateViewpoint(), 2) << c.world;
        EXPECT_FALSE(v.viewpointAnimation) << c.world;
        ExpectPoint(v.camera->eye, Point3(0, 0, 6), 1e-3f, c.world);
    }
}

// C's description is "Entry" too; the lookup tries DEF names before descriptions, so it lands on
// the node called Entry at index 0.
TEST(YViewViewpoint, ListMovesNamesAndAddedViewpoints) {
    PickWorld w("DEF Entry Viewpoint { description \"first\" }\n"
                "DEF Plain Viewpoint { }\n"
                "DEF C Viewpoint { description \"Entry\" }\n"
                "Shape { geometry Box { } }");
    YView& v = *w.browser;
    ASSERT_EQ(v.GetSceneInfo()->viewpoints.getNum(), 3);
    // The DEF name is found before a later description.
    EXPECT_EQ(v.GoToViewpoint("Entry", false), 1);
    EXPECT_EQ(v.viewpointIndex, 0);
    // A name matching no DEF name or description returns 0.
    EXPECT_EQ(v.GoToViewpoint("nothing", false), 0);
    // Next skips the viewpoint without description and wraps to entry 0.
    v.NextViewpoint(false);
    EXPECT_EQ(v.viewpointIndex, 2);
    EXPECT_EQ(v.boundViewpoint.getValue(), w.Find("C"));
    v.NextViewpoint(false);
    EXPECT_EQ(v.viewpointIndex, 0);
    // Prev from 0 wraps to the end, then skips the undescribed entry 1 as Next does, landing on 2.
    v.PrevViewpoint(false);
    EXPECT_EQ(v.viewpointIndex, 2);

    // AddViewpoint appends after the three entries and names it Viewpoint plus the new count, 4,
    // using that name as its description as well, so GoToViewpoint can find it.
    ASSERT_EQ(v.AddViewpoint(nullptr), 1);
    YvNode* added = v.GetSceneInfo()->viewpoints.get1Value(3);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->getName().getString(), "Viewpoint4");
    EXPECT_STREQ(static_cast<YvViewpoint*>(added)->description.getValue(), "Viewpoint4");
    EXPECT_EQ(v.GoToViewpoint("Viewpoint4", false), 1);
}

// Three described viewpoints one unit apart along x, the third named C.
const char* const kTourWorld = "Viewpoint { position 0 0 5 description \"a\" }\n"
                               "Viewpoint { position 1 0 5 description \"b\" }\n"
                               "DEF C Viewpoint { position 2 0 5 description \"c\" }\n"
                               "Shape { geometry Box { } }";

// Right after the start the flight to entry 1 is under way; steps of 1.3 s then carry it through
// to the last entry, where the tour ends with that viewpoint bound.
TEST(YViewViewpoint, TourVisitsEveryEntryAndBindsTheLast) {
    PickWorld w(kTourWorld);
    YView& v = *w.browser;
    SetClockTo clock(0);
    v.frameTimeMs = 0;
    v.StartViewpointTour();
    EXPECT_EQ(v.viewpointIndex, 1);
    for (int step = 0; step < 3; ++step) {
        clock.seconds += 1.3;
        v.AnimateViewpoint();
    }
    EXPECT_FALSE(v.viewpointAnimation);
    EXPECT_FALSE(v.tourActive);
    EXPECT_EQ(v.boundViewpoint.getValue(), v.GetSceneInfo()->viewpoints.get1Value(2));
    ExpectPoint(v.camera->eye, Point3(2, 0, 5), 1e-4f, "last stop");
}

// An Info node named AnimateViewpoints with the string True makes SetScene start a tour over the
// three described entries; tourLast is the index of the last one.
TEST(YViewViewpoint, AWorldAskingForItsViewpointsAnimatedStartsTheTourWhenSet) {
    PickWorld w("DEF AnimateViewpoints Info { string \"True\" }\n"
                "Viewpoint { position 0 0 5 description \"a\" }\n"
                "Viewpoint { position 1 0 5 description \"b\" }\n"
                "Viewpoint { position 2 0 5 description \"c\" }\n"
                "Shape { geometry Box { } }");
    YView& v = *w.browser;
    SetClockTo clock(0);
    v.frameTimeMs = 0;
    v.SetScene(w.world.get(), true, true);
    // The first viewpoint is bound, then the flight to the second begins.
    EXPECT_TRUE(v.tourActive);
    EXPECT_EQ(v.tourLast, 2);
    EXPECT_EQ(v.viewpointIndex, 1);
    ASSERT_TRUE(v.viewpointAnimation);
    for (int step = 0; step < 3; ++step) {
        clock.seconds += 1.3;
        v.AnimateViewpoint();
    }
    EXPECT_FALSE(v.tourActive);
    EXPECT_EQ(v.boundViewpoint.getValue(), v.GetSceneInfo()->viewpoints.get1Value(2));
    ExpectPoint(v.camera->eye, Point3(2, 0, 5), 1e-4f, "last stop");
}

// Bind A at 50, then bind C at 51: A is pushed onto the stack, loses isBound and gets the new
// bindTime; unbinding C pops A back and empties the stack.
TEST(YViewBindStack, ViewpointStackBindTimesAndJumpFalse) {
    PickWorld w("DEF A Viewpoint { description \"A\" }\n"
                "DEF B Viewpoint { position 4 0 10 jump FALSE }\n"
                "DEF C Viewpoint { }\n"
                "Shape { geometry Box { } }");
    YView& v = *w.browser;
    SetClockTo clock(50);
    auto* a = static_cast<YvViewpoint*>(w.Find("A"));
    auto* c = static_cast<YvViewpoint*>(w.Find("C"));
    v.sceneReset = 0;
    SetBind(a, true);
    EXPECT_TRUE(a->isBound.getValue());
    EXPECT_EQ(a->bindTime.getValue(), 50);
    clock.seconds = 51;
    SetBind(c, true);
    EXPECT_FALSE(a->isBound.getValue());
    EXPECT_EQ(a->bindTime.getValue(), 51);
    EXPECT_EQ(v.boundViewpointStack.get1Value(0), a);
    SetBind(c, false);
    EXPECT_EQ(v.boundViewpoint.getValue(), a);
    EXPECT_EQ(v.boundViewpointStack.getNum(), 0);
    // FALSE to a node that is not bound sends nothing.
    clock.seconds = 52;
    // C is no longer bound, so its bindTime stays at 51 although the clock moved to 52.
    SetBind(c, false);
    EXPECT_EQ(c->bindTime.getValue(), 51);
    // jump FALSE with transitions on: unbound at once, bound when it arrives.
    SetBind(static_cast<YvViewpoint*>(w.Find("B")), true);
    EXPECT_EQ(v.boundViewpoint.getValue(), nullptr);
    EXPECT_EQ(v.boundViewpointStack.get1Value(0), a);
    clock.seconds = 54;
    // The flight started at 52 lasts 1.2 s, so it has ended by 54 and B is bound.
    EXPECT_EQ(v.AnimateViewpoint(), 2);
    EXPECT_EQ(v.boundViewpoint.getValue(), w.Find("B"));
}

// Binding any viewpoint during a tour cancels both the flight and the tour, so a later animation
// step cannot rebind another entry.
TEST(YViewBindStack, BindingAViewpointStopsARunningTour) {
    PickWorld w(kTourWorld);
    YView& v = *w.browser;
    SetClockTo clock(0);
    v.frameTimeMs = 0;
    v.StartViewpointTour();
    ASSERT_TRUE(v.viewpointAnimation);
    SetBind(w.Find("C"), true);
    EXPECT_FALSE(v.viewpointAnimation);
    EXPECT_FALSE(v.tourActive);
    EXPECT_EQ(v.boundViewpoint.getValue(), w.Find("C"));
    clock.seconds += 1.3;
    v.AnimateViewpoint();
    EXPECT_EQ(v.boundViewpoint.getValue(), w.Find("C"));
}

// With one avatarSize entry of 0.5, collision distance is 0.5 and near distance half of it, while
// height and step take 1.6 and 0.75, values the node does not give; the type "none" listed first
// turns navigation off.
TEST(YViewBindStack, NavigationValuesInWorldUnits) {
    PickWorld w("DEF N NavigationInfo { avatarSize [0.5] visibilityLimit 50 type [\"none\", \"walk\"] }\n"
                "Transform { scale 2 2 2 children DEF V Viewpoint { } }\n"
                "Shape { geometry Box { } }");
    YView& v = *w.browser;
    YvSFBool on(true);
    static_cast<YvNavigationInfo*>(w.Find("N"))->setBindEvent(&on);
    EXPECT_FLOAT_EQ(v.collisionDistance, 0.5f);
    EXPECT_FLOAT_EQ(v.nearDistance, 0.25f);
    EXPECT_FLOAT_EQ(v.avatarHeight, 1.6f);
    EXPECT_FLOAT_EQ(v.stepOverSize, 0.75f);
    EXPECT_EQ(v.navigationAllowed, 0);
    // Under a viewpoint whose path scales by 2 the values double.
    SetBind(w.Find("V"), true);
    EXPECT_EQ(v.viewpointMatrixIsIdentity, 0);
    EXPECT_NEAR(v.visibilityLimit, 100, 1e-4f);
    EXPECT_NEAR(v.collisionDistance, 1, 1e-5f);
    EXPECT_EQ(v.noVisibilityLimit, 0);
}

// The second PickWorld argument is false here, and the world holds a PerspectiveCamera;
// AddViewpoint then adds a PerspectiveCamera written from the current camera, named Viewpoint plus
// the new count.
TEST(YViewViewpoint, VrmlOneCamerasAreWrittenFromTheCamera) {
    PickWorld w("Separator { DEF Cam PerspectiveCamera { position 0 0 5 } Cube { } }", false);
    YView& v = *w.browser;
    const int32_t before = v.GetSceneInfo()->viewpoints.getNum();
    v.camera->eye = Point3(1, 2, 3);
    v.camera->target = Point3(1, 2, -1);
    v.camera->up = Point3(0, 1, 0);
    v.camera->znear = 0.5f;
    v.camera->zfar = 50;
    ASSERT_EQ(v.AddViewpoint(nullptr), 1);
    auto* added = static_cast<YvPerspectiveCamera*>(v.GetSceneInfo()->viewpoints.get1Value(before));
    ASSERT_TRUE(added && added->IsA(&YvPerspectiveCamera::classType));
    EXPECT_EQ(std::string(added->getName().getString()), "Viewpoint" + std::to_string(before + 1));
    // The eye at z 3 and the target at z -1 give a focal distance of 4; near and far come straight
    // from the camera.
    EXPECT_FLOAT_EQ(added->focalDistance.getValue(), 4);
    EXPECT_FLOAT_EQ(added->nearDistance.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(added->farDistance.getValue(), 50);
    EXPECT_FLOAT_EQ(added->position.y, 2);
    // UpdateViewpointFromCamera returns 0 when handed the scene root.
    EXPECT_EQ(v.UpdateViewpointFromCamera(v.GetScene()), 0);
}
