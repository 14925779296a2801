// List (MF) field objects: elements by index (a write past the end grows the
// list), length without events, whole-list assignment and text form; element
// reads give numbers, owned texts or independent single-value copies. Element
// proxies stand for one element used as an object and write back into the list.
#pragma once

#include "script/ScriptFieldObject.h"
#include "script/ScriptScalarObjects.h"
#include "script/ScriptVectorObjects.h"

class YvMField;

// Largest list length a script may ask for by index or length.
constexpr int32_t kScriptMaxListLength = 16777216;

class ScriptMFFieldObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    void getElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
    ScriptObject* getElementObject(int32_t index, ScriptCall* context) override;
    void getMember(ScriptValue& out, YvAtom name, ScriptCall* context) override;
    void setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) override;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) override;

    YvMField* getList() const;
    // Charges the growth of a list to n elements to the running call; false
    // when the call cannot afford it and stops.
    static bool chargeGrowth(const YvMField* list, int32_t n);

protected:
    // Element i (0 <= i < count) into out; the base has none.
    virtual void readElement(ScriptValue& out, int32_t index, ScriptCall* context);
    // Stores value at i (the list is already long enough); the base has none.
    virtual void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context);
    void reportBadIndex(int32_t index, ScriptCall* context);
    void arrayAssignRefused(ScriptValue& out, ScriptCall* context);
};

class ScriptMFInt32Object : public ScriptMFFieldObject {
public:
    using ScriptMFFieldObject::ScriptMFFieldObject;

protected:
    void readElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
};

class ScriptMFFloatObject : public ScriptMFFieldObject {
public:
    using ScriptMFFieldObject::ScriptMFFieldObject;

protected:
    void readElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
};

class ScriptMFTimeObject : public ScriptMFFieldObject {
public:
    using ScriptMFFieldObject::ScriptMFFieldObject;

protected:
    void readElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
};

class ScriptMFStringObject : public ScriptMFFieldObject {
public:
    using ScriptMFFieldObject::ScriptMFFieldObject;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    ScriptObject* getElementObject(int32_t index, ScriptCall* context) override;

protected:
    void readElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
};

class ScriptMFNodeObject : public ScriptMFFieldObject {
public:
    using ScriptMFFieldObject::ScriptMFFieldObject;
    ScriptObject* getElementObject(int32_t index, ScriptCall* context) override;

protected:
    void readElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
};

// MFVec2f, MFVec3f, MFColor and MFRotation: elements are single-value objects.
class ScriptMFCompoundObject : public ScriptMFFieldObject {
public:
    using ScriptMFFieldObject::ScriptMFFieldObject;
    ScriptObject* getElementObject(int32_t index, ScriptCall* context) override;

protected:
    void readElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
};

class ScriptMFVec2fObject : public ScriptMFCompoundObject {
public:
    using ScriptMFCompoundObject::ScriptMFCompoundObject;
};
// Adds the vertex transforms: setByVertexTransform and setByVertexTransformPop
// transform a source point list by a hierarchy of segment transforms into this
// list and send its event once.
class ScriptMFVec3fObject : public ScriptMFCompoundObject {
public:
    using ScriptMFCompoundObject::ScriptMFCompoundObject;
    ScriptObject* getElementObject(int32_t index, ScriptCall* context) override;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;

private:
    void vertexTransform(ScriptValue& out, const char* method, bool pop, ScriptArray& args, ScriptCall* context);
};
class ScriptMFColorObject : public ScriptMFCompoundObject {
public:
    using ScriptMFCompoundObject::ScriptMFCompoundObject;
};
class ScriptMFRotationObject : public ScriptMFCompoundObject {
public:
    using ScriptMFCompoundObject::ScriptMFCompoundObject;
};

// The script Array object (type id 26) over a YvMFValue: elements are script
// values, stored as copies that keep their references.
class ScriptArrayObject : public ScriptMFFieldObject {
public:
    using ScriptMFFieldObject::ScriptMFFieldObject;

protected:
    void readElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
};

// Stands for element index of a list whose elements are numbers: reads and
// writes go to the list's own element operations.
class ScriptElementProxy : public ScriptFieldObject {
public:
    ScriptElementProxy(ScriptMFFieldObject* target, int32_t index);
    ~ScriptElementProxy() override;
    int32_t getFieldType() const override;
    int32_t getCount() const override { return 1; }
    void eval(ScriptValue& out, ScriptCall* context) override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;

private:
    ScriptMFFieldObject* target_;
    int32_t index_;
};

// An element's single-value object over a copy of the element; assign and
// element writes act on the copy, then store it back into the list.
template <class Element>
class ScriptTypedElementProxy : public Element {
public:
    ScriptTypedElementProxy(ScriptMFFieldObject* list, int32_t index, bool readonly, int32_t typeId);
    ~ScriptTypedElementProxy() override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    void setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;

private:
    void writeBack(ScriptCall* context);

    ScriptMFFieldObject* list_;
    int32_t index_;
};

using ScriptMFStringElementProxy = ScriptTypedElementProxy<ScriptSFStringObject>;
using ScriptMFVec2fElementProxy = ScriptTypedElementProxy<ScriptSFVec2fObject>;
using ScriptMFVec3fElementProxy = ScriptTypedElementProxy<ScriptSFVec3fObject>;
using ScriptMFColorElementProxy = ScriptTypedElementProxy<ScriptSFColorObject>;
using ScriptMFRotationElementProxy = ScriptTypedElementProxy<ScriptSFRotationObject>;
using ScriptMFNodeElementProxy = ScriptTypedElementProxy<ScriptSFNodeObject>;
