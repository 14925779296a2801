/*
 * Turns /proc/stat and /proc/meminfo texts into two bitmap resource numbers for the status bar's
 * meter panes. The worker thread started by Start reads both files each period and passes them to
 * Sample. Sample keeps the previous processor times so that load is measured between two samples,
 * then maps each value to an index 0..7 and each index to a resource. The sink receives the pair
 * while the worker holds the mutex that Stop also takes.
 */
#include "app/LoadMeter.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

const int kResources[8] = {224, 231, 225, 229, 230, 226, 227, 228};
// Parallel to kResources: MeterColumnRows finds a resource's position there and returns the entry
// at the same position, so 229 at position 3 gives 6.
const int kColumnRows[8] = {0, 2, 4, 6, 8, 10, 12, 16};

std::string ReadText(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    // A file that cannot be opened yields "", which the parsers reject.
    text << in.rdbuf();
    return text.str();
}

// The number after "key:" in a /proc/meminfo text; -1 when missing.
long long MemInfoValue(const std::string& text, const std::string& key) {
    size_t at = 0;
    while ((at = text.find(key + ":", at)) != std::string::npos) {
        // Only a match at the start of a line counts, so "Cached" is not found inside
        // "SwapCached:".
        if (at == 0 || text[at - 1] == '\n') {
            // The stream skips the blanks after the colon, and the kB unit after the number is
            // left unread.
            std::istringstream line(text.substr(at + key.size() + 1, 64));
            long long value = -1;
            if (line >> value) return value;
            return -1;
        }
        at += key.size();
    }
    return -1;
}

}  // namespace

bool ParseCpuTimes(const std::string& procStat, CpuTimes& out) {
    size_t at = 0;
    // The space in "cpu " skips the per-processor lines cpu0, cpu1 and so on.
    while (at < procStat.size() && procStat.compare(at, 4, "cpu ") != 0) {
        at = procStat.find('\n', at);
        if (at == std::string::npos) return false;
        ++at;
    }
    if (at >= procStat.size()) return false;
    std::istringstream line(procStat.substr(at + 4, procStat.find('\n', at) - at));
    uint64_t value = 0, total = 0, idle = 0;
    int field = 0;
    while (line >> value) {
        total += value;
        if (field == 3 || field == 4) idle += value;  // idle and iowait
        ++field;
    }
    if (field < 4) return false;
    out.total = total;
    // For example, fields 100 0 50 800 50 give total 1000, idle 850 and busy 150.
    out.busy = total - idle;
    return true;
}

int ParseMemoryUsed(const std::string& meminfo) {
    const long long total = MemInfoValue(meminfo, "MemTotal");
    const long long available = MemInfoValue(meminfo, "MemAvailable");
    if (total <= 0 || available < 0) return -1;
    // For example, MemTotal 8000 and MemAvailable 2000 give 100 - 25 = 75.
    return 100 - int(float(available) / float(total) * 100.0f);
}

int CpuLoadValue(const CpuTimes& before, const CpuTimes& now) {
    // A counter that did not grow, or went back, gives the idle value instead of a division by
    // zero.
    if (now.total <= before.total || now.busy < before.busy) return 50;
    const uint64_t busy = std::min(now.busy - before.busy, now.total - before.total);
    // For example, busy going from 200 to 250 and total from 1000 to 1100 gives 50 * 100 / 100 =
    // 50, halved to 25, so 75; CpuMeterIndex(75) is 3 and MeterResource(3) is 229.
    return 50 + int(busy * 100 / (now.total - before.total)) / 2;
}

int CpuMeterIndex(int cpuValue) { return std::clamp((cpuValue - 50) / 8, 0, 7); }

int MemoryMeterIndex(int memoryUsed) { return std::clamp(memoryUsed / 8, 0, 7); }

int MeterResource(int index) { return kResources[std::clamp(index, 0, 7)]; }

int MeterColumnRows(int resource) {
    for (int i = 0; i < 8; ++i)
        if (kResources[i] == resource) return kColumnRows[i];
    return 0;
}

void LoadMeter::Sample(const std::string& procStat, const std::string& meminfo, int& cpuResource,
                       int& memoryResource) {
    CpuTimes now;
    int cpu = 50;
    if (ParseCpuTimes(procStat, now)) {
        // With no earlier sample, or when /proc/stat has no cpu line, the processor value stays
        // 50; a failed parse also keeps the previous times.
        if (havePrevious_) cpu = CpuLoadValue(previous_, now);
        previous_ = now;
        havePrevious_ = true;
    }
    cpuResource = MeterResource(CpuMeterIndex(cpu));
    // A missing meminfo value (-1) is raised to 0 and shows as index 0.
    memoryResource = MeterResource(MemoryMeterIndex(std::max(ParseMemoryUsed(meminfo), 0)));
}

void LoadMeter::Start(Sink sink, int periodMs) {
    // Any running thread is ended and joined before sink_ and stop_ are replaced for the new one.
    Stop();
    sink_ = std::move(sink);
    stop_ = false;
    thread_ = std::thread([this, periodMs] { Run(periodMs); });
}

void LoadMeter::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ is set under the mutex, so the worker cannot test the predicate and then miss the
        // notification.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LoadMeter::Run(int periodMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // The lock is released while /proc is read, so Stop does not wait for the reads.
        lock.unlock();
        int cpu = 0, memory = 0;
        Sample(ReadText("/proc/stat"), ReadText("/proc/meminfo"), cpu, memory);
        lock.lock();
        // Under the lock: Stop cannot return while the sink runs.
        if (stop_) break;
        if (sink_) sink_(cpu, memory);
        // Waits one period, or returns at once when Stop sets stop_.
        wake_.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return stop_; });
    }
}
