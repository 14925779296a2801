#include "nodes/grouping/Yv2Transform.h"

#include "interaction/YRaySelectTraversal.h"
#include "vrml/YStackableAttribute.h"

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
bool isIdentityRotation(const YvSFRotation& r) { return r.x == 0 && r.y == 0 && r.z == 1 && r.angle == 0; }

// A rotation whose axis has no length turns nothing: the axis cannot be
// normalised, and taken as it is it would scale by cos(angle) instead.
bool hasAxis(const YvSFRotation& r) { return r.x != 0 || r.y != 0 || r.z != 0; }
Point3 axisOf(const YvSFRotation& r) { return Point3(r.x, r.y, r.z); }
Point3 pointOf(const YvSFVec3f& v) { return Point3(v.x, v.y, v.z); }
}  // namespace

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

// Row vectors: every factor is pre-multiplied, so a later factor acts on a
// point before the earlier ones. A point is moved by -center, turned by the
// inverse scale orientation, scaled, turned back, rotated, moved back by center
// and translated.
void Yv2Transform::computeMatrix(Matrix4& m) const {
    const Point3 move = pointOf(translation) + pointOf(center);
    if (move.x == 0 && move.y == 0 && move.z == 0) m.SetIdentity();
    else m.SetTranslation(move);
    if (!(rotation.isDefault() && rotation.angle == 0) && hasAxis(rotation))
        m.PreMultiply(RotationMatrix(axisOf(rotation), rotation.angle));
    if (!scale.isDefault()) {
        const Matrix4 s = ScaleMatrix(pointOf(scale));
        if (scaleOrientation.isDefault() || scaleOrientation.angle == 0 || !hasAxis(scaleOrientation)) {
            m.PreMultiply(s);
        } else {
            const Point3 axis = axisOf(scaleOrientation);
            m.PreMultiply(RotationMatrix(axis, scaleOrientation.angle));
            m.PreMultiply(s);
            m.PreMultiply(RotationMatrix(axis, -scaleOrientation.angle));
        }
    }
    if (!center.isDefault()) m.PreMultiply(TranslationMatrix(Point3(-center.x, -center.y, -center.z)));
}

const Matrix4& Yv2Transform::validMatrix() {
    if (!cachedMatrixValid) {
        computeMatrix(cachedMatrix);
        cachedMatrixValid = true;
    }
    return cachedMatrix;
}

bool Yv2Transform::getMatrix(Matrix4& m) {
    m = validMatrix();
    return true;
}

void Yv2Transform::setMatrix(const Matrix4& m) {
    float s[3], shear[3], r[4], t[3];
    DecomposeMatrix(m, s, shear, r, t);
    translation.setValue(t[0], t[1], t[2]);
    scale.setValue(s[0], s[1], s[2]);
    rotation.setValue(r[0], r[1], r[2], r[3]);
    if (!center.isDefault()) center.setValue(0, 0, 0);
    if (!scaleOrientation.isDefault()) scaleOrientation.setValue(0, 1, 0, 0);
}

// An identity Transform draws and picks as a plain group: no matrix element
// is pushed. Otherwise the level holds the new model matrix, and the given box
// is tested in the Transform's own coordinates.
int Yv2Transform::Do(YglRenderTraversal& t) {
    if (validMatrix().flags == Matrix4::kIdentity) return Yv2Group::Do(t);
    validateChildFlags(t);
    t.Push(this);
    t.PushTransform(cachedMatrix);
    if ((childFlags_ & kHasBoxSize) && isCulledByGivenBox(t)) {
        t.Pop(this);
        return -4;
    }
    if (childFlags_ & kHasDirectionalLight) reorderChildrenOnce();
    int result = traverseChildren(t);
    t.Pop(this);
    return result;
}

int Yv2Transform::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (validMatrix().flags == Matrix4::kIdentity) return Yv2Group::DoRaySelect(t);
    YPathScope frame(t, this);
    t.Push(this);
    t.PushTransform(cachedMatrix);
    validateChildFlags(t);
    int result = -1;
    if (!(childFlags_ & kHasBoxSize) || t.HitsBBoxFields(bboxCenter, bboxSize)) result = pickChildren(t);
    t.Pop(this);
    return result;
}

int Yv2Transform::Do(YPathTraversal& t) { return traversePathUnder(t, validMatrix()); }

int Yv2Transform::Do(YBBoxTraversal& t) { return collectBoxUnder(t, validMatrix()); }

int Yv2Transform::Do(YTraversal& t) { return traverseChildrenInLevel(t); }

Yv2MatrixTransform::Yv2MatrixTransform() { fields.attach(this); }
YvFieldData* Yv2MatrixTransform::getFieldData() { return fields.data(); }

bool Yv2MatrixTransform::getMatrix(Matrix4& m) {
    m = matrix.value.Classified();
    return true;
}

int Yv2MatrixTransform::OnChanged() { return 1; }

// The matrix read or set as numbers gets its flags from them when first used, so
// that culling and clipping follow what it really does.
// The matrix is pushed even when it is the identity, and the given box is
// tested whatever the flag byte says: a bboxSize of 0 0 0 culls like any box.
int Yv2MatrixTransform::Do(YglRenderTraversal& t) {
    t.Push(this);
    t.PushTransform(matrix.value.Classified());
    if (isCulledByGivenBox(t)) {
        t.Pop(this);
        return -4;
    }
    reorderChildrenOnce();
    int result = traverseChildren(t);
    t.Pop(this);
    return result;
}

int Yv2MatrixTransform::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    YPathScope frame(t, this);
    t.Push(this);
    t.PushTransform(matrix.value.Classified());
    int result = t.HitsBBoxFields(bboxCenter, bboxSize) ? pickChildren(t) : -1;
    t.Pop(this);
    return result;
}

int Yv2MatrixTransform::Do(YPathTraversal& t) { return traversePathUnder(t, matrix.value.Classified()); }

int Yv2MatrixTransform::Do(YBBoxTraversal& t) { return collectBoxUnder(t, matrix.value.Classified()); }

int Yv2MatrixTransform::Do(YTraversal& t) { return traverseChildrenInLevel(t); }
