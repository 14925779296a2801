/*
 * Builds the convex hull of a point set as triangles by Bowyer–Watson Delaunay insertion inside
 * four far extra points, and uses two such hulls to look for a plane that separates two point
 * sets. ComputeConvexHull jitters a copy of the points and keeps only tetrahedra that touch an
 * extra point. It reports as hull triangles the faces opposite the extra vertex of those
 * tetrahedra with exactly one, indexed into the caller's points. FindSeparatingPlane tries every
 * face plane of either hull, then every plane spanned by one edge from each hull, judging sides
 * with ClassifyAgainstPlane. SeparatePointSets chains the two steps.
 */
#include "core/geometry/ConvexHull.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace {

// A point whose cavity reaches this many boundary faces makes the hull fail (0) instead of the
// face list growing further.
constexpr int kMaxCavityFaces = 450;
// The largest float, used as the squared radius of the first tetrahedron so that its sphere holds
// every input point.
constexpr double kLargestFloat = 3.4028234663852886e38;
// Tolerance of ClassifyAgainstPlane and SideOfFirstOffPlane: a value within it of d counts as on
// the plane, on neither side.
constexpr float kSideEps = 1e-8f;

struct D3 {
    double x, y, z;
};

// A tetrahedron of point indices with its circumsphere; v[0] set to -1 marks a slot freed for
// reuse.
struct Tetra {
    int v[4];
    D3 centre;
    double radius2;
};

using Face = std::array<int, 3>;

// Circumscribed sphere of four points by Cramer's rule on
// 2 (vk - v0) . c = |vk|^2 - |v0|^2, k = 1..3.
void Circumsphere(const D3& p0, const D3& p1, const D3& p2, const D3& p3, D3& c, double& r2) {
    const D3* q[3] = {&p1, &p2, &p3};
    double a[3][3], b[3];
    const double l0 = p0.x * p0.x + p0.y * p0.y + p0.z * p0.z;
    for (int k = 0; k < 3; ++k) {
        a[k][0] = 2.0 * (q[k]->x - p0.x);
        a[k][1] = 2.0 * (q[k]->y - p0.y);
        a[k][2] = 2.0 * (q[k]->z - p0.z);
        b[k] = q[k]->x * q[k]->x + q[k]->y * q[k]->y + q[k]->z * q[k]->z - l0;
    }
    auto det = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double dd = det(a);
    double out[3];
    // Coordinate col of the centre is det(a with column col replaced by b) / det(a).
    for (int col = 0; col < 3; ++col) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) m[r][k] = k == col ? b[r] : a[r][k];
        out[col] = det(m) / dd;
    }
    c = {out[0], out[1], out[2]};
    // r2 is measured to p0; the three equations make p1..p3 equally far from the centre.
    const double dx = p0.x - c.x, dy = p0.y - c.y, dz = p0.z - c.z;
    r2 = dx * dx + dy * dy + dz * dz;
}

// True when p lies in t's sphere or on it. The squares are taken off radius2 one axis at a time,
// and since the remainder only shrinks, the first negative value already decides false.
bool InsideSphere(const Tetra& t, const D3& p) {
    double v = t.radius2;
    const double d[3] = {p.x - t.centre.x, p.y - t.centre.y, p.z - t.centre.z};
    for (double dk : d) {
        v -= dk * dk;
        if (v < 0.0) return false;
    }
    return true;
}

}  // namespace

int ComputeConvexHull(int n, const Point3* points, int& triangleCount,
                      std::vector<int32_t>& triangles) {
    triangleCount = 0;
    triangles.clear();
    // No points: success with no triangles.
    if (n <= 0) return 1;

    // Four slots past the input hold the extra points; only this copy is jittered, the caller's
    // points stay as they are.
    std::vector<D3> p(static_cast<size_t>(n) + 4);
    D3 lo{points[0].x, points[0].y, points[0].z}, hi = lo;
    for (int i = 0; i < n; ++i) {
        p[i] = {points[i].x, points[i].y, points[i].z};
        lo = {std::min(lo.x, p[i].x), std::min(lo.y, p[i].y), std::min(lo.z, p[i].z)};
        hi = {std::max(hi.x, p[i].x), std::max(hi.y, p[i].y), std::max(hi.z, p[i].z)};
    }
    const D3 e{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // Jitter scale: 1e-5 of the largest extent, e.g. 0.01 for a cloud 1000 wide.
    const double s = std::max({e.x, e.y, e.z}) * 0.00001;

    // Fixed-seed jitter: breaks coplanar and cospherical ties repeatably.
    std::srand(367);
    for (int i = 0; i < n; ++i) {
        // Each coordinate moves by (0.5 - rand()/32767) * s, about ±s/2 while rand stays within
        // 0..32767.
        p[i].x += (0.5 - std::rand() / 32767.0) * s;
        p[i].y += (0.5 - std::rand() / 32767.0) * s;
        p[i].z += (0.5 - std::rand() / 32767.0) * s;
    }

    // A corner 10 extents below lo on every axis and three points 80 extents out along one axis
    // each. For the unit cube (lo 0, e 1) these are (80,-10,-10), (-10,80,-10), (-10,-10,80) and
    // (-10,-10,-10); their slanted face x+y+z = 60 lies far beyond the cube's corner at sum 3.
    p[n] = {lo.x + 80 * e.x, lo.y - 10 * e.y, lo.z - 10 * e.z};
    p[n + 1] = {lo.x - 10 * e.x, lo.y + 80 * e.y, lo.z - 10 * e.z};
    p[n + 2] = {lo.x - 10 * e.x, lo.y - 10 * e.y, lo.z + 80 * e.z};
    p[n + 3] = {lo.x - 10 * e.x, lo.y - 10 * e.y, lo.z - 10 * e.z};

    // Store limit for the tetrahedra; running past it fails the hull.
    const size_t capacity = 6 * static_cast<size_t>(n) + 36;
    std::vector<Tetra> tet;
    tet.reserve(capacity);
    std::vector<int> freeSlots;
    // The starting tetrahedron of the four extra points, centred at the origin with a huge sphere,
    // is removed by the first point.
    tet.push_back({{n, n + 1, n + 2, n + 3}, {0, 0, 0}, kLargestFloat});

    std::vector<Face> cavity;
    cavity.reserve(kMaxCavityFaces + 1);

    // Every tetrahedron lists its extra points first, ascending, then real points in insertion
    // order, since new ones copy a face's order and append i. So a face shared by two tetrahedra
    // is the same array in both, and std::find on the cavity matches it.
    for (int i = 0; i < n; ++i) {
        const D3& pt = p[i];
        cavity.clear();
        for (size_t t = 0; t < tet.size(); ++t) {
            Tetra& te = tet[t];
            // Freed slots are skipped; a live tetrahedron whose sphere holds pt is taken out and
            // its four faces go to the cavity.
            if (te.v[0] < 0 || !InsideSphere(te, pt)) continue;
            for (int skip = 0; skip < 4; ++skip) {
                Face f;
                for (int k = 0, j = 0; k < 4; ++k)
                    if (k != skip) f[j++] = te.v[k];
                auto it = std::find(cavity.begin(), cavity.end(), f);
                // A face met twice lies inside the cavity and is dropped; faces met once form its
                // boundary.
                if (it != cavity.end()) {
                    *it = cavity.back();
                    cavity.pop_back();
                } else {
                    if (static_cast<int>(cavity.size()) >= kMaxCavityFaces) return 0;
                    cavity.push_back(f);
                }
            }
            // Freed in place; the slot is reused for a tetrahedron built below.
            te.v[0] = -1;
            freeSlots.push_back(static_cast<int>(t));
        }
        for (const Face& f : cavity) {
            if (f[0] < n) continue;  // only tetrahedra touching an extra point matter
            Tetra nt;
            nt.v[0] = f[0];
            nt.v[1] = f[1];
            nt.v[2] = f[2];
            nt.v[3] = i;
            Circumsphere(p[f[0]], p[f[1]], p[f[2]], p[i], nt.centre, nt.radius2);
            // Freed slots are filled first, then the store grows up to capacity.
            if (!freeSlots.empty()) {
                tet[freeSlots.back()] = nt;
                freeSlots.pop_back();
            } else if (tet.size() < capacity) {
                tet.push_back(nt);
            } else {
                return 0;  // the store is full: fail rather than overrun it
            }
        }
    }

    // Live tetrahedra with an extra v[0] and a real v[1] give the hull face v[1..3]; by the order
    // rule v[2] and v[3] are then real too.
    for (const Tetra& t : tet) {
        if (t.v[0] < 0 || t.v[1] >= n) continue;
        triangles.insert(triangles.end(), {t.v[1], t.v[2], t.v[3]});
    }
    triangleCount = static_cast<int>(triangles.size() / 3);
    return 1;
}

// Side of every corner of the listed faces relative to the plane n·q = d. It returns 0 when some
// corners lie above and some below by more than kSideEps, and 1 when some lie above and none
// below. Otherwise it returns -1, which includes every corner on the plane and no faces at all.
int ClassifyAgainstPlane(int faceCount, const int32_t* faces, float nx, float ny, float nz,
                         float d, const Point3* points) {
    bool above = false, below = false;
    for (int i = 0; i < 3 * faceCount; ++i) {
        const Point3& q = points[faces[i]];
        const float v = nx * q.x + ny * q.y + nz * q.z;
        if (v > d + kSideEps) above = true;
        else if (v < d - kSideEps) below = true;
        if (above && below) return 0;
    }
    return above ? 1 : -1;
}

namespace {

// Side of the first face vertex (first corners of faces, in order) off the plane.
int SideOfFirstOffPlane(int faceCount, const int32_t* faces, const Point3& nrm, float d,
                        const Point3* points) {
    // Only the first corner of each face is tested; 0 when every one of them lies on the plane.
    for (int f = 0; f < faceCount; ++f) {
        const float v = Dot(nrm, points[faces[3 * f]]);
        if (v > d + kSideEps) return 1;
        if (v < d - kSideEps) return -1;
    }
    return 0;
}

// Looks for a face of hull A whose plane has all of B on one side and A on the other; plane takes
// the unnormalised face normal and -d.
bool FacePlanes(const Point3* pa, int fa, const int32_t* facesA, const Point3* pb, int fb,
                const int32_t* facesB, Plane3& plane) {
    for (int f = 0; f < fa; ++f) {
        const Point3& v0 = pa[facesA[3 * f]];
        const Point3 nrm = Cross(pa[facesA[3 * f + 1]] - v0, pa[facesA[3 * f + 2]] - v0);
        // A degenerate face gives no plane.
        if (nrm.x == 0 && nrm.y == 0 && nrm.z == 0) continue;
        const float d = Dot(nrm, v0);
        const int cb = ClassifyAgainstPlane(fb, facesB, nrm.x, nrm.y, nrm.z, d, pb);
        // B crossing the plane rules this face out.
        if (cb == 0) continue;
        const int sa = SideOfFirstOffPlane(fa, facesA, nrm, d, pa);
        // A lying wholly in the plane ends the search with false, without trying A's remaining
        // faces.
        if (sa == 0) return false;
        // cb * sa < 1 holds only for opposite signs, e.g. cb = -1 with sa = 1; B lying in the
        // plane (cb -1) counts as below it.
        if (cb * sa < 1) {
            plane = Plane3(nrm, -d);
            return true;
        }
    }
    return false;
}

// Each undirected edge once, in the direction first met, found by linear search.
std::vector<std::pair<int, int>> Edges(int faceCount, const int32_t* faces) {
    std::vector<std::pair<int, int>> edges;
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k) {
            int a = faces[3 * f + k], b = faces[3 * f + (k + 1) % 3];
            if (std::find(edges.begin(), edges.end(), std::make_pair(a, b)) == edges.end() &&
                std::find(edges.begin(), edges.end(), std::make_pair(b, a)) == edges.end())
                edges.emplace_back(a, b);
        }
    return edges;
}

}  // namespace

// Candidates in order: faces of A, faces of B, then, for each edge of A with each edge of B, the
// plane through A's edge start whose normal is their cross product. It returns 1 with plane set at
// the first candidate that separates, else 0.
int FindSeparatingPlane(const Point3* pointsA, int faceCountA, const int32_t* facesA,
                        const Point3* pointsB, int faceCountB, const int32_t* facesB,
                        Plane3& plane) {
    if (FacePlanes(pointsA, faceCountA, facesA, pointsB, faceCountB, facesB, plane)) return 1;
    if (FacePlanes(pointsB, faceCountB, facesB, pointsA, faceCountA, facesA, plane)) return 1;
    const auto ea = Edges(faceCountA, facesA);
    const auto eb = Edges(faceCountB, facesB);
    for (const auto& a : ea) {
        const Point3 va = pointsA[a.second] - pointsA[a.first];
        for (const auto& b : eb) {
            const Point3 nrm = Cross(va, pointsB[b.second] - pointsB[b.first]);
            if (nrm.x == 0 && nrm.y == 0 && nrm.z == 0) continue;
            const float d = Dot(nrm, pointsA[a.first]);
            const int ca = ClassifyAgainstPlane(faceCountA, facesA, nrm.x, nrm.y, nrm.z, d, pointsA);
            const int cb = ClassifyAgainstPlane(faceCountB, facesB, nrm.x, nrm.y, nrm.z, d, pointsB);
            // Both sides must be strict here: a hull classified 0, or both hulls on the same side,
            // is no separation.
            if (ca * cb < 0) {
                plane = Plane3(nrm, -d);
                return 1;
            }
        }
    }
    return 0;
}

// Both hulls must build. Their triangles index the caller's unjittered points, so the plane search
// uses the original coordinates. An empty set gives no faces and so 0.
int SeparatePointSets(int nA, const Point3* pointsA, int nB, const Point3* pointsB,
                      Plane3& plane) {
    int ca = 0, cb = 0;
    std::vector<int32_t> fa, fb;
    if (!ComputeConvexHull(nA, pointsA, ca, fa) || !ComputeConvexHull(nB, pointsB, cb, fb))
        return 0;
    return FindSeparatingPlane(pointsA, ca, fa.data(), pointsB, cb, fb.data(), plane);
}
