// The string value of the VRML core: an owned byte string with a 16-byte inline
// buffer, so that the many short names and values of a scene need no heap block.
// Texts of up to 14 bytes live inline; 15 bytes or more live on the heap.
// The length is kept, and appending to a heap text grows its block by a factor,
// so that a text built from many small pieces costs linear time.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/WideString.h"

struct Float4;

class YvString {
public:
    YvString() { inlineBuf[0] = '\0'; }
    YvString(const char* s) : YvString() { *this = s; }  // NOLINT: converts like a C string
    YvString(const YvString& other) : YvString() { *this = other.text; }
    YvString(YvString&& other) noexcept;
    ~YvString() { freeHeap(); }

    YvString& operator=(const char* s);
    YvString& operator=(const YvString& other) { return *this = other.text; }
    YvString& operator=(YvString&& other) noexcept;
    // Wide text (UTF-16) converted to the system code page (UTF-8).
    YvString& operator=(const char16_t* wide);

    const char* getString() const { return text; }
    int getLength() const {
        if (length < 0) length = int(std::strlen(text));
        return length;
    }
    bool isEmpty() const { return text[0] == '\0'; }
    bool isInline() const { return text == inlineBuf; }
    int getCapacity() const { return capacity; }

    // Empties the text; a heap block is kept unless freeHeap is true.
    void makeEmpty(bool freeHeap = true);
    // Makes room for `extra` more bytes after the current text.
    void reserve(int extra);
    YvString& operator+=(const char* s);
    YvString& operator+=(char c);

    // A writable buffer for a terminated text of at most n bytes (the old text is
    // dropped); releaseBuffer ends the write. The length is measured again the
    // next time it is asked for.
    char* getBuffer(int n);
    void releaseBuffer() { length = -1; }

    bool operator==(const char* s) const { return std::strcmp(text, s ? s : "") == 0; }
    bool operator!=(const char* s) const { return !(*this == s); }
    bool operator==(const YvString& s) const { return *this == s.text; }
    bool operator!=(const YvString& s) const { return !(*this == s.text); }

    int find(const char* pattern, int from = 0) const;
    int findLast(const char* pattern, int from = -1) const;
    // This becomes the bytes [start, end) of source (swapped when end < start).
    void substring(const char* source, int start, int end);
    void toLower();
    void toUpper();

    platform::BStr toBSTR() const;

    static uint32_t hash(const char* s);

private:
    static constexpr int kInlineSize = 16;

    void freeHeap();
    bool ownsPointer(const char* p) const;

    char* text = inlineBuf;
    int capacity = 0;
    mutable int length = 0;  // bytes before the terminator; -1 while unknown (after getBuffer)
    char inlineBuf[kInlineSize];
};

YvString operator+(const YvString& a, const YvString& b);
YvString operator+(const YvString& a, char c);
YvString operator+(const YvString& a, const char* b);
YvString operator+(const char* a, const YvString& b);

// The four floats of value as "%g %g %g %g" in the "C" numeric form, into
// text; true when characters were produced.
bool FormatFloat4(const Float4& value, YvString& text);
