/*
 * Registers Shape, Appearance and the four data nodes Color, Coordinate, Yv2Normal and
 * TextureCoordinate, each with its own field table. Every constructor attaches the class fields to
 * the new node and sets the standard-node flag. Each getFieldData returns the shared class table.
 * Among these, only Appearance overrides change handling: it raises its changed byte and then
 * defers to YvNode.
 */
#include "vrml/nodes/geometry/YvShape.h"

RT_DEFINE_TYPE(YvShape, YvNode);
RT_DEFINE_TYPE(YvAppearance, YvNode);
RT_DEFINE_TYPE(YvColor, YvNode);
RT_DEFINE_TYPE(YvCoordinate, YvNode);
RT_DEFINE_TYPE(Yv2Normal, YvNode);
RT_DEFINE_TYPE(YvTextureCoordinate, YvNode);

namespace {
const YvFieldDecl kShapeFields[] = {
    {"appearance", kYvExposedField, yvFieldOf<&YvShape::appearance>},
    {"geometry", kYvExposedField, yvFieldOf<&YvShape::geometry>},
};
const YvFieldDecl kAppearanceFields[] = {
    {"material", kYvExposedField, yvFieldOf<&YvAppearance::material>},
    {"texture", kYvExposedField, yvFieldOf<&YvAppearance::texture>},
    {"textureTransform", kYvExposedField, yvFieldOf<&YvAppearance::textureTransform>},
};
const YvFieldDecl kColorFields[] = {
    {"color", kYvExposedField, yvFieldOf<&YvColor::color>},
};
const YvFieldDecl kCoordinateFields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvCoordinate::point>},
};
const YvFieldDecl kNormalFields[] = {
    {"vector", kYvExposedField, yvFieldOf<&Yv2Normal::vector>},
};
const YvFieldDecl kTextureCoordinateFields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvTextureCoordinate::point>},
};
}  // namespace

// These tables are built from their own declarations alone, with no parent table passed in.
YvClassFields YvShape::fields(kShapeFields);
YvClassFields YvAppearance::fields(kAppearanceFields);
YvClassFields YvColor::fields(kColorFields);
YvClassFields YvCoordinate::fields(kCoordinateFields);
YvClassFields Yv2Normal::fields(kNormalFields);
YvClassFields YvTextureCoordinate::fields(kTextureCoordinateFields);

YvShape::YvShape() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvShape::getFieldData() { return fields.data(); }

YvAppearance::YvAppearance() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvAppearance::getFieldData() { return fields.data(); }

// The byte is set before YvNode's own change handling runs, so it is already raised by then. The
// return value is whatever YvNode gives.
int YvAppearance::OnChanged() {
    changed = 1;
    return YvNode::OnChanged();
}

YvColor::YvColor() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvColor::getFieldData() { return fields.data(); }

YvCoordinate::YvCoordinate() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvCoordinate::getFieldData() { return fields.data(); }

Yv2Normal::Yv2Normal() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2Normal::getFieldData() { return fields.data(); }

YvTextureCoordinate::YvTextureCoordinate() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvTextureCoordinate::getFieldData() { return fields.data(); }
