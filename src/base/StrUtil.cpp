/*
 * Implements the string helpers declared in the header over zero-terminated byte strings, folding
 * case only for the ASCII letters A to Z through two local helpers. Case-sensitive searches use
 * the C library, while the case-insensitive forms compare byte by byte. No function allocates:
 * Substring writes into the caller's buffer and the in-place case changes overwrite their
 * argument.
 */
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

// Compares only strlen(prefix) bytes, so an empty prefix matches every s.
bool StartsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Walks the prefix and fails as soon as s ends first, so s never reads past its terminator.
bool StartsWithNoCase(const char* s, const char* prefix) {
    for (; *prefix; ++s, ++prefix)
        if (!*s || LowerAscii(*s) != LowerAscii(*prefix)) return false;
    return true;
}

bool EndsWithChar(const char* s, char c) {
    size_t n = std::strlen(s);
    return n > 0 && s[n - 1] == c;
}

// Example: s "a.png", suffix ".png": n 5, m 4, memcmp at s + 1 matches and s + 1 is returned.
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

// A from equal to strlen(s) is rejected, so an empty s always gives -1, even for an empty pattern.
int FindFrom(const char* s, const char* pattern, int from) {
    int n = int(std::strlen(s));
    if (from < 0 || from >= n) return -1;
    const char* hit = std::strstr(s + from, pattern);
    return hit ? int(hit - s) : -1;
}

// Scans backward from `from`; at i = n the tail is empty and matches only an empty pattern.
// Example: s "a.b.c", pattern ".", from -1: from becomes 5, and i 5 and 4 fail, so i 3 returns 3.
int FindLast(const char* s, const char* pattern, int from) {
    int n = int(std::strlen(s));
    // Positions past the end would read beyond the text.
    if (from < 0 || from > n) from = n;
    size_t m = std::strlen(pattern);
    for (int i = from; i >= 0; --i)
        if (std::strncmp(s + i, pattern, m) == 0) return i;
    return -1;
}

// out needs count + 1 bytes, and memmove lets it overlap s. Example: s "hello", start 3, end 1
// swaps to [1, 3) and gives "el"; start 2, end 99 clamps end to 5 and gives "llo".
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

// Mixed case such as "True" or "On" gives false.
bool ParseBool(const char* s) {
    return std::strcmp(s, "TRUE") == 0 || std::strcmp(s, "true") == 0 || std::strcmp(s, "on") == 0 ||
           std::strcmp(s, "ON") == 0;
}

// Scans to the null-name row, so the first row with a matching value wins among duplicates.
const char* EnumNameFromValue(const EnumName* table, int32_t value) {
    for (; table->name; ++table)
        if (table->value == value) return table->name;
    return nullptr;
}

// A missing name gives -1, which looks the same as a row whose value is -1.
int32_t EnumValueFromName(const EnumName* table, const char* name) {
    for (; table->name; ++table)
        if (std::strcmp(table->name, name) == 0) return table->value;
    return -1;
}
