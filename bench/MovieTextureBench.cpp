// A movie on a MovieTexture through the real browser on the offscreen Mesa
// device: a 10 s 640 x 480 movie of 25 frames per second (MPEG-4 part 2,
// written at start), the browser clock stepped 1/25 s per frame, each frame
// the browser's time step, the draw with the texture's Apply and the present.
// Goal: every movie frame reaches the texture once and in order (no drops) at
// 100 frames per second (4 times real time) or more. Runs paced at 100 steps a
// second check the frames; free runs give the highest rate.
// A plain main: the movie plays a few times and each run is reported.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "core/BrowserFixture.h"
#include "media/MultimediaStream.h"
#include "nodes/media/YvMovieTexture.h"
#include "support/MovieWriter.h"
#include "support/TestClock.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kFps = 25;
constexpr int kFrames = 10 * kFps;

struct Run {
    double framesPerSecond = 0;
    int dropped = 0;     // movie frames never shown
    int outOfOrder = 0;  // steps that showed another frame than the one due
    int steps = 0;       // steps played; fewer than kFrames when the stream went away
};

// Plays the movie once from start; with pace > 0 a step starts every 1/pace s
// at the earliest, else the steps follow each other at once.
Run PlayOnce(browsertest::Browser& b, SetClockTo& clock, YvMovieTexture& movie, double start, double pace) {
    Run run;
    int64_t taken = 0;
    const auto t0 = Steady::now();
    for (int i = 0; i < kFrames; ++i) {
        if (pace > 0) std::this_thread::sleep_until(t0 + std::chrono::duration<double>(i / pace));
        clock.seconds = start + double(i) / kFps;
        const uint32_t drawn = b.view->frameCount;
        b.view->Redraw();
        MultimediaStream* stream = movie.stream;
        // A step that drew no frame, or lost the stream, ends the run short.
        if (!stream || b.view->frameCount == drawn) break;
        if (std::fabs(stream->CurrentTime() - double(i) / kFps) > 1e-3) ++run.outOfOrder;
        taken = stream->FramesTaken();
        ++run.steps;
    }
    // The rate counts the steps played only: a run cut short is no faster.
    const double seconds = std::chrono::duration<double>(Steady::now() - t0).count();
    run.framesPerSecond = seconds > 0 ? run.steps / seconds : 0;
    run.dropped = int(kFrames - taken);
    return run;
}

}  // namespace

int main() {
    SetClockTo clock(0);
    browsertest::Browser b(MachineProfile::Mesa(), 256, 256);
    if (b.Start() != 0) {
        std::printf("no device: %s\n", b.error.c_str());
        return 1;
    }
    const std::string path = b.files / "movie.avi";
    const auto w0 = Steady::now();
    // Each frame a colour of its own, so that frames differ.
    if (!movietest::WriteMovie(path, 640, 480, kFps, kFrames,
                               [](int i) { return uint32_t(i * 997 * 1031) & 0xFFFFFFu; }, "mpeg4")) {
        std::printf("could not write the movie\n");
        return 1;
    }
    std::printf("movie written in %.2f s\n", std::chrono::duration<double>(Steady::now() - w0).count());
    WriteFile(b.files / "w.wrl",
                           "#VRML V2.0 utf8\nViewpoint { position 0 0 1 }\nNavigationInfo { headlight FALSE }\n"
                           "Shape { appearance Appearance { texture DEF M MovieTexture { url \"movie.avi\" loop TRUE } }"
                           " geometry IndexedFaceSet { coord Coordinate { point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] }"
                           " coordIndex [0 1 2 3 -1] texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] } } }\n");
    if (b.view->ReadFile((b.files / "w.wrl").c_str()) != 0) return 1;
    b.view->Redraw();
    auto* movie = static_cast<YvMovieTexture*>(b.view->GetScene()->findNode(YvAtom("M")));
    if (!movie || !movie->stream) {
        std::printf("the movie did not load\n");
        return 1;
    }
    std::printf("texture %d x %d\n", movie->stream->Width(), movie->stream->Height());
    // Runs at 100 frames per second (4 times real time) must show every frame
    // in order; the free runs show how fast the browser can go, where the
    // decoder, which is never waited for, may fall behind.
    bool ok = true;
    bool cut = false;  // a run that did not play the whole movie gives no figure
    double fastest = 0;
    const double paces[] = {100, 100, 100, 0, 0};
    for (int loop = 0; loop < 5; ++loop) {
        // Each run starts a new loop of the movie, after the decoder has
        // filled its queue.
        clock.seconds = 10.0 * (loop + 1);
        b.view->Redraw();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Run r = PlayOnce(b, clock, *movie, 10.0 * (loop + 1), paces[loop]);
        std::printf("run %d (%s): %.1f frames/s, %d dropped, %d out of order\n", loop + 1,
                    paces[loop] > 0 ? "paced at 100/s" : "free", r.framesPerSecond, r.dropped, r.outOfOrder);
        if (r.steps < kFrames) {
            std::printf("run %d cut off after %d of %d steps (no stream, or a step drew no frame)\n", loop + 1,
                        r.steps, kFrames);
            ok = false;
            cut = true;
        }
        if (paces[loop] > 0) ok = ok && r.framesPerSecond >= 99 && r.dropped == 0 && r.outOfOrder == 0;
        else fastest = std::max(fastest, r.framesPerSecond);
    }
    ok = ok && fastest >= 100;
    std::printf("goal (every frame in order at 100 frames/s): %s\n", ok ? "met" : "not met");
    return cut ? 1 : 0;
}
