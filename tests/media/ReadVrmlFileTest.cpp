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
#include "vrml/YvNodeReader.h"
#include "vrml/YvScene.h"
#include "vrml/YvTokenReader.h"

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

// A small compressed file may not make millions of nodes: the reader counts
// the nodes it makes and stops at its bound, without reading on, with one
// message that names the bound (nothing here is shared), and nothing of the
// file is shown. A file just under the bound reads whole.
TEST(ReadVrmlFile, AFileThatMakesTooManyNodesStopsAtTheBound) {
    struct LowerBound {
        LowerBound() { YvTokenReader::maxNodes = 1000; }
        ~LowerBound() { YvTokenReader::maxNodes = YvTokenReader::kMaxNodes; }
    } lower;
    auto groups = [](int inside) {
        std::string text = "#VRML V2.0 utf8\nGroup { children [";
        for (int i = 0; i < inside; ++i) text += " Group { }";
        // A syntax error after the groups: said only when the reader got there.
        return text + " ] }\nGroup [ ]\n";
    };
    TempDir dir;
    struct Case {
        std::string path;
        int result;
        int children;
        const char* said;
    } const cases[] = {
        {dir.file("bomb.wrl.gz", groups(20000), true), -2, 0,
         "the file makes more than 1000 nodes, more than one file may; reading stops and nothing of the file is shown"},
        {dir.file("under.wrl.gz", groups(999), true), -2, 1, "(Group) Expected '{'; got '['"},
    };
    for (const Case& c : cases) {
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        EXPECT_EQ(ReadVrmlFile(c.path.c_str(), &sink, scene.get(), 0), c.result) << c.path;
        ASSERT_EQ(scene->children.getNum(), c.children) << c.path;
        ASSERT_EQ(sink.messages.size(), 1u) << c.path;
        EXPECT_NE(sink.messages[0].find(c.said), std::string::npos) << sink.messages[0];
        EXPECT_EQ(sink.messages[0].find("shared"), std::string::npos) << sink.messages[0];
        if (c.children) {
            auto* inside = static_cast<YvMFNode*>(scene->children.get1Value(0)->getField("children"));
            EXPECT_EQ(inside->getNum(), 999) << c.path;
        }
    }
}

// Memory that runs out while a file is read fails that file, with a message,
// and leaves the program running: the nodes read so far go, and the next
// file reads as before.
TEST(ReadVrmlFile, MemoryRunningOutFailsTheFileNotTheProgram) {
    TempDir dir;
    const std::string path = dir.file("big.wrl",
                                      "#VRML V2.0 utf8\nPROTO P [ ] { Group { } }\nDEF A Group { }\n"
                                      "DEF B Group { children [ Group { } DEF C Transform { children P { } } ] }\n");
    struct Exhausted {
        Exhausted() : kept(YvNodeReader::newProtoInstance) {
            YvNodeReader::newProtoInstance = [](YvNode*, YvTokenReader&) -> YvNode* { throw std::bad_alloc(); };
        }
        ~Exhausted() { YvNodeReader::newProtoInstance = kept; }
        YvNode* (*kept)(YvNode*, YvTokenReader&);
    };
    {
        Exhausted exhausted;
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        EXPECT_EQ(ReadVrmlFile(path.c_str(), &sink, scene.get(), 0), -2);
        EXPECT_EQ(scene->children.getNum(), 0);
        EXPECT_EQ(scene->findNode(YvAtom("A")), nullptr);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0], path + ": not enough memory to read the file; nothing of it is shown");
    }
    YvMessageSink sink;
    YvRef<YvScene> scene(new YvScene());
    EXPECT_EQ(ReadVrmlFile(path.c_str(), &sink, scene.get(), 0), 0);
    EXPECT_EQ(scene->children.getNum(), 2);
    EXPECT_TRUE(sink.messages.empty());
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
