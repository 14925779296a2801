/*
 * Holds the protocol helpers and the client's connect, write and read steps, all driven by Poll on
 * the caller's thread. Connect checks the server and nick, starts a detached lookup worker that
 * shares one Lookup with the client, and queues NICK and USER in out_ before any socket exists.
 * Each Poll then goes, in order, through waiting for the lookup, StartConnect, FinishConnect, and
 * then Write, Read and Write again. Every failure passes through Fail, which closes the client and
 * sets closedReason_; Read also treats a non-empty closedReason_ as the end of the connection.
 */
#include "platform/IrcClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Download.h"

namespace {

// An incoming line longer than this without its end is thrown away.
constexpr size_t kMaxIncoming = 8192;

// Folds case by the protocol's rule, so that IrcSameName treats "Nick[1]" and "nick{1}" as equal.
char LowerIrc(char c) {
    if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
    switch (c) {
    case '[': return '{';
    case ']': return '}';
    case '\\': return '|';
    case '~': return '^';
    default: return c;
    }
}

}  // namespace

// Only a full nick!user@host counts: the nick and user must be non-empty and something must follow
// the @. For "n!u@h", bang is 1 and at is 3, so "n" is returned; "n!@h" and "n!u@" give "".
std::string IrcMessage::UserNick() const {
    const size_t bang = prefix.find('!');
    const size_t at = prefix.find('@');
    if (bang == std::string::npos || bang == 0 || at == std::string::npos || at < bang + 2 || at + 1 >= prefix.size())
        return {};
    return prefix.substr(0, bang);
}

int IrcMessage::Numeric() const {
    if (command.size() != 3) return -1;
    int value = 0;
    for (char c : command) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The shared empty string lets a caller read a missing parameter without checking the count.
const std::string& IrcMessage::Param(size_t i) const {
    static const std::string none;
    return i < params.size() ? params[i] : none;
}

// Example: ":n!u@h privmsg #c :hi there" gives the prefix "n!u@h", the command "PRIVMSG" and the
// params "#c" and "hi there". Runs of blanks between words count as one.
bool ParseIrcLine(const std::string& line, IrcMessage& message) {
    message = IrcMessage();
    size_t pos = 0;
    const size_t n = line.size();
    auto skipBlanks = [&] {
        while (pos < n && line[pos] == ' ') ++pos;
    };
    auto word = [&] {
        const size_t start = pos;
        while (pos < n && line[pos] != ' ') ++pos;
        return line.substr(start, pos - start);
    };
    skipBlanks();
    // A colon only counts as a prefix at the start of the line; after that a colon opens the
    // trailing parameter.
    if (pos < n && line[pos] == ':') {
        ++pos;
        message.prefix = word();
        skipBlanks();
    }
    message.command = word();
    if (message.command.empty()) return false;
    for (char& c : message.command)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (;;) {
        skipBlanks();
        if (pos >= n) break;
        if (line[pos] == ':') {
            // The trailing parameter keeps its blanks and ends the line.
            message.params.push_back(line.substr(pos + 1));
            break;
        }
        message.params.push_back(word());
    }
    return true;
}

std::string IrcSafeText(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return out;
}

bool IrcValidName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c == '\r' || c == '\n' || c == '\0' || c == ' ' || c == ',' || c == '\a') return false;
    return true;
}

std::string IrcStripControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) out += c;
    }
    return out;
}

// The do-while makes an empty text give one empty piece.
std::vector<std::string> IrcSplitText(const std::string& text, size_t maxBytes) {
    std::vector<std::string> pieces;
    if (maxBytes < 4) maxBytes = 4;  // room for the longest UTF-8 sequence
    size_t pos = 0;
    do {
        size_t end = pos + maxBytes;
        // Example with maxBytes 4 and "abcé" (5 bytes, é being 2): end 4 falls on é's continuation
        // byte and backs off to 3, giving "abc" and then "é".
        if (end >= text.size()) {
            end = text.size();
        } else {
            // Back off over continuation bytes to the start of a sequence.
            while (end > pos && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
            // Only bytes that are all continuation bytes get here; the cut then falls at maxBytes.
            if (end == pos) end = pos + maxBytes;  // not UTF-8: cut anywhere
        }
        pieces.push_back(text.substr(pos, end - pos));
        pos = end;
    } while (pos < text.size());
    return pieces;
}

bool IrcSameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerIrc(a[i]) != LowerIrc(b[i])) return false;
    return true;
}

// Example: "[::1]:6697" gives host "::1" and port 6697. "a:b:c" fails, because the rest ":b:c" is
// not all digits.
bool IrcSplitServer(const std::string& server, std::string& host, int& port) {
    port = IrcClient::kDefaultPort;
    std::string rest;
    if (!server.empty() && server[0] == '[') {
        const size_t close = server.find(']');
        if (close == std::string::npos) return false;
        host = server.substr(1, close - 1);
        rest = server.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
    } else {
        const size_t colon = server.find(':');
        host = server.substr(0, colon);
        if (colon != std::string::npos) rest = server.substr(colon);
    }
    if (host.empty()) return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '@') return false;
    if (!rest.empty()) {
        // The rest holds the colon plus 1 to 5 digits, so the value cannot overflow before the
        // range check.
        if (rest.size() < 2 || rest.size() > 6) return false;
        int value = 0;
        for (size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] < '0' || rest[i] > '9') return false;
            value = value * 10 + (rest[i] - '0');
        }
        if (value < 1 || value > 65535) return false;
        port = value;
    }
    return true;
}

// A name lookup on a worker thread. The worker fills it and marks it done;
// a client that closes meanwhile only lets go of it.
struct IrcClient::Lookup {
    // Guards the other fields, which the worker writes and Poll reads.
    std::mutex mutex;
    bool done = false;
    int rc = 0;
    addrinfo* found = nullptr;
    bool publicOnly = false;  // the asking world came from a public address
    // Runs in whichever holder lets go last, the worker or the client, so the addresses are freed
    // exactly once.
    ~Lookup() {
        if (found) freeaddrinfo(found);
    }
};

IrcClient::~IrcClient() { Close(); }

bool IrcClient::Connect(const std::string& server, const std::string& nick, std::string& error,
                        const std::string& origin) {
    // Clears any earlier connection and its queued lines. closedReason_ must be cleared next,
    // because Read takes a non-empty one to mean the connection ended.
    Close();
    closedReason_.clear();
    int port = 0;
    if (!IrcSplitServer(server, host_, port)) {
        error = "invalid chat server \"" + server + "\"";
        return false;
    }
    if (!IrcValidName(nick)) {
        error = "invalid nickname \"" + nick + "\"";
        return false;
    }
    // Looking a name up can take many seconds: not on the caller's thread.
    // The origin's host is looked up there too, by the download layer's rule.
    if (!origin.empty()) InitDownloads();
    lookup_ = std::make_shared<Lookup>();
    // The worker captures copies and the shared Lookup, never the client, so it may outlive it.
    std::thread([lookup = lookup_, host = host_, service = std::to_string(port), origin] {
        const bool publicOnly = !origin.empty() && IsPublicSource(origin);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        // The lock is taken only after getaddrinfo returns, so Poll never waits on the lookup.
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->rc = rc;
        lookup->found = found;
        lookup->publicOnly = publicOnly;
        lookup->done = true;
    }).detach();
    nick_ = nick;
    state_ = State::Connecting;
    // These stay queued in out_ until a socket is connected and Write runs.
    SendLine("NICK " + nick);
    SendLine("USER " + nick + " 0 * :" + nick);
    return true;
}

// The lookup has ended: connects to the first address that takes the
// connection. False, the client failed, when there is none.
bool IrcClient::StartConnect() {
    // Moving the pointer out leaves lookup_ null, so Poll does not come back here; the addresses
    // are freed when this function returns.
    std::shared_ptr<Lookup> lookup = std::move(lookup_);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    if (lookup->rc != 0) {
        Fail("cannot find chat server " + host_ + ": " + gai_strerror(lookup->rc));
        return false;
    }
    int lastError = 0;
    std::string refused;
    // Stops at the first address that yields a socket.
    for (addrinfo* a = lookup->found; a && fd_ < 0; a = a->ai_next) {
        std::string ip;
        if (lookup->publicOnly && !IsPublicConnection(a->ai_addr, &ip)) {
            refused = ip;
            continue;
        }
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // On a non-blocking socket EINPROGRESS counts as taken; FinishConnect learns the real
        // outcome.
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
            fd_ = fd;
        } else {
            lastError = errno;
            close(fd);
        }
    }
    // Names the refused address only when every address was refused for being non-public and no
    // socket or connect error happened.
    if (fd_ < 0 && lastError == 0 && !refused.empty()) {
        Fail("chat server " + host_ + " refused: a world from a public address may not connect to " + refused);
        return false;
    }
    if (fd_ < 0) {
        Fail("cannot connect to chat server " + host_ + ": " + std::strerror(lastError));
        return false;
    }
    return true;
}

void IrcClient::Close() {
    // Only drops this client's share: a running worker finishes on its own.
    lookup_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    state_ = State::Closed;
    out_.clear();
    in_.clear();
}

void IrcClient::Fail(const std::string& reason) {
    Close();
    closedReason_ = reason;
}

void IrcClient::SendLine(const std::string& line) {
    // 510 bytes leaves room for CR LF within kMaxLine. Only the first piece is queued, so a
    // 600-byte line is cut to its first 510 bytes or fewer.
    const std::vector<std::string> pieces = IrcSplitText(IrcSafeText(line), kMaxLine - 2);
    out_ += pieces.front();
    out_ += "\r\n";
}

bool IrcClient::FinishConnect() {
    // A zero timeout only tests writability, which means the connect has finished; SO_ERROR then
    // says whether it succeeded.
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) return true;  // still connecting
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        Fail("cannot connect to chat server " + host_ + ": " + std::strerror(err));
        return false;
    }
    state_ = State::Registering;
    return true;
}

bool IrcClient::Write() {
    while (!out_.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. A partial send erases
        // only the bytes that were sent.
        const ssize_t sent = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            // The rest waits for the next Poll.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            if (errno == EINTR) continue;
            Fail(std::string("chat connection lost: ") + std::strerror(errno));
            return false;
        }
        out_.erase(0, size_t(sent));
    }
    return true;
}

bool IrcClient::Read() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            Fail(std::string("chat connection lost: ") + std::strerror(errno));
            return false;
        }
        if (got == 0) {
            // What came before the end is still handed on below.
            closedReason_ = "chat server closed the connection";
            break;
        }
        in_.append(buffer, size_t(got));
        // Drops an unfinished line over 8192 bytes. Its tail, once its newline arrives, is dropped
        // at the size check below, or else read as a short line.
        if (in_.find('\n') == std::string::npos && in_.size() > kMaxIncoming) in_.clear();
    }
    const bool ended = !closedReason_.empty();
    size_t newline;
    // Stops if onMessage closed the client.
    while (fd_ >= 0 && (newline = in_.find('\n')) != std::string::npos) {
        std::string line = in_.substr(0, newline);
        in_.erase(0, newline + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxIncoming) continue;
        IrcMessage message;
        if (!ParseIrcLine(line, message)) continue;
        // Queued here and sent by the Write that follows Read in Poll.
        if (message.command == "PING") SendLine("PONG :" + message.Param(0));
        // Numeric 1 is the welcome. Its first parameter is the nick the server settled on.
        if (message.Numeric() == 1) {
            state_ = State::Registered;
            if (IrcValidName(message.Param(0))) nick_ = message.Param(0);
        }
        if (onMessage) onMessage(message);
    }
    if (fd_ < 0) return false;
    if (ended) {
        // A copy, so that Fail does not assign closedReason_ from itself.
        const std::string reason = closedReason_;
        Fail(reason);
        return false;
    }
    return true;
}

bool IrcClient::Poll() {
    // While the lookup runs, Poll returns true and does nothing else.
    if (lookup_) {
        {
            std::lock_guard<std::mutex> lock(lookup_->mutex);
            if (!lookup_->done) return true;
        }
        if (!StartConnect()) return false;
    }
    if (fd_ < 0) return true;
    if (state_ == State::Connecting && !FinishConnect()) return false;
    if (state_ == State::Connecting) return true;
    if (!Write()) return false;
    if (!Read()) return false;
    // Sends what Read queued, such as PONG replies, in the same step.
    return Write();
}
