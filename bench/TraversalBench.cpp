// Push and pop of state elements in a warm walk, and the box test of grouping
// nodes under one model matrix: the element pools make the walk allocation-free
// and the matrix element computes its inverse and local view volume once.
#include <benchmark/benchmark.h>

#include "vrml/YCamera.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

static void BM_PushPopMatrix(benchmark::State& state) {
    YGeometryTraversal t;
    t.InitElements();
    Matrix4 m;
    m.SetTranslationXYZ(1, 2, 3);
    for (auto _ : state) {
        t.Push(nullptr);
        t.PushTransform(m);
        t.PushTransform(m);
        t.Pop(nullptr);
    }
}
BENCHMARK(BM_PushPopMatrix);

static void BM_BoxTestsUnderOneMatrix(benchmark::State& state) {
    YCamera camera;
    YRenderTraversal t;
    t.InitElements();
    t.SetCamera(&camera);
    Matrix4 m;
    m.SetTranslationXYZ(0.5f, 0, 0);
    t.PushTransform(m);
    const int boxes = int(state.range(0));
    for (auto _ : state) {
        int visible = 0;
        for (int i = 0; i < boxes; ++i) visible += IsBBoxVisible(t, Point3(float(i % 7) - 3, 0, 0), Point3(1, 1, 1));
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(BM_BoxTestsUnderOneMatrix)->Arg(16)->Arg(256);
