// Reading a large VRML 97 world into a scene: six IndexedFaceSets of 300 x 300
// points (about 1.07 million triangles, 35 MB of text). Reports megabytes of
// text per second and the process's peak memory against the file size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Reporter.h"
#include "media/ReadVrmlFile.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"

namespace {

constexpr int kGrid = 300;
constexpr int kShapes = 6;

// Writes the world and returns its size in bytes.
long writeWorld(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "#VRML V2.0 utf8\n# generated grid world\nDEF Root Transform {\n  children [\n");
    for (int s = 0; s < kShapes; ++s) {
        std::fprintf(f,
                     "    DEF Grid%d Transform {\n      translation %d 0 0\n      children Shape {\n"
                     "        appearance Appearance { material Material { diffuseColor 0.8 0.4 0.2 } }\n"
                     "        geometry IndexedFaceSet {\n          solid FALSE\n          creaseAngle 0.5\n"
                     "          coord Coordinate {\n            point [\n",
                     s, s * 12);
        for (int j = 0; j < kGrid; ++j) {
            for (int i = 0; i < kGrid; ++i) {
                double x = i * 0.0334, z = j * 0.0334;
                double y = 0.5 * std::sin(x * 1.7 + s) * std::cos(z * 1.3);
                std::fprintf(f, "%.3f %.3f %.3f,\n", x, y, z);
            }
        }
        std::fprintf(f, "            ]\n          }\n          coordIndex [\n");
        for (int j = 0; j + 1 < kGrid; ++j) {
            for (int i = 0; i + 1 < kGrid; ++i) {
                int a = j * kGrid + i, b = a + 1, c = a + kGrid, d = c + 1;
                std::fprintf(f, "%d %d %d -1, %d %d %d -1,\n", a, c, b, b, c, d);
            }
        }
        std::fprintf(f, "          ]\n        }\n      }\n    }\n");
    }
    std::fprintf(f, "  ]\n}\n");
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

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

}  // namespace

BENCHMARK(BM_ReadLargeWorld)->Unit(benchmark::kMillisecond)->Iterations(3);
