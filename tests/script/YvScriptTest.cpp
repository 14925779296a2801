// Reading Script nodes: the declared interface, the field indices, the
// messages for a bad interface, and copies made for PROTO instances.
#include "script/YvScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvScene.h"

namespace {

// Reads one world text into a new scene. ok keeps the read result, and script is the first child
// when that child is a Script, else null, so tests assert on it before use.
struct ReadScript {
    explicit ReadScript(const char* text) : in(text, true), scene(new YvScene()) {
        ok = scene->read(in.reader);
        YvNode* node = scene->children.get1Value(0);
        script = node && node->IsA(&YvScript::classType) ? static_cast<YvScript*>(node) : nullptr;
    }
    YvTextReader in;
    YvRef<YvScene> scene;
    YvScript* script = nullptr;
    bool ok = false;
};

// Accepts a null field, so a failed lookup shows as a wrong value instead of a crash.
std::string text(YvField* field) {
    YvString s;
    if (field) field->get(s);
    return s.getString();
}

}  // namespace

TEST(YvScript, ReadsItsDeclaredInterface) {
    ReadScript r(
        "DEF S Script {\n"
        "  eventIn SFFloat set_level\n"
        "  url \"vrmlscript: function set_level(v) { }\"\n"
        "  field SFVec3f spot 1 2 3\n"
        "  eventOut MFString said, directOutput TRUE\n"
        "  exposedField SFNode held NULL\n"
        "}\n");
    ASSERT_TRUE(r.script);
    // VRML 97 gives a Script no exposedField: it is reported, and kept.
    ASSERT_EQ(r.in.sink.messages.size(), 1u) << r.in.sink.last();
    // The line number is padded, so the search text keeps the spaces; the exposedField is on the
    // sixth line of the text.
    EXPECT_NE(r.in.sink.messages[0].find("line   6"), std::string::npos) << r.in.sink.messages[0];
    EXPECT_NE(r.in.sink.messages[0].find("S : exposedField SFNode held , not allowed in a Script interface"),
              std::string::npos)
        << r.in.sink.messages[0];
    YvScript& s = *r.script;
    struct Case {
        int index;
        const char* name;
        int32_t kind;
        const char* value;
    };
    // The three fixed entries come first in a set order, whatever the order in the text, and
    // declared entries follow in reading order. mustEvaluate is never written, so it shows its
    // default FALSE, and the eventOut has never been sent, so its list is empty.
    const Case cases[] = {
        {0, "url", kYvExposedField, "vrmlscript: function set_level(v) { }"},
        {1, "directOutput", kYvExposedField, "TRUE"},
        {2, "mustEvaluate", kYvExposedField, "FALSE"},
        {3, "set_level", kYvEventIn, "0"},
        {4, "spot", kYvField, "1 2 3"},
        {5, "said", kYvEventOut, ""},
        {6, "held", kYvExposedField, "NULL"},
    };
    ASSERT_EQ(s.getNumFields(), 7);
    for (const Case& c : cases) {
        YvFieldEntry* e = s.getFieldEntry(c.index);
        EXPECT_EQ(e->name, YvAtom(c.name)) << c.index;
        EXPECT_EQ(e->kind, c.kind) << c.name;
        YvField* field = s.getField(c.index);
        ASSERT_TRUE(field) << c.name;
        EXPECT_EQ(field->getContainer(), &s) << c.name;
        EXPECT_EQ(text(field), c.value) << c.name;
        // Declared entries report non-default even when, like set_level, they hold a zero value.
        if (c.index >= YvScript::kFirstDeclared) {
            EXPECT_FALSE(field->isDefault()) << c.name;
        }
    }
    EXPECT_EQ(s.getField(7), nullptr);
    EXPECT_EQ(s.getField(-1), nullptr);
    // The class-wide table keeps the three fixed entries only.
    EXPECT_EQ(YvScript::fields.data()->getNumFields(), 3);
    // Events reach declared fields by their names.
    EXPECT_EQ(s.getEventIn("set_level"), s.getField(3));
    // An exposedField answers as an eventOut under its name with _changed added.
    EXPECT_EQ(s.getEventOut("held_changed"), s.getField(6));
}

// A declaration that fails reports its own message; the Script's own report
// follows on a later line only (one report per line).
TEST(YvScript, BadInterfacesAreReported) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A repeated name, an unknown type, an unknown kind, a redeclared fixed url, a declaration cut
    // off by the closing brace, and an exposedField.
    const Case cases[] = {
        {"DEF S Script { eventIn SFFloat a eventOut SFFloat a }",
         "S : eventOut SFFloat a , event/field with this name already defined"},
        {"DEF S Script { field SFNumber a 1 }", "S : Unknown field type \"SFNumber\" for \"a\""},
        {"DEF S Script { hiddenField SFFloat a }", "S : Unknown event/field type \"hiddenField\" for \"a\""},
        {"DEF S Script { field SFFloat url 1 }", "S : field SFFloat url , event/field with this name already defined"},
        {"DEF S Script { eventIn SFFloat\n}", "Bad interface specification for Script S"},
        {"DEF S Script { exposedField SFFloat a 1 }", "S : exposedField SFFloat a , not allowed in a Script interface"},
    };
    for (const Case& c : cases) {
        ReadScript r(c.text);
        // Only the first message is checked, since a failed declaration may be followed by the
        // Script's own report on a later line.
        ASSERT_FALSE(r.in.sink.messages.empty()) << c.text;
        EXPECT_NE(r.in.sink.messages[0].find(c.message), std::string::npos) << c.text << "\n" << r.in.sink.messages[0];
    }
}

// Outside a PROTO an IS has nothing to link to: each is reported on its line,
// its entry is declared (a field with its type's default value), and the rest
// of the Script and of the world reads.
TEST(YvScript, AnIsOutsideAProtoIsReportedAndTheScriptReadsOn) {
    // Two declarations use IS outside a PROTO; the eventOut and the url after them must still be
    // read.
    ReadScript r(
        "DEF S Script {\n"
        "  eventIn SFBool a IS b\n"
        "  field SFInt32 n IS m\n"
        "  eventOut SFBool c\n"
        "  url \"vrmlscript: function a(v) { c = v; }\"\n"
        "}\n"
        "DEF After Group { }\n");
    // The read as a whole still succeeds despite the two reports.
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.script);
    EXPECT_EQ(r.in.sink.messages,
              (std::vector<std::string>{"VRML syntax error: line   2\nIS b only allowed in PROTO definition \"a\"",
                                        "VRML syntax error: line   3\nIS m only allowed in PROTO definition \"n\""}));
    YvScript& s = *r.script;
    // Both IS lines still add entries, so the count is three past the fixed ones.
    ASSERT_EQ(s.getNumFields(), YvScript::kFirstDeclared + 3);
    const int32_t kinds[3] = {kYvEventIn, kYvField, kYvEventOut};
    const char* const names[3] = {"a", "n", "c"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.getFieldEntry(YvScript::kFirstDeclared + i)->name, YvAtom(names[i]));
        EXPECT_EQ(s.getFieldEntry(YvScript::kFirstDeclared + i)->kind, kinds[i]) << names[i];
    }
    // n holds the SFInt32 default, as nothing was linked to m.
    EXPECT_EQ(text(s.getField(YvScript::kFirstDeclared + 1)), "0");
    // The url's script still compiles despite the reported lines.
    EXPECT_EQ(s.state, YvScript::kCompiled);
    // The Group after the Script is read too.
    EXPECT_EQ(r.scene->children.getNum(), 2);
}

TEST(YvScript, CopiesKeepTheInterfaceAndDirectOutputCopiesHeldNodes) {
    ReadScript r("DEF S Script { field SFNode target DEF G Group { } eventIn SFTime tick directOutput TRUE }");
    ASSERT_TRUE(r.script);
    YvNodeRef copy(r.script->newInstance());
    ASSERT_TRUE(copy);
    // Five entries: the three fixed ones, then target and tick.
    ASSERT_EQ(copy->getNumFields(), 5);
    EXPECT_EQ(copy->getFieldEntry(4)->name, YvAtom("tick"));
    ASSERT_TRUE(copy->getField(4));
    EXPECT_EQ(copy->getField(4)->getType(), kYvSFTime);
    // getContainer returns the copy, not the Script it was made from.
    EXPECT_EQ(copy->getField(4)->getContainer(), copy.get());

    YvPtrDict visited;
    // With directOutput TRUE, this check marks the Group held in target with kInstanceCopy, which
    // the next lines read back.
    EXPECT_TRUE(r.script->needsInstanceCopy(visited));
    auto* target = static_cast<YvSFNode*>(r.script->getField("target"));
    ASSERT_TRUE(target && target->getValue());
    EXPECT_TRUE(target->getValue()->hasFlag(YvNode::kInstanceCopy));
}
