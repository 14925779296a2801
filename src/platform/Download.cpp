// The engine's side of downloads: the module tovel_download (DownloadCurl.cpp)
// is loaded when the first download starts and every transfer goes through it.
// The rule of which addresses are public stays here, so that a test's rule
// (SetAddressClassifier) holds for the module's connections too.
#include "platform/Download.h"
#include "platform/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "platform/DynamicLibrary.h"

namespace {

std::once_flag g_initOnce;
const DownloadModule* g_module = nullptr;
std::string g_moduleError;

using platform::AddressText;

std::mutex g_classifierMutex;
AddressClassifier g_classifier;

bool Classify(const std::string& ip, int port) {
    {
        std::lock_guard<std::mutex> lock(g_classifierMutex);
        if (g_classifier) return g_classifier(ip, port);
    }
    return IsPublicAddress(ip, port);
}

const DownloadModule* Module() {
    InitDownloads();
    return g_module;
}

}  // namespace

bool IsPublicAddress(const std::string& ip, int) {
    unsigned char a[16];
    if (inet_pton(AF_INET, ip.c_str(), a) == 1) {
        return !(a[0] == 0 || a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) ||
                 (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254) ||
                 (a[0] == 100 && (a[1] & 0xc0) == 64) || a[0] >= 224);
    }
    if (inet_pton(AF_INET6, ip.c_str(), a) != 1) return false;
    static const unsigned char kV4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(a, kV4Mapped, 12) == 0) {
        char v4[INET_ADDRSTRLEN];
        return inet_ntop(AF_INET, a + 12, v4, sizeof v4) && IsPublicAddress(v4, 0);
    }
    bool zeroPrefix = true;  // :: and ::1, and the old v4-compatible forms
    for (int i = 0; i < 12; ++i) zeroPrefix = zeroPrefix && a[i] == 0;
    if (zeroPrefix) return false;
    if (a[0] == 0xff) return false;                       // multicast
    if ((a[0] & 0xfe) == 0xfc) return false;              // unique local
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return false;  // link-local
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0xc0) return false;  // site-local
    return true;
}

bool IsPublicConnection(const sockaddr* address, std::string* ip) {
    std::string text;
    int port = 0;
    const bool known = AddressText(address, text, port);
    if (ip) *ip = known ? text : std::string("an address of another kind");
    return known && Classify(text, port);
}

void SetAddressClassifier(AddressClassifier classifier) {
    std::lock_guard<std::mutex> lock(g_classifierMutex);
    g_classifier = std::move(classifier);
}

bool IsPublicSource(const std::string& url) {
    // Only the schemes the transfer library fetches can be public; anything
    // else is answered without loading it.
    static const char* const kSchemes[] = {"http:", "https:", "ftp:"};
    bool remote = false;
    for (const char* scheme : kSchemes) remote = remote || strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0;
    if (!remote) return false;
    const DownloadModule* module = Module();
    // The host is split off by the library that will connect to it, so that
    // both read the same host out of an odd URL.
    std::string scheme, hostText, portText;
    if (!module || !module->splitUrl(url, scheme, hostText, portText)) return false;
    if (scheme != "http" && scheme != "https" && scheme != "ftp") return false;
    if (hostText.size() > 2 && hostText.front() == '[' && hostText.back() == ']')
        hostText = hostText.substr(1, hostText.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostText.c_str(), portText.c_str(), &hints, &found) != 0) return false;
    // Public only when every address is: a name that also points inside does
    // not make a world from outside local.
    bool any = false, allPublic = true;
    for (addrinfo* a = found; a; a = a->ai_next) {
        std::string ip;
        int p = 0;
        if (!AddressText(a->ai_addr, ip, p)) continue;
        any = true;
        allPublic = allPublic && Classify(ip, p);
    }
    freeaddrinfo(found);
    return any && allPublic;
}

void InitDownloads() {
    std::call_once(g_initOnce, [] {
        auto entry = reinterpret_cast<DownloadModuleEntry>(
            platform::LoadModuleEntry(kDownloadModuleName, kDownloadModuleEntry, &g_moduleError));
        g_module = entry ? entry() : nullptr;
        if (g_module) g_module->init();
    });
}

DownloadResult Downloader::Download(const std::string& url, const std::string& target,
                                    const DownloadOptions& options, DownloadObserver* observer) {
    if (const DownloadModule* module = Module())
        return module->download(url, target, options, observer, &IsPublicConnection);
    DownloadResult result;
    result.code = kDownloadFailure;
    result.errorText = g_moduleError + " Nothing is downloaded.";
    return result;
}

namespace {
Downloader g_defaultDownloader;
std::atomic<Downloader*> g_downloader{&g_defaultDownloader};
}  // namespace

Downloader& TheDownloader() { return *g_downloader.load(); }
void SetDownloader(Downloader* downloader) {
    g_downloader.store(downloader ? downloader : &g_defaultDownloader);
}

const char* DownloadErrorName(int32_t code) {
    static const char* const kNames[] = {
        nullptr,              nullptr,           "Invalid url",
        "No Session",         "Cannot connect",  "Resource not found",
        "Object not found",   "Data not available", "Download failure",
        "Authentication required", "No valid media", "Connection timeout",
        "Invalid request",    "Unknown protocol", "Security Problem",
        "Cannot load data",   "Cannot instantiate object",
    };
    uint32_t u = uint32_t(code);
    if ((u & 0xFFFFFF00u) != 0x800C0000u) return nullptr;
    uint32_t i = u & 0xFF;
    if (i >= sizeof kNames / sizeof kNames[0]) return nullptr;
    return kNames[i];
}
