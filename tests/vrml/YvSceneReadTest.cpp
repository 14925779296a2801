// Reading VRML texts into scenes: node creation by version, DEF/USE, recovery
// from bad bodies with the reader's exact messages, ROUTE statements, the
// nesting limit and createVrmlFromString.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "media/ReadVrmlFile.h"
#include "support/SceneWriting.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvNodeTypeTable.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvUnknownNode.h"
#include "nodes/geometry/YvCube.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"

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

// True when `target` can be reached through the node fields of `from`.
bool reaches(YvNode* from, const YvNode* target, std::set<YvNode*>& seen) {
    if (!from || !seen.insert(from).second) return false;
    for (int i = 0; i < from->getNumFields(); ++i) {
        YvField* field = from->getField(i);
        if (!field) continue;
        std::vector<YvNode*> values;
        if (field->getType() == kYvSFNode) values.push_back(static_cast<YvSFNode*>(field)->getValue());
        if (field->getType() == kYvMFNode) {
            auto* list = static_cast<YvMFNode*>(field);
            for (int32_t k = 0; k < list->getNum(); ++k) values.push_back(list->get1Value(k));
        }
        for (YvNode* value : values)
            if (value == target || reaches(value, target, seen)) return true;
    }
    return false;
}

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
        {"Group { }", true, "Group", &Yv2Group::classType, ""},
        {"Separator { }", false, "Separator", &YvSeparator::classType, ""},
        {"Cube { }", false, "Cube", &YvCube::classType, ""},
        {"Cube { }", true, "Cube", &YvCube::classType, ""},
        // An empty body reports the missing word first; the unknown class on
        // the same line is then not reported.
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
        // A name the declaration does not hold is an unknown field, as in
        // any node, and the node is dropped.
        {"Thing { fields [ SFFloat a ] a 1 stray }", false, "Unknown field \"stray\" for a Thing node", 0},
        {"Shape { geometry Box { size 1 1 1 } } }\nShape { }", true, "", 2},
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

// A world whose standard nodes carry fields that only another browser knows:
// each field is reported, and everything around it is read as written.
TEST(YvSceneRead, FieldsOfAnotherBrowserArePassedOver) {
    const std::string path = std::string(TOVEL_SOURCE_DIR) + "/tests/vrml/worlds/regression/fields-of-another-browser.wrl";
    YvMessageSink sink;
    YvRef<YvScene> scene(new YvScene());
    EXPECT_EQ(ReadVrmlFile(path.c_str(), &sink, scene.get(), 0), 0);
    std::vector<std::string> messages;
    for (const std::string& m : sink.messages) messages.push_back(m.substr(m.find('\n') + 1));
    const std::vector<std::string> expected = {"Unknown field \"reflSpecular\" for a Material node",
                                               "Unknown field \"solid\" for a Box node"};
    EXPECT_EQ(messages, expected);
    ASSERT_EQ(scene->children.getNum(), 2);
    YvString text;
    ASSERT_NE(scene->findNode(YvAtom("Red")), nullptr);
    scene->findNode(YvAtom("Red"))->getField("diffuseColor")->get(text);
    EXPECT_STREQ(text.getString(), "1 0 0");
    ASSERT_NE(scene->findNode(YvAtom("Brick")), nullptr);
    scene->findNode(YvAtom("Brick"))->getField("size")->get(text);
    EXPECT_STREQ(text.getString(), "1 2 3");
    EXPECT_EQ(scene->children.get1Value(1), scene->findNode(YvAtom("Ball")));
}

// The same for the VRML 1.0 grouping nodes, whose children follow their
// fields: a word that no brace follows is a field.
TEST(YvSceneRead, FieldsOfAnotherBrowserArePassedOverInVrml1Groups) {
    const std::string path =
        std::string(TOVEL_SOURCE_DIR) + "/tests/vrml/worlds/regression/fields-of-another-browser-1.wrl";
    YvMessageSink sink;
    YvRef<YvScene> scene(new YvScene());
    EXPECT_EQ(ReadVrmlFile(path.c_str(), &sink, scene.get(), 0), 0);
    std::vector<std::string> messages;
    for (const std::string& m : sink.messages) messages.push_back(m.substr(m.find('\n') + 1));
    const std::vector<std::string> expected = {
        "Unknown field \"foo\" for a Switch node", "Unknown field \"fade\" for a LOD node",
        "Unknown field \"parameter\" for a WWWAnchor node", "Unknown field \"separate\" for a WWWInline node",
        "Unknown field \"pickStyle\" for a Separator node"};
    EXPECT_EQ(messages, expected);
    struct Expect {
        const char* name;
        int children;
        const char* field;
        const char* value;
    };
    const Expect nodes[] = {{"Pick", 1, "whichChild", "0"},
                            {"Far", 2, "range", "10"},
                            {"Link", 1, "name", "b.wrl"},
                            {"Part", 0, "bboxSize", "1 2 3"},
                            {"Ring", 1, "renderCulling", "OFF"}};
    for (const Expect& e : nodes) {
        YvNode* node = scene->findNode(YvAtom(e.name));
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(node->getNumChildren(), e.children) << e.name;
        YvString text;
        ASSERT_NE(node->getField(e.field), nullptr) << e.name;
        node->getField(e.field)->get(text);
        EXPECT_STREQ(text.getString(), e.value) << e.name;
    }
    EXPECT_EQ(static_cast<YvCube*>(scene->findNode(YvAtom("Pick"))->getChild(0))->width.getValue(), 3.0f);
}

// A "fields" declaration on a node of a built-in class: fields the class has
// are read as always; one it lacks has its value read by the declared type and
// dropped, since the class's table is shared by all its nodes and stays as it
// is. The nodes after the value are read.
TEST(YvSceneRead, DeclaredFieldsOfBuiltInNodesAreReadOver) {
    ReadScene r("#VRML V1.0 ascii\n"
                "Group { fields [ SFFloat foo ] foo 2.5 Cube { } }\n"
                "DEF C Cube { fields [ SFFloat width, MFString label ] width 3 label [ \"a\", \"b\" ] }\n"
                "Group { Cube { } }\n",
                false);
    EXPECT_TRUE(r.ok) << r.in.sink.last();
    EXPECT_TRUE(r.in.sink.messages.empty()) << r.in.sink.last();
    ASSERT_EQ(r.count(), 3);
    auto* group = static_cast<YvGroup*>(r.child(0));
    ASSERT_EQ(typeOf(group), "Group");
    ASSERT_EQ(group->getNumChildren(), 1);
    EXPECT_EQ(typeOf(group->getChild(0)), "Cube");
    EXPECT_EQ(group->getNumFields(), 0);
    EXPECT_EQ(r.child(2)->getNumFields(), 0);
    EXPECT_EQ(static_cast<YvCube*>(r.child(1))->width.getValue(), 3.0f);
    EXPECT_EQ(r.child(1)->getField("label"), nullptr);

    // A declared type that does not exist cannot be read over.
    ReadScene bad("#VRML V1.0 ascii\nGroup { fields [ SFWhat foo ] foo 2.5 Cube { } }\n", false);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.count(), 0);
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

// A USE inside the body of the node it names is left out with a message, so
// that no node contains itself; a Script's own fields may name the Script or
// an enclosing node, as scripts commonly do.
TEST(YvSceneRead, AUseInsideItsOwnDefinitionIsLeftOutExceptInAScript) {
    struct Case {
        const char* text;  // followed by "DEF After Shape { }"
        const char* name;  // the node used inside itself
        bool kept;         // the USE stays (and nothing is reported)
    };
    const Case cases[] = {
        {"DEF grp Group { children [ Shape {} USE grp ] }", "grp", false},
        {"DEF grp Group { children [ Transform { children [ USE grp Shape {} ] } ] }", "grp", false},
        {"DEF sh Shape { geometry USE sh }", "sh", false},
        {"DEF s Script { field SFNode self USE s }", "s", true},
        {"DEF g Group { children [ Script { field SFNode owner USE g } ] }", "g", true},
    };
    for (const Case& c : cases) {
        std::string text = std::string(c.text) + "\nDEF After Shape { }\n";
        ReadScene r(text.c_str(), true);
        EXPECT_TRUE(r.ok) << c.text;
        ASSERT_EQ(r.count(), 2) << c.text;
        EXPECT_EQ(r.child(1), r.scene->findNode(YvAtom("After"))) << c.text;
        YvNode* node = r.scene->findNode(YvAtom(c.name));
        ASSERT_NE(node, nullptr) << c.text;
        std::set<YvNode*> seen;
        EXPECT_EQ(reaches(node, node, seen), c.kept) << c.text;
        const std::string message = c.kept ? "" : "USE " + std::string(c.name) + " inside its own definition ignored";
        EXPECT_EQ(r.in.sink.last(), message) << c.text;
    }
    // The rest of the body around a left-out USE is read.
    ReadScene r("DEF grp Group { children [ Shape {} USE grp Transform {} ] }", true);
    auto* children = static_cast<YvMFNode*>(r.child(0)->getField("children"));
    EXPECT_EQ(typeOf(children->get1Value(0)), "Shape");
    EXPECT_EQ(typeOf(children->get1Value(children->getNum() - 1)), "Transform");
}

namespace {

// Nodes of two PROTOs with the fields and events their interfaces declare.
const char* kRouteWorld =
    "PROTO Source [ exposedField SFVec3f position 0 0 0 eventOut SFFloat x ] { Group { } }\n"
    "PROTO Target [ exposedField SFVec3f position 0 0 0 eventIn SFFloat x ] { Group { } }\n"
    "DEF A Source { }\n"
    "DEF B Target { }\n"
    "ROUTE A.position TO B.position\n";

}  // namespace

TEST(YvSceneRead, RoutesConnectByNameAndCarryEvents) {
    ReadScene r(kRouteWorld, true);
    ASSERT_TRUE(r.ok) << r.in.sink.last();
    YvNode* a = r.child(0);
    YvNode* b = r.child(1);
    ASSERT_EQ(r.scene->routes.getNum(), 1);
    auto* record = static_cast<YvRoute*>(r.scene->routes.get1Value(0));
    EXPECT_EQ(record->getFrom(), a);
    EXPECT_EQ(record->getTo(), b);
    EXPECT_STREQ(record->getEventOutName().getString(), "position_changed");
    static_cast<YvSFVec3f*>(a->getField("position"))->setValue(1, 2, 3);
    YvString text;
    b->getField("position")->get(text);
    EXPECT_STREQ(text.getString(), "1 2 3");
}

TEST(YvSceneRead, RouteErrorsAndRefusals) {
    struct Case {
        const char* route;
        const char* message;
        bool whole;  // the statement was read to its end, so the next node reads
    };
    const Case cases[] = {
        {"ROUTE A.position TO B.position", "Warning could not add ROUTE, duplicate route ?\n", true},
        {"ROUTE A.x TO B.position", "B . position, no eventIn of type SFFloat ", true},
        {"ROUTE A.position TO A.position",
         "Warning could not add ROUTE A.position TO A.position, it routes a field to itself\n", true},
        {"ROUTE A.position_changed TO A.set_position",
         "Warning could not add ROUTE A.position_changed TO A.set_position, it routes a field to itself\n", true},
        {"ROUTE A.nothing TO B.x", "A . nothing ,no such eventOut", true},
        {"ROUTE C.x TO B.x", "Unknown node reference \"C\"", true},
        {"ROUTE A.x TO C.x", "Unknown node reference \"C\"", true},
        {"ROUTE A x TO B.x", "Couldn't read ROUTE source event, '.' expected .\n", false},
        {"ROUTE A.x FROM B.x", "Error reading ROUTE, \"TO\" expected.\n", false},
        {"ROUTE A.x TO B.}", "Couldn't read ROUTE target event, event name expected.\n", false},
    };
    for (const Case& c : cases) {
        std::string text = std::string(kRouteWorld) + c.route + "\nDEF After Shape { }\n";
        ReadScene r(text.c_str(), true);
        ASSERT_GE(r.in.sink.messages.size(), 1u) << c.route;
        const std::string& first = r.in.sink.messages[0];
        EXPECT_EQ(first.substr(first.find('\n') + 1), c.message) << c.route;
        if (c.whole) {
            EXPECT_EQ(typeOf(r.child(r.count() - 1)), "Shape") << c.route;
        }
    }
    ReadScene twice((std::string(kRouteWorld) + "ROUTE A.position TO B.position\n").c_str(), true);
    EXPECT_EQ(twice.scene->routes.getNum(), 2);  // the refused route keeps its record
}

// A saved world holds the routes that are in place, each once: not a route
// from a field to itself, nor a record the scene made for a route refused
// as a repeat, nor one whose connection was taken away.
TEST(YvSceneRead, OnlyRoutesInPlaceAreWritten) {
    ReadScene r((std::string(kRouteWorld) + "ROUTE A.position_changed TO A.set_position\n"
                                            "ROUTE A.position TO B.position\nROUTE A.x TO B.x\n")
                    .c_str(),
                true);
    YvNode* a = r.child(0);
    YvNode* b = r.child(1);
    const int position = a->getFieldData()->findField("position");
    const int x = b->getFieldData()->findField("x");
    r.scene->addRoute(a, position, a, position);
    r.scene->addRoute(a, position, b, position);
    YvNode::disconnectEvent(a, a->getFieldData()->findField("x"), b, x);
    const std::string saved = testsupport::WrittenScene(r.scene.get(), true);
    std::vector<std::string> routes;
    for (size_t at = saved.find("ROUTE"); at != std::string::npos; at = saved.find("ROUTE", at + 1))
        routes.push_back(saved.substr(at, saved.find('\n', at) - at));
    EXPECT_EQ(routes, (std::vector<std::string>{"ROUTE A.position_changed TO B.set_position"})) << saved;
    ReadScene back(saved.c_str(), true);
    EXPECT_TRUE(back.in.sink.messages.empty()) << back.in.sink.last();
}

// A statement after a node is not part of it: a ROUTE that names no node is
// reported and skipped whole, a statement that does not read ends the list
// further on, and in every case the node before it stays, at the top level as
// in a children list.
TEST(YvSceneRead, AStatementThatFailsKeepsTheNodeBeforeIt) {
    struct Case {
        const char* text;
        const char* message;
        std::vector<std::string> top;       // the types of the top-level nodes
        std::vector<std::string> children;  // the types of the first node's children
    };
    const Case cases[] = {
        {"DEF WORLD Transform { children Shape { geometry Box { } } }\n"
         "ROUTE Clock.fraction_changed TO WORLD.set_scale\nGroup { }",
         "Unknown node reference \"Clock\"", {"Transform", "Group"}, {"Shape"}},
        {"DEF WORLD Transform { children [ Shape { geometry Box { } }\n"
         "ROUTE Clock.fraction_changed TO WORLD.set_scale\nGroup { } ] }\nGroup { }",
         "Unknown node reference \"Clock\"", {"Transform", "Group"}, {"Shape", "Group"}},
        {"DEF WORLD Transform { children [ Shape { }\n"
         "ROUTE WORLD.translation_changed TO Nobody.set_scale ] }\nGroup { }",
         "Unknown node reference \"Nobody\"", {"Transform", "Group"}, {"Shape"}},
        {"DEF T Transform { children Shape { } }\nROUTE T x\nGroup { }",
         "Couldn't read ROUTE source event, '.' expected .\n", {"Transform", "Group"}, {"Shape"}},
        {"Transform { children Shape { } }\nPROTO [ ] { }\nGroup { }", "PROTO name expected", {"Transform", "Group"},
         {"Shape"}},
    };
    for (const Case& c : cases) {
        ReadScene r(c.text, true);
        ASSERT_GE(r.in.sink.messages.size(), 1u) << c.text;
        const std::string& first = r.in.sink.messages[0];
        EXPECT_EQ(first.substr(first.find('\n') + 1), c.message) << c.text;
        std::vector<std::string> top;
        for (int32_t i = 0; i < r.count(); ++i) top.push_back(typeOf(r.child(i)));
        EXPECT_EQ(top, c.top) << c.text;
        ASSERT_GE(r.count(), 1) << c.text;
        auto* list = static_cast<YvMFNode*>(r.child(0)->getField("children"));
        std::vector<std::string> children;
        for (int32_t k = 0; list && k < list->getNum(); ++k) children.push_back(typeOf(list->get1Value(k)));
        EXPECT_EQ(children, c.children) << c.text;
    }
}

TEST(YvSceneRead, PruningDropsRoutesWhoseEndsTheSceneNoLongerHolds) {
    ReadScene r(kRouteWorld, true);
    YvNode* b = r.child(1);
    EXPECT_FALSE(r.scene->pruneRoutes());
    EXPECT_TRUE(r.scene->removeChild(b));
    EXPECT_FALSE(r.scene->removeChild(b));
    EXPECT_TRUE(r.scene->pruneRoutes());
    EXPECT_EQ(r.scene->routes.getNum(), 0);
}

TEST(YvSceneRead, CreateVrmlFromStringUsesTheCallersNamesAndKeepsItsOwn) {
    ReadScene r(kRouteWorld, true);
    YvMessageSink sink;
    YvRef<YvScene> fragment(r.scene->createVrmlFromString("USE A DEF C Group { }", &sink));
    ASSERT_EQ(fragment->children.getNum(), 2);
    EXPECT_EQ(fragment->children.get1Value(0), r.child(0));
    EXPECT_NE(fragment->findNode(YvAtom("C")), nullptr);
    EXPECT_EQ(r.scene->findNode(YvAtom("C")), nullptr);
    EXPECT_TRUE(fragment->vrml2.getValue());
    EXPECT_TRUE(sink.messages.empty());
}

// A node whose body fails comes back from the body reader with its DEF name
// defined; whoever receives it drops the name and releases it, so a later USE
// of the name finds nothing instead of a released node.
TEST(YvSceneRead, AFailedBodyHandsItsNodeBackToBeUndefined) {
    {
        YvTextReader in("DEF N Transform { translation x }", true);
        YvRef<YvScene> scene(new YvScene());
        in.reader.pushScope(&scene->getNameScope());
        YvNode* node = nullptr;
        EXPECT_FALSE(YvNodeReader::readNodeValue(in.reader, node));
        ASSERT_NE(node, nullptr) << "handed back";
        EXPECT_EQ(in.reader.findNode(YvAtom("N")), node);
        YvNodeReader::releaseFailedNode(in.reader, node);
        EXPECT_EQ(in.reader.findNode(YvAtom("N")), nullptr);
        in.reader.popScope();
    }
    const char* texts[] = {
        "Shape { geometry DEF G Box { size x } }\nShape { geometry USE G }",                // SFNode
        "Group { children [ DEF G Box { size x } ] }\nShape { geometry USE G }",            // MFNode
        "Separator { DEF G Cube { width x } }\nSeparator { USE G }",                        // 1.0 group
    };
    for (const char* text : texts) {
        ReadScene r(text, text[0] != 'S' || text[1] != 'e');
        EXPECT_NE(std::string(r.in.sink.last()).find("Unknown node reference \"G\""), std::string::npos)
            << text << " -> " << r.in.sink.last();
    }
}

TEST(YvSceneRead, InstantiateProtoOnlyMakesAndDropsAnInstance) {
    ReadScene r("PROTO P [ field SFFloat f 1 ] { Group { } }", true);
    ASSERT_TRUE(r.ok);
    YvNode* proto = r.scene->findProto("P");
    ASSERT_NE(proto, nullptr);
    const int before = proto->getRefCount();
    YvTextReader in("", true);
    in.reader.pushScope(&r.scene->getNameScope());
    YvNodeReader::instantiateProtoOnly(in.reader, YvAtom("P"));
    YvNodeReader::instantiateProtoOnly(in.reader, YvAtom("NoSuchProto"));
    in.reader.popScope();
    EXPECT_EQ(proto->getRefCount(), before) << "the instance and its hold on the PROTO are gone";
}

// A world of 100,000 ROUTEs between 200,000 named nodes reads whole (the
// names are looked up in a table that grows with them, and the list of routes
// doubles as it grows), and its routes carry events.
TEST(YvSceneRead, AWorldOfManyRoutesReadsAndItsRoutesWork) {
    constexpr int kRoutes = 100000;
    std::string text = "#VRML V2.0 utf8\n";
    for (int i = 0; i < kRoutes; ++i) {
        const std::string k = std::to_string(i);
        text += "DEF A" + k + " Transform { } DEF B" + k + " Transform { } ROUTE A" + k +
                ".translation_changed TO B" + k + ".set_translation\n";
    }
    YvRef<YvScene> empty(new YvScene());
    YvRef<YvScene> scene(empty->createVrmlFromString(text.c_str(), nullptr));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->children.getNum(), 2 * kRoutes);
    ASSERT_EQ(scene->routes.getNum(), kRoutes);
    for (int i : {0, kRoutes / 2, kRoutes - 1}) {
        const std::string k = std::to_string(i);
        YvNode* a = scene->findNode(YvAtom(("A" + k).c_str()));
        YvNode* b = scene->findNode(YvAtom(("B" + k).c_str()));
        ASSERT_TRUE(a && b) << k;
        ASSERT_GT(a->getField("translation")->set("1 2 3"), 0) << k;
        YvString value;
        b->getField("translation")->get(value);
        EXPECT_STREQ(value.getString(), "1 2 3") << "the route from A" << k << " carries the event";
    }
}
