// The most heap memory a stretch of a test took on top of what it started
// with, where the allocator can tell: under AddressSanitizer its allocation
// hooks see every malloc and free of the process. Elsewhere Measured() is
// false and Growth() 0: a test then checks the rest of its case only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The allocator's interface (sanitizer/allocator_interface.h, which not every
// compiler installs).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#define TOVEL_PEAK_MEMORY 1
#endif

namespace testsupport {

class PeakMemory {
public:
    PeakMemory() {
#ifdef TOVEL_PEAK_MEMORY
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        (void)installed;
#endif
        Net().store(0);
        Peak().store(0);
        Watching().store(true);
    }
    ~PeakMemory() { Watching().store(false); }
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;

    static bool Measured() {
#ifdef TOVEL_PEAK_MEMORY
        return true;
#else
        return false;
#endif
    }
    // The largest amount held at once above the start, in bytes.
    int64_t Growth() const { return Peak().load(); }

private:
    static std::atomic<bool>& Watching() {
        static std::atomic<bool> watching{false};
        return watching;
    }
    static std::atomic<int64_t>& Net() {
        static std::atomic<int64_t> net{0};
        return net;
    }
    static std::atomic<int64_t>& Peak() {
        static std::atomic<int64_t> peak{0};
        return peak;
    }
#ifdef TOVEL_PEAK_MEMORY
    static void OnMalloc(const volatile void*, size_t size) {
        if (!Watching().load(std::memory_order_relaxed)) return;
        const int64_t now = Net().fetch_add(int64_t(size)) + int64_t(size);
        int64_t peak = Peak().load();
        while (now > peak && !Peak().compare_exchange_weak(peak, now)) {
        }
    }
    static void OnFree(const volatile void* ptr) {
        if (!Watching().load(std::memory_order_relaxed) || !ptr) return;
        Net().fetch_sub(int64_t(__sanitizer_get_allocated_size(ptr)));
    }
#endif
};

}  // namespace testsupport
