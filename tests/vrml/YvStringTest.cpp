/*
 * Exercises YvString, a text class that keeps texts of up to 14 bytes inline and longer ones in a
 * heap block. The tests cover construction, assignment, appending, search, substring, case change,
 * hashing and UTF-16 conversion. Each test builds strings from literals and checks the length,
 * capacity, inline state and content after each step. Several cases pass the string's own buffer
 * as the source, where the old text must be read before its storage changes. Capacity is the
 * length plus one terminator at construction, and larger, rounded amounts after growing.
 */
#include "vrml/YvString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(YvString, InlineUpTo14Bytes) {
    struct Case { size_t length; bool inlineText; };
    // The cases sit on both sides of the inline limit: 14 bytes plus the terminator fit, 15 do
    // not, and the empty text is inline too.
    for (Case c : {Case{0, true}, Case{14, true}, Case{15, false}, Case{100, false}}) {
        const std::string text(c.length, 'n');
        YvString s(text.c_str());
        EXPECT_EQ(s.isInline(), c.inlineText) << c.length;
        EXPECT_EQ(s.getString(), text) << c.length;
        // Construction sizes the capacity exactly, so 100 bytes give 101.
        EXPECT_EQ(s.getCapacity(), int(c.length) + 1) << c.length;
    }
    // A heap text moves back inline when a short text is assigned.
    YvString s("a text of twenty bytes");
    s = "short";
    EXPECT_TRUE(s.isInline());
    EXPECT_EQ(s, "short");
    // A null pointer assigns the empty text instead of failing.
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "");
}

TEST(YvString, SelfAssignmentFromOwnText) {
    for (const char* text : {"inline text", "a text that is long enough for the heap"}) {
        YvString s(text);
        // The source points into the string's own storage, and with +2 the source and destination
        // overlap.
        s = s.getString();
        EXPECT_EQ(s, text);
        s = s.getString() + 2;
        EXPECT_EQ(std::string(s.getString()), std::string(text + 2));
        YvString& same = s;
        s = same;
        EXPECT_EQ(std::string(s.getString()), std::string(text + 2));
    }
}

TEST(YvString, Appending) {
    YvString s("0123456789");
    s += "abcde";
    EXPECT_FALSE(s.isInline());
    // 10 + 5 = 15 bytes leave inline storage, and the capacity of 16 is that length plus the
    // terminator.
    EXPECT_EQ(s.getCapacity(), 16);
    EXPECT_EQ(s, "0123456789abcde");
    s += 'f';
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "0123456789abcdef");
    // The source aliases the very block that this append may have to grow and move.
    s += s.getString();  // appending its own text
    EXPECT_EQ(s, "0123456789abcdef0123456789abcdef");

    YvString left("ab");
    EXPECT_EQ(left + YvString("cd"), "abcd");
    EXPECT_EQ(left + 'c', "abc");
    EXPECT_EQ(left + "cd", "abcd");
    // This is the free operator+ with a C text on the left; none of the + forms change left
    // itself.
    EXPECT_EQ("zz" + left, "zzab");
    EXPECT_EQ(left, "ab");
}

// A text built from many small pieces (as field values are turned into text)
// equals the same text appended at once, and its kept length follows every
// change, also through the buffer interface and the operations that shorten it.
TEST(YvString, ManySmallAppendsEqualOneAppend) {
    std::string expected;
    YvString pieces;
    for (int i = 0; i < 5000; ++i) {
        const std::string piece = (i % 3 == 0 ? ", " : "") + std::to_string(i * 7);
        expected += piece;
        if (piece.size() == 1) pieces += piece[0];
        else pieces += piece.c_str();
        // The length is checked after every append, so a drift in either the char or the text
        // overload shows at the piece where it starts.
        ASSERT_EQ(pieces.getLength(), int(expected.size())) << i;
    }
    YvString once;
    once += expected.c_str();
    EXPECT_EQ(std::string(pieces.getString()), expected);
    EXPECT_EQ(pieces, once);
    EXPECT_GE(pieces.getCapacity(), pieces.getLength() + 1);

    pieces += pieces.getString();  // its own text into a larger block
    EXPECT_EQ(std::string(pieces.getString()), expected + expected);
    // Takes its own text from start 2 to end 9, keeping 7 bytes.
    pieces.substring(pieces.getString(), 2, 9);
    EXPECT_EQ(pieces.getLength(), 7);
    pieces += "x";
    EXPECT_EQ(std::string(pieces.getString()), expected.substr(2, 7) + "x");
    // getBuffer(40) gives room for 40 bytes plus the terminator, hence 41 for snprintf;
    // releaseBuffer recounts the length, which the next append relies on.
    std::snprintf(pieces.getBuffer(40), 41, "%s", "written through the buffer");
    pieces.releaseBuffer();
    pieces += "!";
    EXPECT_EQ(pieces, "written through the buffer!");
    // makeEmpty(false) keeps the heap block (see CopyMoveAndEmpty), yet the length must still
    // restart at zero.
    pieces.makeEmpty(false);
    pieces += "a";
    EXPECT_EQ(pieces.getLength(), 1);
    YvString moved(std::move(pieces));
    EXPECT_EQ(moved.getLength(), 1);
    // The moved-from string is left empty.
    EXPECT_EQ(pieces.getLength(), 0);
}

TEST(YvString, ReserveAndBuffer) {
    YvString s("abc");
    // A reserve that fits inline storage keeps the text inline.
    s.reserve(5);
    EXPECT_TRUE(s.isInline());
    s.reserve(20);
    EXPECT_FALSE(s.isInline());
    // reserve(20) yields 24, so heap capacity is rounded up, not exact.
    EXPECT_EQ(s.getCapacity(), 24);
    EXPECT_EQ(s, "abc");
    char* p = s.getBuffer(32);
    // 32 digits plus the terminator are 33 bytes, the room that getBuffer(32) gives.
    std::snprintf(p, 33, "%032d", 7);
    s.releaseBuffer();
    EXPECT_EQ(s.getLength(), 32);
    p = s.getBuffer(3);
    // A buffer request that fits inline moves the string back inline and drops the old content.
    EXPECT_TRUE(s.isInline());
    EXPECT_EQ(s, "");
}

TEST(YvString, CopyMoveAndEmpty) {
    YvString a("long enough for a heap block");
    YvString b(a);
    // A copy gets its own block rather than sharing the pointer.
    EXPECT_NE(a.getString(), b.getString());
    YvString c(std::move(a));
    EXPECT_EQ(c, b);
    EXPECT_EQ(a, "");
    YvString d("tiny");
    YvString e(std::move(d));
    EXPECT_EQ(e, "tiny");
    c.makeEmpty(false);
    EXPECT_FALSE(c.isInline());
    EXPECT_EQ(c, "");
    c.makeEmpty();
    EXPECT_TRUE(c.isInline());
}

TEST(YvString, SearchAndSubstring) {
    YvString s("abcabc");
    EXPECT_EQ(s.find("c"), 2);
    EXPECT_EQ(s.find("c", 3), 5);
    // Searching from the end position finds nothing, even for the empty pattern.
    EXPECT_EQ(s.find("", 6), -1);
    EXPECT_EQ(s.findLast("abc"), 3);
    // The second argument bounds where a match may start: from 2, only the match at 0 remains.
    EXPECT_EQ(s.findLast("abc", 2), 0);

    struct Case { int start, end; const char* expected; };
    // Reversed bounds are swapped, an end past the text is clipped, and a start at or past the
    // end, a negative start or equal bounds give the empty text.
    for (Case c : {Case{1, 4, "bca"}, Case{4, 1, "bca"}, Case{3, 99, "abc"}, Case{6, 8, ""},
                   Case{-1, 2, ""}, Case{2, 2, ""}}) {
        // Starting from a long heap text checks that the old content is replaced completely.
        YvString t("previous long text on the heap");
        t.substring("abcabc", c.start, c.end);
        EXPECT_EQ(t, c.expected) << c.start << "," << c.end;
    }
    YvString own("0123456789abcdefghij");
    own.substring(own.getString(), 5, 18);
    EXPECT_EQ(own, "56789abcdefgh");
    own.toUpper();
    EXPECT_EQ(own, "56789ABCDEFGH");
    own.toLower();
    EXPECT_EQ(own, "56789abcdefgh");
}

TEST(YvString, Hash) {
    struct Case { const char* text; uint32_t expected; };
    const Case cases[] = {
        {"", 0},
        {"a", 0x61},
        {"\xE9", 0xFFFFFFE9},                                      // sign-extended
        {"ab", 0x61 ^ (0x62u << 5)},
        {"abcdef", 0x61 ^ (0x62u << 5) ^ (0x63u << 10) ^ (0x64u << 15) ^ (0x65u << 20) ^ (0x66u << 1)},
    };
    // Each byte is sign-extended and XORed in, shifted left by a count that grows by 5; for
    // "abcdef" the shifts are 0, 5, 10, 15, 20, and then 25 - 24 = 1.
    for (const Case& c : cases) EXPECT_EQ(YvString::hash(c.text), c.expected) << c.text;
    // The shift runs 0, 5, ..., 20, 1, ..., 21, 2, ..., 24, 5: after 24 it wraps to 5.
    std::string t(25, '\0');
    // With every byte equal to 1, each position contributes exactly the bit of its shift.
    for (int i = 0; i < 25; ++i) t[i] = 1;
    uint32_t expected = 0;
    int shift = 0;
    for (int i = 0; i < 25; ++i) {
        expected ^= 1u << shift;
        shift += 5;
        if (shift > 24) shift -= 24;
    }
    EXPECT_EQ(YvString::hash(t.c_str()), expected);
}

TEST(YvString, WideText) {
    YvString s;
    s = u"\u20ACuro \U0001F600";
    // UTF-16 input is stored as UTF-8: the euro sign takes three bytes and the surrogate pair
    // four.
    EXPECT_EQ(s, "\xE2\x82\xAC" "uro \xF0\x9F\x98\x80");
    EXPECT_EQ(s.toBSTR(), u"\u20ACuro \U0001F600");
    s = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(s, "");
    // Long CJK text: three bytes per unit, more than twice the unit count.
    const std::u16string cjk(40, u'\u4E2D');
    s = cjk.c_str();
    // 40 units of three bytes each give 120 bytes, and toBSTR turns them back into the same 40
    // units.
    EXPECT_EQ(s.getLength(), 120);
    EXPECT_EQ(s.toBSTR(), cjk);
}

}  // namespace
