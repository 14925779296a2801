/*
 * Exercises the gzip helpers on real files written with zlib in a temporary folder. It covers
 * unpacking into the loader's cache folder, limits on unpacked size, the VRML reader's buffered
 * input over plain and gzip files, opening through a pipe or an unpacked copy, unpacking beside
 * the source, and the text checks for HTML, moved pages and the gzip magic. The fixture points the
 * shared loader's cache folder at the temporary folder. It restores that folder and both byte
 * limits afterwards, because tests change these shared settings.
 */
#include "media/Gunzip.h"

#include "media/ReadVrmlFile.h"
#include "media/YFile.h"
#include "support/CapturingReporter.h"
#include "support/TempDir.h"
#include "vrml/YvScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

namespace {

// Parent folders are made first, because gzopen opens the path as given and does not create
// folders. Return values are not checked.
void WriteGzip(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    gzFile gz = gzopen(path.c_str(), "wb");
    gzwrite(gz, content.data(), unsigned(content.size()));
    gzclose(gz);
}

// Counting entries lets a test prove that a failed unpack leaves no partial or temporary file
// behind.
int CountEntries(const std::string& dir) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
    return n;
}

class GunzipTest : public ::testing::Test {
protected:
    // The three loader settings are saved before any test changes them. The cache path is given
    // with a trailing slash.
    void SetUp() override {
        savedDir = TheLoader().cacheDirectory;
        savedLimit = TheLoader().maxUnpackedBytes;
        savedDownloadLimit = TheLoader().maxDownloadBytes;
        TheLoader().cacheDirectory = tmp / "cache/";
        std::filesystem::create_directories(tmp / "cache");
    }
    void TearDown() override {
        TheLoader().cacheDirectory = savedDir;
        TheLoader().maxUnpackedBytes = savedLimit;
        TheLoader().maxDownloadBytes = savedDownloadLimit;
    }
    TempDir tmp;
    std::string savedDir;
    int64_t savedLimit = 0;
    int64_t savedDownloadLimit = 0;
};

// Compressed sources unpack to a cache name built from the source path, with ".gz" dropped or
// ".wrz" turned into ".wrl". A compressed file already in the cache folder gets ".uz" appended
// instead. An uncompressed file is not copied, and its type is set to the code a VRML header
// sniffs as. A missing source still returns 0 and leaves the type at -1, and an empty gzip file
// unpacks to an empty file.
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

// Three sources fail with -1: one that unpacks to 100000 bytes against a limit of 50000, one with
// the gzip magic followed by junk, and one cut to half its length.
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
    // The limit is raised to 1 MiB before the cut case, so only the truncation can make that case
    // fail.
    TheLoader().maxUnpackedBytes = 1 << 20;
    EXPECT_EQ(GunzipToLocalFile(tmp / "in/cut.gif.gz", target, type, true, true), -1)
        << "a stream cut short is not a complete copy";
    EXPECT_EQ(CountEntries(tmp / "cache"), before) << "no partial or temporary file";
    // Unpacking a file onto its own path is refused, and the source survives.
    EXPECT_EQ(GunzipFile(tmp / "in/big.gif.gz", tmp / "in/big.gif.gz", false), -1);
    EXPECT_TRUE(Exists(tmp / "in/big.gif.gz"));
}

// A small download that unpacks to a great deal (a gzip bomb) is read only up
// to the limit for unpacked content, which is never above the download limit,
// and the reader says why it stopped.
TEST_F(GunzipTest, TheVrmlReaderStopsAGzipBombAtTheUnpackLimit) {
    // Three MiB of spaces compress to under 10000 bytes, as the next check confirms.
    WriteGzip(tmp / "bomb.wrl", "#VRML V2.0 utf8\n" + std::string(3 << 20, ' ') + "Group { }\n");
    EXPECT_LT(ReadFile(tmp / "bomb.wrl").size(), 10000u);
    // In each case one limit is 1 MiB and the other is far above it. The warning names 1048576
    // both times, so the smaller of the two limits is the one applied.
    struct Case {
        int64_t unpacked, download;
    } const cases[] = {{1 << 20, int64_t(256) << 20}, {int64_t(1) << 30, 1 << 20}};
    for (const Case& c : cases) {
        TheLoader().maxUnpackedBytes = c.unpacked;
        TheLoader().maxDownloadBytes = c.download;
        testsupport::CapturingReporter reporter;
        YvRef<YvScene> scene(new YvScene());
        EXPECT_EQ(ReadVrmlFile((tmp / "bomb.wrl").c_str(), &reporter, scene.get(), 0), -3) << c.unpacked;
        const std::string said = reporter.warnings.empty() ? "" : reporter.warnings.back();
        EXPECT_NE(said.find("unpacked content larger than 1048576 bytes"), std::string::npos) << said;
    }
    // With both limits at 4 MiB, the 3 MiB scene fits and reads with result 0. No reporter is
    // passed here, so a null reporter must be accepted.
    TheLoader().maxUnpackedBytes = 4 << 20;
    TheLoader().maxDownloadBytes = 4 << 20;
    YvRef<YvScene> scene(new YvScene());
    EXPECT_EQ(ReadVrmlFile((tmp / "bomb.wrl").c_str(), nullptr, scene.get(), 0), 0) << "within the limit it reads";
}

// The text is 3000 lines of 26 bytes plus a 16-byte header, 78016 bytes in all. gzipped tells
// whether the file was compressed, and failed stays 0 after a clean read.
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
        // This loop reads the way callers consume the buffer. When next reaches end, Fill refills
        // and returns the first new byte, or a negative value at the end of input. next then
        // already points past that byte, so the rest of the refill is taken from next to end.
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
    // An empty file opens, Fill returns -1 at once and failed stays 0. A missing file makes Open
    // return -1.
    WriteFile(tmp / "empty.wrl", "");
    VrmlInputBuffer empty;
    ASSERT_EQ(empty.Open((tmp / "empty.wrl").c_str()), 0);
    EXPECT_EQ(empty.Fill(), -1);
    EXPECT_EQ(empty.failed, 0) << "an empty file is not a read error";
    VrmlInputBuffer missing;
    EXPECT_EQ(missing.Open((tmp / "missing.wrl").c_str()), -1);
}

// The compressed stream is cut in half and padded with 64 bytes of 0x55, so it breaks partway
// through. Reading until Fill goes negative must then set failed to 1 and leave an error text.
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

// The stream is read to its end and closed here, so callers must not close it again.
std::string ReadAll(FILE* f) {
    std::string out;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// A null pipe skips the test, treating it as no gzip program available. A plain file opens
// directly and leaves the cache empty. Gzip content under a plain ".wrl" name is unpacked to the
// cache name plus ".uz". A name starting with a dash must still be read as a file, and a missing
// file gives null.
TEST_F(GunzipTest, CompressedFilesOpenThroughThePipeOrAnUnpackedCopy) {
    const std::string text = "#VRML V2.0 utf8\nGroup { }\n";
    WriteGzip(tmp / "in/w.wrl.gz", text);
    WriteGzip(tmp / "in/-dash.gz", text);
    WriteGzip(tmp / "in/packed.wrl", text);
    WriteFile(tmp / "in/plain.wrl", text);

    FILE* pipe = OpenGzipPipe(tmp / "in/w.wrl.gz");
    if (!pipe) GTEST_SKIP() << "no gzip program";
    EXPECT_EQ(ReadAll(pipe), text);
    FILE* dash = OpenMaybeCompressed(tmp / "in/-dash.gz", "rb");
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(ReadAll(dash), text) << "a name like an option stays a name";

    FILE* plain = OpenMaybeCompressed(tmp / "in/plain.wrl", "rb");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ReadAll(plain), text);
    EXPECT_EQ(CountEntries(tmp / "cache"), 0);

    FILE* packed = OpenMaybeCompressed(tmp / "in/packed.wrl", "rb");
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(ReadAll(packed), text);
    std::string copy = tmp / ("cache/" + MakeCacheFileName(tmp / "in/packed.wrl") + ".uz");
    EXPECT_EQ(ReadFile(copy), text) << "the unpacked copy lies in the cache folder";
    EXPECT_EQ(OpenMaybeCompressed(tmp / "in/missing.wrl", "rb"), nullptr);
}

// Given either the ".gz" name or the name without it, the helper unpacks base.gz to base in the
// same folder and deletes base.gz.
TEST_F(GunzipTest, GzFilesUnpackBesideThemselves) {
    for (const char* given : {"a.txt.gz", "b.txt"}) {
        std::string name = given;
        std::string base = name.ends_with(".gz") ? name.substr(0, name.size() - 3) : name;
        WriteGzip(tmp / (base + ".gz"), "content of " + base);
        EXPECT_EQ(GunzipGzFile(tmp / name, false), 0) << given;
        EXPECT_EQ(ReadFile(tmp / base), "content of " + base) << given;
        EXPECT_FALSE(FileExists(tmp / (base + ".gz"))) << given << ": the .gz file goes";
    }
    // A missing source gives a negative result. So does an existing file at the unpacked name, and
    // in that case both files stay unchanged.
    EXPECT_LT(GunzipGzFile(tmp / "none.gz", false), 0);
    // A file already at the unpacked name is another file: both stay as they are.
    WriteGzip(tmp / "c.txt.gz", "packed");
    WriteFile(tmp / "c.txt", "someone else's");
    EXPECT_LT(GunzipGzFile(tmp / "c.txt.gz", false), 0);
    EXPECT_EQ(ReadFile(tmp / "c.txt"), "someone else's");
    EXPECT_TRUE(FileExists(tmp / "c.txt.gz"));
}

// HTML is recognised by "HTTP/" or an upper-case tag at the very start; leading spaces, lower-case
// tags and VRML text are not HTML. A moved page needs a phrase such as "document has moved" or
// "can be found" plus an href, matched regardless of case. The first quoted href is the one taken.
// A missing link, a link without the phrase or an unterminated quote gives false.
TEST(GunzipTexts, HtmlMovedPagesAndSignatures) {
    struct Case {
        const char* text;
        bool html;
        const char* moved;  // null: not a moved page
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK", true, nullptr},
        {"<HTML><BODY>x</BODY></HTML>", true, nullptr},
        {"<!DOCTYPE html>", true, nullptr},
        {"<P>a<TITLE>t</TITLE>", true, nullptr},
        {"  <HTML>", false, nullptr},
        {"#VRML V2.0 utf8", false, nullptr},
        {"<html>lower case</html>", false, nullptr},
        {"<HTML>The document has moved <A HREF=\"http://h/new.wrl\">here</A>", true, "http://h/new.wrl"},
        {"It can be found <a HRef=\"/x.wrl\">at</a> <a href=\"/y\">", false, "/x.wrl"},
        {"The document has moved, but no link", false, nullptr},
        {"A link <a href=\"/z\"> on an ordinary page", false, nullptr},
        {"document has moved <a href=\"/unterminated", false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsHtmlText(c.text), c.html) << c.text;
        std::string target;
        EXPECT_EQ(FindMovedUrl(c.text, target), c.moved != nullptr) << c.text;
        if (c.moved) {
            EXPECT_EQ(target, c.moved) << c.text;
        }
    }
    // Only the bytes 1F 8B, in that order, count as gzip magic.
    const unsigned char gz[2] = {0x1F, 0x8B}, other[2] = {0x8B, 0x1F};
    EXPECT_TRUE(IsGzipMagic(gz));
    EXPECT_FALSE(IsGzipMagic(other));
}

}  // namespace
