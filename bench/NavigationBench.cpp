// One walk-mode step of the view's 20 ms move timer on the 35 MB grid world
// (six IndexedFaceSets of 300 x 300 points, about 1.07 million triangles):
// the camera turns and moves, the collision ray tests the move, the ground
// ray keeps the eye height, and the pointer's hover pick runs once. Goal: the
// whole step well under the 20 ms timer period.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/BenchGoals.h"
#include "GridWorld.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "interaction/YRaySelectTraversal.h"
#include "media/ReadVrmlFile.h"
#include "vrml/YvScene.h"

namespace {

class QuietSink : public Reporter {
public:
    int Warning(const char*) override { return 0; }
    int Error(const char*) override { return 0; }
    int Status(const char*) override { return 0; }
};

struct GridBrowser {
    GridBrowser() : browser(new YView()) {
        const std::string path = (std::filesystem::temp_directory_path() / "tovel-bench-nav-grid.wrl").string();
        gridworld::writeWorld(path);
        YvRef<YvScene> scene(new YvScene());
        scene->setBrowser(browser.get());
        QuietSink sink;
        ok = ReadVrmlFile(path.c_str(), &sink, scene.get(), 0) == 0;
        std::filesystem::remove(path);
        browser->SetScene(scene.get());
        YCamera& c = *browser->camera;
        c.eye = Point3(5, 2.1f, 1);
        c.target = Point3(5, 2.1f, 6);
        c.up = Point3(0, 1, 0);
        c.width = c.height = 10;  // 90 degrees
        c.znear = 0.01f;
        c.zfar = 200;
        c.aspect = 1;
        c.pixelWidth = c.pixelHeight = 400;
        c.Changed();
        *browser->displayCamera = c;
    }
    ~GridBrowser() { browser->Term(); }
    YvRef<YView> browser;
    bool ok = false;
};

void BM_WalkTickAndHover(benchmark::State& state) {
    GridBrowser grid;
    if (!grid.ok) {
        state.SkipWithError("the grid world did not read");
        return;
    }
    YView& b = *grid.browser;
    YCamera& c = *b.camera;
    float step = 0.02f, turn = 0.001f;
    int grounded = 0, hovered = 0;
    for (auto _ : state) {
        const Point3 before = c.eye;
        // A slight turn to and fro keeps the walk over the first grid.
        turn = -turn;
        c.Turn(turn, 0, true);
        c.Move(0, 0, step, true);
        Point3 q, n, g;
        if (b.CollisionDetect(before, c.eye, q, n)) c.Translate(q - c.eye);
        if (b.GroundDetect(c.eye, q, g, n) > 0) {
            c.Translate(q - c.eye);
            ++grounded;
        }
        *b.displayCamera = c;
        b.lastHit.reset();
        b.OnMouse(200, 300, 0, 1);
        if (b.lastHit) ++hovered;
        // Back and forth over the same stretch of the grid.
        if (c.eye.z > 9 || c.eye.z < 1) step = -step;
    }
    // Shares of the steps that found the ground and whose hover pick hit.
    state.counters["ground"] = double(grounded) / double(state.iterations());
    state.counters["hover_hits"] = double(hovered) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_WalkTickAndHover)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// "Well under" the timer period: at most half of it.
const bool kGoals = AddBenchGoals({{"BM_WalkTickAndHover", "time", 0.010, kAtMost}});
