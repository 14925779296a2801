// Built-in defaults of multi-value fields, stored by node constructors without
// an event and with the field's default bit kept.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"

template <class F, class E>
void yvInitValues(F& field, std::initializer_list<E> list) {
    field.allocValues(int32_t(list.size()));
    E* out = field.getValuesForWrite();
    for (const E& e : list) *out++ = e;
}

inline void yvInitStrings(YvMFString& field, std::initializer_list<const char*> list) {
    field.allocValues(int32_t(list.size()));
    int32_t i = 0;
    for (const char* s : list) field.set1(s, i++);
}
