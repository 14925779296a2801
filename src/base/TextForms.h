// Helpers shared by the text forms of the value types and arrays.
#pragma once

#include "base/AStream.h"

// True when a text-form step failed: a write error, or a read that found nothing.
inline bool IoFailed(const AStream& s, int result) { return result < 0 || (s.IsReading() && result == 0); }
