/*
 * Keeps the strings of a string list field in a heap array of YvString whose capacity can exceed
 * num_; allocValues reallocates only when growing past it, and moves the strings that stay. The
 * getters and setters check index against num_, while the event setters grow the list instead.
 * Setters that change values end with valueChanged, but set1 and the vector setValues send
 * nothing.
 */
#include "vrml/YvMFString.h"

#include <string>

#include "base/AStream.h"
#include "vrml/YvSFields.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvMFString, YvMField);

YvMFString::~YvMFString() { delete[] values; }

const RtType* YvMFString::getElementType() const { return &YvSFString::classType; }

void YvMFString::allocValues(int32_t n) {
    if (n <= 0) {
        delete[] values;
        values = nullptr;
        // A count of zero or less frees the array and stores n itself as both count and capacity.
        num_ = capacity_ = n;
        return;
    }
    if (n <= capacity_) {
        num_ = n;
        return;
    }
    const int32_t size = grownCapacity(n);
    auto* grown = new YvString[size_t(size)];
    // Only the first num_ strings move; the rest of the new array holds default strings.
    int32_t keep = num_ < n ? num_ : n;
    for (int32_t i = 0; i < keep; ++i) grown[i] = std::move(values[i]);
    delete[] values;
    values = grown;
    num_ = n;
    capacity_ = size;
}

bool YvMFString::read1Value(YvTokenReader& reader, int32_t index) { return reader.readString(values[index]); }

int YvMFString::io1Value(AStream& stream, int32_t index) {
    // Reading through a stream is refused with 0; a write counts as done when WriteQuoted does not
    // report a negative result.
    if (!stream.IsWriting() || index < 0 || index >= num_) return 0;
    return stream.WriteQuoted(values[index].getString()) >= 0 ? 1 : 0;
}

int YvMFString::get1(YvString& text, int32_t index) const {
    if (index < 0 || index >= num_) return 0;
    text = values[index];
    return 1;
}

int YvMFString::set1(const char* text, int32_t index) {
    if (index < 0 || index >= num_) return 0;
    values[index] = text ? text : "";
    return 1;
}

YvField* YvMFString::get1Field(int32_t index) const {
    if (index < 0 || index >= num_) return nullptr;
    auto* field = new YvSFString(values[index].getString());
    field->setDefault(false);
    return field;
}

int YvMFString::copyFrom(const YvField& other) {
    const auto& o = static_cast<const YvMFString&>(other);
    if (&o != this) {
        // num_ is zeroed first so that a growing allocValues moves no strings that are about to be
        // overwritten.
        num_ = 0;
        allocValues(o.num_);
        for (int32_t i = 0; i < num_; ++i) values[i] = o.values[i];
    }
    // A self copy changes nothing but still sends the event.
    valueChanged();
    return 1;
}

bool YvMFString::set1Value(int32_t index, const YvString& text) {
    if (index < 0 || index >= num_) return false;
    values[index] = text;
    valueChanged();
    return true;
}

bool YvMFString::setValues(int32_t n, const char* const* texts) {
    num_ = 0;
    allocValues(n);
    // A null array or a null entry stores the empty string.
    for (int32_t i = 0; i < n; ++i) values[i] = texts && texts[i] ? texts[i] : "";
    valueChanged();
    return n > 0;
}

bool YvMFString::setValues(const std::vector<std::string>* list) {
    if (!list) return false;
    setNum(int32_t(list->size()));
    for (int32_t i = 0; i < num_; ++i) values[i] = (*list)[size_t(i)].c_str();
    return true;
}

bool YvMFString::equals(const YvMFString& other) const {
    if (num_ != other.num_) return false;
    for (int32_t i = 0; i < num_; ++i)
        if (values[i] != other.values[i]) return false;
    return true;
}

int YvMFString::setEventValue(int32_t count, const char* const* texts) {
    if (count < 0 || (count > 0 && !texts)) return -1;
    setNum(count);
    for (int32_t i = 0; i < count; ++i) values[i] = texts[i] ? texts[i] : "";
    valueChanged();
    return 0;
}

int YvMFString::set1EventValue(int32_t index, const char* text) {
    if (index < 0) return -1;
    if (index >= num_) setNum(index + 1);
    values[index] = text ? text : "";
    valueChanged();
    return 0;
}
