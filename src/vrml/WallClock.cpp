/*
 * Reads the current wall-clock time in seconds from the clock in use.
 */
#include "vrml/WallClock.h"

#include "platform/Clock.h"

double GetWallClockTime() { return TheClock().NowWallSeconds(); }
