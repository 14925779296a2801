/*
 * Converts between UTF-8 and UTF-16, putting U+FFFD in place of each piece that cannot be carried;
 * null input gives an empty string. A cut sequence becomes a single replacement; a UTF-8-encoded
 * surrogate or a code point past U+10FFFF is refused; on the way back, a lone surrogate becomes
 * the three bytes of U+FFFD.
 */
#include "platform/WideString.h"

#include <gtest/gtest.h>

namespace {

TEST(WideString, ConversionsReplaceWhatTheyCannotCarry) {
    struct Case { const char* name; const char* utf8; std::u16string wide; };
    const Case cases[] = {
        {"empty", "", u""},
        {"ascii and euro", "A\xE2\x82\xAC", u"A\u20AC"},
        {"beyond the basic plane", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"invalid byte", "a\x80z", u"a\uFFFDz"},
        {"cut sequence", "a\xE2\x82", u"a\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::MultiByteToWide(c.utf8), c.wide) << c.name;
    EXPECT_EQ(platform::MultiByteToWide(nullptr), u"");

    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(platform::WideToMultiByte(lone), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(platform::WideToMultiByte(u"\U0001F600\u00E9"), "\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(platform::WideToMultiByte(nullptr), "");
}

}  // namespace
