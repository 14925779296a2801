/*
 * Turns a referenced NURBS surface and a list of trimming contours into a triangle mesh held in
 * the inherited shell arrays. Contours are built with BeginContour, then AddCurve or AddPolyline
 * per piece, then EndContour. SetSurface, EndContour and Touch set the recompute flag, and
 * SetTessellationScale sets scaleChanged. A render traversal with either flag set reads the model
 * matrix scale and calls ComputeShell. ComputeShell clamps and normalises a copy of the surface,
 * maps each contour into its unit parameter square as a polygon, passes the kept polygons to
 * TessellateTrimmed and copies the emitted quads and triangles into vertices, normals, parameters
 * and faces. Bounding boxes come from the untrimmed surface.
 */
#include "geometry/YTrimmedNurbsShell.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/Matrix4.h"
#include "geometry/NurbsTrim.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YTrimmedNurbsShell, YShell);

using namespace nurbstrim;

YTrimmedNurbsShell::YTrimmedNurbsShell() = default;
YTrimmedNurbsShell::~YTrimmedNurbsShell() = default;

bool YTrimmedNurbsShell::SetSurface(YNurbsShell* surface) {
    // A null surface is stored as well, so later traversals and ComputeBoundingBox see no surface;
    // the return value only reports it.
    surface_ = surface;
    Touch();
    return surface != nullptr;
}

int YTrimmedNurbsShell::SetTessellationScale(float scale) {
    // Only a real change sets scaleChanged, so calling again with the same scale causes no new
    // tessellation on the next render.
    if (scale != tessellationScale) {
        tessellationScale = scale;
        scaleChanged = 1;
    }
    return 1;
}

// Discards any pieces added since the last EndContour without storing them.
void YTrimmedNurbsShell::BeginContour() { current_.clear(); }

bool YTrimmedNurbsShell::AddCurve(int order, int pointCount, const float* points, int, const float* weights,
                                  int knotCount, const float* knots, int) {
    Piece piece;
    piece.curve = true;
    // An order counts control points per span, so order 4 gives degree 3.
    piece.degree = order - 1;
    if (knots && knotCount > 0) piece.knots.assign(knots, knots + knotCount);
    // Each (x, y) pair becomes an (x, y, w) triple, with w = 1 when no weights are given; a
    // negative pointCount leaves the piece empty. Later code divides x and y by w, so they are
    // read as already weighted coordinates.
    piece.points.resize(size_t(std::max(pointCount, 0)) * 3);
    for (int i = 0; i < pointCount; ++i) {
        piece.points[size_t(i) * 3] = points[2 * i];
        piece.points[size_t(i) * 3 + 1] = points[2 * i + 1];
        piece.points[size_t(i) * 3 + 2] = weights ? weights[i] : 1.0f;
    }
    current_.push_back(std::move(piece));
    return true;
}

bool YTrimmedNurbsShell::AddPolyline(int pointCount, const float* points) {
    Piece piece;
    // The (u, v) pairs are kept unchanged; null points or a non-positive count adds an empty piece
    // that contributes no polygon points.
    if (pointCount > 0 && points) piece.points.assign(points, points + size_t(pointCount) * 2);
    current_.push_back(std::move(piece));
    return true;
}

bool YTrimmedNurbsShell::EndContour() {
    Touch();
    // Inserting at the front keeps the latest contour first; current_ is cleared afterwards
    // because a moved-from vector has unspecified contents.
    contours_.insert(contours_.begin(), std::move(current_));
    current_.clear();
    return true;
}

void YTrimmedNurbsShell::Touch() {
    YShell::Touch();
    stale |= kStaleBox;  // the surface may have moved
    // Do checks this flag; only a successful ComputeShell clears it.
    recompute = 1;
}

namespace {
// How trimming coordinates follow the normalised surface domain: when u is set, a coordinate x
// becomes (x - us) / du, so us = 2 and du = 4 turn 4 into 0.5; likewise for v. The defaults change
// nothing.
struct Mapping {
    bool u = false, v = false;
    float us = 0, du = 1, vs = 0, dv = 1;
};

// Checks, clamps and normalises one direction of the surface. points: u-major
// when alongU, else transposed to v-major around the clamping.
bool PrepareDirection(Surface& s, bool alongU, Mapping& map) {
    const int p = alongU ? s.p : s.q;
    const int num = alongU ? s.numU : s.numV;
    std::vector<float>& K = alongU ? s.U : s.V;
    bool start = false, end = false;
    // CheckKnots reports whether the knots are clamped at start and end; an invalid knot vector
    // fails the whole computation.
    if (!CheckKnots(num - 1, p, K.data(), int(K.size()), start, end)) return false;
    if (!start || !end) {
        // The clamping works on rows of whole control-point lines.
        const int other = alongU ? s.numV : s.numU;
        // lines lays the points out as rows of whole lines across the other direction, four floats
        // per point: entry (i, j) is point i along this direction, j across. Along u this is the
        // existing layout; along v it is a transpose.
        std::vector<float> lines(s.points.size());
        for (int i = 0; i < num; ++i)
            for (int j = 0; j < other; ++j) {
                const size_t from = alongU ? (size_t(i) * s.numV + j) * 4 : (size_t(j) * s.numV + i) * 4;
                std::copy_n(&s.points[from], 4, &lines[(size_t(i) * other + j) * 4]);
            }
        ClampKnots(p, K, lines, other * 4);
        // ClampKnots may change how many points there are, so the count is read back from the
        // array length, each row being other * 4 floats.
        const int count = int(lines.size()) / (other * 4);
        (alongU ? s.numU : s.numV) = count;
        s.points.assign(size_t(count) * other * 4, 0.0f);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < other; ++j) {
                // numV is already updated when clamping along v, so this stride uses the new
                // count.
                const size_t to = alongU ? (size_t(i) * s.numV + j) * 4 : (size_t(j) * s.numV + i) * 4;
                std::copy_n(&lines[(size_t(i) * other + j) * 4], 4, &s.points[to]);
            }
    }
    // With m + 1 knots, n = m - p - 1 is the last control point index, and K[p]..K[n + 1] is the
    // valid range. Example: p = 2 and knots {0,0,0,1,2,2,2} give n = 3 and the range 0..2, so
    // normalisation runs.
    const int n = int(K.size()) - p - 2;
    if (K[p] != 0.0f || K[n + 1] != 1.0f) {
        float start0 = 0, extent = 1;
        // The old start and extent are recorded in map so trimming coordinates, given in the
        // original parameters, move with the surface: in the example above, start 0 and extent 2.
        NormaliseKnots(p, K, start0, extent);
        (alongU ? map.u : map.v) = true;
        (alongU ? map.us : map.vs) = start0;
        (alongU ? map.du : map.dv) = extent;
    }
    return true;
}

// The contour's closed polygon in the unit square; empty when a curve's knots
// are bad (the whole computation then fails).
bool ContourPolygon(const YTrimmedNurbsShell::Contour& contour, const Mapping& map, float tolerance,
                    Polygon& out) {
    out.clear();
    for (size_t k = 0; k < contour.size(); ++k) {
        const YTrimmedNurbsShell::Piece& piece = contour[k];
        Polygon points;
        if (!piece.curve) {
            for (size_t i = 0; i + 1 < piece.points.size(); i += 2) {
                float u = piece.points[i], v = piece.points[i + 1];
                if (map.u) u = (u - map.us) / map.du;
                if (map.v) v = (v - map.vs) / map.dv;
                points.push_back({u, v});
            }
        } else {
            // Curve points are weighted, so the offset is scaled by w: (x - w·us) / du keeps x / w
            // mapped as (x/w - us) / du.
            std::vector<float> P = piece.points;
            for (size_t i = 0; i + 2 < P.size(); i += 3) {
                const float w = P[i + 2];
                if (map.u) P[i] = (P[i] - w * map.us) / map.du;
                if (map.v) P[i + 1] = (P[i + 1] - w * map.vs) / map.dv;
            }
            const int n = int(P.size()) / 3 - 1;
            std::vector<float> U = piece.knots;
            bool start = false, end = false;
            // A curve with invalid knots fails the contour and so the whole ComputeShell.
            if (!CheckKnots(n, piece.degree, U.data(), int(U.size()), start, end)) return false;
            if (!start || !end) ClampKnots(piece.degree, U, P, 3);
            // Degree-one curves skip CurvePolyline: each vertex is the control point divided by
            // its weight.
            if (piece.degree == 1) {
                // The control polygon is the curve.
                for (size_t i = 0; i + 2 < P.size(); i += 3)
                    points.push_back({P[i] / P[i + 2], P[i + 1] / P[i + 2]});
            } else {
                points = CurvePolyline(piece.degree, U, P, tolerance);
            }
        }
        const bool last = k + 1 == contour.size();
        // Every piece but the last drops its end point, so where pieces meet end to start the
        // shared joint is not doubled.
        if (!last && !points.empty()) points.pop_back();
        out.insert(out.end(), points.begin(), points.end());
    }
    return true;
}
}  // namespace

int YTrimmedNurbsShell::ComputeShell() {
    YNurbsShell* nurbs = surface_.get();
    // Without a surface or control points nothing changes: the mesh and flags stay as they are.
    if (!nurbs || nurbs->uControlPoints() < 1) return 0;
    // Any failure keeps the mesh and the recompute flag: the next render tries again.
    // The pieces go into arrays kept by the thread from one tessellation to the
    // next: trimmed surfaces are tessellated again whenever their scale
    // changes, and arrays grown afresh each time cost more in the allocator and
    // in first touches of their memory than the pieces take to compute. Arrays
    // grown past a few megabytes by one large surface are let go afterwards.
    thread_local std::vector<Quad> quads;
    thread_local std::vector<Triangle> triangles;
    quads.clear();
    triangles.clear();
    // The destructor runs on every return below, including early returns inside the try and the -1
    // returns. Capacities above 32768 elements are released by assigning an empty vector.
    struct LetGoOfLarge {
        ~LetGoOfLarge() {
            constexpr size_t kKeptPieces = 1 << 15;
            if (quads.capacity() > kKeptPieces) quads = {};
            if (triangles.capacity() > kKeptPieces) triangles = {};
        }
    } letGo;
    try {
        // Example: relativeTrimTolerance 0.0001, modelScale 2 and tessellationScale 0.5 give
        // 0.0001; extreme scales are held between 1e-6 and 0.5.
        const float trimTolerance = std::clamp(relativeTrimTolerance / modelScale / tessellationScale, 1e-6f, 0.5f);
        Surface s;
        s.numU = nurbs->uControlPoints(), s.numV = nurbs->vControlPoints();
        s.p = nurbs->uOrder() - 1, s.q = nurbs->vOrder() - 1;
        s.U = nurbs->uKnots(), s.V = nurbs->vKnots();
        // Assigning into Surface copies the arrays, so clamping and normalising leave the
        // YNurbsShell's own data untouched.
        s.points = nurbs->controlPoints();
        Mapping map;
        // The u pass may change numU and the point layout that the v pass then reads, so the order
        // matters.
        if (!PrepareDirection(s, true, map) || !PrepareDirection(s, false, map)) return 0;

        std::vector<Polygon> kept;
        for (const Contour& c : contours_) {
            Polygon polygon;
            if (!ContourPolygon(c, map, trimTolerance, polygon)) return 0;
            // Polygons with fewer than four points are skipped, as are those whose bounding-box
            // diagonal in the unit square is below trimTolerance.
            if (polygon.size() < 4) continue;
            float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
            for (const DomainPoint& p : polygon)
                u0 = std::min(u0, p.u), u1 = std::max(u1, p.u), v0 = std::min(v0, p.v), v1 = std::max(v1, p.v);
            if (std::hypot(u1 - u0, v1 - v0) < trimTolerance) continue;
            kept.push_back(std::move(polygon));
        }
        // With no contour kept, 0 returns and no mesh is made.
        if (kept.empty()) return 0;

        Box3 box;
        nurbs->ComputeBoundingBox(box);
        const Point3 d = box.max - box.min;
        const float diameter = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // tolerance is a distance in model units: a box diagonal of 10 with relativeTolerance
        // 0.0025 and both scales 1 gives 0.025.
        const float tolerance = diameter * relativeTolerance / modelScale / tessellationScale;
        // A degenerate box or a zero or infinite scale gives zero, NaN or infinity here, and 0
        // returns.
        if (!(tolerance > 0) || !std::isfinite(tolerance)) return 0;
        TessellateTrimmed(
            s, tolerance, kept, subdivisionLimit, [&](const Quad& q) { quads.push_back(q); },
            [&](const Triangle& t) { triangles.push_back(t); });
    } catch (const TrimError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }

    // Each quad gives four vertices and two faces of four ints (3, then three indices); each
    // triangle gives three vertices and one face. Example: 100 quads and 10 triangles give 430
    // vertices and 840 ints. The 64-bit products cannot overflow before the limit check.
    const int64_t vertexCount = 4 * int64_t(quads.size()) + 3 * int64_t(triangles.size());
    const int64_t faceLength = 8 * int64_t(quads.size()) + 4 * int64_t(triangles.size());
    if (vertexCount > INT32_MAX / 4 || faceLength > INT32_MAX / 4) return -1;
    for (PointArray* a : {&vertices, &vertexNormals, &vertexParameters}) {
        a->MakeOwned();
        a->SetLength(int(vertexCount));
        // A length that did not take returns -1 with recompute still set, leaving any arrays
        // already resized at their new length.
        if (a->count != int(vertexCount)) return -1;
    }
    faces.MakeOwned();
    faces.SetLength(int(faceLength));
    if (faces.count != int(faceLength)) return -1;
    int32_t* f = faces.data;
    int v = 0;
    for (const Quad& q : quads) {
        const int b = v;
        for (int m = 0; m < 4; ++m, ++v) {
            vertices.data[v] = q.points[m];
            vertexNormals.data[v] = q.normals[m];
            // Bit 0 of the corner index picks the u bound and bit 1 the v bound, so corners 0..3
            // are (uLow,vLow), (uHigh,vLow), (uLow,vHigh), (uHigh,vHigh); the two faces below
            // split the quad along its 0–3 diagonal.
            vertexParameters.data[v] = {(m & 1) ? q.uHigh : q.uLow, (m & 2) ? q.vHigh : q.vLow, 0};
        }
        *f++ = 3, *f++ = b, *f++ = b + 3, *f++ = b + 2;
        *f++ = 3, *f++ = b, *f++ = b + 1, *f++ = b + 3;
    }
    for (const Triangle& t : triangles) {
        const int b = v;
        for (int m = 0; m < 3; ++m, ++v) {
            vertices.data[v] = t.points[m];
            vertexNormals.data[v] = t.normals[m];
            vertexParameters.data[v] = {t.domain[m].v, t.domain[m].u, 0};
        }
        *f++ = 3, *f++ = b, *f++ = b + 1, *f++ = b + 2;
    }
    changed |= kChangedVertices | kChangedFaces | kChangedVertexAttributes | kChangedVertexCount;
    scaleChanged = 0;
    Update();
    // Every face written has three indices, hence kAllTriangles; the normals came from the
    // tessellation, so they are no longer marked stale.
    props |= kAllTriangles;
    stale &= ~kStaleVertexNormals;
    // Only this path clears recompute and scaleChanged.
    recompute = 0;
    return 1;
}

int YTrimmedNurbsShell::Do(YglRenderTraversal& t) {
    if (!surface_) return 0;
    // modelScale is refreshed only when a recompute will run; a non-positive or non-finite scale
    // factor leaves 1.
    if (recompute || scaleChanged) {
        modelScale = 1.0f;
        if (YMatrixStack* m = t.GetModelMatrixElement()) {
            const float s = m->matrix.GetScaleFactor();
            if (s > 0 && std::isfinite(s)) modelScale = s;
        }
        // The result is ignored: after a failure the previous mesh is rendered, and the flags make
        // the next render try again.
        ComputeShell();
    }
    return YShell::Render(t);
}

// The plain shell's ray test on the current mesh. YShell::DoRaySelect would
// dispatch back to this slot and never return.
int YTrimmedNurbsShell::Do(YPathTraversal& t) {
    if (!surface_) return 0;
    return YShell::Do(t);
}

int YTrimmedNurbsShell::Do(YBBoxTraversal& t) {
    if (!surface_) return 0;
    // The box is the untrimmed surface's, so trimming never shrinks it.
    return surface_->Do(t);
}

void YTrimmedNurbsShell::ComputeBoundingBox(Box3& box) const {
    if (surface_) surface_->ComputeBoundingBox(box);
    else box.SetEmpty();
}
