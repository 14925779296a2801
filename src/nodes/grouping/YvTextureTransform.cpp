/*
 * Implements the texture-transform family: the VRML 1.0 Texture2Transform, the VRML 2.0
 * TextureTransform and the animated TextureRotor and TextureShuttle. Each builds a matrix and
 * multiplies it into the texture-matrix element through YvTextureTransformInPlace. In render walks
 * the product also gets a texture-matrix id from the RenderState that is renewed only when the
 * matrix changes, so an unchanged matrix keeps its id across frames. The static nodes learn of
 * changes through OnChanged, which raises a flag that the next render walk consumes; the animated
 * ones compare each new matrix with the last one.
 */
#include "nodes/grouping/YvTextureTransform.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "render/RenderState.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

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
    // The cache starts as identity, with its kind marked unknown rather than identity.
    cachedMatrix.SetIdentity();
    cachedMatrix.flags = Matrix4::kUnknown;
}
YvFieldData* Yv2TextureTransform::getFieldData() { return fields.data(); }

YvTextureRotor::YvTextureRotor() {
    rotation.angle = kYvFullTurn;  // still the default
    fields.attach(this);
}
YvFieldData* YvTextureRotor::getFieldData() { return fields.data(); }

YvTextureShuttle::YvTextureShuttle() { fields.attach(this); }
YvFieldData* YvTextureShuttle::getFieldData() { return fields.data(); }

namespace {
Matrix4 Translation2(float s, float t) { return TranslationMatrix(Point3(s, t, 0)); }
Matrix4 Scale2(const YvSFVec2f& v) { return ScaleMatrix(Point3(v.x, v.y, 1)); }
Matrix4 RotationZ(float angle) {
    Matrix4 r;
    r.SetRotationZ(angle);
    return r;
}

YTextureMatrixStack* TextureMatrixElement(YTraversal& t) {
    return static_cast<YTextureMatrixStack*>(t.GetElement(YTextureMatrixStack::Kind()));
}

// The time of a running time element, or nothing: animated nodes act only
// while the element is enabled and its time lies within its window.
bool RunningTime(YTraversal& t, double& time) {
    auto* clock = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
    if (!clock || !clock->IsActive()) return false;
    time = clock->time;
    return true;
}

// Multiplies an animated node's matrix into the element; in a render
// traversal the product gets the node's id for it.
int MultiplyAnimated(YTraversal& t, const Matrix4& m, YvAnimatedTextureMatrixId& matrixId) {
    YTextureMatrixStack* e = TextureMatrixElement(t);
    // Without the element nothing is multiplied and 0 is returned.
    if (!e) return 0;
    // Only render walks pass an id; any other walk multiplies without one.
    if (RenderState* rs = RenderStateOf(t))
        return YvTextureTransformInPlace(t, m, matrixId.idFor(*rs, m, e->id));
    return YvTextureTransformInPlace(t, m);
}
}  // namespace

int32_t YvAnimatedTextureMatrixId::idFor(RenderState& rs, const Matrix4& m, int32_t base) {
    // A new id is drawn when none exists yet, when the element's id underneath changed, or when
    // the matrix differs bit for bit; a rotor at speed 0 keeps one id across frames, while a
    // running rotor draws a new one each frame.
    if (id_ == 0 || base != base_ || std::memcmp(m.m, last_.m, sizeof m.m) != 0) {
        id_ = rs.NewTextureMatrixId();
        base_ = base;
        last_ = m;
    }
    return id_;
}

// ---------------------------------------------------------------- Texture2Transform

int YvTexture2Transform::OnChanged() {
    // The flag is consumed by the next render Do, which then draws a new id.
    changed = true;
    touchBrowser();
    return YvNode::OnChanged();
}

void YvTexture2Transform::computeMatrix(Matrix4& m) const {
    // The product is T(-center) · S · R · T(center + translation); S is left out while scaleFactor
    // is flagged default.
    m = Translation2(-center.x, -center.y);
    if (!scaleFactor.isDefault()) m.PostMultiply(Scale2(scaleFactor));
    m.PostMultiply(RotationZ(rotation.getValue()));
    m.PostMultiply(Translation2(center.x + translation.x, center.y + translation.y));
}

int YvTexture2Transform::Do(YglRenderTraversal& t) {
    if (!TextureMatrixElement(t)) return 0;
    RenderState* rs = RenderStateOf(t);
    // A first render (id 0) or a change since the last one draws a new id; without a RenderState
    // the old id is passed.
    if (rs && (changed || textureMatrixId == 0)) {
        textureMatrixId = rs->NewTextureMatrixId();
        changed = false;
    }
    Matrix4 m;
    // The matrix is recomputed on every walk; only the id is kept between walks.
    computeMatrix(m);
    return YvTextureTransformInPlace(t, m, textureMatrixId);
}

int YvTexture2Transform::Do(YTraversal& t) {
    Matrix4 m;
    computeMatrix(m);
    return YvTextureTransformInPlace(t, m);
}

// ---------------------------------------------------------------- TextureTransform

int Yv2TextureTransform::OnChanged() {
    changed = true;
    // Any field change drops both the id and the cached matrix.
    cachedMatrixValid = false;
    touchBrowser();
    return YvNode::OnChanged();
}

// Fields equal to their identity values are flagged default; computeMatrix skips the scale only
// when it is flagged, so a scale of (1,1) drops out of the product only after this runs. The
// argument is not used.
int Yv2TextureTransform::markDefaultFields(int) {
    if (center.x == 0 && center.y == 0) center.setDefault(true);
    if (rotation.getValue() == 0) rotation.setDefault(true);
    if (scale.x == 1 && scale.y == 1) scale.setDefault(true);
    if (translation.x == 0 && translation.y == 0) translation.setDefault(true);
    return 0;
}

void Yv2TextureTransform::computeMatrix(Matrix4& m) const {
    // The product is T(center + translation) · R · S · T(-center), the reverse of
    // Texture2Transform's order; a rotation of 0 is skipped.
    m = Translation2(center.x + translation.x, center.y + translation.y);
    if (rotation.getValue() != 0) m.PostMultiply(RotationZ(rotation.getValue()));
    if (!scale.isDefault()) m.PostMultiply(Scale2(scale));
    m.PostMultiply(Translation2(-center.x, -center.y));
}

int Yv2TextureTransform::apply(YglRenderTraversal& t) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return 0;
    if (changed) {
        // A change drops the id so that the next step draws a fresh one; id 0 means none has been
        // drawn yet.
        textureMatrixId = 0;
        changed = false;
    }
    if (textureMatrixId == 0) textureMatrixId = rs->NewTextureMatrixId();
    if (!cachedMatrixValid) {
        computeMatrix(cachedMatrix);
        cachedMatrixValid = true;
    }
    // The cached matrix and its id go to the render state directly rather than through the
    // texture-matrix element.
    rs->SetTextureMatrix(&cachedMatrix, textureMatrixId);
    return 1;
}

int Yv2TextureTransform::Do(YTraversal& t) {
    // Non-render walks share the cache with apply, so either one may compute it first.
    if (!cachedMatrixValid) {
        computeMatrix(cachedMatrix);
        cachedMatrixValid = true;
    }
    return YvTextureTransformInPlace(t, cachedMatrix);
}

// ---------------------------------------------------------------- TextureRotor

int YvTextureRotor::Do(YTraversal& t) {
    double time = 0;
    if (!TextureMatrixElement(t) || !on.getValue() || !RunningTime(t, time)) return 0;
    // The angle is reduced modulo a full turn in double before it is narrowed to float; time
    // 10.25, speed 1 and a full-turn angle give 20.5π, which reduces to 0.5π.
    const double turn = 2 * std::numbers::pi;
    const double angle =
        std::fmod(time * double(speed.getValue()) * double(rotation.angle) + double(offset.getValue()), turn);
    Matrix4 m = RotationMatrix(Point3(rotation.x, rotation.y, rotation.z), float(angle));
    return MultiplyAnimated(t, m, matrixId);
}

// ---------------------------------------------------------------- TextureShuttle

void YvTextureShuttle::computeMatrix(Matrix4& m, double time) {
    // f is the phase within one unit: time 2.25 at speed 1 gives 0.25, so translation = 0.75 ·
    // translation0 + 0.25 · translation1; a negative time x speed gives a negative f, which lies
    // beyond translation0.
    const float f = float(std::fmod(time * double(speed.getValue()), 1.0));
    const YvSFVec3f& a = translation0;
    const YvSFVec3f& b = translation1;
    // The field itself holds the interpolated position, so after the walk it holds the last
    // computed value.
    translation.setValue((1 - f) * a.x + f * b.x, (1 - f) * a.y + f * b.y, (1 - f) * a.z + f * b.z);
    m = TranslationMatrix(Point3(translation.x, translation.y, translation.z));
}

int YvTextureShuttle::Do(YTraversal& t) {
    double time = 0;
    // This returns 0 without the element, while off, or without a running time; translation then
    // keeps its last value.
    if (!TextureMatrixElement(t) || !on.getValue() || !RunningTime(t, time)) return 0;
    Matrix4 m;
    computeMatrix(m, time);
    return MultiplyAnimated(t, m, matrixId);
}
