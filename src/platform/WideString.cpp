/*
 * Converts text between UTF-8 byte strings and UTF-16 wide strings. Utf8Decode reads one character
 * and reports how many bytes it examined. Utf8Cursor and Utf8Length step through a text with it,
 * and MultiByteToWide uses it to build UTF-16, splitting values above U+FFFF into surrogate pairs.
 * WideToMultiByte goes the other way: it joins surrogate pairs and writes each value through
 * Utf8Encode into a small buffer.
 */
#include "platform/WideString.h"

int32_t Utf8Decode(const char* s, int* count) {
    int examined = 0;
    int32_t result = -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    // A null or empty text leaves examined at 0, so the caller sees -1 with a count of 0.
    if (p && *p) {
        const unsigned lead = *p;
        examined = 1;
        int follow;
        uint32_t c;
        // The lead byte sets how many continuation bytes follow and which payload bits it keeps;
        // for example 0xC3 gives one follower and payload 0x03.
        if (lead < 0x80) { follow = 0; c = lead; }
        else if (lead < 0xC0) { follow = -1; c = 0; }
        else if (lead < 0xE0) { follow = 1; c = lead & 0x1F; }
        else if (lead < 0xF0) { follow = 2; c = lead & 0x0F; }
        else if (lead < 0xF8) { follow = 3; c = lead & 0x07; }
        else if (lead < 0xFC) { follow = 4; c = lead & 0x03; }
        else if (lead < 0xFE) { follow = 5; c = lead & 0x01; }
        else { follow = -1; c = 0; }
        // A stray continuation byte (0x80..0xBF), or 0xFE or 0xFF, is one examined byte that
        // decodes to kUtf8Invalid.
        if (follow < 0) {
            result = kUtf8Invalid;
        } else {
            result = int32_t(c);
            for (int i = 1; i <= follow; ++i) {
                const unsigned b = p[i];
                // When the terminator comes inside a sequence, examined already counts the bytes
                // before it, so -1 arrives with a count above 0.
                if (b == 0) { result = -1; break; }
                ++examined;
                // The bad follower is counted, so a cursor steps over it as well.
                if ((b & 0xC0) != 0x80) { result = kUtf8Invalid; break; }
                // Each follower adds 6 bits: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
                c = (c << 6) | (b & 0x3F);
                result = int32_t(c);
            }
        }
    }
    if (count) *count = examined;
    return result;
}

int32_t Utf8Cursor::Next() {
    int n = 0;
    int32_t c = Utf8Decode(p, &n);
    p += n;
    return c;
}

int Utf8Length(const char* s) {
    Utf8Cursor cursor{s};
    int n = 0;
    for (;;) {
        int32_t c = cursor.Next();
        // Counting stops at the end of the text or at the first invalid sequence, whichever comes
        // first.
        if (c == -1 || c == kUtf8Invalid) return n;
        ++n;
    }
}

char* Utf8Encode(uint32_t c, char* out) {
    if (!out) return nullptr;
    int follow;
    unsigned char lead;
    if (c <= 0x7F) { *out++ = char(c); *out = '\0'; return out; }
    else if (c <= 0x7FF) { follow = 1; lead = 0xC0; }
    else if (c <= 0xFFFF) { follow = 2; lead = 0xE0; }
    else if (c <= 0x1FFFFF) { follow = 3; lead = 0xF0; }
    else if (c <= 0x3FFFFFF) { follow = 4; lead = 0xF8; }
    else if (c <= 0x7FFFFFFF) { follow = 5; lead = 0xFC; }
    else { *out = '\0'; return out; }
    *out++ = char(lead | (c >> (6 * follow)));
    // Followers carry 6 bits each, most significant first: 0xE9 is written as 0xC3 0xA9.
    for (int i = follow - 1; i >= 0; --i) *out++ = char(0x80 | ((c >> (6 * i)) & 0x3F));
    *out = '\0';
    return out;
}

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
        // A count above 0 with -1 means the text was cut inside a sequence; a plain end has a
        // count of 0.
        if (c == -1) {
            if (count > 0) out.push_back(kReplacement);  // cut inside a sequence
            break;
        }
        if (c == kUtf8Invalid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
        } else if (c >= 0x10000) {
            // For example, U+1F600 gives v = 0xF600, which becomes 0xD83D followed by 0xDE00.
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
        // p[1] is read only after a high surrogate; a terminator there fails the range test, so
        // the read never goes past the end.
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
