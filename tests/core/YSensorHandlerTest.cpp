// The sensor drag handler driven the way the view drives it: a press through
// YView::OnMouse installs one handler per sensor, the moves and the release go
// to the installed handler in normalised window coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interaction/EventRecorder.h"
#include "interaction/PickWorld.h"
#include "core/YSensorHandler.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "support/FakeHost.h"
#include "support/TestClock.h"
#include "support/WorldFrame.h"

namespace {

// 65 x 65 pixels looking down -z from (0, 0, 10) with 45 degrees, so that
// pixel (32, 33) is the exact centre.
struct DragWorld : PickWorld {
    // AimCamera(65) sets up the 65-pixel view. The fake host is attached so repaint requests can
    // be counted.
    explicit DragWorld(const std::string& text) : PickWorld(text) {
        AimCamera(65);
        browser->host = &host;
    }
    // Detaches the host before the member host is destroyed, so the browser does not keep a
    // pointer to it.
    ~DragWorld() { browser->host = nullptr; }

    Point3 Ndc(const Point3& world) {
        // Handlers take positions in normalised window coordinates, so a world point is projected
        // and its depth dropped.
        Point3 n = TransformPoint(browser->displayCamera->GetViewProjection(), world);
        n.z = 0;
        return n;
    }
    // A press over the world point; the handler the view installs.
    YEventHandler* Press(const Point3& world) {
        const Point3 n = Ndc(world);
        // Maps -1..1 to pixels 0..64. The centre, n = (0, 0), gives x = 32 and y = 65 - 32 = 33,
        // with y flipped because window rows run downward.
        const int x = int(std::lround((n.x + 1) / 2 * 64));
        const int y = int(std::lround(65 - (n.y + 1) / 2 * 64));
        browser->OnMouse(x, y, 1, 3);
        // Returns whatever handler the view installed for the press. This may be null when nothing
        // was hit.
        return browser->activeHandler.get();
    }
    // Moves bypass the view and go straight to the installed handler, as they do during a drag.
    int Move(const Point3& world) { return browser->activeHandler->OnMouseMove(1, Ndc(world)); }
    int Release() {
        // Holds a reference while the handler runs. An answer of 3 means it finished, so it is
        // uninstalled as the view would do.
        YvRef<YEventHandler> h = browser->activeHandler;
        const int r = h->OnLButtonUp(0, Point3(0, 0, 0));
        if (r == 3) browser->activeHandler = nullptr;
        return r;
    }

    FakeHost host;
};

bool Finite(const YvSFRotation& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.angle);
}

std::string BoxUnder(const char* sensor) {
    // The sensor is a sibling of a box with half-size 1, so the box's front face, which the
    // presses aim at, lies at z = 1.
    return std::string("Group { children [ DEF S ") + sensor + " Shape { geometry Box { size 2 2 2 } } ] }\n";
}

}  // namespace

TEST(YSensorHandler, PlaneSensorTranslationFollowsThePlaneWithinItsLimits) {
    struct Case {
        const char* fields;
        Point3 to;
        Point3 expected;
    } cases[] = {
        {"", {1, 0.5f, 1}, {1, 0.5f, 0}},
        {"minPosition 0 0 maxPosition 0 10", {1, 0.5f, 1}, {0, 0.5f, 0}},
        {"minPosition 0 0 maxPosition 0 10", {-1, -0.5f, 1}, {0, 0, 0}},
        {"minPosition 0 0 maxPosition 0 10", {0.3f, 12, 1}, {0, 10, 0}},
        {"minPosition 0 0 maxPosition -1 5", {-1, -1, 1}, {-1, 0, 0}},
        {"offset 1 2 5", {1, 0.5f, 1}, {2, 2.5f, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        DragWorld w(BoxUnder((std::string("PlaneSensor { ") + c.fields + " }").c_str()));
        auto* s = static_cast<YvPlaneSensor*>(w.Find("S"));
        EventRecorder rec;
        rec.watch(s->isActive, "isActive");
        rec.watch(s->trackPoint, "trackPoint");
        rec.watch(s->translation, "translation");
        rec.watch(s->offset, "offset");
        ASSERT_TRUE(w.Press(Point3(0, 0, 1)));
        // A move while dragging answers 0, so the handler stays installed.
        EXPECT_EQ(w.Move(Point3(c.to.x / 2, c.to.y / 2, 1)), 0);
        w.Move(c.to);
        EXPECT_NEAR(s->translation.x, c.expected.x, 1e-4);
        EXPECT_NEAR(s->translation.y, c.expected.y, 1e-4);
        // Only x and y are dragged, so z is exactly the offset's z.
        EXPECT_EQ(s->translation.z, c.expected.z);
        // The track point follows the pointer unclamped, even where the translation was clamped.
        EXPECT_NEAR(s->trackPoint.x, c.to.x, 1e-4);
        EXPECT_NEAR(s->trackPoint.y, c.to.y, 1e-4);
        EXPECT_EQ(w.Release(), 3);
        // autoOffset keeps the last translation.
        EXPECT_EQ(s->offset.x, s->translation.x);
        EXPECT_EQ(s->offset.y, s->translation.y);
        EXPECT_EQ(s->offset.z, c.expected.z);
        // Each move sends the track point before the translation. The release sends isActive
        // before the new offset.
        EXPECT_EQ(rec.takeNames(),
                  (std::vector<std::string>{"isActive", "trackPoint", "translation", "trackPoint", "translation",
                                            "isActive", "offset"}));
        EXPECT_FALSE(s->isActive.getValue());
    }
}

TEST(YSensorHandler, PlaneSensorWithoutAutoOffsetStartsEachDragFromItsOffset) {
    DragWorld w(BoxUnder("PlaneSensor { autoOffset FALSE }"));
    auto* s = static_cast<YvPlaneSensor*>(w.Find("S"));
    // With autoOffset off, the offset stays 0, so both drags give the same 0.5 rather than adding
    // up.
    for (int drag = 0; drag < 2; ++drag) {
        w.Press(Point3(0, 0, 1));
        w.Move(Point3(0.5f, 0, 1));
        EXPECT_NEAR(s->translation.x, 0.5f, 1e-4);
        w.Release();
        EXPECT_EQ(s->offset.x, 0);
    }
}

TEST(YSensorHandler, DoubleClickEndsTheDragAtOnce) {
    DragWorld w(BoxUnder("PlaneSensor { }"));
    YEventHandler* h = w.Press(Point3(0, 0, 1));
    ASSERT_TRUE(h);
    // A double click answers 3 straight away, ending the drag without a release.
    EXPECT_EQ(h->OnLButtonDblClk(1, Point3(0, 0, 0)), 3);
}

TEST(YSensorHandler, HandlerOfAnotherNodeFinishesAtThePress) {
    DragWorld w(BoxUnder("PlaneSensor { }"));
    YvRef<YSensorHandler> h(new YSensorHandler(w.browser.get()));
    // Given a node that is not a sensor, the handler keeps no sensor and a kind of 0. Its setup
    // then fails and a press finishes at once.
    h->SetSensor(w.world.get());
    EXPECT_EQ(h->kind, 0);
    EXPECT_FALSE(h->sensor);
    EXPECT_FALSE(h->SetupSensorPath());
    EXPECT_EQ(h->OnLButtonDown(1, Point3(0, 0, 0)), 3);
    // Only the three mapping modes are taken.
    for (const int mode : {int(YSensorHandler::MAP_WORLD), -1, 3, int(YSensorHandler::MAP_SCREEN), 7}) h->SetMode(mode);
    EXPECT_EQ(h->mapMode, YSensorHandler::MAP_SCREEN);
}

TEST(YSensorHandler, CylinderSensorSendsClampedAnglesAndKeepsTheUnclampedOffset) {
    DragWorld w(BoxUnder("CylinderSensor { minAngle 0 maxAngle 1 }"));
    auto* s = static_cast<YvCylinderSensor*>(w.Find("S"));
    std::vector<float> sent;
    struct Tap : YvConnection {
        explicit Tap(std::vector<float>& out) : out(out) {}
        // Records every rotation sent, not only the last value, so each intermediate angle can be
        // checked against the limits.
        int OnTrigger(YvField* f) override {
            out.push_back(static_cast<YvSFRotation*>(f)->angle);
            return 1;
        }
        std::vector<float>& out;
    };
    s->rotation.addConnection(new Tap(sent));
    w.Press(Point3(0, 0, 1));
    // Left first (below minAngle), then right past the cylinder's edge.
    for (float x = -0.05f; x > -0.5f; x -= 0.05f) w.Move(Point3(x, 0, 1));
    for (float x = -0.5f; x < 1.5f; x += 0.05f) w.Move(Point3(x, 0, 1));
    ASSERT_FALSE(sent.empty());
    for (float a : sent) {
        EXPECT_GE(a, 0);
        EXPECT_LE(a, 1);
    }
    // The last angle sent sits exactly at the maxAngle clamp.
    EXPECT_EQ(sent.back(), 1);
    EXPECT_EQ(s->rotation.y, 1);
    w.Release();
    // The offset keeps the unclamped angle the drag reached, which here is well past maxAngle 1.
    EXPECT_GT(s->offset.getValue(), 1.2f);
    EXPECT_TRUE(std::isfinite(s->offset.getValue()));
}

TEST(YSensorHandler, CylinderSeenAlongItsAxisTurnsByTheScreenAngle) {
    // Turning a quarter about x points the sensor's y axis along the view direction, so the
    // handler treats the cylinder as a disk turned by screen angle.
    DragWorld w("Transform { rotation 1 0 0 1.5707963 children [ DEF S CylinderSensor { }\n"
                "  Shape { geometry Box { size 2 2 2 } } ] }\n");
    auto* s = static_cast<YvCylinderSensor*>(w.Find("S"));
    w.Press(Point3(0, 0.5f, 1));
    auto* h = static_cast<YSensorHandler*>(
        static_cast<YMultitSensorHandler*>(w.browser->activeHandler.get())->handlers[0].get());
    EXPECT_TRUE(h->diskMode);
    // A quarter turn clockwise on the screen, from up to right.
    w.Move(Point3(0.35f, 0.35f, 1));
    w.Move(Point3(0.5f, 0, 1));
    EXPECT_NEAR(std::fabs(s->rotation.angle), 1.5707963f, 2e-3);
    EXPECT_EQ(s->rotation.y, 1);
}

TEST(YSensorHandler, SphereSensorRotationAfterReleaseBuildsOnTheOffset) {
    DragWorld w(BoxUnder("SphereSensor { }"));
    auto* s = static_cast<YvSphereSensor*>(w.Find("S"));
    float first = 0;
    // The same rightward drag is done twice. The second drag starts from the offset that
    // autoOffset kept, so its angle should be twice the first.
    for (int drag = 0; drag < 2; ++drag) {
        w.Press(Point3(0, 0, 1));
        for (float x = 0.05f; x <= 0.5f; x += 0.05f) w.Move(Point3(x, 0, 1));
        // Rightwards turns about +y.
        EXPECT_NEAR(s->rotation.x, 0, 1e-4);
        EXPECT_NEAR(s->rotation.y, 1, 1e-4);
        EXPECT_NEAR(s->rotation.z, 0, 1e-4);
        if (drag == 0) {
            first = s->rotation.angle;
            EXPECT_GT(first, 0.2f);
        } else {
            EXPECT_NEAR(s->rotation.angle, 2 * first, 1e-3);
        }
        w.Release();
        EXPECT_NEAR(s->offset.angle, s->rotation.angle, 1e-5);
    }
}

TEST(YSensorHandler, DragsThatMissOrStartOnTheCentreSendNoNaN) {
    // The first move of a sphere drag leaves the sphere: no step to go on with.
    {
        DragWorld w(BoxUnder("SphereSensor { }"));
        auto* s = static_cast<YvSphereSensor*>(w.Find("S"));
        w.Press(Point3(0, 0, 1));
        // x = 6 is far outside the box, so the first move has no point on the sphere. The rotation
        // stays at angle 0 rather than becoming NaN.
        w.Move(Point3(6, 0, 1));
        EXPECT_TRUE(Finite(s->rotation));
        EXPECT_EQ(s->rotation.angle, 0);
        EXPECT_TRUE(std::isfinite(s->trackPoint.x));
    }
    {
        DragWorld w(BoxUnder("CylinderSensor { }"));
        auto* s = static_cast<YvCylinderSensor*>(w.Find("S"));
        w.Press(Point3(0, 0, 1));
        w.Move(Point3(6, 0, 1));
        EXPECT_TRUE(Finite(s->rotation));
        EXPECT_EQ(s->rotation.angle, 0);
        w.Release();
        // A cylinder drag that never found a point leaves the offset at 0.
        EXPECT_EQ(s->offset.getValue(), 0);
    }
    // A press on the sensors' origin: isActive and no rotation.
    DragWorld w("Group { children [ DEF S SphereSensor { } DEF C CylinderSensor { }\n"
                "  Transform { translation 0 0 -1 children Shape { geometry Box { size 2 2 2 } } } ] }\n");
    auto* sphere = static_cast<YvSphereSensor*>(w.Find("S"));
    auto* cylinder = static_cast<YvCylinderSensor*>(w.Find("C"));
    EventRecorder rec;
    rec.watch(sphere->isActive, "sphere.isActive");
    rec.watch(sphere->rotation, "sphere.rotation");
    rec.watch(cylinder->isActive, "cylinder.isActive");
    rec.watch(cylinder->rotation, "cylinder.rotation");
    w.Press(Point3(0, 0, 0));
    for (float x = 0.1f; x < 0.5f; x += 0.1f) w.Move(Point3(x, x, 0));
    std::vector<std::string> sent = rec.takeNames();
    // Sorted because the test does not fix the order in which the two sensors report. Only the
    // isActive outputs are expected, with no rotation sent.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"cylinder.isActive", "sphere.isActive"}));
    EXPECT_TRUE(Finite(sphere->rotation));
    EXPECT_TRUE(Finite(cylinder->rotation));
    w.Release();
    EXPECT_TRUE(Finite(sphere->offset));
    EXPECT_TRUE(std::isfinite(cylinder->offset.getValue()));
}

TEST(YSensorHandler, TouchSensorPressAndReleaseSendInOrder) {
    // Fixes the browser clock at 42, so touchTime equals Now() exactly.
    SetClockTo clock{42};
    DragWorld w(BoxUnder("TouchSensor { }"));
    auto* s = static_cast<YvTouchSensor*>(w.Find("S"));
    EventRecorder rec;
    rec.watch(s->isOver, "isOver");
    rec.watch(s->hitNormal, "hitNormal");
    rec.watch(s->hitPoint, "hitPoint");
    rec.watch(s->hitTexCoord, "hitTexCoord");
    rec.watch(s->isActive, "isActive");
    rec.watch(s->touchTime, "touchTime");
    w.Press(Point3(0, 0, 1));
    EXPECT_EQ(rec.takeNames(),
              (std::vector<std::string>{"isOver", "hitNormal", "hitTexCoord", "hitPoint", "isActive"}));
    EXPECT_EQ(s->hitNormal.z, 1);
    // A move while pressed sends the same outputs in the same order.
    w.Move(Point3(0.1f, 0, 1));
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"hitNormal", "hitTexCoord", "hitPoint"}));
    EXPECT_EQ(w.Release(), 3);
    // touchTime is compared as the field's own string form, so the check does not depend on how
    // the time is formatted.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"isActive=FALSE", "touchTime=" + [&] {
                                                       YvString t;
                                                       s->touchTime.get(t);
                                                       return std::string(t.getString());
                                                   }()}));
    EXPECT_EQ(s->touchTime.getValue(), w.browser->Now());
    // The press or release must have asked the host to repaint at least once.
    EXPECT_GT(w.host.invalidations, 0);
}

TEST(YSensorHandler, TouchSensorHitPointIsInTheSensorsSpaceAndAPressSendsTheUnroutedNormal) {
    DragWorld w("Transform { scale 2 2 2 children [ DEF S TouchSensor { }\n"
                "  Shape { geometry Box { size 1 1 1 } } ] }\n");
    auto* s = static_cast<YvTouchSensor*>(w.Find("S"));
    EventRecorder rec;
    rec.watch(s->hitPoint, "hitPoint");
    rec.watch(s->isActive, "isActive");
    w.Press(Point3(0.5f, 0, 1));
    // The Transform scales by 2, so world x = 0.5 is 0.25 in the sensor's space and the front face
    // at z = 1 is 0.5. x and y get 0.03 of slack because Press rounds to whole pixels.
    EXPECT_NEAR(s->hitPoint.x, 0.25f, 0.03f);
    EXPECT_NEAR(s->hitPoint.y, 0, 0.03f);
    EXPECT_NEAR(s->hitPoint.z, 0.5f, 1e-4);
    // Unlike the hover outputs, a press sends the normal without a route.
    EXPECT_EQ(s->hitNormal.z, 1);
    EXPECT_FALSE(s->hitNormal.isDefault());
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"hitPoint", "isActive"}));
}

TEST(YSensorHandlerPixels, PlaneDragMovesTheRoutedBoxToWhereTheDragEnds) {
    WorldFrame frame(64);
    // Skips rather than fails when no offscreen device can be opened.
    if (!frame.rig.opened) GTEST_SKIP() << "no offscreen device";
    ASSERT_TRUE(frame.Read("Group { children [ DEF S PlaneSensor { }\n"
                           "  DEF X Transform { children Shape {\n"
                           "    appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
                           "    geometry Box { size 1 1 1 } } } ] }\n"
                           "ROUTE S.translation_changed TO X.set_translation\n"));
    YView& v = *frame.browser;
    v.SetScene(frame.scene.get());
    // The display camera is overwritten from the frame's camera. Changed is then called before
    // ComputeMatrices so the 64-pixel size is taken into the matrices.
    YCamera& c = *v.displayCamera;
    c = frame.camera;
    c.pixelWidth = c.pixelHeight = 64;
    c.Changed();
    c.ComputeMatrices();
    // Presses the centre pixel, where the box's front face at z = 0.5 is seen.
    v.OnMouse(32, 32, 1, 3);
    ASSERT_TRUE(v.activeHandler);
    // The drag target is the point at x = 2 on the same face depth, projected to normalised window
    // coordinates with the depth dropped.
    Point3 to = TransformPoint(c.GetViewProjection(), Point3(2, 0, 0.5f));
    to.z = 0;
    v.activeHandler->OnMouseMove(1, to);
    EXPECT_EQ(v.activeHandler->OnLButtonUp(0, to), 3);
    frame.Draw();
    const Point3 ndc = TransformPoint(c.GetViewProjection(), Point3(2, 0, 0.5f));
    // Maps -1..1 to pixels 0..63 for the 64-pixel frame.
    const int x = int(std::lround((ndc.x + 1) / 2 * 63));
    // The box is lit only by its emissive red, so its pixels read pure red.
    EXPECT_EQ(frame.Pixel(x, 32), (std::vector<int>{255, 0, 0})) << "the box where the drag ended";
    EXPECT_EQ(frame.Pixel(32, 32), (std::vector<int>{0, 0, 0})) << "the place it left";
    // The handler and scene are cleared before the frame and its browser are torn down.
    v.activeHandler = nullptr;
    v.SetScene(nullptr);
}
