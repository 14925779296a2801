// The chat node: its rules without a server, and conversations with a real
// IRC server (ngircd) and a second user on a raw socket, through the
// program's chat dialog and its node table.
#include "nodes/mWstuff/mWIrcConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "nodes/mWstuff/ChatContainerDlg.h"
#include "support/CapturingReporter.h"
#include "support/FakeHost.h"
#include "support/TestIrcServer.h"
#include "media/YFile.h"
#include "platform/Download.h"
#include "vrml/YvNodeRef.h"

using Strings = std::vector<std::string>;

namespace {

// Keeps every value a string eventOut sends.
class StringRecorder : public YvConnection {
public:
    int OnTrigger(YvField* source) override {
        const char* text = static_cast<YvSFString*>(source)->getValue();
        values.emplace_back(text ? text : "");
        return 1;
    }
    Strings values;
};

StringRecorder* Record(YvSFString& field) {
    auto* recorder = new StringRecorder();
    field.addConnection(recorder);
    return recorder;
}

// A chat node of a browser with its eventOuts recorded.
struct ChatNode {
    ChatNode(YView* view, const std::string& server, const std::string& room, const std::string& alias)
        : node(new mWIrcConnection()) {
        node->setBrowser(view);
        node->irc_serverUrl.setValue(server.c_str());
        node->room_name.setValue(room.c_str());
        node->this_participantAlias.setValue(alias.c_str());
        errors = Record(node->Error_occured);
        entered = Record(node->Member_entered);
        gone = Record(node->Member_gone);
        from = Record(node->Message_from);
        received = Record(node->Message_received);
    }
    void Enter(bool on) {
        YvSFBool value(on);
        node->enterRoom(&value);
    }
    void Say(const std::string& text) {
        YvSFString value(text.c_str());
        node->sendMessage(&value);
    }
    YvRef<mWIrcConnection> node;
    StringRecorder *errors, *entered, *gone, *from, *received;
};

// A browser with a recording host and its own settings; the program's chat
// dialog starts and ends without a control.
struct ChatBrowser {
    ChatBrowser() : view(new YView()) {
        view->host = &host;
        settings.settings.SetInt("Irc", "override", 0);
        ChatContainerDlg::Instance().UseControl(nullptr);
    }
    ~ChatBrowser() { ChatContainerDlg::Instance().UseControl(nullptr); }

    ChatContainerDlg& Dialog() { return ChatContainerDlg::Instance(); }
    ChatChannels* Channels() { return Dialog().Control() ? &Dialog().Control()->Channels() : nullptr; }
    // The state of the room's channel, or -1 when there is none.
    int RoomState(const std::string& name) {
        ChatChannel* c = Channels() ? Channels()->Item(name) : nullptr;
        return c ? c->State() : -1;
    }

    browsertest::ScopedSettings settings;
    FakeHost host;
    YvRef<YView> view;
};

bool HasPart(const Strings& values, const std::string& part) {
    for (const std::string& v : values)
        if (v.find(part) != std::string::npos) return true;
    return false;
}

TEST(mWIrcConnection, RulesWithoutAServer) {
    ChatBrowser b;
    // Each missing value gives the message once and creates no dialog.
    const char* const missing = "irc: one or more of irc_serverUrl/room_name/this_participantAlias missing";
    struct Case {
        const char *server, *room, *alias;
    } const cases[] = {{"", "room", "me"}, {"h:1", "", "me"}, {"h:1", "room", ""}};
    for (const Case& c : cases) {
        ChatNode n(b.view.get(), c.server, c.room, c.alias);
        n.Enter(true);
        EXPECT_EQ(n.errors->values, Strings{missing}) << c.server << "|" << c.room << "|" << c.alias;
        EXPECT_FALSE(b.Dialog().Created());
    }

    ChatNode n(b.view.get(), "127.0.0.1:1", "room", "me");
    n.Say("hello");
    EXPECT_EQ(n.errors->values, Strings{"irc: login first"});
    YvSFString topic("t");
    n.node->roomTopic(&topic);
    EXPECT_EQ(n.errors->values.back(), "irc: set_roomTopic not implemented yet");
    n.errors->values.clear();

    // Leaving a room that was never entered does nothing.
    n.Enter(false);
    EXPECT_TRUE(n.errors->values.empty());
    ASSERT_NE(b.Channels(), nullptr);
    EXPECT_EQ(b.Channels()->Count(), 0);

    // Names that could split a protocol command are refused, naming the field.
    struct Name {
        std::string room, alias, field;
    } const names[] = {
        {"a b", "me", "room_name"},         {"a,b", "me", "room_name"},
        {"a\rJOIN #x", "me", "room_name"},  {"a\nb", "me", "room_name"},
        {"a\ab", "me", "room_name"},        {"room", "m e", "this_participantAlias"},
        {"room", "m\r\nQUIT", "this_participantAlias"}, {"room", "a,b", "this_participantAlias"},
    };
    for (const Name& c : names) {
        ChatNode bad(b.view.get(), "127.0.0.1:1", c.room, c.alias);
        bad.Enter(true);
        ASSERT_EQ(bad.errors->values.size(), 1u) << c.room << "|" << c.alias;
        EXPECT_NE(bad.errors->values[0].find(c.field), std::string::npos) << bad.errors->values[0];
        EXPECT_EQ(b.Channels()->Count(), 0) << c.room << "|" << c.alias;
    }

    // A node outside a world does nothing.
    ChatNode loose(nullptr, "", "", "");
    loose.Enter(true);
    loose.Say("x");
    EXPECT_TRUE(loose.errors->values.empty());
}

// Override on (as a new user has it) puts the settings' server and nick in
// place of the world's, quietly, but an empty setting keeps the world's value.
// A connection that cannot be made is reported once, however many rooms wait.
TEST(mWIrcConnection, OverrideTakesTheSettingsThatAreSet) {
    ChatBrowser b;
    testsupport::CapturingReporter reporter;
    b.host.reporter = &reporter;
    b.settings.settings.SetInt("Irc", "override", 1);  // Irc/server and Irc/nick unset
    const std::string world = "127.0.0.1:" + std::to_string(irctest::FreePort());
    ChatNode n(b.view.get(), world, "room", "worldNick");
    browsertest::EventCounter* serverEvents = browsertest::Count(n.node->irc_serverUrl);
    browsertest::EventCounter* aliasEvents = browsertest::Count(n.node->this_participantAlias);
    n.Enter(true);
    EXPECT_EQ(n.node->irc_serverUrl.getValue(), world) << "an empty Irc/server keeps the world's server";
    EXPECT_STREQ(n.node->this_participantAlias.getValue(), "myNick");
    EXPECT_EQ(serverEvents->count + aliasEvents->count, 0);
    ASSERT_EQ(b.Channels()->Count(), 1);
    EXPECT_EQ(b.Channels()->Item(1)->Name(), "#room");
    EXPECT_EQ(b.Dialog().Entry(1), n.node.get());
    ASSERT_TRUE(irctest::WaitUntil([&] { return !n.errors->values.empty(); }, [] { PollChat(); }));
    ASSERT_EQ(reporter.errors.size(), 1u) << "the failed connection, told to the user";
    EXPECT_NE(reporter.errors[0].find("refused"), std::string::npos) << reporter.errors[0];
    EXPECT_NE(reporter.errors[0].find(world), std::string::npos) << reporter.errors[0];

    const std::string set = "127.0.0.1:" + std::to_string(irctest::FreePort());
    b.settings.settings.SetString("Irc", "server", set);
    b.settings.settings.SetString("Irc", "nick", "");
    ChatNode other(b.view.get(), world, "other", "worldNick");
    other.Enter(true);
    EXPECT_EQ(other.node->irc_serverUrl.getValue(), set);
    EXPECT_STREQ(other.node->this_participantAlias.getValue(), "worldNick") << "an empty Irc/nick keeps it";
}

TEST(mWIrcConnection, RefusedConnectionReachesEveryNode) {
    ChatBrowser b;
    testsupport::CapturingReporter reporter;
    b.host.reporter = &reporter;
    const std::string server = "127.0.0.1:" + std::to_string(irctest::FreePort());
    ChatNode one(b.view.get(), server, "one", "me"), two(b.view.get(), server, "two", "me");
    one.Enter(true);
    two.Enter(true);
    ASSERT_TRUE(irctest::WaitUntil([&] { return !two.errors->values.empty(); }, [] { PollChat(); }));
    ASSERT_EQ(one.errors->values.size(), 1u);
    EXPECT_NE(one.errors->values[0].find("refused"), std::string::npos) << one.errors->values[0];
    EXPECT_EQ(two.errors->values, one.errors->values);
    EXPECT_EQ(reporter.errors.size(), 1u) << "one report for both rooms";
}

// The chat server a world from a public address names is reached only when
// it is public too; a server the user's settings put in its place is the
// user's own. The world's port stands for a public host.
TEST(mWIrcConnection, WorldsFromPublicAddressesChatOnlyWithPublicServers) {
    ChatBrowser b;
    testsupport::CapturingReporter reporter;
    b.host.reporter = &reporter;
    const int publicPort = irctest::FreePort();
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    auto* world = new YFile();
    world->SetUrl("http://127.0.0.1:" + std::to_string(publicPort) + "/w.wrl");
    b.view->worldFile = YFileRef(world);
    const std::string inside = "127.0.0.1:" + std::to_string(irctest::FreePort());
    ChatNode n(b.view.get(), inside, "room", "me");
    n.Enter(true);
    ASSERT_TRUE(irctest::WaitUntil([&] { return !n.errors->values.empty(); }, [] { PollChat(); }));
    EXPECT_NE(n.errors->values[0].find("may not connect to 127.0.0.1"), std::string::npos) << n.errors->values[0];

    // Override on with a server set: the user's server is tried (and refuses,
    // as nothing listens there), not refused by the world's rule.
    b.settings.settings.SetInt("Irc", "override", 1);
    b.settings.settings.SetString("Irc", "server", "127.0.0.1:" + std::to_string(irctest::FreePort()));
    ChatNode own(b.view.get(), inside, "own", "me");
    own.Enter(true);
    ASSERT_TRUE(irctest::WaitUntil([&] { return !own.errors->values.empty(); }, [] { PollChat(); }));
    EXPECT_EQ(own.errors->values[0].find("may not connect"), std::string::npos) << own.errors->values[0];
    EXPECT_NE(own.errors->values[0].find("refused"), std::string::npos) << own.errors->values[0];
}

// ---- With a real server ----

struct Conversation : ChatBrowser {
    void Pump() {
        PollChat();
        for (irctest::RawClient* c : peers) c->Pump();
    }
    bool Wait(const std::function<bool()>& done, double seconds = 10) {
        return irctest::WaitUntil(done, [this] { Pump(); }, seconds);
    }
    // A second user in room, seen by the chat connection.
    bool PeerJoins(irctest::RawClient& peer, const std::string& room) {
        peers.push_back(&peer);
        if (!Wait([&] { return peer.Find(" 001 ") >= 0; })) return false;
        peer.Send("JOIN " + room);
        return Wait([&] { return peer.Find(" 366 ") >= 0; });
    }
    // Lets the connection run a while with nothing awaited.
    void Settle(double seconds) {
        Wait([] { return false; }, seconds);
    }

    irctest::Server server;
    std::vector<irctest::RawClient*> peers;
};

#define REQUIRE_NGIRCD(conversation)                                                        \
    if (irctest::NgircdPath().empty()) GTEST_SKIP() << "ngircd is not installed";          \
    ASSERT_TRUE((conversation).server.Running()) << (conversation).server.Log()

TEST(mWIrcConnection, Conversation) {
    Conversation c;
    REQUIRE_NGIRCD(c);
    // The channel made before the login completes is joined once connected.
    ChatNode n(c.view.get(), c.server.Address(), "room", "tester");
    n.Enter(true);
    EXPECT_EQ(c.RoomState("#room"), ChatChannel::kLeft);
    ASSERT_TRUE(c.Wait([&] { return c.RoomState("#room") == ChatChannel::kJoined; })) << c.server.Log();
    EXPECT_EQ(c.Dialog().Control()->ConnectionState(), ChatControl::kConnected);
    EXPECT_TRUE(HasPart(c.host.chatLines, "Welcome to the test server")) << "the MOTD in the chat bar";
    EXPECT_TRUE(n.errors->values.empty()) << n.errors->values.front();

    irctest::RawClient bob(c.server.Port(), "bob");
    ASSERT_TRUE(c.PeerJoins(bob, "#room"));
    ASSERT_TRUE(c.Wait([&] { return !n.entered->values.empty(); }));
    EXPECT_EQ(n.entered->values, Strings{"bob"});

    // Control characters and CTCP framing are stripped; a private message and
    // a CTCP request get no answer.
    c.host.chatLines.clear();
    bob.Send("PRIVMSG #room :hel\x02lo");
    bob.Send("PRIVMSG tester :psst");
    bob.Send("PRIVMSG tester :\x01VERSION\x01");
    bob.Send("PRIVMSG #room :\x01VERSION\x01");
    ASSERT_TRUE(c.Wait([&] { return n.received->values.size() == 2; }));
    EXPECT_EQ(n.received->values, (Strings{"hello", "VERSION"}));
    EXPECT_EQ(n.from->values, (Strings{"bob", "bob"}));
    EXPECT_EQ(c.host.chatLines, (Strings{"hello", "VERSION"}));

    // Text with CR LF reaches the room as one message; the connection stays.
    const size_t mark = bob.lines.size();
    n.Say("a\r\nQUIT");
    ASSERT_TRUE(c.Wait([&] { return bob.Find("PRIVMSG #room :a  QUIT", mark) >= 0; }));
    // A long text arrives in pieces that fit the protocol's lines.
    std::string longText;
    for (int i = 0; i < 600; ++i) longText += "\xc3\xa9";
    n.Say(longText);
    std::string arrived;
    ASSERT_TRUE(c.Wait([&] {
        arrived.clear();
        for (size_t i = mark; i < bob.lines.size(); ++i) {
            const std::string& line = bob.lines[i];
            const size_t at = line.find("PRIVMSG #room :\xc3");
            if (at == std::string::npos) continue;
            EXPECT_LE(line.size() + 2, 512u);
            arrived += line.substr(at + 15);
        }
        return arrived.size() >= longText.size();
    }));
    EXPECT_EQ(arrived, longText);
    c.Settle(0.3);
    EXPECT_EQ(bob.Find(" QUIT :", mark), -1) << "our connection was not ended";
    for (const std::string& line : bob.lines)
        EXPECT_FALSE(line.rfind(":tester!", 0) == 0 && line.find(" bob ") != std::string::npos)
            << "answered bob: " << line;
    EXPECT_EQ(c.Dialog().Control()->ConnectionState(), ChatControl::kConnected);

    // Parting and quitting are both members gone.
    bob.Send("PART #room");
    ASSERT_TRUE(c.Wait([&] { return n.gone->values.size() == 1; }));
    bob.Send("JOIN #room");
    ASSERT_TRUE(c.Wait([&] { return n.entered->values.size() == 2; }));
    bob.Send("QUIT :bye");
    ASSERT_TRUE(c.Wait([&] { return n.gone->values.size() == 2; }));
    EXPECT_EQ(n.gone->values, (Strings{"bob", "bob"}));

    // Leaving removes the channel once the server confirmed it.
    n.Enter(false);
    ASSERT_TRUE(c.Wait([&] { return c.Channels()->Count() == 0; }));
    EXPECT_EQ(c.Dialog().Entry(1), nullptr);
    EXPECT_TRUE(n.errors->values.empty());
}

TEST(mWIrcConnection, EventsReachOnlyTheNodeOfTheirRoom) {
    Conversation c;
    REQUIRE_NGIRCD(c);
    ChatNode one(c.view.get(), c.server.Address(), "one", "tester");
    ChatNode two(c.view.get(), c.server.Address(), "two", "tester");
    one.Enter(true);
    two.Enter(true);
    ASSERT_TRUE(c.Wait([&] { return c.RoomState("#two") == ChatChannel::kJoined; }));
    EXPECT_EQ(c.Dialog().Entry(1), one.node.get());
    EXPECT_EQ(c.Dialog().Entry(2), two.node.get());

    irctest::RawClient bob(c.server.Port(), "bob");
    ASSERT_TRUE(c.PeerJoins(bob, "#two"));
    bob.Send("PRIVMSG #two :for two");
    ASSERT_TRUE(c.Wait([&] { return !two.received->values.empty(); }));
    EXPECT_EQ(two.entered->values, Strings{"bob"});
    EXPECT_EQ(two.received->values, Strings{"for two"});
    EXPECT_TRUE(one.entered->values.empty());
    EXPECT_TRUE(one.received->values.empty());

    // When the first room goes, the second moves to position 1 and its
    // events still reach its own node.
    one.Enter(false);
    ASSERT_TRUE(c.Wait([&] { return c.Channels()->Count() == 1; }));
    EXPECT_EQ(c.Dialog().Entry(1), two.node.get());
    bob.Send("PRIVMSG #two :still two");
    ASSERT_TRUE(c.Wait([&] { return two.received->values.size() == 2; }));
    EXPECT_TRUE(one.received->values.empty());

    // A message in a room this connection never joined reaches nobody.
    irctest::RawClient eve(c.server.Port(), "eve");
    ASSERT_TRUE(c.PeerJoins(eve, "#one"));
    eve.Send("PRIVMSG #one :anyone?");
    c.Settle(0.5);
    EXPECT_TRUE(one.received->values.empty());
    EXPECT_EQ(two.received->values.size(), 2u);
}

TEST(mWIrcConnection, DestroyedNodeLeavesItsRoomAndGetsNoEvents) {
    Conversation c;
    REQUIRE_NGIRCD(c);
    irctest::RawClient bob(c.server.Port(), "bob");
    ASSERT_TRUE(c.PeerJoins(bob, "#room"));
    {
        ChatNode n(c.view.get(), c.server.Address(), "room", "tester");
        n.Enter(true);
        ASSERT_TRUE(c.Wait([&] { return bob.Find(":tester!") >= 0; }));
        ASSERT_TRUE(c.Wait([&] { return c.RoomState("#room") == ChatChannel::kJoined; }));
    }
    EXPECT_EQ(c.Dialog().Entry(1), nullptr);
    bob.Send("PRIVMSG #room :are you there?");
    ASSERT_TRUE(c.Wait([&] { return bob.Find("PART #room") >= 0; })) << "the gone node's room was left";
    ASSERT_TRUE(c.Wait([&] { return c.Channels()->Count() == 0; }));
    c.Settle(0.3);
}

}  // namespace
