/*
 * Registers the runtime types of the VRML 1.0 transformation and texture-coordinate nodes and
 * gives each a static table that maps field names to member fields. Two of these tables, the
 * RotationXYZ axis and the texture-coordinate binding, also carry enum rows. Each constructor
 * attaches its class's table to the new instance and, except for YvTransformSeparator, marks the
 * node as standard. getFieldData returns the shared table. YvTransform and YvMatrixTransform also
 * put their matrices in a known, unclassified state before anything computes or reads them.
 */
#include "vrml/nodes/grouping/YvTransform.h"

RT_DEFINE_TYPE(YvTransform, YvNode);
RT_DEFINE_TYPE(YvMatrixTransform, YvNode);
RT_DEFINE_TYPE(YvRotation, YvNode);
RT_DEFINE_TYPE(YvRotationXYZ, YvNode);
RT_DEFINE_TYPE(YvScale, YvNode);
RT_DEFINE_TYPE(YvTranslation, YvNode);
RT_DEFINE_TYPE(YvTextureCoordinate2, YvNode);
RT_DEFINE_TYPE(YvTextureCoordinateBinding, YvNode);
RT_DEFINE_TYPE(YvTransformSeparator, YvGroup);

namespace {
const YvFieldDecl kTransformFields[] = {
    {"translation", kYvExposedField, yvFieldOf<&YvTransform::translation>},
    {"rotation", kYvExposedField, yvFieldOf<&YvTransform::rotation>},
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvTransform::scaleFactor>},
    {"scaleOrientation", kYvExposedField, yvFieldOf<&YvTransform::scaleOrientation>},
    {"center", kYvExposedField, yvFieldOf<&YvTransform::center>},
};
const YvFieldDecl kMatrixTransformFields[] = {
    {"matrix", kYvExposedField, yvFieldOf<&YvMatrixTransform::matrix>},
};
const YvFieldDecl kRotationFields[] = {
    {"rotation", kYvExposedField, yvFieldOf<&YvRotation::rotation>},
};
// The fourth entry, "Axis", names an enum set: the axis field accepts the X, Y and Z names that
// kRotationXYZEnums lists under that same set name.
const YvFieldDecl kRotationXYZFields[] = {
    {"axis", kYvExposedField, yvFieldOf<&YvRotationXYZ::axis>, "Axis"},
    {"angle", kYvExposedField, yvFieldOf<&YvRotationXYZ::angle>},
};
// Each row pairs a set name and a keyword with its stored value, so the keyword "Y" in the file
// becomes YvRotationXYZ::kY, which is 1.
const YvEnumDecl kRotationXYZEnums[] = {
    {"Axis", "X", YvRotationXYZ::kX},
    {"Axis", "Y", YvRotationXYZ::kY},
    {"Axis", "Z", YvRotationXYZ::kZ},
};
const YvFieldDecl kScaleFields[] = {
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvScale::scaleFactor>},
};
const YvFieldDecl kTranslationFields[] = {
    {"translation", kYvExposedField, yvFieldOf<&YvTranslation::translation>},
};
const YvFieldDecl kTextureCoordinate2Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvTextureCoordinate2::point>},
};
// The "Binding" set name ties this field to the rows of kBindingEnums that follow.
const YvFieldDecl kTextureCoordinateBindingFields[] = {
    {"value", kYvExposedField, yvFieldOf<&YvTextureCoordinateBinding::value>, "Binding"},
};
const YvEnumDecl kBindingEnums[] = {
    {"Binding", "DEFAULT", YvTextureCoordinateBinding::kDefault},
    {"Binding", "PER_VERTEX", YvTextureCoordinateBinding::kPerVertex},
    {"Binding", "PER_VERTEX_INDEXED", YvTextureCoordinateBinding::kPerVertexIndexed},
};
}  // namespace

YvClassFields YvTransform::fields(kTransformFields);
YvClassFields YvMatrixTransform::fields(kMatrixTransformFields);
YvClassFields YvRotation::fields(kRotationFields);
// Only the classes that have enum fields pass a second, enum table to their YvClassFields.
YvClassFields YvRotationXYZ::fields(kRotationXYZFields, kRotationXYZEnums);
YvClassFields YvScale::fields(kScaleFields);
YvClassFields YvTranslation::fields(kTranslationFields);
YvClassFields YvTextureCoordinate2::fields(kTextureCoordinate2Fields);
YvClassFields YvTextureCoordinateBinding::fields(kTextureCoordinateBindingFields, kBindingEnums);
// The transform separator declares no fields of its own: its table is built from YvGroup's, so it
// reads and writes exactly the fields a group has.
YvClassFields YvTransformSeparator::fields(&YvGroup::fields);

YvTransform::YvTransform() {
    fields.attach(this);
    // The cached matrix starts as identity but is flagged kUnknown, and cacheValid starts at 0, so
    // the cache is not taken as a computed result.
    cachedMatrix.SetIdentity();
    cachedMatrix.flags = Matrix4::kUnknown;
    setFlag(kStandardNode, true);
}
YvFieldData* YvTransform::getFieldData() { return fields.data(); }

YvMatrixTransform::YvMatrixTransform() {
    fields.attach(this);
    // The matrix field's own value is flagged kUnknown, so even the default identity is handled as
    // a general matrix rather than as a known special type.
    matrix.value.flags = Matrix4::kUnknown;
    setFlag(kStandardNode, true);
}
YvFieldData* YvMatrixTransform::getFieldData() { return fields.data(); }

YvRotation::YvRotation() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvRotation::getFieldData() { return fields.data(); }

YvRotationXYZ::YvRotationXYZ() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvRotationXYZ::getFieldData() { return fields.data(); }

YvScale::YvScale() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvScale::getFieldData() { return fields.data(); }

YvTranslation::YvTranslation() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvTranslation::getFieldData() { return fields.data(); }

YvTextureCoordinate2::YvTextureCoordinate2() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvTextureCoordinate2::getFieldData() { return fields.data(); }

YvTextureCoordinateBinding::YvTextureCoordinateBinding() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvTextureCoordinateBinding::getFieldData() { return fields.data(); }

// No kStandardNode flag is set here, unlike the other nodes in this file.
YvTransformSeparator::YvTransformSeparator() { fields.attach(this); }
YvFieldData* YvTransformSeparator::getFieldData() { return fields.data(); }
