// Drawing the two bench worlds in their VRML 1.0 forms beside their VRML 2.0
// forms, in one run on Mesa at 800 x 600: about 10,000 Box/Cube and Sphere
// shapes, each with its own transform and material, and six grids of 300 x 300
// points with crease-angle normals. For each form: the first frame (shells
// built; the median over fresh copies) and the steady frame rate (median of the
// frames), each frame ending when GL has drawn it. The two forms' frames take
// turns, and the comparison is the median of the ratios of each pair of turns:
// a shared machine's pace changes by half within seconds, and a ratio of two
// medians taken over such phases swings by a third from run to run. The goal:
// the VRML 1.0 forms within 10 % of the VRML 2.0 forms; a miss makes the bench
// exit with 1.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/BenchMedian.h"
#include "platform/d3d/GlRawMeshes.h"
#include "support/WorldFrame.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kWidth = 800, kHeight = 600;
constexpr int kGrid = 100, kShapes = kGrid * kGrid;
constexpr int kPoints = 300, kGrids = 6;
// Steady frames of each form, in pairs of turns.
constexpr int kSteadyPairs = 41;
// One shape in this many is a sphere: about the triangle mix of the VRML 2.0 draw bench.
constexpr int kSphereEvery = 4;
// Fresh copies of each form whose first frames give the median first frame.
constexpr int kFirstFrames = 5;

// The shapes world: translation, colour and kind of shape i.
void Shape(int i, float& x, float& y, float rgb[3], bool& sphere) {
    x = float(i % kGrid) - (kGrid - 1) / 2.0f;
    y = float(i / kGrid) - (kGrid - 1) / 2.0f;
    rgb[0] = float(i % 7) / 7, rgb[1] = float(i % 11) / 11, rgb[2] = float(i % 13) / 13;
    sphere = i % kSphereEvery == 0;
}

// The VRML 2.0 Box and Sphere are solid: their back faces are culled. The VRML
// 1.0 form says the same through its shape hints, so that both forms draw the
// same faces.
std::string ShapesWorld(bool vrml1, int shapes = kShapes) {
    std::string world = vrml1 ? "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }\n" : "";
    char line[400];
    for (int i = 0; i < shapes; ++i) {
        float x, y, rgb[3];
        bool sphere;
        Shape(i, x, y, rgb, sphere);
        if (vrml1)
            std::snprintf(line, sizeof line,
                          "Separator { Transform { translation %g %g 0 } Material { ambientColor 0 0 0 diffuseColor 0 "
                          "0 0 emissiveColor %g %g %g } %s }\n",
                          x, y, rgb[0], rgb[1], rgb[2], sphere ? "Sphere { radius 0.45 }" : "Cube { width 0.8 height 0.8 depth 0.8 }");
        else
            std::snprintf(line, sizeof line,
                          "Transform { translation %g %g 0 children Shape { appearance Appearance { material Material "
                          "{ diffuseColor 0 0 0 emissiveColor %g %g %g } } geometry %s } }\n",
                          x, y, rgb[0], rgb[1], rgb[2], sphere ? "Sphere { radius 0.45 }" : "Box { size 0.8 0.8 0.8 }");
        world += line;
    }
    return world;
}

// The grid world of the reading bench: points and triangles of grid s. VRML 1.0
// separates every value of a list by a comma.
void GridText(int s, bool vrml1, std::string& points, std::string& indices) {
    char line[128];
    for (int j = 0; j < kPoints; ++j)
        for (int i = 0; i < kPoints; ++i) {
            const double x = i * 0.0334, z = j * 0.0334;
            const double y = 0.5 * std::sin(x * 1.7 + s) * std::cos(z * 1.3);
            std::snprintf(line, sizeof line, "%.3f %.3f %.3f,\n", x, y, z);
            points += line;
        }
    for (int j = 0; j + 1 < kPoints; ++j)
        for (int i = 0; i + 1 < kPoints; ++i) {
            const int a = j * kPoints + i, b = a + 1, c = a + kPoints, d = c + 1;
            std::snprintf(line, sizeof line, vrml1 ? "%d, %d, %d, -1, %d, %d, %d, -1,\n" : "%d %d %d -1, %d %d %d -1,\n",
                          a, c, b, b, c, d);
            indices += line;
        }
}

std::string GridWorld(bool vrml1) {
    std::string world;
    for (int s = 0; s < kGrids; ++s) {
        std::string points, indices;
        GridText(s, vrml1, points, indices);
        const std::string at = std::to_string(s * 12);
        if (vrml1)
            world += "Separator { Transform { translation " + at +
                     " 0 0 } Material { diffuseColor 0.8 0.4 0.2 } ShapeHints { creaseAngle 0.5 }"
                     " Coordinate3 { point [\n" + points + "] } IndexedFaceSet { coordIndex [\n" + indices + "] } }\n";
        else
            world += "Transform { translation " + at +
                     " 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0.8 0.4 0.2 } }"
                     " geometry IndexedFaceSet { solid FALSE creaseAngle 0.5 coord Coordinate { point [\n" +
                     points + "] } coordIndex [\n" + indices + "] } } }\n";
    }
    return world;
}

// One frame drawn and presented; returns when GL has drawn it.
void DeviceFrame(WorldFrame& frame) {
    frame.Begin();
    {
        YYvglRenderTraversal t;
        frame.Setup(t, 1);
        frame.scene->Traverse(&t);
        t.EndTraversal();
    }
    frame.rig.rs.FlushExecuteBuffer();
    frame.rig.Device().EndScene();
    frame.rig.rs.sceneNesting = 0;
    frame.rig.harness.device.ShowBackBuffer(1);
    GlRawMeshes::Wait();
}

struct Figures {
    double firstMs = 0, fps = 0;
};

// The VRML 1.0 form's figures against the VRML 2.0 form's: the first frame's
// time and the steady rate, each the median of the pairs' ratios.
struct Ratios {
    double first = 0, fps = 0;
};

// A world in one form, read and framed; null without a device or when the world
// did not read.
std::unique_ptr<WorldFrame> Open(const std::string& text, bool vrml1, bool grids) {
    auto frame = std::make_unique<WorldFrame>(ProfileAtLevel(6), kWidth, kHeight);
    if (!frame->rig.opened) return nullptr;
    YCamera& camera = frame->camera;
    if (grids) {
        camera.eye = {32, 25, 30};
        camera.target = {32, 0, 5};
        camera.width = camera.height = 80;
    } else {
        camera.eye = {0, 0, 120};
        camera.width = camera.height = 105;
    }
    camera.aspect = float(kWidth) / kHeight;
    camera.znear = 1;
    camera.zfar = 400;
    if (!(vrml1 ? frame->ReadVrml1(text) : frame->Read(text.c_str()))) return nullptr;
    return frame;
}

double FrameMs(WorldFrame& frame) {
    const auto t0 = Clock::now();
    DeviceFrame(frame);
    return Seconds(t0, Clock::now()) * 1000;
}

// The first frame and the median steady rate of both forms of a world. A first
// frame is a single frame, so it is the median over several fresh copies of each
// form, opened in turns; the steady frames of the two forms take turns too, so
// that a change in the machine's load falls on both alike.
bool Measure(bool grids, Figures& vrml2, Figures& vrml1, Ratios& ratios) {
    const std::string text2 = grids ? GridWorld(false) : ShapesWorld(false);
    const std::string text1 = grids ? GridWorld(true) : ShapesWorld(true);
    // GL makes its drawing code on first use: a frame of a few shapes of each
    // form comes first, so that neither first frame pays for it.
    for (bool form : {false, true}) {
        std::unique_ptr<WorldFrame> few = Open(ShapesWorld(form, 8), form, grids);
        if (few) DeviceFrame(*few);
    }
    std::vector<double> first2, first1;
    for (int i = 0; i < kFirstFrames; ++i) {
        for (bool form : {false, true}) {
            std::unique_ptr<WorldFrame> fresh = Open(form ? text1 : text2, form, grids);
            if (!fresh) return false;
            (form ? first1 : first2).push_back(FrameMs(*fresh));
        }
    }
    vrml2.firstMs = Median(first2);
    vrml1.firstMs = Median(first1);
    std::vector<double> firstRatios;
    for (size_t i = 0; i < first1.size(); ++i) firstRatios.push_back(first1[i] / first2[i]);
    ratios.first = Median(firstRatios);
    std::unique_ptr<WorldFrame> two = Open(text2, false, grids);
    std::unique_ptr<WorldFrame> one = Open(text1, true, grids);
    if (!two || !one) return false;
    DeviceFrame(*two);
    DeviceFrame(*one);
    // Each form goes first in every other pair, so that neither always draws
    // right after the other's context switch.
    std::vector<double> times2, times1, fpsRatios;
    for (int i = 0; i < kSteadyPairs; ++i) {
        const bool oneFirst = i % 2 == 1;
        const double t1first = oneFirst ? FrameMs(*one) : 0;
        const double t2 = FrameMs(*two);
        const double t1 = oneFirst ? t1first : FrameMs(*one);
        times2.push_back(t2);
        times1.push_back(t1);
        fpsRatios.push_back(t2 / t1);
    }
    vrml2.fps = 1000 / Median(times2);
    vrml1.fps = 1000 / Median(times1);
    ratios.fps = Median(fpsRatios);
    return true;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come
    bool met = true;
    for (bool grids : {false, true}) {
        const char* name = grids ? "six 300 x 300 grids" : "10,000 shapes";
        Figures f2, f1;
        Ratios ratios;
        if (!Measure(grids, f2, f1, ratios)) {
            std::printf("%s: no device or the world did not read\n", name);
            return 1;
        }
        const double firstRatio = ratios.first, fpsRatio = ratios.fps;
        std::printf("%s: VRML 2.0 first frame %.1f ms, %.2f frames/s; VRML 1.0 first frame %.1f ms, %.2f frames/s\n",
                    name, f2.firstMs, f2.fps, f1.firstMs, f1.fps);
        std::printf("%s: VRML 1.0 first frame %.0f %% of VRML 2.0's time, steady rate %.0f %% of its rate (medians "
                    "of paired ratios; goal: within 10 %%)\n",
                    name, firstRatio * 100, fpsRatio * 100);
        met = met && firstRatio <= 1.1 && fpsRatio >= 0.9;
    }
    std::printf(met ? "goal met\n" : "goal missed\n");
    return met ? 0 : 1;
}
