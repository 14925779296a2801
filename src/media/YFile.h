// One request to obtain a file: a world, inline, texture, sound, script or
// EXTERNPROTO library named by a URL or a local path. It resolves the name, finds a
// local copy (the file itself or a copy in the URL cache) and otherwise downloads
// the URL on a worker thread. A finished download reaches the user-interface
// thread only as message 0x464 posted to the requesting window, carrying one
// reference on the request.
//
// Threads: everything runs on the user-interface thread except the download
// worker, which writes the download's results before it sets `state` to 2 and
// never calls a Reporter: its warnings and progress texts wait in the request
// until the user-interface thread delivers them (FlushReports).
#pragma once

#include "base/RtRoot.h"
#include "platform/MessageQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Reporter;
struct CacheFileInfo;

// Loader-wide settings and counters.
struct YLoaderGlobals {
    std::atomic<int32_t> runningDownloads{0};
    // Download statistics: workers started, and downloads that ended well or
    // failed. Workers count them; YFile::ResetCounters zeroes them.
    std::atomic<int32_t> downloadsStarted{0};
    std::atomic<int32_t> downloadsSucceeded{0};
    std::atomic<int32_t> downloadsFailed{0};
    bool threadedDownloads = true;
    int32_t maxThreads = 5;
    int32_t busyCount = 0;
    int32_t stopCount = 0;
    std::atomic<WindowHandle> mainViewWindow{0};
    std::string cacheDirectory;  // where remote URLs get their flat local names
    std::string browserCommand;  // WWW/Browser
    bool useFilesFromCache = true;
    bool windowsCache = true;
    bool keepConnection = false;
    std::string email;
    int64_t maxDownloadBytes = int64_t(256) << 20;  // WWW/MaxDownloadKB
    int64_t maxUnpackedBytes = int64_t(1) << 30;    // larger unpacked content is refused
    // What one world may fetch from the net by itself (YFetchBudget).
    int32_t maxWorldFiles = 2000;
    int64_t maxWorldBytes = int64_t(512) << 20;
};
YLoaderGlobals& TheLoader();

class Settings;
// Applies the WWW and Cache sections to the loader and the URL cache.
void ApplyLoaderSettings(const Settings& settings);

// The flat name of a URL in the loader's cache folder. The readable form keeps the
// URL's characters with * / : ; < > ? \ | turned into '_'; when characters were
// replaced or the name was cut, a hash of the whole URL is put in front, so that
// different URLs never share a name.
std::string MakeCacheFileName(const std::string& url);

// What one world has fetched from the net by itself: the files that its nodes
// ask for (inlines, EXTERNPROTO files, textures, sounds, scripts and
// createVrmlFromURL), also those of the worlds of its inlines to any depth,
// and their bytes. Worlds whose files name new files without end are so
// stopped at maxWorldFiles and maxWorldBytes, as a web browser bounds the
// parts of one page. Shared by the requests made with the world's request as
// parent.
struct YFetchBudget {
    std::atomic<int32_t> files{0};
    std::atomic<int64_t> bytes{0};
    bool said = false;  // the refusal was reported (user-interface thread)
};

class YFile : public RtRoot {
    RT_DECLARE_TYPE()

public:
    static constexpr uint32_t kCompletionMessage = 0x464;
    static constexpr int kPending = -100000;
    static constexpr int kEmptyName = -99992;

    enum Flags : uint32_t {
        kReportErrors = 0x01,
        kReload = 0x02,
        kNoCacheLookup = 0x04,
        kNoCacheStore = 0x08,
        kHandOff = 0x10,     // hand content the browser cannot show to outside programs
        kUserStarted = 0x20, // a person started this load (menu, dialog, drop)
        // A person's click on a world's link (an Anchor) asked for this load:
        // unlike a script's, it may hand content on to other programs, but it
        // stays under the world's rules for local files and addresses.
        kClicked = 0x40,
    };

    YFile();
    ~YFile() override;

    virtual bool IsNetProtocol(const std::string& scheme) const;
    virtual bool AcceptsMimeType(const std::string& mimeType);
    virtual void kill();

    int32_t AddRef();
    int32_t Release();
    // Gives back a reference without ever deleting the request.
    int32_t ReleaseNoDelete();
    int32_t RefCount() const { return refCount_.load(); }
    // Null sets the process-wide reporter.
    void SetReporter(Reporter* r);

    // Name.
    void SetBaseUrl(const std::string& worldUrl, int unused = 0);
    void SetUrl(const std::string& name, int unused = 0, bool askWebBrowser = false);
    void SetRemoteUrl(const std::string& url);
    void SetLocalFileName(const std::string& path, int kind);
    void SetFileToRead(const std::string& path);
    std::string GetUrl() const { return url.empty() ? localFile : url; }
    std::string GetBaseUrl() const { return urlDirectory.empty() ? localDirectory : urlDirectory; }
    // GetUrl with "#" and the fragment when there is one.
    std::string GetFullUrl() const;

    // Loading.
    int Load();
    int CompleteLoad(int status);
    int DeleteLocalFile();
    static int DeleteLoadedFile(int kind, const std::string& path);
    // Loads another URL in place of the current one; -1 with a warning when it is the
    // current URL.
    int Redirect(const std::string& newUrl);
    // Reads a URL record file into the request (see ReadUrlRecordFile).
    int ReadUrlRecord(const std::string& path);
    // True when this request is threaded and fewer than maxThreads downloads run.
    bool CanStartDownload() const;
    // Finishes a request for `url` with a file obtained from outside: its type from
    // the content type or the first bytes, the file kept in the URL cache unless the
    // request forbids it, and the completion message posted as a download would.
    // True when this request's url matched.
    bool CompleteWithLocalFile(const std::string& url, const std::string& contentType,
                               int64_t lastModified, const std::string& file);
    // The same for every listed request of `window`; the number completed.
    static int CompleteAllWithLocalFile(WindowHandle window, const std::string& url,
                                        const std::string& contentType, int64_t lastModified,
                                        const std::string& file);

    // Receiving the completion message (user-interface thread): state back to 0 and
    // the worker's texts delivered. The receiver releases the message's reference after.
    void ReceiveCompletion();
    // Delivers the texts that the worker left (user-interface thread).
    void FlushReports();
    // Releases the reference that a completion message carries.
    static void ReleaseMessageReference(void* file);

    // The request list.
    void AddToList();
    void RemoveFromList();
    bool IsListed() const;
    // The listed request whose url is exactly `url`, with one reference added;
    // null if none. With `asking`, only a request whose result the origin rule
    // lets `asking` have (see MayShareResultOf).
    static YFile* FindListed(const std::string& url, const YFile* asking = nullptr);
    static void KillAllForWindow(WindowHandle window);
    static void KillAll();
    static void StopAll();
    static bool IsBusy(bool report);
    static void ResetCounters();
    static int CountRequests();
    // Waits until every download worker has ended (tests, shutdown); false on time-out.
    static bool WaitForWorkers(int timeoutMs);

    // Worker side of a download.
    int OnProgress(int64_t progress, int64_t progressMax, int statusCode, const std::string& text);
    void OnStopBinding(int32_t result, const char* errorText);

    // The budget of the world this request fetches for: set when a node
    // request is made with the world's request as parent (user-interface
    // thread). Null for a world's own request, which is not charged.
    std::shared_ptr<YFetchBudget> budget;
    // The budget that requests made with this one as parent are charged to:
    // this request's own, or for a world's request one made on first use.
    std::shared_ptr<YFetchBudget> WorldBudget();

    // Members.
    std::atomic<Reporter*> reporter;
    std::string url;
    std::string scheme;
    bool isLocal = true;
    std::string urlDirectory;
    std::string fragment;
    std::string fileToRead;
    std::string extension;
    std::string localFile;
    std::string localDirectory;
    std::string cachedPath;
    int32_t fileType = -1;
    int32_t fileKind = 0;
    uint32_t flags = kReportErrors;
    bool compressed = false;
    int64_t size = 0;
    std::string title;
    std::string referrerUrl;
    std::string nodeTypeName;
    std::string contentType;
    int64_t lastModified = 0;
    int64_t expires = 0;
    int64_t minTime = 0;
    int64_t cacheTime = 0;
    int64_t lastUse = 0;
    std::atomic<WindowHandle> requesterWindow{0};
    bool threaded = false;
    bool threadStarted = false;
    std::atomic<int32_t> state{0};
    int32_t status = 0;
    std::atomic<bool> killed{false};

    // True when the name came from a remote world: local files are then refused.
    bool FromRemoteWorld() const;
    // True when the name came from a world on a public address, and not from
    // the user: the download may then reach public addresses only. Looks the
    // world's host up: for the download thread.
    bool FromPublicWorld() const;
    // The origin (UrlOrigin) of the world from the net that asked for this
    // load: its referrer, else the base its name resolved against; empty for
    // the user's own loads and for local worlds.
    std::string RequesterOrigin() const;
    // True when a copy of this URL that the loader already holds (the URL
    // cache, another request's download) may be given to this request only
    // once the origin rule allowed fetching it: a world from the net naming
    // another origin than its own. The check looks names up, so it runs on
    // the download thread.
    bool CachedCopyNeedsOriginCheck() const;
    // True when this request may take the result of `other`, a request of the
    // same URL: it needs no check, or `other` was made under the same rule.
    bool MayShareResultOf(const YFile& other) const;

private:
    struct QueuedReport {
        int kind;
        std::string text;
    };
    void QueueReport(int kind, std::string text);
    int FinishLoad(int status, bool handOff, bool completing, bool& again);
    bool RefusesLocalFile() const;
    // Counts one more file of the world's budget; false, said once for the
    // world, when the world has fetched as much as it may.
    bool ChargeBudget();
    // The URL cache's copy for this request, taken as the loader's own copy;
    // false when there is none as new as minTime.
    bool TakeCachedCopy(CacheFileInfo& info);
    // Why handing this request's content to another program is refused; null
    // when it may be handed on.
    const char* HandOffRefusal(bool completing) const;
    // True when a world, not a person, asked for this load from the net.
    bool FromRemoteWorldOnly() const { return !(flags & kUserStarted) && FromRemoteWorld(); }
    void StartWorker();
    // Posts the completion message (one reference) when anybody besides the
    // caller's own references holds the request; else returns to state 0.
    void PostCompletion(int32_t ownReferences);
    bool CompleteWith(const std::string& url, const std::string& contentType, int64_t lastModified,
                      const std::string& file, int32_t ownReferences);
    static void DownloadThread(YFile* file);

    std::atomic<int32_t> refCount_{0};
    YFile* next_ = nullptr;
    YFile* prev_ = nullptr;
    bool listed_ = false;
    bool remoteBase_ = false;
    std::string remoteBaseUrl_;  // the base SetBaseUrl took, when remote
    // The download thread looks in the URL cache first, once the origin rule
    // allowed the URL (CachedCopyNeedsOriginCheck).
    bool cacheAfterCheck_ = false;

    std::shared_ptr<YFetchBudget> worldBudget_;  // a world request's, for WorldBudget
    std::mutex reportMutex_;
    std::vector<QueuedReport> queuedReports_;
    std::string progressText_;
};

// The name of a socket or internet error code ("EINTR", "INTERNET_TIMEOUT", ...);
// null when the code has none.
const char* SocketErrorName(int32_t code);
// The system's text of an error code: a download result's name, a socket or
// internet error's name, or the text of an errno value.
std::string SystemErrorText(int32_t code);

// Holds one reference on a request for its lifetime.
class YFileRef {
public:
    YFileRef() = default;
    explicit YFileRef(YFile* f) : f_(f) {
        if (f_) f_->AddRef();
    }
    ~YFileRef() { reset(); }
    YFileRef(const YFileRef& o) : YFileRef(o.f_) {}
    YFileRef& operator=(const YFileRef& o) {
        YFileRef copy(o);
        std::swap(f_, copy.f_);
        return *this;
    }
    void reset() {
        if (f_) f_->Release();
        f_ = nullptr;
    }
    YFile* get() const { return f_; }
    YFile* operator->() const { return f_; }
    explicit operator bool() const { return f_ != nullptr; }

private:
    YFile* f_ = nullptr;
};
