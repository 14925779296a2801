#include "script/YvMFValue.h"

#include <vector>

#include "script/ScriptHeap.h"
#include "vrml/YvString.h"

RT_DEFINE_TYPE(YvMFValue, YvMField);

YvMFValue::~YvMFValue() { delete[] values_; }

void YvMFValue::allocValues(int32_t n) {
    if (n <= 0) {
        delete[] values_;
        values_ = nullptr;
        num_ = capacity_ = 0;
        return;
    }
    if (n <= capacity_) {
        for (int32_t i = n; i < num_; ++i) values_[i].clear();
        num_ = n;
        return;
    }
    // Arrays may hold each other: their growth brings the next collection of
    // the ones only arrays hold nearer.
    scriptheap::noteArrayWork(n - num_ + (num_ == 0 ? 16 : 0));
    auto* fresh = new ScriptValue[size_t(n)];
    const int32_t keep = num_ < n ? num_ : n;
    for (int32_t i = 0; i < keep; ++i) fresh[i].assign(values_[i]);
    delete[] values_;
    values_ = fresh;
    num_ = capacity_ = n;
}

namespace {
// An array may hold itself, directly or through others, and nested arrays
// multiply their texts: a text stops at a fixed nesting depth and a fixed
// total size, the rest of it written as "...".
constexpr int kTextDepth = 16;
constexpr int64_t kTextBudget = 1 << 20;
thread_local int textDepth = 0;
thread_local int64_t textBudget = 0;
}  // namespace

int YvMFValue::get(YvString& text) const {
    if (textDepth == 0) textBudget = kTextBudget;
    ++textDepth;
    const int result = YvMField::get(text);
    --textDepth;
    return result;
}

int YvMFValue::get1(YvString& text, int32_t index) const {
    if (index < 0 || index >= num_) return 0;
    if (textDepth > kTextDepth || textBudget <= 0) {
        text = "...";
    } else if (!values_[index].toString(text)) {
        text = "undefined";
    }
    textBudget -= text.getLength();
    return 1;
}

int YvMFValue::copyFrom(const YvField& other) {
    const auto& list = static_cast<const YvMFValue&>(other);
    setValues(list.num_, list.values_);
    return 1;
}

bool YvMFValue::setValues(int32_t n, const ScriptValue* values) {
    if (n < 0) n = 0;
    // Copies first: the values may be this list's own, and releasing an old
    // value may release what a new one refers to.
    std::vector<ScriptValue> copies;
    if (values) copies.assign(values, values + n);
    else copies.resize(size_t(n));
    allocValues(0);
    allocValues(n);
    for (int32_t i = 0; i < n; ++i) values_[i].assign(copies[size_t(i)]);
    valueChanged();
    return n > 0;
}

void YvMFValue::setValue(const ScriptValue& value) { setValues(1, &value); }

bool YvMFValue::set1Value(int32_t index, const ScriptValue& value) {
    if (index < 0 || index >= num_) return false;
    ScriptValue copy(value);  // the value may be the element itself
    values_[index].assign(copy);
    valueChanged();
    return true;
}
