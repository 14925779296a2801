/*
 * Gives scripts access to single-valued VRML fields. The four numeric field types read and write
 * as plain numbers, by a switch on the field's type. SFString objects read as text and support
 * length, one-character indexing, a few string methods, comparison and a printf-style constructor.
 * Each write to the string field goes through setValue and is then followed by retallyString. A
 * null field_ reads as zero or as empty text.
 */
#include "script/ScriptScalarObjects.h"

#include <cstring>
#include <string>

#include "base/Reporter.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptProgram.h"
#include "vrml/YvSFields.h"

namespace {

// Shorthand for the running function's name; in this file it is used only inside warning texts.
const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

// Converts any script value to its text with ScriptValue::toString. If that conversion fails, the
// result is a default-constructed YvString.
YvString textOf(const ScriptValue& value) {
    YvString text;
    value.toString(text);
    return text;
}

// A position argument: the number taken as a float, then truncated toward zero.
int32_t positionOf(float number) { return scriptClampInt32(double(number)); }

}  // namespace

// SFBool reads as 1 or 0, SFInt32 and SFTime pass through, and SFFloat widens to double. Any other
// type, or a null field, reads as 0.
void ScriptScalarObject::eval(ScriptValue& out, ScriptCall*) {
    if (!field_) {
        out.setZero();
        return;
    }
    switch (field_->getType()) {
    case kYvSFBool: out.setNumber(static_cast<YvSFBool*>(field_)->getValue() ? 1 : 0); break;
    case kYvSFInt32: out.setNumber(static_cast<YvSFInt32*>(field_)->getValue()); break;
    case kYvSFFloat: out.setNumber(double(static_cast<YvSFFloat*>(field_)->getValue())); break;
    case kYvSFTime: out.setNumber(static_cast<YvSFTime*>(field_)->getValue()); break;
    default: out.setZero(); break;
    }
}

// Stores a number by the field's type, then copies the assigned value into out so that the
// assignment expression evaluates to it.
void ScriptScalarObject::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    if (readonly_) {
        out.setZero();
        return;
    }
    // Values that are not numbers, and objects with no field, go to assignGeneric.
    if (!value.isNumber() || !field_) {
        assignGeneric(out, value, context);
        return;
    }
    const double x = value.getNumber();
    switch (field_->getType()) {
    // SFBool stores whether the scriptToInt64 result is nonzero. SFFloat narrows the double to
    // float, and SFTime keeps it as it is.
    case kYvSFBool: static_cast<YvSFBool*>(field_)->setValue(scriptToInt64(x) != 0); break;
    case kYvSFInt32: static_cast<YvSFInt32*>(field_)->setValue(scriptToInt32(x)); break;
    case kYvSFFloat: static_cast<YvSFFloat*>(field_)->setValue(float(x)); break;
    case kYvSFTime: static_cast<YvSFTime*>(field_)->setValue(x); break;
    // Other field types ignore the number, but out still receives the value below.
    default: break;
    }
    // out and value may be the same object, so the copy is skipped in that case.
    if (&out != &value) out.assign(value);
}

// A null field reads as an empty string, so callers can always index the first character.
const char* ScriptSFStringObject::getText() const {
    return field_ ? static_cast<const YvSFString*>(field_)->getValue() : "";
}

// True exactly when the text is non-empty.
bool ScriptSFStringObject::isTrue() const { return getText()[0] != '\0'; }

void ScriptSFStringObject::assign(ScriptValue& out, const ScriptValue& value, ScriptCall*) {
    if (readonly_ || !field_) {
        out.setZero();
        return;
    }
    // Stores the text form of the value, so the number 3 is stored as "3".
    static_cast<YvSFString*>(field_)->setValue(textOf(value).getString());
    retallyString();
    if (&out != &value) out.assign(value);
}

void ScriptSFStringObject::getMember(ScriptValue& out, YvAtom name, ScriptCall* context) {
    // length is answered here. Every other member name falls through to ScriptFieldObject.
    if (name == scriptAtoms().length) {
        // The string keeps its length.
        out.setNumber(field_ ? double(static_cast<const YvSFString*>(field_)->value.getLength()) : 0.0);
        return;
    }
    ScriptFieldObject::getMember(out, name, context);
}

void ScriptSFStringObject::getElement(ScriptValue& out, int32_t index, ScriptCall*) {
    const char* text = getText();
    // An index outside [0, strlen) gives 0, not an empty string; for example, "abc"[3] gives 0.
    if (index < 0 || size_t(index) >= std::strlen(text)) {
        out.setZero();
        return;
    }
    const char one[2] = {text[index], '\0'};
    out.setObject(newString(one));
}

void ScriptSFStringObject::setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) {
    const char* text = getText();
    // One warning covers three cases: a read-only object, a null field and an index out of range.
    // In each case the field is left unchanged.
    if (readonly_ || !field_ || index < 0 || size_t(index) >= std::strlen(text)) {
        ReportWarning(theReporter, "script error: can not assign to readonly variable in %s", fn(context));
        out.setZero();
        return;
    }
    YvString copy(text);
    const YvString replacement = textOf(value);
    // Only the first character of the value's text replaces the character at index. An empty
    // replacement leaves the text as it was, but the text is still written back. For example, s[1]
    // = "xyz" on "abc" gives "axc".
    if (!replacement.isEmpty()) {
        std::string changed(copy.getString());
        changed[size_t(index)] = replacement.getString()[0];
        copy = changed.c_str();
    }
    static_cast<YvSFString*>(field_)->setValue(copy.getString());
    retallyString();
    if (&out != &value) out.assign(value);
}

// Picks the method by name with strcmp. ok records whether the arguments could be used; if they
// could not, the call warns and yields 0.
void ScriptSFStringObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    const char* method = name.getString();
    const YvString text(getText());
    const int32_t length = text.getLength();
    const int32_t argc = args.getCount();
    bool ok = false;
    if (std::strcmp(method, "charAt") == 0) {
        float n = 0;
        if (argc > 0 && getFloatArg(args, 0, context, n)) {
            const int32_t i = positionOf(n);
            // A position out of range gives an empty string, not a failure; for example, charAt(5)
            // on "abc" gives "".
            const char one[2] = {i >= 0 && i < length ? text.getString()[i] : '\0', '\0'};
            out.setObject(newString(one));
            ok = true;
        }
    } else if (std::strcmp(method, "indexOf") == 0 || std::strcmp(method, "lastIndexOf") == 0) {
        // indexOf and lastIndexOf share this branch, and a leading 'l' selects lastIndexOf.
        const bool last = method[0] == 'l';
        YvString pattern;
        if (getStringArg(args, 0, context, pattern)) {
            // The default start is the whole length for lastIndexOf and 0 for indexOf. The return
            // value of the optional second getFloatArg is not checked.
            float from = last ? float(length) : 0.0f;
            if (argc > 1) getFloatArg(args, 1, context, from);
            const int32_t start = positionOf(from);
            // For lastIndexOf, a negative start searches from length.
            out.setNumber(last ? text.findLast(pattern.getString(), start < 0 ? length : start)
                               : text.find(pattern.getString(), start));
            ok = true;
        }
    } else if (std::strcmp(method, "substring") == 0) {
        float start = 0;
        if (argc > 0 && getFloatArg(args, 0, context, start)) {
            float end = float(length);
            if (argc > 1) getFloatArg(args, 1, context, end);
            YvString part;
            // Both positions go through positionOf, so 1.7 becomes 1. YvString::substring decides
            // what happens with positions that are reversed or out of range.
            part.substring(text.getString(), positionOf(start), positionOf(end));
            out.setObject(newString(part.getString()));
            ok = true;
        }
    } else if (std::strcmp(method, "toLowerCase") == 0 || std::strcmp(method, "toUpperCase") == 0) {
        if (argc == 0) {
            YvString copy(text);
            // The third character is the first one that differs between the two names, 'L' against
            // 'U'.
            if (method[2] == 'L') copy.toLower();
            else copy.toUpper();
            out.setObject(newString(copy.getString()));
            ok = true;
        }
    } else {
        // An unknown method name warns and returns before the bad-argument check below.
        ReportWarning(theReporter, "member function not supported %s", method);
        out.setZero();
        return;
    }
    if (!ok) {
        ReportWarning(theReporter, "SFString:Bad Argument for function %s . (Num Args = %d) in %s", method, argc,
                      fn(context));
        out.setZero();
    }
}

// Copies format one byte at a time. Each %s takes the next text slot, and slots at or past count
// add nothing, though they still advance. For example, "%s-%s" with one text "a" gives "a-".
YvString scriptExpandFormat(const char* format, const YvString* texts, int32_t count, size_t limit) {
    std::string result;
    int32_t next = 0;
    for (const char* p = format; *p && result.size() < limit; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < count) result += texts[next].getString();
            ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            result += '%';
            ++p;
        } else {
            result += *p;
        }
    }
    // A single %s can append a whole text in one step and overshoot limit; this cuts the result
    // back to exactly limit bytes.
    if (result.size() > limit) result.resize(limit);
    return YvString(result.c_str());
}

// One argument is assigned as it is. Two to eight arguments are a format followed by up to seven
// texts. Nine or more arguments only warn and leave the field unchanged. The result is always this
// object.
void ScriptSFStringObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    const int32_t n = args.getCount();
    if (n == 1) {
        assignFirstArgument(args, context);
    } else if (n >= 2 && n <= 8) {
        YvString format;
        if (getStringArg(args, 0, context, format) && field_) {
            // Seven slots hold the most texts that the 2..8 branch allows.
            YvString texts[7];
            for (int32_t i = 1; i < n; ++i) {
                ScriptValue value;
                // An empty argument slot is not evaluated, and the default ScriptValue is
                // converted in its place.
                if (auto* argument = static_cast<ScriptObject*>(args.peek(i))) argument->eval(value, context);
                value.toString(texts[i - 1]);
            }
            // The output cap is 100 bytes per argument plus the length of the format. For example,
            // three arguments and a 10-byte format give 310.
            const size_t limit = size_t(n) * 100 + size_t(format.getLength());
            static_cast<YvSFString*>(field_)->setValue(
                scriptExpandFormat(format.getString(), texts, n - 1, limit).getString());
            retallyString();
        }
    } else if (n >= 9) {
        ReportWarning(theReporter, "string constructor not implemented in %s", fn(context));
    }
    out.setObject(this);
}

void ScriptSFStringObject::compare(ScriptValue& out, int32_t op, const ScriptValue& value, ScriptCall* context) {
    switch (op) {
    case kOpEq:
    case kOpNe:
    case kOpLt:
    case kOpLe:
    case kOpGe:
    case kOpGt:
        // The sign of strcmp goes through scriptCompareResult. The value is compared by its text
        // form, so the number 10 compares as "10" and sorts before "9".
        out.setNumber(scriptCompareResult(op, std::strcmp(getText(), textOf(value).getString())) ? 1 : 0);
        return;
    default:
        // Any other operator warns and yields 0.
        ReportWarning(theReporter, "Bad operation in %s", fn(context));
        out.setZero();
    }
}
