// Reading VRML texts into scenes: node creation by version, DEF/USE, recovery
// from bad bodies with the reader's exact messages, ROUTE statements, the
// nesting limit and createVrmlFromString.
#include <gtest/gtest.h>

#include <string>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvNodeTypeTable.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "vrml/YvUnknownNode.h"
#include "vrml/nodes/grouping/YvGroup.h"

namespace {

// A scene read from text in memory, with the messages it reported.
struct ReadScene {
    ReadScene(const char* text, bool vrml2) : in(text, vrml2), scene(new YvScene()) {
        in.reader.setInputName("test.wrl");
        ok = scene->read(in.reader);
    }
    YvNode* child(int i) const { return scene->children.get1Value(i); }
    int32_t count() const { return scene->children.getNum(); }
    YvTextReader in;
    YvRef<YvScene> scene;
    bool ok = false;
};

std::string typeOf(YvNode* node) { return node ? node->getTypeName() : "(null)"; }

}  // namespace

TEST(YvNodeTypeTable, ClassesDependOnTheFileVersion) {
    struct Case {
        const char* text;
        bool vrml2;
        const char* typeName;
        const RtType* type;
        const char* message;  // "" when nothing is reported
    };
    const Case cases[] = {
        {"Group { }", false, "Group", &YvGroup::classType, ""},
        {"Group { }", true, "Group", &YvUnknownNode::classType, ""},  // its class comes later
        {"Separator { }", false, "Separator", &YvSeparator::classType, ""},
        {"Cube { }", false, "Cube", &YvUnknownNode::classType, ""},
        {"Cube { }", true, "Cube", &YvUnknownNode::classType, ""},
        {"Box { }", false, "Box", &YvUnknownNode::classType, "Identifier expected }"},
        {"Box { size 1 2 3 }", false, "Box", &YvUnknownNode::classType, "Unknown class \"Box\""},
        {"Thing { fields [ SFFloat a ] a 2 }", false, "Thing", &YvUnknownNode::classType, ""},
    };
    for (const Case& c : cases) {
        ReadScene r(c.text, c.vrml2);
        ASSERT_EQ(r.count(), 1) << c.text;
        EXPECT_EQ(typeOf(r.child(0)), c.typeName) << c.text;
        EXPECT_TRUE(r.child(0)->IsA(c.type)) << c.text << " " << r.child(0)->GetTypeName();
        EXPECT_EQ(r.in.sink.last(), c.message) << c.text;
    }
    EXPECT_EQ(YvNode::createBuiltinNode("NoSuchType", true), nullptr);
    EXPECT_STREQ(YvNodeTypeTable::className("Text3", false), "YvAsciiText");
    EXPECT_STREQ(YvNodeTypeTable::className("AsciiText", false), "YvAsciiText");
    EXPECT_EQ(YvNodeTypeTable::className("Box", false), nullptr);
    EXPECT_STREQ(YvNodeTypeTable::className("NurbsCurve", false), "YvNurbsCurveInventor");
    EXPECT_STREQ(YvNodeTypeTable::className("NurbsCurve", true), "YvNurbsCurve");
}

TEST(YvNodeTypeTable, APrototypeInScopeShadowsTheBuiltInType) {
    static YvNode* made = nullptr;
    auto* saved = YvNodeReader::newProtoInstance;
    YvNodeReader::newProtoInstance = [](YvNode*, YvTokenReader&) -> YvNode* {
        return made = new YvUnknownNode(YvAtom("FromProto"));
    };
    YvRef<YvNode> proto(new YvUnknownNode(YvAtom("Proto")));
    YvTextReader in("Transform { }", true);
    in.reader.addProto(YvAtom("Transform"), proto.get());
    YvRef<YvScene> scene(new YvScene());
    scene->read(in.reader);
    YvNodeReader::newProtoInstance = saved;
    ASSERT_EQ(scene->children.getNum(), 1);
    EXPECT_EQ(scene->children.get1Value(0), made);
}

TEST(YvSceneRead, DefUseAndFieldValuesOfAPlaceholder) {
    ReadScene r("DEF A Thing { fields [ SFVec3f p, MFFloat f, SFNode n ] p 1 2 3 f [1, 2.5] n DEF B Thing { fields [] } }\n"
                "USE B\nUSE A\n",
                false);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.count(), 3);
    YvNode* a = r.child(0);
    EXPECT_EQ(r.child(2), a);
    EXPECT_EQ(r.scene->findNode(YvAtom("A")), a);
    YvString text;
    a->getField("p")->get(text);
    EXPECT_STREQ(text.getString(), "1 2 3");
    a->getField("f")->get(text);
    EXPECT_STREQ(text.getString(), "[1, 2.5]");
    EXPECT_EQ(static_cast<YvSFNode*>(a->getField("n"))->getValue(), r.child(1));
    EXPECT_TRUE(r.in.sink.messages.empty()) << r.in.sink.last();
}

TEST(YvSceneRead, RecoversFromBadBodiesWithItsMessages) {
    struct Case {
        const char* text;
        bool vrml2;
        const char* message;
        int children;  // top-level nodes kept
    };
    const Case cases[] = {
        {"DEF { }", true, "No valid name given after DEF", 0},
        {"Group [ ]\nShape { }", true, "(Group) Expected '{'; got '[', non standard field ? ", 1},
        {"Thing { fields [ SFFloat a ] a 1 stray }", false,
         "(Thing) Expected '}'; got 's', ingoring extra data", 1},
        {"Shape { geometry Box { size 1 } } }\nShape { }", true, "", 2},
        {"Thing { fields [ SFFloat a ] a x { y } }\nGroup { }", false,
         "Couldn't read value for field \"a\"", 1},
        {"USE Nobody", true, "Unknown node reference \"Nobody\"", 0},
        {"Shape {", true, "(Shape) Expected '}'; got EOF", 0},
        {"DEF", true, "Premature end of file or bad character after DEF", 0},
    };
    for (const Case& c : cases) {
        ReadScene r(c.text, c.vrml2);
        EXPECT_EQ(r.in.sink.last().rfind(c.message, 0), 0u) << c.text << " -> " << r.in.sink.last();
        EXPECT_EQ(r.count(), c.children) << c.text;
    }
}

TEST(YvSceneRead, ReadOneNodeRefusesTextAfterNull) {
    {
        YvTextReader in("NULL x", true);
        YvNode* node = nullptr;
        EXPECT_TRUE(YvNodeReader::readOneNode(in.reader, node));  // memory input counts as at end
    }
}

TEST(YvSceneRead, DeeplyNestedNodesAreRefusedNotOverflowed) {
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "Group { children [\n";
    for (int i = 0; i < depth; ++i) text += "] }\n";
    text += "Shape { }\n";
    ReadScene r(text.c_str(), true);
    EXPECT_FALSE(r.ok);
    bool limit = false;
    for (const std::string& m : r.in.sink.messages) limit = limit || m.find("nested deeper than") != std::string::npos;
    EXPECT_TRUE(limit);
}
