// Script objects that wrap one VRML field: a field of the Script node's
// interface, a field of another node, or a free field that exists only for the
// script. Writing one stores into the field and sends its event. The factory
// picks the class by field type id; the base class carries the default
// behaviour and its messages, and the argument converters that methods use.
#pragma once

#include <cstdint>

#include "script/ScriptHeap.h"
#include "script/ScriptValue.h"
#include "vrml/YvNodeRef.h"

class Matrix4;
class Point3;
class YvField;
class YvMFInt32;
class YvMFNode;
class YvMFRotation;
class YvMFString;
class YvMFVec3f;
class YvSFRotation;
class YvSFString;
class YvSFVec2f;
class YvSFVec3f;
class YvString;

class ScriptFieldObject : public ScriptReference {
public:
    // Owner null: the object owns the field and deletes it.
    ScriptFieldObject(YvField* field, bool readonly, const void* owner, int32_t typeId);
    ~ScriptFieldObject() override;

    // A new object (count 0) of the class for typeId, or null for an id without
    // one. With a field or an owner it wraps that field; with neither it makes
    // a free field of the type with its default value.
    static ScriptFieldObject* create(int32_t typeId, YvField* field, bool readonly, const void* owner);
    // A new object over a field of a node (writes change the node's field and
    // send its event), which keeps the node alive for as long as it lives: a
    // script may hold the object after dropping the last SFNode that held the
    // node. Null without a field or a class for its type.
    static ScriptFieldObject* createOverNodeField(YvField* field);
    // A free SFString object holding text.
    static ScriptFieldObject* newString(const char* text);
    // The string of newString(text), made of the engine string that value
    // holds when nothing else holds it (a variable about to be given the
    // result): its text is replaced and charged as a new one's. Null when
    // value holds no such string.
    static ScriptFieldObject* reuseString(const ScriptValue& value, const char* text);
    // A free SFString object holding the two texts one after the other.
    static ScriptFieldObject* newString(const char* head, int32_t headLength, const char* tail, int32_t tailLength);
    // A new free field of the type with its default value; null without one.
    static YvField* newField(int32_t typeId);

    // Points the object at another field; a self-owned current field that
    // differs from it is deleted first, and a node held for the current field
    // is let go.
    void rebind(YvField* field, const void* owner);

    ScriptFieldObject* asFieldObject() override { return this; }
    int32_t getFieldType() const override;
    int32_t getCount() const override;
    YvField* getField() const { return field_; }
    bool isReadonly() const { return readonly_ != 0; }
    const void* getOwner() const { return owner_; }
    // Truth as a condition.
    virtual bool isTrue() const { return true; }
    // After the text of an engine string changed: brings the tally up to its
    // size. Nothing for any other object.
    void retallyString();
    // A string the engine made for a script's text (see EngineString).
    bool isEngineString() const { return engineString_; }

    void eval(ScriptValue& out, ScriptCall*) override { out.setObject(this); }
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    void getElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
    void getMember(ScriptValue& out, YvAtom name, ScriptCall* context) override;
    void setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) override;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    // Sets the object from the arguments of new; out is the resulting value.
    virtual void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args);

protected:
    // A string the engine makes for a script's text: its field lives inside
    // the object, which is not on the list of field objects (a string holds
    // nothing, so it can be in no cycle); its bytes go to the strings' tally
    // (scriptheap::noteStringBytes) instead.
    struct EngineString {};
    ScriptFieldObject(YvField* field, int32_t typeId, EngineString);

    // The whole-field assignment shared by the classes: readonly refusal, a
    // text parsed as VRML, an object of the same type copied, else a message.
    void assignGeneric(ScriptValue& out, const ScriptValue& value, ScriptCall* context);
    // A write refused because the object is read-only (a whole value, or an
    // element of a list of any type): one message, and the number 0.
    static void refuseReadonly(ScriptValue& out, ScriptCall* context);
    // Evaluates the first count arguments in order and writes each present
    // one to the element of its index.
    void setElementsFromArguments(ScriptArray& args, int32_t count, ScriptCall* context);
    // Evaluates the first argument, when present, and assigns it.
    void assignFirstArgument(ScriptArray& args, ScriptCall* context);
    // The toString method: the field's VRML text as a new SFString.
    void toStringMethod(ScriptValue& out);
    // After a write into the field: clears its default flag and sends its event.
    void changed();

    int32_t readonly_;
    const void* owner_;
    YvField* field_;
    int32_t typeId_;

private:
    // The thread's list of live field objects (ScriptHeap).
    friend void scriptheap::enlist(ScriptFieldObject*);
    friend void scriptheap::delist(ScriptFieldObject*);
    friend int64_t scriptheap::bytes();
    friend std::vector<ScriptFieldObject*> scriptheap::findGarbage();
    friend YvMFValue* scriptheap::arrayStore(ScriptFieldObject*);
    ScriptFieldObject* heapPrev_ = nullptr;
    ScriptFieldObject* heapNext_ = nullptr;
    bool engineString_ = false;
    int64_t tallied_ = 0;  // the bytes an engine string has in the tally
    YvNodeRef node_;       // the node whose field this is, when it must be kept
};

// The SFNode object: its members are the held node's events (writes send to
// eventIns, reads give eventOuts), its methods the node's type, name, copy,
// events and matrix. When it holds the browser, every method goes to the
// Browser dispatcher instead.
class ScriptSFNodeObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    bool isTrue() const override;
    YScriptBrowser* getScriptBrowser() const override;
    YvNode* getNode() const;

    void getMember(ScriptValue& out, YvAtom name, ScriptCall* context) override;
    void setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) override;
    ScriptObject* getMemberObject(YvAtom name, ScriptCall* context) override;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) override;
};

// Argument conversion for methods. Each evaluates argument i once in the
// context; a missing argument fails silently, a wrong kind reports
// "script error: bad argument value" and fails, leaving the output as it was.
bool getFloatArg(ScriptArray& args, int32_t i, ScriptCall* context, float& out);
bool getDoubleArg(ScriptArray& args, int32_t i, ScriptCall* context, double& out);
// Truncated toward zero and clamped to 32 bits; NaN gives 0.
bool getIntArg(ScriptArray& args, int32_t i, ScriptCall* context, int32_t& out);
bool getStringArg(ScriptArray& args, int32_t i, ScriptCall* context, YvString& out);
bool getVec3fArg(ScriptArray& args, int32_t i, ScriptCall* context, Point3& out);
bool getRotationArg(ScriptArray& args, int32_t i, ScriptCall* context, float out[4]);
// Sets out to the identity first, so a failed conversion leaves the identity.
bool getMatrixArg(ScriptArray& args, int32_t i, ScriptCall* context, Matrix4& out);
// The field behind a field-object argument of the given type. The argument
// may be a new object that only its value holds: hold keeps it (and so the
// field) alive for as long as the caller uses the field.
bool getFieldArg(ScriptArray& args, int32_t i, ScriptCall* context, int32_t typeId, YvField*& out, ScriptValue& hold);
bool getSFStringArg(ScriptArray& args, int32_t i, ScriptCall* context, YvSFString*& out, ScriptValue& hold);
bool getSFVec3fFieldArg(ScriptArray& args, int32_t i, ScriptCall* context, YvSFVec3f*& out, ScriptValue& hold);
bool getSFRotationFieldArg(ScriptArray& args, int32_t i, ScriptCall* context, YvSFRotation*& out, ScriptValue& hold);
bool getMFInt32Arg(ScriptArray& args, int32_t i, ScriptCall* context, YvMFInt32*& out, ScriptValue& hold);
bool getMFVec3fArg(ScriptArray& args, int32_t i, ScriptCall* context, YvMFVec3f*& out, ScriptValue& hold);
bool getMFRotationArg(ScriptArray& args, int32_t i, ScriptCall* context, YvMFRotation*& out, ScriptValue& hold);
// The field of the only argument; false without a message unless there is
// exactly one argument.
bool getOnlySFVec2fArg(ScriptArray& args, ScriptCall* context, YvSFVec2f*& out, ScriptValue& hold);
bool getOnlySFVec3fArg(ScriptArray& args, ScriptCall* context, YvSFVec3f*& out, ScriptValue& hold);
// Out-parameters: assigns a new free SFVec3f (SFRotation) object holding the
// value to what argument i designates, through that object's assign. False,
// with no message of its own, when there is no such argument or object.
bool setVec3fArg(ScriptArray& args, int32_t i, ScriptCall* context, const Point3& value);
bool setRotationArg(ScriptArray& args, int32_t i, ScriptCall* context, const float value[4]);
// Reports the bad-argument message for argument i.
void reportBadArgument(int32_t i, const char* expected, ScriptCall* context);

// New free lists from any value; the caller owns them.
YvMFString* toMFString(const ScriptValue& value, ScriptCall* context);
YvMFNode* toMFNode(const ScriptValue& value, ScriptCall* context);
