// The animation work of one frame: the browser's time step driving 1,000
// TimeSensors through PositionInterpolators into Transforms, and one
// CoordinateInterpolator blending 100,000 points (alone, and routed into a
// Coordinate node).
#include <benchmark/benchmark.h>

#include <string>

#include "core/Ymodel.h"
#include "nodes/interaction/YvInterpolator.h"
#include "platform/Clock.h"
#include "vrml/YvConnection.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

// A clock that the benchmark advances by hand.
class ManualClock : public Clock {
public:
    // Installs itself through SetClock and clears the clock with nullptr when destroyed, so it has
    // to outlive every UpdateTime call that reads it; in the bench below it is declared first and
    // so goes last.
    ManualClock() { SetClock(this); }
    ~ManualClock() override { SetClock(nullptr); }
    // Reports only the hand-set seconds, so each time step advances exactly as much as the loop
    // adds.
    double NowWallSeconds() const override { return seconds; }
    double seconds = 0;
};

}  // namespace

static void BM_TimeStepThousandSensors(benchmark::State& state) {
    ManualClock clock;
    const int count = int(state.range(0));
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Cycle lengths repeat over 2 to 6 seconds (i = 7 gives 4), so the sensors wrap at
        // different moments, and loop TRUE keeps every sensor running through all iterations.
        text += "DEF T" + n + " TimeSensor { cycleInterval " + std::to_string(2 + i % 5) + " loop TRUE }\n";
        // Each interpolator gets its own path; for n = 3 the key values are 0 0 0, then 3 1 0,
        // then 0 0 3.
        text += "DEF P" + n + " PositionInterpolator { key [ 0 0.5 1 ] keyValue [ 0 0 0, " + n + " 1 0, 0 0 " + n +
                " ] }\n";
        text += "DEF X" + n + " Transform { }\n";
        text += "ROUTE T" + n + ".fraction_changed TO P" + n + ".set_fraction\n";
        text += "ROUTE P" + n + ".value_changed TO X" + n + ".set_translation\n";
    }
    YvRef<YView> browser{new YView()};
    {
        // The reader and the world reference live only in this block, so after it the scene is
        // reached only through browser.
        YvRef<YvScene> reader{new YvScene()};
        reader->setBrowser(browser.get());
        YvRef<YvScene> world = reader->createVrmlFromString(text.c_str(), nullptr);
        if (!world) {
            state.SkipWithError("world not read");
            return;
        }
        browser->SetScene(world.get());
    }
    // Unless every sensor is listed with the browser, UpdateTime would time fewer sensors than the
    // counter reports.
    if (browser->sceneInfo->timeSensors.getNum() != count) {
        state.SkipWithError("sensors not listed");
        return;
    }
    for (auto _ : state) {
        // One 60 Hz frame per iteration, so each sensor's fraction moves on every step and both
        // routes of each chain fire.
        clock.seconds += 1.0 / 60;
        benchmark::DoNotOptimize(browser->UpdateTime());
    }
    state.counters["sensors"] = count;
    browser->Term();
}
BENCHMARK(BM_TimeStepThousandSensors)->Arg(1000)->Unit(benchmark::kMicrosecond);

namespace {

YvRef<YvCoordinateInterpolator> MakeCoordinates(int points) {
    YvRef<YvCoordinateInterpolator> node{new YvCoordinateInterpolator()};
    // With two keys the keyValue list holds two sets of points, the first for key 0 and the second
    // for key 1, which is why it has 2 * points entries.
    const float key[] = {0, 1};
    node->key.setValues(2, key);
    node->keyValue.setNum(2 * points);
    Point3* values = node->keyValue.getValuesForWrite();
    // Cheap varied values; i = 20 gives (20, 6, -7).
    for (int i = 0; i < 2 * points; ++i) values[i] = Point3(float(i), float(i % 7), -float(i % 13));
    return node;
}

}  // namespace

static void BM_CoordinateInterpolatorPoints(benchmark::State& state) {
    const int points = int(state.range(0));
    YvRef<YvCoordinateInterpolator> node = MakeCoordinates(points);
    float f = 0.25f;
    for (auto _ : state) {
        // Alternating between 0.25 and 0.75 makes every setValue a new fraction, so the blend of
        // all points is redone each time.
        f = f < 0.5f ? 0.75f : 0.25f;
        node->fraction.setValue(f);
        benchmark::DoNotOptimize(node->value.getValues());
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_CoordinateInterpolatorPoints)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same, with the value routed into a Coordinate node's point list.
static void BM_CoordinateInterpolatorIntoCoordinate(benchmark::State& state) {
    const int points = int(state.range(0));
    YvRef<YvCoordinateInterpolator> node = MakeCoordinates(points);
    YvRef<YvCoordinate> target{new YvCoordinate()};
    // Routes value into target's point field by field index, the way a ROUTE does, so the bench
    // adds the delivery cost.
    node->value.addConnection(new YvSetFieldConnection(node.get(), node->getFieldIndex(&node->value), target.get(),
                                                       target->getFieldIndex(&target->point), &target->point));
    float f = 0.25f;
    for (auto _ : state) {
        f = f < 0.5f ? 0.75f : 0.25f;
        node->fraction.setValue(f);
        benchmark::DoNotOptimize(target->point.getValues());
    }
    // Checked after the loop: a route that never delivered would leave point without the
    // interpolator's points.
    if (target->point.getNum() != points) state.SkipWithError("the route did not deliver");
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_CoordinateInterpolatorIntoCoordinate)->Arg(100000)->Unit(benchmark::kMicrosecond);
