// YvMFValue: a list field whose elements are script values instead of VRML
// values. It is the store behind the script Array object: no VRML type, never
// read from or written to VRML text, no element fields, no node traversal.
// Stored values keep their references, so objects and nodes held by an element
// stay alive while the element holds them.
#pragma once

#include <cstdint>

#include "script/ScriptValue.h"
#include "vrml/YvField.h"

class YvMFValue : public YvMField {
    RT_DECLARE_TYPE()
public:
    // The type registry's factory makes one undefined element.
    YvMFValue() { allocValues(1); }
    explicit YvMFValue(int32_t n) { allocValues(n); }
    ~YvMFValue() override;

    YvMFValue& operator=(const YvMFValue& other) {
        copyFrom(other);
        return *this;
    }

    int32_t getType() const override { return 0; }
    const RtType* getElementType() const override { return nullptr; }
    // n <= 0 drops every value; within the capacity the values from n on are
    // cleared; beyond it the array is made exactly n long, values kept.
    void allocValues(int32_t n) override;
    bool readValue(YvTokenReader&) override { return false; }
    bool read1Value(YvTokenReader&, int32_t) override { return false; }
    int ioValue(AStream&) override { return 0; }
    int io1Value(AStream&, int32_t) override { return -1; }
    int Do(YioTraversal&) override { return 0; }
    // The list's text: each element's script text ("undefined" for a value
    // without one), nested arrays cut short (see the source).
    int get(YvString& text) const override;
    int get1(YvString& text, int32_t index) const override;
    YvField* get1Field(int32_t) const override { return nullptr; }
    int Traverse(YTraversal*) override { return 0; }
    // Same-class copy: setValues with the other's elements.
    int copyFrom(const YvField& other) override;

    const ScriptValue& get1Value(int32_t index) const { return values_[index]; }
    // Replaces all elements by copies of n values; true when n > 0.
    bool setValues(int32_t n, const ScriptValue* values);
    // One element holding a copy of value.
    void setValue(const ScriptValue& value);
    // Element index becomes a copy of value; false for an index outside the list.
    bool set1Value(int32_t index, const ScriptValue& value);

private:
    ScriptValue* values_ = nullptr;
};
