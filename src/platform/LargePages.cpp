#include "platform/LargePages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform {

void* AllocateBlock(size_t bytes, size_t* granted) {
    if (bytes < kLargePageMinimum) {
        if (granted) *granted = bytes;
        return std::malloc(bytes);
    }
    const size_t rounded = (bytes + kLargePageBlock - 1) & ~(kLargePageBlock - 1);
    if (rounded < bytes) return nullptr;
    void* block = std::aligned_alloc(kLargePageBlock, rounded);
    if (!block) return nullptr;
#ifdef MADV_HUGEPAGE
    // Only advice: a refusal leaves ordinary pages, which work the same.
    (void)madvise(block, rounded, MADV_HUGEPAGE);
#endif
    if (granted) *granted = rounded;
    return block;
}

}  // namespace platform
