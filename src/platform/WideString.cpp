#include "platform/WideString.h"

#include "base/StrUtil.h"

namespace platform {

namespace {
constexpr char16_t kReplacement = 0xFFFD;
}

std::u16string MultiByteToWide(const char* text) {
    std::u16string out;
    if (!text) return out;
    for (const char* p = text;;) {
        int count = 0;
        const int32_t c = Utf8Decode(p, &count);
        p += count;
        if (c == -1) {
            if (count > 0) out.push_back(kReplacement);  // cut inside a sequence
            break;
        }
        if (c == kUtf8Invalid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
        } else if (c >= 0x10000) {
            const int32_t v = c - 0x10000;
            out.push_back(char16_t(0xD800 + (v >> 10)));
            out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::string WideToMultiByte(const char16_t* text) {
    std::string out;
    if (!text) return out;
    char buf[8];
    for (const char16_t* p = text; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        Utf8Encode(c, buf);
        out += buf;
    }
    return out;
}

}  // namespace platform
