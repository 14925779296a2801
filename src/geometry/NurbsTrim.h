// The NURBS trimming kit: knot-vector checks and clamping by knot insertion,
// rational 2D curves turned into polylines within a tolerance, and a clamped
// rational surface tessellated inside closed polygons of the unit square.
//
// The surface is evaluated directly on a grid of (u, v) cells sized from the
// tolerance. Kept is where the contours wind a positive number of times:
// counter-clockwise contours keep their inside, clockwise ones cut holes,
// contours of one orientation that nest or overlap keep (or cut) their union,
// and without a counter-clockwise contour the unit square is the outer
// boundary. A cell that no contour edge reaches is kept whole (a quad) or left
// out by its winding number; a cell that one contour crosses once is cut into
// its two pieces, and any other cell that an edge reaches is clipped against
// the contours and triangulated by the polygon tessellator, both by the same
// rule.
//
// Failures raise TrimError; callers catch it around a whole computation.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "base/Point3.h"

namespace nurbstrim {

struct TrimError : std::runtime_error {
    enum Kind { kAlloc, kInternal, kIntervalDivZero, kPool };
    TrimError(Kind kind, const char* what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

// A (u, v) point of the parameter domain.
struct DomainPoint {
    float u = 0, v = 0;
};
using Polygon = std::vector<DomainPoint>;

// Checks a knot vector of n + p + 2 values for n + 1 control points of degree p:
// no decreasing pair, no value more than p times except p + 1 equal values at
// the start or at the end. Notes whether each end is clamped.
bool CheckKnots(int n, int p, const float* U, int count, bool& clampedStart, bool& clampedEnd);

// Clamps both ends of a knot vector by knot insertion, keeping the curve over
// its domain [U[p], U[n + 1]]. points: dim floats per control point, changed
// along with the knots (n + 1 = knots - p - 1 points).
void ClampKnots(int p, std::vector<float>& U, std::vector<float>& points, int dim);

// Maps a clamped knot vector linearly onto [0, 1]; origin and extent of the old
// domain into start and extent.
void NormaliseKnots(int p, std::vector<float>& U, float& start, float& extent);

// The polyline of a rational 2D curve of degree p over its domain: points as
// (x, y, w) triples, weighted. Every chord stays within tolerance of the curve;
// at most 10000 points. The knots must pass CheckKnots.
Polygon CurvePolyline(int p, const std::vector<float>& U, const std::vector<float>& points, float tolerance);

// A clamped rational surface with knots on [0, 1]: numU x numV homogeneous
// points, u-major (point (i, j) at i x numV + j).
struct Surface {
    int numU = 0, numV = 0, p = 0, q = 0;
    std::vector<float> U, V, points;
    // The point and unit normal at (u, v); a degenerate normal falls back to one
    // a little inside the domain, else to (0, 0, 1).
    void Evaluate(float u, float v, Point3& point, Point3& normal) const;
    // The same from the basis values N and derivatives D of both directions at
    // their knot spans: the point, and the unit normal when it is not
    // degenerate (false, normal untouched, when it is).
    bool EvaluateFromBasis(int su, const float* Nu, const float* Du, int sv, const float* Nv, const float* Dv,
                           Point3& point, Point3& normal) const;
    // The point and unit normal from the weighted sums of the point (S) and
    // of its derivatives along u (Su) and v (Sv); false, normal untouched,
    // for a degenerate normal.
    static bool PointAndNormal(const float S[4], const float Su[4], const float Sv[4], Point3& point,
                               Point3& normal);
};

struct Quad {
    Point3 points[4], normals[4];  // corners (uLow, vLow), (uHigh, vLow), (uLow, vHigh), (uHigh, vHigh)
    float uLow, uHigh, vLow, vHigh;
};
struct Triangle {
    Point3 points[3], normals[3];
    DomainPoint domain[3];  // stored as (v, u): u in the v member and v in the u member
};

// Tessellates the surface inside the contours (closed polygons in the unit
// square) within tolerance (distance in model units). subdivisionLimit bounds
// the cells per knot span at 2^limit in each direction.
void TessellateTrimmed(const Surface& s, float tolerance, const std::vector<Polygon>& contours, int subdivisionLimit,
                       const std::function<void(const Quad&)>& onQuad,
                       const std::function<void(const Triangle&)>& onTriangle);

// Signed area of a closed polygon (positive counter-clockwise).
double SignedArea(const Polygon& polygon);

}  // namespace nurbstrim
