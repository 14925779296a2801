// Huge Text and Extrusion nodes through the real browser on the offscreen Mesa
// device, from ReadFile to the first presented frame, each world in a process of
// its own so that its peak memory is its own:
//   - a Text node of one string of 10 k, 100 k and 1 M characters;
//   - an Extrusion of 10 k, 100 k and 1 M spine points (the default square
//     cross-section), faceted and with a crease angle.
// Besides the times and the peak, each case reports the heap in use before
// reading, after reading (the built scene) and after the first frame (what
// drawing keeps), and the time of the frame after the first.
// Goals: 1 MB of Text and 10^6 spine points each to the first frame in seconds,
// not minutes (at most kGoalSeconds), with time and memory in proportion to
// what is drawn: from one size to the next, ten times larger, the CPU time and
// the growth of the peak over the process before reading grow at most
// kGoalGrowth times (about tenfold; a cost that grows with the square gives a
// hundred). A Text lays out its first 64 KiB, so its 100 k and 1 M cases draw
// the same and peak alike. A missed goal is named and the bench exits with 1.
// Without arguments every case runs; "text N", "extrusion N" or "crease N" runs
// one, and a third argument "device" runs it with software lighting off, where
// shells go to the device as execute buffers (the default cases include the
// extrusions so); a fourth, N, then caps the vertices of one execute buffer at N
// (Direct3D/MaxVertexCount), so that large shells are cut into runs. A case that does not finish within kLimitSeconds is reported
// as such.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "core/Ymodel.h"
#include "platform/d3d/GlRawMeshes.h"
#include "render/RenderState.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr unsigned kLimitSeconds = 600;
constexpr double kGoalSeconds = 60;
constexpr double kGoalGrowth = 20;

// What a case's process sends back to the bench.
struct Figures {
    double seconds = 0;  // ReadFile to the first frame drawn, on the clock
    double cpu = 0;      // the same in CPU seconds of the process
    double peakGrowth = 0;  // MB the peak grew by from before reading
};

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The heap in use now (the allocator's own count, large blocks included): what
// a stage keeps, where the peak also counts what it used for a while.
double HeapMegabytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// The process's CPU seconds (all threads, user and system): on a busy machine a
// steadier measure than the clock.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// A Text node of one string of n characters: words of ordinary prose.
long WriteText(const std::string& path, long n) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return -1;
    std::fprintf(f, "#VRML V2.0 utf8\nShape {\n  appearance Appearance { material Material {} }\n"
                    "  geometry Text { string \"");
    static const char kWords[] = "The quick brown fox jumps over the lazy dog; 0123456789 WAVE. ";
    const long words = long(sizeof kWords - 1);
    for (long i = 0; i < n; ++i) std::fputc(kWords[i % words], f);
    std::fprintf(f, "\" }\n}\n");
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// An Extrusion along a helix of n spine points with the default cross-section.
long WriteExtrusion(const std::string& path, long n, bool crease) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return -1;
    std::fprintf(f, "#VRML V2.0 utf8\nShape {\n  appearance Appearance { material Material {} }\n"
                    "  geometry Extrusion {\n    creaseAngle %s\n    scale 0.1 0.1\n    spine [\n",
                 crease ? "1.0" : "0");
    for (long i = 0; i < n; ++i) {
        const double a = double(i) * 0.05;
        std::fprintf(f, "%.4f %.4f %.4f,\n", std::cos(a), double(i) * 0.001, std::sin(a));
    }
    std::fprintf(f, "    ]\n  }\n}\n");
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Reads the world and draws its first frame; prints the times and the peak and
// fills in the figures.
int RunCase(const std::string& path, bool softwareLighting, int bufferVertices, Figures& figures) {
    alarm(kLimitSeconds);
    browsertest::ScopedSettings settings;
    if (!softwareLighting) settings.settings.SetInt("Direct3D", "useSoftwareLighting", 0);
    if (bufferVertices > 0) settings.settings.SetInt("Direct3D", "MaxVertexCount", bufferVertices);
    browsertest::Browser b(MachineProfile::Mesa(), 640, 480);
    if (b.Start() != 0) {
        std::printf("no device: %s\n", b.error.c_str());
        return 1;
    }
    const double before = PeakMegabytes();
    const double heap0 = HeapMegabytes();
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    if (b.view->ReadFile(path.c_str()) != 0) {
        std::printf("the world did not read\n");
        return 1;
    }
    const auto t1 = Clock::now();
    const double readPeak = PeakMegabytes(), readHeap = HeapMegabytes();
    const uint32_t framesBefore = b.view->frameCount;
    b.view->Redraw();
    GlRawMeshes::Wait();
    const auto t2 = Clock::now();
    // A Redraw that drew nothing (a device not ready) would time no frame.
    if (b.view->frameCount == framesBefore) {
        std::printf("the first Redraw drew no frame\n");
        return 1;
    }
    figures = {Seconds(t0, t2), CpuSeconds() - cpu0, PeakMegabytes() - before};
    std::printf("    ReadFile %.2f s, first frame %.2f s, to the first frame %.2f s (%.2f s of CPU); %d faces "
                "drawn; peak %.0f MB (%.0f MB before reading)\n",
                Seconds(t0, t1), Seconds(t1, t2), figures.seconds, figures.cpu, b.view->renderState->primitivesDrawn,
                PeakMegabytes(), before);
    const double frameHeap = HeapMegabytes();
    // A frame of the world as it stands, what a user moving through it waits for.
    b.view->Redraw();
    GlRawMeshes::Wait();
    const auto t3 = Clock::now();
    std::printf("    heap in use %.0f MB before reading, %.0f MB after reading, %.0f MB after the first frame; "
                "peak %.0f MB after reading; the next frame %.2f s\n",
                heap0, readHeap, frameHeap, readPeak, Seconds(t2, t3));
    std::fflush(stdout);
    return 0;
}

struct Case {
    std::string kind;
    long n;
    bool softwareLighting = true;
    int bufferVertices = 0;  // 0: the device's own limit
};

// Runs the case in a process of its own; 0 and its figures when it finished.
int RunInChild(const Case& c, Figures& figures) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tovel-bench-huge-" + std::to_string(getpid()) + ".wrl")).string();
    const long size = c.kind == "text" ? WriteText(path, c.n) : WriteExtrusion(path, c.n, c.kind == "crease");
    if (size <= 0) {
        std::printf("cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s %ld%s", c.kind.c_str(), c.n, c.softwareLighting ? "" : ", software lighting off");
    if (c.bufferVertices > 0) std::printf(", %d vertices a buffer", c.bufferVertices);
    std::printf(" (%.1f MB of text):\n", double(size) / (1024.0 * 1024.0));
    std::fflush(stdout);
    int channel[2];
    if (pipe(channel) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Figures own;
        const int result = RunCase(path, c.softwareLighting, c.bufferVertices, own);
        if (result == 0 && write(channel[1], &own, sizeof own) != ssize_t(sizeof own)) _exit(1);
        _exit(result);
    }
    close(channel[1]);
    const bool sent = read(channel[0], &figures, sizeof figures) == ssize_t(sizeof figures);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove(path);
    if (WIFSIGNALED(status)) {
        std::printf("    %s\n", WTERMSIG(status) == SIGALRM ? "did not finish in time" : strsignal(WTERMSIG(status)));
        return 1;
    }
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    return result == 0 && !sent ? 1 : result;
}

// Checks a case's figures against the goals, beside those of the case of the
// same kind ten times smaller when there was one; true when all are met.
bool GoalsMet(const Figures& f, const Figures* smaller) {
    bool met = true;
    if (f.seconds > kGoalSeconds) {
        std::printf("    goal missed: %.1f s to the first frame (goal <= %.0f s)\n", f.seconds, kGoalSeconds);
        met = false;
    }
    if (!smaller) return met;
    // Growth below a few MB or a tenth of a second is noise, not a trend.
    const double cpuGrowth = f.cpu / std::max(smaller->cpu, 0.1);
    const double memoryGrowth = f.peakGrowth / std::max(smaller->peakGrowth, 4.0);
    std::printf("    ten times the input: %.1f x the CPU time, %.1f x the peak's growth (goal <= %.0f x each)\n",
                cpuGrowth, memoryGrowth, kGoalGrowth);
    if (cpuGrowth > kGoalGrowth || memoryGrowth > kGoalGrowth) {
        std::printf("    goal missed: time or memory grows faster than the input\n");
        met = false;
    }
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Case> cases;
    if (argc >= 3) {
        const bool device = argc >= 4 && std::strcmp(argv[3], "device") == 0;
        cases.push_back({argv[1], std::atol(argv[2]), !device, device && argc >= 5 ? std::atoi(argv[4]) : 0});
    } else {
        for (const char* kind : {"text", "extrusion", "crease"})
            for (long n : {10000L, 100000L, 1000000L}) cases.push_back({kind, n});
        for (long n : {10000L, 100000L, 1000000L}) cases.push_back({"extrusion", n, false});
    }
    int result = 0;
    Figures last;
    const Case* previous = nullptr;
    for (const Case& c : cases) {
        Figures f;
        if (RunInChild(c, f) != 0) {
            result = 1;
            previous = nullptr;
            continue;
        }
        const bool tenfold = previous && previous->kind == c.kind && previous->softwareLighting == c.softwareLighting &&
                             previous->bufferVertices == c.bufferVertices && previous->n * 10 == c.n;
        if (!GoalsMet(f, tenfold ? &last : nullptr)) result = 1;
        last = f;
        previous = &c;
    }
    return result;
}
