// BSP trees over 1,000 boxes: building the tree with the separation-plane
// heuristic, and a far-side-first render walk of the tree against a walk of
// the same boxes in a plain Group.
#include <benchmark/benchmark.h>

#include <string>

#include "vrml/YCamera.h"
#include "core/Ymodel.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvBspBuild.h"
#include "nodes/grouping/YvBspTree.h"

namespace {

// A Group of `count` unit boxes on a 10 x 10 x n grid, each under its own
// Transform.
YvRef<YvScene> BoxWorld(YView& browser, int count) {
    std::string text = "#VRML V2.0 utf8\nGroup { children [\n";
    for (int i = 0; i < count; ++i) {
        text += "Transform { translation " + std::to_string(i % 10 * 2) + " " + std::to_string(i / 10 % 10 * 2) +
                " " + std::to_string(i / 100 * -2) + " children Shape { geometry Box { size 1 1 1 } } }\n";
    }
    text += "] }\n";
    YvRef<YvScene> reader{new YvScene()};
    reader->setBrowser(&browser);
    return reader->createVrmlFromString(text.c_str(), nullptr);
}

// The world of 1,000 boxes and its Group; the group is null (and the bench
// skipped) when the world could not be read.
struct Boxes {
    // Declared first: the shells drawn through it release their buffers
    // into it when the world goes.
    RecordingRenderState rs;
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world;
    Yv2Group* group = nullptr;
    explicit Boxes(benchmark::State& state) {
        world = BoxWorld(*browser, 1000);
        YvNode* node = world && world->children.getNum() > 0 ? world->children.get1Value(0) : nullptr;
        if (node && node->IsA(&Yv2Group::classType)) group = static_cast<Yv2Group*>(node);
        else state.SkipWithError("world not read");
    }
};

void RenderWalk(RecordingRenderState& rs, YvNode* root, benchmark::State& state) {
    YCamera camera;
    camera.eye = Point3(9, 9, 30);
    camera.target = Point3(9, 9, 0);
    camera.zfar = 200;  // every box lies inside the view volume's depth
    for (auto _ : state) {
        YRenderStateTraversal t;
        t.renderState = &rs;
        t.InitElements();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
        t.bspMode = 1;
        t.cull = 1;
        benchmark::DoNotOptimize(root->Traverse(&t));
    }
}

}  // namespace

static void BM_BuildBspTreeThousandBoxes(benchmark::State& state) {
    Boxes boxes(state);
    if (!boxes.group) return;
    for (auto _ : state) {
        resetBspStatistics();
        YvRef<YvNode> tree(buildBspTree(boxes.group->children));
        benchmark::DoNotOptimize(tree.get());
    }
    state.counters["treeNodes"] = bspBuildStatistics.treeNodes;
}
BENCHMARK(BM_BuildBspTreeThousandBoxes)->Unit(benchmark::kMillisecond);

static void BM_RenderWalkPlainGroup(benchmark::State& state) {
    Boxes boxes(state);
    if (!boxes.group) return;
    RenderWalk(boxes.rs, boxes.group, state);
}
BENCHMARK(BM_RenderWalkPlainGroup)->Unit(benchmark::kMicrosecond);

static void BM_RenderWalkBspTree(benchmark::State& state) {
    Boxes boxes(state);
    if (!boxes.group) return;
    YvRef<YvNode> tree(buildBspTree(boxes.group->children));
    RenderWalk(boxes.rs, tree.get(), state);
}
BENCHMARK(BM_RenderWalkBspTree)->Unit(benchmark::kMicrosecond);
