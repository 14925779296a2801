// The optimiser's whole-world command over 20,000 generated Shapes (Boxes,
// Spheres and 10 x 10 IndexedFaceSets) under 2,000 nested groups, with 2,000
// Materials of 200 distinct values, some TouchSensors and routed TimeSensors:
// with the default settings, and with "Share Coord TexCoord" and "round
// coordinates" on. The rate counter gives input Shapes per second.
//
// Each run times one whole command on a freshly read world (reading and
// freeing the world are not timed; the shells the command builds are). Several
// runs are reported with their median, minimum and spread, as single runs vary
// with the load of the machine; the CPU column shows the time the command had
// the core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Ymodel.h"
#include "edit/YOptimizeTraversal.h"
#include "vrml/YvScene.h"

namespace {

constexpr int kChains = 200;     // top-level Transforms
constexpr int kDepth = 10;       // nested groups per chain
constexpr int kPerGroup = 10;    // shapes per group
constexpr int kShapes = kChains * kDepth * kPerGroup;

// An IndexedFaceSet of the 81 quads of a 10 x 10 grid over `coord`.
std::string GridFaceSet(const std::string& coord) {
    std::string s = "IndexedFaceSet { coord " + coord + " coordIndex [";
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const int a = r * 10 + c;
            s += std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 11) + " " +
                 std::to_string(a + 10) + " -1 ";
        }
    return s + "] }";
}

std::string WorldText() {
    std::string text = "#VRML V2.0 utf8\n";
    int group = 0;
    for (int chain = 0; chain < kChains; ++chain) {
        text += "DEF C" + std::to_string(chain) + " Transform { translation " + std::to_string(chain % 20 * 30) +
                " 0 " + std::to_string(chain / 20 * -30) + " children [\n";
        for (int d = 0; d < kDepth; ++d, ++group) {
            const std::string g = std::to_string(group);
            text += d % 2 ? "Group { children [\n" : "Transform { translation 0 2 0 rotation 0 1 0 0.1 children [\n";
            if (group % 50 == 0) text += "TouchSensor {}\n";
            const int value = group % 200;
            text += "Shape { appearance Appearance { material DEF M" + g + " Material { diffuseColor " +
                    std::to_string(value % 10 / 10.0) + " " + std::to_string(value / 10 / 20.0) + " 0.5 } } "
                    "geometry Box {} }\n";
            std::string points = "DEF G" + g + " Coordinate { point [";
            for (int k = 0; k < 100; ++k)
                points += std::to_string(k % 10 * 0.1001 + d) + " " + std::to_string(k / 10 * 0.1001) + " 0.3, ";
            points += "] }";
            text += "Shape { appearance Appearance { material USE M" + g + " } geometry " +
                    GridFaceSet(points) + " }\n";
            for (int s = 2; s < kPerGroup; ++s) {
                const int kind = (group * kPerGroup + s) % 3;
                text += "Shape { appearance Appearance { material USE M" + g + " } geometry ";
                text += kind == 0 ? "Box { size 0.5 0.5 0.5 }" : kind == 1 ? "Sphere { radius 0.3 }" : GridFaceSet("USE G" + g);
                text += " }\n";
            }
        }
        for (int d = 0; d < kDepth; ++d) text += "] }\n";
        text += "] }\n";
    }
    for (int chain = 0; chain < kChains; chain += 20) {
        const std::string c = std::to_string(chain);
        text += "DEF T" + c + " TimeSensor { loop TRUE } DEF P" + c +
                " PositionInterpolator { key [0 1] keyValue [0 0 0, 0 1 0] }\n"
                "ROUTE T" + c + ".fraction_changed TO P" + c + ".set_fraction\n"
                "ROUTE P" + c + ".value_changed TO C" + c + ".set_translation\n";
    }
    return text;
}

void Optimize(benchmark::State& state, bool shareAndRound) {
    const std::string text = WorldText();
    YvRef<YView> browser{new YView()};
    for (auto _ : state) {
        state.PauseTiming();
        YvRef<YvScene> reader{new YvScene()};
        reader->setBrowser(browser.get());
        YvRef<YvScene> world(reader->createVrmlFromString(text.c_str(), nullptr));
        if (!world) {
            state.SkipWithError("world not read");
            return;
        }
        state.ResumeTiming();
        YOptimizeTraversal t;
        t.InitElements();
        t.browser = browser.get();
        t.PushDefaultVrmlElements();
        t.convertVrml1 = 1;
        t.shareNodes = shareAndRound;
        t.roundCoordinates = shareAndRound;
        OptimizeSceneChildren(*world, t);
        benchmark::DoNotOptimize(world->children.getNum());
        state.PauseTiming();
        world = nullptr;
        reader = nullptr;
        state.ResumeTiming();
    }
    state.counters["shapes/s"] = benchmark::Counter(double(kShapes) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_OptimizeWorld(benchmark::State& state) { Optimize(state, false); }
void BM_OptimizeWorldShareAndRound(benchmark::State& state) { Optimize(state, true); }

// The fastest of the runs.
double Least(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_OptimizeWorld)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ComputeStatistics("min", Least);
BENCHMARK(BM_OptimizeWorldShareAndRound)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ComputeStatistics("min", Least);
