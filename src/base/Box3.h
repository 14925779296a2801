// Box3: the axis-aligned box, and the tests that classify boxes against planes,
// other boxes and the view volume.
#pragma once

#include <cfloat>

#include "base/Plane3.h"
#include "base/Point3.h"

class AStream;
class Matrix4;

class Box3 {
public:
    Point3 min, max;

    Box3() = default;
    constexpr Box3(const Point3& lo, const Point3& hi) : min(lo), max(hi) {}

    // The empty box: min at FLT_MAX and max at FLT_MIN (the smallest positive float).
    void SetEmpty() {
        min.Fill(FLT_MAX);
        max.Fill(FLT_MIN);
    }
    bool IsEmpty() const { return max.x < min.x; }
    bool Contains(const Point3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
    void ExtendBy(const Box3& other) {
        other.min.ExtendBox(min, max);
        other.max.ExtendBox(min, max);
    }
    void Transform(const Matrix4& m);

    // With the corner farthest along the normal: 2 when within 9e-6 of the plane,
    // 1 when below it, else 0.
    int ClassifyPlane(const Plane3& plane) const;
    // ClassifyBoxPlane of this box against the plane transformed by m as a row vector.
    int ClassifyTransformedPlane(const Matrix4& m, const Plane3& plane) const;

    int Io(AStream& s);
};

// The box around the eight transformed corners. The input is not tested for emptiness.
Box3 TransformBox(const Matrix4& m, const Box3& box);

// 1 wholly on the negative side, 2 wholly on the positive side, 3 straddling
// (tolerance 1e-5).
int ClassifyBoxPlane(const Box3& box, const Plane3& plane);
bool IsBoxOnPositiveSide(const Box3& box, const Plane3& plane);

// 1 when box b transformed by m does not overlap box a, else 0.
int BoxesDisjoint(const Box3& a, const Matrix4& m, const Box3& b);

// View-volume tests with the eye and the four near-plane corners in the box's
// coordinates; the inside of the volume is the negative side of its five planes.
bool IsBoxOutsideFrustum(const Box3& box, const Point3& eye, const Point3 corners[4], int& partial);
bool IsBoxOutsideFrustumQuick(const Box3& box, const Point3& eye, const Point3 corners[4]);

// An axis-aligned plane between two boxes that are apart on some axis; false when
// they overlap on all three (the outputs are then unwritten).
bool FindSeparatingPlane(const Box3& a, const Box3& b, Plane3& plane, int& sideA, int& sideB);
// The axis-aligned plane through the middle of the box across its largest extent.
bool FindSplitPlane(const Box3& box, Plane3& plane);
