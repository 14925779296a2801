// URL completion without a window: which candidates match, and what a combo
// box offers and what an edit control is told to show as the user types and
// deletes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/UrlAutoComplete.h"

namespace {

using Strings = std::vector<std::string>;

// Records what completion does to the control, and keeps its text.
struct RecordingControl : CompletionControl {
    void SetText(const std::string& value) override {
        text = value;
        calls.push_back("text " + value);
    }
    void SelectAfter(const std::string& prefix) override { calls.push_back("select after " + prefix); }
    void ShowCaret() override { calls.push_back("caret"); }
    std::string text;
    Strings calls;
};

const Strings kCandidates = {"http://www.foo.com", "foo.org", "www.foobar.net", "foo", "bar.foo", "www.wiki.org"};

}  // namespace

TEST(UrlAutoComplete, CollectMatchesOncePerPassedTestInListOrder) {
    UrlAutoComplete completion;
    completion.urls = kCandidates;
    const struct {
        const char* text;
        bool firstOnly;
        Strings expected;
    } cases[] = {
        {"foo", false, {"http://www.foo.com", "foo.org", "www.foobar.net", "foo"}},
        {"foo", true, {"http://www.foo.com"}},
        {"foo.", false, {"http://www.foo.com", "foo.org"}},
        {"w", false, {"www.foobar.net", "www.wiki.org", "www.wiki.org"}},  // the last by "w" and "www.w"
        {"Foo", false, {}},                                                                   // case matters
        {"http://www.foo.com/more", false, {}},
    };
    for (const auto& c : cases) {
        Strings out{"stale"};
        EXPECT_EQ(completion.Collect(c.text, out, c.firstOnly), int(c.expected.size())) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(UrlAutoComplete, ComboBoxOffersEachMatchOnceAndLeavesTheTextAlone) {
    UrlAutoComplete completion;
    completion.urls = kCandidates;
    completion.SetKind(UrlAutoComplete::Kind::ComboBox);
    EXPECT_EQ(completion.Completions("foo."), (Strings{"http://www.foo.com", "foo.org"}));
    EXPECT_EQ(completion.Completions("w"), (Strings{"www.foobar.net", "www.wiki.org"}));
    EXPECT_TRUE(completion.Completions("").empty());
    EXPECT_TRUE(completion.Completions("nothing").empty());
    // Typing into a combo box never rewrites its text.
    RecordingControl combo;
    completion.OnTextChanged(combo, "foo.");
    EXPECT_TRUE(combo.calls.empty());
}

TEST(UrlAutoComplete, EditControlTakesTheFirstMatchButNotAfterADeletion) {
    UrlAutoComplete completion;
    completion.urls = kCandidates;
    completion.SetKind(UrlAutoComplete::Kind::Edit);
    RecordingControl edit;
    const struct {
        const char* typed;
        Strings calls;
    } steps[] = {
        {"f", {"text http://www.foo.com", "select after f", "caret"}},  // the first in list order
        {"fo", {"text http://www.foo.com", "select after fo", "caret"}},
        {"f", {}},           // a deletion: "f" begins the previous "fo"
        {"", {}},            // all deleted
        {"ww", {"text www.foobar.net", "select after ww", "caret"}},
        {"www.wik", {"text www.wiki.org", "select after www.wik", "caret"}},
        {"www.wi", {}},      // a deletion again
        {"www.wix", {}},     // no candidate
    };
    for (const auto& s : steps) {
        edit.calls.clear();
        completion.OnTextChanged(edit, s.typed);
        EXPECT_EQ(edit.calls, s.calls) << s.typed;
    }
}
