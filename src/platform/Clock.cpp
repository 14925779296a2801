#include "platform/Clock.h"

#include <atomic>
#include <chrono>

int64_t Clock::NowSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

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
