/*
 * Defines the VRML 1.0 transformation nodes, the two texture-coordinate nodes and the transform
 * separator: their type registrations, field tables, constructors and traversal actions. Each
 * transformation node builds a Matrix4 from its fields and hands it to YvTransformInPlace in Do;
 * getMatrix returns the same matrix. YvTransform alone caches its matrix: OnChanged clears
 * cacheValid, and validMatrix recomputes on the next Do or getMatrix. The texture-coordinate nodes
 * install themselves in their elements. The separator wraps its children in a copy of the
 * model-matrix element and restores the saved matrix afterwards.
 */
#include "nodes/grouping/YvTransform.h"

#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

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
const YvFieldDecl kRotationXYZFields[] = {
    {"axis", kYvExposedField, yvFieldOf<&YvRotationXYZ::axis>, "Axis"},
    {"angle", kYvExposedField, yvFieldOf<&YvRotationXYZ::angle>},
};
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
const YvFieldDecl kTextureCoordinateBindingFields[] = {
    {"value", kYvExposedField, yvFieldOf<&YvTextureCoordinateBinding::value>, "Binding"},
};
// The numbers are the Binding enum of the class, so the value field holds one of 0, 1 or 2.
const YvEnumDecl kBindingEnums[] = {
    {"Binding", "DEFAULT", YvTextureCoordinateBinding::kDefault},
    {"Binding", "PER_VERTEX", YvTextureCoordinateBinding::kPerVertex},
    {"Binding", "PER_VERTEX_INDEXED", YvTextureCoordinateBinding::kPerVertexIndexed},
};
}  // namespace

YvClassFields YvTransform::fields(kTransformFields);
YvClassFields YvMatrixTransform::fields(kMatrixTransformFields);
YvClassFields YvRotation::fields(kRotationFields);
YvClassFields YvRotationXYZ::fields(kRotationXYZFields, kRotationXYZEnums);
YvClassFields YvScale::fields(kScaleFields);
YvClassFields YvTranslation::fields(kTranslationFields);
YvClassFields YvTextureCoordinate2::fields(kTextureCoordinate2Fields);
YvClassFields YvTextureCoordinateBinding::fields(kTextureCoordinateBindingFields, kBindingEnums);
// The separator has no fields of its own: it shares YvGroup's table.
YvClassFields YvTransformSeparator::fields(&YvGroup::fields);

YvTransform::YvTransform() {
    fields.attach(this);
    // The identity with unknown flags only fills the member; cacheValid starts at 0, so the first
    // Do or getMatrix computes the real matrix.
    cachedMatrix.SetIdentity();
    cachedMatrix.flags = Matrix4::kUnknown;
    setFlag(kStandardNode, true);
}
YvFieldData* YvTransform::getFieldData() { return fields.data(); }

YvMatrixTransform::YvMatrixTransform() {
    fields.attach(this);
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

YvTransformSeparator::YvTransformSeparator() { fields.attach(this); }
YvFieldData* YvTransformSeparator::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- matrices

namespace {
Point3 PointOf(const YvSFVec3f& v) { return Point3(v.x, v.y, v.z); }
// A rotation without an axis or angle is the identity.
Matrix4 RotationOf(const YvSFRotation& r, float sign = 1.0f) {
    if (r.angle == 0 || (r.x == 0 && r.y == 0 && r.z == 0)) {
        Matrix4 m;
        m.SetIdentity();
        return m;
    }
    // A sign of -1 negates the angle, giving the inverse rotation that computeMatrix uses to undo
    // scaleOrientation.
    return RotationMatrix(Point3(r.x, r.y, r.z), sign * r.angle);
}
}  // namespace

int YvTransform::OnChanged() {
    cacheValid = 0;
    return 1;
}

// Each PreMultiply puts its factor on the left, so the factors are listed here from last-acting to
// first-acting. Worked case: center (1,0,0), translation 0, rotation 90° about z: the point
// (1,0,0) goes to (0,0,0) by T(-c), stays there under R, and returns to (1,0,0) by T(t + c), so
// the center is fixed.
void YvTransform::computeMatrix(Matrix4& m) const {
    const Point3 c = PointOf(center);
    m = TranslationMatrix(PointOf(translation) + c);
    m.PreMultiply(RotationOf(rotation));
    if (!scaleFactor.isDefault()) {
        m.PreMultiply(RotationOf(scaleOrientation));
        m.PreMultiply(ScaleMatrix(PointOf(scaleFactor)));
        m.PreMultiply(RotationOf(scaleOrientation, -1.0f));
    }
    m.PreMultiply(TranslationMatrix(Point3(-c.x, -c.y, -c.z)));
}

// The returned reference is the member itself; a later recompute overwrites it in place.
const Matrix4& YvTransform::validMatrix() {
    if (!cacheValid) {
        computeMatrix(cachedMatrix);
        cacheValid = 1;
    }
    return cachedMatrix;
}

int YvTransform::Do(YTraversal& t) { return YvTransformInPlace(t, validMatrix()); }
bool YvTransform::getMatrix(Matrix4& m) {
    m = validMatrix();
    return true;
}

// The flags of a matrix read or set as numbers come from the numbers on first use.
int YvMatrixTransform::Do(YTraversal& t) { return YvTransformInPlace(t, matrix.value.Classified()); }
bool YvMatrixTransform::getMatrix(Matrix4& m) {
    m = matrix.value.Classified();
    return true;
}

// Unlike YvTransform, this matrix is rebuilt on every traversal.
int YvRotation::Do(YTraversal& t) { return YvTransformInPlace(t, RotationOf(rotation)); }
bool YvRotation::getMatrix(Matrix4& m) {
    m = RotationOf(rotation);
    return true;
}

void YvRotationXYZ::computeMatrix(Matrix4& m) const {
    switch (axis.getValue()) {
        case kX: m.SetRotationX(angle.getValue()); break;
        case kY: m.SetRotationY(angle.getValue()); break;
        default: m.SetRotationZ(angle.getValue()); break;
    }
}
int YvRotationXYZ::Do(YTraversal& t) {
    Matrix4 m;
    computeMatrix(m);
    return YvTransformInPlace(t, m);
}
bool YvRotationXYZ::getMatrix(Matrix4& m) {
    computeMatrix(m);
    return true;
}

int YvScale::Do(YTraversal& t) { return YvTransformInPlace(t, ScaleMatrix(PointOf(scaleFactor))); }
bool YvScale::getMatrix(Matrix4& m) {
    m = ScaleMatrix(PointOf(scaleFactor));
    return true;
}

int YvTranslation::Do(YTraversal& t) { return YvTransformInPlace(t, TranslationMatrix(PointOf(translation))); }
bool YvTranslation::getMatrix(Matrix4& m) {
    m = TranslationMatrix(PointOf(translation));
    return true;
}

int YvTextureCoordinate2::Do(YTraversal& t) { return YvSetElement(t, YvTextureCoordinate2Element::Kind(), this); }
int YvTextureCoordinateBinding::Do(YTraversal& t) {
    return YvSetElement(t, YvTextureCoordinateBindingElement::Kind(), this);
}

// The children change a copy of the model-matrix element installed at this
// level; afterwards the copy takes the saved matrix back.
int YvTransformSeparator::Do(YTraversal& t) {
    // Without a model-matrix element the children run with nothing to restore.
    const int kind = YMatrixStack::Kind();
    auto* current = static_cast<YMatrixStack*>(t.GetElement(kind));
    if (!current) return traverseChildren(t);
    // The matrix is copied by value before the children run, because they change the element.
    const Matrix4 saved = current->matrix;
    // The children work on a fresh instance that starts from the saved matrix; it replaces the
    // current element at this level.
    auto* copy = static_cast<YMatrixStack*>(current->NewInstance());
    copy->matrix = saved;
    t.ReplaceElement(kind, copy);
    const int result = traverseChildren(t);
    // The element is looked up again because a child may have replaced it during traversal.
    auto* now = static_cast<YMatrixStack*>(t.GetElement(kind));
    if (now) {
        // Invalidating and then applying makes the restored matrix take effect for the siblings
        // that follow.
        now->matrix = saved;
        now->Invalidate();
        now->Apply(t);
    }
    return result;
}
