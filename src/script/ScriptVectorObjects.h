// Field objects whose values are small groups of floats: SFVec2f, SFVec3f and
// SFColor (components by index and name, a vector algebra whose results are new
// free objects, HSV for colours), SFRotation (quaternion-based methods), SFImage
// (packed pixels, sizes as members) and SFMatrix (the matrix methods).
#pragma once

#include "script/ScriptFieldObject.h"

class Matrix4;
class Point3;

// Elements and members of the float components; the component names come from
// the subclass.
class ScriptComponentObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    void getElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
    void getMember(ScriptValue& out, YvAtom name, ScriptCall* context) override;
    void setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) override;

protected:
    // Component i (0 <= i < getCount) of the field.
    float& component(int32_t i) const;
    // The component index of a member name, or -1.
    virtual int32_t memberIndex(YvAtom name) const;
};

class ScriptSFVec2fObject : public ScriptComponentObject {
public:
    using ScriptComponentObject::ScriptComponentObject;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
};

class ScriptSFVec3fObject : public ScriptComponentObject {
public:
    using ScriptComponentObject::ScriptComponentObject;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
};

class ScriptSFColorObject : public ScriptComponentObject {
public:
    using ScriptComponentObject::ScriptComponentObject;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;

protected:
    int32_t memberIndex(YvAtom name) const override;
};

class ScriptSFRotationObject : public ScriptComponentObject {
public:
    using ScriptComponentObject::ScriptComponentObject;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) override;

protected:
    int32_t memberIndex(YvAtom name) const override;
};

// Width and height at most 32767, components 1 to 4.
class ScriptSFImageObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    void getElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
    void getMember(ScriptValue& out, YvAtom name, ScriptCall* context) override;
    void setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) override;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) override;
};

class ScriptSFMatrixObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) override;
};

// New free objects holding a value.
ScriptFieldObject* scriptNewVec2f(float x, float y);
ScriptFieldObject* scriptNewVec3f(const Point3& v);
ScriptFieldObject* scriptNewColor(float r, float g, float b);
ScriptFieldObject* scriptNewRotation(const float r[4]);
ScriptFieldObject* scriptNewMatrix(const Matrix4& m);

// The VRML Transform order with row vectors:
// T(-C) . R(SO)^-1 . S . R(SO) . R . T(T + C). Null parts are left out.
Matrix4 composeTransformMatrix(const Point3* translation, const float* rotation, const Point3* scale,
                               const float* scaleOrientation, const Point3* center);
