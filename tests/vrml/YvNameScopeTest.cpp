/*
 * Tests the global dictionary that maps a name to every node bearing it, a pointer dictionary with
 * 251 buckets, and the reader's DEF scopes that resolve node names, PROTOs and unique names. Nodes
 * get names through setName, which rewrites characters the chosen VRML version refuses and puts
 * the node at the end of its name's list; the tests read those lists back through listed. The
 * scope tests go through a YvTokenReader, whose defineNode, findNode and undefineNode act on the
 * current scope and whose pushScope hides outer names until popScope. The last test names nodes
 * from four threads at once and then checks the shared list.
 */
#include "vrml/YvNameScope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/Reporter.h"
#include "support/CapturingReporter.h"
#include "vrml/YvNode.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvTokenReader.h"

namespace {

// Adds no fields of its own, so the tests exercise only YvNode's naming and reference counting.
class YvTestNamed : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvFieldData* getFieldData() override { return nullptr; }
};
RT_DEFINE_TYPE(YvTestNamed, YvNode);

// Gives the nodes in the order they took the name, so back() is the node named last.
std::vector<YvNode*> listed(const char* name) { return YvNameDictionary::nodesNamed(YvAtom(name)); }

TEST(YvPtrDictTest, EnterFindRemove) {
    YvPtrDict dict;
    EXPECT_EQ(dict.getBucketCount(), 251);
    int values[3];
    // Keys 251 apart share a bucket.
    auto key = [](uintptr_t k) { return reinterpret_cast<const void*>(k); };
    EXPECT_TRUE(dict.enter(key(7), &values[0]));
    EXPECT_TRUE(dict.enter(key(7 + 251), &values[1]));
    EXPECT_TRUE(dict.enter(key(7 + 502), &values[2]));
    // A key already present makes enter fail, yet its value is still replaced, as the lookup that
    // follows shows.
    EXPECT_FALSE(dict.enter(key(7 + 251), &values[0]));
    EXPECT_EQ(dict.lookup(key(7 + 251)), &values[0]);
    EXPECT_TRUE(dict.remove(key(7)));
    EXPECT_FALSE(dict.remove(key(7)));
    void* value = &values[0];
    // find clears the out value when the key is missing, so the pointer set beforehand must read
    // back as null.
    EXPECT_FALSE(dict.find(key(7), value));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(dict.lookup(key(7 + 502)), &values[2]);
    EXPECT_TRUE(dict.insert(key(9)));
    EXPECT_TRUE(dict.contains(key(9)));
    dict.clear();
    EXPECT_FALSE(dict.contains(key(9)));
    // A null value still marks the key as present.
    EXPECT_TRUE(dict.enter(key(9), nullptr));
    EXPECT_TRUE(dict.contains(key(9)));
}

TEST(YvNameTest, BadCharactersAreRewritten) {
    // VRML 2.0 rewrites blanks, dots, braces and a leading digit to underscores (9lives becomes
    // _9lives); VRML 1.0 keeps digits and dots but rewrites parentheses, which 2.0 keeps.
    struct Case {
        const char* name;
        bool vrml2;
        const char* stored;
    } cases[] = {
        {"a b", true, "a_b"},       {"9lives", true, "_9lives"}, {"9lives", false, "9lives"},
        {"1a", true, "_1a"},        {"a.b", true, "a_b"},        {"a.b", false, "a.b"},
        {"x{y}", true, "x_y_"},     {"a(b)", false, "a_b_"},     {"a(b)", true, "a(b)"},
        {"plain_Name", true, "plain_Name"}, {"", true, ""},
    };
    for (const Case& c : cases) {
        YvNodeRef node(new YvTestNamed);
        node->setName(YvAtom(c.name), c.vrml2);
        EXPECT_STREQ(node->getName().getString(), c.stored) << c.name << (c.vrml2 ? " 2.0" : " 1.0");
        // The empty name lists nowhere, so the lookup is skipped for it.
        if (*c.stored) {
            EXPECT_EQ(listed(c.stored).back(), node.get()) << c.name;
        }
    }
}

TEST(YvNameTest, DictionaryFollowsNamingAndDestruction) {
    testsupport::CapturingReporter sink;
    YvNodeRef first(new YvTestNamed);
    YvNodeRef second(new YvTestNamed);
    first->setName(YvAtom("DictA"), true);
    second->setName(YvAtom("DictA"), true);
    EXPECT_EQ(listed("DictA"), (std::vector<YvNode*>{first.get(), second.get()}));

    // Renaming moves the node to the end of its new name's list.
    YvNodeRef third(new YvTestNamed);
    third->setName(YvAtom("DictB"), true);
    first->setName(YvAtom("DictB"), true);
    EXPECT_EQ(listed("DictA"), (std::vector<YvNode*>{second.get()}));
    EXPECT_EQ(listed("DictB"), (std::vector<YvNode*>{third.get(), first.get()}));

    // Destroying one bearer leaves the other; the empty name lists nowhere.
    third.release();
    EXPECT_EQ(listed("DictB"), (std::vector<YvNode*>{first.get()}));
    first->setName(YvAtom(""), true);
    EXPECT_TRUE(listed("DictB").empty());
    EXPECT_TRUE(sink.warnings.empty());

    // A name the dictionary does not list is reported with the node as a
    // 32-bit number.
    YvNode::removeName(second.get(), YvAtom("DictNever"));
    ASSERT_EQ(sink.warnings.size(), 1u);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "VRML error in YvNode::removeName(): Name \"DictNever\" (node %x) is not in dictionary\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(second.get())));
    EXPECT_EQ(sink.warnings[0], expected);
}

TEST(YvNameScopeTest, DefinitionsAndLookups) {
    YvTokenReader reader;
    reader.setVrml2(true);
    YvNodeRef a(new YvTestNamed);
    YvNodeRef b(new YvTestNamed);
    EXPECT_TRUE(reader.defineNode(YvAtom("ScopeA"), a.get()));
    // A second DEF of the name returns false but rebinds it: findNode gives the newer node, while
    // the dictionary lists both.
    EXPECT_FALSE(reader.defineNode(YvAtom("ScopeA"), b.get()));
    EXPECT_EQ(reader.findNode(YvAtom("ScopeA")), b.get());
    EXPECT_EQ(listed("ScopeA"), (std::vector<YvNode*>{a.get(), b.get()}));

    // A name the node stores in rewritten form is still found by its DEF text.
    YvNodeRef digits(new YvTestNamed);
    // The node is named by the VRML 2.0 rule, yet the lookup by the DEF text still succeeds.
    reader.defineNode(YvAtom("9scope"), digits.get());
    EXPECT_STREQ(digits->getName().getString(), "_9scope");
    EXPECT_EQ(reader.findNode(YvAtom("9scope")), digits.get());

    // A PROTO body sees only its own names.
    YvNameScope body;
    // While the empty body scope is current, lookups do not reach the outer definitions.
    reader.pushScope(&body);
    EXPECT_EQ(reader.findNode(YvAtom("ScopeA")), nullptr);
    reader.popScope();

    // Only the node the name is bound to now can undefine it; a stale node leaves the binding.
    EXPECT_FALSE(reader.undefineNode(YvAtom("ScopeA"), a.get()));
    EXPECT_TRUE(reader.undefineNode(YvAtom("ScopeA"), b.get()));
    EXPECT_EQ(reader.findNode(YvAtom("ScopeA")), nullptr);
}

TEST(YvNameScopeTest, DeletedNodeIsNotFoundAgain) {
    YvTokenReader reader;
    auto* node = new YvTestNamed;
    YvNodeRef holder(node);
    reader.defineNode(YvAtom("Doomed"), node);
    holder.release();  // deletes the node; the scope still maps its name
    EXPECT_EQ(reader.findNode(YvAtom("Doomed")), nullptr);

    // A node renamed since its DEF no longer answers to the old name.
    YvNodeRef renamed(new YvTestNamed);
    reader.defineNode(YvAtom("Before"), renamed.get());
    // Renamed by the VRML 1.0 rule; the lookup then fails, so a binding answers only while the
    // node keeps its DEF name.
    renamed->setName(YvAtom("After"), false);
    EXPECT_EQ(reader.findNode(YvAtom("Before")), nullptr);
}

TEST(YvNameScopeTest, ProtosAndUniqueNames) {
    YvNameScope outer;
    YvNameScope inner;
    // inner reaches outer's PROTOs only when findProto's second argument is true.
    inner.setOuter(&outer);
    auto* proto = new YvTestNamed;
    auto* replacement = new YvTestNamed;
    // The scope holds the PROTO's one reference.
    outer.addProto(YvAtom("Thing"), proto);
    EXPECT_EQ(proto->getRefCount(), 1);
    EXPECT_EQ(inner.findProto(YvAtom("Thing"), false), nullptr);
    EXPECT_EQ(inner.findProto(YvAtom("Thing"), true), proto);
    // Under an existing name, the newer PROTO is the one found, yet both stay counted.
    outer.addProto(YvAtom("Thing"), replacement);
    EXPECT_EQ(outer.findProto(YvAtom("Thing"), false), replacement);
    EXPECT_EQ(outer.getNumProtos(), 2);

    YvNodeRef named(new YvTestNamed);
    outer.addNode(YvAtom("Box_1"), named.get());
    outer.addNode(YvAtom("Box_3"), nullptr);  // a null node counts as free
    // Box_1 holds a node, so the first call returns Box_2 and counts it as taken; the second call
    // returns Box_3 because its null node counts as free.
    EXPECT_STREQ(outer.makeUniqueName("Box").getString(), "Box_2");
    EXPECT_STREQ(outer.makeUniqueName("Box").getString(), "Box_3");

    YvPtrDict dict;
    // The first result is not entered, so only after Box_1 is inserted, keyed by the atom's string
    // pointer, does the next call give Box_2.
    EXPECT_STREQ(makeUniqueDictName(dict, "Box").getString(), "Box_1");
    dict.insert(YvAtom("Box_1").getString());
    EXPECT_STREQ(makeUniqueDictName(dict, "Box").getString(), "Box_2");
}

TEST(YvNameTest, NamingFromSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr int kNodes = 400;
    std::vector<std::vector<YvNodeRef>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &kept] {
            for (int i = 0; i < kNodes; ++i) {
                YvNodeRef node(new YvTestNamed);
                node->setName(YvAtom("Shared"), true);
                // Nodes on even i die at the end of their iteration while still named, so removal
                // from the list runs alongside naming in other threads.
                if (i % 2) kept[t].push_back(node);  // the others die named
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(listed("Shared").size(), size_t(kThreads * kNodes / 2));
    // Dropping the kept references destroys the remaining half, which must empty the list.
    kept.clear();
    EXPECT_TRUE(listed("Shared").empty());
}

}  // namespace
