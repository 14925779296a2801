// The user world interface node in a world: its chat-bar events reach the
// window through the browser's host, Talk!'s text goes out as IRCSendMessage,
// and the node bound last is the browser's event node whatever its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/PickWorld.h"
#include "nodes/mWstuff/mWUserWorldInterface.h"
#include "support/FakeHost.h"

namespace {

using Log = std::vector<std::string>;

struct ChatBarHost : FakeHost {
    void ShowChatBar(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void AppendChatEditText() override { calls.push_back("append"); }
    Log calls;
};

const char* const kTwoInterfaces =
    "DEF first mWUserWorldInterface { }\n"
    "DEF mWUserWorldInterface mWUserWorldInterface { }\n"
    "DEF last mWUserWorldInterface { }\n"
    "ROUTE mWUserWorldInterface.IRCSendMessage TO last.guiStringIn\n";

mWUserWorldInterface* Interface(PickWorld& w, const char* name) {
    YvNode* node = w.Find(name);
    return node && node->IsA(&mWUserWorldInterface::classType) ? static_cast<mWUserWorldInterface*>(node) : nullptr;
}

}  // namespace

TEST(mWUserWorldInterface, ChatBarEventsReachTheWindow) {
    PickWorld w(kTwoInterfaces);
    ChatBarHost host;
    w.browser->host = &host;
    mWUserWorldInterface* ui = Interface(w, "mWUserWorldInterface");
    ASSERT_NE(ui, nullptr);
    YvSFBool on(true), off(false);
    YvSFString text("the event's own text");
    YvNode::sendEventInByName(&on, ui, "setIRCBarVisible");
    YvNode::sendEventInByName(&off, ui, "setIRCBarVisible");
    // The event's value is not used: the window appends its own edit text.
    YvNode::sendEventInByName(&text, ui, "setIRCMessage");
    EXPECT_EQ(host.calls, (Log{"show", "hide", "append"}));
    w.browser->host = nullptr;

    // Without a browser the events change nothing.
    mWUserWorldInterface alone;
    YvNode::sendEventInByName(&on, &alone, "setIRCBarVisible");
    YvNode::sendEventInByName(&text, &alone, "setIRCMessage");
    EXPECT_EQ(host.calls.size(), 3u);
}

TEST(mWUserWorldInterface, TalkTextIsSentOnlyWhereRouted) {
    PickWorld w(kTwoInterfaces);
    mWUserWorldInterface* routed = Interface(w, "mWUserWorldInterface");
    mWUserWorldInterface* last = Interface(w, "last");
    mWUserWorldInterface* unrouted = Interface(w, "first");
    ASSERT_TRUE(routed && last && unrouted);

    routed->SendIRCMessage("hello");
    EXPECT_STREQ(routed->IRCSendMessage.getValue(), "hello");
    ASSERT_EQ(last->guiMFStringOut.getNum(), 1);
    EXPECT_STREQ(last->guiMFStringOut.getString(0), "hello") << "the route carried it";

    unrouted->SendIRCMessage("quiet");
    EXPECT_STREQ(unrouted->IRCSendMessage.getValue(), "quiet");
    EXPECT_TRUE(unrouted->IRCSendMessage.isChanged());
    EXPECT_STREQ(last->guiMFStringOut.getString(0), "hello");
}

TEST(mWUserWorldInterface, TheLastBoundIsTheEventNodeWhateverItsName) {
    PickWorld w(kTwoInterfaces);
    EXPECT_EQ(w.browser->event.getValue(), w.Find("last"));

    PickWorld other("DEF other mWUserWorldInterface { }\n");
    EXPECT_EQ(other.browser->event.getValue(), other.Find("other"));
    EXPECT_EQ(other.Find("mWUserWorldInterface"), nullptr);
}
