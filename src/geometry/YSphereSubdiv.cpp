// Subdivided icosahedron sphere.
#include "geometry/YSphereSubdiv.h"

#include <cmath>

RT_DEFINE_TYPE(YSphereSubdiv, YShell);

namespace {

constexpr float kX = 0.5257311f;
constexpr float kZ = 0.8506508f;

const Point3 kIcosahedronVertices[12] = {
    {-kX, 0, kZ}, {kX, 0, kZ},  {-kX, 0, -kZ}, {kX, 0, -kZ}, {0, kZ, kX},  {0, kZ, -kX},
    {0, -kZ, kX}, {0, -kZ, -kX}, {kZ, kX, 0},  {-kZ, kX, 0}, {kZ, -kX, 0}, {-kZ, -kX, 0},
};

const int32_t kIcosahedronTriangles[20][3] = {
    {0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
    {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
    {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11},
};

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The box is marked stale so that it is recomputed, and ComputeBoundingBox derives it from centre
// and radius rather than from the vertices.
YSphereSubdiv::YSphereSubdiv() { stale |= kStaleBox; }

YSphereSubdiv::YSphereSubdiv(const Point3& c, float r, int l, bool buildNow) : centre(c), radius(r), level(l) {
    stale |= kStaleBox;
    if (buildNow) Build(centre, radius, level, false);
}

YSphereSubdiv::~YSphereSubdiv() = default;

YvNode* YSphereSubdiv::convertTo(const RtType* type, int flag) {
    if (type == GetType().Get()) return this;
    if (type != &YShell::classType) return nullptr;
    // The mesh must exist before its faces and vertices are copied into the new shell.
    BuildIfNeeded();
    auto* shell = new YShell();
    shell->SetFaceList(faces);
    shell->SetVertices(vertices);
    if (flag) CopyAttributesTo(*shell);
    return shell;
}

void YSphereSubdiv::ComputeBoundingBox(Box3& box) const {
    // For example, centre (1, 2, 3) and radius 2 give the box (-1, 0, 1) to (3, 4, 5).
    box.min = Point3(centre.x - radius, centre.y - radius, centre.z - radius);
    box.max = Point3(centre.x + radius, centre.y + radius, centre.z + radius);
}

void YSphereSubdiv::ComputeCenter(Point3& point) const { point = centre; }

int YSphereSubdiv::Triangulate(IntArray& triangles, IntArray& faceMap, bool force) {
    BuildIfNeeded();
    return YShell::Triangulate(triangles, faceMap, force);
}

int YSphereSubdiv::CopyVertices(int n, Point3* out) const {
    // At most the vertex count is written, and nothing is written when out is null or n is not
    // positive.
    int k = n < vertices.count ? n : vertices.count;
    if (k <= 0 || !out) return 0;
    for (int i = 0; i < k; ++i) {
        // Taking the centre away and dividing by the radius returns the vertex to the unit sphere.
        Point3 p = vertices[i] - centre;
        p.DivideBy(radius);
        // The poles are handled apart, which keeps p.z inside the domain of asin: the north pole
        // maps to (0, 1) and the south pole to (0, 0).
        if (p.z >= 1.0f) {
            out[i] = Point3(0, 1, 0);
        } else if (p.z <= -1.0f) {
            out[i] = Point3(0, 0, 0);
        } else {
            // atan2 runs from -pi to pi and maps to u in 0 to 1; for p = (0, 1, 0), atan2 is pi/2
            // and u is 0.75. For v, z = 0 gives 0.5.
            float u = float((std::atan2(double(p.y), double(p.x)) + kPi) / (2 * kPi));
            float v = float((std::asin(double(p.z)) + kPi / 2) / kPi);
            out[i] = Point3(u, v, 0);
        }
    }
    return k;
}

void YSphereSubdiv::BuildIfNeeded() {
    if (!built) Build(centre, radius, level, false);
}

void YSphereSubdiv::Build(const Point3& c, float r, int l, bool computeParameters) {
    centre = c;
    radius = r;
    level = l;
    const int depth = l > 0 ? l : 0;

    // Subdivision works on these unit vertices, with midpoints appended after the twelve, and the
    // mesh is scaled only afterwards.
    SetVertices(12, kIcosahedronVertices);
    faces = IntArray();
    SetFaceList(0, nullptr);
    faces.Reserve(160 * (depth + 1));
    for (const auto& t : kIcosahedronTriangles) Subdivide(t[0], t[1], t[2], depth);

    // The vertices are made owned before they are written in place.
    vertices.MakeOwned();
    for (Point3& p : vertices) p = p * radius + centre;
    changed |= kChangedVertices | kChangedFaces | kChangedVertexCount;
    stale |= kStaleBox;
    // A face count of 0 makes the count be taken again on its next use.
    faceCount = 0;

    if (computeParameters) {
        PointArray parameters;
        parameters.SetLength(vertices.count);
        CopyVertices(parameters.count, parameters.data);
        SetVertexParameters(parameters);
    }
    built = 1;
}

void YSphereSubdiv::Subdivide(int32_t a, int32_t b, int32_t c, int depth) {
    if (depth <= 0) {
        // At depth 0 the triangle is appended as the face entry {3, a, b, c}.
        const int32_t face[4] = {3, a, b, c};
        AppendFaces(4, face);
        return;
    }
    // Each midpoint is pushed out to the unit sphere and shared with the
    // neighbouring triangle that makes the same one.
    auto midpoint = [this](int32_t i, int32_t j) {
        Point3 m = (vertices[i] + vertices[j]) * 0.5f;
        m.Normalize();
        return AddVertex(m, true);
    };
    const int32_t ab = midpoint(a, b);
    const int32_t bc = midpoint(b, c);
    const int32_t ca = midpoint(c, a);
    // The four children are the three corner triangles and the middle one, each wound in the order
    // a, b, c.
    Subdivide(a, ab, ca, depth - 1);
    Subdivide(ab, bc, ca, depth - 1);
    Subdivide(ca, bc, c, depth - 1);
    Subdivide(ab, b, bc, depth - 1);
}
