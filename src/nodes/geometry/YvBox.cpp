/*
 * Defines the VRML 2.0 Box, Cone, Cylinder and Sphere nodes, all centred on the local origin. Each
 * builds its shell from a shape builder through TakePrimitiveShell, reports a bounding box
 * computed from its fields rather than from the shell, and picks through PickPrimitive with a
 * solidness that depends on which parts it has. The sphere alone answers picks and ground tests
 * with an exact ray and sphere intersection.
 */
#include "nodes/geometry/YvBox.h"

#include <cmath>

#include "geometry/ShellBuilders.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvBox, YvNodeShell);
RT_DEFINE_TYPE(Yv2Cone, YvNodeShell);
RT_DEFINE_TYPE(Yv2Cylinder, YvNodeShell);
RT_DEFINE_TYPE(Yv2Sphere, YvNodeShell);

namespace {
const YvFieldDecl kBoxFields[] = {
    {"size", kYvExposedField, yvFieldOf<&YvBox::size>},
};
const YvFieldDecl kConeFields[] = {
    {"bottomRadius", kYvExposedField, yvFieldOf<&Yv2Cone::bottomRadius>},
    {"height", kYvExposedField, yvFieldOf<&Yv2Cone::height>},
    {"side", kYvExposedField, yvFieldOf<&Yv2Cone::side>},
    {"bottom", kYvExposedField, yvFieldOf<&Yv2Cone::bottom>},
};
const YvFieldDecl kCylinderFields[] = {
    {"bottom", kYvExposedField, yvFieldOf<&Yv2Cylinder::bottom>},
    {"height", kYvExposedField, yvFieldOf<&Yv2Cylinder::height>},
    {"radius", kYvExposedField, yvFieldOf<&Yv2Cylinder::radius>},
    {"side", kYvExposedField, yvFieldOf<&Yv2Cylinder::side>},
    {"top", kYvExposedField, yvFieldOf<&Yv2Cylinder::top>},
};
const YvFieldDecl kSphereFields[] = {
    {"radius", kYvExposedField, yvFieldOf<&Yv2Sphere::radius>},
};
}  // namespace

YvClassFields YvBox::fields(kBoxFields, &YvNodeShell::fields);
YvClassFields Yv2Cone::fields(kConeFields, &YvNodeShell::fields);
YvClassFields Yv2Cylinder::fields(kCylinderFields, &YvNodeShell::fields);
YvClassFields Yv2Sphere::fields(kSphereFields, &YvNodeShell::fields);

YvBox::YvBox() { fields.attach(this); }
YvFieldData* YvBox::getFieldData() { return fields.data(); }

Yv2Cone::Yv2Cone() { fields.attach(this); }
YvFieldData* Yv2Cone::getFieldData() { return fields.data(); }

Yv2Cylinder::Yv2Cylinder() { fields.attach(this); }
YvFieldData* Yv2Cylinder::getFieldData() { return fields.data(); }

Yv2Sphere::Yv2Sphere() { fields.attach(this); }
YvFieldData* Yv2Sphere::getFieldData() { return fields.data(); }

namespace {

// Makes the indexed shell of a builder a plain shell with vertex normals, colours
// and texture coordinates, and gives it to the node.
int TakePrimitiveShell(YvNodeShell& node, YShellI* indexed) {
    // A builder that returned nothing gives 0. The indexed shell is set on the node before its
    // normals are computed, then replaced by its plain conversion carrying those normals.
    if (!indexed) return 0;
    node.setShell(indexed);
    indexed->ComputeVertexNormals();
    node.setShell(indexed->ConvertToShell(nullptr, true));
    return 1;
}

// The bounding-box slot of the primitives: the field box, transformed, added.
int AddFieldBox(YvNodeShell& node, YBBoxTraversal& t) {
    Box3 box;
    node.getBBox(box);
    // An empty box, with max below min, is not added; the node still returns 1.
    if (box.max.x < box.min.x) return 1;
    t.AddBox(box);
    return 1;
}

void SetBox(Box3& box, float rx, float ry, float rz) {
    box.min.Set(-rx, -ry, -rz);
    box.max.Set(rx, ry, rz);
}

}  // namespace

// ---------------------------------------------------------------- Box

bool YvBox::isSolid() const { return true; }
bool YvBox::isClosed() { return true; }

int YvBox::BuildShell(YTraversal&) {
    const float sx = size.x, sy = size.y, sz = size.z;
    // The builder takes the lower corner and the full size: size (2,4,6) gives a box from
    // (-1,-2,-3) to (1,2,3).
    return TakePrimitiveShell(*this, BuildBoxShell(nullptr, -sx / 2, -sy / 2, -sz / 2, sx, sy, sz));
}

bool YvBox::getBBox(Box3& box) {
    // The box comes from the size field, so it holds without a built shell.
    SetBox(box, size.x / 2, size.y / 2, size.z / 2);
    return true;
}

bool YvBox::isOutsideBBox(const Point3& p) {
    const float hx = size.x / 2, hy = size.y / 2, hz = size.z / 2;
    // A point exactly on a face counts as inside.
    return p.x < -hx || p.x > hx || p.y < -hy || p.y > hy || p.z < -hz || p.z > hz;
}

int YvBox::Do(YglRenderTraversal& t) { return RenderVrml2(t, isSolid(), -4); }
int YvBox::Do(YBBoxTraversal& t) { return AddFieldBox(*this, t); }
int YvBox::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickPrimitive(t, isSolid());
}

// ---------------------------------------------------------------- Cone

bool Yv2Cone::isSolid() const { return side.getValue() && bottom.getValue(); }
bool Yv2Cone::isClosed() { return isSolid(); }

int Yv2Cone::BuildShell(YTraversal&) {
    // Part bits are side 1 and bottom 2, so a cone with only a bottom passes 2.
    const int parts = (side.getValue() ? 1 : 0) | (bottom.getValue() ? 2 : 0);
    return TakePrimitiveShell(*this, BuildConeShell(16, parts, 0, 0, 0, bottomRadius.getValue(), height.getValue(), nullptr));
}

bool Yv2Cone::getBBox(Box3& box) {
    const float r = bottomRadius.getValue();
    // The height is split evenly about the origin, and the radius bounds both x and z.
    SetBox(box, r, height.getValue() / 2, r);
    return true;
}

int Yv2Cone::Do(YglRenderTraversal& t) { return RenderVrml2(t, isSolid(), 0); }
int Yv2Cone::Do(YBBoxTraversal& t) { return AddFieldBox(*this, t); }
int Yv2Cone::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickPrimitive(t, isSolid());
}

// ---------------------------------------------------------------- Cylinder

bool Yv2Cylinder::isSolid() const { return side.getValue() && bottom.getValue() && top.getValue(); }
bool Yv2Cylinder::isClosed() { return isSolid(); }

int Yv2Cylinder::BuildShell(YTraversal&) {
    // Part bits are side 1, top 2 and bottom 4: side and top without bottom give 3.
    const int parts = (side.getValue() ? 1 : 0) | (top.getValue() ? 2 : 0) | (bottom.getValue() ? 4 : 0);
    return TakePrimitiveShell(*this, BuildCylinderShell(16, parts, 0, 0, 0, radius.getValue(), height.getValue(), nullptr));
}

bool Yv2Cylinder::getBBox(Box3& box) {
    const float r = radius.getValue();
    SetBox(box, r, height.getValue() / 2, r);
    return true;
}

bool Yv2Cylinder::isOutsideBBox(const Point3& p) {
    const float h = height.getValue() / 2, r = radius.getValue();
    // This test uses the round side rather than the box: a point with x and z both r lies outside,
    // since 2r² exceeds r².
    return p.y < -h || p.y > h || r * r < p.x * p.x + p.z * p.z;
}

int Yv2Cylinder::Do(YglRenderTraversal& t) { return RenderVrml2(t, isSolid(), 0); }
int Yv2Cylinder::Do(YBBoxTraversal& t) { return AddFieldBox(*this, t); }
int Yv2Cylinder::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickPrimitive(t, isSolid());
}

// ---------------------------------------------------------------- Sphere

bool Yv2Sphere::isSolid() const { return true; }
bool Yv2Sphere::isClosed() { return true; }

int Yv2Sphere::BuildShell(YTraversal&) {
    return TakePrimitiveShell(*this, BuildSphereShell(12, 6, 0, 0, 0, radius.getValue(), nullptr));
}

bool Yv2Sphere::getBBox(Box3& box) {
    const float r = radius.getValue();
    SetBox(box, r, r, r);
    return true;
}

bool Yv2Sphere::isOutsideBBox(const Point3& p) {
    const float r = radius.getValue();
    // Squared distances are compared, so no square root is taken.
    return p.x * p.x + p.y * p.y + p.z * p.z > r * r;
}

int Yv2Sphere::Do(YglRenderTraversal& t) { return RenderVrml2(t, isSolid(), 0); }
int Yv2Sphere::Do(YBBoxTraversal& t) { return AddFieldBox(*this, t); }
// Collision (with or without the shells' box pre-test) tests the sphere's
// shell, so that the result is a free displacement like every other shell's;
// picks and ground following meet the exact sphere about the local origin:
// the near intersection, or the far one when the near one lies at or behind
// the ray's start.
int Yv2Sphere::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (t.mode >= 3) return PickPrimitive(t, true);
    t.solid = 1;
    t.clockwise = 0;
    const YRay ray = t.LocalRay();
    // c runs from the ray's start to the centre at the origin; with a unit direction, b is the
    // distance along the ray to the point nearest the centre and h the square of half the chord,
    // negative when the ray misses.
    const Point3 c = -1.0f * ray.origin;
    const float b = Dot(c, ray.direction);
    const float r = radius.getValue();
    const float h = r * r - (Dot(c, c) - b * b);
    if (h < 0) return 0;
    constexpr float kAhead = 9e-6f;
    // From (0,0,-5) along +z with radius 1: b is 5, h is 1, so the near hit is at 4, the point
    // (0,0,-1); from the centre, the near root -1 lies behind and the far root 1 is taken.
    float at = b - std::sqrt(h);
    if (at < kAhead) at = b + std::sqrt(h);
    // A hit behind kAhead or outside the ray's tmin to tmax range is dropped.
    if (at < kAhead || at < ray.tmin || at > ray.tmax) return 0;
    YRayHit hit;
    hit.object = this;
    hit.localPoint = ray.origin + at * ray.direction;
    // The hit carries its local point and the model matrix before SetWorldPoint fills in its world
    // point.
    hit.hitMatrix = t.ModelMatrix();
    t.SetWorldPoint(hit);
    return t.AddHit(hit, true);
}
