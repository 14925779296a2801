// VRML time: wall-clock seconds since 1970-01-01 00:00 UTC, read from the
// clock in use (Clock::NowWallSeconds), so that tests can set it.
#pragma once

double GetWallClockTime();
