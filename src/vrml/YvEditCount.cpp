#include "vrml/YvEditCount.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::unordered_map<const YvNode*, uint32_t>& Counts() {
    static std::unordered_map<const YvNode*, uint32_t> counts;
    return counts;
}
// Nodes are read on worker threads too: the table is only touched under the lock,
// and not at all while nothing is watched.
std::atomic<bool> anyWatched{false};
}  // namespace

uint32_t YvWatchEdits(const YvNode* node) {
    std::lock_guard<std::mutex> hold(Lock());
    anyWatched.store(true, std::memory_order_relaxed);
    return Counts().try_emplace(node, 0u).first->second;
}

void YvNoteEdit(const YvNode* node) {
    if (!anyWatched.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(Lock());
    auto it = Counts().find(node);
    if (it != Counts().end()) ++it->second;
}

void YvForgetEdits(const YvNode* node) {
    if (!anyWatched.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(Lock());
    Counts().erase(node);
}
