/*
 * Implements script objects over list (MF) fields. The base class checks indices, grows the list
 * (charging the growth to the running call), and then hands each read or write to a per-type
 * readElement or writeElement. Those overrides cover numbers, times, strings, nodes, vectors,
 * colours, rotations and script arrays. Element writes sort a value into one of four cases: stored
 * as is, stored from a field object of an accepted type, a silent 0, or refused with a warning.
 * Element proxies stand for one element. ScriptElementProxy forwards to the list's getElement and
 * setElement. The typed proxy edits a copy of the element and stores it back. Every proxy adds a
 * reference to its list in its constructor and releases it in its destructor.
 */
#include "script/ScriptListObjects.h"

#include <type_traits>

#include "base/Point3.h"
#include "base/Quaternion.h"
#include "base/Reporter.h"
#include "script/ScriptHeap.h"
#include "script/ScriptProgram.h"
#include "script/YvMFValue.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

namespace {

const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

// The single-value type of a list type.
int32_t elementTypeOf(int32_t listType) {
    // Used by ScriptMFCompoundObject::readElement with its typeId_; any list type outside these
    // six gives 0.
    switch (listType) {
    case kYvMFVec2f: return kYvSFVec2f;
    case kYvMFVec3f: return kYvSFVec3f;
    case kYvMFColor: return kYvSFColor;
    case kYvMFRotation: return kYvSFRotation;
    case kYvMFNode: return kYvSFNode;
    case kYvMFString: return kYvSFString;
    default: return 0;
    }
}

// Gives the field object only when it really holds a field. A non-object, an object that is not a
// field object, or a field object with a null field all give nullptr, so callers may use
// getField() of the result without another check.
ScriptFieldObject* fieldObjectOf(const ScriptValue& value) {
    ScriptObject* object = value.getObject();
    ScriptFieldObject* fieldObject = object ? object->asFieldObject() : nullptr;
    return fieldObject && fieldObject->getField() ? fieldObject : nullptr;
}

// The floats of a vector, colour or rotation field.
void floatsOf(const YvField* field, float out[4]) {
    // out[3] stays 0 for everything but a rotation, so callers can always read all four floats.
    out[3] = 0;
    switch (field->getType()) {
    case kYvSFVec2f: {
        auto* f = static_cast<const YvSFVec2f*>(field);
        // z is zeroed so all three entries are defined for a 2D vector.
        out[0] = f->x, out[1] = f->y, out[2] = 0;
        break;
    }
    case kYvSFColor: {
        auto* f = static_cast<const YvSFColor*>(field);
        out[0] = f->red, out[1] = f->green, out[2] = f->blue;
        break;
    }
    case kYvSFRotation: {
        auto* f = static_cast<const YvSFRotation*>(field);
        out[0] = f->x, out[1] = f->y, out[2] = f->z, out[3] = f->angle;
        break;
    }
    // Any type not matched above is read as SFVec3f. Callers must therefore pass one of the four
    // float field types; string and node fields are handled in storeElement before this is
    // reached.
    default: {
        auto* f = static_cast<const YvSFVec3f*>(field);
        out[0] = f->x, out[1] = f->y, out[2] = f->z;
        break;
    }
    }
}

// Whether a single-value type may be stored into the list type.
bool acceptsElement(int32_t listType, int32_t type) {
    switch (listType) {
    // A 2D list keeps the first two floats of a 3D vector or colour; for example, a colour (0.2,
    // 0.4, 0.6) stored into MFVec2f gives (0.2, 0.4).
    case kYvMFVec2f: return type == kYvSFVec2f || type == kYvSFVec3f || type == kYvSFColor;
    case kYvMFVec3f:
    // 3D vectors and colours are interchangeable at three floats each; a 2D vector is not accepted
    // here, because it has no real third float.
    case kYvMFColor: return type == kYvSFVec3f || type == kYvSFColor;
    case kYvMFRotation: return type == kYvSFRotation;
    default: return false;
    }
}

// Stores the value of a single-value field as element i of a list (long
// enough); one event.
void storeElement(YvMField* list, int32_t i, const YvField* element) {
    // String and node lists copy the element's value directly and return. Only the float-based
    // list types go on to floatsOf.
    switch (list->getType()) {
    case kYvMFString:
        static_cast<YvMFString*>(list)->set1Value(i, YvString(static_cast<const YvSFString*>(element)->getValue()));
        return;
    case kYvMFNode:
        static_cast<YvMFNode*>(list)->set1Value(i, static_cast<const YvSFNode*>(element)->getValue());
        return;
    default:
        break;
    }
    float v[4];
    floatsOf(element, v);
    switch (list->getType()) {
    case kYvMFVec2f: static_cast<YvMFVec2f*>(list)->set1Value(i, YvVec2{v[0], v[1]}); break;
    case kYvMFVec3f: static_cast<YvMFVec3f*>(list)->set1Value(i, Point3(v[0], v[1], v[2])); break;
    case kYvMFColor: static_cast<YvMFColor*>(list)->set1Value(i, Point3(v[0], v[1], v[2])); break;
    case kYvMFRotation: {
        Float4 r;
        r.Set(v[0], v[1], v[2], v[3]);
        static_cast<YvMFRotation*>(list)->set1Value(i, r);
        break;
    }
    // An unknown list type stores nothing.
    default: break;
    }
}

// How an element write treats a value: a plain value (a number or a node,
// when plain says so) is stored as it is, an object of an accepted type by its
// field, an object of another type gives 0 silently, anything else gets the
// array-assign message.
enum class WriteKind { Plain, Field, Zero, Refused };
template <class Accepts>
WriteKind classifyWrite(const ScriptValue& value, bool plain, Accepts accepts, YvField*& field) {
    // The plain test comes first, so a value the caller calls plain is never inspected as an
    // object.
    if (plain) return WriteKind::Plain;
    if (ScriptFieldObject* object = fieldObjectOf(value)) {
        if (!accepts(object->getFieldType())) return WriteKind::Zero;
        // field is set only in the Field case; in every other case it keeps the value the caller
        // gave it.
        field = object->getField();
        return WriteKind::Field;
    }
    // A non-object that is not plain, such as text written into a number list, gets Refused and
    // its warning. An object that is not a usable field object gets a silent Zero.
    return value.isObject() ? WriteKind::Zero : WriteKind::Refused;
}

}  // namespace

// Only growth is charged, at (n - from) times the list's element size. For example, if
// elementBytes gives 12, growing a 3-element list to 10 charges 7 * 12 = 84. Keeping or shrinking
// the length costs nothing and gives true.
bool ScriptMFFieldObject::chargeGrowth(const YvMField* list, int32_t n) {
    const int32_t from = list->getNum();
    if (n <= from) return true;
    // The product is formed in 64 bits, so a count up to kScriptMaxListLength times a large
    // element size cannot overflow.
    return scriptheap::chargeGrowth(int64_t(n - from) * scriptheap::elementBytes(list));
}

YvMField* ScriptMFFieldObject::getList() const {
    // Null when there is no field or the field is not a list. getElement, setElement, setMember
    // and construct all check for this before using the list.
    return field_ && field_->IsA(&YvMField::classType) ? static_cast<YvMField*>(field_) : nullptr;
}

void ScriptMFFieldObject::reportBadIndex(int32_t index, ScriptCall* context) {
    ReportWarning(theReporter, "script error:Bad index %d in %s", index, fn(context));
}

void ScriptMFFieldObject::arrayAssignRefused(ScriptValue& out, ScriptCall* context) {
    ReportWarning(theReporter, "Unimplemented array assign in %s", fn(context));
    // writeElement overrides return through here for values they cannot store, so the result of
    // the write becomes 0 after the warning.
    out.setZero();
}

// Checks the index against the current length before calling readElement, so overrides may index
// the list's values without checking. For example, index 3 of a 3-element list warns and gives 0.
void ScriptMFFieldObject::getElement(ScriptValue& out, int32_t index, ScriptCall* context) {
    YvMField* list = getList();
    if (!list || index < 0 || index >= list->getNum()) {
        reportBadIndex(index, context);
        out.setZero();
        return;
    }
    readElement(out, index, context);
}

// Fallback for list types that have no override: warns and gives 0.
void ScriptMFFieldObject::readElement(ScriptValue& out, int32_t, ScriptCall* context) {
    ReportWarning(theReporter, "Unimplemented array in %s", fn(context));
    out.setZero();
}

void ScriptMFFieldObject::writeElement(ScriptValue& out, const ScriptValue&, int32_t, ScriptCall* context) {
    arrayAssignRefused(out, context);
}

// The order is: index bound, then read-only, then list presence, then growth. A write at or past
// the end grows the list to index + 1 first. For example, writing index 5 of a 2-element list
// makes it 6 long before writeElement stores element 5.
void ScriptMFFieldObject::setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) {
    YvMField* list = getList();
    // Past the largest length a write would allocate for any number.
    if (index < 0 || index >= kScriptMaxListLength) {
        reportBadIndex(index, context);
        out.setZero();
        return;
    }
    // The read-only refusal comes after the index check, so a bad index on a read-only list gets
    // the bad-index message instead.
    if (readonly_) return refuseReadonly(out, context);
    // A missing list gives 0 without any message.
    if (!list) {
        out.setZero();
        return;
    }
    // This also holds for index = num - 1. There chargeGrowth(num) charges nothing and setNum
    // keeps the same length.
    if (index + 1 >= list->getNum()) {
        if (!chargeGrowth(list, index + 1)) {
            out.setZero();
            return;
        }
        list->setNum(index + 1);
    }
    writeElement(out, value, index, context);
}

// The element as an object is a proxy that forwards to this list's getElement and setElement.
// Number and array lists use it; the string, node and compound lists override this with typed
// proxies.
ScriptObject* ScriptMFFieldObject::getElementObject(int32_t index, ScriptCall*) {
    return new ScriptElementProxy(this, index);
}

void ScriptMFFieldObject::getMember(ScriptValue& out, YvAtom name, ScriptCall* context) {
    if (name == scriptAtoms().length) out.setNumber(getCount());
    else ScriptFieldObject::getMember(out, name, context);
}

// Only length on a list is handled here. A number up to kScriptMaxListLength sets the length after
// charging the growth, and the result is the new count. A larger number warns and gives 0.
void ScriptMFFieldObject::setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) {
    YvMField* list = getList();
    if (name == scriptAtoms().length && list) {
        if (value.isNumber()) {
            const int64_t n = scriptToInt64(value.getNumber());
            if (n > kScriptMaxListLength) {
                // The warning shows the value clamped to 32 bits, because the 64-bit n may not fit
                // in int32_t.
                reportBadIndex(scriptClampInt32(value.getNumber()), context);
                out.setZero();
                return;
            }
            // A negative length changes nothing: for example, length = -1 gives back the current
            // count.
            if (n >= 0) {
                if (!chargeGrowth(list, int32_t(n))) {
                    out.setZero();
                    return;
                }
                list->setNum(int32_t(n));
            }
            out.setNumber(list->getNum());
            return;
        }
        // After this warning a non-number falls through to the base setMember.
        ReportWarning(theReporter, "length Assigment, bad expression in %s", fn(context));
    }
    ScriptFieldObject::setMember(out, name, value, context);
}

void ScriptMFFieldObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    ScriptFieldObject::callMethod(out, name, args, context);
}

void ScriptMFFieldObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    // Sizes the list to the argument count before handing the arguments over, so three arguments
    // give a list of exactly three elements.
    if (YvMField* list = getList()) list->setNum(args.getCount());
    setElementsFromArguments(args, args.getCount(), context);
    // The constructed value is this object itself.
    out.setObject(this);
}

// --- numbers ---

void ScriptMFInt32Object::readElement(ScriptValue& out, int32_t index, ScriptCall*) {
    out.setNumber(static_cast<YvMFInt32*>(field_)->getValues()[index]);
}

void ScriptMFInt32Object::writeElement(ScriptValue& out, const ScriptValue& value, int32_t index,
                                       ScriptCall* context) {
    auto* list = static_cast<YvMFInt32*>(field_);
    YvField* element = nullptr;
    // A number is stored after scriptToInt32, and an SFInt32 object is stored by its value.
    switch (classifyWrite(value, value.isNumber(), [](int32_t t) { return t == kYvSFInt32; }, element)) {
    case WriteKind::Plain: list->set1Value(index, scriptToInt32(value.getNumber())); break;
    case WriteKind::Field: list->set1Value(index, static_cast<YvSFInt32*>(element)->getValue()); break;
    case WriteKind::Zero: return out.setZero();
    case WriteKind::Refused: return arrayAssignRefused(out, context);
    }
    // The result of the write is the given value. The address test skips copying a value onto
    // itself when out and value are the same object.
    if (&out != &value) out.assign(value);
}

void ScriptMFFloatObject::readElement(ScriptValue& out, int32_t index, ScriptCall*) {
    out.setNumber(static_cast<YvMFFloat*>(field_)->getValues()[index]);
}

void ScriptMFFloatObject::writeElement(ScriptValue& out, const ScriptValue& value, int32_t index,
                                       ScriptCall* context) {
    auto* list = static_cast<YvMFFloat*>(field_);
    // Numbers are narrowed to float, and only SFFloat objects are taken. Unlike the Int32 list,
    // any other object here gets the refusal warning rather than a silent 0.
    ScriptFieldObject* object = fieldObjectOf(value);
    if (value.isNumber()) list->set1Value(index, float(value.getNumber()));
    else if (object && object->getFieldType() == kYvSFFloat)
        list->set1Value(index, static_cast<YvSFFloat*>(object->getField())->getValue());
    else return arrayAssignRefused(out, context);
    if (&out != &value) out.assign(value);
}

void ScriptMFTimeObject::readElement(ScriptValue& out, int32_t index, ScriptCall*) {
    out.setNumber(static_cast<YvMFTime*>(field_)->getValues()[index]);
}

void ScriptMFTimeObject::writeElement(ScriptValue& out, const ScriptValue& value, int32_t index,
                                      ScriptCall* context) {
    auto* list = static_cast<YvMFTime*>(field_);
    ScriptFieldObject* object = fieldObjectOf(value);
    // Numbers are stored unchanged as time. SFTime objects are taken, and SFFloat objects are
    // widened to double. Anything else is refused with the warning.
    if (value.isNumber()) list->set1Value(index, value.getNumber());
    else if (object && object->getFieldType() == kYvSFTime)
        list->set1Value(index, static_cast<YvSFTime*>(object->getField())->getValue());
    else if (object && object->getFieldType() == kYvSFFloat)
        list->set1Value(index, static_cast<YvSFFloat*>(object->getField())->getValue());
    else return arrayAssignRefused(out, context);
    if (&out != &value) out.assign(value);
}

// --- strings ---

void ScriptMFStringObject::readElement(ScriptValue& out, int32_t index, ScriptCall*) {
    // An owned copy: a pointer into the list would dangle once the list changes.
    out.setOwnedText(new YvString(static_cast<YvMFString*>(field_)->getString(index)));
}

// Every value is turned into text, so this write never refuses. If the text length cannot be
// charged, out becomes 0 and the element keeps its old text. The list keeps the longer length,
// because setElement grew it before this call.
void ScriptMFStringObject::writeElement(ScriptValue& out, const ScriptValue& value, int32_t index,
                                        ScriptCall* context) {
    YvString text;
    value.toString(text);
    // The list keeps a copy of the text.
    if (!ScriptCall::chargeMemory(text.getLength(), context)) {
        out.setZero();
        return;
    }
    static_cast<YvMFString*>(field_)->set1Value(index, text);
    if (&out != &value) out.assign(value);
}

// Assigning another MFString copies it whole; any other value becomes a one-element list holding
// its text. For example, copying a field of 80 bytes charges 10 units of work and 80 bytes of
// memory.
void ScriptMFStringObject::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    auto* list = static_cast<YvMFString*>(field_);
    if (readonly_) return refuseReadonly(out, context);
    if (!list) {
        out.setZero();
        return;
    }
    ScriptFieldObject* object = fieldObjectOf(value);
    if (object && object->getFieldType() == kYvMFString) {
        // The copy costs its length and keeps its bytes.
        const int64_t bytes = scriptheap::fieldBytes(object->getField());
        // Work is charged first; if that fails, memory is not charged and the list is left
        // unchanged.
        if (!ScriptCall::charge(bytes / 8, context) || !ScriptCall::chargeMemory(bytes, context)) {
            out.setZero();
            return;
        }
        list->assign(*object->getField());
    } else {
        YvString text;
        value.toString(text);
        if (!ScriptCall::chargeMemory(text.getLength(), context)) {
            out.setZero();
            return;
        }
        // The list is cut to one element before the text is stored at index 0.
        list->setNum(1);
        list->set1Value(0, text);
    }
    if (&out != &value) out.assign(value);
}

ScriptObject* ScriptMFStringObject::getElementObject(int32_t index, ScriptCall*) {
    // The proxy takes the list's read-only flag and copies the text at index into its own
    // SFString.
    return new ScriptMFStringElementProxy(this, index, readonly_ != 0, kYvSFString);
}

// --- nodes ---

void ScriptMFNodeObject::readElement(ScriptValue& out, int32_t index, ScriptCall*) {
    // get1Field gives a separate SFNode field for the element, and that field is wrapped in a new
    // field object.
    out.setObject(ScriptFieldObject::create(kYvSFNode, static_cast<YvMField*>(field_)->get1Field(index), false,
                                            nullptr));
}

void ScriptMFNodeObject::writeElement(ScriptValue& out, const ScriptValue& value, int32_t index,
                                      ScriptCall* context) {
    auto* list = static_cast<YvMFNode*>(field_);
    YvField* element = nullptr;
    // Here plain means a script node value, which is stored by its node pointer.
    const bool node = value.getTag() == kScriptNode;
    switch (classifyWrite(value, node, [](int32_t t) { return t == kYvSFNode; }, element)) {
    case WriteKind::Plain: list->set1Value(index, value.getNodePointer()); break;
    case WriteKind::Field: list->set1Value(index, static_cast<YvSFNode*>(element)->getValue()); break;
    case WriteKind::Zero: return out.setZero();
    case WriteKind::Refused: return arrayAssignRefused(out, context);
    }
    if (&out != &value) out.assign(value);
}

ScriptObject* ScriptMFNodeObject::getElementObject(int32_t index, ScriptCall*) {
    return new ScriptMFNodeElementProxy(this, index, readonly_ != 0, kYvSFNode);
}

// --- vectors, colours, rotations ---

void ScriptMFCompoundObject::readElement(ScriptValue& out, int32_t index, ScriptCall*) {
    // The element type comes from typeId_; for example, MFColor gives SFColor objects.
    out.setObject(ScriptFieldObject::create(elementTypeOf(typeId_), static_cast<YvMField*>(field_)->get1Field(index),
                                            false, nullptr));
}

void ScriptMFCompoundObject::writeElement(ScriptValue& out, const ScriptValue& value, int32_t index,
                                          ScriptCall* context) {
    YvField* element = nullptr;
    const int32_t listType = typeId_;
    // plain is false, so numbers and texts are refused. Only field objects of the types
    // acceptsElement allows reach storeElement.
    switch (classifyWrite(value, false, [listType](int32_t t) { return acceptsElement(listType, t); }, element)) {
    case WriteKind::Plain:
    case WriteKind::Field: storeElement(static_cast<YvMField*>(field_), index, element); break;
    case WriteKind::Zero: return out.setZero();
    case WriteKind::Refused: return arrayAssignRefused(out, context);
    }
    if (&out != &value) out.assign(value);
}

ScriptObject* ScriptMFCompoundObject::getElementObject(int32_t index, ScriptCall*) {
    const bool r = readonly_ != 0;
    // The proxy type follows the list type, and the default case covers MFVec3f.
    switch (typeId_) {
    case kYvMFVec2f: return new ScriptMFVec2fElementProxy(this, index, r, kYvSFVec2f);
    case kYvMFColor: return new ScriptMFColorElementProxy(this, index, r, kYvSFColor);
    case kYvMFRotation: return new ScriptMFRotationElementProxy(this, index, r, kYvSFRotation);
    default: return new ScriptMFVec3fElementProxy(this, index, r, kYvSFVec3f);
    }
}

ScriptObject* ScriptMFVec3fObject::getElementObject(int32_t index, ScriptCall* context) {
    // A negative index warns and gives no object. Any other index, even one past the end, gets a
    // proxy; the proxy constructor copies only elements within range.
    if (index < 0) {
        reportBadIndex(index, context);
        return nullptr;
    }
    return ScriptMFCompoundObject::getElementObject(index, context);
}

// --- script arrays ---

void ScriptArrayObject::readElement(ScriptValue& out, int32_t index, ScriptCall*) {
    // The stored script value is copied into out.
    out.assign(static_cast<YvMFValue*>(field_)->get1Value(index));
}

void ScriptArrayObject::writeElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall*) {
    // Any script value is stored, so writes to a script array are never refused.
    static_cast<YvMFValue*>(field_)->set1Value(index, value);
    if (&out != &value) out.assign(value);
}

// --- proxies ---

ScriptElementProxy::ScriptElementProxy(ScriptMFFieldObject* target, int32_t index)
    : ScriptFieldObject(nullptr, false, reinterpret_cast<const void*>(1), 0), target_(target), index_(index) {
    // The proxy keeps its list alive until the destructor releases it.
    target_->addRef();
}

ScriptElementProxy::~ScriptElementProxy() { target_->release(); }

// The type reported is the list's type, not an element type.
int32_t ScriptElementProxy::getFieldType() const { return target_->getFieldType(); }

void ScriptElementProxy::eval(ScriptValue& out, ScriptCall* context) { target_->getElement(out, index_, context); }

void ScriptElementProxy::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    // The list's own result is dropped, and the proxy's result is the given value.
    ScriptValue result;
    target_->setElement(result, value, index_, context);
    if (&out != &value) out.assign(value);
}

// Makes a new field of the element type. For an index within range, it fills that field from the
// list element, marks it non-default and sends its change. For any other index, the field stays as
// newField made it, and a later write back grows the list.
template <class Element>
ScriptTypedElementProxy<Element>::ScriptTypedElementProxy(ScriptMFFieldObject* list, int32_t index, bool readonly,
                                                          int32_t typeId)
    : Element(ScriptFieldObject::newField(typeId), readonly, nullptr, typeId), list_(list), index_(index) {
    list_->addRef();
    YvMField* field = list_->getList();
    if (field && this->field_ && index >= 0 && index < field->getNum()) {
        YvField* element = field->get1Field(index);
        if (element) {
            this->field_->copyFrom(*element);
            // The field from get1Field is needed only for the copy and is deleted right after.
            delete element;
        }
        this->field_->setDefault(false);
        this->field_->sendChanged();
    }
}

template <class Element>
ScriptTypedElementProxy<Element>::~ScriptTypedElementProxy() {
    list_->release();
}

// Follows the same steps as setElement (index bound, growth charge, setNum) and then stores the
// proxy's whole field. Read-only, a missing list or a missing field return without storing
// anything.
template <class Element>
void ScriptTypedElementProxy<Element>::writeBack(ScriptCall* context) {
    YvMField* list = list_->getList();
    if (this->readonly_ || !list || !this->field_) return;
    if (index_ < 0 || index_ >= kScriptMaxListLength) {
        ReportWarning(theReporter, "script error:Bad index %d in %s", index_, ScriptCall::functionName(context));
        return;
    }
    if (index_ + 1 >= list->getNum()) {
        // Growing the list through an element costs what growing it by index does.
        if (!ScriptMFFieldObject::chargeGrowth(list, index_ + 1)) return;
        list->setNum(index_ + 1);
    }
    storeElement(list, index_, this->field_);
}

// Read-only is checked before the element's own assign, so the copy stays unchanged as well.
template <class Element>
void ScriptTypedElementProxy<Element>::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    // The element of a read-only list is refused as the list refuses it.
    if (this->readonly_) return this->refuseReadonly(out, context);
    Element::assign(out, value, context);
    writeBack(context);
}

template <class Element>
void ScriptTypedElementProxy<Element>::setElement(ScriptValue& out, const ScriptValue& value, int32_t index,
                                                  ScriptCall* context) {
    // What is written into a node goes to the node, which the list's
    // read-only flag does not cover.
    if constexpr (!std::is_same_v<Element, ScriptSFNodeObject>)
        if (this->readonly_) return this->refuseReadonly(out, context);
    // The element type's own setElement changes the copy before it is written back.
    Element::setElement(out, value, index, context);
    // A node element is written back only by assign: what is written into a
    // node goes to the node itself.
    if constexpr (!std::is_same_v<Element, ScriptSFNodeObject>) writeBack(context);
}

// Explicit instantiations for the six element types named by the aliases in the header, because
// the template's members are defined only in this file.
template class ScriptTypedElementProxy<ScriptSFStringObject>;
template class ScriptTypedElementProxy<ScriptSFVec2fObject>;
template class ScriptTypedElementProxy<ScriptSFVec3fObject>;
template class ScriptTypedElementProxy<ScriptSFColorObject>;
template class ScriptTypedElementProxy<ScriptSFRotationObject>;
template class ScriptTypedElementProxy<ScriptSFNodeObject>;
