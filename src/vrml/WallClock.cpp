#include "vrml/WallClock.h"

#include <cstdint>

#include "platform/Clock.h"

namespace {

struct Origin {
    bool useCounter = false;
    int64_t frequency = 0;
    int64_t startCounter = 0;
    double startTime = 0;
};

double CalendarSeconds() {
    const platform::CalendarTime t = platform::ReadCalendarClock();
    return double(t.seconds) + t.milliseconds / 1000.0;
}

Origin MakeOrigin() {
    Origin o;
    if (platform::ReadCounterFrequency(o.frequency)) {
        o.startTime = CalendarSeconds();
        o.useCounter = platform::ReadCounter(o.startCounter);
    }
    return o;
}

}  // namespace

double GetWallClockTime() {
    // Built by the first caller, whichever thread that is; later calls only read it.
    static const Origin origin = MakeOrigin();
    int64_t now = 0;
    if (origin.useCounter && platform::ReadCounter(now))
        return double(now - origin.startCounter) / double(origin.frequency) + origin.startTime;
    return CalendarSeconds();
}
