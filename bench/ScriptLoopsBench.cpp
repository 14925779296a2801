// The interpreter's speed on five loops (bench/script-loops.js), each run once
// through an eventIn of a Script node: arithmetic with remainders on large
// operands, the same on small ones, function calls, building short strings and
// appending to one string. Reports iterations per second and the loop's result
// (also as the label, digit for digit); script-loops.sh runs the same loops
// through duk and node beside it and checks that all three agree. The rate is taken
// on the process's CPU time, which a loaded machine disturbs less than the
// clock on the wall. The script budgets are lifted for the runs; a run that
// reports a message or ends with another result than the loop's known one
// fails instead of giving a rate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchChecks.h"
#include "ScriptWorld.h"
#include "script/YvScript.h"
#include "vrml/YvSFields.h"
#include "vrml/YvScene.h"

namespace {

std::string LoopSource() {
    std::ifstream in(TOVEL_BENCH_DIR "/script-loops.js");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A Script node whose eventIn run<Loop> runs loop(n) and sends its result out.
std::string WorldText(const char* loop) {
    std::string source = LoopSource();
    source += std::string("function go(n, t) { result = ") + loop + "(n); }\n";
    std::string quoted;
    for (char c : source) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return "DEF S Script { eventIn SFInt32 go eventOut SFTime result\n  url \"vrmlscript: " + quoted + "\" }\n";
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void RunLoop(benchmark::State& state, const char* loop, int32_t n, double expected) {
    const ScriptBudgets budgets;
    const BenchMessages messages;
    const ScriptWorld world(WorldText(loop).c_str());
    YvScript* script = world.script;
    if (!script) {
        state.SkipWithError("no script");
        return;
    }
    auto* go = static_cast<YvSFInt32*>(script->getField("go"));
    auto* result = static_cast<YvSFTime*>(script->getField("result"));
    double seconds = 0;
    for (auto _ : state) {
        result->setValue(-1);
        const double start = CpuSeconds();
        go->setValue(n);
        seconds += CpuSeconds() - start;
        if (messages.failRun(state) || failOnResult(state, result->getValue(), expected)) return;
    }
    state.counters["it/s"] = double(n) * double(state.iterations()) / seconds;
    state.counters["result"] = result->getValue();
    char label[40];
    std::snprintf(label, sizeof label, "result %.17g", result->getValue());
    state.SetLabel(label);
}

// The known results are duk's.
void BM_Arith(benchmark::State& state) { RunLoop(state, "arith", 5000000, 927621); }
void BM_ArithSmall(benchmark::State& state) { RunLoop(state, "arithSmall", 5000000, 9999625); }
void BM_Calls(benchmark::State& state) { RunLoop(state, "calls", 3000000, 3000000); }
void BM_ShortStrings(benchmark::State& state) { RunLoop(state, "shortStrings", 2000000, 22888890); }
void BM_Append(benchmark::State& state) { RunLoop(state, "append", 100000, 100000); }

BENCHMARK(BM_Arith)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ArithSmall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Calls)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShortStrings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
