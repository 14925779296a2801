/*
 * Keeps downloaded URLs as files under a private cache folder, answers lookups from that folder
 * and from read-only roots, and trims it when it grows too large or the disk runs low. The setters
 * check each folder with AcceptFolder and store the absolute path with a trailing slash. UrlToPath
 * turns a URL into a relative path, SafeUnder rejects any result that leaves its root or passes
 * through a symbolic link, and CopyIntoCache writes through a temporary file and a rename. Store
 * records each URL in known_ and adds to addedBytes, which NeedsCleaning weighs against maxUsed
 * and free space before Clean deletes the oldest files. State shared with download threads is
 * guarded by the recursive lock_, and Clean works only on a folder that holds the mark file.
 */
#include "media/YUrlCache.h"

#include "platform/Clock.h"
#include "platform/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The mark file's name. IsMarkedCache looks for it, and Collect skips it at the root, so it is
// never deleted.
const char kMark[] = "CACHEDIR.TAG";
// Written into a new or empty cache folder. Its content is never read back here; only the presence
// of the file counts.
const char kMarkText[] =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file marks a tovel URL cache folder; its contents may be deleted.\n";

// All-whitespace input gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// An empty string stays empty, so WithSlash("") + name remains relative.
std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// The absolute form of a path, without "." and ".." segments (lexical only).
std::string Absolute(const std::string& path) {
    std::string p = path;
    // A relative path is resolved against the current working folder.
    if (p.empty() || p[0] != '/') {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) p = std::string(buf) + "/" + p;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    // The <= lets the loop read the segment after the final slash. Example: "/a/./b/../c" leaves
    // parts a and c and returns "/a/c"; a ".." at the root is dropped, so "/../x" gives "/x".
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string seg = p.substr(i, j - i);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& s : parts) out += "/" + s;
    // When every segment is removed, the result is the root.
    return out.empty() ? "/" : out;
}

bool IsUnder(const std::string& dir, const std::string& path) {
    // The root contains every path.
    if (dir == "/") return true;
    // The slash check stops "/usr" from matching "/usrlocal".
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           path[dir.size()] == '/');
}

bool IsSystemDirectory(const std::string& abs) {
    static const char* const kSystem[] = {"/bin", "/boot", "/dev",  "/etc", "/lib",
                                          "/lib32", "/lib64", "/libx32", "/proc", "/sbin",
                                          "/sys",  "/usr",  "/run"};
    // No kSystem entry contains the root itself, so the root is refused here.
    if (abs == "/") return true;
    for (const char* s : kSystem)
        if (IsUnder(s, abs)) return true;
    return false;
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    // Empty when HOME is unset or empty. Absolute never returns an empty string, so in that case
    // no folder equals it.
    return home && *home ? Absolute(home) : std::string();
}

bool WriteMark(const std::string& dir) {
    std::string path = WithSlash(dir) + kMark;
    // With O_EXCL and O_NOFOLLOW, an existing entry of that name is never written through; EEXIST
    // is reported as success without touching it.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    // Success needs the whole text in one write and a successful close.
    bool ok = write(fd, kMarkText, sizeof kMarkText - 1) == ssize_t(sizeof kMarkText - 1);
    return (close(fd) == 0) && ok;
}

bool IsEmptyDirectory(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    // An unreadable folder counts as not empty, so no mark is written into it.
    if (!d) return false;
    bool empty = true;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) {
            empty = false;
            break;
        }
    }
    closedir(d);
    return empty;
}

int64_t Later(int64_t a, int64_t b) { return a > b ? a : b; }

// One file or folder found by Collect. A folder has size 0 and a time one greater than the newest
// time inside it.
struct TreeEntry {
    std::string path;
    int64_t time = 0;
    int64_t size = 0;
    bool isDirectory = false;
};

// Collects the tree under dir without following links; returns the newest time.
int64_t Collect(const std::string& dir, std::vector<TreeEntry>& out, int64_t& total,
                const volatile bool& stop, bool isRoot) {
    int64_t newest = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (stop) break;
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // The mark at the root is never listed, so neither Clean nor DeleteOlderThan removes it.
        if (isRoot && !std::strcmp(e->d_name, kMark)) continue;
        std::string path = WithSlash(dir) + e->d_name;
        struct stat st;
        // lstat means symbolic links are skipped: they are neither followed nor listed.
        if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode)) {
            // The folder's slot goes in before its children, so out is parent-first;
            // DeleteOlderThan walks it backwards so folders are emptied before they are removed.
            size_t at = out.size();
            out.push_back({path, 0, 0, true});
            int64_t inside = Collect(path, out, total, stop, false);
            // A folder sorts just after its newest content: an empty folder gets time 1, and one
            // holding a file of time 500 gets 501.
            out[at].time = inside + 1;
            newest = Later(newest, out[at].time);
        } else if (S_ISREG(st.st_mode)) {
            int64_t t = 0;
            // Takes the later of the modify and access times and ignores values of 0 or less; a
            // file with neither gets 0 and sorts first for deletion.
            if (st.st_mtime > 0) t = Later(t, st.st_mtime);
            if (st.st_atime > 0) t = Later(t, st.st_atime);
            out.push_back({path, t, int64_t(st.st_size), false});
            total += int64_t(st.st_size);
            newest = Later(newest, t);
        }
    }
    closedir(d);
    return newest;
}

std::vector<std::string> MountedCdroms() {
    std::vector<std::string> drives;
    std::ifstream in("/proc/self/mounts");
    std::string dev, mount, type, rest;
    // Each mounts line is device, mount point, type, then the rest. Only ISO 9660 and UDF mounts
    // count as disc drives, kept in file order.
    while (in >> dev >> mount >> type && std::getline(in, rest)) {
        if (type == "iso9660" || type == "udf") drives.push_back(WithSlash(mount));
    }
    return drives;
}

}  // namespace

const char* YUrlCache::MarkFileName() { return kMark; }

// runStart is the start of this run, which expiryMode 1 uses as its cut-off.
YUrlCache::YUrlCache() : listCdromDrives(&MountedCdroms) { runStart = TheClock().NowSeconds(); }

// Sets stop_, which Collect and the deletion loops check on each step.
YUrlCache::~YUrlCache() { stop_ = true; }

YUrlCache& TheUrlCache() {
    // Built on first use; the language runs this initialisation once even if the first calls are
    // concurrent.
    static YUrlCache cache;
    return cache;
}

std::string DefaultCacheDirectory() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    // XDG_CACHE_HOME counts only when it is absolute; otherwise the base is HOME/.cache, or
    // /tmp/.cache when HOME is not set.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.cache";
    }
    return base + "/tovel/cache/";
}

bool YUrlCache::IsMarkedCache(const std::string& dir) {
    struct stat st;
    std::string mark = WithSlash(dir) + kMark;
    // lstat, so a link carrying the mark's name does not mark the folder.
    return lstat(mark.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// The checks a cache or media folder must pass; creates it when missing. The
// absolute folder in `abs`, and whether it was created.
bool AcceptFolder(const std::string& given, const std::string& trimmed, std::string& abs,
                  bool& created) {
    created = false;
    // The length test uses the untrimmed text, so a three-character path such as "/ab" is refused.
    if (trimmed.empty() || given.size() <= 3) return false;
    abs = Absolute(trimmed);
    // Never a system folder, and never the home folder itself: cleaning deletes.
    if (IsSystemDirectory(abs) || abs == HomeDirectory()) return false;
    struct stat st;
    // lstat means a link to a folder fails the S_ISDIR check below.
    if (lstat(abs.c_str(), &st) != 0) {
        // Create the parents as needed; the folder itself is private.
        for (size_t i = 1; i < abs.size(); ++i)
            if (abs[i] == '/') mkdir(abs.substr(0, i).c_str(), 0700);
        // EEXIST covers a folder created by someone else between the lstat and this call.
        if (mkdir(abs.c_str(), 0700) != 0 && errno != EEXIST) return false;
        created = true;
        if (lstat(abs.c_str(), &st) != 0) return false;
    }
    // Accepted only when it is a real folder owned by the effective user.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

const char* const kMediaPrefixes[] = {
    "http://www.web3d.org/UniversalMedia/",
    "https://www.web3d.org/UniversalMedia/",
    "http://web3d.org/UniversalMedia/",
    "https://web3d.org/UniversalMedia/",
    nullptr,
};

}  // namespace

bool YUrlCache::SetCacheDirectory(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::string trimmed = Trim(path);
    // The trimmed text is stored even when the folder is refused; valid_ then stays false.
    directory_ = trimmed;
    std::string abs;
    bool created = false;
    // A refused folder also turns off writing into the cache.
    if (!AcceptFolder(path, trimmed, abs, created)) {
        writeCache = false;
        valid_ = false;
        return false;
    }
    // The mark goes only into a folder created here or found empty, so a folder already holding
    // other files is never marked and Clean will not touch it.
    if (created || IsEmptyDirectory(abs)) WriteMark(abs);
    directory_ = WithSlash(abs);
    valid_ = true;
    return true;
}

bool YUrlCache::SetMediaDirectory(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::string trimmed = Trim(path);
    mediaDirectory_ = trimmed;
    std::string abs;
    bool created = false;
    if (!AcceptFolder(path, trimmed, abs, created)) {
        mediaValid_ = false;
        return false;
    }
    mediaDirectory_ = WithSlash(abs);
    mediaValid_ = true;
    return true;
}

bool YUrlCache::SetMirrorRoots(const std::string& list) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Disc drives are listed again on each call, so cdrom entries map to the current mounts.
    cdromDrives_ = listCdromDrives ? listCdromDrives() : std::vector<std::string>();
    bool any = false;
    size_t i = 0;
    // Entries are separated by ';'. The <= also reads a final empty entry, which AddReadonlyRoot
    // rejects.
    while (i <= list.size()) {
        size_t j = list.find(';', i);
        if (j == std::string::npos) j = list.size();
        std::string entry = Trim(list.substr(i, j - i));
        i = j + 1;
        if (entry.compare(0, 7, "http://") == 0) {
            mediaBaseUrl = entry;
            any = true;
        } else if (AddReadonlyRoot(entry, mirrorRoots_)) {
            any = true;
        }
    }
    return any;
}

std::string YUrlCache::ReadMediaRoot(const Settings& machine) {
    return Trim(machine.GetString("SOFTWARE\\WEB3D\\PROTOCOLS\\urn\\web3d\\media", "default", ""));
}

const char* const* YUrlCache::MediaPrefixes() { return kMediaPrefixes; }

bool YUrlCache::NeedsCleaning(int64_t nowMs) {
    // Three triggers, in order: the tracked size plus new bytes exceeds maxUsed; or, before any
    // clean and with no measured size, new bytes reach a twentieth of maxUsed; or free space is
    // below minFree. Example: with maxUsed at 100 MB, nothing cleaned and 5 MB added, the flag is
    // set.
    if (maxUsed > 0 && usedBytes + addedBytes > maxUsed) {
        cleanNeeded = true;
    } else if (maxUsed > 0 && lastClean == 0 && usedBytes == 0 && addedBytes >= maxUsed / 20) {
        cleanNeeded = true;
    } else if (nowMs - lastSpaceCheck >= 120000 || lastSpaceCheck == 0) {
        lastSpaceCheck = nowMs;
        if (minFree > 0 && GetFreeSpace() < minFree) cleanNeeded = true;
    }
    return cleanNeeded;
}

bool YUrlCache::CleanIfNeeded() {
    // The flag is cleared even when Clean refuses to run, so the refusal is not repeated on every
    // call.
    if (!cleanNeeded) return false;
    bool ran = Clean();
    cleanNeeded = false;
    return ran;
}

bool YUrlCache::IsOlderThanDays(int64_t time, int32_t days) const {
    // The days are converted to seconds in 64 bits; a time exactly at the limit is not older.
    return time < TheClock().NowSeconds() - int64_t(days) * 86400;
}

bool YUrlCache::IsCacheRoot(const std::string& path) {
    // A root needs a readable info.txt or, without one, a readable folder; any fopen error other
    // than ENOENT refuses it.
    std::string file = WithSlash(path) + "info.txt";
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f) {
        std::fclose(f);
        return true;
    }
    if (errno != ENOENT) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool YUrlCache::AddReadonlyRoot(const std::string& entryIn, std::vector<std::string>& roots) {
    std::string entry = Trim(entryIn);
    if (entry.empty()) return false;
    // cdromN:\rest maps to mounted disc N (0 to 8, default 0). Example: "cdrom1:\media\x" with
    // drives "/mnt/a/" and "/mnt/b/" becomes "/mnt/b/media/x/".
    if (entry.compare(0, 5, "cdrom") == 0 || entry.compare(0, 5, "CDROM") == 0) {
        size_t i = 5;
        size_t drive = 0;
        if (i < entry.size() && entry[i] >= '0' && entry[i] <= '8') drive = size_t(entry[i++] - '0');
        if (i < entry.size() && entry[i] == ':') ++i;
        if (i < entry.size() && (entry[i] == '\\' || entry[i] == '/')) ++i;
        // An entry naming an unmounted drive is dropped.
        if (drive >= cdromDrives_.size()) return false;
        std::string rest = entry.substr(i);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        entry = cdromDrives_[drive] + rest;
    }
    entry = WithSlash(entry);
    // A duplicate is refused and does not count as added.
    if (std::find(roots.begin(), roots.end(), entry) != roots.end()) return false;
    if (!IsCacheRoot(entry)) return false;
    roots.push_back(entry);
    return true;
}

bool YUrlCache::SetReadonlyDirectories(const std::string& list) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    cdromDrives_ = listCdromDrives ? listCdromDrives() : std::vector<std::string>();
    // The read-only list is rebuilt from scratch on each call.
    readonlyRoots_.clear();
    bool any = false;
    size_t i = 0;
    while (i <= list.size()) {
        size_t j = list.find(';', i);
        if (j == std::string::npos) j = list.size();
        if (AddReadonlyRoot(list.substr(i, j - i), readonlyRoots_)) any = true;
        i = j + 1;
    }
    return any;
}

int64_t YUrlCache::GetExpiryTime() const {
    int64_t now = TheClock().NowSeconds();
    // The cut-off time for each expiryMode: 0 gives now, 1 the start of this run, 2 expiryDays
    // ago; any other mode gives 0.
    switch (expiryMode) {
    case 0: return now;
    case 1: return runStart;
    case 2: return now - int64_t(expiryDays) * 86400;
    default: return 0;
    }
}

bool YUrlCache::IsUncachable(const std::string& url) {
    // These markers count anywhere in the URL, not only in the path.
    return url.find("/no_cache/") != std::string::npos ||
           url.find("/cgi-bin/") != std::string::npos;
}

std::string YUrlCache::UrlToPath(const std::string& urlIn) {
    std::string s = urlIn;
    if (s.compare(0, 7, "http://") == 0) s.erase(0, 7);
    size_t hash = s.rfind('#');
    if (hash != std::string::npos) s.erase(hash);
    // Each of *,:;<>\|~? becomes '_', so a backslash can never act as a separator.
    for (char& c : s)
        if (std::strchr("*,:;<>\\|~?", c)) c = '_';
    // An absolute form would leave the cache root.
    if (s.empty() || s[0] == '/') return {};
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        std::string seg = s.substr(i, j - i);
        i = j + 1;
        // Empty segments are dropped, so "a//b" maps to "a/b".
        if (seg.empty()) continue;
        // "." and ".." would climb: a segment of dots is written percent-encoded,
        // which names the same thing in a URL.
        if (seg.find_first_not_of('.') == std::string::npos) {
            std::string escaped;
            for (size_t k = 0; k < seg.size(); ++k) escaped += "%2E";
            seg = escaped;
        }
        if (!out.empty()) out += '/';
        out += seg;
    }
    // A trailing slash is kept; Lookup and Store treat such a path as a folder and refuse it.
    if (!out.empty() && s.back() == '/') out += '/';
    return out;
}

bool YUrlCache::SafeUnder(const std::string& root, const std::string& full) const {
    if (root.empty() || full.empty()) return false;
    std::string absRoot = Absolute(root);
    std::string abs = Absolute(full);
    // The root itself is refused; only paths strictly below it pass.
    if (!IsUnder(absRoot, abs) || abs == absRoot) return false;
    // No component below the root may be a symbolic link.
    size_t i = absRoot == "/" ? 1 : absRoot.size() + 1;
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        struct stat st;
        std::string prefix = abs.substr(0, j);
        if (lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
        i = j + 1;
    }
    return true;
}

bool YUrlCache::IsInsideFolder(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty()) return false;
    std::string dir = Absolute(folder), abs = Absolute(path);
    // Purely lexical: unlike SafeUnder, it does not check for links.
    return abs != dir && IsUnder(dir, abs);
}

bool YUrlCache::IsInsideCache(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!valid_ || path.empty()) return false;
    // Unlike IsInsideFolder, the cache folder itself counts as inside.
    return IsUnder(Absolute(directory_), Absolute(path));
}

bool YUrlCache::GetFileInfo(const std::string& path, CacheFileInfo& info) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!ok) return false;
    // The creation time is taken from the modify time, since this stat call gives no creation
    // time.
    info.creation = st.st_mtime;
    info.lastAccess = st.st_atime;
    info.lastWrite = st.st_mtime;
    info.size = int64_t(st.st_size);
    return true;
}

bool YUrlCache::Lookup(const std::string& url, int64_t minTime, std::string& outPath,
                       CacheFileInfo* infoOut) {
    if (!readCache && !readAny) return false;
    if (IsUncachable(url)) return false;
    std::string relative = UrlToPath(url);
    // A URL that maps to nothing, or to a folder, is never a cache hit.
    if (relative.empty() || relative.back() == '/') return false;
    std::string dir;
    std::vector<std::string> roots;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        dir = directory_;
        // The writable cache comes first, then read-only roots in their configured order; the list
        // is copied so the search runs without holding the lock.
        if (valid_) roots.push_back(dir);
        roots.insert(roots.end(), readonlyRoots_.begin(), readonlyRoots_.end());
    }
    // first is true only while the writable cache is being checked, so only hits there add to
    // hitBytes.
    bool first = valid_;
    for (const std::string& root : roots) {
        std::string candidate = root + relative;
        CacheFileInfo info;
        if (!SafeUnder(root, candidate) || !GetFileInfo(candidate, info)) {
            first = false;
            continue;
        }
        if (first) {
            // Download threads look up copies too.
            std::lock_guard<std::recursive_mutex> guard(lock_);
            hitBytes += info.size;
        }
        if (infoOut) *infoOut = info;
        // A copy older than minTime ends the search as a miss, though infoOut has already been
        // filled.
        if (minTime > 0 && Later(info.creation, info.lastWrite) < minTime) return false;
        outPath = candidate;
        return true;
    }
    return false;
}

bool YUrlCache::CreateDirectory(const std::string& path) {
    if (path.empty()) return false;
    // WithSlash followed by pop_back removes one trailing slash.
    std::string p = WithSlash(path);
    p.pop_back();
    // mkdir creates only the last level; its parent must already exist.
    if (mkdir(p.c_str(), 0700) == 0) return true;
    struct stat st;
    // An existing entry counts only when it is a real folder, not a link.
    return errno == EEXIST && lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool YUrlCache::JoinPath(const std::string& dir, const std::string& relative, std::string& out) {
    if (dir.empty()) return false;
    out = dir + relative;
    return true;
}

bool YUrlCache::CreatePath(const std::string& dir, const std::string& relative,
                           std::string& out) {
    if (!CreateDirectory(dir)) return false;
    std::string rel = relative;
    // A single leading slash is dropped so the joined path stays under dir.
    if (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    std::string base = WithSlash(dir);
    out = base + rel;
    // Checked before any folder is created, so a path that climbs out creates nothing.
    if (!SafeUnder(base, out)) return false;
    size_t i = 0;
    while (true) {
        size_t j = rel.find('/', i);
        if (j == std::string::npos) break;
        // Creates each intermediate folder in turn: for "a/b/c.wrl" it makes base+"a", then
        // base+"a/b"; the final segment is the file and is not created.
        if (!CreateDirectory(base + rel.substr(0, j))) return false;
        i = j + 1;
    }
    // A link created between the checks must not be followed either.
    return SafeUnder(base, out);
}

bool YUrlCache::CopyIntoCache(const std::string& source, const std::string& target,
                              bool makeDirectory, int64_t lastModified) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The target must lie under the cache folder or the media folder.
    bool inCache = valid_ && SafeUnder(directory_, target);
    bool inMedia = mediaValid_ && SafeUnder(mediaDirectory_, target);
    if (!inCache && !inMedia) return false;
    if (makeDirectory) {
        size_t slash = target.rfind('/');
        if (slash != std::string::npos && !CreateDirectory(target.substr(0, slash))) return false;
    }
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // Written under a temporary name and renamed: a lookup never sees a partial copy.
    std::string temp = target + ".partXXXXXX";
    // mkstemp replaces the six X characters with a unique suffix and creates the file with
    // owner-only permissions.
    int out = mkstemp(temp.data());
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (true) {
        ssize_t n = read(in, buffer, sizeof buffer);
        // Interrupted reads and writes are retried, and a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // n == 0 is end of file and counts as success; a read error fails the copy.
            ok = n == 0;
            break;
        }
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    close(in);
    // A failed close also counts as a failed copy.
    ok = (close(out) == 0) && ok;
    // rename replaces any existing target in a single step.
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;  // the caller tells a full disk from other failures
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    (void)lastModified;  // kept in the list of stored URLs; the file's times are the store time
    return true;
}

bool YUrlCache::Store(const std::string& url, const std::string& sourcePath,
                      int64_t lastModified, std::string& outPath) {
    std::string root;
    std::string rest = url;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // A URL under a known media prefix goes to the media folder with the prefix removed, even
        // when writeCache is off.
        if (useMediaDirectory && mediaValid_) {
            for (const char* const* p = kMediaPrefixes; *p; ++p) {
                size_t n = std::strlen(*p);
                if (url.compare(0, n, *p) == 0) {
                    root = mediaDirectory_;
                    rest = url.substr(n);
                    break;
                }
            }
        }
        if (root.empty()) {
            // Any other URL needs the writable cache.
            if (!writeCache || !valid_) return false;
            root = directory_;
        }
    }
    if (IsUncachable(url)) return false;
    std::string relative = UrlToPath(rest);
    if (relative.empty() || relative.back() == '/') return false;
    std::string target;
    if (!CreatePath(root, relative, target)) return false;
    outPath = target;
    if (!CopyIntoCache(sourcePath, target, false, lastModified)) {
        // After a full-disk error, the copy is retried once after Clean, but only for the general
        // cache and only when no clean is already running.
        if ((errno == ENOSPC || errno == ENOMEM) && !cleaning_ && root == directory_) {
            Clean();
            if (!CopyIntoCache(sourcePath, target, false, lastModified)) return false;
        } else {
            return false;
        }
    }
    CacheFileInfo info;
    if (!GetFileInfo(target, info)) return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // known_ records each path a URL was stored at (each path once) and the newest lastModified.
    Known& k = known_[url];
    if (std::find(k.paths.begin(), k.paths.end(), target) == k.paths.end()) k.paths.push_back(target);
    k.time = Later(k.time, lastModified);
    // addedBytes feeds NeedsCleaning until the next Clean resets it.
    addedBytes += info.size;
    return true;
}

bool YUrlCache::LookupMedia(const std::string& nameIn, std::string& outPath,
                            CacheFileInfo* infoOut, bool* isLocal) {
    std::string name = nameIn;
    // Backslashes become slashes and leading slashes are removed, so the name is always relative
    // to each root.
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
    if (name.empty()) return false;
    std::vector<std::string> roots;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // The media folder comes first, then the mirror roots in order.
        if (mediaValid_) roots.push_back(mediaDirectory_);
        roots.insert(roots.end(), mirrorRoots_.begin(), mirrorRoots_.end());
    }
    for (const std::string& root : roots) {
        std::string candidate = root + name;
        CacheFileInfo info;
        // A name that climbs out of its root is never answered.
        if (!SafeUnder(root, candidate) || !GetFileInfo(candidate, info)) continue;
        outPath = candidate;
        if (infoOut) *infoOut = info;
        // isLocal is set only on a hit; a miss leaves it unchanged.
        if (isLocal) *isLocal = true;
        return true;
    }
    return false;
}

bool YUrlCache::IsKnown(const std::string& url, const std::string& path) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = known_.find(url);
    return it != known_.end() &&
           std::find(it->second.paths.begin(), it->second.paths.end(), path) !=
               it->second.paths.end();
}

void YUrlCache::RememberDownload(const std::string& url, const std::string& path, int64_t time) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Known& k = known_[url];
    if (std::find(k.paths.begin(), k.paths.end(), path) == k.paths.end()) k.paths.push_back(path);
    k.time = Later(k.time, time);
}

int64_t YUrlCache::GetFreeSpace() const {
    std::string dir;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        dir = directory_;
    }
    struct statvfs fs;
    if (dir.empty() || statvfs(dir.c_str(), &fs) != 0) return 0;
    // Space available to unprivileged users: f_bavail blocks of f_frsize bytes. The result is 0
    // when unknown, which NeedsCleaning treats as below any positive minFree.
    return int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
}

bool YUrlCache::Clean() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Only a folder that this program marked as its cache is ever cleaned.
    if (!valid_ || !IsMarkedCache(directory_)) return false;
    // While cleaning_ is set, Store will not call Clean again.
    cleaning_ = true;
    std::vector<TreeEntry> entries;
    int64_t total = 0;
    Collect(directory_, entries, total, stop_, true);
    // Measuring the whole tree replaces the tracked usedBytes with the real size.
    usedBytes = total;
    int64_t free = GetFreeSpace();
    int64_t need = 0;
    // The amount to free is the larger of the excess over maxUsed and the shortfall under minFree,
    // plus a margin equal to the larger of an eighth of that amount and an eighth of maxUsed.
    // Example: maxUsed 80 MB, 90 MB used, ample free space: need is 10 MB, the margin is max(1.25,
    // 10) MB, so 20 MB in all.
    if (maxUsed != 0 && usedBytes > maxUsed) need = usedBytes - maxUsed;
    if (minFree != 0 && free < minFree) need = std::max(need, minFree - free);
    if (need > 0) need += std::max(need / 8, maxUsed / 8);
    bool ran = false;
    // A need of 102400 bytes or less deletes nothing, but the counters below are still reset.
    if (need > 102400 && !stop_) {
        ran = true;
        // Oldest first; stable_sort keeps the parent-first order among entries with equal times.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TreeEntry& a, const TreeEntry& b) { return a.time < b.time; });
        int64_t freed = 0;
        size_t stoppedAt = 0;
        // stoppedAt records how far the walk got, which bounds the folder pass below.
        for (size_t i = 0; i < entries.size() && freed < need && !stop_; ++i) {
            stoppedAt = i + 1;
            const TreeEntry& e = entries[i];
            if (e.isDirectory) continue;
            if (!SafeUnder(directory_, e.path)) continue;
            if (unlink(e.path.c_str()) == 0) freed += e.size;
        }
        for (size_t i = 0; i < stoppedAt && !stop_; ++i) {
            const TreeEntry& e = entries[i];
            // rmdir succeeds only on an empty folder; a folder sorts after everything it holds, so
            // its files were reached before it.
            if (e.isDirectory && SafeUnder(directory_, e.path)) rmdir(e.path.c_str());
        }
        usedBytes -= freed;
    }
    // This runs whether or not anything was deleted, so NeedsCleaning starts counting again.
    addedBytes = 0;
    cleanNeeded = false;
    lastClean = TheClock().NowSeconds();
    cleaning_ = false;
    return ran;
}

bool YUrlCache::ScanDirectory(const std::string& dir, int64_t& oldest, int64_t& bytes,
                              int64_t& count) {
    std::vector<TreeEntry> entries;
    int64_t total = 0;
    Collect(dir, entries, total, stop_, true);
    for (const TreeEntry& e : entries) {
        if (e.isDirectory) continue;
        // An oldest of 0 counts as unset. The caller's values are added to, not replaced.
        if (oldest == 0 || e.time < oldest) oldest = e.time;
        bytes += e.size;
        ++count;
    }
    return true;
}

bool YUrlCache::DeleteOlderThan(const std::string& dir, int64_t time) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Deleting is allowed only inside a marked cache folder.
    if (!IsMarkedCache(dir)) return false;
    std::vector<TreeEntry> entries;
    int64_t total = 0;
    Collect(dir, entries, total, stop_, true);
    // Deepest first, so that a folder is emptied before it is removed.
    for (auto it = entries.rbegin(); it != entries.rend() && !stop_; ++it) {
        if (!SafeUnder(dir, it->path)) continue;
        if (it->isDirectory) {
            // rmdir removes only an empty folder, so a folder that still holds newer files stays.
            rmdir(it->path.c_str());
            continue;
        }
        struct stat st;
        if (lstat(it->path.c_str(), &st) != 0) continue;
        // A time below 1 deletes every file; otherwise only files whose modify time is earlier
        // than time are deleted.
        if (time < 1 || st.st_mtime < time) unlink(it->path.c_str());
    }
    return true;
}
