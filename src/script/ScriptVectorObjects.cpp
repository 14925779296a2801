/*
 * Gives scripts the single-value VRML fields: 2D and 3D vectors, colours, rotations, images and
 * matrices. The scriptNew helpers allocate a fresh field, fill it and wrap it with
 * ScriptFieldObject::create, and method results are stored into out with setObject. Component
 * objects turn member names into indices and route every member read and write through getElement
 * and setElement, which edit the field's floats in place. Method calls dispatch on the name,
 * either by atom or by its text, and any failure warns and gives scriptZero. Constructors first
 * set out to the object itself and then fill its field from the arguments.
 */
#include "script/ScriptVectorObjects.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/Quaternion.h"
#include "base/Reporter.h"
#include "base/Noise.h"
#include "script/ScriptProgram.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFImage.h"
#include "vrml/YvSFields.h"

namespace {

const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

// The fallback that every callMethod here uses for a name it does not know: it reports a warning
// and makes the result 0.
void notSupported(ScriptValue& out, YvAtom name) {
    ReportWarning(theReporter, "member function not supported %s", name.getString());
    out.setZero();
}

// Evaluates argument i; false when there is none.
bool evalArg(ScriptArray& args, int32_t i, ScriptCall* context, ScriptValue& value) {
    // An index out of range returns false before anything is evaluated. A null entry inside the
    // range still counts as present and returns true with value untouched.
    if (i < 0 || i >= args.getCount()) return false;
    if (auto* argument = static_cast<ScriptObject*>(args.peek(i))) argument->eval(value, context);
    return true;
}

// Rotation arrays in this file always have the layout {x, y, z, angle}: an axis followed by its
// angle.
Quaternion quaternionOf(const float r[4]) {
    Quaternion q;
    q.SetAxisAngle(r[0], r[1], r[2], r[3]);
    return q;
}

// The inverse of quaternionOf: writes the quaternion back as axis and angle in the same four-float
// layout.
void rotationOf(const Quaternion& q, float out[4]) { q.GetAxisAngleParts(out[0], out[1], out[2], out[3]); }

void rotationValue(const YvSFRotation* f, float out[4]) {
    out[0] = f->x;
    out[1] = f->y;
    out[2] = f->z;
    out[3] = f->angle;
}

Matrix4 rotationMatrix(const float r[4]) { return RotationMatrix(Point3(r[0], r[1], r[2]), r[3]); }

}  // namespace

// The field starts unowned by any node; create wraps it, and the caller holds the result through
// ScriptValue::setObject, which adds the one reference that keeps it alive.
ScriptFieldObject* scriptNewVec2f(float x, float y) {
    auto* field = new YvSFVec2f();
    field->x = x;
    field->y = y;
    return ScriptFieldObject::create(kYvSFVec2f, field, false, nullptr);
}

ScriptFieldObject* scriptNewVec3f(const Point3& v) {
    auto* field = new YvSFVec3f();
    field->x = v.x;
    field->y = v.y;
    field->z = v.z;
    return ScriptFieldObject::create(kYvSFVec3f, field, false, nullptr);
}

ScriptFieldObject* scriptNewColor(float r, float g, float b) {
    auto* field = new YvSFColor();
    field->red = r;
    field->green = g;
    field->blue = b;
    return ScriptFieldObject::create(kYvSFColor, field, false, nullptr);
}

ScriptFieldObject* scriptNewRotation(const float r[4]) {
    auto* field = new YvSFRotation();
    field->x = r[0];
    field->y = r[1];
    field->z = r[2];
    field->angle = r[3];
    return ScriptFieldObject::create(kYvSFRotation, field, false, nullptr);
}

ScriptFieldObject* scriptNewMatrix(const Matrix4& m) {
    auto* field = new YvSFMatrix();
    field->setValue(m);
    return ScriptFieldObject::create(kYvSFMatrix, field, false, nullptr);
}

// Starts from a translation by translation plus center (the identity when both are null). It then
// premultiplies, in order: the rotation, the scale wrapped in its orientation, and the negative
// center. A null pointer or a zero angle skips its step. For example, translation (1,0,0) and
// center (0,2,0) with nothing else start at (1,2,0) and then take (0,-2,0), so the net translation
// is (1,0,0).
Matrix4 composeTransformMatrix(const Point3* translation, const float* rotation, const Point3* scale,
                               const float* scaleOrientation, const Point3* center) {
    Point3 start(0, 0, 0);
    if (translation) start = *translation;
    if (center) start = start + *center;
    Matrix4 m;
    if (translation || center) m.SetTranslation(start);
    else m.SetIdentity();
    // A zero angle is the identity rotation, so it is skipped rather than built.
    if (rotation && rotation[3] != 0.0f) m.PreMultiply(rotationMatrix(rotation));
    if (scale) {
        // The scale is applied inside its orientation: rotate by it, scale, then rotate back about
        // the same axis by the negated angle.
        if (scaleOrientation && scaleOrientation[3] != 0.0f) {
            m.PreMultiply(rotationMatrix(scaleOrientation));
            m.PreScale(*scale);
            const Point3 axis(scaleOrientation[0], scaleOrientation[1], scaleOrientation[2]);
            m.PreMultiply(RotationMatrix(axis, -scaleOrientation[3]));
        } else {
            m.PreScale(*scale);
        }
    }
    // Undoes the center shift that was added into the starting translation.
    if (center) m.PreMultiply(TranslationMatrix(Point3(-center->x, -center->y, -center->z)));
    return m;
}

// --- components ---

float& ScriptComponentObject::component(int32_t i) const {
    // Returns a reference into the field that typeId_ selects, so callers can write through it. An
    // index past the last component lands on the last one (i = 5 on a colour gives blue), and
    // every other type is read as an SFVec3f.
    switch (typeId_) {
    case kYvSFVec2f: {
        auto* f = static_cast<YvSFVec2f*>(field_);
        return i == 0 ? f->x : f->y;
    }
    case kYvSFColor: {
        auto* f = static_cast<YvSFColor*>(field_);
        return i == 0 ? f->red : i == 1 ? f->green : f->blue;
    }
    case kYvSFRotation: {
        auto* f = static_cast<YvSFRotation*>(field_);
        return i == 0 ? f->x : i == 1 ? f->y : i == 2 ? f->z : f->angle;
    }
    default: {
        auto* f = static_cast<YvSFVec3f*>(field_);
        return i == 0 ? f->x : i == 1 ? f->y : f->z;
    }
    }
}

// x and y give 0 and 1. z is accepted only when there are at least three components, so a 2D
// vector rejects it. Any other name gives -1 and goes on to ScriptFieldObject.
int32_t ScriptComponentObject::memberIndex(YvAtom name) const {
    const ScriptAtoms& a = scriptAtoms();
    if (name == a.x) return 0;
    if (name == a.y) return 1;
    if (name == a.z && getCount() >= 3) return 2;
    return -1;
}

// Colours answer r, g and b only; they do not fall back to x, y and z.
int32_t ScriptSFColorObject::memberIndex(YvAtom name) const {
    const ScriptAtoms& a = scriptAtoms();
    return name == a.r ? 0 : name == a.g ? 1 : name == a.b ? 2 : -1;
}

// angle is component 3; the axis names come from the shared x, y, z lookup.
int32_t ScriptSFRotationObject::memberIndex(YvAtom name) const {
    if (name == scriptAtoms().angle) return 3;
    return ScriptComponentObject::memberIndex(name);
}

// A missing field or an index outside 0..getCount()-1 gives 0, not an error.
void ScriptComponentObject::getElement(ScriptValue& out, int32_t index, ScriptCall*) {
    if (field_ && index >= 0 && index < getCount()) out.setNumber(component(index));
    else out.setZero();
}

void ScriptComponentObject::setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall*) {
    // A write is refused with a result of 0 when the object is read-only, has no field, the index
    // is out of range or the value is not a number.
    if (readonly_ || !field_ || index < 0 || index >= getCount() || !value.isNumber()) {
        out.setZero();
        return;
    }
    // The double is narrowed to the field's float, and then changed() reports the edit.
    component(index) = float(value.getNumber());
    changed();
    // out echoes the assigned value as the expression's result. The guard is needed because assign
    // releases out before copying, which would destroy value when both are the same object.
    if (&out != &value) out.assign(value);
}

// Names that memberIndex knows become element reads; everything else, such as length or toString,
// goes to the base class.
void ScriptComponentObject::getMember(ScriptValue& out, YvAtom name, ScriptCall* context) {
    const int32_t i = memberIndex(name);
    if (i >= 0) getElement(out, i, context);
    else ScriptFieldObject::getMember(out, name, context);
}

void ScriptComponentObject::setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) {
    const int32_t i = memberIndex(name);
    if (i >= 0) setElement(out, value, i, context);
    else ScriptFieldObject::setMember(out, name, value, context);
}

// --- vectors ---

namespace {

// The vector methods shared by SFVec2f (n = 2) and SFVec3f (n = 3). False
// when the call failed (the caller reports the Bad Argument message); unknown
// is set for a name that is no vector method.
bool vectorMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context, const float* v, int n,
                  bool& unknown) {
    const ScriptAtoms& a = scriptAtoms();
    const int32_t count = args.getCount();
    // Wraps the first n entries of r in a new SFVec2f or SFVec3f, narrowing each entry to float.
    auto result = [&](const double* r) {
        if (n == 2) out.setObject(scriptNewVec2f(float(r[0]), float(r[1])));
        else out.setObject(scriptNewVec3f(Point3(float(r[0]), float(r[1]), float(r[2]))));
    };
    double r[3] = {0, 0, 0};
    // These methods need one vector argument of the receiver's own kind. hold keeps the argument's
    // object alive while its field is read. A failed read returns false, so the caller reports Bad
    // Argument; cross exists only for n = 3.
    if (name == a.add || name == a.subtract || name == a.dot || (n == 3 && name == a.cross)) {
        ScriptValue hold;
        float wv[3] = {0, 0, 0};
        if (n == 2) {
            YvSFVec2f* field = nullptr;
            if (!getOnlySFVec2fArg(args, context, field, hold)) return false;
            wv[0] = field->x, wv[1] = field->y;
        } else {
            YvSFVec3f* field = nullptr;
            if (!getOnlySFVec3fArg(args, context, field, hold)) return false;
            wv[0] = field->x, wv[1] = field->y, wv[2] = field->z;
        }
        // The sum is accumulated in long double and narrowed to float before it is stored. For
        // example, (1,2,3)·(4,5,6) gives 32.
        if (name == a.dot) {
            long double sum = 0;
            for (int i = 0; i < n; ++i) sum += (long double)v[i] * wv[i];
            out.setNumber(float(sum));
            return true;
        }
        // The usual component formula: for example, (1,0,0)×(0,1,0) gives (0,0,1).
        if (name == a.cross) {
            r[0] = (long double)v[1] * wv[2] - (long double)v[2] * wv[1];
            r[1] = (long double)v[2] * wv[0] - (long double)v[0] * wv[2];
            r[2] = (long double)v[0] * wv[1] - (long double)v[1] * wv[0];
        } else {
            // subtract gives receiver minus argument.
            const double sign = name == a.add ? 1.0 : -1.0;
            for (int i = 0; i < n; ++i) r[i] = double(v[i]) + sign * wv[i];
        }
        result(r);
        return true;
    }
    if (name == a.length || name == a.normalize || name == a.negate) {
        // These take no arguments. A zero-length vector normalizes to the zero vector instead of
        // dividing by zero; (3,4) has length 5 and normalizes to (0.6,0.8).
        if (count != 0) return false;
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += double(v[i]) * v[i];
        const double length = std::sqrt(sum);
        if (name == a.length) {
            out.setNumber(length);
            return true;
        }
        const double f = name == a.negate ? -1.0 : (length != 0 ? 1.0 / length : 0.0);
        for (int i = 0; i < n; ++i) r[i] = v[i] * f;
        result(r);
        return true;
    }
    if (name == a.multiply || name == a.divide) {
        float number = 0;
        // A number argument is required. Dividing by 0 gives the zero vector, and dividing by 4
        // multiplies by 0.25.
        if (count < 1 || !getFloatArg(args, 0, context, number)) return false;
        float f = number;
        if (name == a.divide) f = number != 0.0f ? 1.0f / number : 0.0f;
        for (int i = 0; i < n; ++i) r[i] = double(v[i]) * f;
        result(r);
        return true;
    }
    // unknown is set only here, so a false return without it means the name matched but its
    // arguments did not.
    unknown = true;
    return false;
}

}  // namespace

void ScriptSFVec2fObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    auto* f = static_cast<YvSFVec2f*>(field_);
    // A missing field reads as (0,0), so the methods still run.
    const float v[2] = {f ? f->x : 0.0f, f ? f->y : 0.0f};
    bool unknown = false;
    if (vectorMethod(out, name, args, context, v, 2, unknown)) return;
    if (unknown) {
        notSupported(out, name);
        return;
    }
    ReportWarning(theReporter, "SFVec2f:Bad Argument for function %s in %s", name.getString(), fn(context));
    out.setZero();
}

void ScriptSFVec3fObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    auto* f = static_cast<YvSFVec3f*>(field_);
    const float v[3] = {f ? f->x : 0.0f, f ? f->y : 0.0f, f ? f->z : 0.0f};
    const int32_t count = args.getCount();
    bool unknown = false;
    bool done = false;
    // noise and turbulence are matched by their text before the shared vector methods. noise given
    // any argument leaves done false, so it is reported as a Bad Argument.
    if (std::strcmp(name.getString(), "noise") == 0) {
        if (count == 0) {
            out.setNumber(noise3At({v[0], v[1], v[2]}));
            done = true;
        }
    } else if (std::strcmp(name.getString(), "turbulence") == 0) {
        // The frequency is 4 when it is absent or unreadable; turbulence always answers.
        float frequency = 4.0f;
        if (count > 0 && !getFloatArg(args, 0, context, frequency)) frequency = 4.0f;
        out.setNumber(turbulence({v[0], v[1], v[2]}, frequency));
        return;
    } else {
        done = vectorMethod(out, name, args, context, v, 3, unknown);
    }
    if (done) return;
    if (unknown) {
        notSupported(out, name);
        return;
    }
    ReportWarning(theReporter, "SFVec3f:Bad Argument for function %s . (Num Args = %d) in %s", name.getString(), count,
                  fn(context));
    out.setZero();
}

void ScriptSFColorObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    auto* f = static_cast<YvSFColor*>(field_);
    if (std::strcmp(name.getString(), "setHSV") == 0) {
        float hsv[3] = {1.0f, 0.0f, 0.0f};
        // Missing or unreadable arguments keep their defaults: hue 1, saturation 0, value 0.
        for (int32_t i = 0; i < 3; ++i) getFloatArg(args, i, context, hsv[i]);
        // A hue outside 0..1 converts to nothing: the colour stays as it is.
        float r = f->red, g = f->green, b = f->blue;
        HsvToRgb(hsv[0], hsv[1], hsv[2], r, g, b);
        ScriptValue color;
        color.setObject(scriptNewColor(r, g, b));
        ScriptValue result;
        // The new colour is written through this object's own assign, like a script assignment of
        // a new SFColor; that result is discarded and the call itself gives 0.
        assign(result, color, context);
        out.setZero();
        return;
    }
    if (std::strcmp(name.getString(), "getHSV") == 0) {
        float h = 0, s = 0, v = 0;
        // Returns (h, s, v) as an SFVec3f; a missing field gives (0,0,0).
        if (f) RgbToHsv(f->red, f->green, f->blue, h, s, v);
        out.setObject(scriptNewVec3f(Point3(h, s, v)));
        return;
    }
    notSupported(out, name);
}

// --- rotation ---

void ScriptSFRotationObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    auto* f = static_cast<YvSFRotation*>(field_);
    if (!f) {
        notSupported(out, name);
        return;
    }
    // A copy of the field's rotation, so the results below never alias the field.
    float self[4];
    rotationValue(f, self);
    const char* n = name.getString();
    float result[4];
    if (std::strcmp(n, "getAxis") == 0) {
        out.setObject(scriptNewVec3f(Point3(self[0], self[1], self[2])));
        return;
    }
    if (std::strcmp(n, "setAxis") == 0) {
        Point3 axis(0, 1, 0);
        // A missing or unreadable axis becomes (0,1,0). The angle is kept, and the new rotation is
        // written through assign.
        if (!getVec3fArg(args, 0, context, axis)) axis.Set(0, 1, 0);
        const float value[4] = {axis.x, axis.y, axis.z, self[3]};
        ScriptValue rotation;
        rotation.setObject(scriptNewRotation(value));
        ScriptValue ignored;
        assign(ignored, rotation, context);
        out.setZero();
        return;
    }
    if (std::strcmp(n, "inverse") == 0) {
        rotationOf(QuaternionInverse(quaternionOf(self)), result);
        out.setObject(scriptNewRotation(result));
        return;
    }
    if (std::strcmp(n, "multiply") == 0) {
        float other[4] = {0, 0, 1, 0};
        // An unreadable argument becomes the identity {0,0,1,0}. QuaternionProduct receives the
        // argument first and the receiver second.
        if (!getRotationArg(args, 0, context, other)) {
            const float identity[4] = {0, 0, 1, 0};
            std::memcpy(other, identity, sizeof other);
        }
        rotationOf(QuaternionProduct(quaternionOf(other), quaternionOf(self)), result);
        out.setObject(scriptNewRotation(result));
        return;
    }
    if (std::strcmp(n, "slerp") == 0) {
        float other[4] = {0, 0, 1, 0};
        if (!getRotationArg(args, 0, context, other)) {
            const float identity[4] = {0, 0, 1, 0};
            std::memcpy(other, identity, sizeof other);
        }
        double t = 0.5;
        // The blend factor defaults to 0.5 when the second argument cannot be read.
        if (!getDoubleArg(args, 1, context, t)) t = 0.5;
        Quaternion q;
        QuaternionSlerpSpins(quaternionOf(self), quaternionOf(other), t, q, 0);
        rotationOf(q, result);
        out.setObject(scriptNewRotation(result));
        return;
    }
    if (std::strcmp(n, "multVec") == 0) {
        Point3 v(1, 1, 1);
        // The default vector is (1,1,1). A zero angle skips the matrix and returns the vector
        // unchanged.
        if (!getVec3fArg(args, 0, context, v)) v.Set(1, 1, 1);
        if (self[3] != 0.0f) v = TransformPoint(rotationMatrix(self), v);
        out.setObject(scriptNewVec3f(v));
        return;
    }
    notSupported(out, name);
}

void ScriptSFRotationObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    const int32_t count = args.getCount();
    // out holds the object whatever the arguments turn out to be. A single argument only warns and
    // leaves the field as it was.
    out.setObject(this);
    if (count == 0) return;
    if (count == 1) {
        ReportWarning(theReporter, "bad SFRotation constructor in %s", fn(context));
        return;
    }
    ScriptValue first;
    evalArg(args, 0, context, first);
    ScriptObject* object = first.getObject();
    ScriptFieldObject* vec = object ? object->asFieldObject() : nullptr;
    // The vector form needs an SFVec3f with a field as the first argument and a field on this
    // object. Anything else, such as four numbers, is left to the base constructor.
    if (!vec || vec->getFieldType() != kYvSFVec3f || !vec->getField() || !field_) {
        ScriptFieldObject::construct(out, context, args);
        return;
    }
    auto* from = static_cast<YvSFVec3f*>(vec->getField());
    const Point3 axis(from->x, from->y, from->z);
    auto* f = static_cast<YvSFRotation*>(field_);
    ScriptValue second;
    evalArg(args, 1, context, second);
    ScriptObject* secondObject = second.getObject();
    ScriptFieldObject* to = secondObject ? secondObject->asFieldObject() : nullptr;
    // Two vectors give the rotation that turns the first into the second.
    if (to && to->getFieldType() == kYvSFVec3f && to->getField()) {
        auto* toField = static_cast<YvSFVec3f*>(to->getField());
        const Point3 target(toField->x, toField->y, toField->z);
        Quaternion q(0, 0, 0, 1);
        // A zero vector has no direction: the rotation stays the identity.
        if (axis.Length() > 0.0f && target.Length() > 0.0f) q.SetRotationBetween(axis, target);
        float r[4];
        rotationOf(q, r);
        f->x = r[0], f->y = r[1], f->z = r[2], f->angle = r[3];
    } else {
        // Otherwise the second argument is the angle. A non-number is reported and the angle
        // becomes 0, so new SFRotation(new SFVec3f(0,1,0), 1.5) gives {0,1,0,1.5}.
        float angle = 0.0f;
        if (second.isNumber()) angle = float(second.getNumber());
        else reportBadArgument(1, "Number expected", context);
        f->x = axis.x, f->y = axis.y, f->z = axis.z, f->angle = angle;
    }
    changed();
}

// --- image ---

namespace {

// Upper limits on a side and on the component count, for both constructor arguments and member
// writes.
constexpr int32_t kMaxImageSide = 32767;
constexpr int32_t kMaxImageComponents = 4;

// Packs up to four bytes with the first component highest. For example, components 1, 2, 3 give
// 65536 + 512 + 3 = 66051.
uint32_t packPixel(const unsigned char* p, int32_t c) {
    uint32_t v = 0;
    for (int32_t i = 0; i < c && i < 4; ++i) v = (v << 8) | p[i];
    return v;
}

// The inverse of packPixel: the last component takes the low byte, and bits above c bytes are
// dropped.
void unpackPixel(uint32_t v, unsigned char* p, int32_t c) {
    for (int32_t i = c - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xff);
        v >>= 8;
    }
}

// The product is computed in size_t, so that it and the offsets derived from it do not overflow
// int.
size_t pixelCount(const YvSFImage* f) { return size_t(f->width) * size_t(f->height); }

// The image of a list object: an MFInt32 with at least count values.
const YvMFInt32* packedList(const ScriptValue& value, int32_t typeId, size_t count) {
    ScriptObject* object = value.getObject();
    ScriptFieldObject* list = object ? object->asFieldObject() : nullptr;
    if (!list || list->getFieldType() != typeId || !list->getField()) return nullptr;
    auto* field = static_cast<const YvMField*>(list->getField());
    if (size_t(field->getNum()) < count) return nullptr;
    return static_cast<const YvMFInt32*>(list->getField());
}

}  // namespace

// index counts pixels, not bytes: pixel 3 of a 2×2 RGB image starts at byte 9.
void ScriptSFImageObject::getElement(ScriptValue& out, int32_t index, ScriptCall*) {
    auto* f = static_cast<YvSFImage*>(field_);
    if (!f || !f->pixels || index < 0 || size_t(index) >= pixelCount(f)) {
        out.setZero();
        return;
    }
    out.setNumber(packPixel(f->pixels + size_t(index) * size_t(f->components), f->components));
}

void ScriptSFImageObject::setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall*) {
    auto* f = static_cast<YvSFImage*>(field_);
    if (readonly_ || !f || !f->pixels || index < 0 || size_t(index) >= pixelCount(f) || !value.isNumber()) {
        out.setZero();
        return;
    }
    // The number goes through scriptToInt64 and keeps its low 32 bits, so NaN writes 0.
    const uint32_t packed = uint32_t(scriptToInt64(value.getNumber()));
    unpackPixel(packed, f->pixels + size_t(index) * size_t(f->components), f->components);
    if (&out != &value) out.assign(value);
}

void ScriptSFImageObject::getMember(ScriptValue& out, YvAtom name, ScriptCall* context) {
    auto* f = static_cast<YvSFImage*>(field_);
    const ScriptAtoms& a = scriptAtoms();
    if (!f) {
        ScriptFieldObject::getMember(out, name, context);
    } else if (name == a.x) {
        out.setNumber(f->width);
    } else if (name == a.y) {
        out.setNumber(f->height);
    } else if (name == a.comp) {
        out.setNumber(f->components);
    } else if (name == a.length) {
        // length is the image's byte count, not its pixel count.
        out.setNumber(double(f->byteCount()));
    } else if (name == a.array) {
        // A new MFInt32 with one packed value per pixel, as getElement would give each one; an
        // image without pixels gives an empty list.
        auto* list = new YvMFInt32();
        const size_t n = f->pixels ? pixelCount(f) : 0;
        std::vector<int32_t> values(n);
        if (n) f->getPixelsAsInts(int32_t(n), values.data());
        list->setValues(int32_t(n), values.data());
        out.setObject(ScriptFieldObject::create(kYvMFInt32, list, false, nullptr));
    } else {
        ScriptFieldObject::getMember(out, name, context);
    }
}

void ScriptSFImageObject::setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) {
    auto* f = static_cast<YvSFImage*>(field_);
    const ScriptAtoms& a = scriptAtoms();
    // These writes change the field even through a read-only object: the
    // read-only value of an eventIn is the script's own copy of the event.
    const bool dimension = name == a.x || name == a.y || name == a.comp;
    // Only positive numbers within the limit resize the image. The value is truncated, so 2.9 sets
    // 2.
    if (f && dimension && value.isNumber() && value.getNumber() > 0) {
        const int64_t n = scriptToInt64(value.getNumber());
        const int64_t limit = name == a.comp ? kMaxImageComponents : kMaxImageSide;
        if (n >= 1 && n <= limit) {
            int32_t w = f->width, h = f->height, c = f->components;
            if (name == a.x) w = int32_t(n);
            else if (name == a.y) h = int32_t(n);
            else c = int32_t(n);
            if (c < 1) c = 1;
            // The bytes are kept only when the new size is not larger. Changing a 4×4×3 image (48
            // bytes) to x = 2 keeps the first 24 bytes, which the new width lays out again row by
            // row.
            const size_t oldBytes = f->pixels ? f->byteCount() : 0;
            const size_t newBytes = size_t(w) * size_t(h) * size_t(c);
            // A smaller image keeps its first bytes; a larger one starts empty.
            std::vector<unsigned char> kept;
            if (newBytes <= oldBytes) kept.assign(f->pixels, f->pixels + newBytes);
            // setBytes is given the image's default flag as it was before the write, and the flag
            // is restored afterwards.
            const bool wasDefault = f->isDefault();
            f->setBytes(w, h, c, int32_t(kept.size()), kept.empty() ? nullptr : kept.data());
            f->setDefault(wasDefault);
            out.setNumber(double(n));
            return;
        }
    }
    // The list needs at least width × height packed values; the result is the image object itself.
    if (f && name == a.array) {
        if (const YvMFInt32* list = packedList(value, kYvMFInt32, pixelCount(f))) {
            f->setPixels(f->width, f->height, f->components, reinterpret_cast<const uint32_t*>(list->getValues()));
            out.setObject(this);
            return;
        }
    }
    ScriptFieldObject::setMember(out, name, value, context);
}

void ScriptSFImageObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray&, ScriptCall*) {
    notSupported(out, name);
}

// out is the object in every case. With no arguments or no field nothing changes, and a single
// argument only warns.
void ScriptSFImageObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    out.setObject(this);
    auto* f = static_cast<YvSFImage*>(field_);
    const int32_t count = args.getCount();
    if (count == 0 || !f) return;
    if (count == 1) {
        ReportWarning(theReporter, "bad SFImage constructor in %s", fn(context));
        return;
    }
    // Each dimension: a number within the field's limits, else the fallback.
    auto dimension = [&](int32_t i, int64_t limit, int64_t& out) {
        ScriptValue value;
        evalArg(args, i, context, value);
        if (!value.isNumber()) {
            reportBadArgument(i, "integer Number expected", context);
            return false;
        }
        out = scriptToInt64(value.getNumber());
        return out <= limit;
    };
    int64_t w = 2, h = 2, c = 1;
    // An unusable width resets the image to 2×2 with one component and no pixels.
    if (!dimension(0, kMaxImageSide, w)) {
        f->setPixels(2, 2, 1, nullptr);
        return;
    }
    // A height above the limit also resets the width. new SFImage(100, 40000) sizes 2×2×1, while a
    // non-number height keeps width 100 with height 2.
    if (!dimension(1, kMaxImageSide, h)) {
        if (h > kMaxImageSide) w = 2;
        h = 2;
        c = 1;
    } else if (count > 2 && !dimension(2, kMaxImageComponents, c)) {
        if (c > kMaxImageComponents) w = 2, h = 2;
        c = 1;
    } else if (count > 3 && w >= 1 && h >= 1 && c >= 1) {
        ScriptValue pixels;
        evalArg(args, 3, context, pixels);
        const size_t n = size_t(w) * size_t(h);
        if (const YvMFInt32* list = packedList(pixels, kYvMFInt32, n)) {
            f->setPixels(int32_t(w), int32_t(h), int32_t(c), reinterpret_cast<const uint32_t*>(list->getValues()));
            return;
        }
        ScriptObject* object = pixels.getObject();
        ScriptFieldObject* floats = object ? object->asFieldObject() : nullptr;
        if (floats && floats->getFieldType() == kYvMFFloat && floats->getField() &&
            size_t(static_cast<YvMFFloat*>(floats->getField())->getNum()) >= n * size_t(c)) {
            f->setFloatPixels(int32_t(w), int32_t(h), int32_t(c),
                                   static_cast<YvMFFloat*>(floats->getField())->getValues());
            return;
        }
        // A list too short or of another type sets no pixels: the size alone.
    }
    // A width, height or component count below 1 sets nothing, leaving the field as it was.
    if (w >= 1 && h >= 1 && c >= 1) f->setPixels(int32_t(w), int32_t(h), int32_t(c), nullptr);
}

// --- matrix ---

void ScriptSFMatrixObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    auto* f = static_cast<YvSFMatrix*>(field_);
    if (!f) {
        notSupported(out, name);
        return;
    }
    const Matrix4& m = f->value;
    const char* n = name.getString();
    // The arguments are translation, rotation, scale, scale orientation and center. Each missing
    // or unreadable one becomes its identity value: zero, {0,0,1,0} or unit scale.
    if (std::strcmp(n, "setTransform") == 0) {
        // Like the image's member writes, this ignores the read-only flag.
        Point3 t(0, 0, 0), s(1, 1, 1), c(0, 0, 0);
        float r[4] = {0, 0, 1, 0}, so[4] = {0, 0, 1, 0};
        if (!getVec3fArg(args, 0, context, t)) t.Set(0, 0, 0);
        if (!getRotationArg(args, 1, context, r)) r[0] = 0, r[1] = 0, r[2] = 1, r[3] = 0;
        if (!getVec3fArg(args, 2, context, s)) s.Set(1, 1, 1);
        if (!getRotationArg(args, 3, context, so)) so[0] = 0, so[1] = 0, so[2] = 1, so[3] = 0;
        if (!getVec3fArg(args, 4, context, c)) c.Set(0, 0, 0);
        f->setValue(composeTransformMatrix(&t, r, &s, so, &c));
        out.setZero();
        return;
    }
    if (std::strcmp(n, "getTransform") == 0) {
        float scale[3], shear[3], rotation[4], translation[3];
        // Only translation, rotation and scale are written back, into arguments 0 to 2; the shear
        // is not returned.
        DecomposeMatrix(m, scale, shear, rotation, translation);
        setVec3fArg(args, 0, context, Point3(translation[0], translation[1], translation[2]));
        setRotationArg(args, 1, context, rotation);
        setVec3fArg(args, 2, context, Point3(scale[0], scale[1], scale[2]));
        out.setZero();
        return;
    }
    if (std::strcmp(n, "inverse") == 0 || std::strcmp(n, "transpose") == 0) {
        Matrix4 copy = m;
        // The first letter is enough to tell the two names apart.
        if (n[0] == 'i') copy.Invert();
        else copy.Transpose();
        out.setObject(scriptNewMatrix(copy));
        return;
    }
    if (std::strcmp(n, "multLeft") == 0 || std::strcmp(n, "multRight") == 0) {
        Matrix4 other;
        getMatrixArg(args, 0, context, other);
        Matrix4 product = m;
        // multLeft premultiplies the receiver by the argument and multRight postmultiplies it; the
        // result is a new matrix and the receiver is unchanged.
        if (std::strcmp(n, "multLeft") == 0) product.PreMultiply(other);
        else product.PostMultiply(other);
        out.setObject(scriptNewMatrix(product));
        return;
    }
    // Both names give TransformPoint(m, v); a missing vector becomes the origin.
    if (std::strcmp(n, "multVecMatrix") == 0 || std::strcmp(n, "multMatrixVec") == 0) {
        Point3 v(0, 0, 0);
        if (!getVec3fArg(args, 0, context, v)) v.Set(0, 0, 0);
        out.setObject(scriptNewVec3f(TransformPoint(m, v)));
        return;
    }
    notSupported(out, name);
}

void ScriptSFMatrixObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    // With no arguments the matrix is set to the identity and out is the object itself. With
    // arguments, the base constructor handles it.
    if (args.getCount() == 0) {
        if (auto* f = static_cast<YvSFMatrix*>(field_)) {
            Matrix4 identity;
            identity.SetIdentity();
            f->setValue(identity);
        }
        out.setObject(this);
        return;
    }
    ScriptFieldObject::construct(out, context, args);
}
