// The example plug-in's counting routine: no export reaches it. It shows a
// plug-in that keeps sending strings on its own, outside any fromScene call.
#pragma once

#include "mWstuff/mWDlls/mWDllInterface.h"

// Starting at 5: adds one, waits intervalMs, makes the count (in decimal) the
// list's only string and hands the list to callback with context; rounds
// times, or forever for a negative rounds. Nothing without a list or a
// callback.
void mWDllCountUp(mWStringList* list, void* context, mWDllCallback callback, int rounds, int intervalMs);

// The routine of the library itself: forever, every 500 ms, through the
// stored callback and context.
void mWDllCount(mWStringList* list);
