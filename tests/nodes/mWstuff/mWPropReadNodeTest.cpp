// Settings read by a world through mWPropReadNode: released sections at once,
// others after the user's Yes, released for good after a second Yes; names
// that cannot stand in the released list are refused without a question.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "nodes/mWstuff/mWPropReadNode.h"
#include "support/ScriptedQuestions.h"
#include "vrml/YvNodeRef.h"

using Strings = std::vector<std::string>;

namespace {

using testsupport::ScriptedQuestions;

Strings Values(const YvMFString& field) {
    Strings out;
    for (int32_t i = 0; i < field.getNum(); ++i) out.emplace_back(field.getString(i));
    return out;
}

}  // namespace

TEST(mWPropReadNode, ReadsReleasedSectionsAndAsksForOthers) {
    browsertest::Browser b;
    ScriptedQuestions questions;
    Settings& settings = b.settings.settings;
    settings.SetString("Irc", "nick", "Gast");
    settings.SetString("Ht", "k", "v");
    settings.SetInt("Ab", "n", 42);
    settings.SetString("Q", "x", "secret");
    settings.SetString("A Irc", "nick", "Gast");
    ASSERT_TRUE(settings.Save());

    YvRef<mWPropReadNode> node(new mWPropReadNode());
    node->setBrowser(b.view.get());
    browsertest::EventCounter* events = browsertest::Count(node->propVal);
    const std::string access = "Script access to following Section: ";
    struct Step {
        Strings request;
        std::deque<bool> answers;
        Strings asked;
        Strings value;  // empty: no event
    } const steps[] = {
        {{"Irc", "nick"}, {}, {}, {"Gast"}},
        {{"Ht", "k"}, {true, true}, {access + "Ht\nAllow Access?", "Allow always?"}, {"v"}},  // a part of "Html"
        {{"Ht", "k"}, {}, {}, {"v"}},  // released for good
        {{"Ab", "n"}, {true, false}, {access + "Ab\nAllow Access?", "Allow always?"}, {"42"}},
        {{"Ab", "n"}, {true, false}, {access + "Ab\nAllow Access?", "Allow always?"}, {"42"}},  // asked again
        {{"Ab", "missing"}, {true, false}, {access + "Ab\nAllow Access?", "Allow always?"}, {}},
        {{"Irc"}, {}, {}, {}},  // the key is the section's name: not set
        {{"Q", "x"}, {false}, {access + "Q\nAllow Access?"}, {}},
        {{"Q", "x"}, {}, {}, {}},  // a refusal holds for the run
        // Names that would break the space-separated list or the file.
        {{"A Irc", "nick"}, {true, true}, {}, {}},
        {{"", "nick"}, {true, true}, {}, {}},
        {{"a]", "nick"}, {true, true}, {}, {}},
        {{"x\ty", "nick"}, {true, true}, {}, {}},
        {{}, {}, {}, {}},
    };
    int expectedEvents = 0;
    for (const Step& s : steps) {
        const std::string name = s.request.empty() ? "(none)" : s.request[0];
        questions.answers = s.answers;
        questions.asked.clear();
        YvMFString request;
        request.setValues(&s.request);
        ASSERT_TRUE(YvNode::sendEventInByName(&request, node.get(), "set_PropRequest"));
        EXPECT_EQ(questions.asked, s.asked) << name;
        if (!s.value.empty()) ++expectedEvents;
        EXPECT_EQ(events->count, expectedEvents) << name;
        if (!s.value.empty()) {
            EXPECT_EQ(Values(node->propVal), s.value) << name;
        }
    }
    EXPECT_EQ(settings.GetString("World", "readable", ""), "Irc Html Ht");
    Settings reloaded(settings.Path());
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetString("World", "readable", ""), "Irc Html Ht") << "kept in the file";

    // A node outside a loaded world answers nothing.
    YvRef<mWPropReadNode> alone(new mWPropReadNode());
    const Strings ircNick{"Irc", "nick"};
    YvMFString request;
    request.setValues(&ircNick);
    YvNode::sendEventInByName(&request, alone.get(), "set_PropRequest");
    EXPECT_EQ(Values(alone->propVal), Strings{""});
}
