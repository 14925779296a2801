// The IRC client: line parsing, the text and name rules that keep protocol
// commands whole, and logging in to a real server.
#include "platform/IrcClient.h"

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/Download.h"
#include "support/TestIrcServer.h"

namespace {

// Table of lines and their parts: a command comes back upper case, runs of blanks between middle
// parameters count as one, and text after ':' is one parameter that keeps its blanks, even when
// empty.
TEST(IrcClient, ParsesServerLines) {
    struct Case {
        const char* line;
        bool ok;
        const char* prefix;
        const char* command;
        std::vector<std::string> params;
        const char* nick;
    } const cases[] = {
        {":bob!b@host PRIVMSG #room :hello there", true, "bob!b@host", "PRIVMSG", {"#room", "hello there"}, "bob"},
        {"PING :irc.test", true, "", "PING", {"irc.test"}, ""},
        {":irc.test 001 me :Welcome", true, "irc.test", "001", {"me", "Welcome"}, ""},
        {":irc.test 353 me = #r :a @b +c", true, "irc.test", "353", {"me", "=", "#r", "a @b +c"}, ""},
        {":bob!b@host join #room", true, "bob!b@host", "JOIN", {"#room"}, "bob"},
        {":bob PRIVMSG #room :x", true, "bob", "PRIVMSG", {"#room", "x"}, ""},       // no user@host
        {":!b@host PRIVMSG #room :x", true, "!b@host", "PRIVMSG", {"#room", "x"}, ""},  // no nick
        {":bob!@host PRIVMSG #room :x", true, "bob!@host", "PRIVMSG", {"#room", "x"}, ""},
        {":bob!b@ PRIVMSG #room :x", true, "bob!b@", "PRIVMSG", {"#room", "x"}, ""},
        {"CMD a  b :", true, "", "CMD", {"a", "b", ""}, ""},
        {"", false, "", "", {}, ""},
        {":only.prefix", false, "only.prefix", "", {}, ""},
    };
    for (const Case& c : cases) {
        IrcMessage m;
        EXPECT_EQ(ParseIrcLine(c.line, m), c.ok) << c.line;
        // For a line that fails, only the result is checked.
        if (!c.ok) continue;
        EXPECT_EQ(m.prefix, c.prefix) << c.line;
        EXPECT_EQ(m.command, c.command) << c.line;
        EXPECT_EQ(m.params, c.params) << c.line;
        // Going by the cases, UserNick gives a nick only when the prefix has a nick, a user and a
        // host, all non-empty.
        EXPECT_EQ(m.UserNick(), c.nick) << c.line;
    }
    IrcMessage m;
    ASSERT_TRUE(ParseIrcLine(":s 433 * me :Nickname is already in use", m));
    // Numeric turns the command 433 into a number; asking for parameter 9 of three gives an empty
    // string rather than failing.
    EXPECT_EQ(m.Numeric(), 433);
    EXPECT_EQ(m.Param(9), "");
}

TEST(IrcClient, TextAndNameRules) {
    // The nine bytes include CR, LF and NUL; each becomes one blank, so no second command can be
    // smuggled into a line.
    EXPECT_EQ(IrcSafeText(std::string("a\r\nQUIT\0x", 9)), std::string("a  QUIT x"));
    // Control bytes such as 0x01, 0x02, 0x03, DEL and tab are dropped, while the digit after the
    // colour byte stays; bytes of 0x80 and up stay, so UTF-8 survives.
    EXPECT_EQ(IrcStripControls("\x01VERSION\x01"), "VERSION");
    EXPECT_EQ(IrcStripControls("\x02" "bold\x03" "4red\x7f\t!"), "bold4red!");
    EXPECT_EQ(IrcStripControls("gr\xc3\xbc\xc3\x9f"), "gr\xc3\xbc\xc3\x9f") << "UTF-8 stays";

    struct Name {
        std::string name;
        bool valid;
    } const names[] = {
        {"#room", true}, {"myNick", true}, {"", false}, {"a b", false}, {"a,b", false}, {"a\rb", false},
        {"a\nb", false}, {std::string("a\0b", 3), false}, {"a\ab", false},
    };
    // A name is refused when empty or when it holds a blank, comma, CR, LF, NUL or BEL, any of
    // which would break a command apart.
    for (const Name& n : names) EXPECT_EQ(IrcValidName(n.name), n.valid) << n.name;

    // Brackets compare equal to braces as well as letters across case, following IRC's case
    // mapping.
    EXPECT_TRUE(IrcSameName("#Room[1]", "#room{1}"));
    EXPECT_FALSE(IrcSameName("#room", "#rooms"));
}

// Each third character is the 3-byte euro sign and the rest are the 2-byte é. With limit 5 the
// text € é é € starts with the piece €é (5 bytes), then é€ (5), then éé (4), since adding € would
// make 7.
TEST(IrcClient, SplitsLongTextAtUtf8Boundaries) {
    std::string text;
    for (int i = 0; i < 700; ++i) text += i % 3 ? "\xc3\xa9" : "\xe2\x82\xac";  // é and €
    for (size_t limit : {size_t(5), size_t(100), size_t(499)}) {
        const std::vector<std::string> pieces = IrcSplitText(text, limit);
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const std::string& p = pieces[i];
            ASSERT_FALSE(p.empty());
            EXPECT_LE(p.size(), limit);
            // A character has at most 3 bytes, so a cut before one wastes at most 2 bytes of the
            // limit; only the last piece may be shorter.
            if (i + 1 < pieces.size()) { EXPECT_GE(p.size(), limit - 2) << "a piece cut short"; }
            // A byte of the form 10xxxxxx continues a character, so no piece may start with one.
            EXPECT_NE(static_cast<unsigned char>(p[0]) & 0xc0, 0x80) << "a piece starts inside a character";
            joined += p;
        }
        EXPECT_EQ(joined, text) << limit;
    }
    // Empty text still gives one empty piece, not none.
    EXPECT_EQ(IrcSplitText("", 10), std::vector<std::string>{""});
    EXPECT_EQ(IrcSplitText("abc", 10), std::vector<std::string>{"abc"});
}

// The port defaults to 6667; brackets around an IPv6 address are removed; the port must be digits
// from 1 to 65535 and the host must be non-empty with no blank.
TEST(IrcClient, ServerAddresses) {
    struct Case {
        const char* server;
        bool ok;
        const char* host;
        int port;
    } const cases[] = {
        {"irc.example.org:6668", true, "irc.example.org", 6668},
        {"irc.example.org", true, "irc.example.org", 6667},
        {"[::1]:7000", true, "::1", 7000},
        {"[::1]", true, "::1", 6667},
        {"", false, "", 0},
        {":6667", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:70000", false, "", 0},
        {"host:12ab", false, "", 0},
        {"ho st:6667", false, "", 0},
        {"[::1", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(IrcSplitServer(c.server, host, port), c.ok) << c.server;
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host) << c.server;
        EXPECT_EQ(port, c.port) << c.server;
    }
}

TEST(IrcClient, RefusedConnectionEndsWithReason) {
    IrcClient client;
    std::string error;
    // A host name is looked up by a worker: Connect comes back before any
    // socket exists, and the refusal arrives through Poll.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        error.clear();
        if (client.Connect(std::string(host) + ":" + std::to_string(irctest::FreePort()), "me", error)) {
            EXPECT_EQ(client.Socket(), -1) << host;
            bool ended = false;
            // ended latches the first false from Poll, so a later Poll cannot turn it back.
            ASSERT_TRUE(irctest::WaitUntil([&] { return ended; }, [&] { ended = ended || !client.Poll(); })) << host;
            error = client.ClosedReason();
        }
        EXPECT_EQ(client.GetState(), IrcClient::State::Closed) << host;
        EXPECT_NE(error.find("refused"), std::string::npos) << host << ": " << error;
    }
    // Closing while the name is still being looked up lets the worker finish alone.
    ASSERT_TRUE(client.Connect("localhost:1", "me", error));
    client.Close();
    // A blank in the host is refused inside Connect, before any lookup.
    EXPECT_FALSE(client.Connect("bad host:1", "me", error));
    EXPECT_FALSE(client.Connect("127.0.0.1:1", "a b", error)) << "a nickname with a blank";
}

// A world from a public address may not make the client connect inside. The
// port of the world's address stands for a public host; the chat server on
// the loopback interface is inside, and counts the connections it accepts.
TEST(IrcClient, WorldsFromPublicAddressesReachOnlyPublicServers) {
    const int publicPort = irctest::FreePort();
    // Only the world's chosen port counts as public; every other address, the loopback chat server
    // included, counts as inside.
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    struct Restore {
        // Putting the classifier back in a destructor also runs when an ASSERT leaves the test
        // early.
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Port 0 in the zeroed address lets the system choose one, which getsockname then reads back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string server = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    // Waits up to 200 ms for one incoming connection and closes it at once, telling whether one
    // came.
    auto accepted = [listener] {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) return false;
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0) close(fd);
        return fd >= 0;
    };
    // origin is where the world came from; an empty one stands for the user's own choice of
    // server.
    struct Case {
        const char* name;
        std::string origin;
        bool connects;
    } const cases[] = {
        {"a world from a public address", "http://127.0.0.1:" + std::to_string(publicPort) + "/w.wrl", false},
        {"a world from inside", "http://127.0.0.1:" + std::to_string(publicPort + 1) + "/w.wrl", true},
        {"a local world", "/home/me/w.wrl", true},
        {"the user's own server", "", true},
    };
    for (const Case& c : cases) {
        IrcClient client;
        std::string error;
        ASSERT_TRUE(client.Connect(server, "me", error, c.origin)) << c.name << ": " << error;
        // Waiting until the client leaves Connecting or holds a socket means the connection
        // attempt, or its refusal, has already happened before accepted looks.
        ASSERT_TRUE(irctest::WaitUntil([&] { return client.GetState() != IrcClient::State::Connecting || client.Socket() >= 0; },
                                       [&] { client.Poll(); }))
            << c.name;
        EXPECT_EQ(accepted(), c.connects) << c.name;
        if (!c.connects) {
            EXPECT_EQ(client.GetState(), IrcClient::State::Closed) << c.name;
            EXPECT_NE(client.ClosedReason().find("may not connect to 127.0.0.1"), std::string::npos)
                << c.name << ": " << client.ClosedReason();
        }
    }
    close(listener);
}

TEST(IrcClient, LogsInAndHandsOnLines) {
    if (irctest::NgircdPath().empty()) GTEST_SKIP() << "ngircd is not installed";
    irctest::Server server;
    ASSERT_TRUE(server.Running()) << server.Log();
    IrcClient client;
    std::vector<IrcMessage> seen;
    client.onMessage = [&](const IrcMessage& m) { seen.push_back(m); };
    std::string error;
    ASSERT_TRUE(client.Connect(server.Address(), "tester", error)) << error;
    ASSERT_TRUE(irctest::WaitUntil([&] { return client.GetState() == IrcClient::State::Registered; },
                                   [&] { client.Poll(); }));
    EXPECT_EQ(client.Nick(), "tester");
    ASSERT_FALSE(seen.empty());
    // The first line handed on is the welcome numeric 001.
    EXPECT_EQ(seen.front().Numeric(), 1);
    // A line with CR LF inside stays one command: the server answers the
    // PING once, with the whole text as its token.
    client.SendLine("PING :a\r\nQUIT");
    ASSERT_TRUE(irctest::WaitUntil(
        [&] { return !seen.empty() && seen.back().command == "PONG"; }, [&] { client.Poll(); }));
    // The CR LF reached the server as two blanks inside the single PING token.
    EXPECT_EQ(seen.back().params.back(), "a  QUIT");
    EXPECT_EQ(client.GetState(), IrcClient::State::Registered);
}

}  // namespace
