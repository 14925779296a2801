/*
 * Checks a URL cache: how URLs become relative paths under the cache root, that storing and lookup
 * stay under the root and never pass through links, which URLs are never cached, the expiry modes,
 * cleaning that deletes the oldest files down to a size limit, which folders are accepted or
 * cleaned, read-only drive roots, and the media folder with its mirrors. Each CacheTest case
 * starts from a fresh temporary folder whose cache directory does not yet exist, plus a small
 * source file to store. Cases that install a FixedClock with SetClock remove it again at their
 * end, so that later cases do not run on frozen time.
 */
#include "media/YUrlCache.h"

#include "platform/Clock.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A Clock whose NowSeconds always returns the value it was built with, so ages and expiry limits
// can be worked out exactly.
class FixedClock : public Clock {
public:
    explicit FixedClock(int64_t now) : now_(now) {}
    int64_t NowSeconds() const override { return now_; }
    int64_t now_;
};

// Sets both the access and the modification time of path to t seconds. AT_SYMLINK_NOFOLLOW changes
// a link itself rather than its target. The result of utimensat is not checked.
void SetTimes(const std::string& path, int64_t t) {
    timespec times[2] = {{time_t(t), 0}, {time_t(t), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// From the cases: a fragment is dropped, and a non-http scheme gets its own folder such as
// "https_". The characters '?', ':', '~', ',' and '\' become '_', and doubled slashes collapse.
// Segments made only of dots are percent-encoded, so they can never step up a level. A URL with an
// empty host maps to "", which later calls treat as not cacheable.
TEST(YUrlCache, UrlToPathStaysRelative) {
    struct Case {
        const char* url;
        const char* path;
    } cases[] = {
        {"http://host/dir/a.wrl", "host/dir/a.wrl"},
        {"http://host/dir/a.wrl#view", "host/dir/a.wrl"},
        {"https://host/a.wrl", "https_/host/a.wrl"},
        {"http://h/q.cgi?a=b/c", "h/q.cgi_a=b/c"},
        {"http://h:8080/x~y,z", "h_8080/x_y_z"},
        {"http://h/../../etc/passwd", "h/%2E%2E/%2E%2E/etc/passwd"},
        {"http://h/./a/.../b", "h/%2E/a/%2E%2E%2E/b"},
        {"http://h/a\\..\\..\\b", "h/a_.._.._b"},
        {"http:///etc/passwd", ""},
        {"http://", ""},
        {"http://h//a", "h/a"},
    };
    // The URL is streamed with a failure so that the failing case is named.
    for (const Case& c : cases) EXPECT_EQ(YUrlCache::UrlToPath(c.url), c.path) << c.url;
}

class CacheTest : public ::testing::Test {
protected:
    // The cache folder is created by SetCacheDirectory. The source file plays the part of a
    // finished download that Store copies in.
    void SetUp() override {
        ASSERT_TRUE(cache.SetCacheDirectory(tmp / "cache"));
        source = tmp / "download.bin";
        WriteFile(source, "content");
    }
    // tmp is declared before cache, so it is built first and destroyed last, outliving the cache
    // that works inside it.
    TempDir tmp;
    YUrlCache cache;
    std::string source;
};

// Dot segments in the path and in the query must all land inside the cache. The stored path must
// hold no "/../", and Lookup must return exactly the stored file.
TEST_F(CacheTest, StoreAndLookupStayUnderTheRoot) {
    const char* urls[] = {"http://h/../../outside.wrl", "http://h/./../x/../../y.wrl",
                          "http://h/a/b.wrl?x=/../../z"};
    for (const char* url : urls) {
        std::string stored, found;
        ASSERT_TRUE(cache.Store(url, source, 0, stored)) << url;
        EXPECT_TRUE(cache.IsInsideCache(stored)) << url << " -> " << stored;
        EXPECT_EQ(stored.find("/../"), std::string::npos) << stored;
        EXPECT_TRUE(cache.Lookup(url, 0, found, nullptr)) << url;
        EXPECT_EQ(found, stored);
    }
    // Nothing was written next to the cache through the ".." segments.
    EXPECT_FALSE(Exists(tmp / "outside.wrl"));
    std::string out;
    // An empty host gives an empty relative path, so Store refuses the URL.
    EXPECT_FALSE(cache.Store("http:///etc/x.wrl", source, 0, out)) << "absolute form";
}

TEST_F(CacheTest, LinksInTheTreeAreNeverFollowed) {
    std::string outside = tmp / "outside/";
    WriteFile(outside + "x.wrl", "secret");
    ASSERT_EQ(symlink(outside.c_str(), (tmp / "cache/h").c_str()), 0);
    std::string stored, found;
    EXPECT_FALSE(cache.Store("http://h/y.wrl", source, 0, stored));
    EXPECT_FALSE(Exists(outside + "y.wrl"));
    EXPECT_FALSE(cache.Lookup("http://h/x.wrl", 0, found, nullptr));
    // A limit of 1 byte and no free-space demand make any content too much, so Clean has work to
    // do. The 300000-byte file at the root gives it something to delete, and Clean is expected to
    // report true.
    cache.maxUsed = 1;
    cache.minFree = 0;
    WriteFile(tmp / "cache/big.bin", std::string(300000, 'x'));
    EXPECT_TRUE(cache.Clean());
    EXPECT_TRUE(Exists(outside + "x.wrl")) << "cleaning must not delete through a link";
}

// URLs with cgi-bin or no_cache in their path are neither stored nor found.
TEST_F(CacheTest, NeverCachedUrls) {
    const char* urls[] = {"http://h/cgi-bin/w.wrl", "http://h/no_cache/w.wrl"};
    for (const char* url : urls) {
        std::string stored, found;
        EXPECT_FALSE(cache.Store(url, source, 0, stored)) << url;
        EXPECT_FALSE(cache.Lookup(url, 0, found, nullptr)) << url;
    }
}

TEST_F(CacheTest, ExpiryModes) {
    const int64_t now = 1'800'000'000;
    FixedClock clock(now);
    SetClock(&clock);
    // The run started 100 seconds before now. Mode 0 accepts only copies not older than now, and
    // mode 1 accepts copies made since the run start (now - 101 misses, now - 50 hits). Mode 2
    // allows expiryDays of age (8 days misses, 6 hits), and mode 3 accepts even a copy stamped at
    // second 1.
    cache.runStart = now - 100;
    cache.expiryDays = 7;
    std::string stored;
    ASSERT_TRUE(cache.Store("http://h/w.wrl", source, 0, stored));
    struct Case {
        int mode;
        int64_t copyTime;
        bool hit;
    } cases[] = {
        {0, now - 1, false},          {0, now, true},
        {1, now - 101, false},        {1, now - 50, true},
        {2, now - 8 * 86400, false},  {2, now - 6 * 86400, true},
        {3, 1, true},
    };
    for (const Case& c : cases) {
        cache.expiryMode = c.mode;
        SetTimes(stored, c.copyTime);
        std::string found;
        // GetExpiryTime is read again for each case, because it depends on the expiryMode just
        // set.
        EXPECT_EQ(cache.Lookup("http://h/w.wrl", cache.GetExpiryTime(), found, nullptr), c.hit)
            << "mode " << c.mode << " copy age " << now - c.copyTime;
    }
    // Removes the fixed clock so later cases do not see frozen time.
    SetClock(nullptr);
}

TEST_F(CacheTest, CleaningDeletesOldestFirstDownToTheLimit) {
    const int kFiles = 60;
    const int64_t kSize = 10240;
    // 60 files of 10240 bytes are spread over d0, d1 and d2. File i is stamped 60 * i seconds
    // after the base, so a lower index means an older file, whichever folder it is in.
    for (int i = 0; i < kFiles; ++i) {
        std::string path = tmp / ("cache/h/d" + std::to_string(i % 3) + "/f" +
                                   std::to_string(i) + ".bin");
        WriteFile(path, std::string(size_t(kSize), 'x'));
        SetTimes(path, 1'700'000'000 + i * 60);
    }
    cache.maxUsed = 50 * kSize;
    cache.minFree = 0;
    cache.addedBytes = kSize;
    cache.cleanNeeded = true;
    EXPECT_TRUE(cache.Clean());
    // A cleaning run from anywhere answers the need and restarts the count of stored bytes.
    EXPECT_FALSE(cache.cleanNeeded);
    EXPECT_EQ(cache.addedBytes, 0);
    // 10 files over the limit, plus the larger of an eighth of the excess and of the limit.
    const int64_t need = 10 * kSize + std::max<int64_t>(10 * kSize / 8, 50 * kSize / 8);
    const int deleted = int((need + kSize - 1) / kSize);
    for (int i = 0; i < kFiles; ++i) {
        std::string path = tmp / ("cache/h/d" + std::to_string(i % 3) + "/f" +
                                   std::to_string(i) + ".bin");
        // Files 0 to 16, the oldest, are gone, and files 17 to 59 remain, across all three
        // subfolders.
        EXPECT_EQ(Exists(path), i >= deleted) << "file " << i;
    }
    EXPECT_EQ(cache.usedBytes, (kFiles - deleted) * kSize);
    // A cleaning run leaves the mark file at the cache root.
    EXPECT_TRUE(Exists(tmp / "cache/" + YUrlCache::MarkFileName()));

    // Too little to gain: nothing goes, the size is still counted.
    cache.maxUsed = (kFiles - deleted) * kSize - 1000;
    // The limit is now only 1000 bytes under the 440320 in use. Clean reports false and usedBytes
    // stays at 440320.
    EXPECT_FALSE(cache.Clean());
    EXPECT_EQ(cache.usedBytes, (kFiles - deleted) * kSize);
}

// An existing folder holding a user's file is accepted as the cache but not marked. So Clean and
// DeleteOlderThan both refuse it, and the photo survives. A folder that SetCacheDirectory creates
// is marked, and can then be emptied.
TEST(YUrlCacheFolders, OnlyMarkedFoldersAreCleaned) {
    TempDir tmp;
    WriteFile(tmp / "mine/photo.jpg", std::string(300000, 'p'));
    YUrlCache cache;
    ASSERT_TRUE(cache.SetCacheDirectory(tmp / "mine"));
    EXPECT_FALSE(YUrlCache::IsMarkedCache(tmp / "mine"));
    cache.maxUsed = 1;
    cache.minFree = 0;
    EXPECT_FALSE(cache.Clean());
    EXPECT_FALSE(cache.DeleteOlderThan(cache.Directory(), 0));
    EXPECT_TRUE(Exists(tmp / "mine/photo.jpg"));

    ASSERT_TRUE(cache.SetCacheDirectory(tmp / "new/cache"));
    EXPECT_TRUE(YUrlCache::IsMarkedCache(tmp / "new/cache")) << "a created folder is marked";
    struct stat st;
    ASSERT_EQ(stat((tmp / "new/cache").c_str(), &st), 0);
    // The mask keeps only the group and other permission bits; zero means that only the owner has
    // any access.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the cache folder is private";
    WriteFile(tmp / "new/cache/h/a.wrl", "x");
    EXPECT_TRUE(cache.DeleteOlderThan(cache.Directory(), 0));
    EXPECT_FALSE(Exists(tmp / "new/cache/h/a.wrl"));
    EXPECT_TRUE(YUrlCache::IsMarkedCache(tmp / "new/cache")) << "the mark survives emptying";
}

// Refused: empty or blank paths, "/x", the root, system folders, and the home folder with or
// without a trailing slash. Each refusal leaves the cache invalid with writeCache off. Without
// HOME, the root is simply tested twice more.
TEST(YUrlCacheFolders, RefusedFolders) {
    const char* home = getenv("HOME");
    std::string cases[] = {"", "   ", "/x", "/", "/usr/share/tovel-cache", "/etc/cache",
                           home ? std::string(home) : std::string("/"),
                           home ? std::string(home) + "/" : std::string("/")};
    for (const std::string& path : cases) {
        YUrlCache cache;
        EXPECT_FALSE(cache.SetCacheDirectory(path)) << "'" << path << "'";
        EXPECT_FALSE(cache.IsValid());
        EXPECT_FALSE(cache.writeCache) << path;
    }
    TempDir tmp;
    WriteFile(tmp / "file", "x");
    YUrlCache cache;
    EXPECT_FALSE(cache.SetCacheDirectory(tmp / "file")) << "not a folder";
    // A link to an acceptable folder is still refused.
    ASSERT_EQ(symlink(tmp.path().c_str(), (tmp / "link").c_str()), 0);
    EXPECT_FALSE(cache.SetCacheDirectory(tmp / "link")) << "a link";
    // A folder of another user (only root can make one to test with).
    if (geteuid() == 0) {
        // Only root can chown, so other users skip this case.
        ASSERT_EQ(mkdir((tmp / "theirs").c_str(), 0755), 0);
        ASSERT_EQ(chown((tmp / "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(cache.SetCacheDirectory(tmp / "theirs")) << "owned by someone else";
    }
}

TEST(YUrlCacheFolders, ReadonlyRoots) {
    TempDir tmp;
    WriteFile(tmp / "cd0/cache/info.txt", "");
    WriteFile(tmp / "cd0/cache/h/w.wrl", "#VRML V2.0 utf8\n");
    YUrlCache cache;
    // listCdromDrives is replaced so that "cdrom" resolves to one fake drive with a trailing
    // slash, whatever drives the machine has.
    cache.listCdromDrives = [&] { return std::vector<std::string>{tmp / "cd0/"}; };
    // "cdrom1" names a second drive, which the one-entry list does not have.
    EXPECT_FALSE(cache.SetReadonlyDirectories("cdrom1:\\cache")) << "only one drive";
    // From the ';' list, the missing folder and the repeated cdrom entry are dropped, leaving one
    // root with a trailing slash.
    EXPECT_TRUE(cache.SetReadonlyDirectories("cdrom:\\cache;" + tmp / "missing;cdrom:\\cache"));
    ASSERT_EQ(cache.ReadonlyRoots().size(), 1u);
    EXPECT_EQ(cache.ReadonlyRoots()[0], tmp / "cd0/cache/");
    std::string found;
    EXPECT_TRUE(cache.Lookup("http://h/w.wrl", 0, found, nullptr));
    EXPECT_EQ(found, tmp / "cd0/cache/h/w.wrl");
}

TEST(YUrlCacheMedia, MediaFolderAndMirrors) {
    TempDir tmp;
    WriteFile(tmp / "media/textures/wood.jpg", "jpg");
    WriteFile(tmp / "mirror/info.txt", "");
    WriteFile(tmp / "mirror/sounds/bell.wav", "wav");
    WriteFile(tmp / "secret.txt", "x");
    YUrlCache cache;
    ASSERT_TRUE(cache.SetCacheDirectory(tmp / "cache"));
    std::string found;
    bool local = false;
    EXPECT_FALSE(cache.LookupMedia("textures/wood.jpg", found, nullptr, &local)) << "nothing set";

    ASSERT_TRUE(cache.SetMediaDirectory(tmp / "media"));
    // SetMirrorRoots takes a ';' list: the http entry becomes mediaBaseUrl, and the folder entry
    // becomes a mirror searched after the media folder.
    EXPECT_TRUE(cache.SetMirrorRoots("http://media.example/lib/;" + tmp / "mirror"));
    EXPECT_EQ(cache.mediaBaseUrl, "http://media.example/lib/");
    struct Case {
        const char* name;
        std::string path;  // empty: not found
    } cases[] = {
        {"textures/wood.jpg", tmp / "media/textures/wood.jpg"},
        {"textures\\wood.jpg", tmp / "media/textures/wood.jpg"},
        {"sounds/bell.wav", tmp / "mirror/sounds/bell.wav"},
        {"sounds/none.wav", ""},
        {"../secret.txt", ""},
        {"textures/../../secret.txt", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Both outputs are reset so that a value left from the previous case cannot pass this one.
        found.clear();
        local = false;
        EXPECT_EQ(cache.LookupMedia(c.name, found, nullptr, &local), !c.path.empty()) << c.name;
        EXPECT_EQ(found, c.path) << c.name;
        EXPECT_EQ(local, !c.path.empty()) << c.name;
    }

    // Downloads from the media library's web location are kept in the media folder,
    // even when the cache itself stores nothing.
    WriteFile(tmp / "download.bin", "png");
    cache.writeCache = false;
    std::string stored;
    // A URL made of the first media prefix plus a relative name is stored under the same name in
    // the media folder. The other host is refused, because writeCache is off.
    std::string url = std::string(YUrlCache::MediaPrefixes()[0]) + "textures/stone.png";
    ASSERT_TRUE(cache.Store(url, tmp / "download.bin", 0, stored));
    EXPECT_EQ(stored, tmp / "media/textures/stone.png");
    EXPECT_FALSE(cache.Store("http://other/stone.png", tmp / "download.bin", 0, stored));

    // A failed SetMediaDirectory also drops the folder set earlier, so wood.jpg, found before, is
    // no longer found.
    EXPECT_FALSE(cache.SetMediaDirectory("  ")) << "the same rules as the cache folder";
    EXPECT_FALSE(cache.IsMediaValid());
    EXPECT_FALSE(cache.LookupMedia("textures/wood.jpg", found, nullptr, &local));

    Settings machine;
    machine.SetString("SOFTWARE\\WEB3D\\PROTOCOLS\\urn\\web3d\\media", "default", "  /opt/media ");
    // The "default" value under the media key is read, with the surrounding blanks trimmed.
    EXPECT_EQ(YUrlCache::ReadMediaRoot(machine), "/opt/media");
}

TEST(YUrlCacheMedia, CleaningNeedsAndAges) {
    const int64_t now = 1'800'000'000;
    FixedClock clock(now);
    SetClock(&clock);
    YUrlCache cache;
    cache.maxUsed = 1000;
    cache.minFree = 0;
    // With a limit of 1000, 900 + 50 = 950 stays under it, while 900 + 101 = 1001 goes over. With
    // no scan yet (used 0), cleaning is due once the added bytes reach 50, a twentieth of the
    // limit.
    struct Case {
        int64_t used, added;
        bool needed;
    } cases[] = {
        {900, 50, false},
        {900, 101, true},  // over the limit
        {0, 49, false},
        {0, 50, true},     // no scan yet: a twentieth of the limit added
    };
    for (const Case& c : cases) {
        cache.usedBytes = c.used;
        cache.addedBytes = c.added;
        cache.cleanNeeded = false;
        EXPECT_EQ(cache.NeedsCleaning(1000), c.needed) << c.used << " + " << c.added;
    }
    // With no valid folder, CleanIfNeeded fails, and cleanNeeded is false afterwards.
    EXPECT_FALSE(cache.CleanIfNeeded()) << "no valid folder to clean";
    EXPECT_FALSE(cache.cleanNeeded);

    cache.expiryDays = 7;
    // Without a second argument the age limit is expiryDays (8 days old is over 7, 6 is not). An
    // explicit 1 makes a 2-day-old time too old.
    EXPECT_TRUE(cache.IsOlderThanDays(now - 8 * 86400));
    EXPECT_FALSE(cache.IsOlderThanDays(now - 6 * 86400));
    EXPECT_TRUE(cache.IsOlderThanDays(now - 2 * 86400, 1));
    SetClock(nullptr);
}

}  // namespace
