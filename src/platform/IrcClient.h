// A chat client for the IRC protocol (the client side of RFC 2812 that logging
// in, channels and messages need) on a non-blocking socket. It never blocks:
// the server's name is looked up on a worker thread of its own, and the
// user-interface thread calls Poll, which connects once the addresses are
// known, writes what is queued, reads the server's lines and hands each one to
// onMessage. PING is answered here; everything else is the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One line from the server: ":prefix COMMAND param ... :trailing".
struct IrcMessage {
    std::string prefix;                // without the colon; empty when none
    std::string command;               // upper case, or a three-digit numeric
    std::vector<std::string> params;   // the trailing parameter last
    // The nickname of a prefix of the form nick!user@host; empty for servers
    // and for anything else.
    std::string UserNick() const;
    // The numeric as a number, or -1 for a command word.
    int Numeric() const;
    // The parameter i, or "" when there is none.
    const std::string& Param(size_t i) const;
};

// Splits a line (without its CR LF); false when it holds no command.
bool ParseIrcLine(const std::string& line, IrcMessage& message);

// Outgoing text: CR, LF and NUL become blanks, so that text can never end the
// command it travels in.
std::string IrcSafeText(const std::string& text);
// A nickname or channel name the protocol can carry: not empty, without CR,
// LF, NUL, blanks, commas or BEL.
bool IrcValidName(const std::string& name);
// Incoming text: control characters (CTCP's 0x01 framing, colours, bold, ...)
// and DEL removed.
std::string IrcStripControls(const std::string& text);
// Cuts text into pieces of at most maxBytes bytes, never inside a UTF-8
// sequence; an empty text gives one empty piece.
std::vector<std::string> IrcSplitText(const std::string& text, size_t maxBytes);
// Compares two nicknames or channel names as the protocol does (ASCII letters
// without regard to case, and {}|^ as the lower case of []\~).
bool IrcSameName(const std::string& a, const std::string& b);

// "host:port", "host" (port 6667) or "[v6 address]:port" split; false when the
// host is empty or the port is not 1..65535.
bool IrcSplitServer(const std::string& server, std::string& host, int& port);

class IrcClient {
public:
    static constexpr int kDefaultPort = 6667;
    static constexpr size_t kMaxLine = 512;  // with its CR LF

    enum class State { Closed, Connecting, Registering, Registered };

    IrcClient() = default;
    ~IrcClient();
    IrcClient(const IrcClient&) = delete;
    IrcClient& operator=(const IrcClient&) = delete;

    // Starts connecting to server (see IrcSplitServer) and queues the login
    // as nick. False, with error set, when the server or nick cannot be used;
    // the client is then closed. A name that cannot be found or a server that
    // refuses ends the connection in a later Poll. origin names the world
    // that asked for the connection (empty when the user did): a world from a
    // public address may reach public addresses only.
    bool Connect(const std::string& server, const std::string& nick, std::string& error,
                 const std::string& origin = {});
    // Drops the connection at once.
    void Close();

    // Queues one command line (without CR LF). Lines longer than the protocol
    // allows are cut, at a UTF-8 boundary; CR, LF and NUL become blanks.
    void SendLine(const std::string& line);

    // One step: finishes the connect, writes, reads. Returns false once the
    // connection ended during this step; closedReason then says why.
    bool Poll();

    State GetState() const { return state_; }
    // The nickname in use (the server's welcome may correct it).
    const std::string& Nick() const { return nick_; }
    const std::string& ClosedReason() const { return closedReason_; }
    int Socket() const { return fd_; }

    // Called for each line from the server, PING included.
    std::function<void(const IrcMessage&)> onMessage;

private:
    struct Lookup;
    void Fail(const std::string& reason);
    bool StartConnect();
    bool FinishConnect();
    bool Write();
    bool Read();

    int fd_ = -1;
    State state_ = State::Closed;
    // The name lookup under way, shared with its worker; null when done.
    std::shared_ptr<Lookup> lookup_;
    std::string nick_, host_, closedReason_;
    std::string out_, in_;
};
