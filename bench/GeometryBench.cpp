// Speed of the geometry kernel's algorithms on meshes of growing size: collision
// model building and queries, triangle strips, the built-in triangulator and
// vertex normals.
#include "geometry/collision/Rapid/RapidModel.h"
#include "geometry/Tessellate.h"
#include "geometry/TriangleStrips.h"
#include "geometry/YShell.h"
#include "vrml/YvNodeRef.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// An n x n grid of quads over a wavy surface.
struct Grid {
    std::vector<Point3> v;
    std::vector<int32_t> faces;

    explicit Grid(int n) {
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c)
                v.emplace_back(float(c), float(r), std::sin(0.3f * float(c)) * std::cos(0.2f * float(r)));
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                int32_t a = r * (n + 1) + c;
                faces.insert(faces.end(), {4, a, a + n + 1, a + n + 2, a + 1});
            }
        }
    }

    void Fill(RapidModel& model) const {
        model.BeginModel();
        int id = 0;
        for (size_t f = 0; f < faces.size(); f += 5, ++id) {
            model.AddTriangle(&v[size_t(faces[f + 1])], &v[size_t(faces[f + 2])], &v[size_t(faces[f + 3])], id);
            model.AddTriangle(&v[size_t(faces[f + 1])], &v[size_t(faces[f + 3])], &v[size_t(faces[f + 4])], id);
        }
        model.EndModel();
    }
};

void BM_RapidBuild(benchmark::State& state) {
    Grid grid(int(state.range(0)));
    for (auto _ : state) {
        RapidModel model;
        grid.Fill(model);
        benchmark::DoNotOptimize(model.GetRoot());
    }
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_RapidBuild)->Arg(16)->Arg(64)->Arg(128)->Complexity();

// First-contact queries stop at the first pair of triangles that touch, so a
// pair of grids that cut each other measures how soon one is found, not the
// search. Here the second grid is the first lifted by 0.05: the two wavy
// surfaces never touch although their boxes overlap all over, and the query
// has to go through every pair of boxes before it can say so.
// Two models of one grid, unturned, and a context to collide them in.
struct GridPair {
    explicit GridPair(int n) : grid(n) {
        grid.Fill(a);
        grid.Fill(b);
    }
    Grid grid;
    RapidModel a, b;
    RapidContext context;
    const float R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float T1[3] = {0, 0, 0};
};

void BM_RapidCollideNearMiss(benchmark::State& state) {
    GridPair pair(int(state.range(0)));
    RapidContext& context = pair.context;
    const float T2[3] = {0, 0, 0.05f};
    for (auto _ : state) {
        RapidCollide(context, pair.R, pair.T1, pair.a, pair.R, T2, pair.b, kRapidFirstContact);
        if (context.contactCount != 0) {
            state.SkipWithError("the lifted grid touched the first");
            break;
        }
    }
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_RapidCollideNearMiss)->Arg(16)->Arg(64)->Arg(128)->Complexity();

// Every contact of two grids that cut each other along wavy lines.
void BM_RapidCollideAllContacts(benchmark::State& state) {
    GridPair pair(int(state.range(0)));
    RapidContext& context = pair.context;
    const float T2[3] = {0.5f, 0.5f, 0.1f};
    for (auto _ : state) {
        RapidCollide(context, pair.R, pair.T1, pair.a, pair.R, T2, pair.b, kRapidAllContacts);
        benchmark::DoNotOptimize(context.contactCount);
    }
    state.counters["contacts"] = context.contactCount;
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_RapidCollideAllContacts)->Arg(16)->Arg(64)->Arg(128)->Complexity();

void BM_TriangleStrips(benchmark::State& state) {
    Grid grid(int(state.range(0)));
    std::vector<int32_t> out;
    for (auto _ : state) {
        BuildTriangleStrips(int(grid.faces.size()), grid.faces.data(), out, -12, -1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_TriangleStrips)->Arg(16)->Arg(64)->Arg(128)->Complexity();

void BM_TrapezoidTriangulate(benchmark::State& state) {
    const int n = int(state.range(0));
    PointArray v;
    IntArray faces;
    faces.Append(n);
    for (int k = 0; k < n; ++k) {
        float a = 6.2831853f * float(k) / float(n), r = (k % 2) ? 1.0f : 0.6f;
        faces.Append(v.Append(Point3(r * std::cos(a), r * std::sin(a), 0)));
    }
    IntArray tris, map;
    for (auto _ : state) {
        TrapezoidTriangulate(faces, v, nullptr, tris, &map);
        benchmark::DoNotOptimize(tris.data);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_TrapezoidTriangulate)->Arg(64)->Arg(512)->Arg(4096)->Complexity();

void BM_VertexNormals(benchmark::State& state) {
    Grid grid(int(state.range(0)));
    YvRef<YShell> shell =
        new YShell(int(grid.v.size()), grid.v.data(), int(grid.faces.size()), grid.faces.data());
    for (auto _ : state) {
        shell->SetFaceList(int(grid.faces.size()), grid.faces.data());
        shell->Update();
        benchmark::DoNotOptimize(shell->GetVertexNormals().data);
    }
}
BENCHMARK(BM_VertexNormals)->Arg(64)->Arg(256);

}  // namespace
