#include "media/Gunzip.h"

#include "media/YFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

namespace {

void WriteGzip(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    gzFile gz = gzopen(path.c_str(), "wb");
    gzwrite(gz, content.data(), unsigned(content.size()));
    gzclose(gz);
}

int CountEntries(const std::string& dir) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
    return n;
}

class GunzipTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDir = TheLoader().cacheDirectory;
        savedLimit = TheLoader().maxUnpackedBytes;
        TheLoader().cacheDirectory = tmp / "cache/";
        std::filesystem::create_directories(tmp / "cache");
    }
    void TearDown() override {
        TheLoader().cacheDirectory = savedDir;
        TheLoader().maxUnpackedBytes = savedLimit;
    }
    TempDir tmp;
    std::string savedDir;
    int64_t savedLimit = 0;
};

TEST_F(GunzipTest, UnpackedCopies) {
    const std::string gif = "GIF89a....";
    WriteGzip(tmp / "in/tex.gif.gz", gif);
    WriteGzip(tmp / "in/world.wrz", "#VRML V2.0 utf8\n");
    WriteGzip(tmp / "cache/mislabelled.dat", gif);
    WriteFile(tmp / "in/plain.dat", "#VRML V2.0 utf8\n");
    WriteGzip(tmp / "in/empty.gz", "");
    struct Case {
        std::string source;
        std::string target;  // empty: nothing unpacked
        int32_t typeAfter;
        std::string content;
    } cases[] = {
        {tmp / "in/tex.gif.gz", tmp / ("cache/" + MakeCacheFileName(tmp / "in/tex.gif")), -1, gif},
        {tmp / "in/world.wrz",
         tmp / ("cache/" + MakeCacheFileName(tmp / "in/world.wrl")), -1, "#VRML V2.0 utf8\n"},
        // Already in the cache folder and not named as compressed: never onto itself.
        {tmp / "cache/mislabelled.dat", tmp / "cache/mislabelled.dat.uz", -1, gif},
        {tmp / "in/plain.dat", "", 10, ""},
        {tmp / "in/empty", "", -1, ""},
        {tmp / "in/empty.gz", tmp / ("cache/" + MakeCacheFileName(tmp / "in/empty")), -1, ""},
    };
    for (const Case& c : cases) {
        std::string target;
        int32_t type = -1;
        EXPECT_EQ(GunzipToLocalFile(c.source, target, type, true, true), 0) << c.source;
        EXPECT_EQ(type, c.typeAfter) << c.source;
        if (c.target.empty()) continue;
        EXPECT_EQ(target, c.target) << c.source;
        EXPECT_EQ(ReadFile(target), c.content) << c.source;
        EXPECT_TRUE(Exists(c.source)) << "the source is kept";
    }
    EXPECT_EQ(MakeCacheFileName(tmp / "in/tex.gif").find(".gz"), std::string::npos);
}

TEST_F(GunzipTest, StopsPastTheSizeLimitAndLeavesNothing) {
    WriteGzip(tmp / "in/big.gif.gz", std::string(100000, 'a'));
    WriteFile(tmp / "in/broken.gif.gz", "\x1f\x8b not really gzip data");
    std::string whole = ReadFile(tmp / "in/big.gif.gz");
    WriteFile(tmp / "in/cut.gif.gz", whole.substr(0, whole.size() / 2));
    TheLoader().maxUnpackedBytes = 50000;
    int before = CountEntries(tmp / "cache");
    std::string target;
    int32_t type = 0;
    EXPECT_EQ(GunzipToLocalFile(tmp / "in/big.gif.gz", target, type, true, true), -1);
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(GunzipToLocalFile(tmp / "in/broken.gif.gz", target, type, true, true), -1);
    TheLoader().maxUnpackedBytes = 1 << 20;
    EXPECT_EQ(GunzipToLocalFile(tmp / "in/cut.gif.gz", target, type, true, true), -1)
        << "a stream cut short is not a complete copy";
    EXPECT_EQ(CountEntries(tmp / "cache"), before) << "no partial or temporary file";
    EXPECT_EQ(GunzipFile(tmp / "in/big.gif.gz", tmp / "in/big.gif.gz", false), -1);
    EXPECT_TRUE(Exists(tmp / "in/big.gif.gz"));
}

TEST(VrmlInputBuffer, ReadsPlainAndGzipAlike) {
    TempDir tmp;
    std::string text = "#VRML V2.0 utf8\n";
    for (int i = 0; i < 3000; ++i) text += "Shape { geometry Box {} }\n";
    WriteFile(tmp / "plain.wrl", text);
    WriteGzip(tmp / "packed.wrl", text);
    for (const char* name : {"plain.wrl", "packed.wrl"}) {
        VrmlInputBuffer in;
        ASSERT_EQ(in.Open((tmp / name).c_str()), 0) << name;
        EXPECT_EQ(in.gzipped, std::string(name) == "packed.wrl") << name;
        std::string read;
        while (true) {
            if (in.next == in.end) {
                int c = in.Fill();
                if (c < 0) break;
                read += char(c);
            }
            read.append(reinterpret_cast<char*>(in.next), size_t(in.end - in.next));
            in.next = in.end;
        }
        EXPECT_EQ(read, text) << name;
        EXPECT_EQ(in.failed, 0) << name;
        in.Close();
    }
    WriteFile(tmp / "empty.wrl", "");
    VrmlInputBuffer empty;
    ASSERT_EQ(empty.Open((tmp / "empty.wrl").c_str()), 0);
    EXPECT_EQ(empty.Fill(), -1);
    EXPECT_EQ(empty.failed, 0) << "an empty file is not a read error";
    VrmlInputBuffer missing;
    EXPECT_EQ(missing.Open((tmp / "missing.wrl").c_str()), -1);
}

TEST(VrmlInputBuffer, RecordsABrokenStream) {
    TempDir tmp;
    std::string text;
    for (int i = 0; i < 100000; ++i) text += char(i * 7919 % 251);
    gzFile gz = gzopen((tmp / "w.wrl").c_str(), "wb");
    gzwrite(gz, text.data(), unsigned(text.size()));
    gzclose(gz);
    std::string bytes = ReadFile(tmp / "w.wrl");
    WriteFile(tmp / "cut.wrl", bytes.substr(0, bytes.size() / 2) + std::string(64, '\x55'));
    VrmlInputBuffer in;
    ASSERT_EQ(in.Open((tmp / "cut.wrl").c_str()), 0);
    while (in.Fill() >= 0) {
    }
    EXPECT_EQ(in.failed, 1);
    EXPECT_FALSE(in.errorText.empty());
}

}  // namespace
