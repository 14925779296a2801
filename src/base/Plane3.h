// Plane3: the plane n.p + d = 0; the positive side is n.p + d > 0.
#pragma once

#include "base/Point3.h"

class AStream;

class Plane3 {
public:
    Point3 normal;
    float d;

    Plane3() = default;
    constexpr Plane3(float a, float b, float c, float dd) : normal(a, b, c), d(dd) {}
    constexpr Plane3(const Point3& n, float dd) : normal(n), d(dd) {}

    float Evaluate(const Point3& p) const { return Dot(normal, p) + d; }
    // The plane through three points, normal (b - a) x (c - a) made unit length.
    void SetFromPoints(const Point3& a, const Point3& b, const Point3& c);
    // Reads or writes "(" normal d ")".
    int Io(AStream& s);
};

Plane3 PlaneFromPoints(const Point3& a, const Point3& b, const Point3& c);

// 1 below the plane, 2 above, 0 on it, with the tolerance eps + 1e-5.
int ClassifyPointPlane(const Point3& p, const Plane3& plane, float eps);
// 0 all on the plane, 1 negative side, 2 positive side, 3 both sides; 3 for no points.
int ClassifyPointsPlane(int n, const Point3* points, const Plane3& plane);
