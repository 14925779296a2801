/*
 * Registers Transform and MatrixTransform on Yv2Group. Transform caches a matrix that starts as
 * identity flagged kUnknown and is marked invalid by any field change. It can also set the default
 * bit on fields that hold their default values. MatrixTransform reports its matrix field directly
 * through getMatrix.
 */
#include "vrml/nodes/grouping/Yv2Transform.h"

RT_DEFINE_TYPE(Yv2Transform, Yv2Group);
RT_DEFINE_TYPE(Yv2MatrixTransform, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kTransformFields[] = {
    kBboxSize,
    kBboxCenter,
    {"translation", kYvExposedField, yvFieldOf<&Yv2Transform::translation>},
    {"rotation", kYvExposedField, yvFieldOf<&Yv2Transform::rotation>},
    {"scale", kYvExposedField, yvFieldOf<&Yv2Transform::scale>},
    {"scaleOrientation", kYvExposedField, yvFieldOf<&Yv2Transform::scaleOrientation>},
    {"center", kYvExposedField, yvFieldOf<&Yv2Transform::center>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kMatrixTransformFields[] = {
    kBboxSize,
    kBboxCenter,
    {"matrix", kYvExposedField, yvFieldOf<&Yv2MatrixTransform::matrix>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
}  // namespace

YvClassFields Yv2Transform::fields(kTransformFields);
YvClassFields Yv2MatrixTransform::fields(kMatrixTransformFields);

Yv2Transform::Yv2Transform() {
    fields.attach(this);
    cachedMatrix.SetIdentity();
    cachedMatrix.flags = Matrix4::kUnknown;
}
YvFieldData* Yv2Transform::getFieldData() { return fields.data(); }

namespace {
// A rotation counts as identity only in the exact form axis (0, 0, 1) with angle 0. For example,
// axis (1, 0, 0) with angle 0 is not recognised.
bool isIdentityRotation(const YvSFRotation& r) { return r.x == 0 && r.y == 0 && r.z == 1 && r.angle == 0; }
}  // namespace

// The mode argument is not read.
int Yv2Transform::markDefaultFields(int) {
    if (translation.x == 0 && translation.y == 0 && translation.z == 0) translation.setDefault(true);
    if (scale.x == 1 && scale.y == 1 && scale.z == 1) scale.setDefault(true);
    if (center.x == 0 && center.y == 0 && center.z == 0) center.setDefault(true);
    if (isIdentityRotation(rotation)) rotation.setDefault(true);
    if (isIdentityRotation(scaleOrientation)) scaleOrientation.setDefault(true);
    return 0;
}

int Yv2Transform::OnChanged() {
    cachedMatrixValid = false;
    return 1;
}

Yv2MatrixTransform::Yv2MatrixTransform() { fields.attach(this); }
YvFieldData* Yv2MatrixTransform::getFieldData() { return fields.data(); }

bool Yv2MatrixTransform::getMatrix(Matrix4& m) {
    // Copies out whatever the field holds and always returns true.
    m = matrix.value;
    return true;
}
