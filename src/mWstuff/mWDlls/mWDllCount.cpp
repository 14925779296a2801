/*
 * Runs the counting loop. Each round raises the count, optionally sleeps, replaces the list's
 * contents with the number and hands the list to the callback.
 */
#include "mWstuff/mWDlls/mWDllCount.h"

#include <chrono>
#include <string>
#include <thread>

void mWDllCountUp(mWStringList* list, void* context, mWDllCallback callback, int rounds, int intervalMs) {
    if (!list || !callback) return;
    // With rounds 2, the strings sent are "6", then "7".
    for (int count = 5, round = 0; rounds < 0 || round < rounds; ++round) {
        ++count;
        if (intervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        list->clear(list->handle);
        list->append(list->handle, std::to_string(count).c_str());
        callback(context, list);
    }
}
