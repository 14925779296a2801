// The two clocks of the platform: the calendar clock (seconds and milliseconds
// since 1970-01-01 00:00 UTC) and a steady high-resolution tick counter.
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
