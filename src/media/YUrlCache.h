// The URL disk cache: copies of downloaded URLs in a directory tree of the
// browser's own, with expiry, size and free-space limits, read-only roots searched
// after the cache directory, and a cleaner that deletes the least recently used
// files. One instance per process (TheUrlCache); downloads store into it from
// worker threads, so everything that changes the tree takes the cache's lock.
//
// Every path is checked to stay under its root: URL segments made of dots are
// escaped, absolute forms are refused, and symbolic links inside the tree are
// never followed. The cleaner works only in folders that carry the cache mark.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct CacheFileInfo {
    int64_t creation = 0;    // seconds; the copy's store time on this system
    int64_t lastAccess = 0;
    int64_t lastWrite = 0;
    int64_t size = 0;
};

class YUrlCache {
public:
    YUrlCache();
    ~YUrlCache();
    YUrlCache(const YUrlCache&) = delete;
    YUrlCache& operator=(const YUrlCache&) = delete;

    // Settings.
    bool readCache = true;
    bool readAny = true;
    bool writeCache = true;
    bool useMediaDirectory = true;  // media-library URLs are stored under the media folder
    int32_t expiryMode = 1;  // 0 always verify, 1 once per run, 2 after expiryDays, 3 never
    int32_t expiryDays = 7;
    int64_t minFree = 5242880;    // bytes kept free on the cache's disk
    int64_t maxUsed = 52428800;   // size limit of the cache directory

    // Statistics and state.
    int64_t usedBytes = 0;
    int64_t addedBytes = 0;
    int64_t hitBytes = 0;
    int64_t lastClean = 0;
    int64_t runStart = 0;
    bool cleanNeeded = false;
    int64_t lastSpaceCheck = 0;  // ms, the last free-space test of NeedsCleaning
    std::string mediaBaseUrl;    // web location of the media library

    // The name of the file that marks a folder as a cache.
    static const char* MarkFileName();

    // Accepts a cache directory (see the rules in the source). The text is kept in
    // Directory() even when refused; refusal turns storing and cleaning off.
    bool SetCacheDirectory(const std::string& path);
    const std::string& Directory() const { return directory_; }
    bool IsValid() const { return valid_; }

    // ';'-separated read-only roots; "cdrom[N][:]/path" names a path on the N-th CD-ROM.
    bool SetReadonlyDirectories(const std::string& list);
    bool AddReadonlyRoot(const std::string& entry, std::vector<std::string>& roots);
    static bool IsCacheRoot(const std::string& path);
    const std::vector<std::string>& ReadonlyRoots() const { return readonlyRoots_; }
    // Lists the mount points of CD-ROM drives; tests replace it.
    std::function<std::vector<std::string>()> listCdromDrives;

    // The oldest acceptable copy time for requests.
    int64_t GetExpiryTime() const;

    // The path of a URL relative to the cache root; empty when the URL cannot be kept.
    static std::string UrlToPath(const std::string& url);
    // True for URLs that are never answered from or stored into the cache.
    static bool IsUncachable(const std::string& url);

    bool Lookup(const std::string& url, int64_t minTime, std::string& outPath,
                CacheFileInfo* info);
    bool Store(const std::string& url, const std::string& sourcePath, int64_t lastModified,
               std::string& outPath);
    // The media-library name joined to the media folder, then to each mirror; the
    // first file that exists.
    bool LookupMedia(const std::string& name, std::string& outPath, CacheFileInfo* info,
                     bool* isLocal);

    // The folder of the media library, under the rules of SetCacheDirectory; refusal
    // leaves the media folder unused.
    bool SetMediaDirectory(const std::string& path);
    const std::string& MediaDirectory() const { return mediaDirectory_; }
    bool IsMediaValid() const { return mediaValid_; }
    // ';'-separated mirrors of the media library: an "http://" entry is its web
    // location, the others are read-only roots.
    bool SetMirrorRoots(const std::string& list);
    const std::vector<std::string>& MirrorRoots() const { return mirrorRoots_; }
    // The media library's root as the machine's settings name it, trimmed.
    static std::string ReadMediaRoot(const class Settings& machine);
    // Web prefixes of the media library whose downloads go to the media folder.
    static const char* const* MediaPrefixes();

    // Sets cleanNeeded when the cache outgrew its limit, or (tested at most every
    // two minutes) when the disk runs short of free space.
    bool NeedsCleaning(int64_t nowMs);
    // Cleans when NeedsCleaning said so.
    bool CleanIfNeeded();
    // True when `time` lies more than `days` days before now (expiryDays without).
    bool IsOlderThanDays(int64_t time, int32_t days) const;
    bool IsOlderThanDays(int64_t time) const { return IsOlderThanDays(time, expiryDays); }

    // True when a store or a completed download of this URL put `path` there.
    bool IsKnown(const std::string& url, const std::string& path) const;
    void RememberDownload(const std::string& url, const std::string& path, int64_t time);

    bool Clean();
    bool ScanDirectory(const std::string& dir, int64_t& oldest, int64_t& bytes, int64_t& count);
    bool DeleteOlderThan(const std::string& dir, int64_t time);
    int64_t GetFreeSpace() const;

    static bool CreateDirectory(const std::string& path);
    bool CreatePath(const std::string& dir, const std::string& relativePath,
                    std::string& outPath);
    static bool JoinPath(const std::string& dir, const std::string& relativePath,
                         std::string& outPath);
    static bool GetFileInfo(const std::string& path, CacheFileInfo& info);
    bool CopyIntoCache(const std::string& source, const std::string& target,
                       bool makeDirectory, int64_t lastModified);

    // True when `path` lies inside the cache directory (lexically, no links followed).
    bool IsInsideCache(const std::string& path) const;
    // True when `path` names something below `folder` once "." and ".." are resolved.
    static bool IsInsideFolder(const std::string& folder, const std::string& path);
    // True when the folder carries the cache mark.
    static bool IsMarkedCache(const std::string& dir);

    // Asks a running scan or cleaning to stop.
    void RequestStop() { stop_ = true; }

private:
    struct Known {
        std::vector<std::string> paths;  // the tree copy and the loader's flat copy
        int64_t time = 0;
    };

    bool SafeUnder(const std::string& root, const std::string& full) const;

    mutable std::recursive_mutex lock_;
    std::string directory_;
    bool valid_ = false;
    std::string mediaDirectory_;
    bool mediaValid_ = false;
    std::vector<std::string> mirrorRoots_;
    std::vector<std::string> readonlyRoots_;
    std::vector<std::string> cdromDrives_;
    bool cleaning_ = false;
    volatile bool stop_ = false;
    std::map<std::string, Known> known_;
};

// The cache of the process.
YUrlCache& TheUrlCache();

// A private folder under the user's cache folder: $XDG_CACHE_HOME/tovel/cache/ or
// ~/.cache/tovel/cache/.
std::string DefaultCacheDirectory();
