// Downloads behind a proxy named by the environment: the proxy's own address is
// no reason to refuse, while the hosts the requests name are checked as direct
// connections are, before the request and after every redirect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Download.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

// Sets (or with null removes) environment variables and puts the old values back.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DownloadProxy, ChecksTheRequestedHostsInsteadOfTheProxy) {
    TestHttpServer proxy;
    // Hosts the proxy would reach: one public, one inside (both only named, the
    // proxy answers for them). The proxy itself is inside.
    const int publicPort = proxy.Port() + 1, insidePort = proxy.Port() + 2;
    const std::string outside = "http://127.0.0.1:" + std::to_string(publicPort);
    const std::string inside = "http://127.0.0.1:" + std::to_string(insidePort);
    const std::string world = "#VRML V2.0 utf8\n";
    proxy.Add(outside + "/w.wrl", {200, "", world});
    proxy.Add(outside + "/to-inside", {302, "Location: " + inside + "/secret.wrl\r\n", ""});
    proxy.Add(inside + "/secret.wrl", {200, "", world});
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    ScopedEnvironment env;
    env.Set("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str());
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) env.Set(name, nullptr);

    struct Case {
        const char* name;
        std::string url;
        bool publicOnly;
        int32_t code;
    } const cases[] = {
        {"a public host through an inside proxy", outside + "/w.wrl", true, kDownloadOk},
        {"an inside host", inside + "/secret.wrl", true, kDownloadSecurityProblem},
        {"a redirect to an inside host", outside + "/to-inside", true, kDownloadSecurityProblem},
        {"an inside host for a world from inside", inside + "/secret.wrl", false, kDownloadOk},
    };
    TempDir dir;
    // The proxy on an inside address, then on a public one.
    for (const bool publicProxy : {false, true}) {
        for (const Case& c : cases) {
            const int proxyPort = publicProxy ? proxy.Port() : -1;
            SetAddressClassifier([publicPort, proxyPort](const std::string&, int port) {
                return port == publicPort || port == proxyPort;
            });
            const int before = proxy.Hits(inside + "/secret.wrl");
            DownloadOptions options;
            options.publicOnly = c.publicOnly;
            options.connectTimeoutSeconds = 5;
            const DownloadResult r = TheDownloader().Download(c.url, dir / "out.wrl", options, nullptr);
            EXPECT_EQ(r.code, c.code) << c.name << (publicProxy ? ", public proxy: " : ": ") << r.errorText;
            EXPECT_EQ(proxy.Hits(inside + "/secret.wrl") - before, c.code == kDownloadOk && !c.publicOnly ? 1 : 0)
                << c.name << (publicProxy ? ", public proxy" : "");
        }
    }
}

}  // namespace
