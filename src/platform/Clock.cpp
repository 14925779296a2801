#include "platform/Clock.h"

#include <chrono>

namespace platform {

CalendarTime ReadCalendarClock() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return {ms / 1000, int(ms % 1000)};
}

bool ReadCounterFrequency(int64_t& ticksPerSecond) {
    using Period = std::chrono::steady_clock::period;
    ticksPerSecond = Period::den / Period::num;
    return ticksPerSecond > 0;
}

bool ReadCounter(int64_t& ticks) {
    ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return true;
}

}  // namespace platform
