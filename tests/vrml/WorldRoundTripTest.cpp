// Every sample world survives a round trip through the writer: read, write,
// read the text back and write again. The two texts must agree, and the two
// scenes must hold the same nodes (types, field values, DEF/USE sharing), the
// same PROTOs and the same routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/ReadVrmlFile.h"
#include "support/Corpus.h"
#include "support/SceneWalk.h"
#include "support/SceneWriting.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvRoute.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvGroup.h"

namespace fs = std::filesystem;

namespace {

using testsupport::SceneWalk;

// Worlds that cannot come back unchanged because of what the file holds, with
// the reason.
const std::map<std::string, const char*> kKnownCases = {
    {"xj3d/events/boolean_filter.wrl", "an X3D file, which the reader refuses"},
    {"xj3d/nurbs/simple_nurbssurface.wrl", "an X3D file, which the reader refuses"},
    {"castle/prototypes/proto_nodes.wrl",
     "a PROTO default USEs a node the file DEFs before the PROTO; declarations are written first, and the DEF "
     "names of default values reach no further, so the written default holds a copy of the node"},
};

// Worlds whose round trip still loses or changes something, with the symptom;
// not yet traced to the writer, the reader or the file. None at present.
const std::map<std::string, const char*> kOpenCases = {};

// The corpus worlds by their names inside it; without the corpus one empty name
// stands for them, and its case skips.
std::vector<std::string> SampleWorlds() {
    const auto corpus = testsupport::WorldsCorpus();
    if (!corpus) return {std::string()};
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus)) {
        const std::string p = entry.path().string();
        if (entry.is_regular_file() && (p.ends_with(".wrl") || p.ends_with(".wrl.gz")))
            files.push_back(fs::relative(entry.path(), *corpus).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class WorldRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(WorldRoundTrip, WritingAndReadingBackKeepsTheScene) {
    const std::string& name = GetParam();
    const auto corpus = testsupport::WorldsCorpus();
    if (name.empty() || !corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    if (auto known = kKnownCases.find(name); known != kKnownCases.end()) GTEST_SKIP() << known->second;
    if (auto open = kOpenCases.find(name); open != kOpenCases.end()) GTEST_SKIP() << open->second;
    const std::string path = (*corpus / name).string();

    YvMessageSink firstSink;
    YvRef<YvScene> first(new YvScene());
    const int rc = ReadVrmlFile(path.c_str(), &firstSink, first.get(), 0);
    ASSERT_TRUE(rc == 0 || rc == -2) << name << ": " << firstSink.last();
    const bool vrml2 = first->vrml2.value;
    const std::string once = testsupport::WrittenScene(first.get(), first->vrml2.value);

    YvTextReader in(once.c_str(), vrml2);
    in.reader.setInputName(name.c_str());
    YvRef<YvScene> second(new YvScene());
    EXPECT_TRUE(second->read(in.reader)) << name;
    // Scripts compile while they are read: messages about their source (which
    // is written back verbatim) say nothing about the writing, nor do the
    // faults of the file itself that the first read reported too.
    auto text = [](const std::string& m) { return m.substr(m.find('\n') + 1); };
    std::set<std::string> own;
    for (const std::string& m : firstSink.messages) own.insert(text(m));
    std::vector<std::string> messages;
    for (const std::string& m : in.sink.messages)
        if (m.rfind("Script node ", 0) != 0 && !own.count(text(m))) messages.push_back(m);
    EXPECT_TRUE(messages.empty()) << name << ": " << messages.front() << "\n" << once;
    const std::string twice = testsupport::WrittenScene(second.get(), second->vrml2.value);
    EXPECT_EQ(once, twice) << name;

    SceneWalk a(first.get()), b(second.get());
    EXPECT_EQ(a.distinctNodes(), b.distinctNodes()) << name;
    EXPECT_EQ(a.text(), b.text()) << name;
}

std::string CaseName(const testing::TestParamInfo<std::string>& info) {
    if (info.param.empty()) return "NoCorpus";
    std::string out;
    for (char c : info.param) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(SampleWorlds, WorldRoundTrip, testing::ValuesIn(SampleWorlds()), CaseName);

}  // namespace
