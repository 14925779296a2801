// The interpreter's loop speed (goal: 2 million iterations a second, writing an
// SFFloat global each time) and the compile speed (goal: 5 MB of source a
// second). The script budgets are lifted for the runs; a run that reports a
// message or leaves another value than the loop's fails.
#include <benchmark/benchmark.h>

#include <string>

#include "support/BenchGoals.h"
#include "BenchChecks.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptProgram.h"
#include "vrml/YvField.h"
#include "vrml/YvSFields.h"

namespace {

constexpr int kIterations = 1000000;

static void BM_ScriptLoop(benchmark::State& state) {
    const ScriptBudgets budgets;
    const BenchMessages messages;
    ScriptProgram program;
    // A double, so that the last value can be compared exactly.
    ScriptFieldObject* level = ScriptFieldObject::create(kYvSFTime, nullptr, false, nullptr);
    program.addGlobal("level", level);
    const int ok = program.compile(
        "function run() { var s = 0; for (i = 0; i < 1000000; i++) { s = s + i % 7 * 0.5; level = s; } }", "bench");
    if (ok != 1) {
        state.SkipWithError("compile failed");
        return;
    }
    ScriptArray none;
    auto* call = new ScriptCall(program.findFunction("run"), &none);
    call->addRef();
    auto* last = static_cast<YvSFTime*>(level->getField());
    for (auto _ : state) {
        last->setValue(-1);
        ScriptValue result;
        call->eval(result, nullptr);
        if (messages.failRun(state) || failOnResult(state, last->getValue(), 1499998.5)) break;
    }
    call->release();
    state.SetItemsProcessed(int64_t(state.iterations()) * kIterations);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

// About 1 MB of functions with loops, calls, members, strings and comments.
std::string generatedScript() {
    std::string source;
    for (int i = 0; source.size() < 1024 * 1024; ++i) {
        const std::string n = std::to_string(i);
        source += "// function " + n + "\n";
        source += "function f" + n + "(a, b, c) {\n";
        source += "  var s = 0, t = \"text " + n + "\";\n";
        source += "  for (i = 0; i < a; i++) { s += i * 0.5 + b % 3; if (s > 100) break; }\n";
        source += "  while (c > 0) { c = c - 1; t = t + c; }\n";
        source += "  /* a block comment */ x = new SFVec3f(1, 2, 3);\n";
        source += "  return s > 10 ? t.substring(1, 3) : f" + n + "(a - 1, b, c) + x.length;\n";
        source += "}\n";
    }
    return source;
}

static void BM_ScriptCompile(benchmark::State& state) {
    const std::string source = generatedScript();
    const BenchMessages messages;
    for (auto _ : state) {
        ScriptProgram program;
        if (program.compile(source.c_str(), "bench") != 1) {
            state.SkipWithError("compile failed");
            break;
        }
        benchmark::DoNotOptimize(program.getFunctionCount());
        if (messages.failRun(state)) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_ScriptCompile)->Unit(benchmark::kMillisecond);
const bool kGoals = AddBenchGoals({{"BM_ScriptLoop", "items_per_second", 2e6, kAtLeast},
                                   {"BM_ScriptCompile", "bytes_per_second", 5 << 20, kAtLeast}});

}  // namespace
