// Wide text as the automation and script interfaces exchange it: UTF-16 code
// units, as on the platform those interfaces come from (wchar_t is 32-bit here).
// The byte-string side is UTF-8, which is the system code page on this platform.
#pragma once

#include <string>

namespace platform {

using WideChar = char16_t;
// An owned wide string handed across interfaces; the receiver owns its copy.
using BStr = std::u16string;

// Characters that cannot be converted (invalid UTF-8, lone surrogates, values
// beyond U+10FFFF) become U+FFFD. A null source gives an empty result.
std::u16string MultiByteToWide(const char* text);
std::string WideToMultiByte(const char16_t* text);

}  // namespace platform
