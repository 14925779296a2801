/*
 * Drives YvTimeSensor by calling updateTime at chosen times and compares the outputs it sends,
 * which an EventRecorder logs in order as name=value strings. The Sensor fixture sets the input
 * fields before it starts watching, and each step drains the recorder, so every log holds one
 * update's events. A table covers starts, stops, looping, exact cycle boundaries and invalid
 * cycles. Further tests cover disabling, and startTime and stopTime events sent while the sensor
 * is running or idle.
 */
#include "nodes/interaction/YvSensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interaction/EventRecorder.h"

namespace {

using Log = std::vector<std::string>;

struct Sensor {
    // Fields are set through value directly and before any watch, so setup itself logs nothing.
    Sensor(double start, double stop, double cycle, bool loop) {
        node.startTime.value = start;
        node.stopTime.value = stop;
        node.cycleInterval.value = cycle;
        node.loop.value = loop;
        rec.watch(node.isActive, "isActive");
        rec.watch(node.cycleTime, "cycleTime");
        rec.watch(node.fraction, "fraction");
        rec.watch(node.time, "time");
        rec.watch(node.startTime, "startTime");
    }
    Log step(double t) {
        node.updateTime(t);
        return rec.take();
    }
    YvTimeSensor node;
    EventRecorder rec;
};

}  // namespace

TEST(YvTimeSensor, Steps) {
    struct Step {
        double t;
        Log events;
        int loopBefore = -1;  // 0 or 1: loop is set so before the step
    };
    struct Case {
        const char* name;
        double start, stop, cycle;
        bool loop;
        std::vector<Step> steps;
    };
    // Worked case: with start 10 and cycle 4, time 15 lies in the cycle begun at 14, so cycleTime
    // is 14 and fraction is (15 - 14) / 4 = 0.25. At 18, exactly on a boundary, a new cycleTime of
    // 18 is sent with fraction 1, not 0.
    const Case cases[] = {
        {"looping sensor started in the past",
         10, 0, 4, true,
         {{15, {"isActive=TRUE", "cycleTime=14", "fraction=0.25", "time=15"}},
          {17, {"fraction=0.75", "time=17"}},
          {18, {"cycleTime=18", "fraction=1", "time=18"}}}},  // exact boundary
        {"starts exactly at its start time",
         10, 0, 4, false,
         {{10, {"isActive=TRUE", "cycleTime=10", "fraction=0", "time=10"}},
          {12, {"fraction=0.5", "time=12"}},
          // The step that ends it names the cycle it falls in.
          {15, {"fraction=1", "cycleTime=14", "time=15", "isActive=FALSE"}},
          {16, {}}}},
        {"single cycle over before the first step",
         1, 0, 2, false,
         {{5, {}}, {6, {}}}},
        {"whole run between two steps",
         10, 11, 4, true,
         {{5, {}}, {12, {"isActive=TRUE", "fraction=0.25", "time=12", "isActive=FALSE"}}}},
        {"stop time on a cycle boundary",
         10, 14, 2, true,
         {{11, {"isActive=TRUE", "cycleTime=10", "fraction=0.5", "time=11"}},
          {15, {"fraction=1", "cycleTime=14", "time=15", "isActive=FALSE"}}}},
        {"stop time at the start is ignored",
         10, 10, 2, true,
         {{11, {"isActive=TRUE", "cycleTime=10", "fraction=0.5", "time=11"}}}},
        {"a single cycle ends as a cycle before a later stop time",
         10, 30, 4, false,
         {{11, {"isActive=TRUE", "cycleTime=10", "fraction=0.25", "time=11"}},
          {15, {"fraction=1", "cycleTime=14", "time=15", "isActive=FALSE"}}}},
        {"loop turned off past the first cycle, then on again",
         10, 0, 4, true,
         {{15, {"isActive=TRUE", "cycleTime=14", "fraction=0.25", "time=15"}},
          {17, {"fraction=1", "cycleTime=14", "time=17", "isActive=FALSE"}, 0},
          {18, {}},
          // In phase with the old start time.
          {19, {"isActive=TRUE", "cycleTime=18", "fraction=0.25", "time=19"}, 1}}},
        {"no positive cycle never runs",
         0, 0, 0, true,
         {{1, {}}, {2, {}}}},
        {"a negative cycle never runs", 0, 0, -1, false, {{1, {}}, {2, {}}}},
        {"a cycle that is not a number never runs", 0, 5, std::nan(""), true, {{1, {}}, {6, {}}}},
    };
    for (const Case& c : cases) {
        Sensor s(c.start, c.stop, c.cycle, c.loop);
        for (const Step& step : c.steps) {
            // setValue, unlike the direct writes in Sensor, goes through the field, and the change
            // is made before this step's update.
            if (step.loopBefore >= 0) s.node.loop.setValue(step.loopBefore != 0);
            EXPECT_EQ(s.step(step.t), step.events) << c.name << " at " << step.t;
        }
    }
}

TEST(YvTimeSensor, DisablingStopsAndSendsOnlyIsActive) {
    Sensor s(0, 0, 1, true);
    s.step(0.5);
    // This is written through value, so the sensor only notices it at its next update. That update
    // sends isActive=FALSE with no fraction or time, and later steps send nothing.
    s.node.enabled.value = false;
    EXPECT_EQ(s.step(0.6), (Log{"isActive=FALSE"}));
    EXPECT_EQ(s.step(0.7), Log{});
}

TEST(YvTimeSensor, StartAndStopEventsWhileActive) {
    Sensor s(10, 0, 4, true);
    s.step(11);
    YvSFTime v;
    YvFieldData* data = s.node.getFieldData();
    // Both the bare field name and the set_ form are accepted as event names.
    auto send = [&](const char* name, double value) {
        v.value = value;
        YvNode::sendEventInByName(&v, &s.node, name);
    };
    // Held back while running, taken when the sensor stops.
    send("startTime", 20);
    EXPECT_EQ(s.node.startTime.getValue(), 10);
    send("set_stopTime", 9);  // before the start: ignored
    EXPECT_EQ(s.node.stopTime.getValue(), 0);
    send("stopTime", 13);
    EXPECT_EQ(s.node.stopTime.getValue(), 13);
    // stopTime 13 stops the sensor. Fraction is taken at 13, (13 - 10) / 4 = 0.75, while time is
    // the step's 14. The held startTime of 20 is then applied and sent last.
    EXPECT_EQ(s.step(14), (Log{"fraction=0.75", "time=14", "isActive=FALSE", "startTime=20"}));
    // Inactive: both go straight to the fields.
    send("set_startTime", 30);
    EXPECT_EQ(s.node.startTime.getValue(), 30);
    // The bare name is found as an event in, not only the set_ form.
    EXPECT_GE(data->findEventIn("startTime"), 0);
}

// A start received while inactive is taken at once; the stop time the file
// gave, now before it, is ignored, so a looping sensor runs from there on.
TEST(YvTimeSensor, AStartAfterTheFilesStopTimeRuns) {
    // With start 1 and stop 2, the first step at 1000, long after the stop, sends nothing.
    Sensor s(1, 2, 5, true);
    EXPECT_EQ(s.step(1000), Log{});
    YvSFTime v;
    v.value = 1000;
    YvNode::sendEventInByName(&v, &s.node, "startTime");
    // The start is applied and echoed as an event at once, before any step.
    EXPECT_EQ(s.rec.take(), Log{"startTime=1000"});
    // (1001.25 - 1000) / 5 = 0.25.
    EXPECT_EQ(s.step(1001.25), (Log{"isActive=TRUE", "cycleTime=1000", "fraction=0.25", "time=1001.25"}));
    // 1010 is 1000 + 2 × 5, a cycle boundary, so cycleTime moves to 1010 and fraction reads 1.
    EXPECT_EQ(s.step(1010), (Log{"cycleTime=1010", "fraction=1", "time=1010"}));
}
