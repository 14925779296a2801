/*
 * Registers ShapeHints' four exposed fields and the words of their enum values in one table that
 * every instance shares, so a word such as CLOCKWISE maps to the number the node tests. Traversal
 * hands the node to the shape-hints element, and IsSolid combines two of the fields.
 */
#include "nodes/grouping/YvShapeHints.h"

#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_TYPE(YvShapeHints, YvNode);

namespace {
const YvFieldDecl kShapeHintsFields[] = {
    {"vertexOrdering", kYvExposedField, yvFieldOf<&YvShapeHints::vertexOrdering>, "VertexOrdering"},
    {"shapeType", kYvExposedField, yvFieldOf<&YvShapeHints::shapeType>, "ShapeType"},
    {"faceType", kYvExposedField, yvFieldOf<&YvShapeHints::faceType>, "FaceType"},
    {"creaseAngle", kYvExposedField, yvFieldOf<&YvShapeHints::creaseAngle>},
};
// The first column must match the enum name given in the field table's fourth column, so each
// field accepts only the words listed under its own name.
const YvEnumDecl kShapeHintsEnums[] = {
    {"VertexOrdering", "UNKNOWN_ORDERING", YvShapeHints::kUnknownOrdering},
    {"VertexOrdering", "CLOCKWISE", YvShapeHints::kClockwise},
    {"VertexOrdering", "COUNTERCLOCKWISE", YvShapeHints::kCounterClockwise},
    {"ShapeType", "UNKNOWN_SHAPE_TYPE", YvShapeHints::kUnknownShapeType},
    {"ShapeType", "SOLID", YvShapeHints::kSolid},
    {"FaceType", "UNKNOWN_FACE_TYPE", YvShapeHints::kUnknownFaceType},
    {"FaceType", "CONVEX", YvShapeHints::kConvex},
};
}  // namespace

YvClassFields YvShapeHints::fields(kShapeHintsFields, kShapeHintsEnums);

YvShapeHints::YvShapeHints() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvShapeHints::getFieldData() { return fields.data(); }

// The element call's result is passed back unchanged.
int YvShapeHints::Do(YTraversal& t) { return YvSetElement(t, YvShapeHintsElement::Kind(), this); }

bool YvShapeHints::IsSolid() const {
    // SOLID alone is not enough: with UNKNOWN_ORDERING the front side can't be told, so shapeType
    // SOLID with the default ordering gives false.
    return vertexOrdering.getValue() != kUnknownOrdering && shapeType.getValue() == kSolid;
}
