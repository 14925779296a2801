// Pointer picks and the viewer's collision queries in a world of 1,000
// Transforms, each holding a wavy grid of 2,000 triangles: nearest-only picks
// along random rays through the lattice, and swept boxes of half a unit moved
// from starts clear of the shells towards them. Goal: at least 2,000 picks and
// 500 collision queries per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/BenchGoals.h"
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

// Where the world's grids lie: the translation of each Transform and the
// rotated axes of its grid (u and v in its plane, n its normal), from the same
// random angles as WorldText.
struct GridPlace {
    Point3 centre, u, v, n;
};

std::vector<GridPlace> GridPlaces() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    const Point3 axis = Point3(0.3f, 1, 0.2f) * (1 / Point3(0.3f, 1, 0.2f).Length());
    // Rodrigues' rotation of p about the axis by a.
    auto rotate = [&](const Point3& p, float a) {
        return p * std::cos(a) + Cross(axis, p) * std::sin(a) + axis * (Dot(axis, p) * (1 - std::cos(a)));
    };
    std::vector<GridPlace> places;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            for (int k = 0; k < kSide; ++k) {
                const float a = angle(random);
                places.push_back({Point3(i * kSpacing, j * kSpacing, k * kSpacing), rotate(Point3(1, 0, 0), a),
                                  rotate(Point3(0, 1, 0), a), rotate(Point3(0, 0, 1), a)});
            }
    return places;
}

// Swept boxes as the viewer's steps make them: each starts where the last
// step left the avatar, clear of every shell, and moves towards a grid, which
// it reaches in about half the cases. (A box that starts in contact keeps none
// of its motion and is flattened to its start face: another case, with a
// collision model of zero-area faces.) The start lies 0.5 to 0.7 from a
// grid's plane, over its middle; the start face's corners, 0.36 from its
// centre, then stay 0.04 or more off the wave of that grid (0.1 high) and
// outside the bounding sphere (radius 1.42) of every other grid.
struct Sweep {
    Point3 start, d;
};

std::vector<Sweep> Sweeps(int count) {
    const std::vector<GridPlace> places = GridPlaces();
    std::mt19937 random(13);
    std::uniform_int_distribution<size_t> which(0, places.size() - 1);
    std::uniform_real_distribution<float> across(-0.8f, 0.8f), off(0.5f, 0.7f), length(0.3f, 0.9f),
        jitter(-0.2f, 0.2f);
    std::vector<Sweep> sweeps;
    while (int(sweeps.size()) < count) {
        const GridPlace& g = places[which(random)];
        const float side = random() % 2 ? 1.0f : -1.0f;
        const Point3 start = g.centre + g.u * across(random) + g.v * across(random) + g.n * (side * off(random));
        bool clear = true;
        for (const GridPlace& other : places)
            if (&other != &g && (start - other.centre).Length() < 1.42f + 0.36f + 0.1f) clear = false;
        if (!clear) continue;
        const Point3 d = g.n * (-side * length(random)) + Point3(jitter(random), jitter(random), jitter(random));
        sweeps.push_back({start, d});
    }
    return sweeps;
}

void BM_SweptBoxCollision(benchmark::State& state) {
    PickWorld& w = World();
    const std::vector<Sweep> sweeps = Sweeps(4096);
    size_t next = 0;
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
        const Point3 start = sweeps[next].start, d = sweeps[next].d;
        next = (next + 1) % sweeps.size();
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
const bool kGoals = AddBenchGoals({{"BM_NearestOnlyPick", "picks/s", 2000, kAtLeast},
                                   {"BM_SweptBoxCollision", "queries/s", 500, kAtLeast}});

}  // namespace
