// Speed of the morph evaluation: one Morph over a sphere of about 100,000
// vertices, every deformation kind in turn, one evaluation per iteration (the
// saved vertices taken into morph space, deformed, blended, scaled and written
// back). Goal: at least 10 million vertices per second per kind on one core.
#include "support/BenchGoals.h"
#include "geometry/YShell.h"
#include "vrml/YTraversal.h"
#include "vrml/YvNodeRef.h"
#include "nodes/grouping/YvMorph.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A latitude-longitude sphere of rings x segments vertices with quad faces.
YShell* Sphere(int rings, int segments) {
    std::vector<Point3> v;
    std::vector<int32_t> faces;
    const float pi = std::numbers::pi_v<float>;
    for (int r = 0; r < rings; ++r) {
        const float phi = pi * (float(r) + 0.5f) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float theta = 2 * pi * float(s) / float(segments);
            v.emplace_back(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            faces.insert(faces.end(), {4, a, b, b + segments, a + segments});
        }
    return new YShell(int(v.size()), v.data(), int(faces.size()), faces.data());
}

void BM_MorphEvaluation(benchmark::State& state) {
    YvRef<YvMorph> morph(new YvMorph());
    morph->type.setValue(int32_t(state.range(0)));
    YvRef<YShell> sphere(Sphere(250, 400));
    morph->addChild(sphere.get());
    YTraversal walk;
    morph->BuildTargets(walk);
    morph->morphCenter = morph->targets.front()->boxCenter;
    morph->morphRadius = morph->targets.front()->boxRadius;
    MorphTarget& record = *morph->targets.front();
    for (auto _ : state) {
        morph->ApplyMorph(record, 0.4f);
        benchmark::DoNotOptimize(sphere->GetVertices().data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(record.savedVertices.count));
}

}  // namespace

BENCHMARK(BM_MorphEvaluation)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);
const bool kGoals = AddBenchGoals({{"BM_MorphEvaluation", "items_per_second", 10e6, kAtLeast}});
