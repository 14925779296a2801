// A list of strings: URL lists, Text strings, info texts. Shrinking keeps the
// strings beyond num (their capacity stays), growing past the capacity makes a
// new array (twice as large at least while the list grows).
#pragma once

#include <string>
#include <vector>

#include "vrml/YvField.h"
#include "vrml/YvString.h"

class YvMFString : public YvMField {
    RT_DECLARE_TYPE()
public:
    YvMFString() { allocValues(1); }
    ~YvMFString() override;
    YvMFString& operator=(const YvMFString& other) {
        copyFrom(other);
        return *this;
    }

    int32_t getType() const override { return kYvMFString; }
    const RtType* getElementType() const override;
    void allocValues(int32_t n) override;
    bool read1Value(YvTokenReader& reader, int32_t index) override;
    // Strings are written as quoted text and never read from a stream.
    int io1Value(AStream& stream, int32_t index) override;
    int get1(YvString& text, int32_t index) const override;
    // Stores the text; no event.
    int set1(const char* text, int32_t index) override;
    YvField* get1Field(int32_t index) const override;
    int copyFrom(const YvField& other) override;

    const YvString& get1Value(int32_t index) const { return values[index]; }
    const char* getString(int32_t index) const { return values[index].getString(); }
    bool set1Value(int32_t index, const YvString& text);
    bool setValues(int32_t n, const char* const* texts);
    // Fills the list without an event (plug-in string lists).
    bool setValues(const std::vector<std::string>* list);
    bool equals(const YvMFString& other) const;

    // External-interface setters; a negative index is refused (-1).
    int setEventValue(int32_t count, const char* const* texts);
    int set1EventValue(int32_t index, const char* text);

    YvString* values = nullptr;
};
