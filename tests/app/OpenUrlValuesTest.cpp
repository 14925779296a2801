/*
 * Checks OpenUrlValues, the state behind the URL dialog. Its history is loaded from and saved to
 * numbered keys in the History settings section. Select, SetUrlText and UrlEdited keep url and
 * selection in step. ExpandHomeFolder is checked on its own for a leading tilde.
 */
#include "app/OpenUrlValues.h"

#include <gtest/gtest.h>

#include "platform/Settings.h"

namespace {

TEST(OpenUrlHistory, AGapEndsTheList) {
    Settings s;
    s.SetString("History", "history0", "http://a/");
    s.SetString("History", "history2", "http://c/");
    OpenUrlValues values;
    // Loading stops at the first missing number, so history2 is never reached once history1 is
    // absent.
    values.LoadHistory(s);
    EXPECT_EQ(values.history, (std::vector<std::string>{"http://a/"}));
    EXPECT_EQ(values.addToHistory, 1) << "historyAddFiles defaults to 1";
}

TEST(OpenUrlHistory, ClearThenSaveWritesAnEmptyList) {
    Settings s;
    s.SetString("History", "history0", "http://a/");
    s.SetString("History", "history1", "http://b/");
    s.SetInt("History", "historyAddFiles", 0);
    OpenUrlValues values;
    values.LoadHistory(s);
    ASSERT_EQ(values.history.size(), 2u);
    values.Clear();
    values.SaveHistory(s);
    // Saving an empty list still writes history0 as an empty string and a count of 0, so a later
    // load finds nothing; historyAddFiles is saved as it was loaded.
    EXPECT_EQ(s.GetString("History", "history0", "?"), "");
    EXPECT_EQ(s.GetInt("History", "historyCnt", -1), 0);
    EXPECT_EQ(s.GetInt("History", "historyAddFiles", -1), 0);
    values.LoadHistory(s);
    EXPECT_TRUE(values.history.empty());
}

TEST(OpenUrlHistory, SaveThenLoadKeepsTheOrder) {
    Settings s;
    OpenUrlValues values;
    values.history = {"http://x/", "file.wrl", "http://y/"};
    values.SaveHistory(s);
    OpenUrlValues back;
    back.LoadHistory(s);
    EXPECT_EQ(back.history, values.history);
    EXPECT_EQ(s.GetInt("History", "historyCnt", -1), 3);
}

TEST(OpenUrlValues, SelectionAndTyping) {
    OpenUrlValues values;
    values.history = {"http://a/", "http://b/"};
    values.SetUrlText("http://world/");
    EXPECT_EQ(values.selection, -1);
    // Select copies the chosen entry into url; selecting -1 drops the choice but leaves the text.
    values.Select(1);
    EXPECT_EQ(values.url, "http://b/");
    EXPECT_EQ(values.selection, 1);
    values.UrlEdited();
    EXPECT_EQ(values.selection, -1) << "typing removes the list selection";
    EXPECT_EQ(values.url, "http://b/");
    values.Select(-1);
    EXPECT_EQ(values.url, "http://b/");
}

}  // namespace

TEST(ExpandHomeFolder, TildeAtTheStartNamesTheHomeFolder) {
    const struct {
        const char* typed;
        const char* home;
        const char* expected;
    } cases[] = {
        {"~/worlds/a.wrl", "/home/ann", "/home/ann/worlds/a.wrl"},
        {"~/a.wrl", "/home/ann/", "/home/ann/a.wrl"},
        {"~", "/home/ann", "/home/ann"},
        {"~bob/a.wrl", "/home/ann", "~bob/a.wrl"},
        {"/tmp/~/a.wrl", "/home/ann", "/tmp/~/a.wrl"},
        {"http://host/~ann/a.wrl", "/home/ann", "http://host/~ann/a.wrl"},
        {"~/a.wrl", "", "~/a.wrl"},
        {"~/a.wrl", nullptr, "~/a.wrl"},
        {"", "/home/ann", ""},
    };
    // Only "~" alone or followed by "/" is replaced, a trailing slash on the home is not doubled,
    // and an empty or null home leaves the text as typed.
    for (const auto& c : cases) EXPECT_EQ(ExpandHomeFolder(c.typed, c.home), c.expected) << c.typed;
}
