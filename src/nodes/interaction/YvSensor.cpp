#include "nodes/interaction/YvSensor.h"

#include <algorithm>
#include <cmath>

#include "nodes/YNodeBrowser.h"
#include "vrml/YTraversal.h"

RT_DEFINE_ABSTRACT_TYPE(YvSensor, YvNode);
RT_DEFINE_TYPE(YvTimeSensor, YvSensor);

namespace {
const YvFieldDecl kSensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
};

const YvFieldDecl kTimeSensorFields[] = {
    {"cycleInterval", kYvExposedField, yvFieldOf<&YvTimeSensor::cycleInterval>},
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"loop", kYvExposedField, yvFieldOf<&YvTimeSensor::loop>},
    {"set_startTime", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvTimeSensor::setStartTime),
     &YvSFTime::classType, kYvSFTime},
    {"set_stopTime", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvTimeSensor::setStopTime),
     &YvSFTime::classType, kYvSFTime},
    {"stopTime", kYvExposedField, yvFieldOf<&YvTimeSensor::stopTime>},
    {"startTime", kYvExposedField, yvFieldOf<&YvTimeSensor::startTime>},
    {"cycleTime", kYvEventOut, yvFieldOf<&YvTimeSensor::cycleTime>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {.name = "fraction", .kind = kYvEventOut, .member = yvFieldOf<&YvTimeSensor::fraction>, .vrml97Affix = true},
    {"time", kYvEventOut, yvFieldOf<&YvTimeSensor::time>},
};

// The value of a time event, or false when the event carries no time.
bool timeOf(const YvField* value, double& out) {
    if (!value || !value->IsA(&YvSFTime::classType)) return false;
    out = static_cast<const YvSFTime*>(value)->getValue();
    return true;
}
}  // namespace

YvClassFields YvSensor::fields(kSensorFields);
YvClassFields YvTimeSensor::fields(kTimeSensorFields);

// ---------------------------------------------------------------- YvSensor

YvSensor::YvSensor() { fields.attach(this); }

YvFieldData* YvSensor::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- YvTimeSensor

YvTimeSensor::YvTimeSensor() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvTimeSensor::getFieldData() { return fields.data(); }

// A sensor that no scene-information rebuild listed (inline content, nodes made
// later) joins the browser's time-sensor list the first time a frame draws it.
int YvTimeSensor::Do(YglRenderTraversal& t) {
    if (!registered && t.browser) NodeBrowserOf(t.browser)->RegisterTimeSensor(this);
    return 1;
}

int YvTimeSensor::Do(YTraversal&) { return 1; }

void YvTimeSensor::setActive(bool on) { isActive.setValue(on); }

int YvTimeSensor::updateTime(double t) {
    step(t);
    return isActive.getValue() ? 1 : 0;
}

void YvTimeSensor::step(double t) {
    const bool wasActive = isActive.getValue();
    const double S = startTime.getValue();
    const double E = stopTime.getValue();
    const double C = cycleInterval.getValue();

    // A sensor without a positive cycle cannot run: it would divide by its cycle.
    if (!enabled.getValue() || t < S || !(C > 0.0)) {
        if (isActive.getValue()) setActive(false);
        lastTime_ = t;
        return;
    }
    const double elapsed = t - S;
    // The whole run fell between the previous step and this one.
    const bool ranSinceLastStep = S > lastTime_ && lastTime_ > 0;

    // A stop time after the start ends the run. A single cycle that ends before
    // the stop time ends as a cycle (below), with fraction 1 and its cycle time.
    if (E > S && (loop.getValue() || S + C >= E) && t >= E + 1e-7) {
        if (!wasActive) {
            if (!ranSinceLastStep) {
                lastTime_ = t;
                return;
            }
            setActive(true);
        }
        const double w = std::fmod(E - S, C);
        fraction.setValue(w < 1e-9 ? 1.0f : float(w / C));
        if (w <= 0.0001) cycleTime.setValue(E);
        time.setValue(t);
        if (isActive.getValue()) setActive(false);
        if (pendingStartTime_ >= t) startTime.setValue(pendingStartTime_);
        lastTime_ = t;
        return;
    }

    const double A = std::fmod(elapsed, C);
    const double cycleStart = S + std::floor(elapsed / C) * C;

    if (loop.getValue()) {
        if (!isActive.getValue()) setActive(true);
        if (A <= 0.0001 || !wasActive || lastRemainder_ > A) cycleTime.setValue(cycleStart);
        lastRemainder_ = A;
        fraction.setValue(A < 1e-9 && t > S ? 1.0f : float(A / C));
        time.setValue(t);
        lastTime_ = t;
        return;
    }

    if (elapsed >= C) {
        if (!wasActive) {
            if (!ranSinceLastStep) {
                lastRemainder_ = A;
                lastTime_ = t;
                return;
            }
            setActive(true);
        }
        fraction.setValue(1.0f);
        cycleTime.setValue(cycleStart);
        time.setValue(t);
        if (isActive.getValue()) setActive(false);
        if (pendingStartTime_ >= std::min(cycleStart, t)) startTime.setValue(pendingStartTime_);
        lastRemainder_ = A;
        lastTime_ = t;
        return;
    }

    if (!isActive.getValue()) setActive(true);
    if (A <= 0.0001 || !wasActive) cycleTime.setValue(cycleStart);
    fraction.setValue(wasActive && A < 1e-9 && t > S ? 1.0f : float(A / C));
    time.setValue(t);
    lastRemainder_ = A;
    lastTime_ = t;
}

int YvTimeSensor::setStartTime(YvField* value) {
    double v;
    if (!timeOf(value, v)) return 0;
    if (isActive.getValue()) {
        pendingStartTime_ = v;
        pendingStartStamp_ = getBrowserTime();
        return 1;
    }
    startTime.setValue(v);
    return 1;
}

int YvTimeSensor::setStopTime(YvField* value) {
    double v;
    if (!timeOf(value, v)) return 0;
    if (isActive.getValue()) {
        // A start and a stop to the same time in one frame restart the sensor.
        if (getBrowserTime() == pendingStartStamp_ && pendingStartTime_ == v) startTime.setValue(v);
        if (v < startTime.getValue()) return 1;
    }
    stopTime.setValue(v);
    return 1;
}
