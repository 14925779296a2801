// Physical memory from /proc/meminfo: MemTotal and MemAvailable (MemFree on
// kernels without it), both in kB.
#include "platform/MemoryStatus.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool GetMemoryStatus(MemoryStatus& status) {
    status = MemoryStatus();
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    unsigned long long total = 0, available = 0, free = 0;
    bool haveAvailable = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        // The literal prefix must match, so each line sets at most one figure.
        if (std::sscanf(line, "MemTotal: %llu", &kb) == 1) total = kb;
        else if (std::sscanf(line, "MemAvailable: %llu", &kb) == 1) available = kb, haveAvailable = true;
        else if (std::sscanf(line, "MemFree: %llu", &kb) == 1) free = kb;
    }
    std::fclose(f);
    if (total == 0) return false;
    if (!haveAvailable) available = free;
    // The clamp keeps total minus available from wrapping around below zero.
    if (available > total) available = total;
    status.totalBytes = total * 1024;
    status.availableBytes = available * 1024;
    // Example: a total of 8000000 kB with 2000000 available gives 75.
    status.loadPercent = int((total - available) * 100 / total);
    return true;
}

}  // namespace platform
