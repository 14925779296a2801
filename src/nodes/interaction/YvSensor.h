// The sensor base and the TimeSensor, the clock of every animation. The browser
// steps each listed TimeSensor once per frame; the step decides whether the
// sensor runs and sends isActive, cycleTime, fraction and time.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvSceneListed.h"

class YvSensor : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvSensor();
    YvFieldData* getFieldData() override;

    YvSFBool enabled{true};
    YvSFBool isActive{false};
    // True once the browser lists the sensor (time-sensor or menu-sensor list).
    bool registered = false;

    static YvClassFields fields;
};

class YvTimeSensor : public YvSensor, public YvTimeStepped {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvTimeSensor();
    YvFieldData* getFieldData() override;

    // One step at browser time t; 1 when the sensor is active after it, else 0.
    int updateTime(double t) override;
    // Handlers of set_startTime and set_stopTime (also reached as startTime and
    // stopTime by routes): a start received while active is held back until the
    // sensor stops.
    int setStartTime(YvField* value);
    int setStopTime(YvField* value);

    // Registers the sensor with the traversal's browser when no rebuild has
    // listed it yet; 1.
    int Do(YglRenderTraversal& t) override;
    // Nothing to do; 1.
    int Do(YTraversal& t) override;

    YvSFTime cycleInterval{1.0};
    YvSFBool loop{false};
    YvSFTime stopTime{0.0};
    YvSFTime startTime{0.0};
    YvSFTime cycleTime{-1.0};
    YvSFFloat fraction{0.0f};
    YvSFTime time{-1.0};

    static YvClassFields fields;

private:
    void step(double t);
    void setActive(bool on);

    double lastTime_ = -1.1233333;
    double lastRemainder_ = 0.0;
    double pendingStartTime_ = 0.0;
    double pendingStartStamp_ = 0.0;
};
