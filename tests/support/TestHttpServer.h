// A small HTTP/1.0 server on 127.0.0.1 and an ephemeral port, for tests. Each
// route answers with a fixed status, headers and body; a stalling route sends
// part of its body and then waits until the client goes away or the server
// stops. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The constructor binds a loopback listener and starts a serving thread, which polls for
// connections every 50 ms and hands each accepted socket to a thread of its own. Handle reads the
// request head, counts a hit for its path, picks the route, the fallback or a 404 answer, and
// writes the whole reply in one send. Routes, fallback and hit counts are shared with the test
// thread under mutex_, and stopped_ tells every loop to end. Stop, also run by the destructor,
// joins the serving thread and then every connection thread before closing the listener.
class TestHttpServer {
public:
    struct Route {
        int status = 200;
        std::string headers = {};  // extra header lines, each ending in "\r\n"
        std::string body;
        bool stall = false;
    };

    TestHttpServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, which getsockname then reads back into port_.
        addr.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 16);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TestHttpServer() { Stop(); }

    void Stop() {
        // The exchange lets only the first call do the work, so an explicit Stop followed by the
        // destructor joins nothing twice.
        if (stopped_.exchange(true)) return;
        // Only the serving thread appends to connections_, so it must have ended before the list
        // is walked.
        thread_.join();
        for (std::thread& t : connections_) t.join();
        close(listener_);
    }

    void Add(const std::string& path, Route route) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(route);
    }
    // Answers the paths that no route names (in place of 404); called on the
    // server's threads.
    void SetFallback(std::function<Route(const std::string& path)> answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        fallback_ = std::move(answer);
    }
    // Requests of every path.
    int TotalHits() const {
        std::lock_guard<std::mutex> lock(mutex_);
        int total = 0;
        for (const auto& [path, count] : hits_) total += count;
        return total;
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Hits(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    // Connections of stalling routes that saw their client go away.
    int ClientsGone() const { return clientsGone_.load(); }

private:
    void Serve() {
        while (!stopped_) {
            pollfd p{listener_, POLLIN, 0};
            // The 50 ms timeout keeps the loop checking stopped_ while no client connects.
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            connections_.emplace_back([this, fd] { Handle(fd); });
        }
    }

    void Handle(int fd) {
        std::string request;
        char buf[2048];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Reading stops at the blank line ending the head, at 5 seconds, on stop, or when the
        // client closes or fails; the body of a request is never read.
        while (request.find("\r\n\r\n") == std::string::npos && !stopped_ &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, size_t(n));
        }
        // The path is the second space-separated word of the request line, e.g. "GET /a.wrl
        // HTTP/1.0" gives "/a.wrl"; without two spaces it is "".
        size_t sp = request.find(' ');
        size_t sp2 = sp == std::string::npos ? sp : request.find(' ', sp + 1);
        std::string path = sp2 == std::string::npos ? "" : request.substr(sp + 1, sp2 - sp - 1);
        Route route;
        bool found = false;
        std::function<Route(const std::string&)> fallback;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The hit is counted before the lookup, so missing and fallback paths count too.
            ++hits_[path];
            auto it = routes_.find(path);
            if (it != routes_.end()) {
                route = it->second;
                found = true;
            }
            // The fallback is copied under the lock and called after it is released, so it runs
            // without holding mutex_.
            fallback = fallback_;
        }
        if (!found && fallback) {
            route = fallback(path);
            found = true;
        }
        if (!found) {
            route.status = 404;
            route.body = "<html>missing</html>";
            route.headers = "Content-Type: text/html\r\n";
        }
        std::string head = "HTTP/1.0 " + std::to_string(route.status) + " X\r\n" + route.headers;
        // A stalling route announces 1000000 bytes more than it sends, so the client keeps waiting
        // for the rest, e.g. a body of 10 bytes is announced as 1000010.
        size_t announced = route.stall ? route.body.size() + 1000000 : route.body.size();
        head += "Content-Length: " + std::to_string(announced) + "\r\n\r\n";
        std::string out = head + route.body;
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
        send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (route.stall) {
            // Wait for the client to hang up (or the server to stop).
            while (!stopped_) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                // Data from the client is discarded; only a closed socket or an error ends the
                // wait and counts as a client gone.
                if (recv(fd, buf, sizeof buf, 0) <= 0) {
                    ++clientsGone_;
                    break;
                }
            }
        }
        close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopped_{false};
    std::atomic<int> clientsGone_{0};
    std::thread thread_;
    std::vector<std::thread> connections_;
    // Mutable so that the const counters can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::function<Route(const std::string&)> fallback_;
    std::map<std::string, int> hits_;
};
