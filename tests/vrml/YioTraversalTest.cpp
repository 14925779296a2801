// The VRML writer: line layout of values, field blocks with only changed
// fields, DEF/USE and generated names, declarations written once per file,
// Script interfaces, ROUTEs, and round trips read -> write -> read in VRML 1.0
// and 2.0 that must reach a fixed point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/SceneWalk.h"
#include "support/SceneWriting.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvWWWInline.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvUnknownNode.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/interaction/YvInterpolator.h"

namespace {

using testsupport::WriterOutput;
using testsupport::WrittenScene;

// Parses text into a new scene in the constructor, which keeps read's result in ok. Reader
// messages collect in in.sink. text is declared before in, so in is built from this object's own
// copy, whose c_str stays valid for as long as the Read lives.
struct Read {
    Read(const std::string& t, bool vrml2) : text(t), in(text.c_str(), vrml2), scene(new YvScene()) {
        ok = scene->read(in.reader);
    }
    std::string text;
    YvTextReader in;
    YvRef<YvScene> scene;
    bool ok = false;
};

// Reads text, writes it, reads that and writes again: the two outputs must agree
// and both reads must be clean. Returns the first output.
std::string RoundTrip(const char* name, const char* text, bool vrml2) {
    Read first(text, vrml2);
    EXPECT_TRUE(first.ok) << name;
    EXPECT_TRUE(first.in.sink.messages.empty()) << name << ": " << first.in.sink.last();
    // The first output is read back by a second Read, so the written text must itself be valid
    // input for the same VRML version.
    std::string once = WrittenScene(first.scene.get(), vrml2);
    Read second(once, vrml2);
    EXPECT_TRUE(second.ok) << name << "\n" << once;
    EXPECT_TRUE(second.in.sink.messages.empty()) << name << ": " << second.in.sink.last() << "\n" << once;
    std::string twice = WrittenScene(second.scene.get(), vrml2);
    // Equal outputs show the writer has reached a fixed point: anything written once reads back
    // into a scene that writes the same text.
    EXPECT_EQ(once, twice) << name;
    return once;
}

// Each search resumes one character past the last match, so overlapping matches count too; for
// example, "aa" occurs twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Builds an unknown node under the given type name. The tests add its fields by hand to get
// Script- and TimeSensor-like nodes.
YvUnknownNode* Placeholder(const char* type) { return new YvUnknownNode(YvAtom(type)); }

}  // namespace

// The header depends only on the version flag: utf8 for 2.0, ascii for 1.0.
TEST(YioTraversal, HeaderLines) {
    EXPECT_EQ(WriterOutput(true, [](YioTraversal& w) { w.WriteHeader(); }), "#VRML V2.0 utf8\n");
    EXPECT_EQ(WriterOutput(false, [](YioTraversal& w) { w.WriteHeader(); }), "#VRML V1.0 ascii\n");
}

// An empty list writes "[]" and a single value is written bare. Up to a line's worth stays on one
// line in brackets. Longer lists break after every four values, each line indented by one tab, so
// nine values give lines of 4, 4 and 1.
TEST(YioTraversal, MultiValueLayout) {
    struct Case {
        const char* name;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", 0, "v []"},
        {"one value bare", 1, "v 0 0 0"},
        {"three on one line", 3, "v [0 0 0,1 1 1,2 2 2]"},
        {"nine as 4, 4 and 1", 9,
         "v [\n\t0 0 0,1 1 1,2 2 2,3 3 3,\n\t4 4 4,5 5 5,6 6 6,7 7 7,\n\t8 8 8]"},
    };
    for (const Case& c : cases) {
        YvMFVec3f values;
        values.setNum(c.count);
        for (int i = 0; i < c.count; ++i) values.set1Value(i, Point3(float(i), float(i), float(i)));
        std::string text = WriterOutput(true, [&](YioTraversal& w) {
            w.stream->WriteToken("v");
            values.Do(w);
        });
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(YioTraversal, OnlyChangedFieldsOneLineUnlessSeveral) {
    YvRef<YvFieldFixtureNode> node(new YvFieldFixtureNode);
    // The kStandardNode flag is set, and the expected outputs show no field declarations before
    // the node, only the changed fields inside its block.
    node->setFlag(YvNode::kStandardNode, true);
    // With no field changed the block is empty. One changed field stays on the node's line, and
    // two put each field on its own tabbed line with the brace closing alone.
    EXPECT_EQ(WriterOutput(true, [&](YioTraversal& w) { node->Do(w); }), "FieldFixtureNode {}");
    node->number.setValue(2);
    EXPECT_EQ(WriterOutput(true, [&](YioTraversal& w) { node->Do(w); }), "FieldFixtureNode {number 2}");
    node->on.setValue(true);
    EXPECT_EQ(WriterOutput(true, [&](YioTraversal& w) { node->Do(w); }),
              "FieldFixtureNode {\n\tnumber 2\n\ton TRUE\n}");
}

// The material is held by two shapes, so it needs a name. Unnamed, it gets "_" plus its type name
// and is written with DEF the first time and USE the second. Two nodes named "A" clash, so the
// later one is renamed "A_1". The new names are stored on the nodes themselves, not only in the
// text.
TEST(YioTraversal, SharedNodesGetGeneratedNamesAndClashesAreRenamed) {
    YvRef<YvScene> scene(new YvScene);
    YvNode* material = new Yv2Material;
    auto* a = new YvShape;
    auto* b = new YvShape;
    auto* other = new YvShape;
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(other);
    a->appearance.setValue(material);
    b->appearance.setValue(material);
    a->setName(YvAtom("A"), true);
    other->setName(YvAtom("A"), true);
    std::string text = WrittenScene(scene.get(), true);
    EXPECT_NE(text.find("DEF A Shape {appearance DEF _Material Material {}}"), std::string::npos) << text;
    EXPECT_NE(text.find("Shape {appearance USE _Material}"), std::string::npos) << text;
    EXPECT_NE(text.find("DEF A_1 Shape {}"), std::string::npos) << text;
    EXPECT_STREQ(other->getName().getString(), "A_1");
    EXPECT_STREQ(material->getName().getString(), "_Material");
}

// Nodes that something outside the file holds as well (the browser's lists of
// viewpoints, anchors, inlines, shapes) are written once and get no name; a
// node the file itself holds twice still does.
TEST(YioTraversal, OnlyNodesTheFileSharesGetGeneratedNames) {
    // The world puts a viewpoint, an anchor with a shape, a second shape and an inline at the top
    // level; only the material is shared inside the file, through DEF M and USE M.
    Read world("Viewpoint {} Anchor { children Shape { appearance Appearance { material DEF M Material {} }"
               " geometry Box {} } } Shape { appearance Appearance { material USE M } } Inline {}",
               true);
    ASSERT_TRUE(world.ok);
    YvScene& scene = *world.scene;
    // Clearing M's name leaves the material shared but unnamed, so the writer has to generate a
    // name for it.
    scene.findNode(YvAtom("M"))->setName(YvAtom(""), true);
    // These extra references to every top-level node, the anchor's shape and its box come from
    // outside the file. They must not make the writer treat those nodes as shared.
    std::vector<YvRef<YvNode>> outside;
    for (int i = 0; i < scene.children.getNum(); ++i) outside.emplace_back(scene.children.get1Value(i));
    auto* anchor = static_cast<Yv2Group*>(scene.children.get1Value(1));
    auto* shape = static_cast<YvShape*>(anchor->children.get1Value(0));
    outside.emplace_back(shape);
    outside.emplace_back(shape->geometry.getValue());
    const std::string text = WrittenScene(world.scene.get(), true);
    // None of the nodes that are held only from outside gets a generated name.
    for (const char* name : {"_Viewpoint", "_Anchor", "_Shape", "_Box", "_Inline"})
        EXPECT_EQ(text.find(name), std::string::npos) << name << "\n" << text;
    // The material, shared inside the file, is written once with DEF and once with USE.
    EXPECT_EQ(Occurrences(text, "DEF _Material Material"), 1) << text;
    EXPECT_EQ(Occurrences(text, "USE _Material"), 1) << text;
}

TEST(YioTraversal, OwnNodeTypeIsDeclaredOncePerFile) {
    YvRef<YvScene> scene(new YvScene);
    // Two instances of the same non-standard node type are written, but the type must be declared
    // only once.
    for (int i = 0; i < 2; ++i) scene->addChild(new YvFieldFixtureNode);
    std::string text = WrittenScene(scene.get(), true);
    // The declaration lists three URLs in this order: a urn with the type name, protoLibraryUrl
    // followed by the type name, and "nodes.wrl#" followed by the type name.
    const std::string urls = "[\"urn:inet:quenfield:node:FieldFixtureNode\",\"" +
                             std::string(YioTraversal::protoLibraryUrl) +
                             "FieldFixtureNode\",\"nodes.wrl#FieldFixtureNode\"]";
    size_t first = text.find("EXTERNPROTO FieldFixtureNode[");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("EXTERNPROTO", first + 1), std::string::npos) << text;
    EXPECT_NE(text.find("\n\texposedField SFFloat number\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\teventIn SFTime fraction\n"), std::string::npos) << text;
    EXPECT_NE(text.find(urls), std::string::npos) << text;
    // The URL list must come before the first instance so the type is declared when it is used.
    EXPECT_LT(text.find(urls), text.find("FieldFixtureNode {}")) << text;
    // VRML 1.0 output declares the fields in the node instead.
    std::string v1 = WrittenScene(scene.get(), false);
    EXPECT_EQ(v1.find("EXTERNPROTO"), std::string::npos) << v1;
    EXPECT_NE(v1.find("FieldFixtureNode {\n\tfields [SFFloat number,SFVec3f translation"), std::string::npos) << v1;
}

TEST(YioTraversal, ScriptInterfaceAndRoutes) {
    YvRef<YvScene> scene(new YvScene);
    auto* script = Placeholder("Script");
    // Fields are added in this order: url, directOutput, mustEvaluate, speed, touched and changed.
    // Their positions give the indices the route below uses.
    auto* url = new YvMFString;
    script->addField(YvAtom("url"), url);
    script->addField(YvAtom("directOutput"), new YvSFBool);
    script->addField(YvAtom("mustEvaluate"), new YvSFBool);
    script->addField(YvAtom("speed"), new YvSFFloat(1.5f), kYvField);
    script->addField(YvAtom("touched"), new YvSFTime, kYvEventIn);
    script->addField(YvAtom("changed"), new YvSFBool, kYvEventOut);
    url->set("\"vrmlscript: function touched(v) {}\"");
    script->setName(YvAtom("S"), true);
    scene->addChild(script);
    // The expected text shows the interface first, the field with its value and the events with
    // none. url follows the interface. directOutput and mustEvaluate do not appear.
    std::string text = WriterOutput(true, [&](YioTraversal& w) { w.WriteScript(script); });
    EXPECT_EQ(text,
              "DEF S Script {\n\tfield SFFloat speed 1.5\n\teventIn SFTime touched\n"
              "\teventOut SFBool changed\n\turl \"vrmlscript: function touched(v) {}\"\n}");

    auto* timer = Placeholder("TimeSensor");
    timer->addField(YvAtom("touchTime"), new YvSFTime, kYvEventOut);
    timer->setName(YvAtom("T"), true);
    scene->addChild(timer);
    auto* route = new YvRoute;
    // touchTime is field 0 of the timer. touched is field 4 of the script, after url (0),
    // directOutput (1), mustEvaluate (2) and speed (3).
    route->set(timer, 0, script, 4);
    scene->addRouteNode(route, false);
    std::string all = WrittenScene(scene.get(), true);
    // The route is written on its own line with the nodes' DEF names and the field names found at
    // those indices.
    EXPECT_NE(all.find("\nROUTE T.touchTime TO S.touched\n"), std::string::npos) << all;
}

// Each case is round-tripped until it reaches a fixed point. The first output must then contain
// expected, which pins down the layout: which blocks stay on one line, how lists break, how PROTO
// and EXTERNPROTO headers are laid out, and how strings and times keep every character and digit.
TEST(YioTraversal, RoundTripsReachAFixedPoint) {
    struct Case {
        const char* name;
        bool vrml2;
        const char* text;
        const char* expected;  // a part of the first output
    };
    const Case cases[] = {
        {"one field on one line", true, "Sphere { radius 2 }", "Sphere {radius 2}"},
        {"strings and lists", true, "DEF T WorldInfo { title \"a b\" info [ \"x\", \"y z\" ] }",
         "DEF T WorldInfo {\n\tinfo [\"x\",\"y z\"]\n\ttitle \"a b\"\n}"},
        {"shared node", true, "Group { children [ DEF M Shape { } Transform { children USE M } ] }",
         "\t\tDEF M Shape {},\n\t\tTransform {\n\t\t\tchildren USE M\n\t\t}\n\t]"},
        {"routes", true,
         "DEF A Transform { } DEF B Transform { } ROUTE A.translation_changed TO B.set_translation",
         "ROUTE A.translation_changed TO B.set_translation"},
        {"every declared type in 1.0", false,
         "Thing { fields [ SFBool a, SFColor b, SFFloat c, SFInt32 d, SFLong e, SFRotation f, SFString g, "
         "SFVec2f h, SFVec3f i, SFTime j, SFMatrix k, MFColor l, MFFloat m, MFInt32 n, MFLong o, "
         "MFRotation p, MFString q, MFVec2f r, MFVec3f s, MFTime t ] "
         "a TRUE b 1 0 0 c 0.5 d -3 e 7 f 0 1 0 1.5 g \"q\" h 1 2 i 1 2 3 j 4 "
         "k 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
         "l [1 0 0, 0 1 0] m [1, 2, 3, 4, 5] n [1, -1] o 4 p [0 0 1 0, 1 0 0 1] "
         "q [\"x\", \"y z\"] r [1 2, 3 4] s [1 2 3] t [1, 2] }",
         "\n\tm [\n\t\t1,2,3,4,\n\t\t5]"},
        {"group with one field stays multi-line", true, "Transform { translation 1 2 3 }",
         "Transform {\n\ttranslation 1 2 3\n}"},
        {"PROTO before its first instance only", true,
         "PROTO Ball [ field SFFloat r 1 exposedField SFVec3f at 0 0 0 eventIn SFTime hit ] "
         "{ Transform { translation IS at children Shape { geometry Sphere { radius 2 } } } } "
         "Ball { r 2 } DEF B Ball { at 1 2 3 }",
         "PROTO Ball[field SFFloat r 1\n\texposedField SFVec3f at 0 0 0\n\teventIn SFTime hit\n\t]\n"
         "{Transform {\n\t\ttranslation IS at\n\t\tchildren Shape {geometry Sphere {radius 2}}\n\t}\n}\n"
         "Ball {r 2}\nDEF B Ball {at 1 2 3}"},
        {"EXTERNPROTO with its URLs", true,
         "EXTERNPROTO Far [ field SFFloat r eventOut SFBool done ] [ \"far.wrl#Far\", \"other.wrl\" ] Far { r 3 }",
         "EXTERNPROTO Far[\n\tfield SFFloat r\n\teventOut SFBool done\n\t]\n [\"far.wrl#Far\",\"other.wrl\"]\nFar {r 3}"},
        {"Script interface", true,
         "DEF S Script { field SFFloat speed 1.5 eventIn SFTime touched eventOut SFBool changed "
         "url \"vrmlscript: function touched(v) { }\" } "
         "DEF S2 Script { eventIn SFBool go } ROUTE S.changed TO S2.go",
         "DEF S Script {\n\tfield SFFloat speed 1.5\n\teventIn SFTime touched\n\teventOut SFBool changed\n"
         "\turl \"vrmlscript: function touched(v) { }\"\n}"},
        {"Script fields IS'ed in a PROTO", true,
         "PROTO P [ field SFColor c 0 1 0 exposedField SFFloat e 2 eventIn SFBool go eventOut SFColor done ] "
         "{ DEF S Script { field SFColor c IS c field SFFloat e IS e eventIn SFBool go IS go "
         "eventOut SFColor done IS done field SFFloat own 3 } } P { }",
         "DEF S Script {\n\t\tfield SFColor c IS c\n\t\tfield SFFloat e IS e\n\t\teventIn SFBool go IS go\n"
         "\t\teventOut SFColor done IS done\n\t\tfield SFFloat own 3\n\t}"},
        {"inline without its content", true, "Inline { url \"missing.wrl\" }", "Inline {url \"missing.wrl\"}"},
        {"backslashes and quotes in strings", true, "WorldInfo { title \"a \\\\ b \\\" c \\\\\\\" d\" }",
         "WorldInfo {title \"a \\\\ b \\\" c \\\\\\\" d\"}"},
        {"times keep every digit", true,
         "TimeSensor { cycleInterval 0.009999999776482582 startTime 1234567890.125 }",
         "cycleInterval 0.009999999776482582\n\tstartTime 1234567890.125"},
        {"a redefined PROTO is written under a name of its own", true,
         "PROTO P [ ] { Sphere { } } P { } PROTO P [ field SFFloat r 1 ] { Box { } } P { r 2 }",
         "PROTO P[]\n{Sphere {}\n}\nPROTO P_1[field SFFloat r 1\n\t]\n{Box {}\n}\nP {}\nP_1 {r 2}"},
        {"event IS links keep their order", true,
         "PROTO T [ eventIn MFNode add eventIn MFNode remove ] "
         "{ Group { addChildren IS add removeChildren IS remove } } T { }",
         "{Group {addChildren IS add\n\t\tremoveChildren IS remove\n"},
        {"1.0 font families are enumeration names", false,
         "Separator { FontStyle { family SANS style ( BOLD | ITALIC ) } FontStyle { family \"Open Sans\" } }",
         "FontStyle {\n\t\tfamily SANS\n\t\tstyle (BOLD|ITALIC)\n\t}\n\tFontStyle {family \"Open Sans\"}"},
        {"1.0 groups keep their children inside", false,
         "DEF Top Separator { Group { Thing { fields [ SFFloat x ] x 1 } } USE Top2 }", "DEF Top Separator {\n\tGroup {\n\t\tThing"},
    };
    for (const Case& c : cases) {
        // Only the case named "1.0 groups keep their children inside" matches "groups". The other
        // names containing "group" have no trailing s.
        if (std::string(c.name).find("groups") != std::string::npos) {
            // The USE of an unknown name is refused by the reader; keep the case
            // clean by dropping it.
            std::string text = c.text;
            // 9 is the length of " USE Top2": a space, three letters, a space and four characters.
            text.erase(text.find(" USE Top2"), 9);
            std::string out = RoundTrip(c.name, text.c_str(), c.vrml2);
            EXPECT_NE(out.find(c.expected), std::string::npos) << c.name << "\n" << out;
            continue;
        }
        std::string out = RoundTrip(c.name, c.text, c.vrml2);
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.name << "\n" << out;
    }
}

// Routes are written under the names VRML 97 gives the events, whichever form
// the file used, so that other browsers read them; the reader takes both.
TEST(YioTraversal, RoutesAreWrittenUnderTheirVrml97Names) {
    // Each case is a route as the file spells it and the line the writer must produce for it.
    // Event names in the field form gain the set_ or _changed ending, and names already in event
    // form are kept.
    struct Case {
        const char* route;    // as read
        const char* written;  // as written
    } const cases[] = {
        {"Clock.fraction_changed TO Spin.set_fraction", "Clock.fraction_changed TO Spin.set_fraction"},
        {"Clock.fraction TO Spin.fraction", "Clock.fraction_changed TO Spin.set_fraction"},
        {"Spin.value_changed TO Move.set_rotation", "Spin.value_changed TO Move.set_rotation"},
        {"Slide.value TO Move.translation", "Slide.value_changed TO Move.set_translation"},
        {"Touch.hitPoint TO Move.translation", "Touch.hitPoint_changed TO Move.set_translation"},
        {"Drag.translation_changed TO Move.set_translation", "Drag.translation_changed TO Move.set_translation"},
        {"Drag.trackPoint_changed TO Move.set_scale", "Drag.trackPoint_changed TO Move.set_scale"},
        {"Turn.rotation_changed TO Move.set_rotation", "Turn.rotation_changed TO Move.set_rotation"},
        {"Near.position_changed TO Move.set_center", "Near.position_changed TO Move.set_center"},
        {"Near.orientation_changed TO Move.set_scaleOrientation",
         "Near.orientation_changed TO Move.set_scaleOrientation"},
        {"Sound.duration_changed TO Clock.set_cycleInterval", "Sound.duration_changed TO Clock.set_cycleInterval"},
        // Events that VRML 97 names without either form keep their names.
        {"Clock.isActive TO Touch.enabled", "Clock.isActive TO Touch.set_enabled"},
        {"Touch.touchTime TO Clock.set_startTime", "Touch.touchTime TO Clock.set_startTime"},
    };
    // The world defines every node the routes name, so each route resolves when read and the
    // reader prints no message.
    const std::string world =
        "DEF Clock TimeSensor { } DEF Spin OrientationInterpolator { } DEF Slide PositionInterpolator { } "
        "DEF Move Transform { children [ DEF Touch TouchSensor { } DEF Drag PlaneSensor { } "
        "DEF Turn CylinderSensor { } ] } DEF Near ProximitySensor { } DEF Sound AudioClip { }\n";
    for (const Case& c : cases) {
        const std::string text = world + "ROUTE " + c.route + "\n";
        const std::string out = RoundTrip(c.route, text.c_str(), true);
        // The newlines on both sides make the whole route line match, not just a prefix of a
        // longer name.
        EXPECT_NE(out.find(std::string("\nROUTE ") + c.written + "\n"), std::string::npos) << c.route << "\n" << out;
    }
}

TEST(YioTraversal, NothingIsWrittenInReadMode) {
    YvRef<YvFieldFixtureNode> node(new YvFieldFixtureNode);
    node->setName(YvAtom("N"), true);
    std::string path = testing::TempDir() + "/io-read-mode.wrl";
    // An empty file is created first so that it can be opened for reading.
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fclose(f);
    YioTraversal reader(path.c_str(), "r");
    // A traversal opened with "r" writes nothing, and WriteHeader and WriteNodeName return 0
    // there.
    EXPECT_EQ(reader.WriteHeader(), 0);
    EXPECT_EQ(reader.WriteNodeName(node.get(), true), 0);
}

// A VRML 1.0 WWWInline is written as the node that names the file, without
// the content it loaded, and nothing of that content is named for the file.
TEST(YioTraversal, Vrml1InlineContentIsLeftOut) {
    YvRef<YvScene> scene(new YvScene);
    // The same Separator is the inline's loaded content and also a top-level child of the scene.
    auto* inlineNode = new YvWWWInline;
    inlineNode->name.setValue("part.wrl");
    auto* content = new YvSeparator;
    inlineNode->addChild(content);
    scene->addChild(inlineNode);
    scene->addChild(content);
    // The inline is written with only its name field. The Separator appears once, as its own
    // top-level statement with no generated name, although the inline also holds it.
    EXPECT_EQ(WrittenScene(scene.get(), false, false), "WWWInline {name \"part.wrl\"}\nSeparator {\n}");
    // Writing leaves the loaded child in place on the inline node.
    EXPECT_EQ(inlineNode->getNumChildren(), 1);
}

TEST(YioTraversal, InlineContentIsLeftOutAndStaysMarked) {
    YvRef<Yv2Inline> inlineNode(new Yv2Inline);
    inlineNode->url.set("\"a.wrl\"");
    inlineNode->children.append(new YvFieldFixtureNode);
    // Marking children as changed would normally get them written. The writer must still leave the
    // inline's content out and not reset the mark.
    inlineNode->children.setDefault(false);
    std::string text = WriterOutput(true, [&](YioTraversal& w) {
        // Inline bounding boxes are not updated during this write, so the output holds only the
        // url.
        w.updateInlineBoxes = 0;
        inlineNode->Do(w);
    });
    EXPECT_EQ(text, "Inline {url \"a.wrl\"}");
    EXPECT_FALSE(inlineNode->children.isDefault());
}

// Declarations stand at statement level: at the top level after the scene's
// own declarations, before any node statement; in a PROTO body before the
// body statement that holds the first instance. Never as a field value. The worlds read, write, read and write to the same text and the
// same scene, and each declaration is written once in its scope.
TEST(YioTraversal, DeclarationsAreWrittenBeforeTheStatementThatNeedsThem) {
    struct Case {
        const char* name;
        const char* text;
        // The generated declaration comes from NurbsSurface being written as a non-standard node,
        // just as the fixture node above got an EXTERNPROTO.
        int declarations;     // generated EXTERNPROTOs of NurbsSurface in the output
        const char* before;   // the output holds the declaration followed by this
    };
    const Case cases[] = {
        {"field value at depth 1", "Shape { geometry NurbsSurface { uDimension 2 } }", 1,
         "\"nodes.wrl#NurbsSurface\"]\nShape {geometry NurbsSurface {uDimension 2}}"},
        {"field value at depth 3",
         "Group { } Transform { translation 1 0 0 children Shape { geometry NurbsSurface { uDimension 2 } } }", 1,
         "\"nodes.wrl#NurbsSurface\"]\nGroup {}\nTransform {"},
        {"inside a PROTO body", "PROTO Patch [ ] { Shape { geometry NurbsSurface { } } } Patch { }", 1,
         "PROTO Patch[]\n{EXTERNPROTO NurbsSurface["},
        {"used twice", "Shape { geometry NurbsSurface { } } Transform { children Shape { geometry NurbsSurface { } } }",
         1, "\"nodes.wrl#NurbsSurface\"]\nShape {geometry NurbsSurface {}}"},
        {"in a PROTO body, then outside it",
         "PROTO Patch [ ] { Shape { geometry NurbsSurface { } } } Patch { } Shape { geometry NurbsSurface { } }", 2,
         "}\nEXTERNPROTO NurbsSurface["},
        {"in an instance's field value",
         "PROTO Holder [ field SFNode n NULL ] { Group { } } Holder { n Shape { geometry NurbsSurface { } } }", 1,
         "\"nodes.wrl#NurbsSurface\"]\nHolder {n Shape"},
    };
    for (const Case& c : cases) {
        std::string once = RoundTrip(c.name, c.text, true);
        // Declarations are counted in the first output and must match the expected count for their
        // scopes.
        EXPECT_EQ(Occurrences(once, "EXTERNPROTO NurbsSurface["), c.declarations) << c.name << "\n" << once;
        EXPECT_NE(once.find(c.before), std::string::npos) << c.name << "\n" << once;
        // A declaration must never be written in place of a field value.
        for (const char* misplaced : {"geometry EXTERNPROTO", "children EXTERNPROTO", "n EXTERNPROTO"})
            EXPECT_EQ(once.find(misplaced), std::string::npos) << c.name << "\n" << once;
        // The same nodes; the second scene holds the written declaration too.
        Read first(c.text, true), second(once, true);
        testsupport::SceneWalk a(first.scene.get()), b(second.scene.get());
        // The walks are compared from their first "|children" onward, which leaves out anything
        // listed ahead of the children.
        EXPECT_EQ(a.text().substr(a.text().find("|children")), b.text().substr(b.text().find("|children")))
            << c.name;
    }
}

// Event IS links of an exposedField in a PROTO body come back under the names
// they were read with, and reading them adds no field value.
TEST(YioTraversal, EventIsLinksOfExposedFieldsDoNotGrow) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<const char*> lines;  // lines of the written body
    };
    const Case cases[] = {
        {"event names", "Group { set_children IS set_children children_changed IS children_changed }",
         {"set_children IS set_children", "children_changed IS children_changed"}},
        {"field name", "Group { children IS set_children }", {"children IS set_children"}},
        {"both forms", "Group { children IS children_changed set_children IS set_children }",
         {"children IS children_changed", "set_children IS set_children"}},
    };
    for (const Case& c : cases) {
        // The PROTO declares both event forms of the children field. Each body links them in a
        // different mix of field and event names.
        const std::string text = std::string("PROTO G [ eventIn MFNode set_children eventOut MFNode children_changed ] { ") +
                                 c.body + " } G { }";
        std::string once = RoundTrip(c.name, text.c_str(), true);
        // Each IS line must appear exactly once after the round trip. A count of 2 would show a
        // link that duplicated itself when read again.
        for (const char* line : c.lines) EXPECT_EQ(Occurrences(once, line), 1) << c.name << "\n" << once;
        // Reading the links must not give the Group an empty children value that the writer would
        // then write out.
        EXPECT_EQ(once.find("children []"), std::string::npos) << c.name << "\n" << once;
    }
}

// Every ROUTE names both its nodes, whether they are unnamed, held only by
// routes (as the nodes made for built-in scenes or joined by scripts are) or
// PROTO instances; a generated name never takes one that a node of the file
// has. The file reads back with the same routes and writes again unchanged.
TEST(YioTraversal, RoutesToUnnamedNodesReadBack) {
    // The world defines a Group that already holds the name "_PositionInterpolator", the name the
    // interpolator added below would be given.
    Read world("DEF Clock TimeSensor { loop TRUE }\n"
               "Transform { children Shape { geometry Box { } } }\n"
               "DEF _PositionInterpolator Group { }\n"
               "PROTO Ball [ exposedField SFVec3f at 0 0 0 ] { Transform { translation IS at } }\n"
               "Ball { }\n",
               true);
    ASSERT_TRUE(world.ok);
    YvScene& scene = *world.scene;
    // The top-level children are the clock, the transform, the Group and the Ball instance; the
    // PROTO is not among them.
    ASSERT_EQ(scene.children.getNum(), 4);
    YvNode* clock = scene.children.get1Value(0);
    YvNode* transform = scene.children.get1Value(1);
    YvNode* ball = scene.children.get1Value(3);
    YvRef<YvPositionInterpolator> path(new YvPositionInterpolator());
    // These look up event indices by name. The Ball's "at" is an exposedField, which findEventIn
    // also finds.
    auto in = [](YvNode* node, const char* name) { return node->getFieldData()->findEventIn(name); };
    auto out = [](YvNode* node, const char* name) { return node->getFieldData()->findEventOut(name); };
    // The interpolator isn't in the scene's children and has no name; the routes are the only way
    // it reaches the file.
    ASSERT_TRUE(scene.addRoute(clock, out(clock, "fraction_changed"), path.get(), in(path.get(), "set_fraction")));
    ASSERT_TRUE(scene.addRoute(path.get(), out(path.get(), "value_changed"), transform, in(transform, "set_translation")));
    ASSERT_TRUE(scene.addRoute(path.get(), out(path.get(), "value_changed"), ball, in(ball, "at")));
    path.release();

    const std::string once = WrittenScene(&scene, true);
    // An empty node name before a dot would mean a route was written for a node with no name.
    EXPECT_EQ(once.find("ROUTE ."), std::string::npos) << once;
    EXPECT_EQ(once.find("TO ."), std::string::npos) << once;
    Read back(once, true);
    ASSERT_TRUE(back.ok) << once;
    EXPECT_TRUE(back.in.sink.messages.empty()) << back.in.sink.last() << "\n" << once;
    // Read back, the file has all three routes, in the order they were added, with both ends
    // resolved.
    ASSERT_EQ(back.scene->routes.getNum(), 3) << once;
    // The expected type names for the source and target of each route, in the order the routes
    // were added.
    const char* ends[][2] = {{"TimeSensor", "PositionInterpolator"},
                             {"PositionInterpolator", "Transform"},
                             {"PositionInterpolator", "Ball"}};
    for (int i = 0; i < 3; ++i) {
        auto* route = static_cast<YvRoute*>(back.scene->routes.get1Value(i));
        ASSERT_TRUE(route->from.getValue() && route->to.getValue()) << i;
        EXPECT_STREQ(route->from.getValue()->getTypeName(), ends[i][0]) << i;
        EXPECT_STREQ(route->to.getValue()->getTypeName(), ends[i][1]) << i;
    }
    // One interpolator, written once, under a name of its own.
    EXPECT_EQ(Occurrences(once, "PositionInterpolator {"), 1) << once;
    // The trailing space keeps a suffixed generated name from matching, so the single match is the
    // Group's own DEF and the interpolator was named differently.
    EXPECT_EQ(Occurrences(once, "DEF _PositionInterpolator "), 1) << once;
    // Writing the scene that was read back gives the same text again.
    EXPECT_EQ(WrittenScene(back.scene.get(), true), once);
}

// With resolveUrl set, the addresses in URL fields are written as it returns
// them (the scene keeps its own); other strings are written as they are.
TEST(YioTraversal, UrlFieldsAreWrittenResolved) {
    // URL-bearing fields appear in four forms here: an EXTERNPROTO's URL list, a PROTO's url
    // default and an instance's url value, texture and background addresses, and an Anchor's url.
    // Two other strings look like file names: WorldInfo info and Anchor description.
    Read world("EXTERNPROTO Far [ ] [ \"far.wrl#Far\" ]\n"
               "PROTO Panel [ exposedField MFString url \"p.png\" ] { Group { } }\n"
               "WorldInfo { info \"keep.png\" }\n"
               "Shape { appearance Appearance { texture ImageTexture { url [ \"a.png\", \"b.png\" ] } } }\n"
               "Background { backUrl \"back.png\" }\n"
               "Anchor { url \"next.wrl\" description \"d.wrl\" }\n"
               "Panel { url \"q.png\" } Far { }\n",
               true);
    ASSERT_TRUE(world.ok) << world.in.sink.last();
    const std::string text = WriterOutput(true, [&](YioTraversal& w) {
        // The resolver only prefixes a host, so any string it handled shows up with that prefix in
        // the output.
        w.resolveUrl = [](const char* ref) { return std::string("http://h/") + ref; };
        world.scene->Do(w);
    });
    for (const char* resolved : {"\"http://h/far.wrl#Far\"", "url \"http://h/p.png\"", "\"http://h/a.png\",\"http://h/b.png\"",
                                 "backUrl \"http://h/back.png\"", "url \"http://h/next.wrl\"", "url \"http://h/q.png\""})
        EXPECT_NE(text.find(resolved), std::string::npos) << resolved << "\n" << text;
    // Strings in fields that don't hold addresses must come out exactly as read.
    for (const char* kept : {"info \"keep.png\"", "description \"d.wrl\""})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    // The scene keeps its own addresses.
    EXPECT_EQ(WrittenScene(world.scene.get(), true).find("http://h/"), std::string::npos);
}
