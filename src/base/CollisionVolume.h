// CollisionVolume: a moving volume (the viewer's) as transformed corner points, their
// box and its bounding planes, classified against the geometry it may touch.
#pragma once

#include "base/Box3.h"
#include "base/PointArray.h"

class Matrix4;

class CollisionVolume {
public:
    Box3 box;
    PointArray points;
    PlaneArray planes;

    // Transforms the points by m and the planes (as row vectors) by mp.
    CollisionVolume(const Matrix4& m, const Matrix4& mp, const PointArray& points,
                    const PlaneArray& planes);

    struct DeepestPoint {
        float distance;
        int plane;
        int point;
        int found;
    };

    // Per point, bit j is set when the point is on the positive side of plane j.
    // 2 when some plane has every point on its positive side, 3 when some point is on
    // the positive side of some plane, else 1.
    int ClassifyPoints(const PointArray& points, IntArray& masks) const;
    bool FindDeepestPoint(int n, const int32_t* indices, const PointArray& points,
                          const int32_t* flags, DeepestPoint& result) const;
};
