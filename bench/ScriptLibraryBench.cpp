// The script library's bulk operations. Goals: setByVertexTransform at least
// 20 million points a second (100,000 points in 100 nested segments, each
// with a translation and a rotation), and noise3 at least 10 million values a
// second (a 100 x 100 x 100 grid). The transform runs with the script budgets
// lifted, and fails when it reports a message or leaves the points unmoved.
#include <benchmark/benchmark.h>

#include "support/BenchGoals.h"
#include "BenchChecks.h"
#include "base/Reporter.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptFieldObject.h"
#include "base/Noise.h"
#include "script/ScriptProgram.h"
#include "vrml/YvField.h"
#include "vrml/YvMFields.h"

namespace {

constexpr int kPoints = 100000;
constexpr int kSegments = 100;

ScriptFieldObject* addList(ScriptProgram& program, const char* name, int32_t typeId) {
    ScriptFieldObject* object = ScriptFieldObject::create(typeId, nullptr, false, nullptr);
    program.addGlobal(name, object);
    return object;
}

static void BM_VertexTransform(benchmark::State& state) {
    const ScriptBudgets budgets;
    const BenchMessages messages;
    ScriptProgram program;
    auto* source = static_cast<YvMFVec3f*>(addList(program, "src", kYvMFVec3f)->getField());
    auto* target = static_cast<YvMFVec3f*>(addList(program, "pts", kYvMFVec3f)->getField());
    auto* description = static_cast<YvMFInt32*>(addList(program, "segments", kYvMFInt32)->getField());
    auto* translations = static_cast<YvMFVec3f*>(addList(program, "moves", kYvMFVec3f)->getField());
    auto* rotations = static_cast<YvMFRotation*>(addList(program, "turns", kYvMFRotation)->getField());
    source->allocValues(kPoints);
    target->allocValues(kPoints);
    for (int i = 0; i < kPoints; ++i) source->getValuesForWrite()[i] = Point3(float(i % 97), float(i % 13), 1.0f);
    // Segment s at level s (each nested in the one before) owns 1,000 points.
    description->allocValues(3 * kSegments);
    translations->allocValues(kSegments);
    for (int s = 0; s < kSegments; ++s) {
        int32_t* d = description->getValuesForWrite() + 3 * s;
        d[0] = s;
        d[1] = s * (kPoints / kSegments);
        d[2] = (s + 1) * (kPoints / kSegments);
        translations->getValuesForWrite()[s] = Point3(0.01f, 0.02f, 0.03f);
    }
    rotations->allocValues(1);
    rotations->getValuesForWrite()[0].Set(0, 1, 0, 0.01f);
    if (program.compile("function run() { pts.setByVertexTransform(src, segments, moves, turns); }", "bench") != 1) {
        state.SkipWithError("compile failed");
        return;
    }
    ScriptArray none;
    auto* call = new ScriptCall(program.findFunction("run"), &none);
    call->addRef();
    for (auto _ : state) {
        target->getValuesForWrite()[kPoints - 1] = Point3(0, 0, 0);
        ScriptValue result;
        call->eval(result, nullptr);
        benchmark::DoNotOptimize(target->getValues()[kPoints - 1]);
        if (messages.failRun(state)) break;
        // The last point lies in the innermost segment, moved by all of them.
        if (target->getNum() != kPoints || target->getValues()[kPoints - 1] == Point3(0, 0, 0)) {
            state.SkipWithError("the points were not transformed");
            break;
        }
    }
    call->release();
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_VertexTransform)->Unit(benchmark::kMillisecond);

static void BM_Noise3Grid(benchmark::State& state) {
    constexpr int kSide = 100;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j)
                for (int k = 0; k < kSide; ++k) sum += noise3(i * 0.37f, j * 0.37f, k * 0.37f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kSide);
}
BENCHMARK(BM_Noise3Grid)->Unit(benchmark::kMillisecond);
const bool kGoals = AddBenchGoals({{"BM_VertexTransform", "items_per_second", 20e6, kAtLeast},
                                   {"BM_Noise3Grid", "items_per_second", 10e6, kAtLeast}});

}  // namespace
