/*
 * Builds planes through three points, sorts points by their side of a plane with a small
 * tolerance, and reads or writes a plane as text.
 */
#include "base/Plane3.h"

#include "base/TextForms.h"

// Setting d = -n.a puts a on the plane. Collinear points give a zero normal and d = 0, so every
// point then evaluates to 0.
void Plane3::SetFromPoints(const Point3& a, const Point3& b, const Point3& c) {
    normal = UnitCross(b - a, c - a);
    d = -Dot(normal, a);
}

Plane3 PlaneFromPoints(const Point3& a, const Point3& b, const Point3& c) {
    Plane3 p;
    p.SetFromPoints(a, b, c);
    return p;
}

int ClassifyPointPlane(const Point3& p, const Plane3& plane, float eps) {
    // The fixed 1e-5 keeps an eps of zero from making the test exact.
    float t = eps + 1e-5f;
    float v = plane.Evaluate(p);
    if (v < -t) return 1;
    if (v > t) return 2;
    return 0;
}

int ClassifyPointsPlane(int n, const Point3* points, const Plane3& plane) {
    if (n <= 0) return 3;
    float v = plane.Evaluate(points[0]);
    // A first point within 1e-5 of the plane counts as on it. Later points use the tolerance only
    // against a side that is already set.
    int r = v < -1e-5f ? 1 : (v > 1e-5f ? 2 : 0);
    for (int i = 1; i < n; ++i) {
        v = plane.Evaluate(points[i]);
        if (r == 0) {
            // No tolerance once the first point was on the plane.
            if (v < 0.0f) r = 1;
            else if (v > 0.0f) r = 2;
        } else if ((r == 1 && v > 1e-5f) || (r == 2 && v < -1e-5f)) {
            return 3;
        }
    }
    return r;
}

int Plane3::Io(AStream& s) {
    if (IoFailed(s, s.IoChar('('))) return -1;
    if (IoFailed(s, normal.Io(s)) || IoFailed(s, s.IoFloat(d))) return s.status;
    if (IoFailed(s, s.IoChar(')'))) return -1;
    return s.status;
}
