/*
 * Runs the local web proxy against two test servers. A callback judges each destination address
 * the proxy would reach; once guarded, the proxy may reach only the addresses the callback allows,
 * both for plain requests and for CONNECT tunnels, and switching the guard on ends tunnels already
 * open. Through makes one request either way and returns all that came back. g_publicPort is
 * shared with the callback, so each test sets it before making a proxy.
 */
#include "platform/WebProxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/TestHttpServer.h"

namespace {

// The test's rule: only the port of the server that stands for a public host.
int g_publicPort = 0;

// Only an IPv4 address on g_publicPort is allowed; the string argument is left untouched.
bool AllowPublicPort(const sockaddr* address, std::string*) {
    return address->sa_family == AF_INET &&
           ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port) == g_publicPort;
}

// A connection to the proxy whose reads give up after a few seconds.
int ConnectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    // A receive timeout lets Receive give up instead of blocking forever when the far side keeps
    // the connection open.
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, const std::string& text) { send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Everything until the far side closes; with stopAt, only until that text came.
std::string Receive(int fd, const std::string& stopAt = {}) {
    std::string data;
    char buffer[4096];
    for (;;) {
        // stopAt is checked before each read, so the read stops once the text has come and does
        // not wait for the close.
        if (!stopAt.empty() && data.find(stopAt) != std::string::npos) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, size_t(n));
    }
    return data;
}

std::string Through(int proxyPort, bool tunnel, int serverPort) {
    const int fd = ConnectTo(proxyPort);
    // The target is named localhost, so the guard has to judge the address the name resolves to.
    const std::string authority = "localhost:" + std::to_string(serverPort);
    std::string answer;
    if (tunnel) {
        Send(fd, "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
        answer = Receive(fd, "\r\n\r\n");
        // The inner request is sent only after the tunnel is granted; Connection: close has the
        // server end it, which ends Receive.
        if (answer.find(" 200 ") != std::string::npos) {
            Send(fd, "GET /a HTTP/1.1\r\nHost: " + authority + "\r\nConnection: close\r\n\r\n");
            answer += Receive(fd);
        }
    } else {
        Send(fd, "GET http://" + authority + "/a HTTP/1.1\r\nHost: " + authority +
                     "\r\nProxy-Connection: keep-alive\r\n\r\n");
        answer = Receive(fd);
    }
    close(fd);
    return answer;
}

TEST(WebProxy, GuardedItReachesAllowedAddressesOnlyWhateverTheName) {
    TestHttpServer open, inside;
    open.Add("/a", {200, "Content-Type: text/plain\r\n", "from-open"});
    inside.Add("/a", {200, "Content-Type: text/plain\r\n", "from-inside"});
    g_publicPort = open.Port();
    platform::WebProxy proxy(&AllowPublicPort);
    ASSERT_GT(proxy.Port(), 0);
    for (bool guarded : {false, true}) {
        proxy.SetGuarded(guarded);
        for (bool tunnel : {false, true}) {
            const std::string how = std::string(guarded ? "guarded " : "open ") + (tunnel ? "tunnel" : "request");
            EXPECT_NE(Through(proxy.Port(), tunnel, open.Port()).find("from-open"), std::string::npos) << how;
            const std::string refused = Through(proxy.Port(), tunnel, inside.Port());
            // Open, both servers answer; guarded, the inside server is refused and the reply
            // starts with a 403 status line.
            EXPECT_EQ(refused.find("from-inside") != std::string::npos, !guarded) << how;
            if (guarded) {
                EXPECT_EQ(refused.rfind("HTTP/1.1 403", 0), 0u) << how << ": " << refused;
            }
        }
    }
    // The inside server is reached once for each way while the proxy is open, and never while it
    // is guarded.
    EXPECT_EQ(inside.Hits("/a"), 2);
}

TEST(WebProxy, GuardingEndsTheConnectionsMadeBefore) {
    TestHttpServer inside;
    inside.Add("/stall", {200, "", "part", true});
    // With port 0 no address is allowed, so guarding must end the tunnel to the inside server.
    g_publicPort = 0;
    platform::WebProxy proxy(&AllowPublicPort);
    const int fd = ConnectTo(proxy.Port());
    const std::string authority = "127.0.0.1:" + std::to_string(inside.Port());
    Send(fd, "CONNECT " + authority + " HTTP/1.1\r\n\r\n");
    ASSERT_NE(Receive(fd, "\r\n\r\n").find(" 200 "), std::string::npos);
    Send(fd, "GET /stall HTTP/1.0\r\n\r\n");
    ASSERT_NE(Receive(fd, "part").find("part"), std::string::npos);
    proxy.SetGuarded(true);
    char byte;
    // A read of 0 bytes means the proxy closed the tunnel in order.
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the tunnel ends";
    close(fd);
    // Polling for up to 5 seconds that the server sees its client leave shows the proxy also
    // closed its side of the tunnel.
    for (int i = 0; i < 500 && inside.ClientsGone() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(inside.ClientsGone(), 1);
}

}  // namespace
