// Downloading a URL into a local file on the calling (worker) thread. Only this
// layer knows the transfer library, which lives in a module of its own
// (tovel_download, on libcurl) loaded when the first download starts. The file is written under a temporary name
// and renamed when complete, so a reader never sees a partial file; a failed or
// refused transfer leaves nothing behind.
#pragma once

#include <cstdint>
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

// The loader's name of a result code, null when it has none.
const char* DownloadErrorName(int32_t code);

// What the module tovel_download exports, under the name kDownloadModuleEntry:
// a function that returns its table.
struct DownloadModule {
    void (*init)();  // once, before the first transfer
    DownloadResult (*download)(const std::string& url, const std::string& target, const DownloadOptions& options,
                               DownloadObserver* observer);
};
using DownloadModuleEntry = const DownloadModule* (*)();
constexpr const char* kDownloadModuleName = "tovel_download";
constexpr const char* kDownloadModuleEntry = "TovelDownloadModule";
