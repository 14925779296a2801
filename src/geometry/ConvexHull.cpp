// Convex hull by incremental insertion in doubles: a start tetrahedron of
// extreme points, then every further point in input order either lies inside
// the hull or replaces the faces it sees by a cone of new faces from their
// horizon. Faces keep an outward orientation, so a point is inside exactly when
// it lies on the inner side of every face plane.
#include "geometry/ConvexHull.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

constexpr float kSideEps = 1e-8f;

struct D3 {
    double x, y, z;
};

D3 Sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 CrossD(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DotD(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double LengthD(const D3& a) { return std::sqrt(DotD(a, a)); }

// The jitter's own generator: a linear congruential generator with the 15-bit
// range (0 ... 32767) of the classic C library one, so that the jitter stays
// within half the step whatever the C library's rand() range is, and the hull
// neither depends on nor disturbs the global rand() state.
class JitterGenerator {
public:
    explicit JitterGenerator(uint32_t seed) : state_(seed) {}
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7fff);
    }

private:
    uint32_t state_;
};

// One hull triangle, counter-clockwise seen from outside, with its unit normal
// and offset (outside: normal.p > offset).
struct HullFace {
    int v[3];
    D3 normal;
    double offset;
    bool alive;
};

class HullBuilder {
public:
    HullBuilder(const std::vector<D3>& p, double eps) : p_(p), eps_(eps) {}

    // Starts from four points that span a solid; false when there are none.
    bool Start() {
        const int n = int(p_.size());
        // Extreme points: the farthest from point 0, the farthest from that
        // line, the farthest from that plane.
        int a = 0, b = -1, c = -1, d = -1;
        double best = 0;
        for (int i = 1; i < n; ++i) {
            double l = LengthD(Sub(p_[i], p_[a]));
            if (l > best) best = l, b = i;
        }
        if (b < 0 || !(best > eps_)) return false;
        best = 0;
        for (int i = 1; i < n; ++i) {
            double l = LengthD(CrossD(Sub(p_[b], p_[a]), Sub(p_[i], p_[a])));
            if (l > best) best = l, c = i;
        }
        if (c < 0 || !(best > eps_ * LengthD(Sub(p_[b], p_[a])))) return false;
        const D3 n0 = CrossD(Sub(p_[b], p_[a]), Sub(p_[c], p_[a]));
        const double n0Length = LengthD(n0);
        best = 0;
        for (int i = 1; i < n; ++i) {
            double l = std::fabs(DotD(n0, Sub(p_[i], p_[a]))) / n0Length;
            if (l > best) best = l, d = i;
        }
        if (d < 0 || !(best > eps_)) {
            flat_[0] = a, flat_[1] = b, flat_[2] = c;
            return false;
        }
        inside_ = {(p_[a].x + p_[b].x + p_[c].x + p_[d].x) / 4, (p_[a].y + p_[b].y + p_[c].y + p_[d].y) / 4,
                   (p_[a].z + p_[b].z + p_[c].z + p_[d].z) / 4};
        AddFace(a, b, c, true);
        AddFace(a, b, d, true);
        AddFace(a, c, d, true);
        AddFace(b, c, d, true);
        start_[0] = a, start_[1] = b, start_[2] = c, start_[3] = d;
        return true;
    }

    // Adds point i: nothing when it lies inside or within eps of the hull.
    void Insert(int i) {
        if (std::find(std::begin(start_), std::end(start_), i) != std::end(start_)) return;
        const D3& q = p_[i];
        visible_.clear();
        for (int f = 0; f < int(faces_.size()); ++f)
            if (faces_[f].alive && DotD(faces_[f].normal, q) - faces_[f].offset > eps_) visible_.push_back(f);
        if (visible_.empty()) return;
        // The horizon: edges of seen faces whose neighbour across is not seen.
        for (int f : visible_) faces_[f].alive = false;
        horizon_.clear();
        for (int f : visible_) {
            const HullFace& face = faces_[f];
            for (int k = 0; k < 3; ++k) {
                int a = face.v[k], b = face.v[(k + 1) % 3];
                auto twin = edges_.find(Key(b, a));
                if (twin != edges_.end() && faces_[twin->second].alive) horizon_.emplace_back(a, b);
            }
        }
        for (int f : visible_)
            for (int k = 0; k < 3; ++k) edges_.erase(Key(faces_[f].v[k], faces_[f].v[(k + 1) % 3]));
        for (const auto& [a, b] : horizon_) AddFace(a, b, i);
    }

    // The live faces, three indices each, in the order they were made.
    void Output(std::vector<int32_t>& triangles) const {
        for (const HullFace& f : faces_)
            if (f.alive) triangles.insert(triangles.end(), {f.v[0], f.v[1], f.v[2]});
    }

    int flat_[3] = {-1, -1, -1};

private:
    static uint64_t Key(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

    // A face through a, b, c. The faces of the start tetrahedron are turned to
    // face away from its inside point; a cone face keeps the winding of the
    // horizon edge it is built on, which keeps every edge paired with its twin.
    void AddFace(int a, int b, int c, bool orientByInside = false) {
        D3 n = CrossD(Sub(p_[b], p_[a]), Sub(p_[c], p_[a]));
        if (orientByInside && DotD(n, Sub(inside_, p_[a])) > 0) {
            std::swap(b, c);
            n = {-n.x, -n.y, -n.z};
        }
        double l = LengthD(n);
        if (l > 0) n = {n.x / l, n.y / l, n.z / l};
        const int f = int(faces_.size());
        faces_.push_back({{a, b, c}, n, DotD(n, p_[a]), true});
        edges_[Key(a, b)] = f;
        edges_[Key(b, c)] = f;
        edges_[Key(c, a)] = f;
    }

    const std::vector<D3>& p_;
    const double eps_;
    D3 inside_{0, 0, 0};
    int start_[4] = {-1, -1, -1, -1};
    std::vector<HullFace> faces_;
    std::unordered_map<uint64_t, int> edges_;  // directed edge -> live face
    std::vector<int> visible_;
    std::vector<std::pair<int, int>> horizon_;
};

}  // namespace

int ComputeConvexHull(int n, const Point3* points, int& triangleCount, std::vector<int32_t>& triangles) {
    triangleCount = 0;
    triangles.clear();
    if (n <= 0 || !points) return 1;

    std::vector<D3> p(static_cast<size_t>(n));
    D3 lo{points[0].x, points[0].y, points[0].z}, hi = lo;
    for (int i = 0; i < n; ++i) {
        p[i] = {points[i].x, points[i].y, points[i].z};
        lo = {std::min(lo.x, p[i].x), std::min(lo.y, p[i].y), std::min(lo.z, p[i].z)};
        hi = {std::max(hi.x, p[i].x), std::max(hi.y, p[i].y), std::max(hi.z, p[i].z)};
    }
    const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const double s = extent * 0.00001;
    // Working relative to the box corner keeps the plane arithmetic as exact as
    // the extent allows, wherever the points lie.
    for (D3& q : p) q = Sub(q, lo);

    // Fixed-seed jitter of at most s / 2 per coordinate: breaks coplanar ties
    // repeatably, so that flat input still spans a (thin) solid.
    JitterGenerator jitter(367);
    for (int i = 0; i < n; ++i) {
        p[i].x += (0.5 - jitter.Next() / 32767.0) * s;
        p[i].y += (0.5 - jitter.Next() / 32767.0) * s;
        p[i].z += (0.5 - jitter.Next() / 32767.0) * s;
    }

    // Points closer than this to a face plane count as on it: far below the
    // jitter, far above the rounding of the plane arithmetic.
    HullBuilder hull(p, extent * 1e-9);
    if (hull.Start()) {
        for (int i = 0; i < n; ++i) hull.Insert(i);
        hull.Output(triangles);
    } else if (hull.flat_[2] >= 0) {
        // Three points and no fourth off their plane: the two sides of the triangle.
        const int* t = hull.flat_;
        triangles = {t[0], t[1], t[2], t[0], t[2], t[1]};
    }
    triangleCount = static_cast<int>(triangles.size() / 3);
    return 1;
}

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
    for (int f = 0; f < faceCount; ++f) {
        const float v = Dot(nrm, points[faces[3 * f]]);
        if (v > d + kSideEps) return 1;
        if (v < d - kSideEps) return -1;
    }
    return 0;
}

bool FacePlanes(const Point3* pa, int fa, const int32_t* facesA, const Point3* pb, int fb,
                const int32_t* facesB, Plane3& plane) {
    for (int f = 0; f < fa; ++f) {
        const Point3& v0 = pa[facesA[3 * f]];
        const Point3 nrm = Cross(pa[facesA[3 * f + 1]] - v0, pa[facesA[3 * f + 2]] - v0);
        if (nrm.x == 0 && nrm.y == 0 && nrm.z == 0) continue;
        const float d = Dot(nrm, v0);
        const int cb = ClassifyAgainstPlane(fb, facesB, nrm.x, nrm.y, nrm.z, d, pb);
        if (cb == 0) continue;
        // A flat A (side 0) lies in the plane: B on one side separates it too.
        const int sa = SideOfFirstOffPlane(fa, facesA, nrm, d, pa);
        if (cb * sa < 1) {
            plane = Plane3(nrm, -d);
            return true;
        }
    }
    return false;
}

// The undirected edges of the faces, each once, in the order they first occur.
std::vector<std::pair<int, int>> Edges(int faceCount, const int32_t* faces) {
    std::vector<std::pair<int, int>> edges;
    std::set<std::pair<int, int>> seen;
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k) {
            int a = faces[3 * f + k], b = faces[3 * f + (k + 1) % 3];
            if (seen.insert({std::min(a, b), std::max(a, b)}).second) edges.emplace_back(a, b);
        }
    return edges;
}

}  // namespace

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
            if (ca * cb < 0) {
                plane = Plane3(nrm, -d);
                return 1;
            }
        }
    }
    return 0;
}

int SeparatePointSets(int nA, const Point3* pointsA, int nB, const Point3* pointsB,
                      Plane3& plane) {
    int ca = 0, cb = 0;
    std::vector<int32_t> fa, fb;
    if (!ComputeConvexHull(nA, pointsA, ca, fa) || !ComputeConvexHull(nB, pointsB, cb, fb))
        return 0;
    return FindSeparatingPlane(pointsA, ca, fa.data(), pointsB, cb, fb.data(), plane);
}
