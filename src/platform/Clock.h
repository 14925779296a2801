// The two clocks of the platform: the calendar clock (seconds and milliseconds
// since 1970-01-01 00:00 UTC) and a steady high-resolution tick counter. Code
// whose behaviour depends on the date (cache expiry) reads it through the
// replaceable Clock below, so that tests can set the time.
#pragma once

#include <cstdint>

namespace platform {

struct CalendarTime {
    int64_t seconds;
    int milliseconds;
};

CalendarTime ReadCalendarClock();
// Each returns false when the counter cannot be read.
bool ReadCounterFrequency(int64_t& ticksPerSecond);
bool ReadCounter(int64_t& ticks);

}  // namespace platform

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the epoch.
    virtual int64_t NowSeconds() const;
    // Milliseconds of a steady clock (for intervals only).
    virtual int64_t NowMilliseconds() const;
    // Wall-clock seconds since the epoch with sub-second resolution: the
    // calendar clock read once as the origin, advanced by the steady counter
    // so that it never runs backwards when the system clock is set.
    virtual double NowWallSeconds() const;
};

// The clock in use; the system clock unless a test installed its own.
const Clock& TheClock();
// Installs a clock (tests); null puts the system clock back.
void SetClock(const Clock* clock);
