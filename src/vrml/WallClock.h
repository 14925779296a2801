// VRML time: wall-clock seconds since 1970-01-01 00:00 UTC. The calendar clock
// is read once as the origin; from then on time advances by the steady counter,
// so it never runs backwards when the system clock is set.
#pragma once

double GetWallClockTime();
