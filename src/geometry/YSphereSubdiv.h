// YSphereSubdiv: a sphere modelled by recursive subdivision of an icosahedron.
// The mesh is made on first use (triangulation or conversion) or when asked for,
// and the shell converts itself into a plain YShell on request.
#pragma once

#include "geometry/YShell.h"

class YSphereSubdiv : public YShell {
    RT_DECLARE_TYPE()
public:
    // Centre (0, 0, 0), radius 1, level 1, not built.
    YSphereSubdiv();
    YSphereSubdiv(const Point3& centre, float radius, int level, bool buildNow);
    ~YSphereSubdiv() override;

    // Itself for its own type; for YShell a new plain shell (reference count 0)
    // with the faces and vertices and, with flag, the attributes that exist.
    YvNode* convertTo(const RtType* type, int flag) override;
    // The sphere's box, whatever the vertices are.
    void ComputeBoundingBox(Box3& box) const override;
    void ComputeCenter(Point3& point) const override;
    int Triangulate(IntArray& triangles, IntArray& faceMap, bool force) override;
    // Spherical texture parameters (u around z, v from the south pole) of the
    // first n vertices in place of their positions.
    int CopyVertices(int n, Point3* out) const override;

    // Makes the mesh: level L gives 20·4^L triangles and 10·4^L + 2 vertices (a
    // level below 0 counts as 0). With computeParameters the vertex parameters
    // are filled through CopyVertices.
    void Build(const Point3& centre, float radius, int level, bool computeParameters);
    // Builds with the current values when not built yet.
    void BuildIfNeeded();
    bool IsBuilt() const { return built != 0; }

    Point3 centre{0, 0, 0};
    float radius = 1.0f;
    int32_t built = 0;
    int32_t level = 1;
    int32_t reserved = 0;

private:
    void Subdivide(int32_t a, int32_t b, int32_t c, int depth);
};
