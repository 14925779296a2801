/*
 * Builds a volume from transformed points and planes, then classifies other points against those
 * planes with per-point bit masks and finds the point lying deepest below any plane.
 */
#include "base/CollisionVolume.h"

#include "base/Matrix4.h"

CollisionVolume::CollisionVolume(const Matrix4& m, const Matrix4& mp, const PointArray& src,
                                 const PlaneArray& srcPlanes) {
    box.SetEmpty();
    for (const Point3& p : src) points.Append(TransformPoint(m, p));
    box = points.GetBox();
    for (const Plane3& p : srcPlanes) {
        float q[4] = {p.normal.x, p.normal.y, p.normal.z, p.d};
        float r[4];
        TransformHomogeneous(mp, q, r);
        planes.Append(Plane3(r[0], r[1], r[2], r[3]));
    }
}

int CollisionVolume::ClassifyPoints(const PointArray& pts, IntArray& masks) const {
    masks.SetLength(pts.count, false);
    if (pts.count == 0) return 2;
    uint32_t all = ~0u, any = 0;
    for (int i = 0; i < pts.count && i < masks.count; ++i) {
        uint32_t mask = 0;
        for (int j = 0; j < planes.count; ++j)
            if (planes[j].Evaluate(pts[i]) > -1e-5f) mask |= 1u << (j % 32);
        masks[i] = int32_t(mask);
        all &= mask;
        any |= mask;
    }
    // A bit left in all means one plane has every point on its positive side; an empty point list
    // also gives 2.
    if (all != 0) return 2;
    if (any != 0) return 3;
    return 1;
}

bool CollisionVolume::FindDeepestPoint(int n, const int32_t* indices, const PointArray& pts,
                                       const int32_t* flags, DeepestPoint& result) const {
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        int index = indices[i];
        // Nonzero flags skip a point; result.distance must be set by the caller, and only smaller
        // plane values replace result.
        if (flags[index] != 0) continue;
        for (int j = 0; j < planes.count; ++j) {
            float v = planes[j].Evaluate(pts[index]);
            if (v < result.distance) {
                result = {v, j, index, 1};
                changed = true;
            }
        }
    }
    return changed;
}
