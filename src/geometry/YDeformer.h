// Deformers: editing tools that move the points of a shell. The sphere deformer
// pushes the points inside a ball away from its centre; the lattice deformer maps
// points through the control points of a Bezier volume or a trilinear cube.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "base/Point3.h"

class YDeformer {
public:
    YDeformer();
    virtual ~YDeformer() = default;

    // Forwards to DeformPoints.
    virtual int Deform(int count, const Point3* in, Point3* out);
    // Each point is taken into the deformer's frame (inverseTransform), deformed
    // there and taken back (transform) when hasTransform is set. The number of
    // points that DeformPoint moved.
    virtual int DeformPoints(int count, const Point3* in, Point3* out);
    // Deforms `in` into `out`, which holds `in` on entry; 1 when the point moved.
    virtual int DeformPoint(const Point3& in, Point3& out);
    virtual void Translate(const Point3& offset);
    // 1 when the deformer may touch points of the box: always when not bounded,
    // else when the box overlaps the region.
    virtual int OverlapsBox(const Box3& box) const;

    int32_t bounded = 0;
    Box3 region;  // empty
    int32_t hasTransform = 0;
    Matrix4 transform, inverseTransform;  // identity
    Point3 center{0, 0, 0};
};

class YSphereDeformer : public YDeformer {
public:
    YSphereDeformer(float cx, float cy, float cz, float radius, float strength);
    // A point at distance d <= radius from the centre moves outward by
    // d * (radius - |d|) / radius * strength.
    int DeformPoint(const Point3& in, Point3& out) override;

    float radius;
    float strength;  // the scale of the push
    int32_t display = 1;  // the deformer is shown (an editing aid)
    int32_t changed = 0;  // set by edits of its values or frame, for whoever shows it
};

// The free deforms: the identity copies in to out and returns 0; the taper
// scales x and y of points with 0 <= z <= 1 by (1 - z) * a + z * b and returns 1,
// copying other points unchanged and returning 0 for them.
int IdentityDeform(const Point3& in, Point3& out);
int TaperDeform(const Point3& in, Point3& out, float a, float b);

class YLatticeDeformer {
public:
    // l x m x n control points along x, y and z, x varying fastest; all at the
    // origin until set.
    YLatticeDeformer(int32_t l, int32_t m, int32_t n, bool trilinear);

    // The lattice coordinates of points in `box`: (p - box.min) / extent per
    // axis, an extent below 9e-6 in magnitude taken as the factor itself.
    static void LatticeCoordinates(int count, const Point3* in, Point3* out, const Box3& box);
    // Maps the points whose coordinates all lie in [-0.00001, 1.00001] through the
    // lattice and copies the others from `positions`; the number mapped. A lattice
    // with fewer control points than it needs maps nothing.
    int DeformPoints(int count, const Point3* coords, const Point3* positions, Point3* out) const;
    Point3 Evaluate(const Point3& uvw) const;

    int32_t dims[3];
    int32_t trilinear;
    std::vector<Point3> controlPoints;
};

// The Bernstein weight C(d, i) t^i (1 - t)^(d - i), in double precision.
double BernsteinWeight(int i, int d, double t);
