// Free functions over zero-terminated byte strings: prefix, suffix and substring
// searches, ASCII case conversion, boolean settings, enumeration-name tables and
// the release of a counted reference. None of them allocates. The UTF-8 codec
// comes with the platform's character-set conversions.
#pragma once

#include <cstdint>

#include "platform/WideString.h"

// Tests and searches. Case-insensitive forms fold ASCII letters only.
bool StartsWith(const char* s, const char* prefix);
bool StartsWithNoCase(const char* s, const char* prefix);
bool EndsWithChar(const char* s, char c);
// The suffix's place inside s, or null (also for an empty s).
const char* EndsWith(const char* s, const char* suffix);
const char* EndsWithNoCase(const char* s, const char* suffix);
// Offset of the first occurrence at or after `from`; -1 when from is outside s or
// there is none.
int FindFrom(const char* s, const char* pattern, int from);
// Offset of the last occurrence starting at or before `from` (negative: the end).
int FindLast(const char* s, const char* pattern, int from);
// Copies the bytes [start, end) of s (swapped when end < start) into out; out
// becomes empty when start lies outside s or the range is empty. Returns out.
char* Substring(const char* s, int start, int end, char* out);
char* ToLowerInPlace(char* s);
char* ToUpperInPlace(char* s);
// True for exactly "TRUE", "true", "on" and "ON".
bool ParseBool(const char* s);

// One row of a lookup table between enumeration values and their names; a table
// ends with a row whose name is null.
struct EnumName {
    int32_t value;
    const char* name;
};
const char* EnumNameFromValue(const EnumName* table, int32_t value);
int32_t EnumValueFromName(const EnumName* table, const char* name);

// A holder of one counted object. T keeps its count in a public member refCount
// and is destroyed through its virtual destructor when the count reaches zero.
template <class T>
struct RefPtr {
    T* object = nullptr;

    void Release() {
        if (object && --object->refCount == 0) delete object;
        object = nullptr;
    }
};
