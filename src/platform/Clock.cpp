#include "platform/Clock.h"

#include <atomic>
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

int64_t Clock::NowSeconds() const { return platform::ReadCalendarClock().seconds; }

int64_t Clock::NowMilliseconds() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
const Clock g_systemClock;
std::atomic<const Clock*> g_clock{&g_systemClock};
}  // namespace

const Clock& TheClock() { return *g_clock.load(); }
void SetClock(const Clock* clock) { g_clock.store(clock ? clock : &g_systemClock); }
