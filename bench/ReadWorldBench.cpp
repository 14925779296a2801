// Reading a large VRML 97 world into a scene: six IndexedFaceSets of 300 x 300
// points (about 1.07 million triangles, 35 MB of text). Reports megabytes of
// text per second and the process's peak memory against the file size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GridWorld.h"
#include "base/Reporter.h"
#include "media/ReadVrmlFile.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"

namespace {

using gridworld::writeWorld;

class QuietSink : public Reporter {
public:
    int Warning(const char*) override {
        ++warnings;
        return 0;
    }
    int Error(const char*) override { return 0; }
    int Status(const char*) override { return 0; }
    int warnings = 0;
};

void BM_ReadLargeWorld(benchmark::State& state) {
    std::string path = (std::filesystem::temp_directory_path() / "tovel-bench-grid.wrl").string();
    long size = writeWorld(path);
    QuietSink sink;
    for (auto _ : state) {
        YvRef<YvScene> scene(new YvScene());
        int result = ReadVrmlFile(path.c_str(), &sink, scene.get(), 0);
        if (result != 0) state.SkipWithError("the world did not read");
        benchmark::DoNotOptimize(scene.get());
    }
    if (!std::getenv("TOVEL_BENCH_KEEP")) std::filesystem::remove(path);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double peakMB = double(usage.ru_maxrss) / 1024.0;
    double fileMB = double(size) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["peak_per_file"] = peakMB / fileMB;
    state.counters["warnings"] = sink.warnings;
}

// A WorldInfo of n strings: reading must grow the list in linear time.
void BM_ReadLongStringList(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = "#VRML V2.0 utf8\nWorldInfo { info [";
    for (int64_t i = 0; i < n; ++i) text += " \"line " + std::to_string(i) + "\"";
    text += " ] }\n";
    for (auto _ : state) {
        YvRef<YvScene> scene(new YvScene());
        YvRef<YvScene> read(scene->createVrmlFromString(text.c_str(), nullptr));
        if (!read) state.SkipWithError("the world did not read");
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// n ROUTEs: each from a TimeSensor of its own, or all from one (range 1), to
// an interpolator of its own, every node named. Looking the names up and
// joining the routes must take time linear in n.
void BM_ReadManyRoutes(benchmark::State& state) {
    const int64_t n = state.range(0);
    const bool fromOne = state.range(1) != 0;
    std::string text = "#VRML V2.0 utf8\nDEF T TimeSensor { }\n";
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        if (!fromOne) text += "DEF T" + k + " TimeSensor { }\n";
        text += "DEF S" + k + " ScalarInterpolator { key [ 0 1 ] keyValue [ 0 1 ] }\n";
        text += "ROUTE T" + (fromOne ? std::string() : k) + ".fraction_changed TO S" + k + ".set_fraction\n";
    }
    for (auto _ : state) {
        YvRef<YvScene> scene(new YvScene());
        YvRef<YvScene> read(scene->createVrmlFromString(text.c_str(), nullptr));
        if (!read || read->routes.getNum() != n) state.SkipWithError("the routes did not read");
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

}  // namespace

BENCHMARK(BM_ReadLargeWorld)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLongStringList)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadManyRoutes)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
