/*
 * Tests name interning: atoms built from equal text share one entry and compare equal, case
 * matters, and null or empty text give the same empty atom. Keyword atoms must match fixed
 * spellings, and long texts near 4000 bytes must keep their bytes exactly. Eight threads interning
 * the same names in different orders must get the same entry pointers. The character-class
 * predicates are checked against the answers expected under VRML 1.0 and 2.0 rules.
 */
#include "vrml/YvAtom.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(YvAtom, SameTextSameEntry) {
    // b is assembled at run time from two pieces, so its text sits in a different buffer from a's
    // literal; a and b can only compare equal because interning maps equal text to one entry.
    YvAtom a("Transform"), b(std::string("Trans").append("form").c_str()), c("transform");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.getEntry(), b.getEntry());
    EXPECT_NE(a, c);
    EXPECT_STREQ(c.getString(), "transform");
    // Default, empty-string and null construction must all give one atom, and that atom reports
    // isEmpty.
    EXPECT_EQ(YvAtom(), YvAtom(""));
    EXPECT_EQ(YvAtom(nullptr), YvAtom());
    EXPECT_TRUE(YvAtom().isEmpty());
    EXPECT_FALSE(a.isEmpty());
}

TEST(YvAtom, KeywordAtoms) {
    struct Case { const YvAtom& atom; const char* text; };
    // The true and false keyword atoms are pinned to the spellings "TRUE_KEYWORD" and
    // "FALSE_KEYWORD", not to "TRUE" and "FALSE".
    const Case cases[] = {{YvKeyNULL, "NULL"}, {YvKeyFields, "fields"}, {YvKeyDEF, "DEF"},
                          {YvKeyUSE, "USE"}, {YvKeyPROTO, "PROTO"}, {YvKeyEXTERNPROTO, "EXTERNPROTO"},
                          {YvKeyROUTE, "ROUTE"}, {YvKeyTO, "TO"}, {YvKeyIS, "IS"},
                          {YvKeyTRUE, "TRUE_KEYWORD"}, {YvKeyFALSE, "FALSE_KEYWORD"}};
    for (const Case& c : cases) EXPECT_EQ(c.atom, YvAtom(c.text)) << c.text;
}

// Texts at and around the size of a storage block keep their bytes exactly.
TEST(YvAtom, LongTexts) {
    // Each length gets its own first letter, 'a' plus length mod 26, so the five texts are
    // distinct entries: 3997 % 26 = 19 gives 't', and 12000 % 26 = 14 gives 'o'. The final 'z'
    // checks that the last byte survives.
    for (size_t length : {3997u, 3998u, 3999u, 4000u, 12000u}) {
        std::string text(length, 'x');
        text[0] = char('a' + length % 26);
        text.back() = 'z';
        const YvNameEntry* first = YvNameEntry::intern(text.c_str());
        EXPECT_EQ(first->text, text) << length;
        EXPECT_EQ(YvNameEntry::intern(text.c_str()), first) << length;
        // The entry's text pointer differs from the caller's buffer, so the entry holds its own
        // copy. The std::string is destroyed at the end of each pass.
        EXPECT_NE(first->text, text.c_str()) << length;
    }
}

TEST(YvAtom, EqualByPointerAcrossThreads) {
    constexpr int kThreads = 8, kNames = 2000;
    std::vector<std::vector<const YvNameEntry*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            // Every thread interns the same names, in a different order.
            seen[t].resize(kNames);
            for (int i = 0; i < kNames; ++i) {
                // 7 is coprime to 2000, so k runs through every index exactly once per thread,
                // starting at t * 331. Thread 1 starts at 331 and thread 2 at 662, so the threads
                // contend on different names at the same moment.
                const int k = (i * 7 + t * 331) % kNames;
                seen[t][k] = YvNameEntry::intern(("threadName" + std::to_string(k)).c_str());
            }
        });
    for (auto& th : threads) th.join();
    // Identical pointer tables prove that concurrent interning produced a single entry per text.
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    for (int i = 0; i < kNames; ++i)
        ASSERT_EQ(std::string(seen[0][i]->text), "threadName" + std::to_string(i));
}

TEST(YvAtom, IdentifierCharacters) {
    using Pred = bool (*)(int, bool);
    struct Case { const char* name; Pred pred; int c; bool vrml1, vrml2; };
    // Each row gives the expected answer with the second argument false (VRML 1.0) and true (VRML
    // 2.0). The row with char(0xE9) passes a negative int where char is signed, and it must still
    // be classed like 0xE9.
    const Case cases[] = {
        {"ident first +", IsIdentFirstChar, '+', true, true},
        {"ident first ,", IsIdentFirstChar, ',', false, false},
        {"ident first 5", IsIdentFirstChar, '5', false, false},
        {"ident first _", IsIdentFirstChar, '_', true, true},
        {"ident first (", IsIdentFirstChar, '(', false, true},
        {"ident first #", IsIdentFirstChar, '#', true, false},
        {"ident first .", IsIdentFirstChar, '.', true, false},
        {"ident first space", IsIdentFirstChar, ' ', false, false},
        {"ident first 0xE9", IsIdentFirstChar, 0xE9, true, true},
        {"ident first signed 0xE9", IsIdentFirstChar, char(0xE9), true, true},
        {"ident 5", IsIdentChar, '5', true, true},
        {"ident (", IsIdentChar, '(', false, true},
        {"ident =", IsIdentChar, '=', false, true},
        {"ident |", IsIdentChar, '|', false, true},
        {"ident ]", IsIdentChar, ']', false, false},
        {"ident tab", IsIdentChar, '\t', false, false},
        {"ident -", IsIdentChar, '-', true, true},
        {"name first 5", IsNameFirstChar, '5', true, false},
        {"name first a", IsNameFirstChar, 'a', true, true},
        {"name first {", IsNameFirstChar, '{', false, false},
        {"name 5", IsNameChar, '5', true, true},
        {"name control 0x01", IsNameChar, 0x01, true, false},
        {"name tab", IsNameChar, '\t', false, false},
        {"name '", IsNameChar, '\'', false, false},
        {"name ~", IsNameChar, '~', true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pred(c.c, false), c.vrml1) << c.name << " (VRML 1.0)";
        EXPECT_EQ(c.pred(c.c, true), c.vrml2) << c.name << " (VRML 2.0)";
    }
}

}  // namespace
