#include "vrml/YvString.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "base/Quaternion.h"
#include "base/StrUtil.h"

namespace {
// Lengths are added in 64 bits: a text whose size would not fit the int length
// is refused like std::string refuses one past its max_size.
int checkedSize(int64_t total) {
    if (total < 0 || total > int64_t(INT32_MAX)) throw std::length_error("YvString too long");
    return int(total);
}
}  // namespace

YvString::YvString(YvString&& other) noexcept : YvString() { *this = std::move(other); }

YvString& YvString::operator=(YvString&& other) noexcept {
    if (this == &other) return *this;
    if (other.isInline()) return *this = other.text;
    freeHeap();
    text = std::exchange(other.text, other.inlineBuf);
    capacity = std::exchange(other.capacity, 0);
    length = std::exchange(other.length, 0);
    other.inlineBuf[0] = '\0';
    return *this;
}

void YvString::freeHeap() {
    if (!isInline()) delete[] text;
    text = inlineBuf;
}

bool YvString::ownsPointer(const char* p) const {
    // Compared as integers: the source may belong to any other object.
    const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(text);
    const uintptr_t size = isInline() ? kInlineSize : uintptr_t(capacity);
    return a >= b && a < b + size;
}

YvString& YvString::operator=(const char* s) {
    if (s && ownsPointer(s)) {
        // Part of our own text: copy it away first so that nothing overlaps.
        YvString copy(s);
        return *this = copy.text;
    }
    const int n = s ? checkedSize(int64_t(std::min<size_t>(std::strlen(s), size_t(INT32_MAX))) + 1) : 1;
    if (n >= kInlineSize) {
        if (isInline()) {
            text = new char[n];
        } else if (capacity < n) {
            delete[] text;
            text = new char[n];
        }
    } else if (!isInline()) {
        freeHeap();
    }
    if (s) std::memcpy(text, s, size_t(n));
    else text[0] = '\0';
    capacity = n;
    length = n - 1;
    return *this;
}

YvString& YvString::operator=(const char16_t* wide) {
    if (!wide) return *this = static_cast<const char*>(nullptr);
    return *this = platform::WideToMultiByte(wide).c_str();
}

platform::BStr YvString::toBSTR() const { return platform::MultiByteToWide(text); }

void YvString::makeEmpty(bool freeHeapBlock) {
    if (!isInline() && freeHeapBlock) freeHeap();
    text[0] = '\0';
    length = 0;
}

void YvString::reserve(int extra) {
    const int total = checkedSize(int64_t(extra) + getLength() + 1);
    if (total < kInlineSize || (!isInline() && capacity >= total)) return;
    char* block = new char[total];
    std::memcpy(block, text, size_t(length) + 1);
    freeHeap();
    text = block;
    capacity = total;
}

YvString& YvString::operator+=(const char* s) {
    if (!s) return *this;
    const int old = getLength();
    const size_t addedBytes = std::strlen(s);
    const int total = checkedSize(int64_t(old) + int64_t(std::min<size_t>(addedBytes, size_t(INT32_MAX))) + 1);
    const int added = int(addedBytes);
    if (total >= kInlineSize && (isInline() || capacity < total)) {
        // A text leaving the inline buffer gets a block of just its size; a heap
        // text that grows again at least doubles its block, so that appending
        // piece by piece copies each byte a bounded number of times.
        int size = total;
        if (!isInline()) size = int(std::min<int64_t>(std::max<int64_t>(total, int64_t(capacity) * 2), INT32_MAX));
        // The source may lie in the block being replaced: append before freeing it.
        char* block = new char[size_t(size)];
        std::memcpy(block, text, size_t(old));
        std::memcpy(block + old, s, size_t(added) + 1);
        freeHeap();
        text = block;
        capacity = size;
    } else {
        std::memmove(text + old, s, size_t(added) + 1);
    }
    length = old + added;
    return *this;
}

YvString& YvString::operator+=(char c) {
    const char s[2] = {c, '\0'};
    return *this += s;
}

char* YvString::getBuffer(int n) {
    freeHeap();
    text[0] = '\0';
    capacity = 0;
    length = 0;
    reserve(n);
    length = -1;
    return text;
}

int YvString::find(const char* pattern, int from) const { return FindFrom(text, pattern, from); }

int YvString::findLast(const char* pattern, int from) const { return FindLast(text, pattern, from); }

void YvString::substring(const char* source, int start, int end) {
    if (end < start) std::swap(start, end);
    const int n = source ? int(std::strlen(source)) : 0;
    if (start >= 0 && start < n) {
        if (end > n) end = n;
        if (end - start >= 1) {
            // Copied before this string changes: source may be our own text.
            YvString part;
            char* out = part.getBuffer(end - start);
            std::memcpy(out, source + start, size_t(end - start));
            out[end - start] = '\0';
            freeHeap();
            *this = part.text;
            return;
        }
    }
    freeHeap();
    text[0] = '\0';
    length = 0;
}

void YvString::toLower() { ToLowerInPlace(text); }

void YvString::toUpper() { ToUpperInPlace(text); }

uint32_t YvString::hash(const char* s) {
    uint32_t h = 0;
    int shift = 0;
    for (; *s; ++s) {
        const uint32_t b = uint32_t(int32_t(static_cast<signed char>(*s)));
        h ^= b << shift;
        shift += 5;
        if (shift > 24) shift -= 24;
    }
    return h;
}

YvString operator+(const YvString& a, const YvString& b) {
    YvString r(a);
    r += b.getString();
    return r;
}

YvString operator+(const YvString& a, char c) {
    YvString r(a);
    r += c;
    return r;
}

YvString operator+(const YvString& a, const char* b) {
    YvString r(a);
    r += b;
    return r;
}

YvString operator+(const char* a, const YvString& b) {
    YvString r(a);
    r += b.getString();
    return r;
}

// Four-float text in the "C" numeric form, whatever the process locale is.
bool FormatFloat4(const Float4& value, YvString& text) {
    char buffer[323];
    char* p = buffer;
    char* end = buffer + sizeof buffer - 1;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) *p++ = ' ';
        auto r = std::to_chars(p, end, double(value.v[i]), std::chars_format::general, 6);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
    }
    *p = '\0';
    text = buffer;
    return p != buffer;
}
