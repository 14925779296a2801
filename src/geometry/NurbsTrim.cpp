#include "geometry/NurbsTrim.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/PointArray.h"
#include "base/YArray.h"
#include "geometry/BSpline.h"
#include "geometry/Tessellate.h"

namespace nurbstrim {

namespace {
constexpr int kMaxPolylinePoints = 10000;
constexpr int kMaxCellsPerDirection = 1024;
// The longest run of a contour through a cell that is cut into pieces directly.
constexpr size_t kMaxRunPoints = 64;

// Inserts u once into the knots, updating the points (Boehm's algorithm).
void InsertKnot(int p, std::vector<float>& U, std::vector<float>& P, int dim, float u) {
    const int m = int(U.size()) - 1;
    int k = p;
    while (k + 1 < m && U[k + 1] <= u) ++k;
    int s = 0;
    for (int i = 0; i <= m; ++i) s += U[i] == u;
    const int n = int(P.size()) / dim - 1;
    std::vector<float> Q(size_t(n + 2) * dim);
    for (int i = 0; i <= n + 1; ++i) {
        float* q = &Q[size_t(i) * dim];
        if (i <= k - p) {
            std::copy_n(&P[size_t(i) * dim], dim, q);
        } else if (i >= k - s + 1) {
            std::copy_n(&P[size_t(i - 1) * dim], dim, q);
        } else {
            const float span = U[i + p] - U[i];
            if (!(span > 0)) throw TrimError(TrimError::kIntervalDivZero, "zero knot interval");
            const float a = (u - U[i]) / span;
            for (int c = 0; c < dim; ++c) q[c] = a * P[size_t(i) * dim + c] + (1 - a) * P[size_t(i - 1) * dim + c];
        }
    }
    U.insert(U.begin() + k + 1, u);
    P.swap(Q);
}

int Multiplicity(const std::vector<float>& U, float u) { return int(std::count(U.begin(), U.end(), u)); }

// Basis values and first derivatives of the p + 1 functions non-zero at u.
void BasisAndDerivatives(int span, int p, float u, const float* U, float* N, float* D) {
    BasisFunctions(span, p, u, U, N);
    if (p == 0) {
        D[0] = 0;
        return;
    }
    float lower[kMaxBSplineOrder];
    BasisFunctions(span, p - 1, u, U, lower);
    for (int r = 0; r <= p; ++r) {
        const int i = span - p + r;
        float d = 0;
        if (r >= 1 && U[i + p] != U[i]) d += lower[r - 1] / (U[i + p] - U[i]);
        if (r <= p - 1 && U[i + p + 1] != U[i + 1]) d -= lower[r] / (U[i + p + 1] - U[i + 1]);
        D[r] = float(p) * d;
    }
}

// Winding number of a closed polygon around (u, v).
int Winding(const Polygon& poly, float u, float v) {
    int w = 0;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const DomainPoint& a = poly[i];
        const DomainPoint& b = poly[(i + 1) % n];
        const float side = (b.u - a.u) * (v - a.v) - (u - a.u) * (b.v - a.v);
        if (a.v <= v) {
            if (b.v > v && side > 0) ++w;
        } else if (b.v <= v && side < 0) {
            --w;
        }
    }
    return w;
}

// Sutherland-Hodgman clipping of a closed polygon against a rectangle; the
// winding number of the result equals the polygon's inside the rectangle.
Polygon ClipToRect(const Polygon& in, float u0, float u1, float v0, float v1) {
    Polygon cur = in, next;
    for (int edge = 0; edge < 4; ++edge) {
        next.clear();
        auto inside = [&](const DomainPoint& p) {
            switch (edge) {
                case 0: return p.u >= u0;
                case 1: return p.u <= u1;
                case 2: return p.v >= v0;
                default: return p.v <= v1;
            }
        };
        auto cut = [&](const DomainPoint& a, const DomainPoint& b) {
            float t;
            DomainPoint r;
            if (edge < 2) {
                const float x = edge == 0 ? u0 : u1;
                t = (x - a.u) / (b.u - a.u);
                r = {x, a.v + t * (b.v - a.v)};
            } else {
                const float y = edge == 2 ? v0 : v1;
                t = (y - a.v) / (b.v - a.v);
                r = {a.u + t * (b.u - a.u), y};
            }
            return r;
        };
        const size_t n = cur.size();
        for (size_t i = 0; i < n; ++i) {
            const DomainPoint& a = cur[i];
            const DomainPoint& b = cur[(i + 1) % n];
            const bool ia = inside(a), ib = inside(b);
            if (ia) next.push_back(a);
            if (ia != ib) next.push_back(cut(a, b));
        }
        cur.swap(next);
        if (cur.empty()) break;
    }
    // Repeated points would give the tessellator zero-length edges.
    Polygon out;
    for (const DomainPoint& p : cur)
        if (out.empty() || p.u != out.back().u || p.v != out.back().v) out.push_back(p);
    while (out.size() > 1 && out.front().u == out.back().u && out.front().v == out.back().v) out.pop_back();
    return out;
}

double Cross(const DomainPoint& a, const DomainPoint& b, const DomainPoint& c) {
    return (double(b.u) - a.u) * (double(c.v) - a.v) - (double(c.u) - a.u) * (double(b.v) - a.v);
}

using Corners = std::array<DomainPoint, 3>;

// Cuts a simple counter-clockwise polygon into triangles ear by ear, keeping
// every point (an ear whose triangle holds another point, even on its border,
// is not cut). False when no ear is left before the rest is a straight line.
bool CutEars(const Polygon& polygon, std::vector<Corners>& out) {
    std::vector<int> at;
    for (int i = 0; i < int(polygon.size()); ++i) {
        const DomainPoint& p = polygon[size_t(i)];
        if (at.empty() || p.u != polygon[size_t(at.back())].u || p.v != polygon[size_t(at.back())].v) at.push_back(i);
    }
    while (at.size() > 1 && polygon[size_t(at.front())].u == polygon[size_t(at.back())].u &&
           polygon[size_t(at.front())].v == polygon[size_t(at.back())].v)
        at.pop_back();
    size_t start = 0;
    while (at.size() > 3) {
        const size_t n = at.size();
        bool cut = false;
        for (size_t step = 0; step < n && !cut; ++step) {
            const size_t k = (start + step) % n;
            const DomainPoint& a = polygon[size_t(at[(k + n - 1) % n])];
            const DomainPoint& b = polygon[size_t(at[k])];
            const DomainPoint& c = polygon[size_t(at[(k + 1) % n])];
            if (!(Cross(a, b, c) > 0)) continue;
            bool empty = true;
            for (size_t r = 0; r < n && empty; ++r) {
                if (r == k || r == (k + 1) % n || r == (k + n - 1) % n) continue;
                const DomainPoint& x = polygon[size_t(at[r])];
                empty = !(Cross(a, b, x) >= 0 && Cross(b, c, x) >= 0 && Cross(c, a, x) >= 0);
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            at.erase(at.begin() + std::ptrdiff_t(k));
            start = k == 0 ? 0 : k - 1;
            cut = true;
        }
        if (!cut) {
            // Only a run of points on one line may be left.
            for (size_t k = 0; k < n; ++k)
                if (Cross(polygon[size_t(at[(k + n - 1) % n])], polygon[size_t(at[k])],
                          polygon[size_t(at[(k + 1) % n])]) != 0)
                    return false;
            return true;
        }
    }
    if (at.size() == 3 && Cross(polygon[size_t(at[0])], polygon[size_t(at[1])], polygon[size_t(at[2])]) > 0)
        out.push_back({polygon[size_t(at[0])], polygon[size_t(at[1])], polygon[size_t(at[2])]});
    return true;
}

// A cell [u0, u1] x [v0, v1] of the grid.
struct Cell {
    float u0, u1, v0, v1;
    bool Inside(const DomainPoint& p) const { return p.u > u0 && p.u < u1 && p.v > v0 && p.v < v1; }
    bool Outside(const DomainPoint& p) const { return p.u < u0 || p.u > u1 || p.v < v0 || p.v > v1; }
    // Where a point of the border lies along it, counter-clockwise from (u0, v0).
    double Along(const DomainPoint& p) const {
        const double w = double(u1) - u0, h = double(v1) - v0;
        if (p.v == v0) return double(p.u) - u0;
        if (p.u == u1) return w + (double(p.v) - v0);
        if (p.v == v1) return w + h + (double(u1) - p.u);
        return 2 * w + h + (double(v1) - p.v);
    }
    double Perimeter() const { return 2 * ((double(u1) - u0) + (double(v1) - v0)); }
};

// The point where the segment a-b crosses a border line of the cell: line 0
// to 3 are u = u0, u = u1, v = v0, v = v1. Worked out from the segment's own
// ends, so that the cells on both sides of the line find the same point.
DomainPoint OnBorderLine(const Cell& cell, int line, const DomainPoint& a, const DomainPoint& b) {
    if (line < 2) {
        const float x = line == 0 ? cell.u0 : cell.u1;
        const float v = a.v + (x - a.u) / (b.u - a.u) * (b.v - a.v);
        return {x, std::clamp(v, cell.v0, cell.v1)};
    }
    const float y = line == 2 ? cell.v0 : cell.v1;
    const float u = a.u + (y - a.v) / (b.v - a.v) * (b.u - a.u);
    return {std::clamp(u, cell.u0, cell.u1), y};
}

// The one run of a closed contour through the cell: its entry on the border,
// its own points inside the cell, its exit on the border. False when the
// contour does not cross the cell just once and plainly: it enters more than
// once, lies inside, has a point on the border, only touches the border, or
// the run crosses itself or is long.
bool SingleRun(const Polygon& contour, const Cell& cell, Polygon& run) {
    run.clear();
    const size_t n = contour.size();
    size_t first = n;
    for (size_t i = 0; i < n && first == n; ++i)
        if (cell.Outside(contour[i])) first = i;
    if (first == n) return false;
    bool done = false;
    for (size_t k = 0; k < n; ++k) {
        const DomainPoint& a = contour[(first + k) % n];
        const DomainPoint& b = contour[(first + k + 1) % n];
        if (a.u == b.u && a.v == b.v) continue;
        const bool bInside = cell.Inside(b);
        if (!bInside && !cell.Outside(b)) return false;  // on the border
        const bool aInside = cell.Inside(a);
        // Liang-Barsky: the part t0..t1 of a + t (b - a) within the cell.
        double t0 = 0, t1 = 1;
        int in = -1, out = -1;
        const double du = double(b.u) - a.u, dv = double(b.v) - a.v;
        const double offsets[4] = {double(cell.u0) - a.u, double(cell.u1) - a.u, double(cell.v0) - a.v,
                                   double(cell.v1) - a.v};
        bool misses = false;
        for (int line = 0; line < 4 && !misses; ++line) {
            const double d = line < 2 ? du : dv;
            const bool lower = line % 2 == 0;  // the cell lies on the side of larger values
            if (d == 0) {
                misses = lower ? offsets[line] > 0 : offsets[line] < 0;
                continue;
            }
            const double t = offsets[line] / d;
            if ((d > 0) == lower) {
                if (t > t0) t0 = t, in = line;
            } else if (t < t1) {
                t1 = t, out = line;
            }
        }
        if (misses || t0 > t1) continue;
        if (t0 == t1) return false;  // touches at a point
        if (!aInside) {
            if (done || in < 0) return false;
            run.push_back(OnBorderLine(cell, in, a, b));
        } else if (run.empty()) {
            return false;
        }
        if (bInside) {
            run.push_back(b);
            if (run.size() > kMaxRunPoints) return false;
        } else {
            if (out < 0) return false;
            run.push_back(OnBorderLine(cell, out, a, b));
            done = true;
        }
    }
    // Cutting ears and checking the run for crossings take time of the square
    // of its length: long runs go the general way.
    if (!done || run.size() < 2 || run.size() > kMaxRunPoints) return false;
    if (run.front().u == run.back().u && run.front().v == run.back().v) return false;
    for (size_t i = 0; i + 1 < run.size(); ++i)
        for (size_t j = i + 2; j + 1 < run.size(); ++j) {
            const DomainPoint &a = run[i], &b = run[i + 1], &c = run[j], &d = run[j + 1];
            const double s1 = Cross(a, b, c), s2 = Cross(a, b, d), s3 = Cross(c, d, a), s4 = Cross(c, d, b);
            if ((s1 <= 0) != (s2 <= 0) && (s3 <= 0) != (s4 <= 0)) return false;
            if (s1 == 0 || s2 == 0 || s3 == 0 || s4 == 0) return false;  // touching: left to the general way
        }
    return true;
}

// The two pieces a run cuts the cell into, both counter-clockwise: left of
// the run (the run, then the border on from its exit back to its entry) and
// right of it (the run backwards, then the border on from its entry to its
// exit). The corners of the cell go to the piece whose stretch of border
// they lie on.
void CellPieces(const Polygon& run, const Cell& cell, Polygon& left, Polygon& right) {
    const DomainPoint corners[4] = {{cell.u0, cell.v0}, {cell.u1, cell.v0}, {cell.u1, cell.v1}, {cell.u0, cell.v1}};
    const double perimeter = cell.Perimeter();
    auto border = [&](const DomainPoint& from, const DomainPoint& to, Polygon& piece) {
        const double s = cell.Along(from), span = std::fmod(cell.Along(to) - s + 2 * perimeter, perimeter);
        // The corners in the order met: the first one past `from`, then on.
        int next = 0;
        double nearest = perimeter;
        for (int c = 0; c < 4; ++c) {
            const double d = std::fmod(cell.Along(corners[c]) - s + 2 * perimeter, perimeter);
            if (d > 0 && d < nearest) nearest = d, next = c;
        }
        for (int k = 0; k < 4; ++k) {
            const DomainPoint& corner = corners[(next + k) % 4];
            const double d = std::fmod(cell.Along(corner) - s + 2 * perimeter, perimeter);
            if (d > 0 && d < span) piece.push_back(corner);
        }
    };
    left.assign(run.begin(), run.end());
    border(run.back(), run.front(), left);
    right.assign(run.rbegin(), run.rend());
    border(run.front(), run.back(), right);
}

// Cells per span in one direction from the second differences of the control
// net (p(p - 1)/8 x |second difference| / n^2 bounds the chord error).
int CellsPerSpan(const Surface& s, bool alongU, float tolerance, int limit) {
    const int degree = alongU ? s.p : s.q;
    const int rows = alongU ? s.numV : s.numU, cols = alongU ? s.numU : s.numV;
    float worst = 0;
    auto at = [&](int row, int col) {
        const int i = alongU ? col : row, j = alongU ? row : col;
        const float* q = &s.points[(size_t(i) * s.numV + j) * 4];
        const float w = q[3] != 0 ? q[3] : 1.0f;
        return Point3{q[0] / w, q[1] / w, q[2] / w};
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 1; c + 1 < cols; ++c) {
            const Point3 d = at(r, c + 1) - at(r, c) * 2.0f + at(r, c - 1);
            worst = std::max(worst, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
    const double bound = double(degree) * (degree - 1) / 8.0 * worst / tolerance;
    const double cells = std::ceil(std::sqrt(std::max(bound, 0.0)));
    const int cap = 1 << std::clamp(limit, 0, 10);
    return int(std::clamp(cells, 1.0, double(cap)));
}

// The grid lines of one direction: every distinct knot of the domain with
// cellsPerSpan cells between neighbours.
std::vector<float> GridLines(const std::vector<float>& U, int p, int cellsPerSpan) {
    std::vector<float> knots;
    const int n = int(U.size()) - p - 2;
    for (int i = p; i <= n + 1; ++i)
        if (knots.empty() || U[i] > knots.back()) knots.push_back(U[i]);
    const int spans = std::max(1, int(knots.size()) - 1);
    cellsPerSpan = std::max(1, std::min(cellsPerSpan, kMaxCellsPerDirection / spans));
    std::vector<float> lines;
    for (size_t k = 0; k + 1 < knots.size(); ++k)
        for (int c = 0; c < cellsPerSpan; ++c)
            lines.push_back(knots[k] + (knots[k + 1] - knots[k]) * float(c) / float(cellsPerSpan));
    lines.push_back(knots.empty() ? 1.0f : knots.back());
    return lines;
}

int CellOf(const std::vector<float>& lines, float x) {
    const auto it = std::upper_bound(lines.begin(), lines.end(), x);
    return std::clamp(int(it - lines.begin()) - 1, 0, int(lines.size()) - 2);
}
}  // namespace

bool CheckKnots(int n, int p, const float* U, int count, bool& clampedStart, bool& clampedEnd) {
    clampedStart = clampedEnd = false;
    if (n < 0 || p < 0 || count != n + p + 2 || !U) return false;
    for (int i = 1; i < count; ++i)
        if (!(U[i] >= U[i - 1])) return false;
    int run = 1;
    for (int i = 1; i <= count; ++i) {
        if (i < count && U[i] == U[i - 1]) {
            ++run;
            continue;
        }
        const int first = i - run, last = i - 1;
        if (run > p + 1) return false;
        if (run == p + 1 && first != 0 && last != count - 1) return false;
        run = 1;
    }
    clampedStart = U[0] == U[p];
    clampedEnd = U[n + 1] == U[count - 1];
    return true;
}

void ClampKnots(int p, std::vector<float>& U, std::vector<float>& P, int dim) {
    if (p < 1) return;
    const int n = int(U.size()) - p - 2;
    const float a = U[p], b = U[n + 1];
    if (!(b > a)) throw TrimError(TrimError::kIntervalDivZero, "empty knot domain");
    if (U[0] != a) {
        for (int s = Multiplicity(U, a); s < p; ++s) InsertKnot(p, U, P, dim, a);
        const int first = int(std::find(U.begin(), U.end(), a) - U.begin());
        if (first < 1) throw TrimError(TrimError::kInternal, "clamping the start failed");
        U.erase(U.begin(), U.begin() + first);
        U.insert(U.begin(), a);
        P.erase(P.begin(), P.begin() + size_t(first - 1) * dim);
    }
    if (U.back() != b) {
        for (int s = Multiplicity(U, b); s < p; ++s) InsertKnot(p, U, P, dim, b);
        const int last = int(std::find(U.rbegin(), U.rend(), b).base() - U.begin()) - 1;
        U.resize(last + 1);
        U.push_back(b);
        const size_t points = U.size() - p - 1;
        if (points * dim > P.size()) throw TrimError(TrimError::kInternal, "clamping the end failed");
        P.resize(points * dim);
    }
}

void NormaliseKnots(int p, std::vector<float>& U, float& start, float& extent) {
    const int n = int(U.size()) - p - 2;
    start = U[p];
    extent = U[n + 1] - U[p];
    if (!(extent > 0)) throw TrimError(TrimError::kIntervalDivZero, "empty knot domain");
    for (size_t i = 0; i < U.size(); ++i) {
        if (int(i) <= p) U[i] = 0;
        else if (int(i) >= n + 1) U[i] = 1;
        else U[i] = (U[i] - start) / extent;
    }
}

Polygon CurvePolyline(int p, const std::vector<float>& U, const std::vector<float>& P, float tolerance) {
    const int n = int(P.size()) / 3 - 1;
    Polygon out;
    if (n < 0) return out;
    auto at = [&](float t) {
        float xy[3] = {0, 0, 0};
        const int span = FindKnotSpan(n, p, t, U.data());
        float N[kMaxBSplineOrder];
        BasisFunctions(span, p, t, U.data(), N);
        for (int r = 0; r <= p; ++r)
            for (int c = 0; c < 3; ++c) xy[c] += N[r] * P[size_t(span - p + r) * 3 + c];
        if (xy[2] == 0) throw TrimError(TrimError::kIntervalDivZero, "zero weight sum");
        return DomainPoint{xy[0] / xy[2], xy[1] / xy[2]};
    };
    // Bisects [a, b] until the midpoint lies within tolerance of the chord.
    std::function<void(float, DomainPoint, float, DomainPoint, int)> refine =
        [&](float a, DomainPoint pa, float b, DomainPoint pb, int depth) {
            const float m = 0.5f * (a + b);
            const DomainPoint pm = at(m);
            const float cu = pb.u - pa.u, cv = pb.v - pa.v;
            const float len = std::sqrt(cu * cu + cv * cv);
            const float du = pm.u - pa.u, dv = pm.v - pa.v;
            const float off = len > 0 ? std::fabs(cu * dv - cv * du) / len : std::sqrt(du * du + dv * dv);
            const bool fine = depth >= 2 && off <= tolerance;
            if (fine || depth > 24 || int(out.size()) >= kMaxPolylinePoints - 2) {
                out.push_back(pb);
                return;
            }
            refine(a, pa, m, pm, depth + 1);
            refine(m, pm, b, pb, depth + 1);
        };
    out.push_back(at(U[p]));
    for (int k = p; k <= n; ++k) {
        if (!(U[k + 1] > U[k])) continue;
        const float b = k == n ? U[n + 1] : U[k + 1];
        // The end of the domain is evaluated from the last span.
        refine(U[k], at(U[k]), b, k == n ? at(b) : at(b), p > 1 ? 0 : 2);
    }
    if (int(out.size()) > kMaxPolylinePoints) out.resize(kMaxPolylinePoints);
    return out;
}

bool Surface::EvaluateFromBasis(int su, const float* Nu, const float* Du, int sv, const float* Nv, const float* Dv,
                                Point3& point, Point3& normal) const {
    float S[4] = {}, Su[4] = {}, Sv[4] = {};
    for (int a = 0; a <= p; ++a)
        for (int b = 0; b <= q; ++b) {
            const float* c = &points[(size_t(su - p + a) * numV + (sv - q + b)) * 4];
            for (int k = 0; k < 4; ++k) {
                S[k] += Nu[a] * Nv[b] * c[k];
                Su[k] += Du[a] * Nv[b] * c[k];
                Sv[k] += Nu[a] * Dv[b] * c[k];
            }
        }
    return PointAndNormal(S, Su, Sv, point, normal);
}

bool Surface::PointAndNormal(const float S[4], const float Su[4], const float Sv[4], Point3& point,
                             Point3& normal) {
    if (!(S[3] > 0)) throw TrimError(TrimError::kIntervalDivZero, "weight sum not above zero");
    const float iw = 1.0f / S[3];
    const Point3 pt{S[0] * iw, S[1] * iw, S[2] * iw};
    point = pt;
    const Point3 du{(Su[0] - pt.x * Su[3]) * iw, (Su[1] - pt.y * Su[3]) * iw, (Su[2] - pt.z * Su[3]) * iw};
    const Point3 dv{(Sv[0] - pt.x * Sv[3]) * iw, (Sv[1] - pt.y * Sv[3]) * iw, (Sv[2] - pt.z * Sv[3]) * iw};
    const Point3 n = Cross(du, dv);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > 1e-12f && std::isfinite(len))) return false;
    normal = n * (1.0f / len);
    return true;
}

void Surface::Evaluate(float u, float v, Point3& point, Point3& normal) const {
    float Nu[kMaxBSplineOrder], Du[kMaxBSplineOrder], Nv[kMaxBSplineOrder], Dv[kMaxBSplineOrder];
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int su = FindKnotSpan(numU - 1, p, u, U.data());
        const int sv = FindKnotSpan(numV - 1, q, v, V.data());
        BasisAndDerivatives(su, p, u, U.data(), Nu, Du);
        BasisAndDerivatives(sv, q, v, V.data(), Nv, Dv);
        Point3 pt;
        const bool found = EvaluateFromBasis(su, Nu, Du, sv, Nv, Dv, pt, normal);
        if (attempt == 0) point = pt;
        if (found) return;
        // A collapsed edge: the normal of a point a little towards the middle.
        u += (0.5f - u) * 1e-3f;
        v += (0.5f - v) * 1e-3f;
    }
    normal = {0, 0, 1};
}

double SignedArea(const Polygon& poly) {
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const DomainPoint& p = poly[i];
        const DomainPoint& q = poly[(i + 1) % poly.size()];
        a += double(p.u) * q.v - double(q.u) * p.v;
    }
    return 0.5 * a;
}

void TessellateTrimmed(const Surface& s, float tolerance, const std::vector<Polygon>& contoursIn,
                       int subdivisionLimit, const std::function<void(const Quad&)>& onQuad,
                       const std::function<void(const Triangle&)>& onTriangle) {
    if (!(tolerance > 0)) throw TrimError(TrimError::kInternal, "tolerance not above zero");
    std::vector<Polygon> contours = contoursIn;
    bool anyOuter = false;
    for (const Polygon& c : contours) anyOuter |= SignedArea(c) > 0;
    // The domain's own border cuts no cell.
    const size_t marked = contours.size();
    if (!anyOuter) contours.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});

    const std::vector<float> us = GridLines(s.U, s.p, CellsPerSpan(s, true, tolerance, subdivisionLimit));
    const std::vector<float> vs = GridLines(s.V, s.q, CellsPerSpan(s, false, tolerance, subdivisionLimit));
    const int nu = int(us.size()) - 1, nv = int(vs.size()) - 1;
    if (nu < 1 || nv < 1) return;

    // Cells an edge's box reaches are cut; the rest are whole. A cut cell
    // notes the contour that cuts it, or kSeveral.
    constexpr int32_t kWhole = -1, kSeveral = -2;
    std::vector<int32_t> cutBy(size_t(nu) * nv, kWhole);
    struct Bounds {
        float u0, u1, v0, v1;
    };
    std::vector<Bounds> boxes;
    for (size_t k = 0; k < contours.size(); ++k) {
        const Polygon& c = contours[k];
        Bounds b{1e30f, -1e30f, 1e30f, -1e30f};
        for (size_t i = 0; i < c.size(); ++i) {
            const DomainPoint& a = c[i];
            const DomainPoint& e = c[(i + 1) % c.size()];
            b.u0 = std::min(b.u0, a.u), b.u1 = std::max(b.u1, a.u);
            b.v0 = std::min(b.v0, a.v), b.v1 = std::max(b.v1, a.v);
            if (k >= marked) continue;
            const int i0 = CellOf(us, std::min(a.u, e.u)), i1 = CellOf(us, std::max(a.u, e.u));
            const int j0 = CellOf(vs, std::min(a.v, e.v)), j1 = CellOf(vs, std::max(a.v, e.v));
            for (int i = i0; i <= i1; ++i)
                for (int j = j0; j <= j1; ++j) {
                    int32_t& by = cutBy[size_t(i) * nv + j];
                    by = by == kWhole || by == int32_t(k) ? int32_t(k) : kSeveral;
                }
        }
        boxes.push_back(b);
    }

    // Grid points are shared by up to four whole cells: each is evaluated once.
    struct GridPoint {
        Point3 point, normal;
        bool done = false;
    };
    std::vector<GridPoint> grid(size_t(nu + 1) * (nv + 1));
    // The basis along each grid line, computed once per line.
    struct LineBasis {
        int span;
        float N[kMaxBSplineOrder], D[kMaxBSplineOrder];
    };
    auto lineBases = [](const std::vector<float>& lines, const std::vector<float>& knots, int n, int degree) {
        std::vector<LineBasis> bases(lines.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            bases[k].span = FindKnotSpan(n - 1, degree, lines[k], knots.data());
            BasisAndDerivatives(bases[k].span, degree, lines[k], knots.data(), bases[k].N, bases[k].D);
        }
        return bases;
    };
    const std::vector<LineBasis> uBasis = lineBases(us, s.U, s.numU, s.p);
    const std::vector<LineBasis> vBasis = lineBases(vs, s.V, s.numV, s.q);
    // The surface along each u grid line as a curve in v: per control-point
    // row the weighted point and its u derivative, made when first needed.
    std::vector<std::vector<float>> isoLines(us.size());
    auto isoLine = [&](int i) -> const std::vector<float>& {
        std::vector<float>& line = isoLines[size_t(i)];
        if (line.empty()) {
            const LineBasis& a = uBasis[size_t(i)];
            line.assign(size_t(s.numV) * 8, 0.0f);
            for (int r = 0; r < s.numV; ++r)
                for (int m = 0; m <= s.p; ++m) {
                    const float* c = &s.points[(size_t(a.span - s.p + m) * s.numV + r) * 4];
                    float* out = &line[size_t(r) * 8];
                    for (int k = 0; k < 4; ++k) {
                        out[k] += a.N[m] * c[k];
                        out[4 + k] += a.D[m] * c[k];
                    }
                }
        }
        return line;
    };
    auto gridPoint = [&](int i, int j) -> const GridPoint& {
        GridPoint& g = grid[size_t(i) * (nv + 1) + j];
        if (!g.done) {
            const std::vector<float>& line = isoLine(i);
            const LineBasis& b = vBasis[size_t(j)];
            float S[4] = {}, Su[4] = {}, Sv[4] = {};
            for (int m = 0; m <= s.q; ++m) {
                const float* c = &line[size_t(b.span - s.q + m) * 8];
                for (int k = 0; k < 4; ++k) {
                    S[k] += b.N[m] * c[k];
                    Su[k] += b.N[m] * c[4 + k];
                    Sv[k] += b.D[m] * c[k];
                }
            }
            // A degenerate normal takes the general evaluation's way round it.
            if (!Surface::PointAndNormal(S, Su, Sv, g.point, g.normal)) s.Evaluate(us[i], vs[j], g.point, g.normal);
            g.done = true;
        }
        return g;
    };
    // A point of cell (i, j): the cached grid point at a corner, the line's
    // basis for a coordinate on a grid line.
    auto evaluateInCell = [&](int i, int j, float u, float v, Point3& point, Point3& normal) {
        const int gi = u == us[i] ? i : u == us[i + 1] ? i + 1 : -1;
        const int gj = v == vs[j] ? j : v == vs[j + 1] ? j + 1 : -1;
        if (gi >= 0 && gj >= 0) {
            const GridPoint& g = gridPoint(gi, gj);
            point = g.point, normal = g.normal;
            return;
        }
        LineBasis ownU, ownV;
        const LineBasis* a = gi >= 0 ? &uBasis[size_t(gi)] : &ownU;
        const LineBasis* b = gj >= 0 ? &vBasis[size_t(gj)] : &ownV;
        if (gi < 0) {
            ownU.span = FindKnotSpan(s.numU - 1, s.p, u, s.U.data());
            BasisAndDerivatives(ownU.span, s.p, u, s.U.data(), ownU.N, ownU.D);
        }
        if (gj < 0) {
            ownV.span = FindKnotSpan(s.numV - 1, s.q, v, s.V.data());
            BasisAndDerivatives(ownV.span, s.q, v, s.V.data(), ownV.N, ownV.D);
        }
        if (!s.EvaluateFromBasis(a->span, a->N, a->D, b->span, b->N, b->D, point, normal))
            s.Evaluate(u, v, point, normal);
    };

    // A cut cell's loops and triangles, in arrays kept from one cell to the next.
    PointArray positions;
    IntArray faces, triangles;
    Polygon run, left, right;
    std::vector<Corners> pieces;
    // A triangle of cell (i, j) from its (u, v) corners, turned counter-clockwise;
    // none when it has no area.
    auto emit = [&](int i, int j, DomainPoint d[3]) {
        const double area = Cross(d[0], d[1], d[2]);
        if (area == 0) return;
        if (area < 0) std::swap(d[1], d[2]);
        Triangle t;
        for (int m = 0; m < 3; ++m) {
            evaluateInCell(i, j, d[m].u, d[m].v, t.points[m], t.normals[m]);
            t.domain[m] = {d[m].v, d[m].u};
        }
        onTriangle(t);
    };
    for (int i = 0; i < nu; ++i) {
        // Between the centres of two neighbouring whole cells no contour edge
        // passes (it would have cut one of them): they share their winding.
        bool windingKnown = false;
        int w = 0;
        for (int j = 0; j < nv; ++j) {
            const float u0 = us[i], u1 = us[i + 1], v0 = vs[j], v1 = vs[j + 1];
            const int32_t by = cutBy[size_t(i) * nv + j];
            if (by == kWhole) {
                if (!windingKnown) {
                    w = 0;
                    for (const Polygon& c : contours) w += Winding(c, 0.5f * (u0 + u1), 0.5f * (v0 + v1));
                    windingKnown = true;
                }
                if (w <= 0) continue;
                Quad q;
                const int ci[4] = {i, i + 1, i, i + 1}, cj[4] = {j, j, j + 1, j + 1};
                for (int m = 0; m < 4; ++m) {
                    const GridPoint& g = gridPoint(ci[m], cj[m]);
                    q.points[m] = g.point;
                    q.normals[m] = g.normal;
                }
                q.uLow = u0, q.uHigh = u1, q.vLow = v0, q.vHigh = v1;
                onQuad(q);
                continue;
            }
            windingKnown = false;
            // Most cut cells are crossed once by one contour: of the two pieces
            // it cuts the cell into, those where the contours wind a positive
            // number of times are kept. The winding left of the run is one more
            // than right of it, where it is taken at a point of the border.
            const Cell cell{u0, u1, v0, v1};
            if (by >= 0 && SingleRun(contours[size_t(by)], cell, run)) {
                CellPieces(run, cell, left, right);
                const DomainPoint& a = run.front();
                const DomainPoint& b = run.back();
                const DomainPoint onRight = right.size() > run.size() ? right[run.size()]
                                                                       : DomainPoint{0.5f * (a.u + b.u), 0.5f * (a.v + b.v)};
                int wRight = 0;
                for (const Polygon& c : contours) wRight += Winding(c, onRight.u, onRight.v);
                pieces.clear();
                if ((wRight + 1 <= 0 || CutEars(left, pieces)) && (wRight <= 0 || CutEars(right, pieces))) {
                    for (Corners& c : pieces) emit(i, j, c.data());
                    continue;
                }
            }
            // Otherwise the contours reaching the cell, clipped to it, as loops
            // of one polygon kept by the same rule.
            positions.SetLength(0);
            faces.SetLength(0);
            int faceCount = 0;
            auto addLoop = [&](const Polygon& loop) {
                if (loop.size() < 3 || std::fabs(SignedArea(loop)) < 1e-14) return;
                const int32_t count = int32_t(loop.size());
                faces.Append(faceCount == 0 ? count : -count);
                for (const DomainPoint& p : loop) {
                    faces.Append(positions.count);
                    positions.Append(Point3{p.u, p.v, 0});
                }
                ++faceCount;
            };
            for (size_t k = 0; k < contours.size(); ++k) {
                const Bounds& b = boxes[k];
                if (b.u1 < u0 || b.u0 > u1 || b.v1 < v0 || b.v0 > v1) continue;
                const Polygon clipped = ClipToRect(contours[k], u0, u1, v0, v1);
                addLoop(clipped);
            }
            if (faceCount == 0) continue;
            TessellatePositiveWinding(faces, positions, triangles);
            for (int k = 0; k + 3 < triangles.count; k += 4) {
                if (triangles.data[k] != 3) continue;
                DomainPoint d[3];
                for (int m = 0; m < 3; ++m) {
                    const int index = triangles.data[k + 1 + m];
                    if (index < 0 || index >= positions.count)
                        throw TrimError(TrimError::kInternal, "tessellator index out of range");
                    d[m] = {std::clamp(positions.data[index].x, 0.0f, 1.0f),
                            std::clamp(positions.data[index].y, 0.0f, 1.0f)};
                }
                emit(i, j, d);
            }
        }
    }
}

}  // namespace nurbstrim
