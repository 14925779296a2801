// Speed of the NURBS surface shell: tessellating a bicubic 8 x 8 surface on the
// Horner-evaluated grid, reported as vertices per second, and an in-place
// control-point update (values only, faces kept).
#include "core/geometry/YNurbsShell.h"
#include "vrml/YvNodeRef.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<Point3> Net(int n) {
    std::vector<Point3> p;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) p.push_back({float(i), float(j), std::sin(float(i)) * std::cos(float(j))});
    return p;
}

void BM_TessellateBicubic8x8(benchmark::State& state) {
    const int steps = int(state.range(0));
    const std::vector<Point3> net = Net(8);
    YvRef<YNurbsShell> s(new YNurbsShell());
    s->SetSurface(8, 8, 4, 4, net.data(), 0, nullptr, nullptr, nullptr, steps, steps);
    s->Tessellate();
    for (auto _ : state) {
        s->valuesValid = 0;  // a control-point change: values again, faces kept
        benchmark::DoNotOptimize(s->Tessellate());
    }
    state.counters["vertices/s"] = benchmark::Counter(double(s->vertices.count) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TessellateBicubic8x8)->Arg(127)->Arg(255);

void BM_TessellateNewSteps(benchmark::State& state) {
    const std::vector<Point3> net = Net(8);
    YvRef<YNurbsShell> s(new YNurbsShell());
    s->SetSurface(8, 8, 4, 4, net.data(), 0, nullptr, nullptr, nullptr, 255, 255);
    bool flip = false;
    for (auto _ : state) {
        s->SetSteps(flip ? 255 : 251, flip ? 255 : 251);  // face list and samples rebuilt
        flip = !flip;
        benchmark::DoNotOptimize(s->Tessellate());
    }
    state.counters["vertices/s"] = benchmark::Counter(double(s->vertices.count) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TessellateNewSteps);

}  // namespace
