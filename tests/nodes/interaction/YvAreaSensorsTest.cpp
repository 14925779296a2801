// The render steps of ProximitySensor and VisibilitySensor, called the way a
// frame's render traversal calls them, and the RayHitSensor's pick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrml/YCamera.h"
#include "interaction/EventRecorder.h"
#include "interaction/PickWorld.h"
#include "nodes/interaction/YvAreaSensors.h"
#include "vrml/YTraversal.h"

namespace {

// One render step of a sensor at the world's top level, the viewer at eye
// looking down -z.
int Step(YvSensor& sensor, const Point3& eye) {
    YCamera camera;
    camera.eye = eye;
    camera.target = eye - Point3(0, 0, 10);
    camera.up = Point3(0, 1, 0);
    camera.width = camera.height = 8;
    camera.znear = 0.1f;
    camera.zfar = 100;
    camera.aspect = 1;
    camera.Changed();
    YglRenderTraversal t;
    t.SetViewerCamera(&camera);
    t.SetCamera(&camera);
    t.InitElements();
    t.PushDefaultVrmlElements();
    return sensor.Do(t);
}

}  // namespace

TEST(YvProximitySensor, EnteringStayingAndLeavingTheBox) {
    PickWorld w("DEF P ProximitySensor { center 0 0 0 size 4 4 4 }\n");
    auto* p = static_cast<YvProximitySensor*>(w.Find("P"));
    w.browser->time = 5;
    EventRecorder rec;
    for (auto [field, name] : {std::pair<YvField*, const char*>{&p->isActive, "isActive"},
                               {&p->position, "position"},
                               {&p->orientation, "orientation"},
                               {&p->enterTime, "enterTime"},
                               {&p->exitTime, "exitTime"}})
        rec.watch(*field, name);
    // Outside sends nothing; the step still answers 1 (only a disabled one answers 0).
    EXPECT_EQ(Step(*p, Point3(0, 0, 10)), 1);
    EXPECT_TRUE(rec.take().empty());
    EXPECT_EQ(Step(*p, Point3(1, 0, 2)), 1);
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"isActive", "position", "orientation", "enterTime"}));
    EXPECT_EQ(p->position.x, 1);
    EXPECT_EQ(p->enterTime.getValue(), 5);
    // Standing still sends nothing; a new center sends position again.
    Step(*p, Point3(1, 0, 2));
    EXPECT_TRUE(rec.take().empty());
    p->center.setValue(0.5f, 0, 0);
    Step(*p, Point3(1, 0, 2));
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"position"}));
    w.browser->time = 7;
    EXPECT_EQ(Step(*p, Point3(0, 0, 3)), 1);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"isActive=FALSE", "exitTime=7"}));
}

TEST(YvProximitySensor, HugeBoxIsAlwaysActiveAndUnroutedOrientationStaysUnsent) {
    PickWorld w("DEF P ProximitySensor { size 1e30 1e30 1e30 }\n");
    auto* p = static_cast<YvProximitySensor*>(w.Find("P"));
    EventRecorder rec;
    rec.watch(p->isActive, "isActive");
    rec.watch(p->position, "position");
    EXPECT_EQ(Step(*p, Point3(1e6f, 0, 0)), 1);
    Step(*p, Point3(-1e6f, 5, 0));
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"isActive", "position", "position"}));
    EXPECT_EQ(p->orientation.angle, 0);
    // Disabled: nothing, and it stays active.
    p->enabled.setValue(false);
    EXPECT_EQ(Step(*p, Point3(0, 0, 0)), 0);
    EXPECT_TRUE(rec.take().empty());
    EXPECT_TRUE(p->isActive.getValue());
}

// The Browser node's list of active sensors reaches its routes after the
// frame, once for each frame that changed it.
TEST(YvVisibilitySensor, LeavingTheViewEndsAfterTheFrameNotDuringIt) {
    PickWorld w("DEF V VisibilitySensor { center 0 0 0 size 1 1 1 }\n");
    auto* v = static_cast<YvVisibilitySensor*>(w.Find("V"));
    EventRecorder rec;
    rec.watch(v->isActive, "isActive");
    rec.watch(v->enterTime, "enterTime");
    rec.watch(v->exitTime, "exitTime");
    rec.watch(w.browser->activeVisibilitySensors, "list");
    EXPECT_EQ(Step(*v, Point3(0, 0, 10)), 1);
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"isActive", "enterTime"}));
    w.browser->ExpireVisibilitySensors();
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"list"}));
    // Still in view: the list is as it was, nothing is sent.
    EXPECT_EQ(Step(*v, Point3(0, 0, 10)), 1);
    w.browser->ExpireVisibilitySensors();
    EXPECT_TRUE(rec.take().empty());
    // Looking away: nothing during the step, the exit after the frame.
    EXPECT_EQ(Step(*v, Point3(50, 0, 10)), -1);
    EXPECT_TRUE(rec.take().empty());
    w.browser->ExpireVisibilitySensors();
    EXPECT_EQ(rec.takeNames(), (std::vector<std::string>{"isActive", "exitTime", "list"}));
    EXPECT_EQ(w.browser->activeVisibilitySensors.getNum(), 0);
}

TEST(YvRayHitSensor, ARayOfTwoPointsSendsTheHitAndALaterMissNothing) {
    PickWorld w("DEF R RayHitSensor { children Transform { translation 0 0 -2\n"
                "  children Shape { geometry Box { size 2 2 2 } } } }\n");
    auto* r = static_cast<YvRayHitSensor*>(w.Find("R"));
    EventRecorder rec;
    for (auto [field, name] : {std::pair<YvField*, const char*>{&r->hitNormal, "hitNormal"},
                               {&r->hitTexCoord, "hitTexCoord"},
                               {&r->hitPoint, "hitPoint"},
                               {&r->isActive, "isActive"},
                               {&r->touchTime, "touchTime"}})
        rec.watch(*field, name);
    const Point3 one[] = {{0, 0, 5}, {0, 0, -5}};
    r->ray.setValues(1, one);
    EXPECT_TRUE(rec.take().empty()) << "one point is no ray";
    r->ray.setValues(2, one);
    EXPECT_EQ(rec.takeNames(),
              (std::vector<std::string>{"hitNormal", "hitTexCoord", "hitPoint", "isActive", "touchTime"}));
    EXPECT_NEAR(r->hitPoint.z, -1, 1e-4);
    const Point3 miss[] = {{5, 5, 5}, {5, 5, -5}};
    r->ray.setValues(2, miss);
    EXPECT_TRUE(rec.take().empty());
    EXPECT_TRUE(r->isActive.getValue());
    r->enabled.setValue(false);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"isActive=FALSE"}));
}
