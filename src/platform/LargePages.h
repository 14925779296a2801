// Large pages for big, freshly written arrays: the system then fills them in
// 2 MB steps instead of one fault per 4 KB page, which otherwise dominates the
// cost of writing a few megabytes of new memory.
#pragma once

#include <cstddef>

namespace platform {

// The size of a large page.
constexpr size_t kLargePageBlock = size_t(2) << 20;
// Blocks at least this large are made of whole large pages: one such page
// costs less to fill than this many bytes of small pages.
constexpr size_t kLargePageMinimum = kLargePageBlock / 4;

// A block of at least bytes for std::free and std::realloc, or null. One of
// kLargePageMinimum or more is rounded up to whole large pages, starts on one
// and is advised to be backed by them where the system offers them.
void* AllocateBlock(size_t bytes, size_t* granted = nullptr);

}  // namespace platform
