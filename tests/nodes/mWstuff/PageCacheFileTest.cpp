/*
 * Tests the page cache file helpers. FileName makes a file name from a number and a URL,
 * IsPlainName refuses names that could leave the folder, and Folder takes the cache setting only
 * when it is plain. Write and Read keep a URL, body, thumbnail and page in one gzip file. The
 * layout is a 1024-byte NUL-padded URL, a 15-byte decimal body length at offset 1024, the body,
 * 4096 thumbnail bytes and 4194304 page bytes. Read returns 1 on success and -2 for a missing file
 * or any layout that does not add up.
 */
#include "nodes/mWstuff/PageCacheFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "platform/Settings.h"
#include "support/TempDir.h"
#include "platform/DataRoot.h"

namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // Byte i is i * 7 + seed cut to 8 bits; for example, seed 3 gives 3, 10, 17.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + seed);
    return v;
}

// The uncompressed content of a gzip file.
std::string Inflate(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    std::string out;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    gzclose(f);
    return out;
}

void WriteGz(const std::string& path, const std::string& content) {
    gzFile f = gzopen(path.c_str(), "wb");
    gzwrite(f, content.data(), unsigned(content.size()));
    gzclose(f);
}

TEST(PageCacheFile, NamesFromUrls) {
    const std::string longPath(300, 'x');
    struct Case {
        const char* url;
        std::string name;
    } cases[] = {
        {"http://host/a?b=c", "1000000000.host.a.b.c"},
        {"http://host/", "1000000000.host_"},
        {"https://host/a", "1000000000.host.a"},
        {"http://h:8080/p&q%r\\s", "1000000000.h.8080.p.q.r.s"},
        {"about:blank", "1000000000.blank"},
    };
    for (const Case& c : cases) EXPECT_EQ(PageCache::FileName(1000000000, c.url), c.name) << c.url;

    const std::string name = PageCache::FileName(7, "http://h/" + longPath);
    EXPECT_LE(name.size(), 255u);
    // "7." is two characters, so the 200 characters after it are the start of the mangled URL.
    EXPECT_EQ(name.substr(0, 2 + 200), "7." + ("h." + longPath).substr(0, 200));
    EXPECT_NE(name, PageCache::FileName(7, "http://h/" + longPath + "y")) << "the hash tells long URLs apart";
}

TEST(PageCacheFile, PlainNamesOnly) {
    // Empty names, dot names and anything with a slash, a backslash or a drive colon are refused.
    for (const char* bad : {"", ".", "..", "..\\x", "../x", "a/b", "c:x"}) EXPECT_FALSE(PageCache::IsPlainName(bad)) << bad;
    EXPECT_TRUE(PageCache::IsPlainName("1000000000.host.a.b.c"));
}

TEST(PageCacheFile, FolderTakesPlainSettingOnly) {
    Settings settings;
    SetAppSettings(&settings);
    const std::string root = platform::DataRoot();
    settings.SetString("Themes", "htmlcachdir", "MyCache");
    // The folder is DataRoot, then mWstuff/, then the setting and a slash. A setting with path
    // parts falls back to mWDefaultHtmlCache.
    EXPECT_EQ(PageCache::Folder(), root + "mWstuff/MyCache/");
    settings.SetString("Themes", "htmlcachdir", "../../etc");
    EXPECT_EQ(PageCache::Folder(), root + "mWstuff/mWDefaultHtmlCache/");
    // settings is a local, so the global pointer is cleared before it goes out of scope.
    SetAppSettings(nullptr);
}

TEST(PageCacheFile, LayoutAndRoundTrip) {
    TempDir dir;
    const auto thumb = Pattern(PageCache::kThumbnailBytes, 3);
    const auto page = Pattern(PageCache::kPageBytes, 5);
    // Runs once with an empty body and once with a 13-byte body. é takes two bytes in UTF-8, and
    // the length counts bytes.
    for (const std::string& body : {std::string(), std::string("<b>h\xC3\xA9llo</b>")}) {
        const std::string path = dir / "f";
        ASSERT_TRUE(PageCache::Write(path, "http://host/a", body, thumb.data(), page.data()));
        const std::string raw = Inflate(path);
        const size_t L = body.size();
        // For the 13-byte body: 1039 + 13 + 4096 + 4194304 = 4199452 bytes.
        ASSERT_EQ(raw.size(), 1039 + L + 4096 + 4194304u);
        // STREQ stops at the first NUL, so this shows the URL is followed by padding. Byte 1023
        // stays NUL even for a full-length URL.
        EXPECT_STREQ(raw.c_str(), "http://host/a");
        EXPECT_EQ(raw[1023], '\0');
        EXPECT_STREQ(raw.c_str() + 1024, std::to_string(L).c_str());
        EXPECT_EQ(raw.substr(1039, L), body);
        EXPECT_EQ(0, std::memcmp(raw.data() + 1039 + L, thumb.data(), 4096));
        EXPECT_EQ(0, std::memcmp(raw.data() + 1039 + L + 4096, page.data(), page.size()));

        PageCache::Content in;
        ASSERT_EQ(PageCache::Read(path, in), 1);
        EXPECT_EQ(in.url, "http://host/a");
        EXPECT_EQ(in.body, body);
        EXPECT_EQ(in.thumbnail, thumb);
        EXPECT_EQ(in.page, page);
    }
    // A URL of 1024 characters or more is cut to 1023.
    ASSERT_TRUE(PageCache::Write(dir / "g", std::string(2000, 'u'), "", thumb.data(), page.data()));
    PageCache::Content in;
    ASSERT_EQ(PageCache::Read(dir / "g", in), 1);
    EXPECT_EQ(in.url.size(), 1023u);
}

TEST(PageCacheFile, DamagedFilesGiveMinusTwo) {
    TempDir dir;
    const std::string images(4096 + 4194304, '\x7f');
    auto header = [](const std::string& length) {
        std::string h(1039, '\0');
        std::memcpy(h.data(), "http://h/", 9);
        std::memcpy(h.data() + 1024, length.data(), length.size());
        return h;
    };
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"short header", std::string(100, 'a')},
        {"body longer than the file", header("50") + "abc" + images},
        {"images cut short", header("3") + "abc" + images.substr(0, 5000)},
        {"huge length", header("99999999999999") + "abc" + images},
        {"trailing bytes", header("3") + "abc" + images + "zz"},
        {"length above 16 MiB", header("16777217") + std::string(16777217, 'b') + images},
    };
    // Each case breaks the layout one way. Length 50 with 3 body bytes leaves the file 47 bytes
    // short, and trailing bytes run past the page. 16777217 is one past 16 MiB and is refused even
    // though the file matches it.
    for (const Case& c : cases) {
        WriteGz(dir / "bad", c.content);
        PageCache::Content in;
        EXPECT_EQ(PageCache::Read(dir / "bad", in), -2) << c.name;
    }
    PageCache::Content in;
    EXPECT_EQ(PageCache::Read(dir / "missing", in), -2);
    // A length field that is not a number reads as 0.
    WriteGz(dir / "zero", header("x9") + images);
    EXPECT_EQ(PageCache::Read(dir / "zero", in), 1);
}

}  // namespace
