// The interpreter's tagged value, the three bases of every tree node and script
// object, and the growable word array behind every list of the engine. The
// interpreter walks the tree the parser builds: statements run and say how they
// completed, expressions are reference counted and produce values.
#pragma once

#include <cstdint>

#include "vrml/YvAtom.h"

class ScriptCall;
class ScriptFieldObject;
class ScriptObject;
class YScriptBrowser;
class YvNode;
class YvString;

// A growable array of pointer-sized words. It owns its block only: whoever
// fills it owns the elements.
class ScriptArray {
public:
    ScriptArray() = default;
    ScriptArray(const ScriptArray&) = delete;
    ScriptArray& operator=(const ScriptArray&) = delete;
    ~ScriptArray() { delete[] items_; }

    // Grows the capacity (4 when it is 0, then doubling) to at least n.
    void reserve(int32_t n);
    void append(void* word) {
        if (count_ >= capacity_) reserve(count_ + 1);
        items_[count_++] = word;
    }
    // Makes index i valid: the count becomes i + 1 and new words are null.
    void ensureIndex(int32_t i);
    // Element i; reading past the end lengthens the array with null words.
    void* get(int32_t i) {
        if (i >= count_) ensureIndex(i);
        return items_[i];
    }
    // Element i when it exists, else null; never lengthens the array.
    void* peek(int32_t i) const { return i >= 0 && i < count_ ? items_[i] : nullptr; }
    void set(int32_t i, void* word) {
        if (i >= count_) ensureIndex(i);
        items_[i] = word;
    }
    int32_t getCount() const { return count_; }
    void** data() { return items_; }

private:
    void** items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

// Kinds of value.
enum ScriptTag : uint8_t {
    kScriptUndefined = 1,
    kScriptNumber = 2,
    kScriptText = 3,       // a borrowed C text (a string literal of the tree)
    kScriptOwnedText = 6,  // an owned YvString
    kScriptNode = 7,       // a YvNode with one reference
    kScriptObject = 8,     // a ScriptObject with one reference
};

class ScriptValue {
public:
    ScriptValue() { payload_.bits = 0; }
    explicit ScriptValue(double number) : tag_(kScriptNumber) { payload_.number = number; }
    ScriptValue(const ScriptValue& other) { copyFrom(other); }
    ScriptValue& operator=(const ScriptValue& other) {
        if (this != &other) assign(other);
        return *this;
    }
    ~ScriptValue() { release(); }

    // Makes this (holding nothing) equal to source: owned texts are copied,
    // nodes and objects get one more reference. Numbers and borrowed texts,
    // which hold nothing, are copied inline.
    void copyFrom(const ScriptValue& source) {
        tag_ = source.tag_;
        payload_ = source.payload_;
        if (tag_ > kScriptText) copyHeld(source);
    }
    void assign(const ScriptValue& source) {
        release();
        copyFrom(source);
    }
    // Takes over what source holds, which is left undefined.
    void take(ScriptValue& source) {
        if (this == &source) return;
        release();
        tag_ = source.tag_;
        payload_ = source.payload_;
        source.tag_ = kScriptUndefined;
        source.payload_.bits = 0;
    }
    // Drops what the value holds; the tag stays (use clear for a fresh value).
    void release() {
        if (tag_ > kScriptText) releaseHeld();
    }
    void clear() {
        release();
        tag_ = kScriptUndefined;
        payload_.bits = 0;
    }

    void setNumber(double number) {
        if (tag_ > kScriptText) release();
        tag_ = kScriptNumber;
        payload_.number = number;
    }
    void setText(const char* text) {
        release();
        tag_ = kScriptText;
        payload_.text = text;
    }
    // Takes the string over.
    void setOwnedText(YvString* text);
    void setObject(ScriptObject* object);
    void setNode(YvNode* node);
    void setZero();  // a copy of scriptZero

    uint8_t getTag() const { return tag_; }
    bool isUndefined() const { return tag_ == kScriptUndefined; }
    bool isNumber() const { return tag_ == kScriptNumber; }
    bool isObject() const { return tag_ == kScriptObject; }
    bool isString() const { return tag_ == kScriptText || tag_ == kScriptOwnedText; }
    double getNumber() const { return payload_.number; }
    const char* getText() const { return payload_.text; }
    YvString* getOwnedText() const { return payload_.string; }
    ScriptObject* getObject() const { return tag_ == kScriptObject ? payload_.object : nullptr; }
    YvNode* getNodePointer() const { return tag_ == kScriptNode ? payload_.node : nullptr; }

    bool isTrue() const;
    // Writes the value's text; false (text unchanged) when it has no text form.
    bool toString(YvString& text) const;
    // The node the value designates, or null.
    YvNode* getNode() const;

private:
    // The out-of-line halves of copyFrom and release for owned texts, nodes
    // and objects.
    void copyHeld(const ScriptValue& source);
    void releaseHeld();

    union Payload {
        double number;
        const char* text;
        YvString* string;
        YvNode* node;
        ScriptObject* object;
        uint64_t bits;
    } payload_;
    uint8_t tag_ = kScriptUndefined;
};

// The shared number 0 that failed operations give.
extern const ScriptValue scriptZero;

// Completion codes of statements. Stop is the interpreter's own: a call ran out
// of steps or depth and every statement up to the outermost call unwinds.
enum ScriptCompletion : int {
    kScriptNormal = 0,
    kScriptBreak = 1,
    kScriptContinue = 2,
    kScriptReturn = 3,
    kScriptStop = 4,
};

// Root of every tree node. Not reference counted: the statement list that holds
// it deletes it.
class ScriptStatement {
public:
    ScriptStatement() = default;
    ScriptStatement(const ScriptStatement&) = delete;
    ScriptStatement& operator=(const ScriptStatement&) = delete;
    virtual ~ScriptStatement() = default;

    virtual int exec(ScriptCall* context) = 0;
    // A list or parent that keeps the statement calls retain once and dispose
    // when it lets go: a plain statement is deleted, an expression loses the
    // reference that retain added.
    virtual void retain() {}
    virtual void dispose() { delete this; }
};

// A reference-counted expression or script object. The count starts at 0;
// release deletes the object when the new count is below 1.
class ScriptObject : public ScriptStatement {
public:
    void addRef() { ++refCount_; }
    void release() {
        if (--refCount_ < 1) delete this;
    }
    // Deletes the object when nobody holds it (a count of 0); else nothing.
    void releaseIfUnheld() {
        if (refCount_ <= 0) delete this;
    }
    int32_t getRefCount() const { return refCount_; }
    void retain() override { addRef(); }
    void dispose() override { release(); }

    // Evaluates and discards the value.
    int exec(ScriptCall* context) override;
    virtual void eval(ScriptValue& out, ScriptCall* context) = 0;
    // The object the expression designates, or null; temp keeps it alive.
    virtual ScriptObject* evalObject(ScriptCall* context, ScriptValue& temp);
    // What eval and evalObject give together, from one evaluation: the value
    // into value, and the object an assignment to the expression goes to (or
    // null), kept alive by value or temp. Read-modify-write operators use it,
    // so that an operand runs once however deeply they nest.
    virtual ScriptObject* evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue& temp);

    // Field objects answer these; other objects are no field.
    virtual ScriptFieldObject* asFieldObject() { return nullptr; }
    virtual int32_t getFieldType() const { return 0; }
    virtual int32_t getCount() const { return 0; }
    // The browser a Browser object is bound to; null for every other object.
    virtual YScriptBrowser* getScriptBrowser() const { return nullptr; }

    // Nesting depth of the tree below this node (0 for a leaf).
    int32_t getDepth() const { return depth_; }

    // Expressions whose number can be read without side effects: a number
    // constant, a local variable, the length of a local variable (a number
    // when it holds a string the engine made), and the arithmetic and
    // comparisons of such expressions. The interpreter reads them without
    // building values.
    enum PureKind : uint8_t { kNotPure = 0, kPureConstant, kPureLocal, kPureOperator, kPureLength };
    PureKind getPureKind() const { return PureKind(pureKind_); }

protected:
    // Adds one reference to a child and returns it; raises this node's depth.
    template <class T>
    T* adopt(T* child) {
        if (child) child->addRef();
        noteDepth(child);
        return child;
    }
    void noteDepth(const ScriptObject* child) {
        if (child && child->depth_ >= depth_) depth_ = child->depth_ + 1;
    }
    // Raises the depth for each expression of a list.
    void noteDepth(ScriptArray& list) {
        for (int32_t i = 0; i < list.getCount(); ++i) noteDepth(static_cast<const ScriptObject*>(list.peek(i)));
    }
    static void drop(ScriptObject* child) {
        if (child) child->release();
    }
    static bool isPure(const ScriptObject* child) { return child && child->pureKind_ != kNotPure; }

    uint8_t pureKind_ = kNotPure;

private:
    // Thirty-two bits: a sixteen-bit count wraps at 32,768 holders and deletes
    // an object that is still held.
    int32_t refCount_ = 0;
    int32_t depth_ = 0;
};

// Base of everything that can be assigned, indexed, or asked for members and
// methods. The defaults report that the operation is not supported.
class ScriptReference : public ScriptObject {
public:
    ScriptObject* evalObject(ScriptCall* context, ScriptValue& temp) override { return this; }
    ScriptObject* evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue&) override {
        eval(value, context);
        return this;
    }
    virtual void setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context);
    virtual void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) = 0;
    virtual void getElement(ScriptValue& out, int32_t index, ScriptCall* context);
    virtual ScriptObject* getElementObject(int32_t index, ScriptCall* context);
    virtual void setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context);
    virtual void getMember(ScriptValue& out, YvAtom name, ScriptCall* context);
    virtual void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context);
    virtual ScriptObject* getMemberObject(YvAtom name, ScriptCall* context);
};

// Number conversions shared by the interpreter. A double becomes a 64-bit
// integer by truncation toward zero; NaN, the infinities and values beyond the
// 64-bit range give 0 (the plain conversion is undefined for them).
inline int64_t scriptToInt64(double number) {
    // 2^63 is the first double beyond the range; NaN fails both tests.
    if (!(number > -9223372036854775808.0 && number < 9223372036854775808.0)) return 0;
    return int64_t(number);
}
// The low 32 bits of scriptToInt64.
inline int32_t scriptToInt32(double number) { return int32_t(uint32_t(uint64_t(scriptToInt64(number)))); }
// Truncation toward zero, clamped to the 32-bit range; NaN gives 0.
int32_t scriptClampInt32(double number);
// The text of a number as scripts see it ("%.16g" in the "C" locale), written
// into buffer (kScriptNumberTextSize bytes); returns where it starts, with its
// length.
constexpr int32_t kScriptNumberTextSize = 64;
const char* scriptNumberText(double number, char* buffer, int32_t& length);
// An index from a value: the number truncated toward zero to 32 bits; a value
// that is not a number reads as 0.
int32_t scriptIndexOf(const ScriptValue& value);

// The member names the script objects compare against, interned once.
struct ScriptAtoms {
    YvAtom x, y, z, r, g, b, angle, comp, array, length, toString;
    YvAtom add, divide, dot, multiply, negate, normalize, subtract, cross;
    YvAtom getName, getVersion, getCurrentSpeed, getCurrentFrameRate, getCurrentTime, getWorldStartTime,
        getWorldURL, getWorldBaseURL, setDescription, print, getBaseURL, createVrmlFromString, createVrmlFromURL,
        loadURL, loadURLrel, isKeyPressed, getTime;
    YvAtom getDate, getDay, getHours, getMinutes, getMonth, getSeconds, getTimezoneOffset, getYear, parse,
        setHours, setMinutes, setMonth, setSeconds, setTime, setYear, toGMTString, toLocaleString, UTC, setDate;
};
// The 55 names, made on first use and kept until the program ends.
const ScriptAtoms& scriptAtoms();
