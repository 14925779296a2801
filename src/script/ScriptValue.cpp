/*
 * Implements the script value cell, a tagged union that holds a number, borrowed or owned text, a
 * node or a script object. Nodes and objects are reference-counted, and owned text is deep-copied.
 * The same file turns values into truth and text, provides a growable pointer array, and gives
 * ScriptObject and ScriptReference fallbacks that warn or yield 0 or null. It also clamps numbers
 * to int32 and builds the shared table of member-name atoms. The setters take a reference to the
 * new payload before releasing the old one, so assigning a value to itself stays valid.
 */
#include "script/ScriptValue.h"

#include <cmath>
#include <cstring>

#include "base/CLocale.h"
#include "base/Reporter.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptHeap.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvString.h"

// A shared constant that holds the number 0.
const ScriptValue scriptZero(0.0);

// Grows to the first capacity that is at least n, doubling from the current capacity, or from 4
// when there is none; for example, capacity 4 and n=9 gives 16. Existing pointers are copied over,
// and the slots past count_ are left uninitialized.
void ScriptArray::reserve(int32_t n) {
    int32_t capacity = capacity_ == 0 ? 4 : capacity_;
    while (capacity < n) capacity *= 2;
    void** items = new void*[size_t(capacity)];
    if (count_ > 0) std::memcpy(items, items_, size_t(count_) * sizeof(void*));
    delete[] items_;
    items_ = items;
    capacity_ = capacity;
}

// Makes slot i valid. A negative i is ignored. Otherwise the capacity grows as needed, each slot
// from the old count through i is set to null, and the count becomes at least i+1. For example,
// count 2 and i=4 nulls slots 2 to 4 and sets the count to 5.
void ScriptArray::ensureIndex(int32_t i) {
    if (i < 0) return;
    if (capacity_ < i + 1) reserve(i + 1);
    for (int32_t k = count_; k <= i; ++k) items_[k] = nullptr;
    if (count_ < i + 1) count_ = i + 1;
}

// Works on this value's own tag_ and payload_, which must already match source. Owned text is
// duplicated into a new YvString, and nodes and objects gain one reference, so the two values can
// be released independently.
void ScriptValue::copyHeld(const ScriptValue& source) {
    switch (tag_) {
    case kScriptOwnedText:
        if (source.payload_.string) payload_.string = new YvString(*source.payload_.string);
        break;
    case kScriptNode:
        if (payload_.node) payload_.node->ref();
        break;
    case kScriptObject:
        if (payload_.object) payload_.object->addRef();
        break;
    default:
        break;
    }
}

// For nodes and objects, the payload pointer is cleared before unref or release is called. A look
// at this value during that call therefore sees null.
void ScriptValue::releaseHeld() {
    switch (tag_) {
    case kScriptOwnedText:
        delete payload_.string;
        payload_.string = nullptr;
        break;
    case kScriptNode:
        if (YvNode* node = payload_.node) {
            payload_.node = nullptr;
            node->unref();
        }
        break;
    case kScriptObject:
        if (ScriptObject* object = payload_.object) {
            payload_.object = nullptr;
            object->release();
        }
        break;
    default:
        break;
    }
}

// Takes the pointer without copying it, and releaseHeld deletes it later.
void ScriptValue::setOwnedText(YvString* text) {
    release();
    tag_ = kScriptOwnedText;
    payload_.string = text;
}

void ScriptValue::setObject(ScriptObject* object) {
    // The new object is held before the old one goes: they may be the same.
    if (object) object->addRef();
    release();
    tag_ = kScriptObject;
    payload_.object = object;
}

// Uses the same order as setObject: the new node is referenced before the old payload is released.
void ScriptValue::setNode(YvNode* node) {
    if (node) node->ref();
    release();
    tag_ = kScriptNode;
    payload_.node = node;
}

void ScriptValue::setZero() { setNumber(0.0); }

// A number is true unless it is 0 or NaN, text unless it is empty, and a node unless it is null. A
// multi-valued field is true when it has elements, SFNode and SFString defer to the field object's
// isTrue, and any other object is true. For example, an empty MFFloat is false.
bool ScriptValue::isTrue() const {
    switch (tag_) {
    case kScriptNumber:
        return payload_.number != 0.0 && !std::isnan(payload_.number);
    case kScriptText:
        return payload_.text && payload_.text[0] != '\0';
    case kScriptOwnedText:
        return payload_.string && !payload_.string->isEmpty();
    case kScriptNode:
        return payload_.node != nullptr;
    case kScriptObject: {
        ScriptObject* object = payload_.object;
        if (!object) return false;
        switch (object->getFieldType()) {
        case kYvMFFloat:
        case kYvMFInt32:
        case kYvMFNode:
        case kYvMFRotation:
        case kYvMFString:
        case kYvMFVec2f:
        case kYvMFVec3f:
        case kYvMFLong:
            return object->getCount() > 0;
        case kYvSFNode:
        case kYvSFString:
            return object->asFieldObject() && object->asFieldObject()->isTrue();
        default:
            return true;
        }
    }
    default:
        return false;
    }
}

// Writes into a buffer of kScriptNumberTextSize bytes and returns where the text starts, which may
// be inside buffer rather than at its start; length receives the number of characters. Negative
// zero is left to the formatter so that its sign is printed.
const char* scriptNumberText(double number, char* buffer, int32_t& length) {
    // Whole numbers below 10^15 print as their digits under "%.16g"; they are
    // written here without the formatter.
    if (number == std::trunc(number) && std::fabs(number) < 1e15 && !(number == 0 && std::signbit(number))) {
        // Two digits at a time from a table of the hundred pairs.
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        // Below 10^15 the value fits in int64, so negating it cannot overflow.
        const auto whole = int64_t(number);
        uint64_t magnitude = whole < 0 ? uint64_t(-whole) : uint64_t(whole);
        // Digits are filled from right to left, ending at the terminator at the end of buffer. For
        // example, -1234 writes the pair for 34, then the pair for 12, then '-', giving "-1234"
        // with length 5.
        char* end = buffer + kScriptNumberTextSize - 1;
        char* p = end;
        *p = '\0';
        while (magnitude >= 100) {
            const auto pair = size_t(magnitude % 100) * 2;
            magnitude /= 100;
            p -= 2;
            p[0] = kPairs[pair];
            p[1] = kPairs[pair + 1];
        }
        // One or two leading digits remain: two digits come from the table, and a single digit is
        // written directly.
        if (magnitude >= 10) {
            p -= 2;
            p[0] = kPairs[magnitude * 2];
            p[1] = kPairs[magnitude * 2 + 1];
        } else {
            *--p = char('0' + magnitude);
        }
        if (whole < 0) *--p = '-';
        length = int32_t(end - p);
        return p;
    }
    // Every other number, such as 0.5, 1e20, NaN or -0, goes through FormatC with "%.16g".
    length = int32_t(FormatC(buffer, kScriptNumberTextSize, "%.16g", number));
    return buffer;
}

// Returns false when the value has no text form: nodes, objects with no field, lists whose text
// cannot be charged, or a field whose get returns 0.
bool ScriptValue::toString(YvString& text) const {
    switch (tag_) {
    case kScriptNumber: {
        char buffer[kScriptNumberTextSize];
        int32_t length = 0;
        text = scriptNumberText(payload_.number, buffer, length);
        return true;
    }
    case kScriptText:
        text = payload_.text ? payload_.text : "";
        return true;
    case kScriptOwnedText:
        text = payload_.string ? payload_.string->getString() : "";
        return true;
    case kScriptObject: {
        ScriptFieldObject* object = payload_.object ? payload_.object->asFieldObject() : nullptr;
        YvField* field = object ? object->getField() : nullptr;
        if (!field) return false;
        // A single string, or an MFString with one element, is taken directly without a charge.
        if (field->getType() == kYvSFString) {
            text = static_cast<YvSFString*>(field)->getValue();
            return true;
        }
        if (field->getType() == kYvMFString && static_cast<YvMFString*>(field)->getNum() == 1) {
            text = static_cast<YvMFString*>(field)->getString(0);
            return true;
        }
        // A list's text grows with its length: the running call pays for it
        // first, and a call that cannot gets no text.
        if (!scriptheap::chargeText(field)) return false;
        return field->get(text) != 0;
    }
    default:
        return false;
    }
}

// An MFNode with one element counts as its node. Longer lists and other fields give null.
YvNode* ScriptValue::getNode() const {
    if (tag_ == kScriptNode) return payload_.node;
    if (tag_ != kScriptObject || !payload_.object) return nullptr;
    ScriptFieldObject* object = payload_.object->asFieldObject();
    YvField* field = object ? object->getField() : nullptr;
    if (!field) return nullptr;
    if (field->getType() == kYvSFNode) return static_cast<YvSFNode*>(field)->getValue();
    if (field->getType() == kYvMFNode && static_cast<YvMFNode*>(field)->getNum() == 1)
        return static_cast<YvMFNode*>(field)->get1Value(0);
    return nullptr;
}

// Evaluates only for the effect: the result is thrown away, and the status is always
// kScriptNormal.
int ScriptObject::exec(ScriptCall* context) {
    ScriptValue temp;
    eval(temp, context);
    return kScriptNormal;
}

ScriptObject* ScriptObject::evalObject(ScriptCall* context, ScriptValue& temp) {
    eval(temp, context);
    return temp.getObject();
}

// The scratch parameter is unused here, and the result is evaluated into value itself.
ScriptObject* ScriptObject::evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue&) {
    eval(value, context);
    return value.getObject();
}

// Each element and member operation on a ScriptReference warns and yields 0 or null.
void ScriptReference::setElement(ScriptValue& out, const ScriptValue&, int32_t, ScriptCall*) {
    ReportWarning(theReporter, "array assignment not supported, uninitalized variable ?");
    out.setZero();
}

void ScriptReference::getElement(ScriptValue& out, int32_t, ScriptCall*) {
    ReportWarning(theReporter, "array acess not supported");
    out.setZero();
}

ScriptObject* ScriptReference::getElementObject(int32_t, ScriptCall*) {
    ReportWarning(theReporter, "array acess not supported");
    return nullptr;
}

void ScriptReference::setMember(ScriptValue& out, YvAtom name, const ScriptValue&, ScriptCall*) {
    ReportWarning(theReporter, "member assignment not supported %s, uninitalized variable ?", name.getString());
    out.setZero();
}

void ScriptReference::getMember(ScriptValue& out, YvAtom name, ScriptCall*) {
    ReportWarning(theReporter, "member not supported %s", name.getString());
    out.setZero();
}

void ScriptReference::callMethod(ScriptValue& out, YvAtom name, ScriptArray&, ScriptCall*) {
    ReportWarning(theReporter, "member function not supported %s", name.getString());
    out.setZero();
}

ScriptObject* ScriptReference::getMemberObject(YvAtom name, ScriptCall*) {
    ReportWarning(theReporter, "property not supported %s", name.getString());
    return nullptr;
}

// NaN becomes 0 and values out of range saturate; all other values truncate toward zero. For
// example, 3e9 gives INT32_MAX and -2.7 gives -2.
int32_t scriptClampInt32(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 2147483647.0) return INT32_MAX;
    if (number <= -2147483648.0) return INT32_MIN;
    return int32_t(number);
}

// A value that is not a number indexes as 0.
int32_t scriptIndexOf(const ScriptValue& value) {
    return value.isNumber() ? scriptToInt32(value.getNumber()) : 0;
}

// Built once, on the first call. The names are matched to ScriptAtoms by position, so their order
// here must follow that type's layout.
const ScriptAtoms& scriptAtoms() {
    static const ScriptAtoms atoms{
        YvAtom("x"), YvAtom("y"), YvAtom("z"), YvAtom("r"), YvAtom("g"), YvAtom("b"), YvAtom("angle"),
        YvAtom("comp"), YvAtom("array"), YvAtom("length"), YvAtom("toString"), YvAtom("add"),
        YvAtom("divide"), YvAtom("dot"), YvAtom("multiply"), YvAtom("negate"), YvAtom("normalize"),
        YvAtom("subtract"), YvAtom("cross"), YvAtom("getName"), YvAtom("getVersion"),
        YvAtom("getCurrentSpeed"), YvAtom("getCurrentFrameRate"), YvAtom("getCurrentTime"),
        YvAtom("getWorldStartTime"), YvAtom("getWorldURL"), YvAtom("getWorldBaseURL"),
        YvAtom("setDescription"), YvAtom("print"), YvAtom("getBaseURL"), YvAtom("createVrmlFromString"),
        YvAtom("createVrmlFromURL"), YvAtom("loadURL"), YvAtom("loadURLrel"), YvAtom("isKeyPressed"),
        YvAtom("getTime"), YvAtom("getDate"), YvAtom("getDay"), YvAtom("getHours"), YvAtom("getMinutes"),
        YvAtom("getMonth"), YvAtom("getSeconds"), YvAtom("getTimezoneOffset"), YvAtom("getYear"),
        YvAtom("parse"), YvAtom("setHours"), YvAtom("setMinutes"), YvAtom("setMonth"), YvAtom("setSeconds"),
        YvAtom("setTime"), YvAtom("setYear"), YvAtom("toGMTString"), YvAtom("toLocaleString"), YvAtom("UTC"),
        YvAtom("setDate")};
    return atoms;
}
