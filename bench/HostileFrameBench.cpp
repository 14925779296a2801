// Worlds whose shared nodes multiply a small file into a costly frame, drawn
// through the real browser on the offscreen Mesa device at 800 x 600: how long
// the window waits for a frame. A world of 2 KB multiplies into 2^18 boxes
// that a clock turns (tests/vrml/worlds/regression/doubling-use-drawn.wrl):
// the frame draws up to its bound of shapes, reported beside a frame with the
// bound lifted, which draws every box with a device call each. Two worlds of
// 1 KB use one quad that fills the view 2^16 times, and a transparent one 2^12
// times (fill-doubling-use*.wrl): the frame draws the quad until its uses
// covered the window up to their bound (unbounded, such a frame takes minutes).
// The goal is each bounded frame under 1 s (the window answers within a
// second). Each timed frame ends when GL has drawn it. A plain main: the
// frames are long and each runs a few times. A missed goal makes it exit with 1.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Reporter.h"
#include "core/BrowserFixture.h"
#include "core/Ymodel.h"
#include "platform/d3d/GlRawMeshes.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

class QuietSink : public Reporter {
public:
    int Warning(const char*) override { return 0; }
    int Error(const char*) override { return 0; }
    int Status(const char*) override { return 0; }
};

constexpr double kFrameGoal = 1.0;

// The frames of the world's clock: the slowest and the median of `count`, and
// the shapes the last one drew.
struct Frames {
    double slowest, median;
    int shapes;
};
Frames TimeFrames(YView& view, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        view.Redraw();
        GlRawMeshes::Wait();
        times.push_back(Seconds(start, Clock::now()));
    }
    std::sort(times.begin(), times.end());
    return {times.back(), times[times.size() / 2], view.renderState->shellsDrawn};
}

}  // namespace

int main() {
    QuietSink quiet;
    theReporter = &quiet;
    browsertest::Browser b(MachineProfile::Mesa(), 800, 600);
    if (b.Start() != 0) {
        std::printf("the browser did not start: %s\n", b.error.c_str());
        return 1;
    }
    const std::string path = std::string(TOVEL_SOURCE_DIR) + "/tests/vrml/worlds/regression/doubling-use-drawn.wrl";
    const Clock::time_point read = Clock::now();
    if (b.view->ReadFile(path.c_str()) != 0) {
        std::printf("%s did not read\n", path.c_str());
        return 1;
    }
    std::printf("ReadFile %.2f s\n", Seconds(read, Clock::now()));
    b.view->Redraw();  // the first frame builds the box's shell
    GlRawMeshes::Wait();
    const Frames bounded = TimeFrames(*b.view, 9);
    std::printf("bounded at %d shapes: frame median %.0f ms, slowest %.0f ms, %d shapes drawn (goal < %.0f ms)\n",
                int(YYvglRenderTraversal::kMaxShapesDrawn), 1000 * bounded.median, 1000 * bounded.slowest,
                bounded.shapes, 1000 * kFrameGoal);
    YYvglRenderTraversal::defaultMaxShapesDrawn = INT_MAX;
    const Frames whole = TimeFrames(*b.view, 3);
    std::printf("without the bound: frame median %.0f ms, slowest %.0f ms, %d shapes drawn\n", 1000 * whole.median,
                1000 * whole.slowest, whole.shapes);
    YYvglRenderTraversal::defaultMaxShapesDrawn = YYvglRenderTraversal::kMaxShapesDrawn;
    bool missed = bounded.slowest >= kFrameGoal;
    for (const char* name : {"fill-doubling-use.wrl", "fill-doubling-use-transparent.wrl"}) {
        const std::string fill = std::string(TOVEL_SOURCE_DIR) + "/tests/vrml/worlds/regression/" + name;
        if (b.view->ReadFile(fill.c_str()) != 0) {
            std::printf("%s did not read\n", fill.c_str());
            return 1;
        }
        b.view->Redraw();
        GlRawMeshes::Wait();
        const Frames frames = TimeFrames(*b.view, 9);
        std::printf("%s, bounded at %.0f windows a shape: frame median %.0f ms, slowest %.0f ms, %d shapes drawn "
                    "(goal < %.0f ms)\n",
                    name, double(YYvglRenderTraversal::kMaxWindowsPerShape), 1000 * frames.median,
                    1000 * frames.slowest, frames.shapes, 1000 * kFrameGoal);
        missed = missed || frames.slowest >= kFrameGoal;
    }
    if (missed) {
        std::printf("goal missed: a bounded frame took 1 s or more\n");
        return 1;
    }
    return 0;
}
