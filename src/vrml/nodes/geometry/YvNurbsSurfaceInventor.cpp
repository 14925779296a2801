/*
 * Registers the field tables of the VRML 1.0 NURBS nodes and gives their list fields one-element
 * defaults. The two profile nodes share the linkage_type name table, each naming it in its linkage
 * entry. No set names a parent, and no constructor here changes the standard-node flag. The
 * surface and curve nodes take every default from the header's initialisers.
 */
#include "vrml/nodes/geometry/YvNurbsSurfaceInventor.h"

#include "vrml/nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvCoordinate4, YvNode);
RT_DEFINE_TYPE(YvProfileCoordinate2, YvNode);
RT_DEFINE_TYPE(YvProfileCoordinate3, YvNode);
RT_DEFINE_TYPE(YvNurbsProfile, YvNode);
RT_DEFINE_TYPE(YvLinearProfile, YvNode);
RT_DEFINE_TYPE(YvNurbsSurfaceInventor, YvNode);
RT_DEFINE_TYPE(YvNurbsCurveInventor, YvNode);

namespace {
const YvFieldDecl kCoordinate4Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvCoordinate4::point>},
};
const YvFieldDecl kProfileCoordinate2Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvProfileCoordinate2::point>},
};
const YvFieldDecl kProfileCoordinate3Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvProfileCoordinate3::point>},
};
// The names a file may give for linkage, mapped to YvLinkage values. START_FIRST is also the
// initial value of both profile nodes' linkage field.
const YvEnumDecl kLinkageEnums[] = {
    {"linkage_type", "START_FIRST", kYvStartFirst},
    {"linkage_type", "START_NEW", kYvStartNew},
    {"linkage_type", "ADD_TO_CURRENT", kYvAddToCurrent},
};
// index and knotVector are lists. linkage quotes the linkage_type string, which ties it to
// kLinkageEnums through the class set.
const YvFieldDecl kNurbsProfileFields[] = {
    {"index", kYvExposedField, yvFieldOf<&YvNurbsProfile::index>},
    {"linkage", kYvExposedField, yvFieldOf<&YvNurbsProfile::linkage>, "linkage_type"},
    {"knotVector", kYvExposedField, yvFieldOf<&YvNurbsProfile::knotVector>},
};
const YvFieldDecl kLinearProfileFields[] = {
    {"index", kYvExposedField, yvFieldOf<&YvLinearProfile::index>},
    {"linkage", kYvExposedField, yvFieldOf<&YvLinearProfile::linkage>, "linkage_type"},
};
using S = YvNurbsSurfaceInventor;
const YvFieldDecl kSurfaceFields[] = {
    {"numUControlPoints", kYvExposedField, yvFieldOf<&S::numUControlPoints>},
    {"numVControlPoints", kYvExposedField, yvFieldOf<&S::numVControlPoints>},
    {"uKnotVector", kYvExposedField, yvFieldOf<&S::uKnotVector>},
    {"vKnotVector", kYvExposedField, yvFieldOf<&S::vKnotVector>},
    {"child", kYvExposedField, yvFieldOf<&S::child>},
};
using C = YvNurbsCurveInventor;
const YvFieldDecl kCurveFields[] = {
    {"numControlPoints", kYvExposedField, yvFieldOf<&C::numControlPoints>},
    {"knotVector", kYvExposedField, yvFieldOf<&C::knotVector>},
    {"child", kYvExposedField, yvFieldOf<&C::child>},
};
}  // namespace

YvClassFields YvCoordinate4::fields(kCoordinate4Fields);
YvClassFields YvProfileCoordinate2::fields(kProfileCoordinate2Fields);
YvClassFields YvProfileCoordinate3::fields(kProfileCoordinate3Fields);
YvClassFields YvNurbsProfile::fields(kNurbsProfileFields, kLinkageEnums);
YvClassFields YvLinearProfile::fields(kLinearProfileFields, kLinkageEnums);
YvClassFields YvNurbsSurfaceInventor::fields(kSurfaceFields);
YvClassFields YvNurbsCurveInventor::fields(kCurveFields);

YvCoordinate4::YvCoordinate4() {
    // Float4 p{} zero-fills all four components and w is then set to 1, so the default is the
    // single weighted origin (0, 0, 0, 1).
    Float4 p{};
    p.v[3] = 1;
    yvInitValues(point, {p});
    fields.attach(this);
}
YvFieldData* YvCoordinate4::getFieldData() { return fields.data(); }

YvProfileCoordinate2::YvProfileCoordinate2() {
    // A single 2D origin point; ProfileCoordinate3 below does the same in 3D.
    yvInitValues(point, {YvVec2{0, 0}});
    fields.attach(this);
}
YvFieldData* YvProfileCoordinate2::getFieldData() { return fields.data(); }

YvProfileCoordinate3::YvProfileCoordinate3() {
    yvInitValues(point, {Point3(0, 0, 0)});
    fields.attach(this);
}
YvFieldData* YvProfileCoordinate3::getFieldData() { return fields.data(); }

YvNurbsProfile::YvNurbsProfile() {
    // One index of 0 and, below, one knot of 0: each list starts with a single zero entry.
    yvInitValues(index, {int32_t(0)});
    yvInitValues(knotVector, {0.0f});
    fields.attach(this);
}
YvFieldData* YvNurbsProfile::getFieldData() { return fields.data(); }

YvLinearProfile::YvLinearProfile() {
    yvInitValues(index, {int32_t(0)});
    fields.attach(this);
}
YvFieldData* YvLinearProfile::getFieldData() { return fields.data(); }

// Only attaches the set. The control point counts, knot vectors and child keep their
// member-initialiser values, and built and failed start at 0.
YvNurbsSurfaceInventor::YvNurbsSurfaceInventor() { fields.attach(this); }
YvFieldData* YvNurbsSurfaceInventor::getFieldData() { return fields.data(); }

YvNurbsCurveInventor::YvNurbsCurveInventor() { fields.attach(this); }
YvFieldData* YvNurbsCurveInventor::getFieldData() { return fields.data(); }
