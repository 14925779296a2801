// Events through a Script node: an eventIn calls its function, which writes an
// eventOut that a route carries into a Transform. Reports events per second.
// A run that reports a message, or whose last event did not reach the
// Transform, fails.
#include <benchmark/benchmark.h>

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

}  // namespace
