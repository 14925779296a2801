// Guards that keep a benchmark from reporting a figure for work it did not do.
// BenchMessages collects every warning and error sent to theReporter while it
// lives; ScriptBudgets lifts the script budgets (steps and time of a call from
// outside, time of a frame) for a bench's runs, so that a loop that is slower
// than the budget shows up as slow instead of as cut off. A run that got a
// message, or whose result is not the known one, fails with SkipWithError,
// and the bench's main then exits with 1.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/Reporter.h"
#include "script/ScriptProgram.h"

class BenchMessages : public Reporter {
public:
    BenchMessages() : previous_(theReporter) { theReporter = this; }
    ~BenchMessages() override { theReporter = previous_; }
    BenchMessages(const BenchMessages&) = delete;
    BenchMessages& operator=(const BenchMessages&) = delete;

    int Error(const char* text) override { return note(text); }
    int Warning(const char* text) override { return note(text); }
    int Status(const char*) override { return 0; }
    int Trace(const char*) override { return 0; }

    int count() const { return count_; }
    const std::string& first() const { return first_; }

    // Fails the run with the first message when there was one; true then.
    bool failRun(benchmark::State& state) const {
        if (count_ == 0) return false;
        const std::string text = std::to_string(count_) + " message(s), first: " + first_;
        state.SkipWithError(text.c_str());
        return true;
    }

private:
    int note(const char* text) {
        if (count_++ == 0) first_ = text ? text : "";
        return 0;
    }

    Reporter* previous_;
    int count_ = 0;
    std::string first_;
};

// Raises the script budgets for the life of the scope and puts the old ones
// back after.
class ScriptBudgets {
public:
    ScriptBudgets() : steps_(ScriptCall::getStepBudget()), milliseconds_(ScriptCall::getTimeBudget()) {
        ScriptCall::setStepBudget(int64_t(1) << 60);
        ScriptCall::setTimeBudget(3600 * 1000);
    }
    ~ScriptBudgets() {
        ScriptCall::setStepBudget(steps_);
        ScriptCall::setTimeBudget(milliseconds_);
    }
    ScriptBudgets(const ScriptBudgets&) = delete;
    ScriptBudgets& operator=(const ScriptBudgets&) = delete;

private:
    int64_t steps_;
    int milliseconds_;
};

// Fails the run when a result differs from the known value; true then.
inline bool failOnResult(benchmark::State& state, double result, double expected) {
    if (result == expected || (std::isnan(result) && std::isnan(expected))) return false;
    char text[160];
    std::snprintf(text, sizeof text, "wrong result %.17g, expected %.17g", result, expected);
    state.SkipWithError(text);
    return true;
}
