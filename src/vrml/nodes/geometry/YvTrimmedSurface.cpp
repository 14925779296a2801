/*
 * Registers the 2D trimming pieces NurbsCurve2D and Polyline2D, and TrimmedSurface, whose table
 * adds two method eventIns that edit trimmingContour. An incoming event is checked for type and
 * emptiness, its nodes are merged into or removed from trimmingContour, and then trimmingContour
 * sends its change.
 */
#include "vrml/nodes/geometry/YvTrimmedSurface.h"

RT_DEFINE_TYPE(YvNurbsCurve2D, YvNode);
RT_DEFINE_TYPE(YvPolyline2D, YvNode);
RT_DEFINE_TYPE(YvTrimmedSurface, YvNodeShell);

namespace {
using C = YvNurbsCurve2D;
const YvFieldDecl kCurve2DFields[] = {
    {"tessellation", kYvExposedField, yvFieldOf<&C::tessellation>},
    {"knot", kYvExposedField, yvFieldOf<&C::knot>},
    {"order", kYvExposedField, yvFieldOf<&C::order>},
    {"controlPoint", kYvExposedField, yvFieldOf<&C::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&C::weight>},
};
const YvFieldDecl kPolylineFields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvPolyline2D::point>},
};
using T = YvTrimmedSurface;
// The eventIn entries set no field member. Instead they give a handler, the expected field class
// and its type id, so an incoming YvMFNode event reaches the member function.
const YvFieldDecl kTrimmedSurfaceFields[] = {
    {"trimmingContour", kYvExposedField, yvFieldOf<&T::trimmingContour>},
    {"surface", kYvExposedField, yvFieldOf<&T::surface>},
    {.name = "addTrimmingContour",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&T::addTrimmingContour),
     .handlerType = &YvMFNode::classType,
     .handlerTypeId = kYvMFNode},
    {.name = "removeTrimmingContour",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&T::removeTrimmingContour),
     .handlerType = &YvMFNode::classType,
     .handlerTypeId = kYvMFNode},
};
}  // namespace

YvClassFields YvNurbsCurve2D::fields(kCurve2DFields);
YvClassFields YvPolyline2D::fields(kPolylineFields);
YvClassFields YvTrimmedSurface::fields(kTrimmedSurfaceFields, &YvNodeShell::fields);

// Unlike the other constructors here, these two leave the standard-node flag as it is.
YvNurbsCurve2D::YvNurbsCurve2D() { fields.attach(this); }
YvFieldData* YvNurbsCurve2D::getFieldData() { return fields.data(); }

YvPolyline2D::YvPolyline2D() { fields.attach(this); }
YvFieldData* YvPolyline2D::getFieldData() { return fields.data(); }

YvTrimmedSurface::YvTrimmedSurface() {
    trimmingContour.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvTrimmedSurface::getFieldData() { return fields.data(); }

int YvTrimmedSurface::addTrimmingContour(YvField* value) {
    // The result is 0, meaning the event is rejected, for a null value, a field that is not a
    // YvMFNode, or an empty list. Otherwise it is 1 once the list is applied.
    if (!value || !value->IsA(&YvMFNode::classType)) return 0;
    auto* list = static_cast<YvMFNode*>(value);
    if (list->getNum() == 0) return 0;
    trimmingContour.add(*list);
    // The default bit is cleared, so after any accepted addition the field no longer counts as
    // holding its default.
    trimmingContour.setDefault(false);
    trimmingContour.sendChanged();
    return 1;
}

int YvTrimmedSurface::removeTrimmingContour(YvField* value) {
    if (!value || !value->IsA(&YvMFNode::classType)) return 0;
    auto* list = static_cast<YvMFNode*>(value);
    if (list->getNum() == 0) return 0;
    // Unlike the add handler, removal leaves the default bit untouched, even if the list ends up
    // empty.
    trimmingContour.remove(*list);
    trimmingContour.sendChanged();
    return 1;
}
