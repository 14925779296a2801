// The machine's physical memory as the system reports it.
#pragma once

#include <cstdint>

namespace platform {

struct MemoryStatus {
    uint64_t totalBytes = 0;
    uint64_t availableBytes = 0;
    // Share of the memory in use, 0..100.
    int loadPercent = 0;
};

// False when the figures cannot be read (all of them stay 0).
bool GetMemoryStatus(MemoryStatus& status);

}  // namespace platform
