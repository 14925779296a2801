// The large grid world (six IndexedFaceSets of 300 x 300 points, creaseAngle 0.5,
// about 1.07 million triangles, 35 MB of text) through the real browser on the
// offscreen Mesa device:
//   - ReadFile to the first frame read back, at 1024 x 768 and at 800 x 600
//     (goal: under 3 s), with its parts: ReadFile, the first Redraw until GL has
//     drawn it, the read back;
//   - parsing alone and IndexedFaceSet shell building alone, in triangles per
//     second;
//   - a steady frame (camera still, nothing loading) beside the render traversal
//     alone over the same scene (goal: the best frame at most 1.2 times the best
//     traversal).
// Every figure is timed directly: every timed step ends with GL finished, so
// that the drawing is counted where it is issued. A plain main: the steps are
// long and each runs a few times. A missed goal makes it exit with 1.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GridWorld.h"
#include "base/Reporter.h"
#include "core/BrowserFixture.h"
#include "vrml/YCamera.h"
#include "core/Ymodel.h"
#include "media/ReadVrmlFile.h"
#include "platform/d3d/GlRawMeshes.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr double kTriangles = 2.0 * gridworld::kShapes * (gridworld::kGrid - 1) * (gridworld::kGrid - 1);

class QuietSink : public Reporter {
public:
    int Warning(const char*) override { return 0; }
    int Error(const char*) override { return 0; }
    int Status(const char*) override { return 0; }
};

// Looks down on the grids from above their middle.
void LookAtTheGrids(YView& view) {
    YCamera& c = *view.camera;
    c.eye = {35, 25, 30};
    c.target = {35, 0, 5};
    c.up = {0, 0.70710678f, -0.70710678f};
    c.width = c.height = 45;
    c.znear = 0.5f;
    c.zfar = 200;
    c.Changed();
}

// The process's CPU seconds and minor page faults so far.
struct Usage {
    double cpu;
    long faults;
};
Usage Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec),
            u.ru_minflt};
}

// Waits until GL has drawn everything issued so far.
void Finish() { GlRawMeshes::Wait(); }

// The share of the read-back frame's pixels that are not black (the background).
double Covered(YView& view) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!view.device || !view.device->ReadFrontBuffer(rgba, w, h) || rgba.size() < 4) return 0;
    size_t n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += rgba[i] || rgba[i + 1] || rgba[i + 2];
    return double(n) / double(rgba.size() / 4);
}

// The render traversal over the world as the frame sets it up, inside a scene of
// the device, without the frame's clear, time step, lights and present.
void TraversalAlone(YView& view) {
    RenderState& rs = *view.renderState;
    YCamera& drawn = *view.displayCamera;
    rs.SetCamera(drawn);
    ++rs.sceneNesting;
    view.device->lpD3DDevice->BeginScene();
    rs.FlushExecuteBuffer();
    {
        YYvglRenderTraversal t;
        t.renderState = &rs;
        t.browser = &view;
        t.defaultAppearance = view.defaultAppearance.getValue();
        t.defaultMaterial = view.defaultMaterial.getValue();
        t.defaultVrml1Material = view.defaultVrml1Material.getValue();
        t.lightsOn = view.maxLightIndex + 1;
        t.viewMatrices = &view.viewMatrices;
        t.SetViewerCamera(view.displayCamera.get());
        t.SetCamera(&drawn);
        t.cull = view.frustumCulling;
        t.deferTransparent = 1;
        t.InitElements();
        view.RegisterClock(t);
        view.Traverse(&t);
        t.EndTraversal();
    }
    rs.FlushExecuteBuffer();
    view.device->lpD3DDevice->EndScene();
    --rs.sceneNesting;
}

constexpr double kGoalSeconds = 3, kGoalSteadyRatio = 1.2;

// Reads the world into a new browser and draws its first frame, then, when
// steady, times steady frames beside the traversal alone. False when a step
// failed; goalsMet turns false when a figure misses its goal.
bool FirstFrame(const std::string& path, int width, int height, bool steady, bool& goalsMet) {
    browsertest::Browser b(MachineProfile::Mesa(), width, height);
    if (b.Start() != 0) {
        std::printf("no device: %s\n", b.error.c_str());
        return false;
    }
    const auto t0 = Clock::now();
    if (b.view->ReadFile(path.c_str()) != 0) {
        std::printf("the world did not read\n");
        return false;
    }
    const auto t1 = Clock::now();
    const Usage u1 = Now();
    LookAtTheGrids(*b.view);
    const uint32_t framesBefore = b.view->frameCount;
    b.view->Redraw();
    Finish();
    const auto t2 = Clock::now();
    // A Redraw that drew nothing (a device not ready) would time no frame.
    if (b.view->frameCount == framesBefore) {
        std::printf("%d x %d: the first Redraw drew no frame\n", width, height);
        return false;
    }
    const Usage u2 = Now();
    const double covered = Covered(*b.view);
    const auto t3 = Clock::now();
    std::printf("%d x %d: %d shells, %d faces drawn\n", width, height, b.view->renderState->shellsDrawn,
                b.view->renderState->primitivesDrawn);
    std::printf("%d x %d: ReadFile %.0f ms, first Redraw to presented %.0f ms, read back %.0f ms\n", width, height,
                Seconds(t0, t1) * 1000, Seconds(t1, t2) * 1000, Seconds(t2, t3) * 1000);
    std::printf("%d x %d: first Redraw used %.0f ms of CPU (all threads), %ld page faults\n", width, height,
                (u2.cpu - u1.cpu) * 1000, u2.faults - u1.faults);
    const double toReadBack = Seconds(t0, t3);
    std::printf("%d x %d: ReadFile to the frame read back %.2f s (goal < %.0f s); %.0f %% of the pixels not black\n",
                width, height, toReadBack, kGoalSeconds, covered * 100);
    if (covered == 0) {
        std::printf("%d x %d: the frame is black\n", width, height);
        return false;
    }
    if (toReadBack >= kGoalSeconds) {
        std::printf("%d x %d: goal missed: ReadFile to the frame read back %.2f s\n", width, height, toReadBack);
        goalsMet = false;
    }
    if (!steady) return true;

    // Steady frames beside the traversal alone, interleaved so that both see the
    // same machine load; the best and the median of each. The view ends the new
    // world's first frame (drawn whole, without culling) as its OnDraw does.
    b.view->sceneReset = 0;
    b.view->Redraw();
    Finish();
    constexpr int kRounds = 15;
    int steadyShells = 0, aloneShells = 0;
    std::vector<double> frames, traversals;
    for (int i = 0; i < kRounds; ++i) {
        const auto a = Clock::now();
        const uint32_t drawn = b.view->frameCount;
        b.view->Redraw();
        Finish();
        const auto m = Clock::now();
        if (b.view->frameCount == drawn) {
            std::printf("%d x %d: a steady Redraw drew no frame\n", width, height);
            return false;
        }
        steadyShells = b.view->renderState->shellsDrawn;
        TraversalAlone(*b.view);
        Finish();
        const auto e = Clock::now();
        aloneShells = b.view->renderState->shellsDrawn - steadyShells;
        frames.push_back(Seconds(a, m));
        traversals.push_back(Seconds(m, e));
    }
    std::sort(frames.begin(), frames.end());
    std::sort(traversals.begin(), traversals.end());
    const double frame = frames[0], traversal = traversals[0];
    const double frameMedian = frames[kRounds / 2], traversalMedian = traversals[kRounds / 2];
    std::printf("%d x %d: steady frame draws %d shells, the traversal alone %d\n", width, height, steadyShells,
                aloneShells);
    std::printf("%d x %d: steady frame %.1f ms (median %.1f), render traversal alone %.1f ms (median %.1f): %.2f x, "
                "medians %.2f x (goal <= 1.2 x)\n",
                width, height, frame * 1000, frameMedian * 1000, traversal * 1000, traversalMedian * 1000,
                frame / traversal, frameMedian / traversalMedian);
    if (frame / traversal > kGoalSteadyRatio) {
        std::printf("%d x %d: goal missed: the best steady frame %.2f x the best traversal\n", width, height,
                    frame / traversal);
        goalsMet = false;
    }
    return true;
}

// IndexedFaceSet shells built from the read scene of `shapes` grids, nothing else.
void ShellBuilding(const std::string& path, int shapes = gridworld::kShapes) {
    QuietSink sink;
    YvRef<YvScene> scene(new YvScene());
    const auto p0 = Clock::now();
    if (ReadVrmlFile(path.c_str(), &sink, scene.get(), 0) != 0) {
        std::printf("the world did not read\n");
        return;
    }
    std::printf("parsing alone: %.0f ms\n", Seconds(p0, Clock::now()) * 1000);
    std::vector<Yv2IndexedFaceSet*> sets;
    for (int s = 0; s < shapes; ++s) {
        YvNode* grid = scene->findNode(YvAtom(("Grid" + std::to_string(s)).c_str()));
        YvNode* found = nullptr;
        // Transform -> Shape -> geometry.
        if (grid) {
            YvField* children = grid->getField("children");
            auto* list = children ? static_cast<YvMFNode*>(children) : nullptr;
            YvNode* shape = list && list->getNum() > 0 ? list->get1Value(0) : nullptr;
            YvField* geometry = shape ? shape->getField("geometry") : nullptr;
            found = geometry ? static_cast<YvSFNode*>(geometry)->getValue() : nullptr;
        }
        if (found && found->IsA(&Yv2IndexedFaceSet::classType)) sets.push_back(static_cast<Yv2IndexedFaceSet*>(found));
    }
    if (sets.size() != size_t(shapes)) {
        std::printf("face sets not found\n");
        return;
    }
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        YTraversal none;
        const auto a = Clock::now();
        for (Yv2IndexedFaceSet* set : sets) set->BuildShell(none);
        best = std::min(best, Seconds(a, Clock::now()));
    }
    std::printf("IndexedFaceSet shell building: %.0f ms for %.3g triangles, %.3g triangles/s\n", best * 1000,
                kTriangles, kTriangles / best);
}

}  // namespace

int main() {
    const std::string generated = (std::filesystem::temp_directory_path() / "tovel-bench-firstframe.wrl").string();
    const std::string generatedRough =
        (std::filesystem::temp_directory_path() / "tovel-bench-firstframe-rough.wrl").string();
    const long size = gridworld::writeWorld(generated);
    const long roughSize = gridworld::writeWorld(generatedRough, gridworld::Heights::kRough);
    const std::string& path = generated;
    if (size <= 0 || roughSize <= 0) {
        std::printf("cannot write %s\n", size <= 0 ? path.c_str() : generatedRough.c_str());
        return 1;
    }
    std::printf("world: %.1f MB, %.3g triangles\n", double(size) / (1024.0 * 1024.0), kTriangles);
    bool ok = true, goalsMet = true;
    {
        browsertest::ScopedSettings settings;
        ShellBuilding(path);
        ok = FirstFrame(path, 1024, 768, true, goalsMet) && ok;
        ok = FirstFrame(path, 800, 600, false, goalsMet) && ok;
        // One grid of as many triangles with random heights: nearly every edge
        // is a crease, so the creased normals split nearly every corner.
        std::printf("rough world (random heights): %.1f MB\n", double(roughSize) / (1024.0 * 1024.0));
        ShellBuilding(generatedRough, 1);
        ok = FirstFrame(generatedRough, 1024, 768, false, goalsMet) && ok;
    }
    std::filesystem::remove(generated);
    std::filesystem::remove(generatedRough);
    std::printf("goals: %s\n", goalsMet ? "met" : "missed");
    return ok && goalsMet ? 0 : 1;
}
