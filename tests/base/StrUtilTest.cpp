/*
 * Table-driven checks of the string helpers: prefix and suffix tests with and without case
 * folding, forward and backward search, clamped substring copies, ASCII case changes in place,
 * exact boolean words, value-name tables, UTF-8 decoding, encoding and cursor walking, and RefPtr
 * release. Each table row is run through every helper it covers and carries a label, so a failing
 * row names itself in the output.
 */
#include "base/StrUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StrUtil, PrefixAndSuffix) {
    // endsAt and endsNoCaseAt are the offset of the matched suffix within s, or -1 when the call
    // returns null. An empty affix matches at the terminator of "abc" (offset 3) but does not
    // match on an empty string.
    struct Case { const char* s; const char* affix; bool starts, startsNoCase; int endsAt, endsNoCaseAt; };
    const Case cases[] = {
        {"world.wrl", ".wrl", false, false, 5, 5},
        {"WORLD.WRL", ".wrl", false, false, -1, 5},
        {"world.wrl", "world", true, true, -1, -1},
        {"World.wrl", "wOrLd", false, true, -1, -1},
        {"abc", "", true, true, 3, 3},
        {"", "", true, true, -1, -1},
        {"wrl", ".wrl", false, false, -1, -1},
        {"ab", "abc", false, false, -1, -1},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.s) + " / " + c.affix;
        EXPECT_EQ(StartsWith(c.s, c.affix), c.starts) << name;
        EXPECT_EQ(StartsWithNoCase(c.s, c.affix), c.startsNoCase) << name;
        const char* e = EndsWith(c.s, c.affix);
        EXPECT_EQ(e ? int(e - c.s) : -1, c.endsAt) << name;
        e = EndsWithNoCase(c.s, c.affix);
        EXPECT_EQ(e ? int(e - c.s) : -1, c.endsNoCaseAt) << name;
    }
    EXPECT_TRUE(EndsWithChar("dir/", '/'));
    EXPECT_FALSE(EndsWithChar("dir", '/'));
    // An empty string has no last character, so not even the terminator counts as a match.
    EXPECT_FALSE(EndsWithChar("", '\0'));
}

TEST(StrUtil, Searches) {
    // For FindFrom, from is where the search starts, and it fails when from is negative or at the
    // length, even with an empty pattern. For FindLast, from caps where a match may begin: -1 or
    // 100 mean no cap, and 2 excludes the match at 3, leaving 0.
    struct Case { const char* name; int (*find)(const char*, const char*, int); const char* s, *pattern; int from, expected; };
    const Case cases[] = {
        {"first", FindFrom, "abcabc", "bc", 0, 1},
        {"from inside", FindFrom, "abcabc", "bc", 2, 4},
        {"none", FindFrom, "abcabc", "x", 0, -1},
        {"negative from", FindFrom, "abc", "a", -1, -1},
        {"from at length, empty pattern", FindFrom, "abc", "", 3, -1},
        {"last from end", FindLast, "abcabc", "abc", -1, 3},
        {"last before", FindLast, "abcabc", "abc", 2, 0},
        {"last none", FindLast, "abcabc", "x", -1, -1},
        {"last from past the end", FindLast, "abc", "c", 100, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.find(c.s, c.pattern, c.from), c.expected) << c.name;
}

TEST(StrUtil, SubstringAndCase) {
    struct Case { int start, end; const char* expected; };
    // Reversed bounds are swapped, so (3, 1) copies [1, 3). An end past the length is clamped. A
    // negative start, a start at the length, or equal bounds give an empty string, which
    // overwrites the garbage.
    const Case cases[] = {{3, 1, "or"}, {1, 3, "or"}, {0, 99, "world"}, {4, 5, "d"},
                          {5, 9, ""}, {-1, 2, ""}, {2, 2, ""}};
    for (const Case& c : cases) {
        char out[16] = "garbage";
        EXPECT_STREQ(Substring("world", c.start, c.end, out), c.expected) << c.start << "," << c.end;
    }
    // Only ASCII letters change case; the digit, the space and the non-ASCII bytes at the end are
    // left as they are.
    char text[] = "MiXeD 1 \xC3\x89";
    EXPECT_STREQ(ToLowerInPlace(text), "mixed 1 \xC3\x89");
    EXPECT_STREQ(ToUpperInPlace(text), "MIXED 1 \xC3\x89");
}

TEST(StrUtil, ParseBoolAcceptsExactlyFourWords) {
    for (const char* yes : {"TRUE", "true", "on", "ON"}) EXPECT_TRUE(ParseBool(yes)) << yes;
    // Matching is exact: only the four listed spellings are true, and mixed case, digits, the
    // empty string and a trailing space are all false.
    for (const char* no : {"True", "On", "FALSE", "false", "1", "", "true "}) EXPECT_FALSE(ParseBool(no)) << no;
}

TEST(StrUtil, NameTables) {
    // The entry with a null name ends the table. Value 2 is listed twice, so value-to-name lookup
    // returns the first name, "linear", while both names map back to 2. An unknown name gives -1,
    // which is also a listed value, and name lookup is case-sensitive.
    static const EnumName table[] = {{-1, "<Invalid>"}, {0, "none"}, {2, "linear"}, {2, "twice"}, {0, nullptr}};
    EXPECT_STREQ(EnumNameFromValue(table, 2), "linear");
    EXPECT_STREQ(EnumNameFromValue(table, -1), "<Invalid>");
    EXPECT_EQ(EnumNameFromValue(table, 7), nullptr);
    EXPECT_EQ(EnumValueFromName(table, "twice"), 2);
    EXPECT_EQ(EnumValueFromName(table, "Linear"), -1);
    EXPECT_EQ(EnumValueFromName(table, "missing"), -1);
}

TEST(StrUtil, Utf8Decode) {
    // expected is the code point; or -1 when the input is null or ends before a sequence is
    // complete; or kUtf8Invalid for a malformed byte. count is the number of bytes consumed, and
    // starting it at -5 shows the decoder writes it in every case. Overlong forms are decoded, not
    // rejected.
    struct Case { const char* name; const char* s; int32_t expected; int count; };
    const Case cases[] = {
        {"null", nullptr, -1, 0},
        {"empty", "", -1, 0},
        {"ascii", "A", 0x41, 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"euro", "\xE2\x82\xAC", 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"six bytes", "\xFD\xBF\xBF\xBF\xBF\xBF", 0x7FFFFFFF, 6},
        {"ends inside", "\xC3", -1, 1},
        {"ends later", "\xE2\x82", -1, 2},
        {"stray continuation", "\x80", kUtf8Invalid, 1},
        {"bad follower", "\xC3(", kUtf8Invalid, 2},
        {"0xFF", "\xFF", kUtf8Invalid, 1},
        {"overlong kept", "\xC0\x80", 0, 2},
    };
    for (const Case& c : cases) {
        int count = -5;
        EXPECT_EQ(Utf8Decode(c.s, &count), c.expected) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST(StrUtil, Utf8EncodeRoundTrips) {
    struct Case { uint32_t c; const char* bytes; };
    // Each row is an edge of one sequence length from one to six bytes. A value above 0x7FFFFFFF
    // writes only the terminator, so the output reads as an empty string and end equals out.
    const Case cases[] = {{0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"},
                          {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
                          {0x1FFFFF, "\xF7\xBF\xBF\xBF"}, {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
                          {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"}, {0x80000000u, ""}};
    for (const Case& c : cases) {
        char out[8];
        char* end = Utf8Encode(c.c, out);
        EXPECT_STREQ(out, c.bytes) << std::hex << c.c;
        EXPECT_EQ(end, out + std::char_traits<char>::length(c.bytes)) << std::hex << c.c;
        // The empty case is not decoded back, since decoding an empty string yields -1.
        if (*c.bytes) {
            EXPECT_EQ(uint32_t(Utf8Decode(out)), c.c) << std::hex << c.c;
        }
    }
    EXPECT_EQ(Utf8Encode(0x41, nullptr), nullptr);
}

TEST(StrUtil, Utf8CursorAndLength) {
    const char* text = "a\xC3\xA9\xE2\x82\xAC!";
    Utf8Cursor cursor{text};
    EXPECT_EQ(cursor.Next(), 'a');
    EXPECT_EQ(cursor.Next(), 0xE9);
    EXPECT_EQ(cursor.Next(), 0x20AC);
    EXPECT_EQ(cursor.Next(), '!');
    EXPECT_EQ(cursor.Next(), -1);
    // The cursor has consumed 1 + 2 + 3 + 1 = 7 bytes and now points at the terminator.
    EXPECT_EQ(cursor.p, text + 7);
    EXPECT_EQ(cursor.Next(), -1);  // stays on the terminator
    EXPECT_EQ(cursor.p, text + 7);

    EXPECT_EQ(Utf8Length(text), 4);
    // Length counts characters up to the first stray or cut-off sequence, so both strings count
    // only "a" and "b".
    EXPECT_EQ(Utf8Length("ab\x80" "cd"), 2);
    EXPECT_EQ(Utf8Length("ab\xE2\x82"), 2);
    EXPECT_EQ(Utf8Length(""), 0);
}

struct Counted {
    explicit Counted(int* d) : destroyed(d) {}
    virtual ~Counted() { ++*destroyed; }
    int32_t refCount = 0;
    int* destroyed;
};

// Constructing a RefPtr from a raw pointer does not add a reference, so the count is set to 2 by
// hand for the two holders. Each Release decrements it and nulls the pointer, and the object is
// deleted when the count reaches zero. Releasing an empty RefPtr does nothing.
TEST(StrUtil, RefPtrReleasesAtZero) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    object->refCount = 2;
    RefPtr<Counted> a{object}, b{object}, none;
    a.Release();
    EXPECT_EQ(a.object, nullptr);
    EXPECT_EQ(destroyed, 0);
    b.Release();
    EXPECT_EQ(destroyed, 1);
    none.Release();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
