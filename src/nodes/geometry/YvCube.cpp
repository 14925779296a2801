/*
 * Registers the VRML 1.0 shape nodes and binds their field tables on top of the shell base's
 * fields, with constructor defaults. The four primitives build their shells through the shared
 * builders with fixed segment counts and store the result with setShell. Their bounding-box pass
 * adds a box computed from the fields and centred on the origin, so no shell is needed for it. The
 * three indexed sets share one generated four-field table per class. They start with coordIndex
 * [0] and their other index lists at [-1].
 */
#include "nodes/geometry/YvCube.h"

#include "base/Box3.h"
#include "geometry/ShellBuilders.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvCone, YvNodeShell);
RT_DEFINE_TYPE(YvCube, YvNodeShell);
RT_DEFINE_TYPE(YvCylinder, YvNodeShell);
RT_DEFINE_TYPE(YvSphere, YvNodeShell);
RT_DEFINE_TYPE(YvIndexedFaceSet, YvNodeShell);
RT_DEFINE_TYPE(YvIndexedLineSet, YvNodeShell);
RT_DEFINE_TYPE(YvIndexedTriangleStripSet, YvNodeShell);
RT_DEFINE_TYPE(YvPointSet, YvNodeShell);
RT_DEFINE_TYPE(YvFaceSet, YvNodeShell);
RT_DEFINE_TYPE(YvTriangleStripSet, YvNodeShell);
RT_DEFINE_TYPE(YvQuadMesh, YvNodeShell);

namespace {
// The parts field accepts the "Part" names below and holds them as a bitmask.
const YvFieldDecl kConeFields[] = {
    {"parts", kYvExposedField, yvFieldOf<&YvCone::parts>, "Part"},
    {"bottomRadius", kYvExposedField, yvFieldOf<&YvCone::bottomRadius>},
    {"height", kYvExposedField, yvFieldOf<&YvCone::height>},
};
// ALL is 3, the bits of SIDES (1) and BOTTOM (2) together.
const YvEnumDecl kConeEnums[] = {
    {"Part", "SIDES", YvCone::kSides},
    {"Part", "BOTTOM", YvCone::kBottom},
    {"Part", "ALL", YvCone::kAll},
};
const YvFieldDecl kCubeFields[] = {
    {"width", kYvExposedField, yvFieldOf<&YvCube::width>},
    {"height", kYvExposedField, yvFieldOf<&YvCube::height>},
    {"depth", kYvExposedField, yvFieldOf<&YvCube::depth>},
};
const YvFieldDecl kCylinderFields[] = {
    {"parts", kYvExposedField, yvFieldOf<&YvCylinder::parts>, "Part"},
    {"radius", kYvExposedField, yvFieldOf<&YvCylinder::radius>},
    {"height", kYvExposedField, yvFieldOf<&YvCylinder::height>},
};
// ALL is 7, that is SIDES 1 + TOP 2 + BOTTOM 4.
const YvEnumDecl kCylinderEnums[] = {
    {"Part", "SIDES", YvCylinder::kSides},
    {"Part", "TOP", YvCylinder::kTop},
    {"Part", "BOTTOM", YvCylinder::kBottom},
    {"Part", "ALL", YvCylinder::kAll},
};
const YvFieldDecl kSphereFields[] = {
    {"radius", kYvExposedField, yvFieldOf<&YvSphere::radius>},
};

// The three indexed sets declare the same four index fields.
template <class C>
struct IndexedDecls {
    // Each instantiation gets its own constexpr table, so the member pointers bind to that class's
    // members even though the four names are the same.
    static constexpr YvFieldDecl decls[] = {
        {"coordIndex", kYvExposedField, yvFieldOf<&C::coordIndex>},
        {"materialIndex", kYvExposedField, yvFieldOf<&C::materialIndex>},
        {"normalIndex", kYvExposedField, yvFieldOf<&C::normalIndex>},
        {"textureCoordIndex", kYvExposedField, yvFieldOf<&C::textureCoordIndex>},
    };
};
// Called before attach in each indexed constructor: coordIndex becomes [0] and the other three
// lists become [-1].
template <class C>
void initIndexDefaults(C& node) {
    yvInitValues(node.coordIndex, {int32_t(0)});
    yvInitValues(node.materialIndex, {int32_t(-1)});
    yvInitValues(node.normalIndex, {int32_t(-1)});
    yvInitValues(node.textureCoordIndex, {int32_t(-1)});
}

const YvFieldDecl kPointSetFields[] = {
    {"startIndex", kYvExposedField, yvFieldOf<&YvPointSet::startIndex>},
    {"numPoints", kYvExposedField, yvFieldOf<&YvPointSet::numPoints>},
};
const YvFieldDecl kFaceSetFields[] = {
    {"startIndex", kYvExposedField, yvFieldOf<&YvFaceSet::startIndex>},
    {"numVertices", kYvExposedField, yvFieldOf<&YvFaceSet::numVertices>},
};
const YvFieldDecl kTriangleStripSetFields[] = {
    {"startIndex", kYvExposedField, yvFieldOf<&YvTriangleStripSet::startIndex>},
    {"numVertices", kYvExposedField, yvFieldOf<&YvTriangleStripSet::numVertices>},
};
const YvFieldDecl kQuadMeshFields[] = {
    {"startIndex", kYvExposedField, yvFieldOf<&YvQuadMesh::startIndex>},
    {"verticesPerColumn", kYvExposedField, yvFieldOf<&YvQuadMesh::verticesPerColumn>},
    {"verticesPerRow", kYvExposedField, yvFieldOf<&YvQuadMesh::verticesPerRow>},
};
}  // namespace

// Every set chains to YvNodeShell::fields, so the base's fields come with each class; cone and
// cylinder also carry their Part names.
YvClassFields YvCone::fields(kConeFields, kConeEnums, &YvNodeShell::fields);
YvClassFields YvCube::fields(kCubeFields, &YvNodeShell::fields);
YvClassFields YvCylinder::fields(kCylinderFields, kCylinderEnums, &YvNodeShell::fields);
YvClassFields YvSphere::fields(kSphereFields, &YvNodeShell::fields);
YvClassFields YvIndexedFaceSet::fields(IndexedDecls<YvIndexedFaceSet>::decls, &YvNodeShell::fields);
YvClassFields YvIndexedLineSet::fields(IndexedDecls<YvIndexedLineSet>::decls, &YvNodeShell::fields);
YvClassFields YvIndexedTriangleStripSet::fields(IndexedDecls<YvIndexedTriangleStripSet>::decls,
                                                &YvNodeShell::fields);
YvClassFields YvPointSet::fields(kPointSetFields, &YvNodeShell::fields);
YvClassFields YvFaceSet::fields(kFaceSetFields, &YvNodeShell::fields);
YvClassFields YvTriangleStripSet::fields(kTriangleStripSetFields, &YvNodeShell::fields);
YvClassFields YvQuadMesh::fields(kQuadMeshFields, &YvNodeShell::fields);

YvCone::YvCone() {
    // Draws all parts by default, i.e. sides and bottom.
    parts.value = kAll;
    fields.attach(this);
}
YvFieldData* YvCone::getFieldData() { return fields.data(); }

YvCube::YvCube() { fields.attach(this); }
YvFieldData* YvCube::getFieldData() { return fields.data(); }

YvCylinder::YvCylinder() {
    // Draws all parts by default: sides, top and bottom (7).
    parts.value = kAll;
    fields.attach(this);
}
YvFieldData* YvCylinder::getFieldData() { return fields.data(); }

YvSphere::YvSphere() { fields.attach(this); }
YvFieldData* YvSphere::getFieldData() { return fields.data(); }

YvIndexedFaceSet::YvIndexedFaceSet() {
    initIndexDefaults(*this);
    fields.attach(this);
}
YvFieldData* YvIndexedFaceSet::getFieldData() { return fields.data(); }

YvIndexedLineSet::YvIndexedLineSet() {
    initIndexDefaults(*this);
    fields.attach(this);
}
YvFieldData* YvIndexedLineSet::getFieldData() { return fields.data(); }

YvIndexedTriangleStripSet::YvIndexedTriangleStripSet() {
    initIndexDefaults(*this);
    fields.attach(this);
}
YvFieldData* YvIndexedTriangleStripSet::getFieldData() { return fields.data(); }

YvPointSet::YvPointSet() { fields.attach(this); }
YvFieldData* YvPointSet::getFieldData() { return fields.data(); }

YvFaceSet::YvFaceSet() {
    // numVertices starts as the single value -1; TriangleStripSet below does the same.
    yvInitValues(numVertices, {int32_t(-1)});
    fields.attach(this);
}
YvFieldData* YvFaceSet::getFieldData() { return fields.data(); }

YvTriangleStripSet::YvTriangleStripSet() {
    yvInitValues(numVertices, {int32_t(-1)});
    fields.attach(this);
}
YvFieldData* YvTriangleStripSet::getFieldData() { return fields.data(); }

YvQuadMesh::YvQuadMesh() { fields.attach(this); }
YvFieldData* YvQuadMesh::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- primitives
// Fixed segment counts; the indexed shells of the builders are kept as they are.

namespace {
// Hands the builder's shell to the node unchanged and reports 1.
int Keep(YvNodeShell& node, YShellI* shell) {
    node.setShell(shell);
    return 1;
}
// A box centred on the origin with half-extents rx, ry and rz.
void SetBox(Box3& box, float rx, float ry, float rz) {
    box.min.Set(-rx, -ry, -rz);
    box.max.Set(rx, ry, rz);
}
// Adds the field box, unless max.x lies below min.x, as when a radius of -1 gives min.x 1 and
// max.x -1. Only x is compared, and 1 is returned either way.
template <class Primitive>
int AddPrimitiveBox(const Primitive& node, YBBoxTraversal& t) {
    Box3 box;
    node.fieldBox(box);
    if (box.max.x < box.min.x) return 1;
    t.AddBox(box);
    return 1;
}
}  // namespace

int YvCone::BuildShell(YTraversal&) {
    // 16 segments around, centred at 0,0,0, with the parts bitmask passed through, so unset bits
    // leave those parts out of the shell.
    return Keep(*this, BuildConeShell(16, parts.value, 0, 0, 0, bottomRadius.getValue(), height.getValue(), nullptr));
}
void YvCone::fieldBox(Box3& box) const {
    // Half the height in y and the radius in x and z; the defaults 1 and 2 give -1..1 on every
    // axis.
    SetBox(box, bottomRadius.getValue(), height.getValue() / 2, bottomRadius.getValue());
}
int YvCone::Do(YBBoxTraversal& t) { return AddPrimitiveBox(*this, t); }

int YvCube::BuildShell(YTraversal&) {
    const float w = width.getValue(), h = height.getValue(), d = depth.getValue();
    // The builder takes a corner and full sizes, so the corner is minus half of each size; the
    // default sizes of 2 give corner (-1,-1,-1) and extent 2.
    return Keep(*this, BuildBoxShell(nullptr, -w / 2, -h / 2, -d / 2, w, h, d));
}
void YvCube::fieldBox(Box3& box) const { SetBox(box, width.getValue() / 2, height.getValue() / 2, depth.getValue() / 2); }
int YvCube::Do(YBBoxTraversal& t) { return AddPrimitiveBox(*this, t); }

int YvCylinder::BuildShell(YTraversal&) {
    // Same 16 segments as the cone; parts selects sides, top and bottom.
    return Keep(*this, BuildCylinderShell(16, parts.value, 0, 0, 0, radius.getValue(), height.getValue(), nullptr));
}
void YvCylinder::fieldBox(Box3& box) const { SetBox(box, radius.getValue(), height.getValue() / 2, radius.getValue()); }
int YvCylinder::Do(YBBoxTraversal& t) { return AddPrimitiveBox(*this, t); }

// Fixed counts 12 and 6, centred at 0,0,0.
int YvSphere::BuildShell(YTraversal&) { return Keep(*this, BuildSphereShell(12, 6, 0, 0, 0, radius.getValue(), nullptr)); }
void YvSphere::fieldBox(Box3& box) const { SetBox(box, radius.getValue(), radius.getValue(), radius.getValue()); }
int YvSphere::Do(YBBoxTraversal& t) { return AddPrimitiveBox(*this, t); }
