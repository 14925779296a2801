/*
 * Checks LoadMeter, which turns two readings of /proc/stat and /proc/meminfo style text into
 * numbered meter resources for CPU and memory. Stat and MemInfo build those texts. A meter needs a
 * first Sample as a baseline before a second one can give a CPU share. Parsing, index clamping,
 * and the thread run by Start and ended by Stop are each checked on their own.
 */
#include "app/LoadMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::string Stat(uint64_t user, uint64_t idle) {
    // The cpu line has user time first and idle fourth, so Stat(30, 70) totals 100 ticks with 30
    // busy; ParsesProcTexts shows the cpu0 line after it is not added in.
    return "cpu  " + std::to_string(user) + " 0 0 " + std::to_string(idle) + " 0 0 0 0 0 0\ncpu0 1 2 3 4\n";
}

// Values are in kB; MemFree is given, but the used share comes from MemTotal and MemAvailable,
// since 255 available of 1000 reads as 75 % used.
std::string MemInfo(long long total, long long available) {
    return "MemTotal:       " + std::to_string(total) + " kB\nMemFree:          1000 kB\nMemAvailable:   " +
           std::to_string(available) + " kB\n";
}

TEST(LoadMeter, PaneResourcesTable) {
    struct Case {
        const char* name;
        uint64_t busyTicks, idleTicks;  // between the two samples
        long long memTotal, memAvailable;
        int cpuResource, memoryResource;
    } cases[] = {
        {"idle, memory 0 %", 0, 100, 1000, 1000, 224, 224},
        {"100 % busy, memory 7 %", 100, 0, 1000, 935, 227, 224},
        {"half busy, memory 8 %", 50, 50, 1000, 920, 229, 231},
        {"memory 64 % stays on the last bitmap", 0, 100, 1000, 360, 224, 228},
        {"memory 90 %", 0, 100, 1000, 100, 224, 228},
        {"memory unreadable", 0, 100, 0, 0, 224, 224},
    };
    for (const Case& c : cases) {
        LoadMeter meter;
        int cpu = 0, memory = 0;
        // The first sample is only a baseline and the second differs from it by busyTicks and
        // idleTicks, so {50, 50} is a half busy CPU; memory 935 of 1000 available is 6.5 % used,
        // which the table expects as 7 %.
        meter.Sample(Stat(1000, 1000), MemInfo(c.memTotal, c.memAvailable), cpu, memory);
        meter.Sample(Stat(1000 + c.busyTicks, 1000 + c.idleTicks), MemInfo(c.memTotal, c.memAvailable), cpu,
                     memory);
        EXPECT_EQ(cpu, c.cpuResource) << c.name;
        EXPECT_EQ(memory, c.memoryResource) << c.name;
    }
}

TEST(LoadMeter, IndexesAreHeldWithinTheBitmaps) {
    EXPECT_EQ(CpuMeterIndex(42), 0);
    EXPECT_EQ(CpuMeterIndex(100), 6);
    // Indexes past the last bitmap clamp to 7, and negative ones clamp to 0.
    EXPECT_EQ(CpuMeterIndex(200), 7);
    EXPECT_EQ(MemoryMeterIndex(64), 7);
    EXPECT_EQ(MemoryMeterIndex(-5), 0);
    EXPECT_EQ(MeterColumnRows(MeterResource(7)), 16);
    EXPECT_EQ(MeterColumnRows(MeterResource(1)), 2);
}

TEST(LoadMeter, ParsesProcTexts) {
    CpuTimes t;
    EXPECT_FALSE(ParseCpuTimes("intr 1 2\n", t));
    ASSERT_TRUE(ParseCpuTimes("garbage\n" + Stat(30, 70), t));
    EXPECT_EQ(t.total, 100u);
    EXPECT_EQ(t.busy, 30u);
    EXPECT_EQ(ParseMemoryUsed("MemTotal: 100 kB\n"), -1);
    EXPECT_EQ(ParseMemoryUsed(MemInfo(1000, 255)), 75);
}

TEST(LoadMeter, StopJoinsTheThreadAndEndsTheCalls) {
    std::atomic<int> calls{0};
    LoadMeter meter;
    meter.Start([&](int cpu, int memory) {
        EXPECT_GE(cpu, 224);
        EXPECT_LE(memory, 231);
        ++calls;
    }, 1);
    while (calls < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    meter.Stop();
    EXPECT_FALSE(meter.Running());
    // Calls are counted once Stop has returned; no callback may arrive in the next 20 ms, which
    // shows the thread has ended.
    const int after = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, after);
}

}  // namespace
