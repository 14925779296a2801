// A wall clock that a test sets: installed for the object's lifetime, so that
// the browser time and everything stamped with it follow the test.
#pragma once

#include "platform/Clock.h"

class SetClockTo : public Clock {
public:
    explicit SetClockTo(double seconds) : seconds(seconds) { SetClock(this); }
    ~SetClockTo() override { SetClock(nullptr); }
    double NowWallSeconds() const override { return seconds; }
    double seconds;
};
