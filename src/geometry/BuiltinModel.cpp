// The built-in model: a closed body of revolution with 29 meridians and 20
// latitude rings between two poles. The rings are joined by quadrilaterals and the
// poles by triangle fans; 41 fan triangles are split at a raised centre so that the
// tips are rounder. The result is stretched into the model's box.
#include "geometry/YShell.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kMeridians = 29;
constexpr int kRings = 20;
constexpr int kSplitSouth = 12;  // fan triangles split at the south pole (all of the north's are)
const Box3 kModelBox(Point3(-4.166f, -5.229f, -8.034f), Point3(4.168f, 6.008f, 3.418f));

}  // namespace

YShell* BuildBuiltinModelShell(YShell* shell, bool compute) {
    if (!shell) shell = new YShell();
    const double pi = 3.14159265358979323846;
    std::vector<Point3> v;
    auto ring = [](int k, int j) { return 1 + (k - 1) * kMeridians + (j % kMeridians); };
    v.emplace_back(0.0f, 0.0f, 1.0f);
    for (int k = 1; k <= kRings; ++k) {
        double theta = pi * k / (kRings + 1);
        for (int j = 0; j < kMeridians; ++j) {
            double phi = 2 * pi * j / kMeridians;
            v.emplace_back(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                           float(std::cos(theta)));
        }
    }
    const int south = int(v.size());
    v.emplace_back(0.0f, 0.0f, -1.0f);

    std::vector<int32_t> faces;
    for (int k = 1; k < kRings; ++k)
        for (int j = 0; j < kMeridians; ++j)
            faces.insert(faces.end(), {4, ring(k, j), ring(k + 1, j), ring(k + 1, j + 1), ring(k, j + 1)});
    auto triangle = [&](int32_t a, int32_t b, int32_t c, bool split) {
        if (!split) {
            faces.insert(faces.end(), {3, a, b, c});
            return;
        }
        Point3 m = (v[size_t(a)] + v[size_t(b)] + v[size_t(c)]) * (1.0f / 3.0f);
        m.Normalize();
        int32_t centre = int32_t(v.size());
        v.push_back(m);
        faces.insert(faces.end(), {3, a, b, centre, 3, b, c, centre, 3, c, a, centre});
    };
    for (int j = 0; j < kMeridians; ++j) triangle(0, ring(1, j), ring(1, j + 1), true);
    for (int j = 0; j < kMeridians; ++j) triangle(south, ring(kRings, j + 1), ring(kRings, j), j < kSplitSouth);

    // Stretch every axis onto the model's box.
    Point3 lo = v[0], hi = v[0];
    for (const Point3& p : v) p.ExtendBox(lo, hi);
    for (Point3& p : v) {
        for (int a = 0; a < 3; ++a) {
            float t = hi[a] > lo[a] ? (p[a] - lo[a]) / (hi[a] - lo[a]) : 0.0f;
            p[a] = kModelBox.min[a] + t * (kModelBox.max[a] - kModelBox.min[a]);
        }
    }
    shell->SetGeometry(int(v.size()), v.data(), int(faces.size()), faces.data());
    if (compute) {
        shell->ComputeFaceNormals(false);
        shell->ComputeVertexNormals();
    }
    return shell;
}
