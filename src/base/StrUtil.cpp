#include "base/StrUtil.h"

#include <cstring>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool EqualNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace

bool StartsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool StartsWithNoCase(const char* s, const char* prefix) {
    for (; *prefix; ++s, ++prefix)
        if (!*s || LowerAscii(*s) != LowerAscii(*prefix)) return false;
    return true;
}

bool EndsWithChar(const char* s, char c) {
    size_t n = std::strlen(s);
    return n > 0 && s[n - 1] == c;
}

const char* EndsWith(const char* s, const char* suffix) {
    size_t n = std::strlen(s), m = std::strlen(suffix);
    if (n == 0 || m > n) return nullptr;
    return std::memcmp(s + n - m, suffix, m) == 0 ? s + n - m : nullptr;
}

const char* EndsWithNoCase(const char* s, const char* suffix) {
    size_t n = std::strlen(s), m = std::strlen(suffix);
    if (n == 0 || m > n) return nullptr;
    return EqualNoCase(s + n - m, suffix, m) ? s + n - m : nullptr;
}

int FindFrom(const char* s, const char* pattern, int from) {
    int n = int(std::strlen(s));
    if (from < 0 || from >= n) return -1;
    const char* hit = std::strstr(s + from, pattern);
    return hit ? int(hit - s) : -1;
}

int FindLast(const char* s, const char* pattern, int from) {
    int n = int(std::strlen(s));
    // Positions past the end would read beyond the text.
    if (from < 0 || from > n) from = n;
    size_t m = std::strlen(pattern);
    for (int i = from; i >= 0; --i)
        if (std::strncmp(s + i, pattern, m) == 0) return i;
    return -1;
}

char* Substring(const char* s, int start, int end, char* out) {
    if (end < start) {
        int t = start;
        start = end;
        end = t;
    }
    if (!out) return out;
    int n = int(std::strlen(s));
    int count = 0;
    if (start >= 0 && start < n) {
        if (end > n) end = n;
        count = end - start;
    }
    // An empty range leaves a terminated empty text, never the old contents.
    if (count < 1) count = 0;
    else std::memmove(out, s + start, size_t(count));
    out[count] = '\0';
    return out;
}

char* ToLowerInPlace(char* s) {
    for (char* p = s; *p; ++p) *p = LowerAscii(*p);
    return s;
}

char* ToUpperInPlace(char* s) {
    for (char* p = s; *p; ++p) *p = UpperAscii(*p);
    return s;
}

bool ParseBool(const char* s) {
    return std::strcmp(s, "TRUE") == 0 || std::strcmp(s, "true") == 0 || std::strcmp(s, "on") == 0 ||
           std::strcmp(s, "ON") == 0;
}

const char* EnumNameFromValue(const EnumName* table, int32_t value) {
    for (; table->name; ++table)
        if (table->value == value) return table->name;
    return nullptr;
}

int32_t EnumValueFromName(const EnumName* table, const char* name) {
    for (; table->name; ++table)
        if (std::strcmp(table->name, name) == 0) return table->value;
    return -1;
}

int32_t Utf8Decode(const char* s, int* count) {
    int examined = 0;
    int32_t result = -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    if (p && *p) {
        const unsigned lead = *p;
        examined = 1;
        int follow;
        uint32_t c;
        if (lead < 0x80) { follow = 0; c = lead; }
        else if (lead < 0xC0) { follow = -1; c = 0; }
        else if (lead < 0xE0) { follow = 1; c = lead & 0x1F; }
        else if (lead < 0xF0) { follow = 2; c = lead & 0x0F; }
        else if (lead < 0xF8) { follow = 3; c = lead & 0x07; }
        else if (lead < 0xFC) { follow = 4; c = lead & 0x03; }
        else if (lead < 0xFE) { follow = 5; c = lead & 0x01; }
        else { follow = -1; c = 0; }
        if (follow < 0) {
            result = kUtf8Invalid;
        } else {
            result = int32_t(c);
            for (int i = 1; i <= follow; ++i) {
                const unsigned b = p[i];
                if (b == 0) { result = -1; break; }
                ++examined;
                if ((b & 0xC0) != 0x80) { result = kUtf8Invalid; break; }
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
    for (int i = follow - 1; i >= 0; --i) *out++ = char(0x80 | ((c >> (6 * i)) & 0x3F));
    *out = '\0';
    return out;
}
