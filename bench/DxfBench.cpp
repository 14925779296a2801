// Speed of the DXF importer on a generated drawing of about 50 MB: lines,
// 3D faces and polyface meshes on a few layers and colours, read into a new
// group database per iteration. Goal: at least 20 MB per second.
#include "support/BenchGoals.h"
#include "geometry/ydxfin.h"
#include "vrml/YWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Writes one DXF group: the code right-aligned in three columns on its own line, then the value on
// the next line (strings as given, reals with six decimals, integers six wide).
void Group(std::FILE* f, int code, const char* value) { std::fprintf(f, "%3d\n%s\n", code, value); }
void Group(std::FILE* f, int code, double value) { std::fprintf(f, "%3d\n%.6f\n", code, value); }
void Group(std::FILE* f, int code, int value) { std::fprintf(f, "%3d\n%6d\n", code, value); }

// Every entity gets a layer (group 8) from four names and a colour (group 62) from 1 to 5; i = 6
// gives "roof" with colour 2.
void Common(std::FILE* f, int i) {
    static const char* const kLayers[] = {"walls", "floor", "roof", "doors"};
    Group(f, 8, kLayers[i % 4]);
    Group(f, 62, 1 + i % 5);
}

// Writes entities until the file reaches `bytes`; returns the file's path.
std::string WriteDrawing(long bytes) {
    // The process id in the name keeps concurrent runs from writing the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dxfbench-" + std::to_string(getpid()) + ".dxf")).string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    Group(f, 0, "SECTION");
    Group(f, 2, "ENTITIES");
    // ftell counts buffered output as well, so the loop stops once the drawing reaches bytes and
    // overshoots by at most one entity, plus the trailer.
    for (int i = 0; std::ftell(f) < bytes; ++i) {
        // Entities sit on a 1000-wide grid; i = 2503 gives x 503, y 2.
        const double x = i % 1000, y = i / 1000;
        switch (i % 3) {
            case 0:
                Group(f, 0, "LINE");
                Common(f, i);
                Group(f, 10, x), Group(f, 20, y), Group(f, 30, 0.0);
                Group(f, 11, x + 1), Group(f, 21, y), Group(f, 31, 0.5);
                break;
            case 1:
                Group(f, 0, "3DFACE");
                Common(f, i);
                for (int k = 0; k < 4; ++k) {
                    // The four corners are (x, y), (x+1, y), (x, y+1), (x+1, y+1) at heights 0,
                    // 0.25, 0.5, 0.75.
                    Group(f, 10 + k, x + (k & 1)), Group(f, 20 + k, y + (k >> 1)), Group(f, 30 + k, 0.25 * k);
                }
                break;
            default:
                Group(f, 0, "POLYLINE");
                Common(f, i);
                // A polyface mesh header: 66 says vertices follow, 70 sets the polyface flag, 71
                // gives four vertices and 72 two faces.
                Group(f, 66, 1), Group(f, 70, 64), Group(f, 71, 4), Group(f, 72, 2);
                for (int k = 0; k < 4; ++k) {
                    Group(f, 0, "VERTEX");
                    Group(f, 8, "floor");
                    Group(f, 10, x + (k & 1)), Group(f, 20, y + (k >> 1)), Group(f, 30, 1.0);
                    Group(f, 70, 192);
                }
                for (int k = 0; k < 2; ++k) {
                    Group(f, 0, "VERTEX");
                    Group(f, 8, "floor");
                    Group(f, 10, 0.0), Group(f, 20, 0.0), Group(f, 30, 0.0);
                    Group(f, 70, 128);
                    // Face records list vertex numbers counted from 1; for k = 0 the face uses
                    // vertices 1, 2 and 4.
                    Group(f, 71, 1), Group(f, 72, 2 + k), Group(f, 73, 4 - k);
                }
                Group(f, 0, "SEQEND");
                break;
        }
    }
    Group(f, 0, "ENDSEC");
    Group(f, 0, "EOF");
    std::fclose(f);
    return path;
}

void BM_DxfRead(benchmark::State& state) {
    // The argument is in megabytes; 50 << 20 is 52,428,800 bytes.
    const std::string path = WriteDrawing(long(state.range(0)) << 20);
    // The real size, not the target, feeds the byte rate.
    const auto size = std::filesystem::file_size(path);
    for (auto _ : state) {
        // A new world per iteration, so each read starts from an empty group database.
        YWorld world;
        benchmark::DoNotOptimize(ydxfin::Read(path.c_str(), world));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(size));
    std::filesystem::remove(path);
}

}  // namespace

// Three fixed iterations, since each read covers the whole 50 MB file.
BENCHMARK(BM_DxfRead)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);
// 20 MB per second.
const bool kGoals = AddBenchGoals({{"BM_DxfRead", "bytes_per_second", 20 << 20, kAtLeast}});
