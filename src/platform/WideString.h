// Wide text as the automation and script interfaces exchange it: UTF-16 code
// units, as on the platform those interfaces come from (wchar_t is 32-bit here).
// The byte-string side is UTF-8, which is the system code page on this platform;
// its codec is here too, for every layer above.
#pragma once

#include <cstdint>
#include <string>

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

namespace platform {

using WideChar = char16_t;
// An owned wide string handed across interfaces; the receiver owns its copy.
using BStr = std::u16string;

// Characters that cannot be converted (invalid UTF-8, lone surrogates, values
// beyond U+10FFFF) become U+FFFD. A null source gives an empty result.
std::u16string MultiByteToWide(const char* text);
std::string WideToMultiByte(const char16_t* text);

}  // namespace platform
