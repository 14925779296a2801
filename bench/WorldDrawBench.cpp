// Drawing a VRML 2.0 world of about 10,000 Box and Sphere shapes, each under its
// own Transform with its own Material, all in view, at 800 x 600 on Mesa: the
// first frame (shells built), the steady frame rate and the triangles per
// second of the draw statistics; then, in the same context and into a
// framebuffer of its own, the same triangles drawn with plain GL in two ways:
//   - at its best, as a GL programmer would write this static world: the shapes
//     of each material placed in one vertex buffer ahead of time, one draw per
//     material (about 1,000 draws): the limit;
//   - shape by shape, the draws the world asks for: one buffer per kind of
//     shape, one draw per shape with its matrix and colour (10,000 draws).
// Every timing ends when GL has drawn everything; all frames are read back and
// must cover the same pixels in the same colours, else the comparison is void.
// The goal is 85 % of the shape-by-shape rate (the device draws shape by
// shape as well); the share of the limit is reported beside it. A missed goal
// makes the bench exit with 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/BenchMedian.h"
#include "base/Matrix4.h"
#include "geometry/YShell.h"
#include "platform/d3d/GlRawMeshes.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/geometry/YvNodeShell.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU seconds of the calling thread: what drawing costs the drawing thread, apart
// from the rasteriser's threads and other load on the machine.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

constexpr int kWidth = 800, kHeight = 600, kGrid = 100;
constexpr int kShapes = kGrid * kGrid;
constexpr double kTriangleGoal = 1.07e6;

struct Placed {
    float x, y;
    float rgb[3];
    bool sphere;
};

// The triangles of a shell as positions and indices (faces fanned).
void Triangles(YShell& shell, std::vector<float>& xyz, std::vector<uint32_t>& indices) {
    const PointArray& v = shell.GetVertices();
    for (int i = 0; i < v.count; ++i) xyz.insert(xyz.end(), {v[i].x, v[i].y, v[i].z});
    IntArray faces;
    shell.GetFaceList(faces);
    for (int i = 0; i < faces.count;) {
        const int n = faces[i] < 0 ? -faces[i] : faces[i];
        for (int k = 2; k < n; ++k)
            indices.insert(indices.end(), {uint32_t(faces[i + 1]), uint32_t(faces[i + k]), uint32_t(faces[i + k + 1])});
        i += n + 1;
    }
}

// The presented frame of the device, RGBA rows from the top. Reading it waits
// until GL has drawn everything.
std::vector<uint8_t> DeviceImage(WorldFrame& frame) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    frame.rig.harness.device.ReadFrontBuffer(rgba, w, h);
    return rgba;
}

bool Lit(const uint8_t* p) { return p[0] || p[1] || p[2]; }

// Pixels that are not black.
int Covered(const std::vector<uint8_t>& rgba) {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += Lit(&rgba[i]);
    return n;
}

// Pixels covered in one image and not in the other, and covered pixels whose
// colours differ by more than 2 in a channel.
void Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int& coverage, int& colour) {
    coverage = colour = 0;
    if (a.size() != b.size()) {
        coverage = colour = -1;
        return;
    }
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        if (Lit(&a[i]) != Lit(&b[i])) {
            ++coverage;
        } else if (Lit(&a[i])) {
            bool same = true;
            for (int k = 0; k < 3; ++k) same = same && std::abs(int(a[i + k]) - int(b[i + k])) <= 2;
            colour += !same;
        }
    }
}

int DeviceFrame(WorldFrame& frame, YvNode* root) {
    RenderState& rs = frame.rig.rs;
    rs.primitivesDrawn = 0;
    frame.Begin();
    {
        YYvglRenderTraversal t;
        frame.Setup(t, 1);
        root->Traverse(&t);
        t.EndTraversal();
    }
    rs.FlushExecuteBuffer();
    frame.rig.Device().EndScene();
    rs.sceneNesting = 0;
    frame.rig.harness.device.ShowBackBuffer(1);
    return rs.primitivesDrawn;
}

}  // namespace

int main() {
    WorldFrame frame(ProfileAtLevel(6), kWidth, kHeight);
    if (!frame.rig.opened) {
        std::printf("no device\n");
        return 1;
    }
    frame.camera.eye = {0, 0, 120};
    frame.camera.width = frame.camera.height = 105;
    frame.camera.aspect = float(kWidth) / kHeight;
    frame.camera.znear = 1;
    frame.camera.zfar = 400;

    // Triangles of one Box and one Sphere, to choose the mix of the goal. The
    // draw statistics count faces; triangles are counted from the shells.
    YvRef<YvBox> box(new YvBox());
    YvRef<Yv2Sphere> sphere(new Yv2Sphere());
    box->size.setValue(0.8f, 0.8f, 0.8f);
    sphere->radius.setValue(0.45f);
    YTraversal none;
    box->BuildShell(none);
    sphere->BuildShell(none);
    std::vector<float> xyz[2];
    std::vector<uint32_t> indices[2];
    Triangles(*box->getShell(), xyz[0], indices[0]);
    Triangles(*sphere->getShell(), xyz[1], indices[1]);
    const int boxTriangles = int(indices[0].size() / 3), sphereTriangles = int(indices[1].size() / 3);
    int spheres = int((kTriangleGoal - double(boxTriangles) * kShapes) / (sphereTriangles - boxTriangles));
    spheres = std::clamp(spheres, 0, kShapes);

    std::vector<Placed> placed;
    std::string world;
    for (int i = 0; i < kShapes; ++i) {
        Placed p{float(i % kGrid) - (kGrid - 1) / 2.0f, float(i / kGrid) - (kGrid - 1) / 2.0f,
                 {float(i % 7) / 7, float(i % 11) / 11, float(i % 13) / 13}, i * spheres / kShapes != (i + 1) * spheres / kShapes};
        placed.push_back(p);
        char line[400];
        std::snprintf(line, sizeof line,
                      "Transform { translation %g %g 0 children Shape { appearance Appearance { material Material "
                      "{ diffuseColor 0 0 0 emissiveColor %g %g %g } } geometry %s } }\n",
                      p.x, p.y, p.rgb[0], p.rgb[1], p.rgb[2], p.sphere ? "Sphere { radius 0.45 }" : "Box { size 0.8 0.8 0.8 }");
        world += line;
    }
    YvScene* scene = frame.Read(world.c_str());
    if (!scene) {
        std::printf("world not read\n");
        return 1;
    }

    // The first frame builds the shells; reading it back waits until GL has drawn.
    const auto t0 = Clock::now();
    DeviceFrame(frame, scene);
    const std::vector<uint8_t> deviceImage = DeviceImage(frame);
    const auto t1 = Clock::now();
    const long triangles = long(spheres) * sphereTriangles + long(kShapes - spheres) * boxTriangles;
    std::printf("world: %d shapes (%d spheres of %d triangles, boxes of %d), %ld triangles per frame\n", kShapes,
                spheres, sphereTriangles, boxTriangles, triangles);
    std::printf("first frame: %.1f ms\n", Seconds(t0, t1) * 1000);

    // The same triangles through plain GL, into a framebuffer of its own with the
    // device's formats.
    DDSURFACEDESC zdesc;
    zdesc.dwSize = sizeof zdesc;
    int depthBits = 16;
    if (IDirectDrawSurface* z = frame.rig.harness.device.lpZBuffer; z && !DxFailed(z->GetSurfaceDesc(&zdesc)))
        depthBits = int(zdesc.dwZBufferBitDepth);
    GlRawMeshes raw(frame.rig.harness.system, kWidth, kHeight, depthBits);
    if (!raw.Ready()) {
        std::printf("no plain GL framebuffer\n");
        return 1;
    }
    int ids[2] = {-1, -1};
    int rawTriangles[2] = {boxTriangles, sphereTriangles};
    for (int k = 0; k < 2; ++k)
        ids[k] = raw.AddMesh(xyz[k].data(), int(xyz[k].size() / 3), indices[k].data(), int(indices[k].size()));
    const Matrix4 viewProjection = frame.rig.rs.viewProjection;
    long rawPerFrame = 0;
    auto rawFrame = [&] {
        raw.Begin();
        rawPerFrame = 0;
        for (const Placed& p : placed) {
            const Matrix4 m = MatrixProduct(TranslationMatrix(Point3(p.x, p.y, 0)), viewProjection);
            const float rgba[4] = {p.rgb[0], p.rgb[1], p.rgb[2], 1};
            raw.Draw(ids[p.sphere], m.m, rgba);
            rawPerFrame += rawTriangles[p.sphere];
        }
        raw.Finish();
    };
    rawFrame();
    const std::vector<uint8_t> rawImage = raw.Read();

    // Plain GL at its best: the shapes of one colour in one buffer, already
    // placed, drawn with the view's matrix in one call.
    struct Batch {
        std::vector<float> xyz;
        std::vector<uint32_t> indices;
        float rgba[4];
        int id = -1;
    };
    std::map<std::tuple<float, float, float>, Batch> batches;
    for (const Placed& p : placed) {
        Batch& batch = batches[{p.rgb[0], p.rgb[1], p.rgb[2]}];
        const std::vector<float>& shapeXyz = xyz[p.sphere];
        const uint32_t first = uint32_t(batch.xyz.size() / 3);
        for (size_t k = 0; k < shapeXyz.size(); k += 3)
            batch.xyz.insert(batch.xyz.end(), {shapeXyz[k] + p.x, shapeXyz[k + 1] + p.y, shapeXyz[k + 2]});
        for (uint32_t index : indices[p.sphere]) batch.indices.push_back(first + index);
        std::copy_n(p.rgb, 3, batch.rgba);
        batch.rgba[3] = 1;
    }
    long batchedPerFrame = 0;
    for (auto& [colour, batch] : batches) {
        batch.id = raw.AddMesh(batch.xyz.data(), int(batch.xyz.size() / 3), batch.indices.data(),
                               int(batch.indices.size()));
        if (batch.id < 0) {
            std::printf("no plain GL buffer\n");
            return 1;
        }
        batchedPerFrame += long(batch.indices.size() / 3);
    }
    auto batchedFrame = [&] {
        raw.Begin();
        for (const auto& [colour, batch] : batches) raw.Draw(batch.id, viewProjection.m, batch.rgba);
        raw.Finish();
    };
    batchedFrame();
    const std::vector<uint8_t> batchedImage = raw.Read();

    // Steady frames, the three paths taking turns so that all meet the same load
    // on the machine; each frame ends when GL has drawn it. The median frame of
    // each path counts, in wall-clock time and in CPU time of the drawing thread;
    // the ratios are the medians of each round's ratios, which a shared
    // machine's changes of pace between rounds leave alone.
    constexpr int kRounds = 21;
    std::vector<double> deviceTimes, deviceCpu, rawTimes, rawCpu, batchedTimes, batchedCpu;
    for (int i = 0; i < kRounds; ++i) {
        auto a = Clock::now();
        double c = ThreadSeconds();
        DeviceFrame(frame, scene);
        GlRawMeshes::Wait();
        deviceTimes.push_back(Seconds(a, Clock::now()));
        deviceCpu.push_back(ThreadSeconds() - c);
        a = Clock::now();
        c = ThreadSeconds();
        rawFrame();
        rawTimes.push_back(Seconds(a, Clock::now()));
        rawCpu.push_back(ThreadSeconds() - c);
        a = Clock::now();
        c = ThreadSeconds();
        batchedFrame();
        batchedTimes.push_back(Seconds(a, Clock::now()));
        batchedCpu.push_back(ThreadSeconds() - c);
    }
    const double fps = 1 / Median(deviceTimes), rawFps = 1 / Median(rawTimes),
                 batchedFps = 1 / Median(batchedTimes);
    std::printf("steady: %.2f frames/s, %.3g triangles/s, drawing thread %.1f ms CPU per frame\n", fps,
                fps * triangles, Median(deviceCpu) * 1000);
    std::printf("plain GL at its best (%zu draws, one per material): %.2f frames/s, %.3g triangles/s (%ld triangles "
                "per frame), drawing thread %.1f ms CPU per frame\n",
                batches.size(), batchedFps, batchedFps * batchedPerFrame, batchedPerFrame, Median(batchedCpu) * 1000);
    std::printf("plain GL shape by shape (%d draws): %.2f frames/s, %.3g triangles/s (%ld triangles per frame), "
                "drawing thread %.1f ms CPU per frame\n",
                kShapes, rawFps, rawFps * rawPerFrame, rawPerFrame, Median(rawCpu) * 1000);
    // The device's last frame, drawn after plain GL ones, is still the first one.
    if (DeviceImage(frame) != deviceImage) {
        std::printf("the device's frames changed after plain GL drew\n");
        return 1;
    }

    // All paths must have drawn the same picture. Edges may fall on other
    // pixels (the device projects on the CPU); more than that means the paths
    // did not draw the same thing.
    const int covered = Covered(deviceImage);
    bool same = covered > 0;
    for (const auto& [name, image] : {std::pair{"plain GL at its best", &batchedImage},
                                      std::pair{"plain GL shape by shape", &rawImage}}) {
        int coverageDiffers = 0, colourDiffers = 0;
        Compare(deviceImage, *image, coverageDiffers, colourDiffers);
        std::printf("device frame covers %d pixels, %s %d; %d differ in coverage, %d in colour\n", covered, name,
                    Covered(*image), coverageDiffers, colourDiffers);
        same = same && coverageDiffers >= 0 && coverageDiffers <= covered / 100 && colourDiffers <= covered / 100;
    }
    if (!same) {
        std::printf("the frames differ: the comparison is void\n");
        return 1;
    }
    // Triangles per second of the device as a share of a plain GL path's, per round.
    auto share = [&](const std::vector<double>& times, long perFrame) {
        std::vector<double> shares;
        for (int i = 0; i < kRounds; ++i) shares.push_back(100.0 * triangles * times[i] / (perFrame * deviceTimes[i]));
        return Median(shares);
    };
    const double ofBest = share(batchedTimes, batchedPerFrame), ofShapes = share(rawTimes, rawPerFrame);
    std::printf("ratio (medians of the rounds' ratios): %.1f %% of plain GL at its best; %.1f %% of plain GL shape by "
                "shape (goal 85 %%)\n",
                ofBest,
                ofShapes);
    if (ofShapes < 85) {
        std::printf("goal missed\n");
        return 1;
    }
    return 0;
}
