// Large pages for big, freshly written arrays: the system then fills them in
// 2 MB steps instead of one fault per 4 KB page, which otherwise dominates the
// cost of writing a few megabytes of new memory.
#pragma once

#include <cstddef>

namespace platform {

// Blocks at least this large start on a large page and are advised.
constexpr size_t kLargePageBlock = size_t(2) << 20;

// A block of at least bytes for std::free and std::realloc, or null. One of
// kLargePageBlock or more is rounded up to whole large pages, starts on one
// and is advised to be backed by them where the system offers them.
void* AllocateBlock(size_t bytes, size_t* granted = nullptr);

}  // namespace platform
