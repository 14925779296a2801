// A movie on a MovieTexture through the real browser on the offscreen Mesa
// device: a 10 s 640 x 480 movie of 25 frames per second (MPEG-4 part 2,
// written at start), the browser clock stepped 1/25 s per frame, each frame
// the browser's time step, the draw with the texture's Apply and the present.
// Goal: every movie frame reaches the texture once and in order (no drops) at
// 100 frames per second (4 times real time) or more. Three runs paced at 100
// steps a second check the goal; then runs at rising paces find the highest
// pace at which every frame still comes in order. (A run that is not paced
// measures how far the decoder, which the browser never waits for, falls
// behind, not the rate of the goal.) A plain main: the movie plays a few times
// and each run is reported; a missed goal makes it exit with 1.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/BrowserFixture.h"
#include "media/MultimediaStream.h"
#include "nodes/media/YvMovieTexture.h"
#include "platform/Sound.h"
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

// Plays the movie once from start, a step every 1/pace s at the earliest.
// A looping stream runs on from pass to pass, its frame times one pass later
// each time, so a frame is known by its time within the pass: step i is due
// to show frame i, and a frame no step showed was dropped.
Run PlayOnce(browsertest::Browser& b, SetClockTo& clock, YvMovieTexture& movie, double start, double pace) {
    Run run;
    std::vector<bool> shown(kFrames, false);
    const auto t0 = Steady::now();
    for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(t0 + std::chrono::duration<double>(i / pace));
        clock.seconds = start + double(i) / kFps;
        const uint32_t drawn = b.view->frameCount;
        b.view->Redraw();
        MultimediaStream* stream = movie.stream;
        // A step that drew no frame, or lost the stream, ends the run short.
        if (!stream || b.view->frameCount == drawn) break;
        const double at = stream->CurrentTime() * kFps;
        const long frame = std::lround(at) % kFrames;
        if (std::fabs(at - std::round(at)) < 1e-3) shown[size_t(frame)] = true;
        if (std::fabs(at - std::round(at)) >= 1e-3 || frame != i) ++run.outOfOrder;
        ++run.steps;
    }
    // The rate counts the steps played only: a run cut short is no faster.
    const double seconds = std::chrono::duration<double>(Steady::now() - t0).count();
    run.framesPerSecond = seconds > 0 ? run.steps / seconds : 0;
    run.dropped = int(std::count(shown.begin(), shown.end(), false));
    return run;
}

}  // namespace

int main() {
    // The movie is silent, but the browser opens a sound output; the loopback
    // output mixes without a sound card, where the default one prints the
    // driver's errors on a machine that has none.
    platform::SetSoundOutputKind(platform::SoundOutputKind::kLoopback);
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
    // Three runs at 100 frames per second (4 times real time) must show every
    // frame in order; the runs after them rise in pace until one does not.
    bool ok = true;
    bool cut = false;  // a run that did not play the whole movie gives no figure
    double highest = 0;  // the highest pace at which every frame came in order
    const double paces[] = {100, 100, 100, 150, 200, 300, 400, 600};
    for (int loop = 0; loop < int(std::size(paces)); ++loop) {
        const double pace = paces[loop];
        // Each run starts a new loop of the movie, after the decoder has
        // filled its queue.
        clock.seconds = 10.0 * (loop + 1);
        b.view->Redraw();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Run r = PlayOnce(b, clock, *movie, 10.0 * (loop + 1), pace);
        std::printf("run %d (paced at %.0f/s): %.1f frames/s, %d dropped, %d out of order\n", loop + 1, pace,
                    r.framesPerSecond, r.dropped, r.outOfOrder);
        if (r.steps < kFrames) {
            std::printf("run %d cut off after %d of %d steps (no stream, or a step drew no frame)\n", loop + 1,
                        r.steps, kFrames);
            cut = true;
            break;
        }
        // A run that fell behind its pace, or dropped or mixed up frames, did
        // not hold it.
        const bool held = r.framesPerSecond >= 0.99 * pace && r.dropped == 0 && r.outOfOrder == 0;
        if (held) highest = std::max(highest, pace);
        if (pace == 100) ok = ok && held;
        else if (!held) break;
    }
    ok = ok && !cut;
    std::printf("every frame in order up to %.0f frames/s of the paces tried\n", highest);
    std::printf("goal (every frame in order at 100 frames/s): %s\n", ok ? "met" : "missed");
    return ok ? 0 : 1;
}
