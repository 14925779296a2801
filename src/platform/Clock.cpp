/*
 * Implements the platform clock reads with std::chrono and the default Clock on top of them.
 * NowWallSeconds pairs one calendar reading with one steady-counter reading, taken together once.
 * After that it adds elapsed counter ticks to that origin, and falls back to the calendar clock
 * when the counter is unavailable. The active Clock sits in an atomic pointer that SetClock swaps,
 * so TheClock on any thread returns either the system clock or an installed one.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {

CalendarTime ReadCalendarClock() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Splits, for example, 1700000000123 ms into 1700000000 s and 123 ms.
    return {ms / 1000, int(ms % 1000)};
}

bool ReadCounterFrequency(int64_t& ticksPerSecond) {
    using Period = std::chrono::steady_clock::period;
    // The period is seconds per tick as a ratio, so a nanosecond steady clock (1/1000000000) gives
    // 1000000000 ticks per second.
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

struct WallOrigin {
    bool useCounter = false;
    int64_t frequency = 0;
    int64_t startCounter = 0;
    double startTime = 0;
};

double CalendarSeconds() {
    const platform::CalendarTime t = platform::ReadCalendarClock();
    return double(t.seconds) + t.milliseconds / 1000.0;
}

WallOrigin MakeWallOrigin() {
    WallOrigin o;
    if (platform::ReadCounterFrequency(o.frequency)) {
        o.startTime = CalendarSeconds();
        o.useCounter = platform::ReadCounter(o.startCounter);
    }
    return o;
}

}  // namespace

double Clock::NowWallSeconds() const {
    // Built by the first caller, whichever thread that is; later calls only read it.
    static const WallOrigin origin = MakeWallOrigin();
    int64_t now = 0;
    if (origin.useCounter && platform::ReadCounter(now))
        return double(now - origin.startCounter) / double(origin.frequency) + origin.startTime;
    return CalendarSeconds();
}

namespace {
const Clock g_systemClock;
std::atomic<const Clock*> g_clock{&g_systemClock};
}  // namespace

const Clock& TheClock() { return *g_clock.load(); }
void SetClock(const Clock* clock) { g_clock.store(clock ? clock : &g_systemClock); }
