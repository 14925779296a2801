/*
 * Registers the field tables of NurbsSurface and NurbsCurve, each given YvNodeShell's set as its
 * second argument. Defaults come from the header's member initialisers. The constructors only
 * attach the class's set and clear the standard-node flag, and getFieldData returns the attached
 * set.
 */
#include "vrml/nodes/geometry/YvNurbsSurface.h"

RT_DEFINE_TYPE(YvNurbsSurface, YvNodeShell);
RT_DEFINE_TYPE(YvNurbsCurve, YvNodeShell);

namespace {
using S = YvNurbsSurface;
// Each name is bound as an exposed field to the member that holds it; the order here is the order
// of the table.
const YvFieldDecl kSurfaceFields[] = {
    {"uDimension", kYvExposedField, yvFieldOf<&S::uDimension>},
    {"vDimension", kYvExposedField, yvFieldOf<&S::vDimension>},
    {"controlPoint", kYvExposedField, yvFieldOf<&S::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&S::weight>},
    {"texCoord", kYvExposedField, yvFieldOf<&S::texCoord>},
    {"uOrder", kYvExposedField, yvFieldOf<&S::uOrder>},
    {"vOrder", kYvExposedField, yvFieldOf<&S::vOrder>},
    {"uKnot", kYvExposedField, yvFieldOf<&S::uKnot>},
    {"vKnot", kYvExposedField, yvFieldOf<&S::vKnot>},
    {"uTessellation", kYvExposedField, yvFieldOf<&S::uTessellation>},
    {"vTessellation", kYvExposedField, yvFieldOf<&S::vTessellation>},
    {"solid", kYvExposedField, yvFieldOf<&S::solid>},
    {"ccw", kYvExposedField, yvFieldOf<&S::ccw>},
};
using C = YvNurbsCurve;
const YvFieldDecl kCurveFields[] = {
    {"dimension", kYvExposedField, yvFieldOf<&C::dimension>},
    {"tessellation", kYvExposedField, yvFieldOf<&C::tessellation>},
    {"knot", kYvExposedField, yvFieldOf<&C::knot>},
    {"order", kYvExposedField, yvFieldOf<&C::order>},
    {"controlPoint", kYvExposedField, yvFieldOf<&C::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&C::weight>},
};
}  // namespace

YvClassFields YvNurbsSurface::fields(kSurfaceFields, &YvNodeShell::fields);
YvClassFields YvNurbsCurve::fields(kCurveFields, &YvNodeShell::fields);

YvNurbsSurface::YvNurbsSurface() {
    fields.attach(this);
    // Clears the flag that YvNodeShell's constructor set to true, so both NURBS shapes are
    // non-standard. ElevationGrid and Extrusion do not touch the flag, so they stay standard.
    setFlag(kStandardNode, false);
}
YvFieldData* YvNurbsSurface::getFieldData() { return fields.data(); }

YvNurbsCurve::YvNurbsCurve() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvNurbsCurve::getFieldData() { return fields.data(); }
