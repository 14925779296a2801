/*
 * Wraps scene-graph fields as script objects and provides the argument helpers that script methods
 * use to read and write them. `create` picks the script class for a field type id and either
 * adopts a given field, leaves it with an owner, or makes a fresh one through `newField`. An
 * object with no owner deletes its field when it dies. Free strings skip the heap list and instead
 * tally their bytes, re-tallying after every change. Assignments and conversions charge steps and
 * memory to the running call and yield zero when refused or mismatched.
 */
#include "script/ScriptFieldObject.h"

#include <cstring>
#include <utility>

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/Reporter.h"
#include "script/ScriptProgram.h"
#include "script/ScriptDateObject.h"
#include "script/ScriptListObjects.h"
#include "script/ScriptScalarObjects.h"
#include "script/ScriptVectorObjects.h"
#include "script/YvMFValue.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFImage.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

namespace {

const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

// VRML type names by field type id (0 unused).
const char* const kTypeNames[] = {
    nullptr,    "SFBool",   "SFImage",  "SFTime",    "SFColor",  "MFColor",    "SFFloat",
    "MFFloat",  "SFInt32",  "MFInt32",  "SFNode",    "MFNode",   "SFRotation", "MFRotation",
    "SFString", "MFString", "SFVec2f",  "MFVec2f",   "SFVec3f",  "MFVec3f",    "SFEnum",
    "SFBitMask", "SFMatrix", "SFLong",  "MFLong",    "MFTime",
};

// True only for the multi-value field ids; `newField` empties these, and `getCount` reads their
// length with `getNum`. The Array id 26 is not a field id and is tested separately where needed.
bool isListType(int32_t typeId) {
    switch (typeId) {
    case kYvMFColor:
    case kYvMFFloat:
    case kYvMFInt32:
    case kYvMFNode:
    case kYvMFRotation:
    case kYvMFString:
    case kYvMFVec2f:
    case kYvMFVec3f:
    case kYvMFLong:
    case kYvMFTime:
        return true;
    default:
        return false;
    }
}

// A free string, empty when made: the object and its field take one
// allocation, and its bytes are tallied instead of listed.
class FreeStringObject final : public ScriptSFStringObject {
public:
    // The `EngineString` tag selects the base constructor that neither enlists nor gives an owner.
    // The base destructor then only returns the tallied bytes and never deletes `string_`, which
    // dies with this object.
    FreeStringObject() : ScriptSFStringObject(&string_, kYvSFString, EngineString{}) {}
    YvString& text() { return string_.value; }

private:
    YvSFString string_;
};

}  // namespace

// An object built here joins the script heap's list and must leave it in the destructor. A null
// owner means the object owns `field_` and deletes it.
ScriptFieldObject::ScriptFieldObject(YvField* field, bool readonly, const void* owner, int32_t typeId)
    : readonly_(readonly ? 1 : 0), owner_(owner), field_(field), typeId_(typeId) {
    scriptheap::enlist(this);
}

// Free-string form: never enlisted, so the destructor returns before `delist`, and `field_` is
// never deleted here.
ScriptFieldObject::ScriptFieldObject(YvField* field, int32_t typeId, EngineString)
    : readonly_(0), owner_(nullptr), field_(field), typeId_(typeId), engineString_(true) {}

ScriptFieldObject::~ScriptFieldObject() {
    if (engineString_) {
        scriptheap::noteStringBytes(-tallied_);
        return;
    }
    scriptheap::delist(this);
    if (!owner_) delete field_;
}

// Notes only the change in size. For example, with 40 bytes tallied and a string now costing 64,
// it notes +24 and stores 64. Objects that are not engine strings do nothing.
void ScriptFieldObject::retallyString() {
    if (!engineString_) return;
    const int64_t bytes = scriptheap::stringFieldBytes(static_cast<const YvSFString*>(field_)->value.getLength());
    scriptheap::noteStringBytes(bytes - tallied_);
    tallied_ = bytes;
}

// Ids 26 and 27 are script-only ids past `kYvMFTime`. Any id outside 1..`kYvMFTime`, or one
// without a name, gives nullptr. List fields start with zero values.
YvField* ScriptFieldObject::newField(int32_t typeId) {
    if (typeId == 26) return new YvMFValue(0);  // the Array object's store, empty
    if (typeId == 27) typeId = kYvSFTime;  // the Date object keeps its time in an SFTime
    if (typeId < 1 || typeId > kYvMFTime || !kTypeNames[typeId]) return nullptr;
    YvField* field = createFieldByTypeName(kTypeNames[typeId]);
    if (field && isListType(typeId)) static_cast<YvMField*>(field)->setNum(0);
    return field;
}

// Rejects ids with no script class and any id outside 1..27. A field is made only when neither
// field nor owner is given. A given field with a null owner is adopted and later deleted. The id
// is passed on unchanged, so a Date object keeps 27 even though its field is an SFTime. `newField`
// may return nullptr, which is why the methods below check `field_`.
ScriptFieldObject* ScriptFieldObject::create(int32_t typeId, YvField* field, bool readonly, const void* owner) {
    switch (typeId) {
    case 20:  // SFEnum, SFBitMask, SFLong and MFLong have no script class
    case 21:
    case 23:
    case 24:
        return nullptr;
    default:
        if (typeId < 1 || typeId > 27) return nullptr;
    }
    if (!field && !owner) field = newField(typeId);
    switch (typeId) {
    case kYvSFBool: return new ScriptSFBoolObject(field, readonly, owner, typeId);
    case kYvSFInt32: return new ScriptSFInt32Object(field, readonly, owner, typeId);
    case kYvSFFloat: return new ScriptSFFloatObject(field, readonly, owner, typeId);
    case kYvSFTime: return new ScriptSFTimeObject(field, readonly, owner, typeId);
    case kYvSFString: return new ScriptSFStringObject(field, readonly, owner, typeId);
    case kYvSFNode: return new ScriptSFNodeObject(field, readonly, owner, typeId);
    case kYvSFVec2f: return new ScriptSFVec2fObject(field, readonly, owner, typeId);
    case kYvSFVec3f: return new ScriptSFVec3fObject(field, readonly, owner, typeId);
    case kYvSFColor: return new ScriptSFColorObject(field, readonly, owner, typeId);
    case kYvSFRotation: return new ScriptSFRotationObject(field, readonly, owner, typeId);
    case kYvSFImage: return new ScriptSFImageObject(field, readonly, owner, typeId);
    case kYvSFMatrix: return new ScriptSFMatrixObject(field, readonly, owner, typeId);
    case 27: return new ScriptDateObject(field, readonly, owner, typeId);
    case kYvMFInt32: return new ScriptMFInt32Object(field, readonly, owner, typeId);
    case kYvMFFloat: return new ScriptMFFloatObject(field, readonly, owner, typeId);
    case kYvMFTime: return new ScriptMFTimeObject(field, readonly, owner, typeId);
    case kYvMFString: return new ScriptMFStringObject(field, readonly, owner, typeId);
    case kYvMFNode: return new ScriptMFNodeObject(field, readonly, owner, typeId);
    case kYvMFVec2f: return new ScriptMFVec2fObject(field, readonly, owner, typeId);
    case kYvMFVec3f: return new ScriptMFVec3fObject(field, readonly, owner, typeId);
    case kYvMFColor: return new ScriptMFColorObject(field, readonly, owner, typeId);
    case kYvMFRotation: return new ScriptMFRotationObject(field, readonly, owner, typeId);
    case 26: return new ScriptArrayObject(field, readonly, owner, typeId);
    default: return new ScriptFieldObject(field, readonly, owner, typeId);
    }
}

ScriptFieldObject* ScriptFieldObject::newString(const char* text) {
    // What the new text keeps counts against the scripts' memory; past the
    // limit the call stops (the string is made all the same: callers need an
    // object, and the stop ends the call at its next step).
    auto* object = new FreeStringObject();
    // `retallyString` records the object's own bytes in the heap tally, while `chargeMemory`
    // charges the text length to the running call; the two are kept separately.
    object->text() = text;
    object->retallyString();
    ScriptCall::chargeMemory(object->text().getLength());
    return object;
}

// Text is rewritten in place only when the value holds the sole reference to an engine string, so
// no other holder sees the change. Otherwise nullptr tells the caller to make a new string.
ScriptFieldObject* ScriptFieldObject::reuseString(const ScriptValue& value, const char* text) {
    ScriptObject* object = value.getObject();
    ScriptFieldObject* string = object && object->getRefCount() == 1 ? object->asFieldObject() : nullptr;
    if (!string || !string->isEngineString()) return nullptr;
    // The cast assumes that every engine string is a `FreeStringObject`, as the ones made in this
    // file are.
    YvString& own = static_cast<FreeStringObject*>(string)->text();
    own = text;
    string->retallyString();
    ScriptCall::chargeMemory(own.getLength());
    return string;
}

// Joins two byte ranges without an intermediate copy. Example: head "ab" (2) and tail "cde" (3)
// give length 5, copies at offsets 0 and 2, and the terminator at index 5. Unlike the single-text
// form, memory is charged before the object is made.
ScriptFieldObject* ScriptFieldObject::newString(const char* head, int32_t headLength, const char* tail,
                                                int32_t tailLength) {
    const int32_t length = headLength + tailLength;
    ScriptCall::chargeMemory(length);
    auto* object = new FreeStringObject();
    char* text = object->text().getBuffer(length);
    std::memcpy(text, head, size_t(headLength));
    std::memcpy(text + headLength, tail, size_t(tailLength));
    text[length] = '\0';
    // The buffer is released before `retallyString`, which reads the string's length.
    object->text().releaseBuffer();
    object->retallyString();
    return object;
}

// The owner is the field's container node, or the marker 1 when there is none. Either way the
// owner is non-null, so `create` neither makes nor adopts a field, and the destructor leaves it
// alone. `node_` then holds the container.
ScriptFieldObject* ScriptFieldObject::createOverNodeField(YvField* field) {
    YvNode* node = field ? field->getContainer() : nullptr;
    // A field without a container has no node to keep; the marker 1 still
    // says that someone else owns it.
    ScriptFieldObject* object =
        field ? create(field->getType(), field, false, node ? static_cast<const void*>(node) : reinterpret_cast<const void*>(1))
              : nullptr;
    if (object) object->node_ = node;
    return object;
}

// The old field is deleted only if this object owned it, it is not an engine string's own member,
// and it is not the field being bound. A null owner makes the object own the new field. `node_` is
// released in every case.
void ScriptFieldObject::rebind(YvField* field, const void* owner) {
    if (!owner_ && !engineString_ && field_ != field) delete field_;
    field_ = field;
    owner_ = owner;
    node_.release();
}

int32_t ScriptFieldObject::getFieldType() const { return typeId_; }

// Images count their bytes. Vector, color, rotation and matrix types have fixed arities of 3, 2, 4
// and 16. Lists and the Array store count their current values, or 0 if the field is null or not a
// multi-value field. Every other type counts as 1, Date included. `construct` uses this count to
// choose between whole-value and element-wise setting.
int32_t ScriptFieldObject::getCount() const {
    switch (typeId_) {
    case kYvSFImage: {
        auto* image = static_cast<const YvSFImage*>(field_);
        return image ? int32_t(image->byteCount()) : 0;
    }
    case kYvSFColor:
    case kYvSFVec3f:
        return 3;
    case kYvSFVec2f:
        return 2;
    case kYvSFRotation:
        return 4;
    case kYvSFMatrix:
        return 16;
    default:
        if (isListType(typeId_) || typeId_ == 26) {
            auto* list = field_ && field_->IsA(&YvMField::classType) ? static_cast<const YvMField*>(field_) : nullptr;
            return list ? list->getNum() : 0;
        }
        return 1;
    }
}

void ScriptFieldObject::refuseReadonly(ScriptValue& out, ScriptCall* context) {
    ReportWarning(theReporter, "script error: can not assign to readonly variable in %s", fn(context));
    out.setZero();
}

// There are three paths. A string value is parsed into the field through `set`. A field object of
// the same type is copied whole. Anything else is reported and yields zero. On success `out`
// receives the value unless it is the value itself.
void ScriptFieldObject::assignGeneric(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    if (readonly_) return refuseReadonly(out, context);
    if (value.isString() && field_) {
        YvString text;
        value.toString(text);
        // Reading a long text as a value costs steps and keeps its bytes.
        if (!ScriptCall::charge(1 + int64_t(text.getLength()) / 4, context) ||
            !ScriptCall::chargeMemory(text.getLength(), context)) {
            out.setZero();
            return;
        }
        field_->set(text.getString());
        // Needed because an engine string's size may have changed; for every other object it does
        // nothing.
        retallyString();
        if (&out != &value) out.assign(value);
        return;
    }
    if (ScriptObject* object = value.getObject()) {
        ScriptFieldObject* other = object->asFieldObject();
        if (other && other->getFieldType() == getFieldType() && field_ && other->getField()) {
            // A copy of a list costs its length and keeps its bytes.
            const int64_t bytes = scriptheap::fieldBytes(other->getField());
            // One step per 8 bytes, so a copy reported at 800 bytes costs 100 steps and 800 bytes
            // of memory.
            if (!ScriptCall::charge(bytes / 8, context) || !ScriptCall::chargeMemory(bytes, context)) {
                out.setZero();
                return;
            }
            field_->assign(*other->getField());
            retallyString();
            if (&out != &value) out.assign(value);
            return;
        }
        ReportWarning(theReporter, "script error: Variable Assigment, type mismatch in %s", fn(context));
        out.setZero();
        return;
    }
    ReportWarning(theReporter, "script error: Variable Assigment, bad expression in %s", fn(context));
    out.setZero();
}

void ScriptFieldObject::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    assignGeneric(out, value, context);
}

// The base object has no elements, so any index is reported and yields zero.
void ScriptFieldObject::getElement(ScriptValue& out, int32_t, ScriptCall* context) {
    ReportWarning(theReporter, "script error: Unimplemented array in %s", fn(context));
    out.setZero();
}

void ScriptFieldObject::setElement(ScriptValue& out, const ScriptValue&, int32_t, ScriptCall* context) {
    ReportWarning(theReporter, "script error: Unimplemented property array assign in %s", fn(context));
    out.setZero();
}

// The base object has no properties, so every name is reported and yields zero.
void ScriptFieldObject::getMember(ScriptValue& out, YvAtom name, ScriptCall* context) {
    ReportWarning(theReporter, "script error: Unimplemented property %s in %s", name.getString(), fn(context));
    out.setZero();
}

void ScriptFieldObject::setMember(ScriptValue& out, YvAtom name, const ScriptValue&, ScriptCall* context) {
    ReportWarning(theReporter, "script error: Unimplemented property assign %s in %s", name.getString(), fn(context));
    out.setZero();
}

// Marks the field as no longer holding its default before sending the change. With no field,
// nothing is sent.
void ScriptFieldObject::changed() {
    if (!field_) return;
    field_->setDefault(false);
    field_->sendChanged();
}

// The text of a field is built only after `chargeText` accepts it. On refusal `out` is cleared
// rather than zeroed. The result is a new free string, even when there is no field (empty text).
void ScriptFieldObject::toStringMethod(ScriptValue& out) {
    YvString text;
    // The text of a long list is paid for before it is made.
    if (!scriptheap::chargeText(field_)) {
        out.clear();
        return;
    }
    if (field_) field_->get(text);
    out.setObject(newString(text.getString()));
}

// `toString` is the only method here; `args` and `context` are unused, and any other name is
// reported and yields zero.
void ScriptFieldObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    if (name == scriptAtoms().toString) {
        toStringMethod(out);
        return;
    }
    ReportWarning(theReporter, "member function not supported %s", name.getString());
    out.setZero();
}

// Uses the virtual `assign`, so subclass rules such as SFNode's apply. The result is discarded,
// and with no first argument the value stays as it was.
void ScriptFieldObject::assignFirstArgument(ScriptArray& args, ScriptCall* context) {
    if (auto* first = static_cast<ScriptObject*>(args.peek(0))) {
        ScriptValue value;
        first->eval(value, context);
        ScriptValue result;
        assign(result, value, context);
    }
}

// For a single-value type the first argument sets the whole value. Otherwise elements 0..m-1 are
// set by index. Example: an SFVec3f with two arguments has n=3 and m=2, so elements 0 and 1 are
// set and element 2 is kept. An empty list has n=0, so nothing is set. The object itself is the
// result.
void ScriptFieldObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    const int32_t n = getCount();
    const int32_t m = n < args.getCount() ? n : args.getCount();
    if (n == 1) {
        assignFirstArgument(args, context);
    } else {
        setElementsFromArguments(args, m, context);
    }
    out.setObject(this);
}

void ScriptFieldObject::setElementsFromArguments(ScriptArray& args, int32_t count, ScriptCall* context) {
    for (int32_t i = 0; i < count; ++i) {
        auto* argument = static_cast<ScriptObject*>(args.peek(i));
        if (!argument) continue;
        ScriptValue value;
        argument->eval(value, context);
        ScriptValue result;
        setElement(result, value, i, context);
    }
}

// A readonly node field yields zero without the warning the generic path gives. Undefined or any
// number clears the node, and a node value stores its pointer. Everything else, including a null
// field and SFNode field objects, goes to `assignGeneric`.
void ScriptSFNodeObject::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    if (readonly_) {
        out.setZero();
        return;
    }
    auto* field = static_cast<YvSFNode*>(field_);
    if (field && (value.isUndefined() || value.isNumber())) {
        field->setValue(nullptr);
    } else if (field && value.getTag() == kScriptNode) {
        field->setValue(value.getNodePointer());
    } else {
        assignGeneric(out, value, context);
        return;
    }
    if (&out != &value) out.assign(value);
}

// True only when the field exists and holds a node.
bool ScriptSFNodeObject::isTrue() const { return field_ && static_cast<const YvSFNode*>(field_)->getValue(); }

void reportBadArgument(int32_t i, const char* expected, ScriptCall* context) {
    ReportWarning(theReporter, "script error: bad argument value %d, %s in %s ", i, expected, fn(context));
}

namespace {
// Evaluates argument i into value; false when there is none.
bool evalArgument(ScriptArray& args, int32_t i, ScriptCall* context, ScriptValue& value) {
    // An index out of range gives false without a report. An empty slot gives true and leaves
    // `value` as the caller set it.
    if (i < 0 || i >= args.getCount()) return false;
    auto* argument = static_cast<ScriptObject*>(args.get(i));
    if (argument) argument->eval(value, context);
    return true;
}
}  // namespace

bool getFloatArg(ScriptArray& args, int32_t i, ScriptCall* context, float& out) {
    double value = 0;
    if (!getDoubleArg(args, i, context, value)) return false;
    // The double is narrowed, so precision beyond float is lost.
    out = float(value);
    return true;
}

// A missing argument fails silently; one that is present but not a number is reported.
bool getDoubleArg(ScriptArray& args, int32_t i, ScriptCall* context, double& out) {
    ScriptValue value;
    if (!evalArgument(args, i, context, value)) return false;
    if (!value.isNumber()) {
        reportBadArgument(i, "Number expected", context);
        return false;
    }
    out = value.getNumber();
    return true;
}

bool getIntArg(ScriptArray& args, int32_t i, ScriptCall* context, int32_t& out) {
    ScriptValue value;
    if (!evalArgument(args, i, context, value)) return false;
    if (!value.isNumber()) {
        reportBadArgument(i, "integer Number expected", context);
        return false;
    }
    // The number is clamped into the int32 range by `scriptClampInt32`.
    out = scriptClampInt32(value.getNumber());
    return true;
}

bool getStringArg(ScriptArray& args, int32_t i, ScriptCall* context, YvString& out) {
    ScriptValue value;
    if (!evalArgument(args, i, context, value)) return false;
    const uint8_t tag = value.getTag();
    // Only undefined and node values are refused. Numbers and objects are turned into their text.
    if (tag == kScriptUndefined || tag == kScriptNode) {
        reportBadArgument(i, "String expected", context);
        return false;
    }
    YvString text;
    value.toString(text);
    out = text;
    return true;
}

namespace {
const char* expectationOf(int32_t typeId) {
    switch (typeId) {
    case kYvSFVec3f: return "SFVec3f expected";
    case kYvSFVec2f: return "SFVec2f expected";
    case kYvSFRotation: return "SFRotation expected";
    case kYvSFString: return "SFString expected";
    case kYvMFInt32: return "MFInt32 expected";
    case kYvMFVec3f: return "MFVec3f expected";
    case kYvMFRotation: return "MFRotation expected";
    case kYvSFMatrix: return "Matrix expected";
    default: return "Object expected";
    }
}
}  // namespace

// `hold` keeps the evaluated value in the caller's scope, so the object that owns the returned
// field stays referenced while the caller uses the field. The type id must match exactly, so a
// Date object (27) is refused where an SFTime is asked for.
bool getFieldArg(ScriptArray& args, int32_t i, ScriptCall* context, int32_t typeId, YvField*& out, ScriptValue& hold) {
    ScriptValue& value = hold;
    value.clear();
    if (!evalArgument(args, i, context, value)) return false;
    ScriptObject* object = value.getObject();
    ScriptFieldObject* fieldObject = object ? object->asFieldObject() : nullptr;
    if (!fieldObject || fieldObject->getFieldType() != typeId || !fieldObject->getField()) {
        reportBadArgument(i, expectationOf(typeId), context);
        return false;
    }
    out = fieldObject->getField();
    return true;
}

bool getVec3fArg(ScriptArray& args, int32_t i, ScriptCall* context, Point3& out) {
    YvField* field = nullptr;
    ScriptValue hold;
    if (!getFieldArg(args, i, context, kYvSFVec3f, field, hold)) return false;
    auto* vec = static_cast<YvSFVec3f*>(field);
    // The components are copied out before the local `hold` goes out of scope.
    out.Set(vec->x, vec->y, vec->z);
    return true;
}

bool getRotationArg(ScriptArray& args, int32_t i, ScriptCall* context, float out[4]) {
    YvField* field = nullptr;
    ScriptValue hold;
    if (!getFieldArg(args, i, context, kYvSFRotation, field, hold)) return false;
    auto* rotation = static_cast<YvSFRotation*>(field);
    out[0] = rotation->x;
    out[1] = rotation->y;
    out[2] = rotation->z;
    out[3] = rotation->angle;
    return true;
}

bool getMatrixArg(ScriptArray& args, int32_t i, ScriptCall* context, Matrix4& out) {
    // Set first, so `out` is the identity when the argument is missing or wrong.
    out.SetIdentity();
    YvField* field = nullptr;
    ScriptValue hold;
    if (!getFieldArg(args, i, context, kYvSFMatrix, field, hold)) return false;
    out = static_cast<YvSFMatrix*>(field)->value;
    return true;
}

namespace {
// The field of a field-object argument of the type, cast to its class.
template <class Field>
bool getTypedFieldArg(ScriptArray& args, int32_t i, ScriptCall* context, int32_t typeId, Field*& out,
                      ScriptValue& hold) {
    YvField* field = nullptr;
    if (!getFieldArg(args, i, context, typeId, field, hold)) return false;
    out = static_cast<Field*>(field);
    return true;
}
}  // namespace

bool getSFStringArg(ScriptArray& args, int32_t i, ScriptCall* context, YvSFString*& out, ScriptValue& hold) {
    return getTypedFieldArg(args, i, context, kYvSFString, out, hold);
}
bool getSFVec3fFieldArg(ScriptArray& args, int32_t i, ScriptCall* context, YvSFVec3f*& out, ScriptValue& hold) {
    return getTypedFieldArg(args, i, context, kYvSFVec3f, out, hold);
}
bool getSFRotationFieldArg(ScriptArray& args, int32_t i, ScriptCall* context, YvSFRotation*& out, ScriptValue& hold) {
    return getTypedFieldArg(args, i, context, kYvSFRotation, out, hold);
}
bool getMFInt32Arg(ScriptArray& args, int32_t i, ScriptCall* context, YvMFInt32*& out, ScriptValue& hold) {
    return getTypedFieldArg(args, i, context, kYvMFInt32, out, hold);
}
bool getMFVec3fArg(ScriptArray& args, int32_t i, ScriptCall* context, YvMFVec3f*& out, ScriptValue& hold) {
    return getTypedFieldArg(args, i, context, kYvMFVec3f, out, hold);
}
bool getMFRotationArg(ScriptArray& args, int32_t i, ScriptCall* context, YvMFRotation*& out, ScriptValue& hold) {
    return getTypedFieldArg(args, i, context, kYvMFRotation, out, hold);
}
// Fails unless there is exactly one argument, before anything is evaluated.
bool getOnlySFVec2fArg(ScriptArray& args, ScriptCall* context, YvSFVec2f*& out, ScriptValue& hold) {
    return args.getCount() == 1 && getTypedFieldArg(args, 0, context, kYvSFVec2f, out, hold);
}
bool getOnlySFVec3fArg(ScriptArray& args, ScriptCall* context, YvSFVec3f*& out, ScriptValue& hold) {
    return args.getCount() == 1 && getTypedFieldArg(args, 0, context, kYvSFVec3f, out, hold);
}

namespace {
// Assigns a new free object over field to what argument i designates.
bool assignToArgument(ScriptArray& args, int32_t i, ScriptCall* context, int32_t typeId, YvField* field) {
    auto* argument = static_cast<ScriptObject*>(args.peek(i));
    if (i < 0 || i >= args.getCount() || !argument) {
        delete field;
        return false;
    }
    ScriptValue temp;
    ScriptObject* target = argument->evalObject(context, temp);
    if (!target) {
        delete field;
        return false;
    }
    target->addRef();
    ScriptValue value;
    value.setObject(ScriptFieldObject::create(typeId, field, false, nullptr));
    ScriptValue result;
    static_cast<ScriptReference*>(target)->assign(result, value, context);
    target->release();
    return true;
}
}  // namespace

// Builds a fresh SFVec3f from the point and hands it to `assignToArgument`, which owns it from
// then on.
bool setVec3fArg(ScriptArray& args, int32_t i, ScriptCall* context, const Point3& value) {
    auto* field = new YvSFVec3f();
    field->x = value.x;
    field->y = value.y;
    field->z = value.z;
    return assignToArgument(args, i, context, kYvSFVec3f, field);
}

bool setRotationArg(ScriptArray& args, int32_t i, ScriptCall* context, const float value[4]) {
    auto* field = new YvSFRotation();
    field->x = value[0];
    field->y = value[1];
    field->z = value[2];
    field->angle = value[3];
    return assignToArgument(args, i, context, kYvSFRotation, field);
}

// The caller owns the returned list, which is never null. A plain value becomes a one-element list
// of its text. An MFString is copied and an SFString gives one element. Any other object is
// reported and gives an empty list.
YvMFString* toMFString(const ScriptValue& value, ScriptCall* context) {
    auto* list = new YvMFString();
    list->setNum(0);
    ScriptObject* object = value.getObject();
    if (!object) {
        YvString text;
        value.toString(text);
        const char* texts[] = {text.getString()};
        list->setValues(1, texts);
        return list;
    }
    ScriptFieldObject* fieldObject = object->asFieldObject();
    YvField* field = fieldObject ? fieldObject->getField() : nullptr;
    if (field && field->getType() == kYvMFString) {
        list->copyFrom(*field);
    } else if (field && field->getType() == kYvSFString) {
        const char* texts[] = {static_cast<YvSFString*>(field)->getValue()};
        list->setValues(1, texts);
    } else {
        ReportWarning(theReporter, "script error: Bad MFString expression in %s", fn(context));
    }
    return list;
}

// The caller owns the returned list, which is never null. A node value or an SFNode field gives
// one element, and the SFNode's element may be a null node. An MFNode's values are copied.
// Anything else is reported and gives an empty list.
YvMFNode* toMFNode(const ScriptValue& value, ScriptCall* context) {
    auto* list = new YvMFNode();
    list->setNum(0);
    if (value.getTag() == kScriptNode) {
        list->setValue(value.getNodePointer());
        return list;
    }
    ScriptObject* object = value.getObject();
    if (!object) {
        ReportWarning(theReporter, "vrmlscript:Bad MFNode expression in %s", fn(context));
        return list;
    }
    ScriptFieldObject* fieldObject = object->asFieldObject();
    YvField* field = fieldObject ? fieldObject->getField() : nullptr;
    if (field && field->getType() == kYvSFNode) {
        list->setValue(static_cast<YvSFNode*>(field)->getValue());
    } else if (field && field->getType() == kYvMFNode) {
        auto* nodes = static_cast<YvMFNode*>(field);
        list->setValues(nodes->getNum(), nodes->getValues());
    } else {
        ReportWarning(theReporter, "script error: Bad MFNode expression in %s", fn(context));
    }
    return list;
}
