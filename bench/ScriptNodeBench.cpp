// Events through a Script node: an eventIn calls its function, which writes an
// eventOut that a route carries into a Transform. Reports events per second.
#include <benchmark/benchmark.h>

#include "ScriptWorld.h"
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
    const ScriptWorld world(kWorld);
    YvScript* script = world.script;
    if (!script) {
        state.SkipWithError("no script");
        return;
    }
    auto* go = static_cast<YvSFInt32*>(script->getField(script->getFieldData()->findField("go")));
    int32_t i = 0;
    for (auto _ : state) go->setValue(++i);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScriptEvents);

}  // namespace
