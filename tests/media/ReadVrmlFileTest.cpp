// Reading local VRML files, plain and gzip-compressed, into scenes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <zlib.h>

#include "media/ReadVrmlFile.h"
#include "support/Corpus.h"
#include "support/StreamCapture.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvScene.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    TempDir() : path(fs::temp_directory_path() / ("tovel-read-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const char* name, const std::string& text, bool gzip = false) const {
        std::string p = (path / name).string();
        if (gzip) {
            gzFile gz = gzopen(p.c_str(), "wb");
            gzwrite(gz, text.data(), unsigned(text.size()));
            gzclose(gz);
        } else {
            std::ofstream(p, std::ios::binary) << text;
        }
        return p;
    }
    fs::path path;
};

}  // namespace

TEST(ReadVrmlFile, PlainAndGzipReadAlikeAndBadFilesGiveTheirCodes) {
    TempDir dir;
    const std::string world = "#VRML V2.0 utf8\nDEF A Transform { children [ Shape { } ] }\nGroup { }\n";
    struct Case {
        std::string path;
        int result;
        int children;
    };
    const Case cases[] = {
        {dir.file("plain.wrl", world), 0, 2},
        {dir.file("packed.wrl.gz", world, true), 0, 2},
        {dir.file("packed-named-plain.wrl", world, true), 0, 2},
        {dir.file("noheader.wrl", "Group { }\n"), -3, 0},
        {dir.file("broken.wrl", "#VRML V2.0 utf8\nGroup [ ]\n"), -2, 0},
        {(dir.path / "missing.wrl").string(), -1, 0},
    };
    for (const Case& c : cases) {
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        EXPECT_EQ(ReadVrmlFile(c.path.c_str(), &sink, scene.get(), 0), c.result) << c.path;
        EXPECT_EQ(scene->children.getNum(), c.children) << c.path;
        if (c.result == 0) {
            EXPECT_TRUE(scene->vrml2.getValue()) << c.path;
        }
    }
}

TEST(ReadVrmlFile, MessagesNameTheWorldUrlAndThePath) {
    TempDir dir;
    std::string path = dir.file("bad.wrl", "#VRML V2.0 utf8\nUSE X\n");
    YvMessageSink sink;
    YvRef<YvScene> scene(new YvScene());
    scene->worldUrl.setValue("http://host/bad.wrl");
    ReadVrmlFile(path.c_str(), &sink, scene.get(), 0);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "VRML syntax error: line   2 in http://host/bad.wrl (" + path +
                                    "):\nUnknown node reference \"X\"");
    YvMessageSink quiet;
    ReadVrmlFile(path.c_str(), &quiet, scene.get(), kReadVrmlQuiet);
    EXPECT_TRUE(quiet.messages.empty());
    // A local world's address is its path: named once.
    scene->worldUrl.setValue(path.c_str());
    YvMessageSink local;
    ReadVrmlFile(path.c_str(), &local, scene.get(), 0);
    ASSERT_EQ(local.messages.size(), 1u);
    EXPECT_EQ(local.messages[0], "VRML syntax error: line   2 in " + path + ":\nUnknown node reference \"X\"");
}

// Every sample world reads to its end without a crash or a leak; most read
// without an error.
TEST(ReadVrmlFile, SampleWorldsRead) {
    const auto corpus = testsupport::WorldsCorpus();
    if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    testsupport::CapturingReporter quietBoxes;
    int files = 0, clean = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus)) {
        std::string p = entry.path().string();
        if (!entry.is_regular_file() || !(p.ends_with(".wrl") || p.ends_with(".wrl.gz"))) continue;
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        int result = ReadVrmlFile(p.c_str(), &sink, scene.get(), 0);
        ++files;
        if (result == 0) ++clean;
    }
    EXPECT_GT(files, 0);
    RecordProperty("clean", clean);
    std::printf("%d of %d sample worlds read without errors\n", clean, files);
}
