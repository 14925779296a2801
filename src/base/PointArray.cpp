/*
 * Applies in-place transforms to the points of a Point3 array, and computes bounds, the nearest
 * point, blends, polyline length and parameter lookup over them. It also has plane classification
 * helpers and stream input and output. Every method reads count and data from the YArray base.
 * Quantize calls MakeOwned before writing, and Blend sizes its output with SetLength before
 * filling it.
 */
#include "base/PointArray.h"

#include <cfloat>
#include <cmath>

#include "base/Matrix4.h"
#include "base/YArrayIo.h"

void PointArray::Scale(float sx, float sy, float sz) {
    for (Point3& p : *this) p.MultiplyComponents(Point3(sx, sy, sz));
}

void PointArray::Transform(const Matrix4& m) {
    for (Point3& p : *this) p = TransformPoint(m, p);
}

void PointArray::Quantize(float step, float scale) {
    MakeOwned();
    for (Point3& p : *this) Point3::Quantize(p, p, step, scale);
}

void PointArray::NormalizeAll() {
    for (Point3& p : *this) p.Normalize();
}

Box3 PointArray::GetBox() const {
    if (count == 0) return Box3(Point3(FLT_MAX, 0, 0), Point3(FLT_MIN, 0, 0));
    Box3 b(data[0], data[0]);
    // The box starts as the first point and ExtendBox widens min and max for each further point,
    // so a one-point array gets a zero-size box at that point.
    for (int i = 1; i < count; ++i) data[i].ExtendBox(b.min, b.max);
    return b;
}

int PointArray::FindNearest(const Point3& p, float& distanceSquared) const {
    if (count == 0) return -1;
    // 1e30 is the starting best, so if every point is at least that far away (squared), found
    // stays -1 and distanceSquared is 1e30.
    float best = 1e30f;
    int found = -1;
    // Scanning downwards with a strict less-than keeps the first, that is the highest, index among
    // equal distances.
    for (int i = count - 1; i >= 0; --i) {
        float d = (data[i] - p).LengthSquared();
        if (d < best) {
            found = i;
            if (d < 9e-6f) {
                distanceSquared = d;
                return i;
            }
            best = d;
        }
    }
    distanceSquared = best;
    return found;
}

void PointArray::Blend(float a, const PointArray& other, float b, PointArray& out) const {
    int n = count < other.count ? count : other.count;
    out.SetLength(n, false);
    // The second bound stops the loop at out.count if SetLength leaves out shorter than n.
    for (int i = 0; i < n && i < out.count; ++i) out.data[i] = data[i] * a + other.data[i] * b;
}

double PointArray::PolylineLength() const {
    double sum = 0.0;
    for (int i = 1; i < count; ++i) sum += (data[i] - data[i - 1]).Length();
    return sum;
}

Point3 PointArray::PointAtParameter(float t) const {
    int n = count;
    if (n <= 1) return Point3(0, 0, 0);
    if (t >= 1.0f) return data[n - 1];
    // Example with 5 points and t = 0.6: scaled = 2.4, d = 2, u = (0.6 - 2/4) * 4 = 0.4, giving
    // 0.4 of point 3 plus 0.6 of point 2.
    float scaled = t * float(n - 1);
    if (!(scaled > -1.0f)) return data[0];  // truncates below 0 (also catches NaN)
    int d = int(scaled);
    // Clamping d keeps d + 1 a valid index even when rounding lifts scaled to n - 1.
    if (d > n - 2) d = n - 2;
    float u = (t - float(d) / float(n - 1)) * float(n - 1);
    return data[d + 1] * u + data[d] * (1.0f - u);
}

int ClassifyPointArrayPlane(const PointArray& points, const Plane3& plane) {
    return ClassifyPointsPlane(points.count, points.data, plane);
}

int ClassifyBoxPlanes(const Box3& box, const PlaneArray& planes) {
    for (const Plane3& p : planes)
        if (ClassifyBoxPlane(box, p) == 2) return 2;
    return 3;
}

int PointArray::Io(AStream& s) {
    // The lambda lets ArrayIo handle each element through Point3::Io on the same stream.
    return ArrayIo(s, *this, 5, 8, [&s](Point3& p) { return p.Io(s); });
}
