// Nodes of unknown types: read with the fields their text shows or declares,
// their bare child nodes in the group's child list, left out of every walk, and
// written so that they read back unchanged and without messages in both VRML
// versions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/SceneWriting.h"
#include "vrml/YTraversal.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvUnknownNode.h"
#include "nodes/grouping/YvGroup.h"

namespace {

struct ReadScene {
    ReadScene(const std::string& text, bool vrml2) : in(text.c_str(), vrml2), scene(new YvScene()) {
        ok = scene->read(in.reader);
    }
    YvNode* child(int i) const { return scene->children.get1Value(i); }
    YvTextReader in;
    YvRef<YvScene> scene;
    bool ok = false;
};

// Type name, fields with their values, and children of an unknown node, flat.
std::string Describe(YvNode* node) {
    if (!node) return "NULL";
    std::string out = std::string(node->getTypeName()) + " {";
    for (int i = 0; i < node->getNumFields(); ++i) {
        YvString value;
        node->getField(i)->get(value);
        out += std::string(" ") + node->getFieldEntry(i)->getTypeName() + " " +
               node->getFieldEntry(i)->name.getString() + " " + value.getString();
    }
    if (node->IsA(&YvGroup::classType)) {
        auto* group = static_cast<YvGroup*>(node);
        for (int i = 0; i < group->getNumChildren(); ++i) out += " " + Describe(group->getChild(i));
    }
    return out + " }";
}

// Counts the generic walks that reach it.
class CountingNode : public YvNode {
public:
    using YNode::Do;
    int Do(YTraversal&) override { return ++visits; }
    YvFieldData* getFieldData() override { return nullptr; }
    int visits = 0;
};

}  // namespace

TEST(YvUnknownNode, AnUnknownTypeKeepsItsFirstFieldAndItsChildren) {
    ReadScene r("LocalFog {\n size 2\n label \"x\"\n on TRUE\n Thing { fields [ SFFloat a ] a 1 }\n}\n", true);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.in.sink.messages.size(), 1u);
    EXPECT_EQ(r.in.sink.last(), "Unknown class \"LocalFog\"");
    YvNode* node = r.child(0);
    ASSERT_TRUE(node->IsA(&YvUnknownNode::classType));
    ASSERT_TRUE(node->IsA(&YvGroup::classType));
    EXPECT_EQ(Describe(node),
              "LocalFog { MFInt32 size 2 SFString label x SFBool on TRUE Thing { SFFloat a 1 } }");
    // An empty body reports the missing word; the unknown type on the same
    // line is not reported again.
    ReadScene empty("Bare { }", true);
    ASSERT_EQ(empty.in.sink.messages.size(), 1u);
    EXPECT_EQ(empty.in.sink.last(), "Identifier expected }");
}

TEST(YvUnknownNode, EachNodeDeclaresItsOwnFieldsAndABadDeclarationFailsTheRead) {
    // Two nodes of one type name with different declarations keep their own.
    ReadScene two("Thing { fields [ SFFloat a ] a 1 }\nThing { fields [ SFString b ] b \"x\" }\n", false);
    ASSERT_TRUE(two.ok);
    EXPECT_TRUE(two.in.sink.messages.empty()) << two.in.sink.last();
    EXPECT_EQ(Describe(two.child(0)), "Thing { SFFloat a 1 }");
    EXPECT_EQ(Describe(two.child(1)), "Thing { SFString b x }");

    // A declaration without a field name; an unknown field type is reported by
    // the declaration reader itself, and the reader reports one error a line.
    ReadScene bad("Thing { fields [ SFFloat ] }\n", false);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.in.sink.last().find("Bad field specifications for node"), std::string::npos)
        << bad.in.sink.last();

    // A value for a field the declaration does not name is an unknown field.
    ReadScene undeclared("Thing { fields [ SFFloat a ] a 1 b 2 }\n", false);
    EXPECT_EQ(undeclared.in.sink.last(), "Unknown field \"b\" for a Thing node");
}

TEST(YvUnknownNode, NeitherTheNodeNorItsChildrenTakePartInAWalk) {
    YvRef<YvUnknownNode> unknown(new YvUnknownNode(YvAtom("Foo")));
    YvRef<YvGroup> group(new YvGroup);
    auto* counted = new CountingNode;
    unknown->addChild(counted);
    group->addChild(counted);
    YTraversal walk;
    EXPECT_EQ(unknown->Do(walk), 0);
    EXPECT_EQ(counted->visits, 0);
    group->Do(walk);
    EXPECT_EQ(counted->visits, 1) << "the same child under a plain group is visited";
}

TEST(YvUnknownNode, WrittenWithItsDeclarationItReadsBackUnchanged) {
    struct Case {
        const char* name;
        bool vrml2;
        const char* text;
    };
    const Case cases[] = {
        {"guessed fields, 2.0", true,
         "DEF F LocalFog { size [1 2.5] label \"x\" on FALSE mode LINEAR kids [ Shape { } Shape { } ] }"},
        {"empty body, 2.0", true, "LocalFog { }"},
        {"children, 2.0", true, "Foo { a 1 Bar { b 2 } DEF F2 Baz { } USE F2 }"},
        {"declared, 1.0", false, "Thing { fields [ SFFloat a, MFString s ] a 2 s [\"p\", \"q\"] Cube { } }"},
        {"guessed, 1.0", false, "Thing { a 2 parts (SIDES|TOP) Cube { } }"},
    };
    for (const Case& c : cases) {
        ReadScene first(c.text, c.vrml2);
        const std::string once = testsupport::WrittenScene(first.scene.get(), c.vrml2, false);
        ReadScene second(once, c.vrml2);
        EXPECT_TRUE(second.ok) << c.name << "\n" << once;
        EXPECT_TRUE(second.in.sink.messages.empty()) << c.name << ": " << second.in.sink.last() << "\n" << once;
        EXPECT_EQ(testsupport::WrittenScene(second.scene.get(), c.vrml2, false), once) << c.name;
        ASSERT_EQ(second.scene->children.getNum(), first.scene->children.getNum()) << c.name;
        for (int i = 0; i < first.scene->children.getNum(); ++i)
            EXPECT_EQ(Describe(second.child(i)), Describe(first.child(i))) << c.name << "\n" << once;
    }
}
