/*
 * Implements the box transforms and the plane, box and view-volume tests declared with Box3. Each
 * plane test reduces the box to one or two corners picked by the signs of the plane's normal, so a
 * box costs at most two plane evaluations. The frustum tests rebuild their five planes on every
 * call and run them through the same per-plane tests.
 */
#include "base/Box3.h"

#include <cmath>

#include "base/Matrix4.h"
#include "base/TextForms.h"

namespace {

// Per axis, max when the normal component is >= 0, giving the largest dot(normal, p); for normal
// (1,-1,0) it is (max.x, min.y, max.z).
Point3 FarthestCorner(const Box3& b, const Point3& n) {
    return {n.x >= 0 ? b.max.x : b.min.x, n.y >= 0 ? b.max.y : b.min.y, n.z >= 0 ? b.max.z : b.min.z};
}

// The corner with the smallest dot(normal, p); a zero component picks max here too, so both
// corners share that coordinate.
Point3 NearestCorner(const Box3& b, const Point3& n) {
    return {n.x > 0 ? b.min.x : b.max.x, n.y > 0 ? b.min.y : b.max.y, n.z > 0 ? b.min.z : b.max.z};
}

// The five planes of the view volume; its inside is the negative side of all of them.
void FrustumPlanes(const Point3& e, const Point3 c[4], Plane3 planes[5]) {
    // Plane 0 is the near plane; planes 1 to 4 each join the eye to two adjacent corners, so the
    // corner winding decides which side is negative.
    planes[0] = PlaneFromPoints(c[0], c[1], c[2]);
    planes[1] = PlaneFromPoints(e, c[1], c[0]);
    planes[2] = PlaneFromPoints(e, c[2], c[1]);
    planes[3] = PlaneFromPoints(e, c[3], c[2]);
    planes[4] = PlaneFromPoints(e, c[0], c[3]);
}

}  // namespace

void Box3::Transform(const Matrix4& m) { *this = TransformBox(m, *this); }

int Box3::ClassifyPlane(const Plane3& plane) const {
    // Only the farthest corner is evaluated, so 0 covers both a box above the plane and one
    // crossing it.
    float v = plane.Evaluate(FarthestCorner(*this, plane.normal));
    if (std::fabs(v) < 9e-6f) return 2;
    if (v < 0.0f) return 1;
    return 0;
}

int Box3::ClassifyTransformedPlane(const Matrix4& m, const Plane3& plane) const {
    float q[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d};
    float r[4];
    TransformHomogeneous(m, q, r);
    return ClassifyBoxPlane(*this, Plane3(r[0], r[1], r[2], r[3]));
}

Box3 TransformBox(const Matrix4& m, const Box3& box) {
    Box3 r;
    // Corner 0 seeds min and max, so no empty box is needed; a set bit picks max on that axis,
    // e.g. corner 5 is (max.x, min.y, max.z).
    r.min = r.max = TransformPoint(m, box.min);
    for (int corner = 1; corner < 8; ++corner) {
        Point3 p(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                 corner & 4 ? box.max.z : box.min.z);
        TransformPoint(m, p).ExtendBox(r.min, r.max);
    }
    return r;
}

int ClassifyBoxPlane(const Box3& box, const Plane3& plane) {
    // A flat box lying in the plane passes this first test and gives 1, not 2.
    if (plane.Evaluate(FarthestCorner(box, plane.normal)) < 1e-5f) return 1;
    if (plane.Evaluate(NearestCorner(box, plane.normal)) >= -1e-5f) return 2;
    return 3;
}

bool IsBoxOnPositiveSide(const Box3& box, const Plane3& plane) {
    return plane.Evaluate(NearestCorner(box, plane.normal)) >= -1e-5f;
}

int BoxesDisjoint(const Box3& a, const Matrix4& m, const Box3& b) {
    Box3 t;
    // Only translation and scale bits may be set for the two-corner path; rotation, negative or
    // non-uniform scale and projection use all eight corners.
    if (m.flags == Matrix4::kIdentity) {
        t = b;
    } else if ((m.flags & ~(Matrix4::kTranslation | Matrix4::kScale)) == 0) {
        // Translation and uniform positive scale keep min below max.
        t.min = TransformPoint(m, b.min);
        t.max = TransformPoint(m, b.max);
    } else {
        t = TransformBox(m, b);
    }
    // Written as a negated overlap test, so a NaN coordinate reports disjoint while touching faces
    // overlap.
    for (int i = 0; i < 3; ++i)
        if (!(t.max[i] >= a.min[i] && t.min[i] <= a.max[i])) return 1;
    return 0;
}

bool IsBoxOutsideFrustum(const Box3& box, const Point3& eye, const Point3 corners[4], int& partial) {
    Plane3 planes[5];
    FrustumPlanes(eye, corners, planes);
    bool allInside = true;
    for (const Plane3& p : planes) {
        int r = ClassifyBoxPlane(box, p);
        if (r == 2) return true;
        if (r != 1) allInside = false;
    }
    // Written only when the result is false: 0 when every plane has the box inside, 1 when some
    // plane is straddled.
    partial = allInside ? 0 : 1;
    return false;
}

bool IsBoxOutsideFrustumQuick(const Box3& box, const Point3& eye, const Point3 corners[4]) {
    Plane3 planes[5];
    FrustumPlanes(eye, corners, planes);
    for (const Plane3& p : planes)
        if (IsBoxOnPositiveSide(box, p)) return true;
    return false;
}

bool FindSeparatingPlane(const Box3& a, const Box3& b, Plane3& plane, int& sideA, int& sideB) {
    for (int i = 0; i < 3; ++i) {
        Point3 n(0, 0, 0);
        n[i] = 1.0f;
        // Example: a.max.x = 2 and b.min.x = 4 give the plane x = 3 (d = -3), a on side 0 and b on
        // side 1; the first axis with a gap wins.
        if (a.max[i] <= b.min[i]) {
            plane = Plane3(n, -(a.max[i] + b.min[i]) / 2);
            sideA = 0;
            sideB = 1;
            return true;
        }
        if (a.min[i] >= b.max[i]) {
            plane = Plane3(n, -(a.min[i] + b.max[i]) / 2);
            sideA = 1;
            sideB = 0;
            return true;
        }
    }
    return false;
}

bool FindSplitPlane(const Box3& box, Plane3& plane) {
    float ext[3];
    for (int i = 0; i < 3; ++i) ext[i] = std::fabs(box.max[i] - box.min[i]);
    int axis = 0;
    // Strict comparisons keep the lower axis on ties, so extents (2, 5, 5) split along y.
    if (ext[1] > ext[0]) axis = 1;
    if (ext[2] > ext[axis]) axis = 2;
    Point3 n(0, 0, 0);
    n[axis] = 1.0f;
    plane = Plane3(n, -(box.min[axis] + box.max[axis]) / 2);
    return true;
}

int Box3::Io(AStream& s) {
    if (IoFailed(s, s.IoChar('('))) return -1;
    if (IoFailed(s, min.Io(s)) || IoFailed(s, max.Io(s))) return s.status;
    if (IoFailed(s, s.IoChar(')'))) return -1;
    return s.status;
}
