// Events through a Script node: an eventIn calls its function, which writes an
// eventOut that a route carries into a Transform. Reports events per second.
// A run that reports a message, or whose last event did not reach the
// Transform, fails.
// Also one script statement that fills a Transform's children with K
// references to a group of N shapes: the check that the Transform would not
// contain itself goes through the group once for the statement, not once for
// each reference. Reports the statement's time.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchChecks.h"
#include "ScriptWorld.h"
#include "nodes/grouping/Yv2Transform.h"
#include "script/YvScript.h"
#include "vrml/YvSFields.h"
#include "vrml/YvScene.h"

namespace {

const char* kWorld =
    "DEF X Transform { }\n"
    "DEF S Script { eventIn SFInt32 go eventOut SFVec3f moved\n"
    "  url \"vrmlscript: function go(v, t) { moved = new SFVec3f(v % 10, 0, 0); }\" }\n"
    "ROUTE S.moved TO X.set_translation\n";

static void BM_ScriptEvents(benchmark::State& state) {
    const ScriptBudgets budgets;
    const BenchMessages messages;
    const ScriptWorld world(kWorld);
    YvScript* script = world.script;
    if (!script) {
        state.SkipWithError("no script");
        return;
    }
    auto* go = static_cast<YvSFInt32*>(script->getField(script->getFieldData()->findField("go")));
    YvNode* found = world.scene->findNode(YvAtom("X"));
    if (!found || !found->IsA(&Yv2Transform::classType)) {
        state.SkipWithError("no Transform");
        return;
    }
    auto* target = static_cast<Yv2Transform*>(found);
    int32_t i = 0;
    for (auto _ : state) go->setValue(++i);
    if (messages.failRun(state)) return;
    failOnResult(state, target->translation.x, double(i % 10));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScriptEvents);

// A group G of `shapes` shapes, a Transform T, and a Script whose eventIn fill
// builds a list of k references to G and gives it to T in one statement.
std::string FillWorld(int64_t shapes) {
    std::string text = "DEF G Group { children [\n";
    for (int64_t i = 0; i < shapes; ++i) text += "Shape { }\n";
    text +=
        "] }\n"
        "DEF T Transform { }\n"
        "DEF S Script { eventIn SFInt32 fill field SFNode g USE G field SFNode t USE T\n"
        "  url \"vrmlscript: function fill(k, ts) { var m = new MFNode(); var i; m.length = k;\n"
        "    for (i = 0; i < k; i++) m[i] = g; t.children = m; }\" }\n";
    return text;
}

static void BM_ScriptFillsChildren(benchmark::State& state) {
    const ScriptBudgets budgets;
    const BenchMessages messages;
    const ScriptWorld world(FillWorld(state.range(1)).c_str());
    YvScript* script = world.script;
    YvNode* found = world.scene ? world.scene->findNode(YvAtom("T")) : nullptr;
    if (!script || !found || !found->IsA(&Yv2Transform::classType)) {
        state.SkipWithError("no script or Transform");
        return;
    }
    auto* fill = static_cast<YvSFInt32*>(script->getField(script->getFieldData()->findField("fill")));
    auto* target = static_cast<Yv2Transform*>(found);
    const auto references = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        target->children.setValues(0, nullptr);
        state.ResumeTiming();
        fill->setValue(references);
    }
    if (messages.failRun(state)) return;
    failOnResult(state, target->children.getNum(), references);
}
// 1,000 and 20,000 references to 65,536 shapes.
BENCHMARK(BM_ScriptFillsChildren)->Args({1000, 65536})->Args({20000, 65536})->Unit(benchmark::kMillisecond);

}  // namespace
