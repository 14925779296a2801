// Field objects for SFBool, SFInt32, SFFloat and SFTime, which scripts use as
// plain numbers, and for SFString, which reads as itself and has string
// methods, one-character indexing and a printf-style constructor.
#pragma once

#include <cstddef>

#include "script/ScriptFieldObject.h"

// The four scalar types: eval gives the number; assign stores a number by the
// field's type, refuses silently when read-only, and leaves other values to the
// generic assignment.
class ScriptScalarObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    void eval(ScriptValue& out, ScriptCall* context) override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
};

class ScriptSFBoolObject : public ScriptScalarObject {
public:
    using ScriptScalarObject::ScriptScalarObject;
};
class ScriptSFInt32Object : public ScriptScalarObject {
public:
    using ScriptScalarObject::ScriptScalarObject;
};
class ScriptSFFloatObject : public ScriptScalarObject {
public:
    using ScriptScalarObject::ScriptScalarObject;
};
class ScriptSFTimeObject : public ScriptScalarObject {
public:
    using ScriptScalarObject::ScriptScalarObject;
};

class ScriptSFStringObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    bool isTrue() const override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    void getMember(ScriptValue& out, YvAtom name, ScriptCall* context) override;
    void getElement(ScriptValue& out, int32_t index, ScriptCall* context) override;
    void setElement(ScriptValue& out, const ScriptValue& value, int32_t index, ScriptCall* context) override;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    // The printf-style constructor: only %s (the texts in order) and %% expand.
    void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) override;
    // The text compared with the value's text for ==, !=, <, <=, >=, >.
    void compare(ScriptValue& out, int32_t op, const ScriptValue& value, ScriptCall* context);

    const char* getText() const;
};

// The expansion the SFString constructor uses: %s takes the next text (an
// empty one past the last), %% gives %, every other conversion is copied as it
// stands. At most limit bytes are written.
YvString scriptExpandFormat(const char* format, const YvString* texts, int32_t count, size_t limit);
