// The count of nodes a walk passes, each shared node and PROTO body as often as
// it is met, and the reader's refusal of files that multiply past the bound.
#include <gtest/gtest.h>

#include <string>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvScene.h"

namespace {

// The nodes a walk over every child of the world read from text passes, as
// the reader counts them.
int64_t WalkedNodesOf(const std::string& text, int64_t limit) {
    YvTextReader in(text.c_str(), true);
    YvRef<YvScene> scene(new YvScene());
    EXPECT_TRUE(scene->read(in.reader)) << text;
    YvNodeCycles::WalkCounter counter(limit);
    int64_t total = 0;
    for (int32_t i = 0; i < scene->children.getNum(); ++i) total += counter.count(scene->children.get1Value(i));
    return total;
}

// Text joined piece by piece (a literal before a string would meet a false
// warning of GCC 12).
template <class... Parts>
std::string Joined(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

// Groups that each hold the one before twice, by DEF/USE or by PROTOs: the
// last one stands for 2^depth shapes.
std::string DoublingByUse(int depth, bool allAtTop) {
    std::string text = "DEF A0 Shape { geometry Box { } }\n";
    for (int k = 1; k <= depth; ++k) {
        const std::string previous = Joined("A", std::to_string(k - 1));
        text += Joined("DEF A", std::to_string(k), " Group { children [ USE ", previous, " USE ", previous, " ] }\n");
    }
    return allAtTop ? text : Joined("Group { children [ ", text, " ] }\n");
}

std::string DoublingByProto(int depth) {
    std::string text = "PROTO P0 [ ] { Shape { geometry Box { } } }\n";
    for (int k = 1; k <= depth; ++k) {
        const std::string previous = Joined("P", std::to_string(k - 1), " { }");
        text += Joined("PROTO P", std::to_string(k), " [ ] { Group { children [ ", previous, " ", previous, " ] } }\n");
    }
    return Joined(text, "DEF TOP P", std::to_string(depth), " { }\n");
}

// The same in VRML 1.0, whose groups hold their children in a list of their own.
std::string DoublingInVrml1(int depth) {
    std::string text = "Separator { DEF A0 Cube { }\n";
    for (int k = 1; k <= depth; ++k) {
        const std::string previous = Joined("A", std::to_string(k - 1));
        text += Joined("DEF A", std::to_string(k), " Separator { USE ", previous, " USE ", previous, " }\n");
    }
    return Joined(text, "}\n");
}

}  // namespace

TEST(YvNodeCycles, WalkedNodesCountSharedNodesAndProtoBodiesAsOftenAsMet) {
    struct Case {
        const char* name;
        std::string text;
        int64_t limit;
        int64_t expected;
    } const cases[] = {
        {"a tree", "Group { children [ Shape { geometry Box { } } Shape { } ] }", 100, 4},
        // S on its own (2), and the group with three uses of it (1 + 3 * 2).
        {"shared node", "DEF S Shape { geometry Box { } } Group { children [ USE S USE S USE S ] }", 100, 9},
        // Each instance is itself and its definition's body (a group of two shapes).
        {"PROTO instances",
         "PROTO Two [ ] { Group { children [ Shape { } Shape { } ] } } Group { children [ Two { } Two { } ] }", 100,
         9},
        // An instance's field values are met in its fields and again in its body.
        {"PROTO field values",
         "PROTO Holder [ exposedField MFNode parts [ ] ] { Group { children IS parts } }"
         "Holder { parts [ Shape { } Shape { } ] }",
         100, 4},
        // A Script's node fields name nodes for its code; no walk goes there.
        {"Script fields", "DEF G Group { children Shape { } } Script { field SFNode n USE G }", 100, 3},
        // The group, and 3 * 2^k - 1 nodes for each A_k.
        {"doubling by USE", DoublingByUse(10, false), 100000, 1 + 3 * (2048 - 1) - 11},
        // The instance, and 5 * 2^k - 3 nodes for the body of P_k (a group and
        // two instances of P_k-1).
        {"doubling by PROTOs", DoublingByProto(10), 100000, 1 + 5 * 1024 - 3},
        // Counts stop past the limit.
        {"past the limit by USE", DoublingByUse(15, false), 1000, 1001},
        {"past the limit by PROTOs", DoublingByProto(15), 1000, 1001},
    };
    for (const Case& c : cases) EXPECT_EQ(WalkedNodesOf(c.text, c.limit), c.expected) << c.name;
}

// A file whose nodes would be walked as more than the bound is refused whole,
// said once with the node that passed it; a file just below it reads.
TEST(YvNodeCycles, FilesThatMultiplyPastTheBoundAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        const char* passing;  // the node named, or null for a file that reads
        bool vrml2 = true;
    } const cases[] = {
        // 3 * 2^k - 1 nodes for A_k: the tops from A0 on pass 2^22 at A20.
        {"doubling by USE, each at the top", DoublingByUse(30, true), "multiply A20 into more than 4194304 nodes"},
        {"doubling by USE in one group", DoublingByUse(30, false), "multiply Group into more than 4194304 nodes"},
        {"doubling by PROTOs", DoublingByProto(30), "multiply TOP into more than 4194304 nodes"},
        // 2^70 would overflow a count that did not stop at the bound.
        {"doubling by PROTOs past 2^64", DoublingByProto(70), "multiply TOP into more than 4194304 nodes"},
        {"doubling in VRML 1.0", DoublingInVrml1(30), "multiply Separator into more than 4194304 nodes", false},
        // 3 * (2^20 - 1) - 20 nodes and the group.
        {"just below the bound", DoublingByUse(19, false), nullptr},
        {"just below the bound in VRML 1.0", DoublingInVrml1(20), nullptr, false},
    };
    for (const Case& c : cases) {
        YvTextReader in(c.text.c_str(), c.vrml2);
        in.reader.setInputName("many.wrl");
        YvRef<YvScene> scene(new YvScene());
        const bool read = scene->read(in.reader);
        if (!c.passing) {
            EXPECT_TRUE(read) << c.name;
            EXPECT_EQ(scene->children.getNum(), 1) << c.name;
            EXPECT_TRUE(in.sink.messages.empty()) << c.name << ": " << in.sink.last();
            continue;
        }
        EXPECT_FALSE(read) << c.name;
        EXPECT_EQ(scene->children.getNum(), 0) << c.name << ": nothing of the file is kept";
        ASSERT_EQ(in.sink.messages.size(), 1u) << c.name;
        EXPECT_EQ(in.sink.messages[0], Joined("many.wrl: shared nodes and PROTOs ", c.passing,
                                              "; nothing of the file is shown"))
            << c.name;
    }
}
