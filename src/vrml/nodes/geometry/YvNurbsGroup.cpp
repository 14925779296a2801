/*
 * Registers the field tables of the four non-geometry NURBS nodes and gives NurbsGroup its render
 * behaviour. The group tables splice the shared Yv2Group entries from yv2GroupDecl around their
 * own fields, and no set names a parent. During a render traversal, NurbsGroup::Do multiplies the
 * traversal's NURBS tessellation scale for its subtree. It measures what the subtree drew through
 * the traversal's counters, then puts the scale back.
 */
#include "vrml/nodes/geometry/YvNurbsGroup.h"

#include "render/YYvglRenderTraversal.h"
#include "vrml/nodes/geometry/YvNurbsDraw.h"

RT_DEFINE_TYPE(YvNurbsGroup, Yv2Group);
RT_DEFINE_TYPE(YvContour2D, Yv2Group);
RT_DEFINE_TYPE(YvCoordinateDeformer, Yv2Group);
RT_DEFINE_TYPE(YvNurbsPositionInterpolator, YvInterpolator);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kNurbsGroupFields[] = {
    kBboxSize,
    kBboxCenter,
    {"tessellationScale", kYvExposedField, yvFieldOf<&YvNurbsGroup::tessellationScale>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kContour2DFields[] = {
    kBboxSize, kBboxCenter, {"fill", kYvExposedField, yvFieldOf<&YvContour2D::fill>}, kChildren, kAddChildren, kRemoveChildren,
};
using D = YvCoordinateDeformer;
const YvFieldDecl kCoordinateDeformerFields[] = {
    kBboxSize,
    kBboxCenter,
    {"uDimension", kYvExposedField, yvFieldOf<&D::uDimension>},
    {"vDimension", kYvExposedField, yvFieldOf<&D::vDimension>},
    {"wDimension", kYvExposedField, yvFieldOf<&D::wDimension>},
    {"uKnot", kYvExposedField, yvFieldOf<&D::uKnot>},
    {"vKnot", kYvExposedField, yvFieldOf<&D::vKnot>},
    {"wKnot", kYvExposedField, yvFieldOf<&D::wKnot>},
    {"uOrder", kYvExposedField, yvFieldOf<&D::uOrder>},
    {"vOrder", kYvExposedField, yvFieldOf<&D::vOrder>},
    {"wOrder", kYvExposedField, yvFieldOf<&D::wOrder>},
    {"controlPoint", kYvExposedField, yvFieldOf<&D::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&D::weight>},
    {"inputCoord", kYvExposedField, yvFieldOf<&D::inputCoord>},
    {"inputTransform", kYvExposedField, yvFieldOf<&D::inputTransform>},
    {"outputCoord", kYvExposedField, yvFieldOf<&D::outputCoord>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
using P = YvNurbsPositionInterpolator;
const YvFieldDecl kNurbsPositionInterpolatorFields[] = {
    {"dimension", kYvExposedField, yvFieldOf<&P::dimension>},
    {"knot", kYvExposedField, yvFieldOf<&P::knot>},
    {"order", kYvExposedField, yvFieldOf<&P::order>},
    {"fractionAbsolute", kYvExposedField, yvFieldOf<&P::fractionAbsolute>},
    {"keyWeight", kYvExposedField, yvFieldOf<&P::keyWeight>},
    {"keyValue", kYvExposedField, yvFieldOf<&P::keyValue>},
    {"fraction", kYvEventIn, yvFieldOf<&YvInterpolator::fraction>},
    {"value", kYvEventOut, yvFieldOf<&P::value>},
};
}  // namespace

YvClassFields YvNurbsGroup::fields(kNurbsGroupFields);
YvClassFields YvContour2D::fields(kContour2DFields);
YvClassFields YvCoordinateDeformer::fields(kCoordinateDeformerFields);
YvClassFields YvNurbsPositionInterpolator::fields(kNurbsPositionInterpolatorFields);

YvNurbsGroup::YvNurbsGroup() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvNurbsGroup::getFieldData() { return fields.data(); }

int YvNurbsGroup::Do(YglRenderTraversal& t) {
    YYvglRenderTraversal* m = nurbsdraw::Members(t);
    // Any traversal that is not a YYvglRenderTraversal draws the children with no scaling or
    // counting.
    if (!m) return Yv2Group::Do(t);
    // The counters and the scale are read before the children run. The draw counts are taken as
    // differences from these copies, and the scale is restored from them.
    const int32_t shapes = m->nurbsShapesDrawn, triangles = m->nurbsTrianglesDrawn;
    const float scale = m->nurbsTessellationScale;
    // A value of 0 or below leaves the inherited scale unchanged. Example: an outer scale of 2 and
    // a field of 0.5 give the children 1, and nested groups multiply again.
    if (tessellationScale.getValue() > 0.0f) {
        m->nurbsGroupScale = tessellationScale.getValue();
        m->nurbsTessellationScale = scale * tessellationScale.getValue();
    }
    const int result = Yv2Group::Do(t);
    // The counters only grow during the traversal, so the difference is what this subtree drew,
    // nested groups included.
    shapesDrawn = m->nurbsShapesDrawn - shapes;
    trianglesDrawn = m->nurbsTrianglesDrawn - triangles;
    // Restoring the scale makes later siblings tessellate at the parent's scale. nurbsGroupScale
    // keeps the last positive field value.
    m->nurbsTessellationScale = scale;
    return result;
}

YvContour2D::YvContour2D() { fields.attach(this); }
YvFieldData* YvContour2D::getFieldData() { return fields.data(); }

YvCoordinateDeformer::YvCoordinateDeformer() { fields.attach(this); }
YvFieldData* YvCoordinateDeformer::getFieldData() { return fields.data(); }

YvNurbsPositionInterpolator::YvNurbsPositionInterpolator() { fields.attach(this); }
YvFieldData* YvNurbsPositionInterpolator::getFieldData() { return fields.data(); }
