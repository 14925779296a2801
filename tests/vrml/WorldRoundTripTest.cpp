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
#include <string>
#include <vector>

#include "media/ReadVrmlFile.h"
#include "support/SceneWriting.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvRoute.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvScene.h"
#include "vrml/nodes/grouping/YvGroup.h"

namespace fs = std::filesystem;

namespace {

// Worlds that cannot come back unchanged because of what the file holds, with
// the reason. None at present.
const std::map<std::string, const char*> kKnownCases = {};

// Worlds whose round trip still loses or changes something, with the symptom;
// not yet traced to the writer, the reader or the file. None at present.
const std::map<std::string, const char*> kOpenCases = {};

// A flat description of a scene: each node in walk order with its type and
// field values, a repeated node as a reference to its first visit, then the
// PROTOs and the routes by the visit numbers of their ends.
class SceneWalk {
public:
    explicit SceneWalk(YvScene* scene) {
        for (int32_t i = 0; i < scene->protos.getNum(); ++i) node(scene->protos.get1Value(i));
        out_ += "|children ";
        for (int32_t i = 0; i < scene->children.getNum(); ++i) node(scene->children.get1Value(i));
        out_ += "|routes ";
        for (int32_t i = 0; i < scene->routes.getNum(); ++i) {
            auto* route = static_cast<YvRoute*>(scene->routes.get1Value(i));
            out_ += "ROUTE " + id(route->getFrom()) + "." + route->getEventOutName().getString() + " TO " +
                    id(route->getTo()) + "." + route->getEventInName().getString() + "\n";
        }
    }
    const std::string& text() const { return out_; }
    int distinctNodes() const { return int(seen_.size()); }

private:
    std::string id(YvNode* n) {
        auto it = seen_.find(n);
        return it == seen_.end() ? std::string("?") : std::to_string(it->second);
    }
    void node(YvNode* n) {
        if (!n) {
            out_ += "NULL ";
            return;
        }
        auto it = seen_.find(n);
        if (it != seen_.end()) {
            out_ += "USE#" + std::to_string(it->second) + " ";
            return;
        }
        seen_.emplace(n, int(seen_.size()));
        out_ += std::string(n->getTypeName()) + " {";
        const int count = n->getNumFields();
        for (int i = 0; i < count; ++i) {
            YvField* f = n->getField(i);
            if (!f) continue;
            out_ += std::string(" ") + n->getFieldEntry(i)->name.getString() + " ";
            if (f->getType() == kYvSFNode) {
                node(static_cast<YvSFNode*>(f)->getValue());
            } else if (f->getType() == kYvMFNode) {
                auto* list = static_cast<YvMFNode*>(f);
                out_ += "[ ";
                for (int32_t k = 0; k < list->getNum(); ++k) node(list->get1Value(k));
                out_ += "]";
            } else {
                YvString value;
                f->get(value);
                out_ += value.getString();
            }
        }
        if (n->IsA(&YvGroup::classType)) {
            auto* group = static_cast<YvGroup*>(n);
            out_ += " children [ ";
            for (int k = 0; k < group->getNumChildren(); ++k) node(group->getChild(k));
            out_ += "]";
        }
        out_ += " }\n";
    }

    std::map<YvNode*, int> seen_;
    std::string out_;
};

std::vector<std::string> SampleWorlds() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(TOVEL_WORLDS_DIR)) {
        const std::string p = entry.path().string();
        if (entry.is_regular_file() && (p.ends_with(".wrl") || p.ends_with(".wrl.gz")))
            files.push_back(fs::relative(entry.path(), TOVEL_WORLDS_DIR).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class WorldRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(WorldRoundTrip, WritingAndReadingBackKeepsTheScene) {
    const std::string& name = GetParam();
    if (auto known = kKnownCases.find(name); known != kKnownCases.end()) GTEST_SKIP() << known->second;
    if (auto open = kOpenCases.find(name); open != kOpenCases.end()) GTEST_SKIP() << open->second;
    const std::string path = std::string(TOVEL_WORLDS_DIR) + "/" + name;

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
    EXPECT_TRUE(in.sink.messages.empty()) << name << ": " << in.sink.messages.front() << "\n" << once;
    const std::string twice = testsupport::WrittenScene(second.get(), second->vrml2.value);
    EXPECT_EQ(once, twice) << name;

    SceneWalk a(first.get()), b(second.get());
    EXPECT_EQ(a.distinctNodes(), b.distinctNodes()) << name;
    EXPECT_EQ(a.text(), b.text()) << name;
}

std::string CaseName(const testing::TestParamInfo<std::string>& info) {
    std::string out;
    for (char c : info.param) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(SampleWorlds, WorldRoundTrip, testing::ValuesIn(SampleWorlds()), CaseName);

}  // namespace
