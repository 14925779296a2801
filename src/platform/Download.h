// Downloading a URL into a local file on the calling (worker) thread. Only this
// layer knows the transfer library, which lives in a module of its own
// (tovel_download, on libcurl) loaded when the first download starts. The file is written under a temporary name
// and renamed when complete, so a reader never sees a partial file; a failed or
// refused transfer leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Result codes of a download, in the numbering the loader reports.
enum : int32_t {
    kDownloadOk = 0,
    kDownloadInvalidUrl = int32_t(0x800C0002u),
    kDownloadCannotConnect = int32_t(0x800C0004u),
    kDownloadResourceNotFound = int32_t(0x800C0005u),
    kDownloadFailure = int32_t(0x800C0008u),
    kDownloadAuthenticationRequired = int32_t(0x800C0009u),
    kDownloadConnectionTimeout = int32_t(0x800C000Bu),
    kDownloadInvalidRequest = int32_t(0x800C000Cu),
    kDownloadUnknownProtocol = int32_t(0x800C000Du),
    kDownloadSecurityProblem = int32_t(0x800C000Eu),
    kDownloadAborted = int32_t(0x80004004u),
};

// Progress codes handed to the observer.
enum DownloadProgressCode {
    kProgressConnecting = 2,
    kProgressDownloading = 5,
    kProgressEnded = 6,
    kProgressRequesting = 11,
};

struct DownloadOptions {
    bool newestVersion = false;          // bypass caches on the way
    int maxRedirects = 10;               // redirects only to http, https and ftp
    long connectTimeoutSeconds = 30;
    long lowSpeedSeconds = 60;           // abort when under 1 byte/s for this long
    int64_t maxBytes = int64_t(256) << 20;  // larger content fails
    // Asked for by a world from a public address: every connection, after
    // each name lookup and each redirect, must go to a public address too.
    bool publicOnly = false;
};

class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    // Called on the downloading thread; false aborts the transfer.
    virtual bool OnProgress(int code, int64_t progress, int64_t progressMax,
                            const std::string& text) = 0;
    // The MIME type that the server announced.
    virtual void OnContentType(const std::string& mimeType) = 0;
};

struct DownloadResult {
    int32_t code = kDownloadOk;  // one of the codes above
    std::string errorText;       // the transfer's own description of a failure
    int64_t lastModified = 0;    // seconds, 0 when unknown
    long httpStatus = 0;
};

class Downloader {
public:
    virtual ~Downloader() = default;
    // Fetches url into target (replacing it only on success).
    virtual DownloadResult Download(const std::string& url, const std::string& target,
                                    const DownloadOptions& options, DownloadObserver* observer);
};

// Once, on the main thread, before the first download.
void InitDownloads();

// The downloader in use; tests may install their own.
Downloader& TheDownloader();
void SetDownloader(Downloader* downloader);

// Whether an IP address (numeric text, v4 or v6) is public: not loopback,
// link-local, private, unique-local, unspecified or multicast. A test may
// install its own rule (by address and port; null restores the real one).
bool IsPublicAddress(const std::string& ip, int port);
using AddressClassifier = std::function<bool(const std::string& ip, int port)>;
void SetAddressClassifier(AddressClassifier classifier);

// Whether a world fetched from url came from a public address: an http, https
// or ftp URL whose host has only public addresses (looked up on the calling
// worker thread). Files and names that cannot be found are not public.
bool IsPublicSource(const std::string& url);

// The loader's name of a result code, null when it has none.
const char* DownloadErrorName(int32_t code);

// What the module tovel_download exports, under the name kDownloadModuleEntry:
// a function that returns its table.
struct sockaddr;
// Whether a transfer asked to be public only may connect to address; ip then
// holds the address as text, for the message of a refusal.
using PublicAddressCheck = bool (*)(const sockaddr* address, std::string* ip);
// The check itself, by IsPublicAddress or the rule a test installed; ip may
// be null. Safe from any thread.
bool IsPublicConnection(const sockaddr* address, std::string* ip);
struct DownloadModule {
    void (*init)();  // once, before the first transfer
    // options.publicOnly: every socket of the transfer is opened only after
    // isPublic allows its address.
    DownloadResult (*download)(const std::string& url, const std::string& target, const DownloadOptions& options,
                               DownloadObserver* observer, PublicAddressCheck isPublic);
    // The scheme, host and port (the scheme's default when the URL names
    // none) of an absolute URL, as the transfers read it; false when it is no
    // URL the library can read.
    bool (*splitUrl)(const std::string& url, std::string& scheme, std::string& host, std::string& port);
};
using DownloadModuleEntry = const DownloadModule* (*)();
constexpr const char* kDownloadModuleName = "tovel_download";
constexpr const char* kDownloadModuleEntry = "TovelDownloadModule";
