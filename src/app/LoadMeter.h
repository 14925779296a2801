// The status bar's load meter: pane 1 shows the processor load and pane 2 the
// use of physical memory as small bar graphs (bitmap resources 224..231). A
// worker samples /proc every 500 ms and hands the two resource numbers to a
// callback, which must pass them on to the user-interface thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Cumulative processor times of the "cpu" line of /proc/stat, in ticks.
struct CpuTimes {
    uint64_t busy = 0;
    uint64_t total = 0;
};

// The first "cpu " line of a /proc/stat text; false when there is none.
bool ParseCpuTimes(const std::string& procStat, CpuTimes& out);
// Physical memory in use in percent, 100 - truncate(available / total x 100),
// from a /proc/meminfo text; -1 when total or available is missing.
int ParseMemoryUsed(const std::string& meminfo);
// The processor value between two samples: 50 when idle, 100 when busy (the
// busy share halved above 50); 50 when no time passed.
int CpuLoadValue(const CpuTimes& before, const CpuTimes& now);
// The pane indexes: (cpu value - 50) / 8 and memory percent / 8, each held
// within 0..7 so that the panes never freeze at an out-of-range value.
int CpuMeterIndex(int cpuValue);
int MemoryMeterIndex(int memoryUsed);
// The bitmap resource of an index 0..7 (224, 231, 225, 229, 230, 226, 227, 228).
int MeterResource(int index);
// The rows (of 16) of a meter bitmap's column; 0 for an unknown resource.
int MeterColumnRows(int resource);

class LoadMeter {
public:
    // Receives the resources of pane 1 and pane 2, on the meter's thread.
    using Sink = std::function<void(int cpuResource, int memoryResource)>;

    LoadMeter() = default;
    ~LoadMeter() { Stop(); }
    LoadMeter(const LoadMeter&) = delete;
    LoadMeter& operator=(const LoadMeter&) = delete;

    // Starts sampling every periodMs; the first sample has no earlier one and
    // reports the processor as idle.
    void Start(Sink sink, int periodMs = 500);
    // Ends the thread and waits for it; the sink is not called afterwards.
    void Stop();
    bool Running() const { return thread_.joinable(); }

    // One sample from the given texts (the thread reads /proc).
    void Sample(const std::string& procStat, const std::string& meminfo, int& cpuResource, int& memoryResource);

private:
    void Run(int periodMs);

    Sink sink_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    CpuTimes previous_;
    bool havePrevious_ = false;
};
