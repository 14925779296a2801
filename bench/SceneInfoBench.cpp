// The inventory walk over a generated world of 100,000 nodes: nested groups
// of transforms holding shapes, with a light, a viewpoint and a time sensor in
// every group, as the browser takes it after each load. Goal: at least two
// million nodes a second.
#include <benchmark/benchmark.h>

#include <string>

#include "support/BenchGoals.h"
#include "core/YYvSceneInfoTraversal.h"
#include "vrml/YvScene.h"

namespace {

// The scene, 1,000 groups of 99 nodes each (the Group, a DirectionalLight, a
// Viewpoint, a TimeSensor and 19 x Transform, Shape, Appearance, Material and
// Box) and 999 WorldInfo nodes: 100,000 nodes.
std::string World() {
    std::string text = "#VRML V2.0 utf8\n";
    const std::string shape =
        "Transform { translation 1 0 0 children Shape { appearance Appearance { material Material {} } geometry Box "
        "{} } }\n";
    for (int g = 0; g < 1000; ++g) {
        text += "Group { children [ DirectionalLight {} Viewpoint { description \"v" + std::to_string(g) +
                "\" } TimeSensor {}\n";
        for (int i = 0; i < 19; ++i) text += shape;
        text += "] }\n";
    }
    for (int i = 0; i < 999; ++i) text += "WorldInfo {}\n";
    return text;
}

}  // namespace

static void BM_SceneInfoWalk(benchmark::State& state) {
    YvRef<YvScene> empty(new YvScene());
    YvRef<YvScene> scene = empty->createVrmlFromString(World().c_str(), nullptr);
    if (!scene) {
        state.SkipWithError("the generated world did not parse");
        return;
    }
    int32_t recorded = 0;
    for (auto _ : state) {
        YYvSceneInfoTraversal walk(true);
        walk.InitElements();
        scene->Traverse(&walk);
        recorded = walk.info.nodeCount;
        benchmark::DoNotOptimize(recorded);
    }
    // The walk also records the mesh of each Box; the rate counts the world's
    // own nodes only.
    state.counters["recorded"] = recorded;
    state.counters["nodes/s"] = benchmark::Counter(100000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneInfoWalk)->Unit(benchmark::kMillisecond);
static const bool kGoals = AddBenchGoals({{"BM_SceneInfoWalk", "nodes/s", 2e6, kAtLeast}});
