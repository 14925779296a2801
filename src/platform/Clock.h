// The wall clock, behind an interface so that tests can set the time.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the epoch.
    virtual int64_t NowSeconds() const;
    // Milliseconds of a steady clock (for intervals only).
    virtual int64_t NowMilliseconds() const;
};

// The clock in use; the system clock unless a test installed its own.
const Clock& TheClock();
// Installs a clock (tests); null puts the system clock back.
void SetClock(const Clock* clock);
