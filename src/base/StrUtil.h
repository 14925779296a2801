// Free functions over zero-terminated byte strings: prefix, suffix and substring
// searches, ASCII case conversion, boolean settings, enumeration-name tables, the
// UTF-8 codec and the release of a counted reference. None of them allocates.
#pragma once

#include <cstdint>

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

// UTF-8, with 31-bit characters in sequences of up to six bytes.
constexpr int32_t kUtf8Invalid = INT32_MIN;  // 0x80000000
// Decodes the character at s. Returns -1 for null, an empty text or a text that
// ends inside a sequence, kUtf8Invalid for a stray continuation byte or a bad
// following byte. *count receives the number of bytes examined (the terminator is
// never counted, so a cursor never steps past it).
int32_t Utf8Decode(const char* s, int* count = nullptr);
// Writes c and a terminator into out (room for 7 bytes) and returns a pointer to
// the terminator; values above 0x7FFFFFFF write only the terminator.
char* Utf8Encode(uint32_t c, char* out);
int Utf8Length(const char* s);

struct Utf8Cursor {
    const char* p;
    int32_t Next();
};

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
