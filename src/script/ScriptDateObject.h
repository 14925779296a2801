// The script class Date: a time in seconds since 1970 (UTC) kept in an SFTime
// field of its own, broken down with the C library's local-time conversions.
#pragma once

#include "script/ScriptFieldObject.h"

class ScriptDateObject : public ScriptFieldObject {
public:
    using ScriptFieldObject::ScriptFieldObject;
    int32_t getCount() const override { return 1; }
    void eval(ScriptValue& out, ScriptCall* context) override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    void callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) override;
    void construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) override;

private:
    double time() const;
    void setTime(double t);
};
