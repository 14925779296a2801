// Pointer picks and the viewer's collision queries in a world of 1,000
// Transforms, each holding a wavy grid of 2,000 triangles: nearest-only picks
// along random rays through the lattice, and swept boxes of half a unit moved
// among the shells. Goal: at least 2,000 picks and 500 collision queries per
// second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "base/CollisionVolume.h"
#include "core/Ymodel.h"
#include "geometry/collision/Rapid/RapidModel.h"
#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YvScene.h"

namespace {

constexpr int kSide = 10;            // 10 x 10 x 10 Transforms
constexpr float kSpacing = 3.0f;
constexpr int kColumns = 26, kRows = 41;  // 25 x 40 quads = 2,000 triangles

std::string WorldText() {
    std::string shape = "Shape { geometry IndexedFaceSet { solid FALSE coord Coordinate { point [";
    char buffer[160];
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const float x = 2.0f * c / (kColumns - 1) - 1, y = 2.0f * r / (kRows - 1) - 1;
            std::snprintf(buffer, sizeof buffer, "%.4f %.4f %.4f,", x, y, 0.1 * std::sin(4 * x) * std::cos(3 * y));
            shape += buffer;
        }
    shape += "] } coordIndex [";
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) {
            const int a = r * kColumns + c;
            std::snprintf(buffer, sizeof buffer, "%d %d %d -1 %d %d %d -1 ", a, a + 1, a + kColumns + 1, a,
                          a + kColumns + 1, a + kColumns);
            shape += buffer;
        }
    shape += "] } }";
    std::string text;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    int n = 0;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            for (int k = 0; k < kSide; ++k) {
                std::snprintf(buffer, sizeof buffer, "Transform { translation %.1f %.1f %.1f rotation 0.3 1 0.2 %.3f children ",
                              i * kSpacing, j * kSpacing, k * kSpacing, angle(random));
                text += buffer;
                // The first holds the shape; the others use it.
                text += n++ ? "USE G }\n" : "DEF G " + shape + " }\n";
            }
    return text;
}

// The world read once into a browser without a device.
struct PickWorld {
    PickWorld() : browser(new YView()) {
        const std::string text = WorldText();
        YvRef<YvScene> empty(new YvScene());
        world = empty->createVrmlFromString(text.c_str(), nullptr);
        if (world) {
            world->setBrowser(browser.get());
            browser->SetScene(world.get());
        }
    }
    YvRef<YView> browser;
    YvRef<YvScene> world;
};

PickWorld& World() {
    static PickWorld world;
    return world;
}

Point3 RandomPoint(std::mt19937& random, float lo, float hi) {
    std::uniform_real_distribution<float> d(lo, hi);
    return {d(random), d(random), d(random)};
}

void BM_NearestOnlyPick(benchmark::State& state) {
    PickWorld& w = World();
    std::mt19937 random(11);
    const float far = kSide * kSpacing;
    int hits = 0;
    for (auto _ : state) {
        const Point3 from = RandomPoint(random, -far, 2 * far), to = RandomPoint(random, 0, far - kSpacing);
        YRaySelectTraversal t;
        t.exactTest = 2;
        t.eye = from;
        t.ray.SetSegment(from, from + 3.0f * (to - from));
        t.InitElements();
        t.PushDefaultVrmlElements();
        w.browser->Traverse(&t);
        hits += t.GetNearestHit() != nullptr;
    }
    state.counters["picks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_NearestOnlyPick)->Unit(benchmark::kMicrosecond);

// A box of half size 0.25 swept along d from start: end face first, start face last.
void SweptBox(const Point3& start, const Point3& d, Point3 out[8]) {
    const float h = 0.25f;
    const Point3 corners[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    for (int k = 0; k < 4; ++k) {
        out[k] = start + d + corners[k];
        out[k + 4] = start + corners[k];
    }
}

void BM_SweptBoxCollision(benchmark::State& state) {
    PickWorld& w = World();
    std::mt19937 random(13);
    const int32_t faces[] = {4, 0, 1, 2, 3, 4, 4, 7, 6, 5, 4, 0, 4, 5, 1,
                             4, 1, 5, 6, 2, 4, 2, 6, 7, 3, 4, 3, 7, 4, 0};
    Point3 points[8];
    SweptBox({0, 0, 0}, {0, 0, 1}, points);
    YvRef<YShell> volume(new YShell(8, points, 30, faces));
    YvRef<YShell> scratch(new YShell(8, points, 30, faces));
    Matrix4 identity;
    identity.SetIdentity();
    RapidContext context;
    context.contactMode = kRapidFirstContact;
    int contacts = 0;
    for (auto _ : state) {
        const Point3 start = RandomPoint(random, -1, kSide * kSpacing), d = RandomPoint(random, -0.5f, 0.5f);
        SweptBox(start, d, points);
        volume->SetVertices(8, points);
        volume->Update();
        volume->BuildCollisionModel();
        PointArray corners;
        corners.AppendRange(8, points);
        CollisionVolume box(identity, identity, corners, PlaneArray());
        YRaySelectTraversal t;
        t.mode = 3;
        t.exactTest = 2;
        t.collisionContext = &context;
        t.volumeShell = volume.get();
        t.scratchShell = scratch.get();
        t.volumeMatrix = identity;
        t.collisionVolume = &box;
        t.ray.SetSegment(start, start + d);
        t.InitElements();
        t.PushDefaultVrmlElements();
        w.browser->Traverse(&t);
        contacts += t.GetNearestHit() != nullptr;
    }
    state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["contact share"] = double(contacts) / double(state.iterations());
}
BENCHMARK(BM_SweptBoxCollision)->Unit(benchmark::kMicrosecond);

}  // namespace
