/*
 * Runs a forwarding proxy on loopback: a detached listening thread accepts clients and starts one
 * detached thread per client, which reads the request head, resolves the named host, connects to
 * the first address the check accepts while guarded (any address otherwise) and relays bytes both
 * ways. CONNECT targets become tunnels; absolute http URLs are rewritten to a path-only request
 * line, with the proxy's connection headers dropped and Connection: close added, so each client
 * connection carries one request. The proxy and every thread hold State through a shared_ptr, and
 * State records open sockets under its mutex so that the destructor and SetGuarded can shut them
 * down from another thread while the owning threads close them.
 */
#include "platform/WebProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

namespace {

// ReadHead stops once the buffer reaches this size without finding the blank line; one last read
// can take it up to 4095 bytes past the limit.
constexpr size_t kMaxHead = 64 * 1024;
constexpr int kConnectTimeoutMs = 30000;
constexpr int kIdleTimeoutMs = 120000;

// Loops over partial sends. MSG_NOSIGNAL makes a peer that has closed return an error rather than
// raise SIGPIPE; a zero-byte send also counts as failure.
bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The send result is ignored because Serve returns right after, and its thread then closes the
// client.
void Answer(int fd, const char* status) {
    const std::string answer =
        std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SendAll(fd, answer.data(), answer.size());
}

// Reads the request head, up to its empty line; what came after it is kept in rest.
bool ReadHead(int fd, std::string& head, std::string& rest) {
    // Each read waits up to the idle timeout, and a timeout, an error or a closed peer gives
    // false. If one read brings the head plus 10 body bytes, those 10 bytes go into rest, and
    // Serve later sends them on to the origin.
    std::string data;
    char buffer[4096];
    while (data.size() < kMaxHead) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kIdleTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.append(buffer, size_t(n));
        const size_t end = data.find("\r\n\r\n");
        if (end != std::string::npos) {
            head = data.substr(0, end + 4);
            rest = data.substr(end + 4);
            return true;
        }
    }
    return false;
}

// "host", "host:port", "[v6]" or "[v6]:port"; the port is decimal.
bool SplitHostPort(const std::string& text, const char* defaultPort, std::string& host, std::string& port) {
    // "[::1]:8080" gives host "::1" and port "8080". A bare "::1" splits at its first colon,
    // leaving an empty host, so it is refused. "h:" leaves an empty port and is also refused.
    if (text.empty()) return false;
    if (text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        const std::string after = text.substr(close + 1);
        if (after.empty()) port = defaultPort;
        else if (after[0] == ':') port = after.substr(1);
        else return false;
    } else {
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        port = colon == std::string::npos ? std::string(defaultPort) : text.substr(colon + 1);
    }
    if (host.empty() || port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

// A connection to the first address of host that allowed accepts (any when
// allowed is null); -1 when the name has none or none answers.
int ConnectAllowed(const std::string& host, const std::string& port, PublicAddressCheck allowed) {
    // AF_UNSPEC tries IPv4 and IPv6 results in the resolver's order. The check is called once for
    // each address, with null as its second argument.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        if (allowed && !allowed(a->ai_addr, nullptr)) continue;
        // The socket starts nonblocking so an address that never answers is dropped after the
        // connect timeout and the next one is tried.
        const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) continue;
        int rc = connect(s, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            if (poll(&p, 1, kConnectTimeoutMs) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                error == 0)
                rc = 0;
        }
        // Blocking mode is restored because SendAll and Relay expect blocking sockets. A success
        // sets fd, which ends the loop.
        if (rc == 0 && fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK) == 0) fd = s;
        else close(s);
    }
    freeaddrinfo(found);
    return fd;
}

// Copies both ways until the far side has answered and closed, or either side
// fails or stays silent too long.
void Relay(int client, int origin) {
    // When the client finishes sending, only the origin's write side is shut down, so the request
    // ends but the answer still flows back. A closed descriptor is set to -1, which poll then
    // skips.
    pollfd fds[2] = {{client, POLLIN, 0}, {origin, POLLIN, 0}};
    char buffer[16384];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const int ready = poll(fds, 2, kIdleTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        // A poll timeout means both sides were silent for the whole idle timeout, and the relay
        // ends.
        if (ready <= 0) return;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR are included so that recv reports the end or the error rather
            // than leaving the pair to be polled again.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            const int other = i == 0 ? origin : client;
            if (n <= 0) {
                if (i == 1) return;  // the answer is complete
                shutdown(other, SHUT_WR);
                fds[i].fd = -1;
                continue;
            }
            if (!SendAll(other, buffer, size_t(n))) return;
        }
    }
}

// The colon must follow the name directly, so "Connection-Extra:" does not match "Connection". The
// name is compared without regard to case.
bool HeaderIs(const std::string& line, const char* name) {
    const size_t length = std::strlen(name);
    return line.size() > length && line[length] == ':' && strncasecmp(line.c_str(), name, length) == 0;
}

}  // namespace

// allowed, listener and port are set before the listening thread starts; guarded, stopping and
// connections are read and written only under mutex.
struct WebProxy::State {
    PublicAddressCheck allowed = nullptr;
    int listener = -1;
    int port = 0;
    std::mutex mutex;
    bool guarded = false;
    bool stopping = false;
    std::map<int, bool> connections;  // open sockets, and whether made guarded

    // A socket of a connection, made under the rule of the moment; false when
    // the proxy stops, or was guarded after the connection began unguarded.
    bool Add(int fd, bool madeGuarded) {
        std::lock_guard<std::mutex> lock(mutex);
        // Refusing here handles two cases: a guard turned on between Serve reading guarded and
        // connecting, and a socket opened after the destructor has shut down every recorded
        // socket.
        if (stopping || (guarded && !madeGuarded)) return false;
        connections[fd] = madeGuarded;
        return true;
    }
    void Remove(int fd) {
        std::lock_guard<std::mutex> lock(mutex);
        connections.erase(fd);
    }
};

namespace {

// guarded is read once, so the check chosen here applies to this whole request.
void Serve(int client, WebProxy::State& state) {
    bool guarded;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        guarded = state.guarded;
    }
    const PublicAddressCheck allowed = guarded ? state.allowed : nullptr;
    std::string head, rest;
    if (!ReadHead(client, head, rest)) return;
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.rfind(' ');
    // The request line needs two distinct spaces: method, target and version. "GET /" has only
    // one, so space1 equals space2 and the reply is 400.
    if (space1 == std::string::npos || space2 == space1) return Answer(client, "400 Bad Request");
    const std::string method = requestLine.substr(0, space1);
    const std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    const std::string version = requestLine.substr(space2 + 1);
    std::string host, port;

    if (method == "CONNECT") {
        if (!SplitHostPort(target, "443", host, port)) return Answer(client, "400 Bad Request");
        const int origin = ConnectAllowed(host, port, allowed);
        if (origin < 0) return Answer(client, "403 Forbidden");
        static const char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        // The origin is registered before the 200 reply, so a guard turned on from now on can shut
        // it down. Any bytes the client sent after the head are forwarded before relaying starts.
        if (state.Add(origin, guarded) && SendAll(client, kEstablished, sizeof kEstablished - 1) &&
            (rest.empty() || SendAll(origin, rest.data(), rest.size())))
            Relay(client, origin);
        state.Remove(origin);
        close(origin);
        return;
    }

    // A plain request names its whole URL; it goes out in the form a server
    // expects, one request on this connection.
    static const char kHttp[] = "http://";
    // Only absolute http URLs are accepted here, so a request line such as "GET / HTTP/1.1" gets
    // 400.
    if (strncasecmp(target.c_str(), kHttp, sizeof kHttp - 1) != 0) return Answer(client, "400 Bad Request");
    const size_t authorityStart = sizeof kHttp - 1;
    const size_t pathStart = target.find_first_of("/?#", authorityStart);
    const std::string authority = target.substr(authorityStart, pathStart - authorityStart);
    std::string path = pathStart == std::string::npos ? "/" : target.substr(pathStart);
    if (path[0] != '/') path = "/" + path;
    if (const size_t hash = path.find('#'); hash != std::string::npos) path.erase(hash);
    // An authority with '@' carries user information in front of the host, and it is refused.
    if (authority.find('@') != std::string::npos || !SplitHostPort(authority, "80", host, port))
        return Answer(client, "400 Bad Request");
    std::string out = method + " " + path + " " + version + "\r\n";
    // Header lines are copied until the blank line; Host and all other headers pass through
    // unchanged.
    for (size_t at = lineEnd + 2; at < head.size();) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        if (line.empty()) break;
        if (HeaderIs(line, "Proxy-Connection") || HeaderIs(line, "Proxy-Authorization") ||
            HeaderIs(line, "Connection") || HeaderIs(line, "Keep-Alive"))
            continue;
        out += line + "\r\n";
    }
    // Connection: close makes the origin close after one answer, and Relay treats that close as
    // the end.
    out += "Connection: close\r\n\r\n";
    const int origin = ConnectAllowed(host, port, allowed);
    if (origin < 0) return Answer(client, "403 Forbidden");
    if (state.Add(origin, guarded) && SendAll(origin, out.data(), out.size()) &&
        (rest.empty() || SendAll(origin, rest.data(), rest.size())))
        Relay(client, origin);
    state.Remove(origin);
    close(origin);
}

}  // namespace

// sin_port is left at zero so the kernel picks a free port, which getsockname then reads. On any
// failure, listener stays -1 and Port() returns 0.
WebProxy::WebProxy(PublicAddressCheck allowed) : state_(std::make_shared<State>()) {
    state_->allowed = allowed;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return;
    }
    state_->listener = fd;
    state_->port = ntohs(address.sin_port);
    // A thread for each connection; they and the listening thread hold the
    // state, so that they may end after the proxy.
    std::thread([state = state_] {
        for (;;) {
            // The destructor's shutdown makes accept fail; stopping then ends the loop. Other
            // failures are retried, with a 50 ms pause unless the error is EINTR or ECONNABORTED.
            const int client = accept4(state->listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    if (state->stopping) break;
                }
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            // Client sockets are recorded as made guarded, so SetGuarded never shuts them down;
            // only the destructor does.
            if (!state->Add(client, true)) {
                close(client);
                continue;
            }
            std::thread([state, client] {
                Serve(client, *state);
                state->Remove(client);
                close(client);
            }).detach();
        }
        close(state->listener);
    }).detach();
}

// The mutex is held so that no Add can slip in between setting stopping and the sweep. Sockets are
// only shut down here, not closed, so their descriptor numbers are not reused while a thread still
// holds them.
WebProxy::~WebProxy() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    // Wakes the listening thread and every relay; each closes its own sockets.
    if (state_->listener >= 0) shutdown(state_->listener, SHUT_RDWR);
    for (const auto& [fd, madeGuarded] : state_->connections) shutdown(fd, SHUT_RDWR);
}

int WebProxy::Port() const { return state_->port; }

// Only a change from unguarded to guarded shuts anything down, and only origin sockets made while
// unguarded. Turning the guard off affects later connections only.
void WebProxy::SetGuarded(bool guarded) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (guarded && !state_->guarded)
        for (const auto& [fd, madeGuarded] : state_->connections)
            if (!madeGuarded) shutdown(fd, SHUT_RDWR);
    state_->guarded = guarded;
}

}  // namespace platform
