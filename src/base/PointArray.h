// PointArray: the growable array of Point3 with the operations of point lists
// (vertices, normals, polylines). PlaneArray holds planes the same way.
#pragma once

#include "base/Box3.h"
#include "base/Plane3.h"
#include "base/Point3.h"
#include "base/YArray.h"

class AStream;
class Matrix4;

class PointArray : public YArray<Point3> {
public:
    using YArray::YArray;
    PointArray() = default;

    void Scale(float sx, float sy, float sz);
    void Transform(const Matrix4& m);
    // Scales every vector to unit length; zero vectors stay unchanged.
    void NormalizeAll();
    // Snaps every coordinate v to step * trunc(scale * v), truncating towards
    // zero; callers pass scale = 1 / step to snap to a grid of that step.
    void Quantize(float step, float scale);
    // The bounding box; an empty array gives min (FLT_MAX, 0, 0), max (FLT_MIN, 0, 0),
    // which tests as empty.
    Box3 GetBox() const;
    // Index of the nearest point (ties to the higher index), or -1 for no points.
    // A point closer than 9e-6 (squared) ends the search at once.
    int FindNearest(const Point3& p, float& distanceSquared) const;
    // out[i] = a * this[i] + b * other[i] for the length of the shorter array.
    void Blend(float a, const PointArray& other, float b, PointArray& out) const;
    double PolylineLength() const;
    // The point at t in [0, 1] along the polyline, all segments equally long in t.
    Point3 PointAtParameter(float t) const;

    // "{" points "}" with the stream's array characters; a line break before items 4, 9, ...
    int Io(AStream& s);
};

using PlaneArray = YArray<Plane3>;

int ClassifyPointArrayPlane(const PointArray& points, const Plane3& plane);
// 2 as soon as the box is wholly on the positive side of a plane, else 3.
int ClassifyBoxPlanes(const Box3& box, const PlaneArray& planes);
