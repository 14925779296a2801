/*
 * Tests the per-class field table: finding fields and events by name, enumeration tables, reading
 * node bodies (including unknown fields), declared interfaces, the owning field list, and the
 * class table shared through YvClassFields. Most tests build a YvFieldFixtureNode, whose table
 * comes from the fixture's declarations. They read text through YvTextReader and check both the
 * return value and the last message its sink kept. Three local node classes cover other cases: a
 * node that owns its table, a node whose field objects are made at run time from declarations, and
 * a class whose shared table is raced by threads and later released.
 */
#include "vrml/YvFieldData.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vrml/YvFieldFixture.h"

namespace {

// For an exposedField, the bare name answers as eventIn and as eventOut, "set_" answers only as
// eventIn and "_changed" only as eventOut. A plain field answers neither way, even with "set_".
// The set_set_translation case expects one "set_" to be taken off and the rest to still resolve as
// translation's eventIn.
TEST(FieldData, EventLookupWithPrefixesAndSuffixes) {
    YvFieldFixtureNode node;
    YvFieldData* data = node.getFieldData();
    // Indices follow the order of the fixture's declaration table, so translation is 1 and
    // set_pulse is the last entry.
    int translation = data->findField("translation");
    int fraction = data->findField("fraction");
    int done = data->findField("done");
    int pulse = data->findField("set_pulse");
    ASSERT_GE(translation, 0);
    ASSERT_GE(pulse, 0);
    struct Case {
        const char* name;
        int eventIn;
        int eventOut;
    };
    // The eventIn fraction is found only by its bare name and the eventOut done only as an
    // eventOut. The method eventIn set_pulse is found both with and without its "set_".
    const Case cases[] = {
        {"translation", translation, translation},
        {"set_translation", translation, -1},
        {"translation_changed", -1, translation},
        {"set_set_translation", translation, -1},
        {"point", -1, -1},  // a plain field is neither
        {"set_point", -1, -1},
        {"fraction", fraction, -1},
        {"done", -1, done},
        {"set_pulse", pulse, -1},
        {"pulse", pulse, -1},
        {"nothing", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data->findEventIn(c.name), c.eventIn) << c.name;
        EXPECT_EQ(data->findEventOut(c.name), c.eventOut) << c.name;
    }
    // Passing a class type filters the lookup: translation is an SFVec3f, so asking for an SFFloat
    // eventIn of that name gives -1.
    EXPECT_EQ(data->findEventIn("set_translation", &YvSFFloat::classType), -1) << "type must match";
    // The exposedField's event names are built from the field name with the prefix or suffix
    // added, while an eventOut keeps its declared name.
    EXPECT_STREQ(data->getEventInName(translation).getString(), "set_translation");
    EXPECT_STREQ(data->getEventOutName(translation).getString(), "translation_changed");
    EXPECT_STREQ(data->getEventOutName(done).getString(), "done");
    // A method eventIn is backed by a handler, not a member, so getField gives null; its type name
    // comes from the handlerType in the declaration.
    EXPECT_EQ(node.getField(pulse), nullptr) << "a method eventIn has no field object";
    EXPECT_STREQ(data->getEntry(pulse)->getKindName(), "eventIn");
    EXPECT_STREQ(data->getFieldTypeName(&node, pulse), "SFTime");
    // Event lookups on the node return the member field object itself, the same one the plain
    // field name reaches.
    EXPECT_EQ(node.getEventIn("set_translation"), &node.translation);
    EXPECT_EQ(node.getEventOut("translation_changed"), &node.translation);
}

TEST(FieldData, EnumerationTables) {
    YvFieldFixtureNode node;
    EXPECT_EQ(node.style.count, 2);
    // The declaration " SOLID " has blanks around the name; the table stores it trimmed.
    EXPECT_STREQ(node.style.getName(), "SOLID") << "names are trimmed";
    EXPECT_EQ(node.parts.count, 4);

    YvFieldData data;
    // Seven values go into one enum name of a fresh table, so it has to grow past its first size.
    for (int i = 0; i < 7; ++i) data.registerEnumValue("Seven", ("V" + std::to_string(i)).c_str(), i);
    // The name is trimmed on lookup as well, so blanks around it still find the table.
    const YvEnumTable* table = data.findEnumTable(" Seven ");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 7);
    // The capacity is fixed by the table's growth rule, not by the count; seven entries give
    // twelve slots.
    EXPECT_EQ(table->capacity, 12);
    int32_t count = -1;
    const int32_t* values = nullptr;
    const YvAtom* names = nullptr;
    // An enum with no table leaves count at zero and values null rather than failing.
    data.getEnum("Missing", count, values, names);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, nullptr);
}

// Reading a node body through the fixture's table.
struct BodyCase {
    const char* what;
    const char* text;
    bool vrml2;
    bool ok;
    // The last message the sink kept, without its location line; an empty string means nothing was
    // reported.
    const char* message;
};

// In VRML 1.0 syntax the names rgb, points and values are read into color, point and keyValue. An
// unknown field is reported but readFields still returns true. An event name read in a body
// outside a PROTO is reported the same way.
TEST(FieldData, ReadFieldsAndAliases) {
    const BodyCase cases[] = {
        {"plain", "number 2 translation 1 2 3", true, true, ""},
        {"rgb is color", "rgb 1 0 0", false, true, ""},
        {"points is point", "points 4", false, true, ""},
        {"values is keyValue", "values 5", false, true, ""},
        {"unknown", "bogus 1", true, true, "Unknown field \"bogus\" for a FieldFixtureNode node"},
        {"event outside PROTO", "set_translation 1 2 3", true, true,
         "FieldFixtureNode::Can not read event field set_translation outside PROTO "},
    };
    for (const BodyCase& c : cases) {
        YvFieldFixtureNode node;
        YvTextReader in(c.text, c.vrml2);
        EXPECT_EQ(node.getFieldData()->readFields(in.reader, &node, false), c.ok) << c.what;
        EXPECT_EQ(in.sink.last(), c.message) << c.what;
    }
    YvFieldFixtureNode node;
    // One body uses all three aliases and ends at '}', which readFields stops at.
    YvTextReader in("rgb 1 0 0 points 4 values 5 }", false);
    EXPECT_TRUE(node.getFieldData()->readFields(in.reader, &node, false));
    EXPECT_EQ(node.color.red, 1.0f);
    EXPECT_EQ(node.point.getValue(), 4.0f);
    EXPECT_EQ(node.keyValue.getValue(), 5.0f);
}

// A field the node does not have is reported, and the body reads on past its
// value wherever the value's end is plain; where it cannot be told, the body
// fails as before.
TEST(FieldData, UnknownFieldValuesArePassedOver) {
    struct Case {
        const char* what;
        const char* value;
        bool vrml2;
    } const plain[] = {
        {"one word", "FALSE", true},
        {"numbers", "0.5 -1e-2 +3 .25", true},
        {"hexadecimal numbers", "2 1 1 0xFF00FF 0x00ff00", false},
        {"string with brackets", "\"a ] } [ \\\" b\"", true},
        {"bracketed list", "[ \"x ]\" # ] a comment\n 1, 2 [ 3 ] ]", true},
        {"bit mask", "(SIDES | BOTTOM)", false},
        {"node", "Appearance { material Material { diffuseColor 1 0 0 } texture ImageTexture { url \"}\" } }", true},
        {"named node", "DEF Look Appearance { }", true},
        {"used node", "USE Look", true},
        {"interface link", "IS outer", true},
    };
    for (const Case& c : plain) {
        YvFieldFixtureNode node;
        // "number 2 }" follows the unknown value so the test can check that reading resumed after
        // it and that the closing brace was left unread.
        const std::string text = std::string("bogus ") + c.value + "\nnumber 2 }";
        YvTextReader in(text.c_str(), c.vrml2);
        EXPECT_TRUE(node.getFieldData()->readFields(in.reader, &node, false)) << c.what;
        EXPECT_EQ(in.sink.last(), "Unknown field \"bogus\" for a FieldFixtureNode node") << c.what;
        EXPECT_EQ(node.number.getValue(), 2.0f) << c.what;
        char rest = 0;
        EXPECT_TRUE(in.reader.readChar(rest) && rest == '}') << c.what;
    }
    // Each of these gives no clear end to the unknown value: nothing follows the name, a list is
    // left open, DEF has no node, or a bare brace block. Each is reported and readFields returns
    // false.
    const char* const unclear[] = {"bogus }", "bogus", "bogus [ 1 2", "bogus DEF }", "bogus { 1 }"};
    for (const char* text : unclear) {
        YvFieldFixtureNode node;
        YvTextReader in(text, true);
        EXPECT_FALSE(node.getFieldData()->readFields(in.reader, &node, false)) << text;
        EXPECT_EQ(in.sink.last(), "Unknown field \"bogus\" for a FieldFixtureNode node") << text;
    }
}

// Its table is a member and starts empty, so each node's declarations fill only its own table.
class YvUnknownFixtureNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvFieldData* getFieldData() override { return &table; }
    YvFieldData table;
};
RT_DEFINE_TYPE(YvUnknownFixtureNode, YvNode);

TEST(FieldData, FieldTypesAndInterfaceDeclarations) {
    YvUnknownFixtureNode node;
    YvTextReader in("[ SFFloat size, MFBogus x ]", false);
    // The failing declaration is the second one; its message names the field x before the unknown
    // type.
    EXPECT_FALSE(node.table.readFieldTypes(in.reader, &node));
    EXPECT_EQ(in.sink.last(), "x No such field type \"MFBogus\" ");

    YvUnknownFixtureNode fresh;
    YvTextReader first("[ SFFloat size, SFColor tint ]", false);
    ASSERT_TRUE(fresh.table.readFieldTypes(first.reader, &fresh));
    EXPECT_EQ(fresh.table.getNumFields(), 2);
    // The test expects a field declared through readFieldTypes to become an exposedField, checked
    // on tint, entry 1.
    EXPECT_EQ(fresh.table.getEntry(1)->kind, kYvExposedField);
    YvTextReader second("[ SFFloat other ]", false);
    ASSERT_TRUE(fresh.table.readFieldTypes(second.reader, &fresh));
    // Once a table has entries, a further type list leaves it unchanged, even for a name not yet
    // declared.
    EXPECT_EQ(fresh.table.getNumFields(), 2) << "a second declaration adds nothing";

    YvUnknownFixtureNode script;
    // VRML 2.0 interface syntax: an access word, a type and a name, then an initial value for a
    // field or exposedField, up to the closing '}'.
    YvTextReader body("field SFFloat speed 2.5 eventIn SFTime go exposedField SFVec3f where 1 2 3 }", true);
    ASSERT_TRUE(script.table.readInterfaceBody(body.reader, &script));
    ASSERT_EQ(script.table.getNumFields(), 3);
    YvString text;
    // Entry 2 is the exposedField where; its defaultValue holds the declared initial value, shown
    // as text.
    script.table.getEntry(2)->defaultValue->get(text);
    EXPECT_STREQ(text.getString(), "1 2 3");
    EXPECT_EQ(script.table.getEntry(1)->defaultValue, nullptr) << "events have no default";

    const BodyCase errors[] = {
        {"access word", "[ field SFFloat a 1 wrongly SFFloat b ]", true, false,
         " : Unknown event/field type \"wrongly\" for \"b\""},
        {"type", "[ field SFWhat a ]", true, false, " : Unknown field type \"SFWhat\" for \"a\""},
        {"twice", "[ exposedField SFFloat a 1 eventIn SFFloat a ]", true, false,
         " : eventIn SFFloat a , event/field with this name already defined"},
    };
    for (const BodyCase& c : errors) {
        YvUnknownFixtureNode proto;
        YvTextReader list(c.text, c.vrml2);
        // readInterfaceList reads a bracketed declaration list and stops at the first bad one with
        // the message shown.
        EXPECT_EQ(proto.table.readInterfaceList(list.reader, &proto, false), c.ok) << c.what;
        EXPECT_EQ(list.sink.last(), c.message) << c.what;
    }
}

// A node with a declared interface (as a Script node has): its field objects
// live in a YvFieldList and are reached through its own getField.
class YvScriptLikeNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YvNode::getField;
    YvFieldData* getFieldData() override { return &table; }
    // Indices past the list's end, as before makeFields runs, give null instead of a field.
    YvField* getField(int index) override { return index < fields.getLength() ? fields.get(index) : nullptr; }
    // Makes field objects only for entries added since the last call, starting at the list's
    // current length. Calling it again after more declarations appends just the new ones. Each
    // field's container is set to this node so its changes reach the node.
    void makeFields() {
        for (int i = fields.getLength(); i < table.getNumFields(); ++i) {
            YvField* field = table.getEntry(i)->newFieldInstance();
            field->setContainer(this);
            fields.append(field);
        }
    }
    YvFieldData table;
    YvFieldList fields;
};
RT_DEFINE_TYPE(YvScriptLikeNode, YvNode);

TEST(FieldData, RunTimeFieldsOfADeclaredInterface) {
    YvScriptLikeNode script;
    YvTextReader declare("field SFFloat speed 2.5, eventOut SFFloat out }", true);
    ASSERT_TRUE(script.table.readInterfaceBody(declare.reader, &script));
    script.makeFields();
    ASSERT_EQ(script.fields.getLength(), 2);
    // The name lookup goes through the table for the index and then through this class's getField,
    // so it reaches the object in the list.
    EXPECT_EQ(static_cast<YvSFFloat*>(script.getField("speed"))->getValue(), 2.5f) << "declared default";
    EXPECT_TRUE(script.getField(0)->isDefault());

    YvTextReader values("speed 4 field SFFloat speed 1 }", true);
    // A known name in the body has its value read into the existing field. The redeclaration after
    // it then fails, and the value read before the failure stays.
    EXPECT_FALSE(script.table.readInterfaceBody(values.reader, &script)) << "declared twice";
    EXPECT_EQ(static_cast<YvSFFloat*>(script.getField("speed"))->getValue(), 4.0f) << "read into the list's field";
    EXPECT_EQ(values.sink.last(), " : field SFFloat speed , event/field with this name already defined");

    YvFieldFixtureNode target;
    // Entry 1 is the eventOut out; entry 0 of the target is number, so setting out forwards its
    // value there.
    ASSERT_TRUE(YvNode::connectEvent(&script, 1, &target, 0));
    static_cast<YvSFFloat*>(script.getField(1))->setValue(7.0f);
    EXPECT_EQ(target.number.getValue(), 7.0f);
}

// The owning list deletes its fields last to first, each off the list when
// its destructor runs, and is empty and reusable afterwards.
TEST(FieldData, FieldListDeletesLastToFirst) {
    struct Logged : YvSFFloat {
        Logged(float v, std::vector<std::pair<float, int>>& log, const YvFieldList& list)
            : YvSFFloat(v), log_(log), list_(list) {}
        // Logs the value together with the list's length at the moment this destructor runs.
        ~Logged() override { log_.push_back({value, list_.getLength()}); }
        std::vector<std::pair<float, int>>& log_;
        const YvFieldList& list_;
    };
    std::vector<std::pair<float, int>> log;
    YvFieldList list;
    for (float v : {1.0f, 2.0f, 3.0f}) list.append(new Logged(v, log, list));
    list.deleteAll();
    // Fields go last to first, and each is already off the list when its destructor runs: 3 sees
    // two left, 2 sees one, 1 sees none.
    EXPECT_EQ(log, (std::vector<std::pair<float, int>>{{3, 2}, {2, 1}, {1, 0}}));
    // After deleteAll the list holds nothing and appends from the start again.
    list.append(new Logged(4, log, list));
    EXPECT_EQ(list.getLength(), 1);
}

// A class first constructed on several threads at once builds its table once.
class YvRaceFixtureNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvRaceFixtureNode();
    YvFieldData* getFieldData() override;
    YvSFFloat a;
    YvSFFloat b;
};
RT_DEFINE_TYPE(YvRaceFixtureNode, YvNode);
const YvFieldDecl kRaceFields[] = {
    {.name = "a", .kind = kYvField, .member = yvFieldOf<&YvRaceFixtureNode::a>},
    {.name = "b", .kind = kYvField, .member = yvFieldOf<&YvRaceFixtureNode::b>},
};
// Holds the declarations and builds the shared table on the first attach.
YvClassFields gRaceFields(kRaceFields);
// attach builds the table if there is none yet and sets this node as the container of each
// declared member.
YvRaceFixtureNode::YvRaceFixtureNode() { gRaceFields.attach(this); }
YvFieldData* YvRaceFixtureNode::getFieldData() { return gRaceFields.data(); }

TEST(FieldData, ClassTableBuiltOnceAcrossThreads) {
    // Eight threads each construct a node at once and record the table pointer it got.
    std::vector<YvFieldData*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            YvRaceFixtureNode node;
            seen[i] = node.getFieldData();
            EXPECT_EQ(node.b.getContainer(), &node);
        });
    for (auto& t : threads) t.join();
    // Every thread must see the same table, so it was built only once.
    for (YvFieldData* data : seen) EXPECT_EQ(data, seen[0]);
    EXPECT_EQ(seen[0]->getNumFields(), 2);
}

// A released table is built again by the class's next constructor.
TEST(FieldData, ReleasedClassTableIsRebuilt) {
    { YvRaceFixtureNode node; }
    // Destroying the last node does not drop the table; only release does.
    ASSERT_NE(gRaceFields.data(), nullptr);
    gRaceFields.release();
    EXPECT_EQ(gRaceFields.data(), nullptr);
    {
        // The next constructor after release builds a new table and attaches members as before.
        YvRaceFixtureNode node;
        ASSERT_NE(node.getFieldData(), nullptr);
        EXPECT_EQ(node.getFieldData()->getNumFields(), 2);
        EXPECT_EQ(node.a.getContainer(), &node);
    }
}

}  // namespace
