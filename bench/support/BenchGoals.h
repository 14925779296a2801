// The goals a bench written on the benchmark library states for its runs. A
// bench registers them beside its BENCHMARK lines; the benches' main
// (BenchMain.cpp) checks every run reported against them, names each miss
// after the figures and exits with 1 when one was missed.
//
//   const bool goals = AddBenchGoals({{"BM_Pick", "picks/s", 2000, kAtLeast}});
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

enum BenchGoalSense { kAtLeast, kAtMost };

struct BenchGoal {
    // The run: a benchmark's family name (every argument) or its full name
    // ("BM_Trimmed/250").
    std::string run;
    // A counter of the run ("picks/s", "items_per_second", "bytes_per_second"),
    // or "time": CPU seconds per iteration.
    std::string figure;
    double bound;
    BenchGoalSense sense;
    // When set, the bound is a factor of the same figure of this other run.
    std::string relativeTo = {};
};

inline std::vector<BenchGoal>& BenchGoals() {
    static std::vector<BenchGoal> goals;
    return goals;
}

inline bool AddBenchGoals(std::initializer_list<BenchGoal> goals) {
    BenchGoals().insert(BenchGoals().end(), goals);
    return true;
}
