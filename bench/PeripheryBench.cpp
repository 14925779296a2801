// AsciiText and ColorGradient: building the shell of two 40-character lines,
// extruded with both caps (goal: at most 50 ms), and ColorGradient's Modify
// over a large shell (goal: at least 20 million vertices per second).
#include <benchmark/benchmark.h>

#include <string>

#include "support/BenchGoals.h"
#include "geometry/YShell.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/YvAsciiText.h"
#include "nodes/grouping/YvColorGradient.h"

namespace {

void BM_AsciiTextTwoExtrudedLines(benchmark::State& state) {
    WorldFrame frame(64);
    const std::string line(40, 'W');
    frame.ReadVrml1("#VRML V1.0 ascii\nDEF T AsciiText { string [\"" + line + "\", \"" + line +
                    "\"] extrusion [0 0 0, 0 0 1] }");
    auto* text = static_cast<YvAsciiText*>(frame.scene->findNode(YvAtom("T")));
    YYvglRenderTraversal t;
    frame.Setup(t);
    for (auto _ : state) {
        // Each call rebuilds the shell from the same text, so every iteration pays for the full
        // build.
        text->BuildShell(t);
        benchmark::DoNotOptimize(text->getShell());
    }
    // Reports 0 vertices when the last build left no shell.
    state.counters["vertices"] = text->getShell() ? text->getShell()->vertices.count : 0;
}
BENCHMARK(BM_AsciiTextTwoExtrudedLines)->Unit(benchmark::kMillisecond);

void BM_ColorGradientModify(benchmark::State& state) {
    const int n = int(state.range(0));
    YvRef<YShell> shell(new YShell());
    PointArray v;
    // Rows of 1000 points 0.01 apart: with n = 1 << 20 that is 1048 full rows and a last row of
    // 576 points.
    for (int i = 0; i < n; ++i) v.Append(Point3(float(i % 1000) * 0.01f, float(i / 1000) * 0.01f, 0));
    shell->SetVertices(v);
    YvRef<YvColorGradient> gradient(new YvColorGradient());
    PointArray colors;
    colors.Append(Point3(1, 0, 0));
    colors.Append(Point3(0, 1, 0));
    colors.Append(Point3(0, 0, 1));
    // Three colours for the gradient, red, green and then blue.
    gradient->colors.setValues(colors);
    YTraversal t;
    // Modify runs on the same shell each time, so each iteration sees the same n vertices.
    for (auto _ : state) benchmark::DoNotOptimize(gradient->Modify(t, shell.get()));
    // Iteration-invariant rate: n times the iterations, divided by the elapsed time, gives
    // vertices per second.
    state.counters["vertices/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ColorGradientModify)->Arg(1 << 20);
// The time goal is in seconds, so 0.050 is 50 ms; each entry names a benchmark and the counter it
// reports.
const bool kGoals = AddBenchGoals({{"BM_AsciiTextTwoExtrudedLines", "time", 0.050, kAtMost},
                                   {"BM_ColorGradientModify", "vertices/s", 20e6, kAtLeast}});

}  // namespace
