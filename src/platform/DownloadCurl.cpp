// Downloads on libcurl. Built into the module tovel_download, which the engine
// loads when the first download starts (Download.cpp).
#include "platform/Download.h"
#include "platform/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <vector>

namespace {

// A numeric address and port.
struct Endpoint {
    std::string ip;
    int port = 0;
};

struct Transfer {
    PublicAddressCheck publicOnly = nullptr;  // set when only public addresses may be reached
    std::string refusedAddress;               // a connection refused by publicOnly
    // The proxies the environment names: with publicOnly, a connection to one of
    // them is allowed, and each request's own host is checked instead.
    std::vector<Endpoint> proxies;
    FILE* file = nullptr;
    int64_t written = 0;
    int64_t maxBytes = 0;
    bool tooLarge = false;
    bool aborted = false;
    DownloadObserver* observer = nullptr;
    std::string url;
    bool typeSent = false;
    CURL* curl = nullptr;
};

size_t WriteData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (t->maxBytes > 0 && t->written + int64_t(bytes) > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (!t->typeSent && t->observer) {
        char* type = nullptr;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            t->typeSent = true;
            // Only the type itself: parameters after ';' are not part of it.
            std::string mime(type);
            size_t semi = mime.find(';');
            if (semi != std::string::npos) mime.erase(semi);
            while (!mime.empty() && mime.back() == ' ') mime.pop_back();
            t->observer->OnContentType(mime);
        }
    }
    size_t done = std::fwrite(data, 1, bytes, t->file);
    t->written += int64_t(done);
    return done;
}

int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->observer) return 0;
    if (!t->observer->OnProgress(kProgressDownloading, int64_t(now), int64_t(total), t->url)) {
        t->aborted = true;
        return 1;
    }
    return 0;
}

using platform::AddressText;

bool IsProxy(const Transfer& t, const std::string& ip, int port) {
    for (const Endpoint& p : t.proxies)
        if (p.port == port && p.ip == ip) return true;
    return false;
}

// Every socket of a transfer is opened here, after the name lookup and again
// after each redirect, with the address it will connect to.
curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    if (t->publicOnly) {
        std::string shown, ip;
        int port = 0;
        if (!t->publicOnly(&address->addr, &shown) &&
            !(AddressText(&address->addr, ip, port) && IsProxy(*t, ip, port))) {
            t->refusedAddress = shown.empty() ? "an address of another kind" : shown;
            return CURL_SOCKET_BAD;
        }
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The scheme, host (without brackets) and port of a URL; false when it cannot
// be taken apart. Without a port in the URL, port is the scheme's default with
// schemePort, else empty. A URL without a scheme is taken as http, as proxies
// are named.
bool UrlParts(const std::string& url, bool schemePort, std::string& scheme, std::string& host, std::string& port) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> parts(curl_url(), curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK)
        return false;
    auto get = [&parts](CURLUPart part, unsigned flags, std::string& out) {
        char* text = nullptr;
        if (curl_url_get(parts.get(), part, &text, flags) == CURLUE_OK && text) out = text;
        curl_free(text);
    };
    get(CURLUPART_SCHEME, 0, scheme);
    get(CURLUPART_HOST, 0, host);
    get(CURLUPART_PORT, schemePort ? CURLU_DEFAULT_PORT : 0, port);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return !host.empty();
}

// Whether the host of a URL has addresses and all of them are public by
// isPublic. refused names the first that is not, or the host when it has none.
bool HostIsPublic(const std::string& url, PublicAddressCheck isPublic, std::string& refused) {
    std::string scheme, host, port;
    if (!UrlParts(url, true, scheme, host, port)) {
        refused = url;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) {
        refused = host;
        return false;
    }
    bool any = false, allPublic = true;
    for (addrinfo* a = list; a && allPublic; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        any = true;
        allPublic = isPublic(a->ai_addr, &refused);
    }
    freeaddrinfo(list);
    if (!any) refused = host;
    return any && allPublic;
}

// The proxies curl takes from the environment, by address and port (a proxy
// without a port listens on 1080, or 443 for https). Any of them may carry a
// transfer, whichever scheme a redirect leads to.
std::vector<Endpoint> EnvironmentProxies() {
    std::vector<Endpoint> proxies;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy",
                             "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string scheme, host, port;
        if (!UrlParts(value, false, scheme, host, port)) continue;
        if (port.empty()) port = scheme == "https" ? "443" : "1080";
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) continue;
        for (addrinfo* a = list; a; a = a->ai_next) {
            Endpoint e;
            if (AddressText(a->ai_addr, e.ip, e.port)) proxies.push_back(e);
        }
        freeaddrinfo(list);
    }
    return proxies;
}

// Called before each request of a transfer through a proxy is sent, the first
// and each after a redirect: the proxy, not this process, connects to the host,
// so the host's own addresses are checked here.
int BeforeRequest(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    char* url = nullptr;
    if (curl_easy_getinfo(t->curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) {
        t->refusedAddress = "an unknown address";
        return CURL_PREREQFUNC_ABORT;
    }
    return HostIsPublic(url, t->publicOnly, t->refusedAddress) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

int32_t CodeFromHttpStatus(long status) {
    switch (status) {
    case 401:
    case 407: return kDownloadAuthenticationRequired;
    case 403:
    case 404:
    case 410: return kDownloadResourceNotFound;
    case 400:
    case 405:
    case 414: return kDownloadInvalidRequest;
    case 408:
    case 504: return kDownloadConnectionTimeout;
    default: return kDownloadFailure;
    }
}

int32_t CodeFromCurl(CURLcode rc) {
    switch (rc) {
    case CURLE_OK: return kDownloadOk;
    case CURLE_URL_MALFORMAT: return kDownloadInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL: return kDownloadUnknownProtocol;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_REMOTE_FILE_NOT_FOUND: return kDownloadResourceNotFound;
    case CURLE_COULDNT_CONNECT: return kDownloadCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kDownloadConnectionTimeout;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED: return kDownloadAuthenticationRequired;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return kDownloadSecurityProblem;
    case CURLE_ABORTED_BY_CALLBACK: return kDownloadAborted;
    default: return kDownloadFailure;
    }
}

void CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }

DownloadResult CurlDownload(const std::string& url, const std::string& target, const DownloadOptions& options,
                            DownloadObserver* observer, PublicAddressCheck isPublic) {
    DownloadResult result;
    std::string temp = target + ".partXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        result.code = kDownloadFailure;
        result.errorText = "cannot create a file for the download";
        return result;
    }
    Transfer t;
    t.file = fdopen(fd, "wb");
    if (!t.file) {
        close(fd);
        unlink(temp.c_str());
        result.code = kDownloadFailure;
        result.errorText = "cannot create a file for the download";
        return result;
    }
    t.maxBytes = options.maxBytes;
    t.publicOnly = options.publicOnly ? isPublic : nullptr;
    t.observer = observer;
    t.url = url;
    if (t.publicOnly) t.proxies = EnvironmentProxies();
    // Through a proxy the first host is checked before anything is sent, even
    // the proxy's request to open a tunnel to it.
    if (!t.proxies.empty() && !HostIsPublic(url, t.publicOnly, t.refusedAddress)) {
        std::fclose(t.file);
        unlink(temp.c_str());
        result.code = kDownloadSecurityProblem;
        result.errorText = "a world from a public address may not fetch from the local or private address " +
                           t.refusedAddress;
        return result;
    }

    CURL* curl = curl_easy_init();
    t.curl = curl;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    if (options.maxBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "tovel");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &t);
    if (!t.proxies.empty()) {
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &BeforeRequest);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, &t);
    }
    struct curl_slist* headers = nullptr;
    if (options.newestVersion) {
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    curl_off_t fileTime = -1;
    if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &fileTime) == CURLE_OK && fileTime > 0)
        result.lastModified = int64_t(fileTime);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    bool closed = std::fclose(t.file) == 0;
    if (rc != CURLE_OK && !t.refusedAddress.empty()) {
        result.code = kDownloadSecurityProblem;
        result.errorText = "a world from a public address may not fetch from the local or private address " +
                           t.refusedAddress;
    } else if (t.aborted) {
        result.code = kDownloadAborted;
        result.errorText = "aborted";
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.code = kDownloadFailure;
        result.errorText = "the content is larger than the download limit";
    } else if (rc != CURLE_OK) {
        result.code = CodeFromCurl(rc);
        result.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
    } else if (result.httpStatus >= 400) {
        result.code = CodeFromHttpStatus(result.httpStatus);
        result.errorText = "HTTP status " + std::to_string(result.httpStatus);
    } else if (!closed) {
        result.code = kDownloadFailure;
        result.errorText = "cannot write the downloaded file";
    }
    if (result.code != kDownloadOk || std::rename(temp.c_str(), target.c_str()) != 0) {
        if (result.code == kDownloadOk) {
            result.code = kDownloadFailure;
            result.errorText = "cannot write the downloaded file";
        }
        unlink(temp.c_str());
        return result;
    }
    if (observer) observer->OnProgress(kProgressEnded, t.written, t.written, url);
    return result;
}

bool CurlSplitUrl(const std::string& url, std::string& scheme, std::string& host, std::string& port) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> parts(curl_url(), curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* schemePart = nullptr;
    char* hostPart = nullptr;
    char* portPart = nullptr;
    if (curl_url_get(parts.get(), CURLUPART_SCHEME, &schemePart, 0) == CURLUE_OK) scheme = schemePart;
    if (curl_url_get(parts.get(), CURLUPART_HOST, &hostPart, 0) == CURLUE_OK) host = hostPart;
    if (curl_url_get(parts.get(), CURLUPART_PORT, &portPart, CURLU_DEFAULT_PORT) == CURLUE_OK) port = portPart;
    curl_free(schemePart);
    curl_free(hostPart);
    curl_free(portPart);
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const DownloadModule* TovelDownloadModule() {
    static const DownloadModule module{CurlInit, CurlDownload, CurlSplitUrl};
    return &module;
}
