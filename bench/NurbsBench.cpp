// Speed of the NURBS surface shell: tessellating a bicubic 8 x 8 surface on the
// Horner-evaluated grid, reported as vertices per second, and an in-place
// control-point update (values only, faces kept); a surface with one round
// hole against an untrimmed tessellation of about as many triangles.
#include "support/BenchGoals.h"
#include "support/BenchMedian.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YTrimmedNurbsShell.h"
#include "vrml/YvNodeRef.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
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

namespace {

// Triangles of a face list of (count, indices...) records.
int Triangles(const YShell& shell) {
    int triangles = 0;
    for (int k = 0; k < shell.faces.count;) {
        const int n = shell.faces.data[k];
        if (n <= 0) break;
        triangles += n - 2;
        k += n + 1;
    }
    return triangles;
}

// The bicubic 8 x 8 surface cut by a clockwise circle of 64 points around the
// middle of its domain, a quarter of the domain across, tessellated within
// relativeTolerance (the shell's default 0.0025, or finer).
YvRef<YTrimmedNurbsShell> RoundHole(YNurbsShell* surface, float relativeTolerance) {
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    shell->relativeTolerance = relativeTolerance;
    shell->SetSurface(surface);
    std::vector<float> circle;
    for (int i = 0; i <= 64; ++i) {
        const float a = -float(i) / 64 * 6.2831853f;  // clockwise: a hole
        circle.push_back(0.5f + 0.125f * std::cos(a));
        circle.push_back(0.5f + 0.125f * std::sin(a));
    }
    shell->BeginContour();
    shell->AddPolyline(65, circle.data());
    shell->EndContour();
    return shell;
}

const std::vector<float> kKnots8{0, 0, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 1, 1};

// The bicubic 8 x 8 surface with steps per side (0: chosen by the shell).
YvRef<YNurbsShell> Bicubic8x8(int steps) {
    const std::vector<Point3> net = Net(8);
    YvRef<YNurbsShell> s(new YNurbsShell());
    s->SetSurface(8, 8, 4, 4, net.data(), 0, nullptr, kKnots8.data(), kKnots8.data(), steps, steps);
    return s;
}

// One round hole, and an untrimmed tessellation of about as many triangles.
// The argument is the relative tolerance in units of 1e-5.
void BM_TrimmedRoundHole(benchmark::State& state) {
    YvRef<YNurbsShell> surface = Bicubic8x8(0);
    YvRef<YTrimmedNurbsShell> shell = RoundHole(surface.get(), float(state.range(0)) * 1e-5f);
    for (auto _ : state) benchmark::DoNotOptimize(shell->ComputeShell());
    state.counters["triangles"] = Triangles(*shell);
}
BENCHMARK(BM_TrimmedRoundHole)->Arg(250)->Arg(25)->Unit(benchmark::kMillisecond);

// A round hole at relative tolerance `tolerance` (in units of 1e-5), and the
// untrimmed surface with steps per side for as many triangles as its mesh has.
struct SameTriangles {
    explicit SameTriangles(int64_t tolerance)
        : surface(Bicubic8x8(0)), trimmed(RoundHole(surface.get(), float(tolerance) * 1e-5f)) {
        trimmed->ComputeShell();
        untrimmed = Bicubic8x8(std::max(1, int(std::lround(std::sqrt(Triangles(*trimmed) / 2.0)))));
    }
    YvRef<YNurbsShell> surface;
    YvRef<YTrimmedNurbsShell> trimmed;
    YvRef<YNurbsShell> untrimmed;
};

void BM_UntrimmedOfTheSameTriangles(benchmark::State& state) {
    YvRef<YNurbsShell> s = SameTriangles(state.range(0)).untrimmed;
    for (auto _ : state) {
        s->valuesValid = 0;  // everything again: values and faces
        s->facesValid = 0;
        benchmark::DoNotOptimize(s->Tessellate());
    }
    state.counters["triangles"] = Triangles(*s);
}
BENCHMARK(BM_UntrimmedOfTheSameTriangles)->Arg(250)->Arg(25)->Unit(benchmark::kMillisecond);

// The two above in turns, the goal's figure: the median over the turns of the
// trimmed time over the untrimmed one. Runs of the two taken one after the
// other meet different paces of a shared machine, which moves their ratio by
// a fifth; turns a fraction of a millisecond apart meet the same.
void BM_TrimmedOverUntrimmed(benchmark::State& state) {
    SameTriangles pair(state.range(0));
    YTrimmedNurbsShell* trimmed = pair.trimmed.get();
    YNurbsShell* untrimmed = pair.untrimmed.get();
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(trimmed->ComputeShell());
        const auto t1 = Clock::now();
        untrimmed->valuesValid = 0;
        untrimmed->facesValid = 0;
        benchmark::DoNotOptimize(untrimmed->Tessellate());
        const auto t2 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["trimmed/untrimmed"] = Median(std::move(ratios));
}
BENCHMARK(BM_TrimmedOverUntrimmed)->Arg(250)->Arg(25)->Unit(benchmark::kMillisecond);
// A round hole costs at most five times an untrimmed tessellation of about as many triangles.
const bool kGoals = AddBenchGoals({{"BM_TrimmedOverUntrimmed", "trimmed/untrimmed", 5, kAtMost}});

}  // namespace
