// The chat control on the IRC client against a scripted server: which server
// lines become which events (with their numbers), the sender checks, and
// that nothing is ever answered but PING.
#include "nodes/mWstuff/ChatControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestIrcServer.h"

using Strings = std::vector<std::string>;

namespace {

// A listening socket that takes one client and plays the server from a script.
class ScriptedServer {
public:
    // Binds the loopback address with port 0, so the system picks a free port, which getsockname
    // reads back. The backlog of 1 fits the single client, and the listener is non-blocking so
    // Pump never waits.
    ScriptedServer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 1);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Closes the client first, then the listener.
    ~ScriptedServer() {
        Hangup();
        close(listener_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The client is accepted lazily: a non-blocking accept returns -1 until the control has
    // connected, so every Pump retries. Reading stops once recv has nothing more (-1) or the peer
    // has closed (0). A line without its CR LF stays in in_ until the rest arrives.
    void Pump() {
        if (client_ < 0) client_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        char buffer[4096];
        ssize_t got;
        while (client_ >= 0 && (got = recv(client_, buffer, sizeof buffer, 0)) > 0) {
            in_.append(buffer, size_t(got));
            size_t end;
            while ((end = in_.find("\r\n")) != std::string::npos) {
                lines.push_back(in_.substr(0, end));
                in_.erase(0, end + 2);
            }
        }
    }
    void Send(const std::string& text) {
        // Text sent before the client is accepted is dropped. MSG_NOSIGNAL keeps a closed peer
        // from raising SIGPIPE.
        if (client_ >= 0) ::send(client_, text.data(), text.size(), MSG_NOSIGNAL);
    }
    void Hangup() {
        // Only the client is closed; the listener stays open.
        if (client_ >= 0) close(client_);
        client_ = -1;
    }
    // Matches whole lines exactly, anywhere in the log.
    bool Got(const std::string& line) const {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    Strings lines;

private:
    int listener_ = -1, client_ = -1, port_ = 0;
    std::string in_;
};

TEST(ChatControl, ServerLinesBecomeEvents) {
    ScriptedServer server;
    std::unique_ptr<ChatControl> control = CreateIrcChatControl();
    Strings events;
    // Each event is flattened to its id, the channel name if any and its number, then each
    // non-empty nick, text and extra in brackets, e.g. 116 #room 0 [alice].
    control->onEvent = [&](const ChatEvent& e) {
        std::string text = std::to_string(e.id);
        if (e.channel) text += " " + e.channel->Name();
        text += " " + std::to_string(e.number);
        for (const std::string* part : {&e.nick, &e.text, &e.extra})
            if (!part->empty()) text += " [" + *part + "]";
        events.push_back(text);
    };
    // Runs one round of each side; WaitUntil repeats it until its condition holds.
    auto pump = [&] {
        control->Poll();
        server.Pump();
    };

    control->Login(server.Address(), "tester", "");
    // Login returns before the connection is made.
    EXPECT_EQ(control->ConnectionState(), ChatControl::kConnecting);
    ASSERT_TRUE(irctest::WaitUntil([&] { return server.Got("USER tester 0 * :tester"); }, pump));
    // NICK must be the first line the server got.
    EXPECT_EQ(server.lines.front(), "NICK tester");
    server.Send(":irc.test 001 tester :Welcome\r\n");
    ASSERT_TRUE(irctest::WaitUntil([&] { return control->ConnectionState() == ChatControl::kConnected; }, pump));
    EXPECT_EQ(events, (Strings{"110 1", "110 3", "110 4"}));
    events.clear();

    ChatChannels& channels = control->Channels();
    channels.Create(1, "#room")->Join();
    channels.Create(2, "#other")->Join();
    ASSERT_TRUE(irctest::WaitUntil([&] { return server.Got("JOIN #other"); }, pump));
    EXPECT_TRUE(server.Got("JOIN #room"));
    // Lookup by name ignores case. The channel stays in the joining state until the server
    // confirms with a JOIN.
    EXPECT_EQ(channels.Item("#ROOM")->State(), ChatChannel::kJoining);

    // As the expected list below shows, no event comes from bob's JOIN (no nick!user@host), the
    // server's JOIN, the message to #elsewhere, either private message, fake's message, eve's
    // notice or zed's QUIT. The PING is the only line that gets an answer.
    server.Send(
        ":tester!t@h JOIN #room\r\n"
        ":irc.test 353 tester = #room :tester @alice +carol\r\n"
        ":bob JOIN #room\r\n"                              // not nick!user@host
        ":irc.test JOIN #room\r\n"                         // a server
        ":dave!d@h JOIN #room\r\n"
        ":dave!d@h PRIVMSG #elsewhere :not ours\r\n"       // a room we are not in
        ":dave!d@h PRIVMSG tester :\x01VERSION\x01\r\n"    // private CTCP
        ":dave!d@h PRIVMSG tester :psst\r\n"               // private
        ":dave!d@h PRIVMSG #room :\x01" "ACTION waves\x01\r\n"
        ":fake PRIVMSG #room :spoofed\r\n"
        ":irc.test NOTICE tester :server \x02notice\r\n"
        ":eve!e@h NOTICE #room :user notice\r\n"
        ":irc.test 372 tester :- the motd\r\n"
        ":irc.test 473 tester #other :Cannot join channel (+i)\r\n"
        ":irc.test 433 * tester :Nickname is already in use\r\n"
        "PING :token1\r\n"
        ":dave!d@h PART #room :later\r\n"
        ":alice!a@h QUIT :gone\r\n"
        ":zed!z@h QUIT :never here\r\n"
        ":op!o@h KICK #room carol :out\r\n"
        ":op!o@h KICK #room tester :you too\r\n"
        "ERROR :Closing link\r\n");
    // The PONG must echo the PING's token.
    ASSERT_TRUE(irctest::WaitUntil([&] { return server.Got("PONG :token1"); }, pump));
    server.Hangup();
    // Closing the client side ends the connection. That gives the last 111 event, carrying the
    // address, and then 110 0.
    ASSERT_TRUE(irctest::WaitUntil([&] { return control->ConnectionState() == ChatControl::kClosed; }, pump));
    // From the NAMES list "tester @alice +carol", alice and carol come out without their mode
    // signs and the control's own nick is left out. The server notice loses its \x02 byte, the
    // action carries the channel as extra, and the kick of tester also gives 112 #room 0.
    const Strings expected = {
        "112 #room 2",
        "116 #room 0 [alice]",
        "116 #room 0 [carol]",
        "116 #room 0 [dave]",
        "130 #room 0 [dave] [ACTION waves] [#room]",
        "129 0 [server notice]",
        "129 372 [- the motd]",
        "113 #other 473 [Cannot join channel (+i)]",
        "111 433 [Nickname is already in use] [tester]",
        "117 #room 0 [dave]",
        "122 #room 0 [alice] [gone]",
        "122 #room 0 [carol] [out] [op]",
        "122 #room 0 [tester] [you too] [op]",
        "112 #room 0",
        "111 0 [Closing link]",
        "111 0 [irc: chat server closed the connection] [" + server.Address() + "]",
        "110 0",
    };
    EXPECT_EQ(events, expected);
    // The 473 refusal leaves #other in the left state.
    EXPECT_EQ(channels.Item("#other")->State(), ChatChannel::kLeft) << "a refused join";
    // rfind(x, 0) != 0 means the line does not start with x. So no message, notice or CTCP reply,
    // such as one to VERSION, was ever sent.
    for (const std::string& line : server.lines)
        EXPECT_TRUE(line.rfind("PRIVMSG", 0) != 0 && line.rfind("NOTICE", 0) != 0) << "answered: " << line;
}

// Each message type of the channel's send goes out as its own command; an
// unknown type is refused with a channel error and sends nothing.
TEST(ChatControl, MessageTypesGoOutAsTheirCommands) {
    ScriptedServer server;
    std::unique_ptr<ChatControl> control = CreateIrcChatControl();
    Strings errors;
    control->onEvent = [&](const ChatEvent& e) {
        if (e.id == ChatEvent::kChannelError) errors.push_back(e.text);
    };
    auto pump = [&] {
        control->Poll();
        server.Pump();
    };
    control->Login(server.Address(), "tester", "");
    ASSERT_TRUE(irctest::WaitUntil([&] { return server.Got("USER tester 0 * :tester"); }, pump));
    server.Send(":irc.test 001 tester :Welcome\r\n");
    ASSERT_TRUE(irctest::WaitUntil([&] { return control->ConnectionState() == ChatControl::kConnected; }, pump));
    ChatChannel* room = control->Channels().Create(1, "#room");
    room->Join();
    server.Send(":tester!t@h JOIN #room\r\n");
    ASSERT_TRUE(irctest::WaitUntil([&] { return room->State() == ChatChannel::kJoined; }, pump));
    struct Case {
        int32_t type;
        std::string message, line;
    };
    // In the action case, the \x01 inside the text is removed because it delimits the CTCP action:
    // "waves\x01 back" goes out as "waves back".
    const Case cases[] = {
        {ChatChannel::kPlainMessage, "hello", "PRIVMSG #room :hello"},
        {ChatChannel::kNoticeMessage, "a notice", "NOTICE #room :a notice"},
        {ChatChannel::kActionMessage, "waves\x01 back", "PRIVMSG #room :\x01" "ACTION waves back\x01"},
    };
    for (const Case& c : cases) {
        room->Send(c.type, c.message);
        EXPECT_TRUE(irctest::WaitUntil([&] { return server.Got(c.line); }, pump)) << c.type;
    }
    // The count is taken before the refused send, so the PONG is the only line added after it.
    const size_t before = server.lines.size();
    room->Send(7, "odd");
    pump();
    // Type 7 matches no message type and gives one channel error with this text.
    EXPECT_EQ(errors, Strings{"unknown message type 7"});
    server.Send("PING :token\r\n");
    ASSERT_TRUE(irctest::WaitUntil([&] { return server.Got("PONG :token"); }, pump));
    EXPECT_EQ(server.lines.size(), before + 1) << "only the PONG";
}

TEST(ChatControl, ChannelCollection) {
    std::unique_ptr<ChatControl> control = CreateIrcChatControl();
    ChatChannels& channels = control->Channels();
    // Positions start at 1: #a is 1 and #b is 2. Creating at 9, past the end, puts #c at 3.
    channels.Create(1, "#a");
    channels.Create(2, "#b");
    channels.Create(9, "#c");  // past the end: appended
    ASSERT_EQ(channels.Count(), 3);
    EXPECT_EQ(channels.Item(3)->Name(), "#c");
    // Name lookup ignores case.
    EXPECT_EQ(channels.Item("#B")->Position(), 2);
    channels.Remove(1);
    EXPECT_EQ(channels.Count(), 2);
    EXPECT_EQ(channels.Item("#c")->Position(), 2) << "later channels move down";
    // Position 0 and positions past Count give null, as an unknown name does.
    EXPECT_EQ(channels.Item(0), nullptr);
    EXPECT_EQ(channels.Item(3), nullptr);
    EXPECT_EQ(channels.Item("#a"), nullptr);
    // Removing a position past the end changes nothing.
    channels.Remove(7);
    EXPECT_EQ(channels.Count(), 2);
    // Leaving a channel that was never joined does nothing.
    Strings events;
    control->onEvent = [&](const ChatEvent& e) { events.push_back(std::to_string(e.id)); };
    channels.Item(1)->Leave();
    // Poll is called so that any queued event would have been delivered.
    control->Poll();
    EXPECT_TRUE(events.empty());
}

}  // namespace
