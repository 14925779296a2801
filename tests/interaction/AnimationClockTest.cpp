// Worlds animated by the browser clock: TimeSensors listed by the browser's
// scene information (or registered by the first frame that draws them) are
// stepped by each frame's time update, and their events cascade through
// interpolators into transforms, materials, coordinates and normals. The clock
// is set by the test; a frame is the browser's time step followed by the
// drawing, as in the browser's redraw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "interaction/EventRecorder.h"
#include "nodes/interaction/YvInterpolator.h"
#include "nodes/interaction/YvSensor.h"
#include "platform/FakeRenderWindow.h"
#include "platform/Settings.h"
#include "platform/d3d/DxObjects.h"
#include "render/YD3Device.h"
#include "core/BrowserFixture.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "support/WorldFrame.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvProto.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

using Log = std::vector<std::string>;

// Reads text as a world and makes it the browser's, as loading a world does;
// the reader's messages go to messages.
YvRef<YvScene> Load(YView& browser, const std::string& text, std::vector<std::string>& messages) {
    YvTextReader in(text.c_str(), true);
    YvRef<YvScene> world{new YvScene()};
    world->setBrowser(&browser);
    in.reader.setScene(world.get());
    world->read(in.reader);
    messages = in.sink.messages;
    browser.SetScene(world.get());
    return world;
}

template <class T>
T* Find(YvScene& world, const char* name) {
    YvNode* node = world.findNode(YvAtom(name));
    return node && node->IsA(&T::classType) ? static_cast<T*>(node) : nullptr;
}

// A browser without a device: frames are time steps only.
struct ClockedWorld {
    explicit ClockedWorld(const std::string& text) : browser(new YView()) { world = Load(*browser, text, messages); }
    ~ClockedWorld() {
        world.release();
        browser->Term();
    }
    void Step(double t) {
        clock.seconds = t;
        browser->UpdateTime();
    }
    template <class T>
    T* find(const char* name) {
        return Find<T>(*world, name);
    }
    SetClockTo clock{0};
    YvRef<YView> browser;
    YvRef<YvScene> world;
    std::vector<std::string> messages;
};

// A browser with a 64 x 64 offscreen frame: each frame steps the time, then draws.
struct DrawnWorld {
    explicit DrawnWorld(const std::string& text, bool autoPlay = true) : frame(64) {
        frame.browser->autoPlay = autoPlay;
        frame.scene = Load(*frame.browser, text, messages);
    }
    ~DrawnWorld() { frame.browser->Term(); }
    YView& browser() { return *frame.browser; }
    YvScene& world() { return *frame.scene; }
    void Frame(double t) {
        clock.seconds = t;
        browser().UpdateTime();
        frame.Draw();
    }
    int Listed(YvNode* node) {
        YvMFNode& list = browser().sceneInfo->timeSensors;
        int count = 0;
        for (int32_t i = 0; i < list.getNum(); ++i) count += list.get1Value(i) == node;
        return count;
    }
    SetClockTo clock{0};
    WorldFrame frame;
    std::vector<std::string> messages;
};

const char* const kMovingBox =
    "DEF T TimeSensor { cycleInterval 4 loop TRUE }\n"
    "DEF P PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 8 0 0 ] }\n"
    "DEF X Transform { children Shape {\n"
    "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
    "  geometry Box {} } }\n"
    "ROUTE T.fraction_changed TO P.set_fraction\n"
    "ROUTE P.value_changed TO X.set_translation\n";

std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

}  // namespace

TEST(AnimationClock, BrowserFramesMoveATransform) {
    ClockedWorld w(kMovingBox);
    EXPECT_EQ(w.messages, std::vector<std::string>{});
    auto* sensor = w.find<YvTimeSensor>("T");
    auto* move = w.find<Yv2Transform>("X");
    ASSERT_TRUE(sensor && move);
    EXPECT_TRUE(sensor->registered) << "listed by the world's scene information";
    EventRecorder rec;
    rec.watch(sensor->cycleTime, "cycleTime");
    rec.watch(sensor->fraction, "fraction");
    struct Frame {
        double t;
        float x;
        Log events;
    } const frames[] = {
        {1, 2, {"cycleTime=0", "fraction=0.25"}},
        {6, 4, {"fraction=0.5"}},
        {8, 8, {"cycleTime=8", "fraction=1"}},  // the cycle boundary
    };
    for (const Frame& f : frames) {
        w.Step(f.t);
        EXPECT_EQ(rec.take(), f.events) << "t=" << f.t;
        EXPECT_FLOAT_EQ(move->translation.x, f.x) << "t=" << f.t;
        EXPECT_FLOAT_EQ(move->translation.y, 0) << "t=" << f.t;
        EXPECT_DOUBLE_EQ(sensor->time.getValue(), f.t);
    }
}

// One fraction reaches every kind of animated field inside the time step.
TEST(AnimationClock, InterpolatorsReachTheirTargetsInTheFrame) {
    ClockedWorld w(
        "DEF T TimeSensor { cycleInterval 10 }\n"
        "DEF PI PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 10 20 30 ] }\n"
        "DEF OI OrientationInterpolator { key [ 0 1 ] keyValue [ 0 1 0 0, 0 1 0 1 ] }\n"
        "DEF CI ColorInterpolator { key [ 0 1 ] keyValue [ 0 0 0.2, 0 0 1 ] }\n"
        "DEF SI ScalarInterpolator { key [ 0 1 ] keyValue [ 0, 1 ] }\n"
        "DEF KI CoordinateInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 0 0, 10 0 0, 11 0 0 ] }\n"
        "DEF NI NormalInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 0 1 0 ] }\n"
        "DEF X Transform { children Shape {\n"
        "  appearance Appearance { material DEF M Material { } }\n"
        "  geometry IndexedFaceSet { coord DEF C Coordinate { } normal DEF N Normal { } } } }\n"
        "ROUTE T.fraction TO PI.fraction ROUTE PI.value TO X.translation\n"
        "ROUTE T.fraction TO OI.fraction ROUTE OI.value TO X.rotation\n"
        "ROUTE T.fraction TO CI.fraction ROUTE CI.value TO M.diffuseColor\n"
        "ROUTE T.fraction TO SI.fraction ROUTE SI.value TO M.transparency\n"
        "ROUTE T.fraction TO KI.fraction ROUTE KI.value TO C.point\n"
        "ROUTE T.fraction TO NI.fraction ROUTE NI.value TO N.vector\n");
    EXPECT_EQ(w.messages, std::vector<std::string>{});
    auto* move = w.find<Yv2Transform>("X");
    auto* material = w.find<Yv2Material>("M");
    auto* coord = w.find<YvCoordinate>("C");
    auto* normal = w.find<Yv2Normal>("N");
    ASSERT_TRUE(move && material && coord && normal);
    w.Step(5);  // halfway through the single cycle
    EXPECT_FLOAT_EQ(move->translation.x, 5);
    EXPECT_FLOAT_EQ(move->translation.z, 15);
    EXPECT_NEAR(move->rotation.angle, 0.5f, 1e-5);
    EXPECT_NEAR(material->diffuseColor.blue, 0.6f, 1e-5);
    EXPECT_NEAR(material->diffuseColor.green, 0, 1e-5);
    EXPECT_NEAR(material->transparency.getValue(), 0.5f, 1e-6);
    ASSERT_EQ(coord->point.getNum(), 2);
    EXPECT_FLOAT_EQ(coord->point.values[0].x, 5);
    EXPECT_FLOAT_EQ(coord->point.values[1].x, 6);
    ASSERT_EQ(normal->vector.getNum(), 1);
    EXPECT_NEAR(normal->vector.values[0].x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(normal->vector.values[0].y, std::sqrt(0.5f), 1e-6);

    w.Step(12);  // past the single cycle: the last key values
    EXPECT_FLOAT_EQ(move->translation.x, 10);
    EXPECT_FLOAT_EQ(material->diffuseColor.blue, 1);
    EXPECT_FLOAT_EQ(coord->point.values[0].x, 10);
    EXPECT_FLOAT_EQ(normal->vector.values[0].y, 1);
}

// Where the moving box is, and is not, at its start and after one second.
struct MovingBoxSpot {
    const char* name;
    double t;
    int x;
    std::vector<int> colour;
};
const std::vector<int> kRed{255, 0, 0}, kBackground{0, 0, 0};
const MovingBoxSpot kMovingBoxSpots[] = {
    {"box at the centre", 0, 32, kRed},
    {"right of the box at the start", 0, 50, kBackground},
    {"box moved right by 2", 1, 50, kRed},
    {"the centre it left", 1, 32, kBackground},
};

TEST(AnimationClock, AnimatedBoxMovesAcrossTheFrame) {
    // 64 pixels see 4.14 units either side of the origin; the box's front face
    // spans about 8.6 pixels per unit from the centre column.
    DrawnWorld w(kMovingBox);
    ASSERT_TRUE(w.frame.rig.opened);
    for (const MovingBoxSpot& s : kMovingBoxSpots) {
        w.Frame(s.t);
        EXPECT_EQ(w.frame.Pixel(s.x, 32), s.colour) << s.name << ": " << Text(w.frame.Pixel(s.x, 32));
    }
}

namespace {

// The browser itself on a 64 x 64 offscreen window, with settings of its own.
struct OffscreenView {
    OffscreenView() : settings(dir / "tovel.ini"), system(MachineProfile::Mesa()), window(64, 64) {
        SetAppSettings(&settings);
        view = new YView();
        view->dxSystem = &system;
        view->programDir = dir.path();
    }
    ~OffscreenView() {
        view->Term();
        view = YvRef<YView>();
        SetAppSettings(nullptr);
    }
    std::vector<int> Pixel(int x, int y) { return browsertest::FrontPixel(*view, x, y); }
    TempDir dir;
    Settings settings;
    DxSystem system;
    FakeRenderWindow window;
    YvRef<YView> view;
};

}  // namespace

// The same animation loaded from a file and shown by the browser's own frames.
TEST(AnimationClock, RedrawAnimatesALoadedWorld) {
    SetClockTo clock(0);
    OffscreenView b;
    std::string error;
    ASSERT_EQ(b.view->Initialize(&b.window, "RGB Emulation", &error), 0) << error;
    WriteFile(b.dir / "moving.wrl", std::string("#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n") + kMovingBox);
    ASSERT_EQ(b.view->ReadFile((b.dir / "moving.wrl").c_str()), 0);
    for (const MovingBoxSpot& s : kMovingBoxSpots) {
        clock.seconds = s.t;
        b.view->Redraw();
        EXPECT_EQ(b.Pixel(s.x, 32), s.colour) << s.name << ": " << Text(b.Pixel(s.x, 32));
    }
}

namespace {

YvTimeSensor* AsSensor(YvNode* node) {
    return node && node->IsA(&YvTimeSensor::classType) ? static_cast<YvTimeSensor*>(node) : nullptr;
}

// How a case reaches its sensor; called before and after the first frame
// (null before it when the sensor does not exist yet).
using Reach = YvTimeSensor* (*)(DrawnWorld&);

YvTimeSensor* NamedT(DrawnWorld& w) { return Find<YvTimeSensor>(w.world(), "T"); }

YvTimeSensor* InLoadedInstance(DrawnWorld& w) {
    auto* instance = static_cast<YvProtoInstance*>(w.world().children.get1Value(0));
    return AsSensor(instance ? instance->body.get1Value(0) : nullptr);
}

// An instance made after the world was loaded: no rebuild sees it, and its body
// is built by the first traversal that reaches it.
YvTimeSensor* InLaterInstance(DrawnWorld& w) {
    if (w.world().children.getNum() == 0) {
        if (YvNode* instance = w.world().createNode(YvAtom("P"))) w.world().children.append(instance);
        return nullptr;
    }
    return InLoadedInstance(w);
}

// The inline is loaded by the browser's load walk, which lists no sensor.
YvTimeSensor* InInline(DrawnWorld& w) {
    auto* in = static_cast<Yv2Inline*>(w.world().children.get1Value(0));
    if (in && !in->loaded()) w.browser().LoadAllInlines(false, true, false);
    return AsSensor(in && in->loaded() ? in->children.get1Value(0) : nullptr);
}

}  // namespace

TEST(AnimationClock, SensorsEnterTheTimeSensorListOnce) {
    TempDir dir;
    WriteFile(dir / "inner.wrl", "#VRML V2.0 utf8\nDEF Inner TimeSensor { loop TRUE }\n");
    const std::string inlineWorld = "Inline { url \"" + (dir / "inner.wrl") + "\" }";
    struct Case {
        const char* name;
        std::string world;
        Reach reach;
        bool autoPlay;
        bool listedByRebuild;
    };
    const Case cases[] = {
        {"in the loaded world", "DEF T TimeSensor { loop TRUE }", NamedT, true, true},
        {"in a PROTO instance of the loaded world", "PROTO P [] { TimeSensor { loop TRUE } } P {}",
         InLoadedInstance, true, true},
        {"in a PROTO instance made later", "PROTO P [] { TimeSensor { loop TRUE } }", InLaterInstance, true, false},
        {"in an inline loaded later, autoPlay on", inlineWorld, InInline, true, false},
        {"in an inline loaded later, autoPlay off", inlineWorld, InInline, false, false},
    };
    for (const Case& c : cases) {
        DrawnWorld w(c.world, c.autoPlay);
        ASSERT_TRUE(w.frame.rig.opened);
        EXPECT_EQ(w.messages, std::vector<std::string>{}) << c.name;
        EXPECT_EQ(w.browser().clock.animating, int(c.listedByRebuild && c.autoPlay)) << c.name;
        if (YvTimeSensor* before = c.reach(w)) {
            EXPECT_EQ(before->registered, c.listedByRebuild) << c.name;
            EXPECT_EQ(w.Listed(before), int(c.listedByRebuild)) << c.name;
        } else {
            EXPECT_FALSE(c.listedByRebuild) << c.name;
        }

        w.Frame(10);  // the drawing registers what the rebuild missed
        YvTimeSensor* sensor = c.reach(w);
        ASSERT_NE(sensor, nullptr) << c.name;
        EXPECT_TRUE(sensor->registered) << c.name;
        EXPECT_EQ(w.Listed(sensor), 1) << c.name;
        EXPECT_EQ(w.browser().clock.animating, int(c.autoPlay)) << c.name << ": the sensor starts it with autoPlay";
        w.browser().RegisterTimeSensor(sensor);
        EXPECT_EQ(w.Listed(sensor), 1) << c.name << ": registered again, listed once";

        w.Frame(10.5);  // stepped once the list holds it
        EXPECT_TRUE(sensor->isActive.getValue()) << c.name;
        EXPECT_FLOAT_EQ(sensor->fraction.getValue(), 0.5f) << c.name;
    }
}

TEST(AnimationClock, OnlySensorsHeldByTheWorldRun) {
    EventRecorder rec;
    {
        ClockedWorld w("DEF T TimeSensor { loop TRUE } DEF U TimeSensor { loop TRUE }");
        auto* removed = w.find<YvTimeSensor>("T");
        auto* kept = w.find<YvTimeSensor>("U");
        ASSERT_TRUE(removed && kept);
        rec.watch(removed->isActive, "removed");
        rec.watch(kept->isActive, "kept");
        // Taken out of the world: only the list still holds it.
        w.world->children.remove(removed);
        YvRef<YvTimeSensor> never{new YvTimeSensor()};  // reached by no rebuild and no frame
        never->loop.setValue(true);
        rec.watch(never->isActive, "never");
        w.Step(1);
        EXPECT_EQ(rec.take(), Log{"kept=TRUE"});
        EXPECT_EQ(w.browser->sceneInfo->timeSensors.getNum(), 1) << "the removed sensor left the list";
        EXPECT_EQ(w.browser->sceneInfo->timeSensors.get1Value(0), kept);
        w.Step(2);
        EXPECT_FALSE(never->registered);
        EXPECT_FALSE(never->isActive.getValue());
    }
    EXPECT_EQ(rec.take(), Log{}) << "nothing more, not even while the world goes";
}

// Start and stop times routed to a running sensor during frames. Go is a
// disabled sensor used as the source of the events: setting its fields sends
// them to T's startTime and stopTime, which reach T's handlers.
TEST(AnimationClock, StartAndStopEventsDuringFrames) {
    struct Send {
        const char* field;  // "start" or "stop"
        double value;
    };
    struct Frame {
        double t;
        std::vector<Send> sends;  // after the frame's time step
        Log events;               // of the step and the sends
    };
    struct Case {
        const char* name;
        double start;  // T's startTime in the file
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"a held start is taken in the stopping step when not earlier than it", 0,
         {{1, {{"start", 20}, {"stop", 6}}, {"isActive=TRUE", "cycleTime=0", "fraction=0.25", "stopTime=6"}},
          {7, {}, {"fraction=0.5", "time=7", "isActive=FALSE", "startTime=20"}},
          {21, {}, {"isActive=TRUE", "cycleTime=20", "fraction=0.25"}}}},
        {"a held start earlier than the stopping step is dropped", 0,
         {{1, {{"start", 5}, {"stop", 6}}, {"isActive=TRUE", "cycleTime=0", "fraction=0.25", "stopTime=6"}},
          {7, {}, {"fraction=0.5", "time=7", "isActive=FALSE"}},
          {9, {}, {}}}},
        {"a start and a stop to one time in one frame restart the sensor", 0,
         {{5,
           {{"start", 5}, {"stop", 5}},
           {"isActive=TRUE", "cycleTime=4", "fraction=0.25", "startTime=5", "stopTime=5"}},
          {6, {}, {"fraction=0.25"}},
          {9, {}, {"cycleTime=9", "fraction=1"}}}},
        {"a start and a stop to one time in two frames stop it", 0,
         {{5, {{"start", 5}}, {"isActive=TRUE", "cycleTime=4", "fraction=0.25"}},
          {6, {{"stop", 5}}, {"fraction=0.5", "stopTime=5"}},
          {7, {}, {"fraction=0.25", "time=7", "isActive=FALSE"}}}},
        {"a stop before the start is ignored while active", 2,
         {{4, {{"stop", 1}}, {"isActive=TRUE", "cycleTime=2", "fraction=0.5"}},
          {5, {}, {"fraction=0.75"}}}},
        {"a stop at the start is stored but does not stop", 2,
         {{4, {{"stop", 2}}, {"isActive=TRUE", "cycleTime=2", "fraction=0.5", "stopTime=2"}},
          {5, {}, {"fraction=0.75"}}}},
    };
    for (const Case& c : cases) {
        ClockedWorld w("DEF T TimeSensor { cycleInterval 4 loop TRUE startTime " + std::to_string(c.start) +
                       " }\n"
                       "DEF Go TimeSensor { enabled FALSE }\n"
                       "ROUTE Go.startTime TO T.startTime\n"
                       "ROUTE Go.stopTime TO T.stopTime\n");
        auto* sensor = w.find<YvTimeSensor>("T");
        auto* go = w.find<YvTimeSensor>("Go");
        ASSERT_TRUE(sensor && go) << c.name;
        EXPECT_EQ(w.messages, std::vector<std::string>{}) << c.name;
        EventRecorder rec;
        rec.watch(sensor->isActive, "isActive");
        rec.watch(sensor->cycleTime, "cycleTime");
        rec.watch(sensor->fraction, "fraction");
        rec.watch(sensor->time, "time");
        rec.watch(sensor->startTime, "startTime");
        rec.watch(sensor->stopTime, "stopTime");
        for (const Frame& f : c.frames) {
            w.Step(f.t);
            for (const Send& s : f.sends) {
                YvSFTime& field = std::string(s.field) == "start" ? go->startTime : go->stopTime;
                field.setValue(s.value);
            }
            Log events = rec.take();
            // time is sent by every running step; it is checked only where it ends a run.
            std::erase_if(events, [&](const std::string& e) {
                return e.rfind("time=", 0) == 0 && std::find(f.events.begin(), f.events.end(), e) == f.events.end();
            });
            EXPECT_EQ(events, f.events) << c.name << " at " << f.t;
        }
    }
}
