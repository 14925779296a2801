// The worker that reads an inline's file into its scene while the
// user-interface thread goes on drawing. The worker touches nothing but the
// scene being filled: its reports are kept and handed to the real sink by the
// owner, on the user-interface thread, when it takes the result.
//
// Hand-over: the worker writes result, then publishes state 2 (release); the
// owner reads result only after it has seen 2 (acquire) and joins the thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Reporter.h"

class YvScene;

// A sink that keeps what it is given, for replay on another thread.
class YvDeferredReporter : public Reporter {
public:
    int Error(const char* text) override { return keep(0, text); }
    int Status(const char* text) override { return keep(1, text); }
    int Warning(const char* text) override { return keep(2, text); }
    int Trace(const char* text) override { return keep(3, text); }
    // Sends what was kept to sink, in order, and forgets it.
    void replay(Reporter* sink);

private:
    int keep(int kind, const char* text);
    std::mutex lock_;
    std::vector<std::pair<int, std::string>> kept_;
};

class YvMediaThread {
public:
    enum Mode { kReadVrml = 1 };
    enum State { kCreated = 0, kRunning = 1, kFinished = 2 };

    YvMediaThread(int mode, const char* fileName);
    YvMediaThread(const YvMediaThread&) = delete;
    YvMediaThread& operator=(const YvMediaThread&) = delete;
    // Waits for a running worker.
    ~YvMediaThread();

    // Starts the worker; false when no thread could be made.
    bool Start();
    // Owner side: waits for the worker to end (a parse in progress runs to its
    // end) and deletes the object.
    static void stopAndDelete(YvMediaThread* thread);
    int getState() const { return state.load(std::memory_order_acquire); }
    // Valid once the state is kFinished.
    int getResult() const { return result; }
    // The reports of the read, for the owner to deliver.
    YvDeferredReporter& getReports() { return reports; }

    int mode;
    std::string fileName;
    bool quiet = false;
    YvScene* scene = nullptr;

private:
    int Run();

    std::atomic<int> state{kCreated};
    std::atomic<bool> stopRequested{false};
    int result = -1;
    YvDeferredReporter reports;
    std::thread thread_;
};
