// PROTO definitions and instances read from text: per-instance copies of IS'ed
// nodes with their inward and outward routes, copied body routes, and the
// reader's messages for broken bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CapturingReporter.h"
#include "support/WorldFrame.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "vrml/YvSFields.h"
#include "vrml/YTraversal.h"

namespace {

// Reads the text into a new scene at construction, and ok holds the result of the read. Messages
// from the sink are joined with a trailing "|" each, so a test can search them as one string.
// instance looks up a DEF name and gives null when that node is not a PROTO instance.
struct ReadScene {
    explicit ReadScene(const char* text) : in(text, true), scene(new YvScene()) {
        in.reader.setInputName("test.wrl");
        ok = scene->read(in.reader);
    }
    YvProtoInstance* instance(const char* name) {
        return dynamic_cast<YvProtoInstance*>(scene->findNode(YvAtom(name)));
    }
    std::string messages() const {
        std::string all;
        for (const std::string& m : in.sink.messages) all += m + "|";
        return all;
    }
    YvTextReader in;
    YvRef<YvScene> scene;
    bool ok = false;
};

// The SFFloat field v of a node made from the PROTO Cell.
float cellValue(YvNode* node) {
    // A null node, or a missing or non-SFFloat field v, gives -999, which no test value matches.
    auto* field = node ? dynamic_cast<YvSFFloat*>(node->getField("v")) : nullptr;
    return field ? field->getValue() : -999.0f;
}

void setFloat(YvNode* node, const char* name, float value) {
    // No checks: the field must exist and be an SFFloat.
    static_cast<YvSFFloat*>(node->getField(name))->setValue(value);
}

// In P's body, X is linked to size, Y is untouched but is the target of a route from X, and Z only
// has its own value. The tests read them as body indexes 0, 1 and 2. A keeps the default size 2,
// and B sets 3.
const char* kCells =
    "PROTO Cell [ exposedField SFFloat v 1 ] { }\n"
    "PROTO P [ exposedField SFFloat size 2 ] {\n"
    "  DEF X Cell { v IS size }\n"
    "  DEF Y Cell { }\n"
    "  DEF Z Cell { v 7 }\n"
    "  ROUTE X.v_changed TO Y.set_v\n"
    "}\n"
    "DEF A P { } DEF B P { size 3 }\n";

}  // namespace

// After instantiation, X (index 0) is a separate copy in each instance, while Z (index 2) is one
// node shared by both. A change to size flows into the instance's own copy of X, and a change to
// that copy's v flows back out to the instance's size.
TEST(YvProto, IsLinkedFieldsAreCopiedPerInstance) {
    ReadScene r(kCells);
    ASSERT_TRUE(r.ok) << r.messages();
    YvProtoInstance* a = r.instance("A");
    YvProtoInstance* b = r.instance("B");
    ASSERT_TRUE(a && b);
    YTraversal walk;
    ASSERT_TRUE(a->instantiate(&walk));
    ASSERT_TRUE(b->instantiate(&walk));
    ASSERT_EQ(a->body.getNum(), 3);
    YvNode* ax = a->body.get1Value(0);
    YvNode* bx = b->body.get1Value(0);
    EXPECT_NE(ax, bx) << "an IS'ed node is copied for each instance";
    EXPECT_EQ(a->body.get1Value(2), b->body.get1Value(2)) << "an untouched node is shared";
    EXPECT_EQ(cellValue(ax), 2.0f) << "the copy starts with the instance's default";
    EXPECT_EQ(cellValue(bx), 3.0f) << "the copy starts with the instance's value";

    setFloat(a, "size", 5);
    EXPECT_EQ(cellValue(ax), 5.0f);
    EXPECT_EQ(cellValue(bx), 3.0f) << "the other instance's copy is untouched";

    setFloat(bx, "v", 9);
    EXPECT_EQ(static_cast<YvSFFloat*>(b->getField("size"))->getValue(), 9.0f) << "a change inside reaches out";
    EXPECT_EQ(static_cast<YvSFFloat*>(a->getField("size"))->getValue(), 5.0f);
}

// Y is copied because a route from the copied X ends at it. A's size 4 reaches A's X and then A's
// Y through the copied route, while B's Y keeps its own value.
TEST(YvProto, BodyRoutesAreCopiedWithBothEnds) {
    ReadScene r(kCells);
    YvProtoInstance* a = r.instance("A");
    YvProtoInstance* b = r.instance("B");
    ASSERT_TRUE(a && b);
    YTraversal walk;
    a->instantiate(&walk);
    b->instantiate(&walk);
    YvNode* ay = a->body.get1Value(1);
    YvNode* by = b->body.get1Value(1);
    ASSERT_NE(ay, by) << "the target of a route from a copied node is copied too";
    setFloat(a, "size", 4);
    EXPECT_EQ(cellValue(ay), 4.0f) << "the copied route runs inside instance A";
    EXPECT_NE(cellValue(by), 4.0f) << "and not into instance B";
}

// The first Traverse builds the body, and the second keeps the same nodes. The instance's
// effective node is that of its first body node.
TEST(YvProto, TraversalBuildsTheBodyOnce) {
    ReadScene r(kCells);
    YvProtoInstance* a = r.instance("A");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isInstantiated());
    YTraversal walk;
    a->Traverse(&walk);
    ASSERT_TRUE(a->isInstantiated());
    YvNode* first = a->body.get1Value(0);
    a->Traverse(&walk);
    EXPECT_EQ(a->body.get1Value(0), first);
    EXPECT_EQ(a->effectiveNode(), first->effectiveNode());
}

// Each text is read into its own scene, and the expected message is looked for as a substring of
// everything reported.
TEST(YvProto, BrokenBodiesAreReported) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"PROTO P [ ] x", "(PROTO P) Expected '{'; got 'x' "},
        {"PROTO P [ ] { Group { } ] x", "(PROTO P) Expected '}'; got ']'"},
        {"PROTO [ ] { }", "PROTO name expected"},
        {"PROTO P [ badkind SFFloat f ] { }", "Unknown event/field type \"badkind\""},
        {"PROTO P [ eventIn SFFloat f ] { Group { bboxSize IS f } }", "bboxSize IS f ,type mismatch "},
        {"PROTO P [ eventIn SFFloat f ] { Group { bboxSize IS g } }", "bboxSize IS g ,no such Event in PROTO interface"},
    };
    for (const Case& c : cases) {
        ReadScene r(c.text);
        EXPECT_NE(r.messages().find(c.message), std::string::npos) << c.text << " gave: " << r.messages();
    }
    ReadScene missing("PROTO P [ ] x");
    // A PROTO whose body fails to read is not registered by name.
    EXPECT_EQ(missing.scene->findProto("P"), nullptr) << "a PROTO that fails is not entered";
}

// A PROTO's default values name their nodes for the interface alone: a USE of
// such a name anywhere else in the file is an unknown reference. They see the
// names of the file around them.
TEST(YvProto, DefNamesOfDefaultValuesStayInTheirInterface) {
    // Every case is prefixed by PROTO A, whose default value DEFs X. The last three cases read
    // without messages: a later USE in the same interface sees Y, an interface default can USE a
    // name from the file before it (and the file still sees that name after), and a DEF inside an
    // instance's field value is seen by the file.
    const char* kDefault = "PROTO A [ field SFNode n DEF X Material { } ] { Group { } }\n";
    struct Case {
        const char* text;
        const char* message;  // empty: read without a message
    };
    const Case cases[] = {
        {"Shape { appearance Appearance { material USE X } }", "Unknown node reference \"X\""},
        {"PROTO B [ field SFNode m USE X ] { Group { } }", "Unknown node reference \"X\""},
        {"PROTO B [ ] { Shape { appearance Appearance { material USE X } } }", "Unknown node reference \"X\""},
        {"PROTO B [ field SFNode m DEF Y Material { } field SFNode k USE Y ] { Group { } }", ""},
        {"DEF Y Material { } PROTO B [ field SFNode m Appearance { material USE Y } ] { Group { } } USE Y", ""},
        {"A { n DEF Y Material { } } Shape { appearance Appearance { material USE Y } }", ""},
    };
    for (const Case& c : cases) {
        ReadScene r((std::string(kDefault) + c.text).c_str());
        if (*c.message) EXPECT_NE(r.messages().find(c.message), std::string::npos) << c.text << " gave: " << r.messages();
        else EXPECT_EQ(r.messages(), "") << c.text;
    }
}

// newInstance on a definition gives another definition with the same type name and one interface
// entry. That entry has its own default value, still 2, and the copy has an empty body and no
// routes. newProtoInstance gives an instance instead.
TEST(YvProto, SameClassCopyKeepsNameAndInterfaceOnly) {
    ReadScene r(kCells);
    auto* p = dynamic_cast<YvProto*>(r.scene->findProto("P"));
    ASSERT_TRUE(p);
    YvNodeRef copy(p->newInstance());
    auto* twin = dynamic_cast<YvProto*>(copy.get());
    ASSERT_TRUE(twin) << "a definition copies into a definition, not an instance";
    EXPECT_STREQ(twin->getTypeName(), "P");
    ASSERT_EQ(twin->interface.getNumFields(), 1);
    const YvFieldEntry* entry = twin->interface.getEntry(0);
    EXPECT_STREQ(entry->name.getString(), "size");
    EXPECT_EQ(entry->kind, kYvExposedField);
    ASSERT_TRUE(entry->defaultValue);
    EXPECT_NE(entry->defaultValue, p->interface.getEntry(0)->defaultValue) << "the default is the copy's own";
    EXPECT_EQ(static_cast<YvSFFloat*>(entry->defaultValue)->getValue(), 2.0f);
    EXPECT_EQ(twin->body.getNum(), 0);
    EXPECT_EQ(twin->routes.getNum(), 0);

    YvNodeRef instance(p->newProtoInstance());
    EXPECT_TRUE(dynamic_cast<YvProtoInstance*>(instance.get()));
}

// With every branch visited, a path walk enters each instance once: a USE of
// an instance, or a body node shared by two instances, answers 2 the second time.
TEST(YvProto, PathWalksVisitEachInstanceOnce) {
    // With visitAll set, the walk remembers what it entered. A again answers 2, and so does B,
    // because its body node Z is shared with A. The walk also builds B.
    ReadScene r(kCells);
    YvProtoInstance* a = r.instance("A");
    YvProtoInstance* b = r.instance("B");
    ASSERT_TRUE(a && b);
    YPathTraversal all;
    all.visitAll = 1;
    EXPECT_NE(a->Traverse(&all), 2);
    EXPECT_EQ(a->Traverse(&all), 2) << "the same instance again";
    EXPECT_EQ(b->Traverse(&all), 2) << "B's last body node is shared with A";
    EXPECT_TRUE(b->isInstantiated());

    // Without visitAll, repeated walks of A never answer 2.
    YPathTraversal plain;
    EXPECT_NE(a->Traverse(&plain), 2);
    EXPECT_NE(a->Traverse(&plain), 2) << "without visiting every branch nothing is remembered";
}

// An exposedField foo stands for the events set_foo and foo_changed too: an
// interface that also declares one of them, before or after, is refused.
TEST(YvProto, InterfaceRefusesEventsThatAnExposedFieldAlreadyNames) {
    // An exposedField foo also claims set_foo and foo_changed, so either order of declaring them
    // is refused with a message, and P is not registered. A plain field claims only its own name.
    struct Case {
        const char* name;
        const char* interface;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {"eventIn after", "exposedField SFFloat foo 1 eventIn SFFloat set_foo",
         " : eventIn SFFloat set_foo , event/field with this name already defined"},
        {"eventOut after", "exposedField SFFloat foo 1 eventOut SFFloat foo_changed",
         " : eventOut SFFloat foo_changed , event/field with this name already defined"},
        {"eventIn before", "eventIn SFFloat set_foo exposedField SFFloat foo 1",
         " : exposedField SFFloat foo , event/field with this name already defined"},
        {"eventOut before", "eventOut SFFloat foo_changed exposedField SFFloat foo 1",
         " : exposedField SFFloat foo , event/field with this name already defined"},
        {"plain field and events of its name", "field SFFloat foo 1 eventIn SFFloat set_foo eventOut SFFloat foo_changed",
         ""},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("PROTO P [ ") + c.interface + " ] { Group { } }";
        ReadScene r(text.c_str());
        if (*c.message) {
            EXPECT_NE(r.messages().find(c.message), std::string::npos) << c.name << ": " << r.messages();
            EXPECT_EQ(r.scene->findProto("P"), nullptr) << c.name;
        } else {
            EXPECT_EQ(r.messages(), "") << c.name;
            EXPECT_NE(r.scene->findProto("P"), nullptr) << c.name;
        }
    }
}

// A body node of unknown type with an event IS link: the copy made for an
// instance has no such event, so the link is reported once and left out, and
// every walk that builds the instance goes on.
TEST(YvProto, IsLinkToAnEventTheCopyLacksIsReportedOnceAndLeftOut) {
    // ScripteventOut is not a known type, so its copy lacks touchInput. Both instances are walked
    // by a plain walk and by a visit-all path walk, and global collects every error reported
    // during them; exactly one mentions the link.
    ReadScene r(
        "PROTO P [ eventIn SFTime touchIn exposedField SFFloat v 1 ] {\n"
        "  Group { }\n"
        "  ScripteventOut { eventIn SFTime touchInput IS touchIn }\n"
        "}\n"
        "DEF A P { } DEF B P { }\n");
    ASSERT_TRUE(r.ok) << r.messages();
    testsupport::CapturingReporter global;
    for (const char* name : {"A", "B"}) {
        YvProtoInstance* instance = r.instance(name);
        ASSERT_TRUE(instance) << name;
        YTraversal walk;
        instance->Traverse(&walk);
        EXPECT_TRUE(instance->isInstantiated()) << name;
        YPathTraversal paths;
        paths.visitAll = 1;
        instance->Traverse(&paths);
    }
    ASSERT_EQ(global.errors.size(), 1u) << "reported once, not per instance";
    EXPECT_NE(global.errors[0].find("touchInput IS touchIn"), std::string::npos) << global.errors[0];
}

TEST(YvProto, CopiedScriptsKeepTheirName) {
    // The body Script has an IS link, so it is copied per instance. instantiate also accepts a
    // null walk.
    ReadScene r("PROTO P [ field SFFloat v 1 ] { DEF S Script { field SFFloat f IS v } }\nDEF A P { }\n");
    ASSERT_TRUE(r.ok) << r.messages();
    YvProtoInstance* a = r.instance("A");
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->instantiate(nullptr));
    ASSERT_EQ(a->body.getNum(), 1);
    YvNode* copy = a->body.get1Value(0);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getTypeName(), "Script");
    EXPECT_NE(copy, static_cast<YvProto*>(r.scene->findProto("P"))->body.get1Value(0)) << "copied per instance";
    EXPECT_STREQ(copy->getName().getString(), "S");
}

namespace {

// An unlit Box at x, its emissive colour `colour` (a value or "IS name").
std::string ColouredBox(const char* x, const char* colour) {
    // Black diffuse colour on the Box leaves the emissive colour as the pixel colour, and x places
    // the box along the X axis.
    return std::string("Transform { translation ") + x +
           " 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor " +
           colour + " } } geometry Box {} } }";
}

}  // namespace

// One interface field IS'd into several subtrees of the body reaches every one
// of them, also when an earlier subtree already needed a copy for the
// instance: the left box and the right box both take the instance's green.
TEST(YvProto, AnIsInEveryLaterSubtreeTakesTheInstanceValue) {
    // Each case builds a world whose instance sets c to green over the red default. It then draws
    // a 128-pixel frame and samples the left box at (33, 64) and the right box at (95, 64). A box
    // that kept the default would read red there.
    const std::string left = ColouredBox("-2", "IS c");
    const std::string right = ColouredBox("2", "IS c");
    struct Case {
        const char* name;
        std::string world;
    } const cases[] = {
        {"two children of one MFNode",
         "PROTO Q [ field SFColor c 1 0 0 ] { Group { children [ " + left + " " + right + " ] } }\nQ { c 0 1 0 }"},
        {"another interface field in the later child",
         "PROTO Q [ field SFColor a 1 0 0 field SFColor c 1 0 0 ] { Group { children [ " +
             ColouredBox("-2", "IS a") + " " + right + " ] } }\nQ { a 0 1 0 c 0 1 0 }"},
        {"after a nested PROTO instance",
         "PROTO Inner [ field SFColor k 1 0 0 ] { " + ColouredBox("-2", "IS k") +
             " }\nPROTO Q [ field SFColor c 1 0 0 ] { Group { children [ Inner { k IS c } " + right +
             " ] } }\nQ { c 0 1 0 }"},
        {"after an SFNode interface field",
         "PROTO Q [ field SFColor c 1 0 0 field SFNode g Box { } ] { Group { children [ "
         "Transform { translation -2 0 0 children Shape { appearance Appearance { material Material {"
         " diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry IS g } } " +
             right + " ] } }\nQ { c 0 1 0 }"},
        {"later top-level body nodes",
         "PROTO Q [ field SFColor c 1 0 0 ] { " + left + " " + right + " }\nQ { c 0 1 0 }"},
    };
    // Pixel is compared as three integer components, 0 to 255 per channel here.
    const std::vector<int> green{0, 255, 0};
    for (const Case& c : cases) {
        WorldFrame frame(128);
        // Without an opened rig there is nothing to draw, so the case stops here.
        ASSERT_TRUE(frame.rig.opened);
        ASSERT_NE(frame.Read(c.world.c_str()), nullptr) << c.name;
        frame.Draw();
        EXPECT_EQ(frame.Pixel(33, 64), green) << c.name << ": the left box";
        EXPECT_EQ(frame.Pixel(95, 64), green) << c.name << ": the right box";
    }
}
