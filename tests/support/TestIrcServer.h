// An IRC server for tests: ngircd on 127.0.0.1 at a free port with a
// generated configuration (no PAM, Ident or DNS), stopped when the object
// goes; and a raw client on a plain socket that plays a second chat user.
// Every wait has a deadline and pumps a given step meanwhile.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace irctest {

// Calls step until done() holds or seconds pass; done()'s last answer.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (step) step();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The ngircd program, or "" when it is not installed.
inline std::string NgircdPath() {
    for (const char* p : {"/usr/sbin/ngircd", "/usr/bin/ngircd", "/usr/local/sbin/ngircd"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

// A loopback port that nothing listens on right now.
inline int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

inline int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class Server {
public:
    Server() {
        const std::string program = NgircdPath();
        if (program.empty()) return;
        port_ = FreePort();
        const std::string config = dir_ / "ngircd.conf";
        WriteFile(config, "[Global]\nName = irc.tovel.test\nInfo = tovel test server\nListen = 127.0.0.1\n"
                          "Ports = " + std::to_string(port_) + "\nMotdPhrase = \"Welcome to the test server\"\n"
                          "AdminInfo1 = tests\nAdminInfo2 = here\nAdminEMail = none@localhost\n"
                          "[Limits]\nPingTimeout = 300\nMaxNickLength = 30\n"
                          "[Options]\nPAM = no\nIdent = no\nDNS = no\n");
        // The configuration is read before the server drops to its own user.
        chmod(dir_.path().c_str(), 0755);
        chmod(config.c_str(), 0644);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = dir_ / "ngircd.log";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> args{program, "-n", "-f", config};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ <= 0) return;
        running_ = WaitUntil(
            [this] {
                const int fd = ConnectLoopback(port_);
                if (fd < 0) return false;
                close(fd);
                return true;
            },
            nullptr);
    }
    ~Server() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, nullptr, 5);
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Running() const { return running_; }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Log() const { return ReadFile(dir_ / "ngircd.log"); }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool running_ = false;
};

// A second chat user on a raw socket: sends lines as given, answers PING and
// keeps every line the server sent.
class RawClient {
public:
    RawClient(int port, const std::string& nick) : nick_(nick) {
        fd_ = ConnectLoopback(port);
        if (fd_ < 0) return;
        Send("NICK " + nick);
        Send("USER " + nick + " 0 * :" + nick);
    }
    ~RawClient() {
        if (fd_ >= 0) close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Send(const std::string& line) {
        const std::string bytes = line + "\r\n";
        if (fd_ >= 0) ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Reads what has arrived.
    void Pump() {
        char buffer[4096];
        ssize_t got;
        while (fd_ >= 0 && (got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            in_.append(buffer, size_t(got));
            size_t end;
            while ((end = in_.find("\r\n")) != std::string::npos) {
                std::string line = in_.substr(0, end);
                in_.erase(0, end + 2);
                if (line.rfind("PING ", 0) == 0) Send("PONG " + line.substr(5));
                lines.push_back(line);
            }
        }
    }
    // Index of the first line from `from` on holding text, or -1.
    int Find(const std::string& text, size_t from = 0) const {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return int(i);
        return -1;
    }
    bool Connected() const { return fd_ >= 0; }

    std::vector<std::string> lines;

private:
    int fd_ = -1;
    std::string nick_, in_;
};

}  // namespace irctest
