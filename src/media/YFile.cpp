/*
 * Loads one URL or local file per YFile request and decides what becomes of it. Load resolves
 * file: and urn: names, serves copies from the URL cache, hands pages and unknown schemes to
 * another program, or starts a detached download thread that fetches into the cache path, stores
 * the result in the URL cache and posts a completion message to the requesting window.
 * CompleteLoad then runs FinishLoad on that window's thread to unpack gzip content, settle the
 * file type and deal with missing files. Requests are reference counted, with the worker and each
 * posted message holding one, and they live on a global list under ListLock that the lookup and
 * kill functions walk. While state is nonzero the worker owns the request; its reports are queued
 * and sent later by FlushReports, and worlds from the net are held to per-world budgets and kept
 * from local files.
 */
#include "media/YFile.h"

#include "media/FileTypes.h"
#include "media/Gunzip.h"
#include "media/LoaderReport.h"
#include "media/WebBrowser.h"
#include "media/YUrlCache.h"
#include "platform/Clock.h"
#include "platform/Download.h"
#include "platform/Questions.h"
#include "platform/Settings.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

RT_DEFINE_TYPE(YFile, RtRoot);

namespace {

// Kinds of queued reports; FlushReports sends the first as a warning and any other as a status
// line.
enum { kQueuedWarning = 0, kQueuedStatus = 1 };

// The request list and its lock.
std::mutex& ListLock() {
    // A function-local static, constructed on first use from whichever thread comes first.
    static std::mutex lock;
    return lock;
}
// Head of the doubly linked request list; read and changed only under ListLock.
YFile* g_listHead = nullptr;

// Download workers still running their thread function.
std::mutex g_workerMutex;
std::condition_variable g_workerDone;
// Raised in StartWorker before the thread starts and lowered as the thread's last step, so
// WaitForWorkers cannot miss a worker.
int g_liveWorkers = 0;

// 64-bit FNV-1a over the bytes of the string; MakeCacheFileName uses it to tell apart URLs whose
// cleaned names collide.
uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool CanOpenForReading(const std::string& path) {
    struct stat st;
    // Directories are refused by stat before FileExists is asked.
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return FileExists(path);
}

std::string DirectoryOf(const std::string& path) {
    size_t sep = path.find_last_of("/\\");
    // Keeps the trailing separator: "a/b/c.wrl" gives "a/b/", and a name without separator gives
    // an empty string.
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// The type the first 40 bytes of the file show; type is left alone when the
// file cannot be read or is shorter.
void SniffFileHead(const std::string& path, int32_t& type) {
    unsigned char head[40];
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Only a full 40-byte read is sniffed, so a short file keeps its earlier type.
    if (n == sizeof head) type = SniffFileType(head, n);
}

}  // namespace

YLoaderGlobals& TheLoader() {
    // Allocated on first use and never deleted; the cache directory starts at the platform default
    // until ApplyLoaderSettings runs.
    static YLoaderGlobals* globals = [] {
        auto* g = new YLoaderGlobals;
        g->cacheDirectory = DefaultCacheDirectory();
        return g;
    }();
    return *globals;
}

void ApplyLoaderSettings(const Settings& s) {
    YLoaderGlobals& g = TheLoader();
    g.keepConnection = s.GetInt("WWW", "KeepConnection", 0) != 0;
    // The cache directory comes from WWW/CacheDirectory, then the default when empty, and
    // Cache/directory overrides both when set.
    std::string dir = s.GetString("WWW", "CacheDirectory", "");
    if (dir.empty()) dir = DefaultCacheDirectory();
    std::string override = s.GetString("Cache", "directory", "");
    if (!override.empty()) dir = override;
    g.cacheDirectory = dir;
    g.windowsCache = s.GetInt("WWW", "WindowsCache", 1) != 0;
    int32_t threads = s.GetInt("WWW", "MaxThreads", 5);
    // A zero or negative thread count becomes 1, so CanStartDownload can still allow one download.
    g.maxThreads = threads > 0 ? threads : 1;
    g.useFilesFromCache = s.GetInt("WWW", "UseFilesFromCache", 1) != 0;
    g.email = s.GetString("WWW", "Email", "");
    g.browserCommand = s.GetString("WWW", "Browser", "");
    int32_t maxKb = s.GetInt("WWW", "MaxDownloadKB", int32_t(g.maxDownloadBytes / 1024));
    // Only a positive size replaces the current download limit; the default passed in is the
    // current limit in KB.
    if (maxKb > 0) g.maxDownloadBytes = int64_t(maxKb) * 1024;

    YUrlCache& cache = TheUrlCache();
    int32_t mode = s.GetInt("Cache", "verifyMode", 1);
    // Modes outside 0 to 3 leave the cache's current mode in place.
    if (mode >= 0 && mode <= 3) cache.expiryMode = mode;
    // Cache reading and writing default to the UseFilesFromCache setting when the Cache section
    // does not name them.
    cache.readCache = s.GetInt("Cache", "readCache", g.useFilesFromCache) != 0;
    cache.writeCache = s.GetInt("Cache", "writeCache", g.useFilesFromCache) != 0;
    cache.SetCacheDirectory(dir);
    int32_t minFreeKb = s.GetInt("Cache", "minDiskSpaceFreeKB", int32_t(cache.minFree / 1024));
    // Negative free-space and used-space values are ignored; others are given in KB and stored in
    // bytes.
    if (minFreeKb >= 0) cache.minFree = int64_t(minFreeKb) * 1024;
    int32_t maxUsedKb = s.GetInt("Cache", "maxDiskSpaceUsedKB", int32_t(cache.maxUsed / 1024));
    if (maxUsedKb >= 0) cache.maxUsed = int64_t(maxUsedKb) * 1024;
    cache.SetReadonlyDirectories(s.GetString("Cache", "readonlyDirectorys", "cdrom:\\cache"));
    int32_t days = s.GetInt("Cache", "verifyDays", cache.expiryDays);
    // A negative number of days keeps the cache's current value.
    if (days >= 0) cache.expiryDays = days;
}

std::string MakeCacheFileName(const std::string& urlIn) {
    std::string s = urlIn;
    if (StartsWith(s, "http://")) s.erase(0, 7);
    size_t hash = s.rfind('#');
    if (hash != std::string::npos) s.erase(hash);
    bool changed = false;
    for (char& c : s) {
        // Characters that cannot appear in a file name are replaced, which can make different URLs
        // clean to the same name; the hash prefix keeps them apart.
        if (std::strchr("*/:;<>?\\|", c)) {
            c = '_';
            changed = true;
        }
    }
    // A name of dots alone would name the folder itself or its parent.
    if (s.find_first_not_of('.') == std::string::npos) {
        for (char& c : s) c = '_';
        changed = true;
    }
    const size_t kMax = 250;
    // The hash covers the whole URL except the fragment, which names no other file.
    std::string whole = urlIn.substr(0, urlIn.rfind('#'));
    // Room for 16 hex digits, the underscore and the terminating null.
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%016llx_",
                  static_cast<unsigned long long>(Fnv1a(whole)));
    if (s.size() > kMax) changed = true;
    if (!changed) return s;
    size_t room = kMax - std::strlen(prefix);
    // Over-long names keep their tail, so the extension that FileTypeFromPath reads survives; the
    // prefix's 17 characters leave 233 for it.
    if (s.size() > room) s = s.substr(s.size() - room);
    return prefix + s;
}

// The reporter in force when the request is created is the one its reports go to.
YFile::YFile() : reporter(CurrentReporter()) {}

YFile::~YFile() {
    // Taken off the list first, so a thread walking the list never reaches a deleted request.
    if (listed_) RemoveFromList();
    killed = true;
    reporter = nullptr;
    requesterWindow = 0;
}

bool YFile::IsNetProtocol(const std::string& s) const {
    return s == "http" || s == "https" || s == "ftp";
}

bool YFile::AcceptsMimeType(const std::string& mimeType) {
    int32_t code = mimeType == "*/*" ? fileType : MimeTypeToFileType(mimeType);
    if ((code == 0 || code == 28 || code > 29) && fileType != 0) code = fileType;
    return code >= 1 && code <= 29;
}

void YFile::kill() {
    // Marks the request abandoned and cuts its reporter and window, so nothing more is shown or
    // posted for it; the request stays on the list.
    killed = true;
    reporter = nullptr;
    requesterWindow = 0;
}

int32_t YFile::AddRef() { return ++refCount_; }

int32_t YFile::Release() {
    // The request deletes itself when the last reference goes, so no member may be touched after a
    // call that can drop to zero.
    int32_t left = --refCount_;
    if (left == 0) {
        delete this;
        return 0;
    }
    // Only the download worker still holds the request: nobody wants the result.
    if (left == 1 && state.load() != 0 && !killed.load()) kill();
    return left;
}

// Never deletes, even at zero; the caller must know another path frees the request.
int32_t YFile::ReleaseNoDelete() { return --refCount_; }

void YFile::SetReporter(Reporter* r) { reporter = r ? r : CurrentReporter(); }

std::string YFile::GetFullUrl() const {
    std::string u = GetUrl();
    if (!fragment.empty()) u += "#" + fragment;
    return u;
}

bool YFile::CanStartDownload() const {
    const YLoaderGlobals& g = TheLoader();
    // True only for threaded requests while fewer downloads run than maxThreads allows.
    return threaded && g.runningDownloads.load() < g.maxThreads;
}

int YFile::Redirect(const std::string& newUrl) {
    // A redirect to the same URL is refused because loading it again would redirect again;
    // otherwise the name is set afresh and Load's result is returned.
    if (newUrl == url) {
        SendReport(reporter.load(), ReportKind::Warning,
                   Format("Redirected url %s matches current !", newUrl.c_str()));
        return -1;
    }
    SetUrl(newUrl, 0, false);
    return Load();
}

int YFile::ReadUrlRecord(const std::string& path) {
    std::string copy = path;
    // The record file reader takes its own copy of the path.
    return ReadUrlRecordFile(*this, copy);
}

bool YFile::CompleteWithLocalFile(const std::string& u, const std::string& type,
                                  int64_t modified, const std::string& path) {
    return CompleteWith(u, type, modified, path, 0);
}

bool YFile::CompleteWith(const std::string& u, const std::string& type, int64_t modified,
                         const std::string& path, int32_t ownReferences) {
    // A request whose worker runs, or whose completion is on its way, is the
    // worker's until that message has been received.
    if (u.empty() || url != u || state.load() != 0) return false;
    contentType = type;
    lastModified = modified;
    localFile = fileToRead = path;
    fileKind = 4;
    isLocal = true;
    status = 0;
    // An empty or unknown MIME type falls back to sniffing the file's first bytes.
    fileType = type.empty() ? 0 : MimeTypeToFileType(type);
    if (fileType <= 0) {
        SniffFileHead(path, fileType);
    }
    if (!(flags & kNoCacheStore)) {
        std::string stored;
        // The copy goes into the URL cache unless the URL was marked uncachable; cachedPath
        // records where it went.
        if (TheUrlCache().Store(url, path, modified, stored)) cachedPath = stored;
    }
    lastUse = TheClock().NowSeconds();
    // The caller's own references are passed on so PostCompletion posts only when somebody else
    // still wants the result.
    PostCompletion(ownReferences);
    return true;
}

int YFile::CompleteAllWithLocalFile(WindowHandle window, const std::string& u,
                                    const std::string& type, int64_t modified,
                                    const std::string& path) {
    // Collected under the lock with a reference each, completed outside it.
    std::vector<YFile*> found;
    {
        std::lock_guard<std::mutex> lock(ListLock());
        for (YFile* f = g_listHead; f; f = f->next_) {
            if (f->requesterWindow.load() != window || f->url != u) continue;
            int32_t count = f->refCount_.load();
            // The reference is added by compare-and-swap only while the count is above zero, so a
            // request already being deleted is skipped; a failed exchange reloads count and tries
            // again.
            while (count > 0 && !f->refCount_.compare_exchange_weak(count, count + 1)) {
            }
            if (count > 0) found.push_back(f);
        }
    }
    int completed = 0;
    for (YFile* f : found) {
        // The collecting reference is not one that wants the result.
        if (f->CompleteWith(u, type, modified, path, 1)) ++completed;
        // Drops the collecting reference, which deletes the request when nobody else holds it.
        f->Release();
    }
    return completed;
}

// Callback the message queue runs when a posted completion message is handled or dropped,
// releasing the reference it carried.
void YFile::ReleaseMessageReference(void* file) { static_cast<YFile*>(file)->Release(); }

// True when the base URL is remote or the referrer is a remote URL.
bool YFile::FromRemoteWorld() const { return remoteBase_ || IsRemoteUrl(referrerUrl); }

bool YFile::FromPublicWorld() const {
    // A load a person started is never treated as coming from a public world.
    if (flags & kUserStarted) return false;
    // The world that asked: the referrer, else the base its name resolved
    // against (not the folder of the URL itself, which names the target).
    std::string origin;
    if (IsRemoteUrl(referrerUrl)) origin = referrerUrl;
    else if (remoteBase_) origin = remoteBaseUrl_;
    return !origin.empty() && IsPublicSource(origin);
}

std::string YFile::RequesterOrigin() const {
    // Empty unless FromRemoteWorldOnly holds; then the origin of the referrer, or of the remote
    // base when the referrer is not remote.
    if (!FromRemoteWorldOnly()) return {};
    return UrlOrigin(IsRemoteUrl(referrerUrl) ? referrerUrl : remoteBaseUrl_);
}

bool YFile::CachedCopyNeedsOriginCheck() const {
    if (!FromRemoteWorldOnly()) return false;
    // A world's own origin is one it may fetch from: public when the world is,
    // and unbounded when it is not.
    const std::string own = RequesterOrigin();
    // An empty requester origin means every URL needs the check; otherwise only URLs of another
    // origin do.
    return own.empty() || UrlOrigin(url) != own;
}

bool YFile::MayShareResultOf(const YFile& other) const {
    // Requests that need no origin check may share any result; others only one made for the same
    // non-empty requester origin.
    if (!CachedCopyNeedsOriginCheck()) return true;
    return other.FromRemoteWorldOnly() && other.RequesterOrigin() == RequesterOrigin() &&
           !RequesterOrigin().empty();
}

bool YFile::TakeCachedCopy(CacheFileInfo& info) {
    std::string path;
    // A miss leaves the request unchanged; a hit makes it a local cache copy (kind 3) whose last
    // use is the later of the entry's creation and last write.
    if (!TheUrlCache().Lookup(url, minTime, path, &info)) return false;
    fileKind = 3;
    localFile = fileToRead = path;
    lastModified = cacheTime = info.creation;
    lastUse = std::max(info.creation, info.lastWrite);
    isLocal = true;
    status = 0;
    // Run again on the cache path so a compressed copy is recognised and its inner type set.
    SetFileToRead(path);
    return true;
}

void YFile::SetBaseUrl(const std::string& worldUrl, int) {
    bool remote = false;
    std::string base = BaseUrlOf(worldUrl, &remote);
    // A remote base sets only urlDirectory and a local one only localDirectory, so SetUrl resolves
    // relative names against exactly one of them.
    if (remote) {
        urlDirectory = base;
        localDirectory.clear();
        remoteBase_ = true;
        remoteBaseUrl_ = base;
    } else {
        localDirectory = base;
        urlDirectory.clear();
        remoteBase_ = false;
        remoteBaseUrl_.clear();
    }
}

void YFile::SetUrl(const std::string& nameIn, int unused, bool askWebBrowser) {
    scheme.clear();
    contentType.clear();
    fragment.clear();
    title.clear();
    // Everything learnt about the previous name is reset before the new one is parsed; leading
    // blanks and line breaks are skipped.
    size = -1;
    size_t start = nameIn.find_first_not_of(" \t\r\n");
    std::string name = start == std::string::npos ? std::string() : nameIn.substr(start);

    if (!name.empty() && IsRelativeReference(name)) {
        if (!urlDirectory.empty()) {
            // Relative names resolve against the remote base first, giving a network URL.
            SetRemoteUrl(ResolveRelativeUrl(urlDirectory, name));
            return;
        }
        if (!localDirectory.empty()) {
            std::string joined = ResolveRelativeUrl(localDirectory, name);
            std::string keep = localDirectory;
            // The recursive call must not resolve the joined name again; the old directory is put
            // back only when that call set none.
            localDirectory.clear();  // the joined name is no longer relative
            SetUrl(joined, unused, false);
            if (localDirectory.empty()) localDirectory = keep;
            return;
        }
    }
    if (!name.empty() && name[0] == '/') {
        size_t hostStart = urlDirectory.find("//");
        if (hostStart != std::string::npos) {
            size_t hostEnd = urlDirectory.find('/', hostStart + 2);
            if (hostEnd != std::string::npos) {
                SetUrl(urlDirectory.substr(0, hostEnd) + name, unused, askWebBrowser);
                return;
            }
        }
    }
    if (IsFileUrl(name)) {
        url.clear();
        urlDirectory.clear();
        isLocal = false;
        std::string path = FileUrlToLocalPath(name);
        std::string fromBrowser;
        // When QueryNetscapeUrlFile finds a URL for the path, the request takes that URL and
        // isLocal is set.
        if (askWebBrowser && QueryNetscapeUrlFile(path, fromBrowser) == 1) {
            SetRemoteUrl(fromBrowser);
            isLocal = true;
        }
        SetLocalFileName(path, 1);
        return;
    }
    if (IsRemoteUrl(name)) {
        SetRemoteUrl(name);
        return;
    }
    url.clear();
    urlDirectory.clear();
    isLocal = false;
    std::string fromBrowser;
    if (askWebBrowser && QueryNetscapeUrlFile(name, fromBrowser) == 1) {
        SetRemoteUrl(fromBrowser);
        isLocal = true;
    }
    SetLocalFileName(name, 1);
}

void YFile::SetRemoteUrl(const std::string& in) {
    std::string u = in;
    // A leading "url:" is dropped and the fragment after the last '#' is kept apart from the URL.
    if (StartsWith(u, "url:")) u.erase(0, 4);
    size_t hash = u.rfind('#');
    if (hash != std::string::npos) {
        fragment = u.substr(hash + 1);
        u.erase(hash);
    }
    url = u;
    size_t sep = url.find_last_of("/\\");
    urlDirectory = sep == std::string::npos ? std::string() : url.substr(0, sep + 1);
    // URLs the cache refuses are marked so that nothing is stored for them later.
    if (YUrlCache::IsUncachable(url)) flags |= kNoCacheStore;
    std::string name = MakeCacheFileName(url);
    std::string dir = TheLoader().cacheDirectory;
    if (!dir.empty()) {
        if (dir.back() != '/') dir += '/';
        // The cache directory is created when needed, since the download writes straight to this
        // path.
        YUrlCache::CreateDirectory(dir);
        name = dir + name;
    }
    // SetLocalFileName takes a fragment from any '#' in the path, so the URL's fragment is saved
    // and put back in case the cache path contains one.
    std::string keepFragment = fragment;
    SetLocalFileName(name, 3);
    fragment = keepFragment;
    isLocal = false;
}

void YFile::SetLocalFileName(const std::string& path, int kind) {
    std::string p = path;
    size_t hash = p.rfind('#');
    if (hash != std::string::npos) {
        fragment = p.substr(hash + 1);
        p.erase(hash);
    }
    localFile = p;
    localDirectory = DirectoryOf(localFile);
    fileToRead = localFile;
    fileType = FileTypeFromPath(localFile);
    fileKind = kind;
    // A new local name forgets any copy stored earlier, so DeleteLocalFile removes nothing that
    // belongs to the old name.
    cachedPath.clear();
}

void YFile::SetFileToRead(const std::string& path) {
    fileToRead = path;
    extension.clear();
    const char* dot = FindExtension(path.c_str());
    if (!dot) {
        compressed = false;
        return;
    }
    std::string ext = ToLower(dot + 1);
    // Example: "world.wrl.gz" is read as "world.wrl" with that name's type; when the inner name
    // gives no type the URL's is tried, and with no type or type 10 the compressed name stays as
    // the file to read.
    if (ext == "z" || ext == "gz") {
        compressed = true;
        std::string inner = path.substr(0, size_t(dot - path.c_str()));
        fileType = FileTypeFromPath(inner);
        if (fileType == 0 && !url.empty()) fileType = FileTypeFromPath(url);
        if (fileType != 0 && fileType != 10) fileToRead = inner;
    } else if (ext == "wgz" || ext == "wrz") {
        compressed = true;
    } else {
        compressed = false;
    }
    extension = ext;
}

bool YFile::RefusesLocalFile() const {
    // A world from the network may name only network content: local files it names
    // (file: URLs, drive or absolute paths) are treated as missing. Copies that the
    // loader itself keeps are not affected.
    if (!FromRemoteWorld() || (flags & kUserStarted)) return false;
    // Only kind 1 names are refused: file: URLs and local paths; cache copies and downloads have
    // other kinds.
    return fileKind == 1;
}

const char* YFile::HandOffRefusal(bool completing) const {
    if (flags & kUserStarted) return nullptr;
    // A script's load (or any other a world makes by itself) never starts a
    // program: only a person's click on a link does.
    if (!(flags & kClicked)) return "a world may start other programs only when a person clicks its link";
    // A link of a world from the net is handed on only as web content that the
    // loader fetched under the world's rules, so the program never reaches
    // what the world itself could not: no other scheme, no host inside.
    if (FromRemoteWorld() && !(completing && IsNetProtocol(scheme)))
        return "a world from the net may hand on only web pages it could load itself";
    return nullptr;
}

std::shared_ptr<YFetchBudget> YFile::WorldBudget() {
    // A budget given to the request is shared as it is; otherwise one is created on first use and
    // kept for this request.
    if (budget) return budget;
    if (!worldBudget_) worldBudget_ = std::make_shared<YFetchBudget>();
    return worldBudget_;
}

bool YFile::ChargeBudget() {
    const YLoaderGlobals& g = TheLoader();
    const int32_t files = budget->files.load();
    const int64_t bytes = budget->bytes.load();
    // A file is counted only while both the file and the byte totals are under the world limits;
    // bytes are added after the fetch.
    if (files < g.maxWorldFiles && bytes < g.maxWorldBytes) {
        ++budget->files;
        return true;
    }
    // The said flag makes the warning appear once per budget, however many later requests are
    // refused.
    if (!budget->said) {
        budget->said = true;
        SendReport(reporter.load(), ReportKind::Warning,
                   Format("Not loading '%s' nor more of this world: it has fetched %d files (%lld KB) from the "
                          "net, as many as one world may (%d files, %lld KB)",
                          url.c_str(), int(files), (long long)(bytes >> 10), int(g.maxWorldFiles),
                          (long long)(g.maxWorldBytes >> 10)));
    }
    return false;
}

int YFile::Load() {
    // At most 64 rounds: rewritten names (urn:, file:) and a name typed into the file-not-found
    // question start a new round, and endless rewriting ends with -1.
    for (int round = 0; round < 64; ++round) {
        int workStatus = 0;
        bool handOff = false;
        bool again = false;
        bool toFinish = false;
        if (url.empty()) {
            if (localFile.empty()) {
                SendReport(reporter.load(), ReportKind::Warning, "Empty url given");
                return kEmptyName;
            }
            SetFileToRead(localFile);
            // A URL record is read only for local files the request may open; it can set url,
            // which the later steps then load.
            if ((extension == "url" || extension == "vrl") && !RefusesLocalFile()) {
                int r = ReadUrlRecordFile(*this, localFile);
                if (r < 0) {
                    SendReport(reporter.load(), ReportKind::Warning,
                               Format("Can\xC2\xB4t read url from url file %s", localFile.c_str()));
                    return r;
                }
            }
            // When no URL came out of the record, the local file itself is finished below.
            if (url.empty()) toFinish = true;
        }
        if (!toFinish) {
            SetFileToRead(localFile);
            size_t colon = url.find(':');
            if (colon != std::string::npos) {
                // Schemes are case-insensitive: "FILE:" is a local file,
                // "HTTP:" a download, as their lower-case forms.
                scheme = ToLower(url.substr(0, colon));
                if (scheme == "urn") {
                    if (StartsWith(url, "urn:web3d:media:")) {
                        std::string path;
                        bool local = false;
                        // The part after the 16-character "urn:web3d:media:" prefix is looked up
                        // among installed media; a hit becomes a local file and the round starts
                        // again.
                        if (TheUrlCache().LookupMedia(url.substr(16), path, nullptr, &local)) {
                            SetLocalFileName(path, 1);
                            url.clear();
                            urlDirectory.clear();
                            isLocal = true;
                            continue;
                        }
                        if (IsVerbose(reporter.load()))
                            SendReport(reporter.load(), ReportKind::Error,
                                       Format("Universial Media not installed or media not "
                                              "present %s",
                                              url.c_str()));
                    }
                } else if (scheme == "file") {
                    // A file: URL becomes a kind 1 local path, so RefusesLocalFile applies to it
                    // in the next round.
                    SetLocalFileName(FileUrlToLocalPath(url), 1);
                    url.clear();
                    urlDirectory.clear();
                    isLocal = true;
                    continue;
                } else if (!IsNetProtocol(scheme)) {
                    // Any scheme other than urn, file, http, https and ftp is handed to another
                    // program by its URL.
                    handOff = true;
                }
            }
            // A page that a link of a world from the net names is fetched
            // first, under the world's rules for addresses, and handed on by
            // its content type once it is here.
            const bool fetchFirst = !handOff && (flags & kClicked) && FromRemoteWorldOnly();
            if (((extension == "html" || extension == "htm") && !fetchFirst) || handOff) {
                localFile = fileToRead = url;
                // Type 30 marks content for another program; the URL itself is what is handed on.
                fileType = 30;
                handOff = true;
                toFinish = true;
            }
        }
        if (!toFinish && !isLocal) {
            // A file from the net for a world's node: from its world's budget.
            if (budget && !ChargeBudget()) return -1;
            CacheFileInfo info;
            bool lookedUp = false;
            // A copy the loader holds is served only where the origin rule
            // would let this request fetch it: a world from the net naming
            // another origin waits for the download thread to check the URL.
            const bool checkFirst = CachedCopyNeedsOriginCheck();
            const bool mayLookUp = !(flags & (kReload | kNoCacheLookup));
            // Tells the download thread to try the cache after its own origin check, since the
            // lookup here was skipped.
            cacheAfterCheck_ = checkFirst && mayLookUp && threaded;
            // The cache is looked up here when no origin check is needed, or when the request is
            // not threaded and no thread could check, provided a public world asks only for a
            // public source.
            if (mayLookUp && (!checkFirst || (!threaded && (!FromPublicWorld() || IsPublicSource(url))))) {
                lookedUp = true;
                toFinish = TakeCachedCopy(info);
                // A cache hit still costs the world its size in bytes.
                if (toFinish && budget) budget->bytes += info.size;
            }
            YLoaderGlobals& g = TheLoader();
            // The flat copy is tried only when windowsCache is off, cached files are in use, no
            // origin check is pending and no reload was asked for.
            if (!toFinish && !checkFirst && !g.windowsCache && g.useFilesFromCache && !(flags & kReload)) {
                // A flat copy counts only when it was made for this very URL.
                for (const std::string& candidate : {localFile, fileToRead}) {
                    if (!candidate.empty() && CanOpenForReading(candidate) &&
                        TheUrlCache().IsKnown(url, candidate)) {
                        SendReport(CurrentReporter(), ReportKind::Status,
                                   Format("Loading cached url %s", url.c_str()));
                        isLocal = true;
                        toFinish = true;
                        break;
                    }
                }
            }
            if (!toFinish) {
                // The creation time of a looked-up entry with content is kept in cacheTime,
                // otherwise 0.
                cacheTime = lookedUp && info.size > 0 ? info.creation : 0;
                // A request that may not start a thread cannot download and fails here.
                if (!threaded) return -1;
                StartWorker();
                // The worker now owns the request; the result arrives through the completion
                // message and CompleteLoad.
                return kPending;
            }
        }
        workStatus = FinishLoad(workStatus, handOff, false, again);
        // A name typed into the file-not-found question is loaded in the next round.
        if (again) continue;
        return workStatus;
    }
    return -1;
}

int YFile::CompleteLoad(int statusIn) {
    // Reports the worker queued are sent first, on the thread that handles the completion message.
    FlushReports();
    if (statusIn < 0) return statusIn;
    bool again = false;
    // A hand-off mark is not kept between the two halves: a finished download is
    // judged by its type alone.
    int result = FinishLoad(0, false, true, again);
    // A name the user typed after a failed download starts a whole new Load.
    if (again) return Load();
    return result;
}

int YFile::FinishLoad(int workStatus, bool handOff, bool completing, bool& again) {
    again = false;
    // A local file that a world from the net names is neither read, handed on
    // nor offered again in the file-not-found dialog: the browser's own loads
    // (a script's loadURL, an Anchor) say so; node requests fail quietly.
    if (RefusesLocalFile()) {
        if (nodeTypeName.empty())
            SendReport(completing ? reporter.load() : CurrentReporter(), ReportKind::Warning,
                       Format("Not loading '%s': a world from the net may not open local files", localFile.c_str()));
        fileToRead.clear();
        return -1;
    }
    // Step 9: gzip content for readers that need a plain file.
    if (fileType != 10 && !handOff && (!completing || isLocal)) {
        std::string target;
        int32_t type = fileType;
        workStatus = GunzipToLocalFile(localFile, target, type, true, true);
        fileType = type;
        fileToRead = target;
    }
    // Step 10: the server's MIME type.
    if (!contentType.empty()) {
        int32_t code = MimeTypeToFileType(contentType);
        // Example: when the server's type maps to 28 and the path already gave a type, the path's
        // type is kept; any code from 1 to 27 or 29 replaces it.
        if (!((code == 0 || code == 28 || code >= 30) && fileType != 0)) fileType = code;
    }
    // Step 11: the first bytes.
    if (fileType <= 0 && !fileToRead.empty()) {
        SniffFileHead(fileToRead, fileType);
        // Network content whose type cannot be found is handed to another program.
        if (fileType <= 0 && !url.empty()) handOff = true;
    }
    // Step 12: network content is handed on by its URL, never as the loader's copy.
    if (handOff && !url.empty()) localFile = fileToRead = url;
    if (handOff || fileType == 30) {
        // Only requests marked kHandOff start a program; others go on with the name as it stands.
        if (flags & kHandOff) {
            if (fileType == 30 && !url.empty()) fileToRead = url;
            if (const char* why = HandOffRefusal(completing)) {
                SendReport(completing ? reporter.load() : CurrentReporter(), ReportKind::Warning,
                           Format("Not handing '%s' to another program: %s", fileToRead.c_str(), why));
                workStatus = -1;
            } else {
                workStatus = HandToWebBrowser(*this, completing);
            }
            // Emptied so that the missing-file step below is skipped; the header's contract for
            // HandToWebBrowser relies on this.
            fileToRead.clear();
        }
    } else if (fileType <= 0 && (flags & kHandOff)) {
        // The desktop's handler opens only files a person asked for, and never the
        // loader's own copies: a world must not get a downloaded file executed.
        bool allowed = (flags & kUserStarted) && fileKind == 1 && !TheUrlCache().IsInsideCache(fileToRead);
        if (allowed) {
            workStatus = OpenWithDesktop(*this, completing);
        } else {
            SendReport(completing ? reporter.load() : CurrentReporter(), ReportKind::Warning,
                       Format("Not opening '%s' with another program: its type is unknown",
                              fileToRead.c_str()));
            workStatus = -1;
        }
        fileToRead.clear();
    }
    // Step 15: a file that cannot be read.
    if (!fileToRead.empty() && !CanOpenForReading(fileToRead)) {
        YLoaderGlobals& g = TheLoader();
        // busyCount stays raised while the question may be open, so IsBusy reports the loader busy
        // meanwhile.
        ++g.busyCount;
        // The extra reference keeps the request alive while the question runs and is taken back by
        // hand below.
        AddRef();
        int result = -1;
        std::string name = url.empty() ? localFile : url;
        if (!nodeTypeName.empty()) {
            // A node's file (a texture, an Inline) is said missing without a
            // box: the holder that hands the result over on the user-interface
            // thread passes it on.
            QueueReport(kQueuedWarning, Format("Can't load '%s' : not found", name.c_str()));
        } else {
            FileNotFoundQuestion* question = TheFileNotFoundQuestion();
            if (question && question->Ask(name)) {
                // A name the user typed is the user's own load.
                flags |= kUserStarted;
                SetUrl(name, 0, false);
                // The caller reruns Load with the typed name and gets 0 from here.
                again = true;
            }
        }
        --g.busyCount;
        // The caller still holds its reference, so this never deletes.
        --refCount_;
        return again ? 0 : result;
    }
    return workStatus;
}

void YFile::StartWorker() {
    InitDownloads();
    YLoaderGlobals& g = TheLoader();
    // State 1 makes CompleteWith refuse the request until the completion message is received.
    state = 1;
    threadStarted = true;
    ++g.runningDownloads;
    ++g.downloadsStarted;
    // The thread's reference; DownloadThread releases it as its last use of the request.
    AddRef();
    {
        std::lock_guard<std::mutex> lock(g_workerMutex);
        ++g_liveWorkers;
    }
    // The thread is detached; WaitForWorkers is the only way to learn that all have finished.
    std::thread(&YFile::DownloadThread, this).detach();
}

namespace {

class RequestObserver : public DownloadObserver {
public:
    explicit RequestObserver(YFile* f) : file_(f) {}
    bool OnProgress(int code, int64_t progress, int64_t max, const std::string& text) override {
        // A nonzero answer from OnProgress, such as its abort code, reaches the downloader as
        // false.
        return file_->OnProgress(progress, max, code, text) == 0;
    }
    // The type reported during the transfer is copied to the request once Download returns.
    void OnContentType(const std::string& mime) override { contentType = mime; }
    std::string contentType;

private:
    YFile* file_;
};

}  // namespace

void YFile::DownloadThread(YFile* file) {
    YLoaderGlobals& g = TheLoader();
    if (!file) {
        // A null request only gives back its download slot.
        --g.runningDownloads;
    } else {
        file->state = 1;
        DownloadOptions options;
        options.newestVersion = (file->flags & kReload) != 0;
        options.maxBytes = g.maxDownloadBytes;
        // No download takes a world past its bytes.
        if (file->budget) {
            // Example: a limit of 10 MB with 9.5 MB spent leaves 0.5 MB, which replaces a larger
            // or unlimited (zero or negative) download limit; at least 1 byte is always allowed.
            const int64_t left = std::max(g.maxWorldBytes - file->budget->bytes.load(), int64_t(1));
            if (options.maxBytes <= 0 || left < options.maxBytes) options.maxBytes = left;
        }
        options.publicOnly = file->FromPublicWorld();
        RequestObserver observer(file);
        std::string target = file->localFile;
        CacheFileInfo cached;
        DownloadResult result;
        // The world may fetch this URL: a copy in the cache answers it.
        const bool fromCache = file->cacheAfterCheck_ && (!options.publicOnly || IsPublicSource(file->url)) &&
                               file->TakeCachedCopy(cached);
        if (!fromCache) {
            // With the cache deferred, the time of a cached entry found without use is kept as in
            // Load.
            if (file->cacheAfterCheck_) file->cacheTime = cached.size > 0 ? cached.creation : 0;
            result = TheDownloader().Download(file->url, target, options, &observer);
            file->contentType = observer.contentType;
        }
        if (fromCache) {
            if (file->budget) file->budget->bytes += cached.size;
            ++g.downloadsSucceeded;
        } else if (result.code != kDownloadOk) {
            // OnStopBinding queues a report only for requests with kReportErrors, and only for an
            // error text or a negative code.
            file->OnStopBinding(result.code, nullptr);
            if (file->flags & kReportErrors)
                file->QueueReport(kQueuedWarning,
                                  Format("Can't download '%s' : %s (%x)", file->url.c_str(),
                                         result.errorText.c_str(), unsigned(result.code)));
            file->status = -1;
            ++g.downloadsFailed;
        } else {
            if (file->budget) {
                std::error_code ec;
                // The world is charged the downloaded file's size on disk; a size that cannot be
                // read charges nothing.
                const auto bytes = std::filesystem::file_size(target, ec);
                if (!ec) file->budget->bytes += int64_t(bytes);
            }
            file->localFile = file->fileToRead = target;
            file->fileKind = 4;
            file->isLocal = true;
            file->status = 0;
            file->lastModified = result.lastModified;
            int64_t now = TheClock().NowSeconds();
            // The download is recorded before the copy is stored, unless the URL is marked
            // uncachable.
            TheUrlCache().RememberDownload(file->url, target, now);
            if (!(file->flags & kNoCacheStore)) {
                std::string stored;
                if (TheUrlCache().Store(file->url, target, result.lastModified, stored))
                    file->cachedPath = stored;
            }
            file->lastUse = now;
            ++g.downloadsSucceeded;
        }
        // The slot is given back before the completion is posted, so the next request can start at
        // once.
        --g.runningDownloads;
        // The worker's own reference does not count as one wanting the result.
        file->PostCompletion(1);
        file->Release();
    }
    std::lock_guard<std::mutex> lock(g_workerMutex);
    // Lowered only after the last use of the request, so WaitForWorkers returning true means no
    // thread touches a request any more.
    --g_liveWorkers;
    g_workerDone.notify_all();
}

void YFile::PostCompletion(int32_t ownReferences) {
    state = 2;
    WindowHandle window = requesterWindow.load();
    // Without a requesting window the completion goes to the main view.
    if (!window) window = TheLoader().mainViewWindow.load();
    bool posted = false;
    if (window) {
        // Posted only when somebody besides the caller still wants the result.
        int32_t held = AddRef();
        // Example: with ownReferences 1, a worker plus one other holder have 2 references, 3 after
        // AddRef, so the message is posted carrying that extra reference; with the worker alone
        // the count is 2 and the AddRef is undone.
        if (held > ownReferences + 1) {
            PostedMessage m;
            m.window = window;
            m.message = kCompletionMessage;
            m.wParam = status;
            m.lParam = this;
            m.release = &YFile::ReleaseMessageReference;
            // A window that is gone drops the message and its reference.
            posted = MessageQueue::Instance().Post(m);
        } else {
            --refCount_;
        }
    }
    // When nothing was posted the request is idle again, so CompleteWith and later loads may use
    // it.
    if (!posted) state = 0;
}

int YFile::OnProgress(int64_t progress, int64_t progressMax, int statusCode,
                      const std::string& text) {
    static const char* const kPrefixes[] = {nullptr, "Finding ", "Connecting ", "Redirecting ",
                                            "Begin ", "", "End ", nullptr, nullptr, nullptr,
                                            "Cached ", "Requesting "};
    const int32_t kAbort = int32_t(0x80004004u);
    if (text.empty()) return 0;
    // Status 13 carries the content type rather than progress text.
    if (statusCode == 13) {
        contentType = text;
        return 0;
    }
    // Only codes 1 to 11 that have a prefix produce progress text.
    if (statusCode < 1 || statusCode > 11 || !kPrefixes[statusCode]) return 0;
    int64_t max = progressMax > 0 ? progressMax : 1;
    // A maximum of zero or less counts as 1 and the percentage stops at 100: 512 of 2048 with code
    // 2 gives "Connecting 25% " and the text.
    int percent = int(std::min<int64_t>(progress * 100 / max, 100));
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        progressText_ = Format("%s%d%% %s", kPrefixes[statusCode], percent, text.c_str());
    }
    // With only one reference left, or the request killed, nobody wants the result, so the abort
    // code tells the downloader to stop.
    if (refCount_.load() <= 1 || killed.load()) return kAbort;
    return 0;
}

void YFile::OnStopBinding(int32_t result, const char* errorText) {
    if (!(flags & kReportErrors)) return;
    if (errorText) {
        QueueReport(kQueuedWarning, Format("Download %s\n Error:%s (%x)", url.c_str(), errorText,
                                           unsigned(result)));
    } else if (result < 0) {
        const char* name = DownloadErrorName(result);
        QueueReport(kQueuedWarning, Format("Download %s\n Error:%s (%x)", url.c_str(),
                                           name ? name : "unknown", unsigned(result)));
    }
}

void YFile::QueueReport(int kind, std::string text) {
    // Called from the download thread; the report is shown later by FlushReports.
    std::lock_guard<std::mutex> lock(reportMutex_);
    queuedReports_.push_back({kind, std::move(text)});
}

void YFile::FlushReports() {
    std::vector<QueuedReport> reports;
    std::string progress;
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        // Both queues are swapped out under the lock and sent outside it, so reporting never holds
        // reportMutex_.
        reports.swap(queuedReports_);
        progress.swap(progressText_);
    }
    Reporter* r = reporter.load();
    // A killed request has no reporter, and its queued reports and progress are dropped.
    if (!r) return;
    if (!progress.empty()) SendReport(r, ReportKind::Status, progress);
    for (const QueuedReport& q : reports)
        SendReport(r, q.kind == kQueuedWarning ? ReportKind::Warning : ReportKind::Status, q.text);
}

void YFile::ReceiveCompletion() {
    // State 0 hands the request back from the worker to the user-interface thread.
    state = 0;
    FlushReports();
}

int YFile::DeleteLoadedFile(int kind, const std::string& path) {
    // Only kinds 2 to 5 are ever deleted; other kinds return 0.
    if (kind != 2 && kind != 3 && kind != 4 && kind != 5) return 0;
    if (kind == 5) {
        std::string name = path.substr(path.find_last_of("/\\") + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        // For kind 5 the name without extension must be 8 characters starting with 'M'.
        if (!(name.size() == 8 && name[0] == 'M')) return 0;
    }
    // Only the loader's own copies are ever deleted.
    if (!TheUrlCache().IsInsideCache(path) &&
        !YUrlCache::IsInsideFolder(TheLoader().cacheDirectory, path))
        return 0;
    if (unlink(path.c_str()) != 0) return 0;
    // Returns 2 for a cache copy (kind 3), 1 for other deleted kinds, and 0 whenever nothing was
    // deleted.
    return kind == 3 ? 2 : 1;
}

int YFile::DeleteLocalFile() {
    if (fileKind != 2 && fileKind != 3 && fileKind != 4 && fileKind != 5) return 0;
    // A separate stored copy inside the cache goes first, so it does not outlive the local file.
    if (!cachedPath.empty() && cachedPath != localFile) {
        if (TheUrlCache().IsInsideCache(cachedPath)) unlink(cachedPath.c_str());
        cachedPath.clear();
    }
    int result = DeleteLoadedFile(fileKind, localFile);
    // Kind 0 afterwards keeps the same file from being deleted twice.
    if (result) fileKind = 0;
    return result;
}

void YFile::AddToList() {
    std::lock_guard<std::mutex> lock(ListLock());
    if (listed_) return;
    // A new request goes in just after the head, so the head stays first; on an empty list it
    // becomes the head.
    next_ = g_listHead ? g_listHead->next_ : nullptr;
    prev_ = g_listHead;
    if (g_listHead) {
        if (g_listHead->next_) g_listHead->next_->prev_ = this;
        g_listHead->next_ = this;
    } else {
        g_listHead = this;
        next_ = prev_ = nullptr;
    }
    listed_ = true;
}

void YFile::RemoveFromList() {
    std::lock_guard<std::mutex> lock(ListLock());
    if (!listed_) return;
    if (prev_) prev_->next_ = next_;
    else g_listHead = next_;
    if (next_) next_->prev_ = prev_;
    next_ = prev_ = nullptr;
    listed_ = false;
}

bool YFile::IsListed() const {
    std::lock_guard<std::mutex> lock(ListLock());
    return listed_;
}

YFile* YFile::FindListed(const std::string& u, const YFile* asking) {
    std::lock_guard<std::mutex> lock(ListLock());
    for (YFile* f = g_listHead; f; f = f->next_) {
        // A request on its way out (no holder left) is not shared.
        if (f->url != u || (asking && !asking->MayShareResultOf(*f))) continue;
        int32_t count = f->refCount_.load();
        while (count > 0 && !f->refCount_.compare_exchange_weak(count, count + 1)) {
        }
        // The request is returned with a reference added, which the caller must Release.
        if (count > 0) return f;
    }
    return nullptr;
}

void YFile::KillAllForWindow(WindowHandle window) {
    std::lock_guard<std::mutex> lock(ListLock());
    for (YFile* f = g_listHead; f; f = f->next_)
        if (f->requesterWindow.load() == window) f->kill();
}

void YFile::KillAll() {
    std::lock_guard<std::mutex> lock(ListLock());
    for (YFile* f = g_listHead; f; f = f->next_) f->kill();
}

void YFile::StopAll() {
    // stopCount is raised before the requests are killed.
    ++TheLoader().stopCount;
    std::lock_guard<std::mutex> lock(ListLock());
    for (YFile* f = g_listHead; f; f = f->next_) f->kill();
}

bool YFile::IsBusy(bool report) {
    // busyCount is above zero only while FinishLoad may be asking about a missing file.
    bool busy = TheLoader().busyCount > 0;
    if (busy && report)
        SendReport(CurrentReporter(), ReportKind::Error, "Sorry, system is busy please wait");
    return busy;
}

void YFile::ResetCounters() {
    YLoaderGlobals& g = TheLoader();
    g.downloadsStarted = 0;
    g.downloadsSucceeded = 0;
    g.downloadsFailed = 0;
}

int YFile::CountRequests() {
    std::lock_guard<std::mutex> lock(ListLock());
    int n = 0;
    for (YFile* f = g_listHead; f; f = f->next_) ++n;
    return n;
}

bool YFile::WaitForWorkers(int timeoutMs) {
    // True when every worker finished within the timeout, false when some were still running.
    std::unique_lock<std::mutex> lock(g_workerMutex);
    return g_workerDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [] { return g_liveWorkers == 0; });
}

namespace {

struct ErrorName {
    int32_t code;
    const char* name;
};

// Socket errors by their numbers, then the internet layer's errors.
const ErrorName kSocketErrors[] = {
    {87, "Invalid Parameter"},
    {10004, "EINTR"},
    {10009, "EBADF"},
    {10013, "EACCES"},
    {10014, "EFAULT"},
    {10022, "EINVAL"},
    {10024, "EMFILE"},
    {10035, "EWOULDBLOCK"},
    {10036, "EINPROGRESS"},
    {10037, "EALREADY"},
    {10038, "ENOTSOCK"},
    {10039, "EDESTADDRREQ"},
    {10040, "EMSGSIZE"},
    {10041, "EPROTOTYPE"},
    {10042, "ENOPROTOOPT"},
    {10043, "EPROTONOSUPPORT"},
    {10044, "ESOCKTNOSUPPORT"},
    {10045, "EOPNOTSUPP"},
    {10046, "EPFNOSUPPORT"},
    {10047, "EAFNOSUPPORT"},
    {10048, "EADDRINUSE"},
    {10049, "EADDRNOTAVAIL"},
    {10050, "ENETDOWN"},
    {10051, "ENETUNREACH"},
    {10052, "ENETRESET"},
    {10053, "ECONNABORTED"},
    {10054, "ECONNRESET"},
    {10055, "ENOBUFS"},
    {10056, "EISCONN"},
    {10057, "ENOTCONN"},
    {10058, "ESHUTDOWN"},
    {10059, "ETOOMANYREFS"},
    {10060, "ETIMEDOUT"},
    {10061, "ECONNREFUSED"},
    {10062, "ELOOP"},
    {10063, "ENAMETOOLONG"},
    {10064, "EHOSTDOWN"},
    {10065, "EHOSTUNREACH"},
    {10066, "ENOTEMPTY"},
    {10067, "EPROCLIM"},
    {10068, "EUSERS"},
    {10069, "EDQUOT"},
    {10070, "ESTALE"},
    {10071, "EREMOTE"},
    {10091, "SYSNOTREADY"},
    {10092, "VERNOTSUPPORTED"},
    {10093, "NOTINITIALISED"},
    {10101, "EDISCON"},
    {11001, "HOST_NOT_FOUND"},
    {11002, "TRY_AGAIN"},
    {11003, "NO_RECOVERY"},
    {11004, "NO_DATA"},
    {12001, "INTERNET_OUT_OF_HANDLES"},
    {12002, "INTERNET_TIMEOUT"},
    {12003, "INTERNET_EXTENDED_ERROR"},
    {12004, "INTERNET_INTERNAL_ERROR"},
    {12005, "INTERNET_INVALID_URL"},
    {12006, "INTERNET_UNRECOGNIZED_SCHEME"},
    {12007, "INTERNET_NAME_NOT_RESOLVED"},
    {12008, "INTERNET_PROTOCOL_NOT_FOUND"},
    {12009, "INTERNET_INVALID_OPTION"},
    {12010, "INTERNET_BAD_OPTION_LENGTH"},
    {12011, "INTERNET_OPTION_NOT_SETTABLE"},
    {12012, "INTERNET_SHUTDOWN"},
    {12013, "INTERNET_INCORRECT_USER_NAME"},
    {12014, "INTERNET_INCORRECT_PASSWORD"},
    {12015, "INTERNET_LOGIN_FAILURE"},
    {12016, "INTERNET_INVALID_OPERATION"},
    {12017, "INTERNET_OPERATION_CANCELLED"},
    {12018, "INTERNET_INCORRECT_HANDLE_TYPE"},
    {12019, "INTERNET_INCORRECT_HANDLE_STATE"},
    {12020, "INTERNET_NOT_PROXY_REQUEST"},
    {12021, "INTERNET_REGISTRY_VALUE_NOT_FOUND"},
    {12022, "INTERNET_BAD_REGISTRY_PARAMETER"},
    {12023, "INTERNET_NO_DIRECT_ACCESS"},
    {12024, "INTERNET_NO_CONTEXT"},
    {12025, "INTERNET_NO_CALLBACK"},
    {12026, "INTERNET_REQUEST_PENDING"},
    {12027, "INTERNET_INCORRECT_FORMAT"},
    {12028, "INTERNET_ITEM_NOT_FOUND"},
    {12029, "INTERNET_CANNOT_CONNECT"},
    {12030, "INTERNET_CONNECTION_ABORTED"},
    {12031, "INTERNET_CONNECTION_RESET"},
    {12032, "INTERNET_FORCE_RETRY"},
    {12033, "INTERNET_INVALID_PROXY_REQUEST"},
    {12034, "INTERNET_NEED_UI"},
    {12036, "INTERNET_HANDLE_EXISTS"},
    {12037, "INTERNET_SEC_CERT_DATE_INVALID"},
    {12038, "INTERNET_SEC_CERT_CN_INVALID"},
    {12039, "INTERNET_HTTP_TO_HTTPS_ON_REDIR"},
    {12040, "INTERNET_HTTPS_TO_HTTP_ON_REDIR"},
    {12041, "INTERNET_MIXED_SECURITY"},
    {12042, "INTERNET_CHG_POST_IS_NON_SECURE"},
    {12043, "INTERNET_POST_IS_NON_SECURE"},
    {12044, "INTERNET_CLIENT_AUTH_CERT_NEEDED"},
    {12045, "INTERNET_INVALID_CA"},
    {12046, "INTERNET_CLIENT_AUTH_NOT_SETUP"},
    {12047, "INTERNET_ASYNC_THREAD_FAILED"},
    {12048, "INTERNET_REDIRECT_SCHEME_CHANGE"},
    {12049, "INTERNET_DIALOG_PENDING"},
    {12050, "INTERNET_RETRY_DIALOG"},
    {12110, "FTP_TRANSFER_IN_PROGRESS"},
    {12111, "FTP_DROPPED"},
    {12130, "GOPHER_PROTOCOL_ERROR"},
    {12131, "GOPHER_NOT_FILE"},
    {12132, "GOPHER_DATA_ERROR"},
    {12133, "GOPHER_END_OF_DATA"},
    {12134, "GOPHER_INVALID_LOCATOR"},
    {12135, "GOPHER_INCORRECT_LOCATOR_TYPE"},
    {12136, "GOPHER_NOT_GOPHER_PLUS"},
    {12137, "GOPHER_ATTRIBUTE_NOT_FOUND"},
    {12138, "GOPHER_UNKNOWN_LOCATOR"},
    {12150, "HTTP_HEADER_NOT_FOUND"},
    {12151, "HTTP_DOWNLEVEL_SERVER"},
    {12152, "HTTP_INVALID_SERVER_RESPONSE"},
    {12153, "HTTP_INVALID_HEADER"},
    {12154, "HTTP_INVALID_QUERY_REQUEST"},
    {12155, "HTTP_HEADER_ALREADY_EXISTS"},
    {12156, "HTTP_REDIRECT_FAILED"},
    {12157, "INTERNET_SECURITY_CHANNEL_ERROR"},
    {12158, "INTERNET_UNABLE_TO_CACHE_FILE"},
    {12159, "INTERNET_TCPIP_NOT_INSTALLED"},
};

}  // namespace

const char* SocketErrorName(int32_t code) {
    for (const ErrorName& e : kSocketErrors)
        if (e.code == code) return e.name;
    return nullptr;
}

std::string SystemErrorText(int32_t code) {
    // Names are tried in order: download errors, then the table below, then the C library's text
    // for codes 1 to 4095, and any other code as "error" with its hex value.
    if (const char* name = DownloadErrorName(code)) return name;
    if (const char* name = SocketErrorName(code)) return name;
    if (code > 0 && code < 4096) return std::strerror(code);
    return Format("error %x", unsigned(code));
}
