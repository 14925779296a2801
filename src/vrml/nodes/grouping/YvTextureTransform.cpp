/*
 * Registers the runtime types of the four texture-transform nodes and builds, for each, a static
 * table that maps field names to member fields. Every constructor attaches its class's table to
 * the new instance, and getFieldData hands back that shared table, so a parser or browser reaches
 * a node's fields by name through it. The two texture-transform constructors also mark the node as
 * standard and, for the VRML 2.0 node, start the matrix cache in a known state.
 */
#include "vrml/nodes/grouping/YvTextureTransform.h"

RT_DEFINE_TYPE(YvTexture2Transform, YvNode);
RT_DEFINE_TYPE(Yv2TextureTransform, YvNode);
RT_DEFINE_TYPE(YvTextureRotor, YvRotation);
RT_DEFINE_TYPE(YvTextureShuttle, YvTranslation);

namespace {
const YvFieldDecl kTexture2TransformFields[] = {
    {"translation", kYvExposedField, yvFieldOf<&YvTexture2Transform::translation>},
    {"rotation", kYvExposedField, yvFieldOf<&YvTexture2Transform::rotation>},
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvTexture2Transform::scaleFactor>},
    {"center", kYvExposedField, yvFieldOf<&YvTexture2Transform::center>},
};
const YvFieldDecl kTextureTransformFields[] = {
    {"center", kYvExposedField, yvFieldOf<&Yv2TextureTransform::center>},
    {"rotation", kYvExposedField, yvFieldOf<&Yv2TextureTransform::rotation>},
    {"scale", kYvExposedField, yvFieldOf<&Yv2TextureTransform::scale>},
    {"translation", kYvExposedField, yvFieldOf<&Yv2TextureTransform::translation>},
};
// The rotor's table names the rotation member of its YvRotation base as well as its own fields,
// and the shuttle's table does the same with YvTranslation's translation. Each table here stands
// alone and does not chain to the base class table.
const YvFieldDecl kTextureRotorFields[] = {
    {"rotation", kYvExposedField, yvFieldOf<&YvRotation::rotation>},
    {"speed", kYvExposedField, yvFieldOf<&YvTextureRotor::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvTextureRotor::on>},
    {"offset", kYvExposedField, yvFieldOf<&YvTextureRotor::offset>},
};
const YvFieldDecl kTextureShuttleFields[] = {
    {"translation", kYvExposedField, yvFieldOf<&YvTranslation::translation>},
    {"translation0", kYvExposedField, yvFieldOf<&YvTextureShuttle::translation0>},
    {"translation1", kYvExposedField, yvFieldOf<&YvTextureShuttle::translation1>},
    {"speed", kYvExposedField, yvFieldOf<&YvTextureShuttle::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvTextureShuttle::on>},
};
}  // namespace

// Each YvClassFields is built once from its declaration array, and every instance of the class
// shares it.
YvClassFields YvTexture2Transform::fields(kTexture2TransformFields);
YvClassFields Yv2TextureTransform::fields(kTextureTransformFields);
YvClassFields YvTextureRotor::fields(kTextureRotorFields);
YvClassFields YvTextureShuttle::fields(kTextureShuttleFields);

YvTexture2Transform::YvTexture2Transform() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvTexture2Transform::getFieldData() { return fields.data(); }

Yv2TextureTransform::Yv2TextureTransform() {
    fields.attach(this);
    setFlag(kStandardNode, true);
    // The cache starts as an identity matrix flagged kUnknown, so nothing treats it as a special
    // matrix type; cachedMatrixValid stays false until a matrix is computed.
    cachedMatrix.SetIdentity();
    cachedMatrix.flags = Matrix4::kUnknown;
}
YvFieldData* Yv2TextureTransform::getFieldData() { return fields.data(); }

// Unlike the two texture-transform nodes, the rotor and the shuttle constructors leave
// kStandardNode unset.
YvTextureRotor::YvTextureRotor() {
    rotation.angle = kYvFullTurn;  // still the default
    fields.attach(this);
}
YvFieldData* YvTextureRotor::getFieldData() { return fields.data(); }

YvTextureShuttle::YvTextureShuttle() { fields.attach(this); }
YvFieldData* YvTextureShuttle::getFieldData() { return fields.data(); }
