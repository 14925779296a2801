// Pointer input on worlds read without a device: hovering, touching and
// pressing TouchSensors, anchors, the drag handler of a press, and the raw
// events of the Browser node's event node.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/Ymodel.h"
#include "interaction/PickWorld.h"
#include "core/YEventHandler.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YShell.h"
#include "nodes/interaction/YvEvent.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "support/FakeHost.h"
#include "support/TestClock.h"
#include "vrml/YvConnection.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// Two boxes at x = -1 and x = 1 under one TouchSensor, an anchor to the
// viewpoint vp further up and one to another world further down.
const char* const kWorld =
    "DEF vp Viewpoint { position 0 0 20 description \"far\" }\n"
    "Group { children [ DEF T TouchSensor { }\n"
    "  Transform { translation -1 0 0 children Shape { geometry Box { size 1 1 1 } } }\n"
    "  Transform { translation 1 0 0 children Shape { geometry Box { size 1 1 1 } } } ] }\n"
    "Transform { translation 0 2.5 0 children Anchor { url \"#vp\" children Shape { geometry Box { } } } }\n"
    "Transform { translation 0 -2.5 0 children DEF A Anchor { url \"other.wrl\" children Shape { geometry Box { } } } }\n";

// 64 x 64 pixels looking at the origin from z = 10 with 45 degrees: one unit is
// about 7.7 pixels.
struct InputWorld : PickWorld {
    InputWorld() : PickWorld(kWorld) {
        AimCamera(64);
        browser->host = &host;
    }
    ~InputWorld() { browser->host = nullptr; }
    FakeHost host;
};

// Records the names of the fields that send, in order.
class Recorder : public YvConnection {
public:
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    int OnTrigger(YvField*) override {
        log.push_back(name);
        return 1;
    }
    std::vector<std::string>& log;
    std::string name;
};

// A drag handler that records the press it is given.
struct PressRecorder : YEventHandler {
    using YEventHandler::YEventHandler;
    int OnLButtonDown(uint32_t flags, const Point3& p) override {
        ++presses;
        return YEventHandler::OnLButtonDown(flags, p);
    }
    int presses = 0;
};

}  // namespace

TEST(YViewInput, HoverSendsIsOverOnceOnEnteringAndLeavingTheSensor) {
    InputWorld w;
    YView& v = *w.browser;
    auto* sensor = static_cast<YvTouchSensor*>(w.Find("T"));
    std::vector<std::string> log;
    sensor->isOver.addConnection(new Recorder(log, "isOver"));
    EXPECT_EQ(v.OnMouse(24, 32, 0, 1), 1 | 3);
    EXPECT_TRUE(sensor->isOver.getValue());
    EXPECT_EQ(w.host.statusText, "Touch ");
    EXPECT_EQ(w.host.statusLevel, 1);
    // The other box under the same sensor: nothing new.
    v.OnMouse(40, 32, 0, 1);
    EXPECT_EQ(log.size(), 1u);
    // Empty space: isOver FALSE once, the list empties and the text goes.
    EXPECT_EQ(v.OnMouse(2, 2, 0, 1), 0);
    v.OnMouse(3, 2, 0, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"isOver", "isOver"}));
    EXPECT_FALSE(sensor->isOver.getValue());
    EXPECT_EQ(v.overTouchSensors.getNum(), 0);
    EXPECT_EQ(w.host.statusText, "");
}

// A MouseSensor gets the browser's event node typed "mouseover" only when the
// pointer's first contact is a press, and typed "mouseout" when it leaves.
TEST(YViewInput, AMouseSensorGetsTheEventNodeOnAPressFirstAndOnLeaving) {
    PickWorld w("Group { children [ DEF M MouseSensor { } Shape { geometry Box { size 2 2 2 } } ] }\n");
    w.AimCamera(64);
    YView& v = *w.browser;
    auto* sensor = static_cast<YvMouseSensor*>(w.Find("M"));
    ASSERT_NE(sensor, nullptr);
    auto* e = static_cast<YvEvent*>(v.event.getValue());
    ASSERT_NE(e, nullptr);
    std::vector<std::string> log;
    sensor->event.addConnection(new Recorder(log, "event"));
    auto typeOf = [&] { return std::string(e->type.getValue()); };
    v.OnMouse(32, 32, 0, 1);
    EXPECT_TRUE(sensor->isOver.getValue());
    EXPECT_TRUE(log.empty()) << "a move over it sets isOver only";
    v.OnMouse(2, 2, 0, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(typeOf(), "mouseout");
    EXPECT_EQ(sensor->event.getValue(), e);
    v.OnMouse(32, 32, 1, 3);
    ASSERT_EQ(log.size(), 2u) << "a press as first contact";
    EXPECT_EQ(typeOf(), "mouseover");
    EXPECT_NE(e->target.getValue(), nullptr) << "the node the hit names for the sensor";
    YvRef<YEventHandler> taken(v.TakeEventHandler());
    if (taken) taken->Release();
}

TEST(YViewInput, DoubleClickTouchesInOrderAndKeepsTheLastHit) {
    InputWorld w;
    YView& v = *w.browser;
    SetClockTo clock(33);
    auto* sensor = static_cast<YvTouchSensor*>(w.Find("T"));
    std::vector<std::string> log;
    sensor->isOver.addConnection(new Recorder(log, "isOver"));
    sensor->isActive.addConnection(new Recorder(log, "isActive"));
    sensor->hitPoint.addConnection(new Recorder(log, "hitPoint"));
    sensor->hitTexCoord.addConnection(new Recorder(log, "hitTexCoord"));
    sensor->touchTime.addConnection(new Recorder(log, "touchTime"));
    EXPECT_EQ(v.OnMouse(24, 32, 0, 2), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"isOver", "isActive", "hitPoint", "hitTexCoord", "isActive", "touchTime"}));
    EXPECT_FALSE(sensor->isActive.getValue());
    EXPECT_EQ(sensor->touchTime.getValue(), 33);
    EXPECT_EQ(v.activeTouchSensors.getNum(), 0);
    // The hit point lies on the front of the left box.
    EXPECT_NEAR(sensor->hitPoint.z, 0.5f, 1e-3f);
    // The pointer's own outputs leave an unrouted normal alone (a press sends it).
    EXPECT_TRUE(sensor->hitNormal.isDefault());
    ASSERT_TRUE(v.lastHit);
    EXPECT_NEAR(v.lastHit->worldPoint.x, -1, 0.2f);
}

TEST(YViewInput, AnchorsToAViewpointBindAtOnceOthersWait) {
    InputWorld w;
    YView& v = *w.browser;
    v.viewpointAnimationOn = 0;
    EXPECT_EQ(v.OnMouse(32, 51, 0, 2), 1 | 5);
    EXPECT_EQ(v.pendingAnchor.get(), w.Find("A"));
    EXPECT_EQ(v.boundViewpoint.getValue(), nullptr);
    // Hovering an anchor names its URL.
    v.OnMouse(32, 50, 0, 1);
    EXPECT_EQ(w.host.statusText, "other.wrl ");
    v.pendingAnchor.release();
    EXPECT_EQ(v.OnMouse(32, 13, 0, 2), 1 | 5);
    EXPECT_EQ(v.boundViewpoint.getValue(), w.Find("vp"));
    EXPECT_FALSE(v.pendingAnchor);
}

TEST(YViewInput, APressGivesTheSensorsADragHandler) {
    InputWorld w;
    YView& v = *w.browser;
    std::vector<PressRecorder*> made;
    v.sensorHandlerFactory = [&](YView& view, YvNode* sensor, const YRayHit&, const Point3&) {
        EXPECT_EQ(sensor, w.Find("T"));
        made.push_back(new PressRecorder(&view));
        return made.back();
    };
    EXPECT_EQ(v.OnMouse(24, 32, 1, 3), 3);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->presses, 1);
    ASSERT_TRUE(v.activeHandler);
    EXPECT_TRUE(static_cast<YvTouchSensor*>(w.Find("T"))->isOver.getValue());
    // The multiplexer passes the release on; the view takes the handler out.
    YvRef<YEventHandler> taken(v.TakeEventHandler());
    taken->Release();
    EXPECT_FALSE(v.activeHandler);
    // The multiplexer answers what its last handler answered (2 from the base release).
    EXPECT_EQ(taken->OnLButtonUp(0, Point3(0, 0, 0)), 2);
    // A handler installed and released again leaves the view without one.
    v.SetEventHandler(taken.get());
    v.ReleaseEventHandler();
    EXPECT_FALSE(v.activeHandler);
    // A press on nothing makes no handler.
    EXPECT_EQ(v.OnMouse(2, 2, 1, 3), 0);
    EXPECT_EQ(made.size(), 1u);
}

TEST(YViewInput, RawEventsFollowTheMaskAndTheWorldMayCancelThem) {
    InputWorld w;
    YView& v = *w.browser;
    YvRef<YvEvent> e(new YvEvent());
    v.event.setValue(e.get());
    // A route that cancels every "mousedown".
    struct Cancel : YvConnection {
        explicit Cancel(YvEvent* e) : e(e) {}
        int OnTrigger(YvField*) override {
            if (std::string(e->type.getValue()) == "mousedown") e->returnValue.setValue(false);
            return 1;
        }
        YvEvent* e;
    };
    e->type.addConnection(new Cancel(e.get()));
    EXPECT_TRUE(v.SendMouseEvent(0x1f, "mousedown", 63, 0, 1));
    EXPECT_NEAR(e->position.x, 1, 1e-6f);
    EXPECT_NEAR(e->position.y, 64.0f / 63 * 2 - 1, 1e-6f);
    EXPECT_EQ(e->button.getValue(), 1);
    EXPECT_FALSE(v.SendMouseEvent(0x1f, "mouseup", 10, 10, 0));
    // The modifiers come from the browser's key table.
    struct Modifier {
        int key;
        YvSFBool YvEvent::*field;
    };
    for (const Modifier& m : {Modifier{16, &YvEvent::shiftKey}, Modifier{17, &YvEvent::ctrlKey},
                              Modifier{18, &YvEvent::altKey}}) {
        v.SetKeyState(m.key, true);
        v.SendMouseEvent(0x1f, "mousedown", 10, 10, 1);
        EXPECT_TRUE((e.get()->*m.field).getValue()) << m.key;
        v.SetKeyState(m.key, false);
        v.SendMouseEvent(0x1f, "mouseup", 10, 10, 0);
        EXPECT_FALSE((e.get()->*m.field).getValue()) << m.key;
    }
    v.SetKeyState(16, true);
    EXPECT_FALSE(v.SendKeyEvent(0xe0, "keydown", 65, 0));
    EXPECT_EQ(e->keyCode.getValue(), 65);
    EXPECT_TRUE(e->shiftKey.getValue());
    v.SetKeyState(16, false);
    EXPECT_STREQ(e->type.getValue(), "keydown");
    // The variants: the screen position as well, the position given directly,
    // the type alone; each may be cancelled as the plain event.
    EXPECT_TRUE(v.SendScreenEvent(0x1f, "mousedown", 10, 10, 110, 90, 1));
    EXPECT_EQ(e->screen.x, 110);
    EXPECT_EQ(e->screen.y, 90);
    EXPECT_FALSE(v.SendPositionEvent(0x1f, "mousemove", 0.25f, -0.5f, 0));
    EXPECT_EQ(e->position.x, 0.25f);
    EXPECT_EQ(e->position.y, -0.5f);
    EXPECT_STREQ(e->type.getValue(), "mousemove");
    EXPECT_TRUE(v.SendEventType(0x1f, "mousedown"));
    v.eventMask.setValue(0);
    EXPECT_FALSE(v.SendMouseEvent(0x1f, "mousedown", 10, 10, 1));
    EXPECT_FALSE(v.SendEventType(0x1f, "mouseout"));
    EXPECT_STREQ(e->type.getValue(), "mousedown");
}

TEST(YViewInput, WindowToNdcAndThePickRay) {
    InputWorld w;
    YView& v = *w.browser;
    Point3 p;
    v.WindowToNdc(0, 63, p, 0.5f);
    EXPECT_NEAR(p.x, -1, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f / 63 - 1, 1e-6f);
    EXPECT_EQ(p.z, 0.5f);
    // And back to the window pixel (a 64 x 64 view).
    int x = -1, y = -1;
    v.NdcToWindow(Point3(1, 1, 0), x, y);
    EXPECT_EQ(x, 63);
    EXPECT_EQ(y, 1);
    v.NdcToWindow(Point3(-1, -1, 0), x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 64);
    YRay ray;
    v.ComputePickRay(Point3(0, 0, 0), ray);
    EXPECT_NEAR(ray.direction.z, -1, 1e-5f);
    EXPECT_EQ(ray.axis, 2);
    EXPECT_NEAR(ray.tmax, 99.9f, 0.05f);
}

// A single object shown in place of a world is what the pointer picks.
TEST(YViewInput, ASingleObjectIsPicked) {
    InputWorld w;
    YView& v = *w.browser;
    YvRef<YShell> box = BuildFacetedBoxShell(nullptr, -0.5f, -0.5f, -0.5f, 1, 1, 1);
    ASSERT_EQ(v.SetObject(box.get(), false), 0);
    w.AimCamera(64);
    v.OnMouse(32, 32, 0, 2);
    ASSERT_TRUE(v.lastHit) << "the object was hit";
    EXPECT_NEAR(v.lastHit->worldPoint.z, 0.5f, 1e-3f) << "on its front";
    v.lastHit.reset();
    v.OnMouse(2, 2, 0, 2);
    EXPECT_FALSE(v.lastHit) << "beside it nothing";
}
