/*
 * Runs a VRML file read on a worker thread. The worker's reports are queued under a mutex in
 * YvDeferredReporter, and the owner replays them later. Run writes `result` before storing
 * kFinished with release, so an owner that sees kFinished through getState reads a complete
 * result. The destructor joins the thread.
 */
#include "nodes/grouping/YvMediaThread.h"

#include <system_error>

#include "media/ReadVrmlFile.h"

int YvDeferredReporter::keep(int kind, const char* text) {
    std::lock_guard<std::mutex> guard(lock_);
    kept_.emplace_back(kind, text ? text : "");
    return 0;
}

void YvDeferredReporter::replay(Reporter* sink) {
    // The queue is swapped out under the lock and delivered after it, so the sink runs without the
    // lock held. A null sink still empties the queue.
    std::vector<std::pair<int, std::string>> kept;
    {
        std::lock_guard<std::mutex> guard(lock_);
        kept.swap(kept_);
    }
    if (!sink) return;
    for (auto& [kind, text] : kept) {
        // The kinds are those given by keep: 0 error, 1 status, 2 warning, and anything else
        // trace.
        switch (kind) {
        case 0: sink->Error(text.c_str()); break;
        case 1: sink->Status(text.c_str()); break;
        case 2: sink->Warning(text.c_str()); break;
        default: sink->Trace(text.c_str()); break;
        }
    }
}

YvMediaThread::YvMediaThread(int m, const char* name) : mode(m), fileName(name ? name : "") {}

YvMediaThread::~YvMediaThread() {
    stopRequested.store(true);
    // The join waits for a read in progress to reach its end.
    if (thread_.joinable()) thread_.join();
}

bool YvMediaThread::Start() {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int YvMediaThread::Run() {
    state.store(kRunning, std::memory_order_relaxed);
    // Any mode other than kReadVrml finishes at once with -1 and reads nothing.
    if (mode != kReadVrml) {
        result = -1;
        state.store(kFinished, std::memory_order_release);
        return -1;
    }
    result = ReadVrmlFile(fileName.c_str(), &reports, scene, quiet ? kReadVrmlQuiet : 0);
    state.store(kFinished, std::memory_order_release);
    return result;
}

void YvMediaThread::stopAndDelete(YvMediaThread* thread) { delete thread; }
