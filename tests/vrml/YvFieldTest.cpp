/*
 * Tests the field base classes, starting with event order: a changed field notifies its container
 * first and then its connections, newest first. It also covers route loops, connections that
 * remove themselves, assignment between field classes, flags and cloning, creating fields by type
 * name, reading single values from text, the tilde marker in streams, and the list grammar of
 * multi-value fields. YvFixtureMFFloat keeps its elements in a std::vector so the YvMField list
 * reading and text forms can be tested. The FieldEvents fixture clears the shared gEventLog before
 * each test.
 */
#include "vrml/YvField.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/AStream.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvString.h"

namespace {

// Minimal multi-value float field: enough element storage to exercise the list
// grammar of the base.
class YvFixtureMFFloat : public YvMField {
    RT_DECLARE_TYPE()
public:
    int32_t getType() const override { return kYvMFFloat; }
    // other must be of this class; the values are copied, num_ is brought in step, and
    // valueChanged then sends the usual notifications.
    int copyFrom(const YvField& other) override {
        values = static_cast<const YvFixtureMFFloat&>(other).values;
        num_ = int32_t(values.size());
        valueChanged();
        return 1;
    }
    const RtType* getElementType() const override { return &YvSFFloat::classType; }
    // Keeps num_ equal to the vector's size, which the base class's count depends on.
    void allocValues(int32_t n) override {
        values.resize(size_t(n));
        num_ = n;
    }
    // The index must be below the count last set by allocValues.
    bool read1Value(YvTokenReader& reader, int32_t i) override { return reader.readFloat(values[size_t(i)]); }
    int io1Value(AStream& s, int32_t i) override { return s.IoFloat(values[size_t(i)]); }
    int get1(YvString& text, int32_t i) const override { return YvSFFloat(values[size_t(i)]).get(text); }
    YvField* get1Field(int32_t i) const override { return new YvSFFloat(values[size_t(i)]); }

    std::vector<float> values;
};

RT_DEFINE_TYPE(YvFixtureMFFloat, YvMField);

class FieldEvents : public ::testing::Test {
protected:
    void SetUp() override { gEventLog.clear(); }
};

TEST_F(FieldEvents, ContainerFirstThenConnectionsLastAddedFirst) {
    YvFieldFixtureNode node;
    node.number.addConnection(new YvRecordingConnection("first"));
    node.number.addConnection(new YvRecordingConnection("second"));
    node.number.setValue(2.0f);
    // The container is told first; the connections follow newest first.
    EXPECT_EQ(gEventLog, (std::vector<std::string>{"node.changed", "second", "first"}));
    EXPECT_TRUE(node.number.isChanged());
    EXPECT_FALSE(node.number.isDefault());
    // The node's reference count is raised while the change spreads and lowered again when it
    // ends.
    EXPECT_EQ(node.getRefCount(), 0) << "the count raised for the cascade is lowered again";
}

// With a→b and b→a, each field sends once per cascade, so b's change does not come back into a.
TEST_F(FieldEvents, RouteLoopSendsEachFieldOnce) {
    YvFieldFixtureNode a, b;
    a.label = "a";
    b.label = "b";
    ASSERT_TRUE(YvNode::connectEvent(&a, 0, &b, 0));
    ASSERT_TRUE(YvNode::connectEvent(&b, 0, &a, 0));
    a.number.setValue(5.0f);
    EXPECT_EQ(gEventLog, (std::vector<std::string>{"a.changed", "b.changed"}));
    EXPECT_EQ(b.number.getValue(), 5.0f);
    EXPECT_TRUE(a.number.enableNotify(true)) << "notify bit restored after the loop";
}

// The self-removing connection deletes itself while the newest-first walk is on it; the walk still
// reaches "last", and the second change no longer calls it.
TEST_F(FieldEvents, ConnectionMayDeleteItselfDuringTheWalk) {
    YvFieldFixtureNode node;
    node.number.addConnection(new YvRecordingConnection("last"));
    node.number.addConnection(new YvRecordingConnection("self-removing", true));
    node.number.addConnection(new YvRecordingConnection("front"));
    node.number.setValue(1.0f);
    node.number.setValue(2.0f);
    EXPECT_EQ(gEventLog, (std::vector<std::string>{"node.changed", "front", "self-removing", "last", "node.changed",
                                                   "front", "last"}));
}

TEST_F(FieldEvents, SelfAssignmentSendsWithoutChangeAndNotifyOffSuppressesContainer) {
    YvFieldFixtureNode node;
    node.number.setValue(3.0f);
    gEventLog.clear();
    // Assigning a field to itself changes nothing, yet still notifies the container.
    node.number.assign(node.number);
    EXPECT_EQ(gEventLog, std::vector<std::string>{"node.changed"});
    EXPECT_EQ(node.number.getValue(), 3.0f);

    gEventLog.clear();
    node.number.enableNotify(false);
    node.number.addConnection(new YvRecordingConnection("route"));
    node.number.setValue(4.0f);
    // With notify off, neither the container nor the connections run; forwardEvent then runs only
    // the connections and returns 1.
    EXPECT_TRUE(gEventLog.empty()) << "neither container nor connections run with notify off";
    EXPECT_EQ(node.number.forwardEvent(), 1);
    EXPECT_EQ(gEventLog, std::vector<std::string>{"route"});
}

TEST(FieldBase, AssignmentAcrossClassesIsRefused) {
    YvFieldFixtureNode from, to;
    from.number.setValue(1.0f);
    to.translation.setValue(1, 2, 3);
    ASSERT_TRUE(YvNode::connectEvent(&from, 0, &to, 1)) << "connecting by index does not check types";
    // The sends between SFFloat and SFVec3f are refused, so translation keeps 1 2 3.
    from.number.setValue(2.0f);
    EXPECT_EQ(to.translation.z, 3.0f);
    YvNode::sendEventIn(&from.number, &to, 1);
    EXPECT_EQ(to.translation.x, 1.0f);
    YvSFInt32 wide(5);
    YvSFLong narrow;
    // By the test's own message, SFInt32 derives from SFLong, and assignment into the base class
    // copies the value.
    EXPECT_EQ(narrow.assign(wide), 1) << "a derived class copies into its base class";
    EXPECT_EQ(narrow.getValue(), 5);
}

TEST(FieldBase, FlagsCloneAndTypeNames) {
    YvSFFloat loose;
    EXPECT_EQ(loose.getFlags(), 0x39u);
    YvFieldFixtureNode node;
    EXPECT_TRUE(node.color.isDefault());
    YvField* copy = node.color.clone();
    // clone copies the flags as well as the value, so a never-set field's copy is still default.
    EXPECT_TRUE(copy->isDefault()) << "clone of a field never set keeps the default bit";
    EXPECT_STREQ(copy->getTypeName(), "SFColor");
    delete copy;
}

TEST(FieldBase, CreateFieldByTypeName) {
    struct Case {
        const char* name;
        int32_t id;
    };
    const Case known[] = {{"SFBool", 1},  {"SFTime", 3},     {"SFColor", 4},  {"SFFloat", 6},   {"SFInt32", 8},
                          {"SFNode", 10}, {"SFRotation", 12}, {"SFString", 14}, {"SFVec2f", 16}, {"SFVec3f", 18},
                          {"SFEnum", 20}, {"SFBitMask", 21},  {"SFMatrix", 22}, {"SFLong", 23}};
    // Each known name gives a field of that exact type with the listed id and no container.
    for (const Case& c : known) {
        YvField* f = createFieldByTypeName(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_STREQ(f->getTypeName(), c.name);
        EXPECT_EQ(f->getType(), c.id) << c.name;
        EXPECT_EQ(f->getContainer(), nullptr) << c.name;
        delete f;
    }
    // Lookup is exact and case-sensitive: lowercase, empty and unknown names all give null.
    for (const char* unknown : {"SFVec4f", "MFVec4f", "sfbool", "", "Bogus"})
        EXPECT_EQ(createFieldByTypeName(unknown), nullptr) << unknown;
}

// Reading "value" into the field `name` of a fixture node.
struct ReadCase {
    const char* what;
    const char* field;
    const char* text;
    bool vrml2;
    bool ok;
    const char* expectGet;  // the field's plain text afterwards (null: not checked)
    const char* message;    // the reported message (empty: none)
    uint32_t flags;         // default/ignored bits afterwards
};

// The cases cover the following: a tilde marks the field default and ignored in 1.0 but fails in
// 2.0. SFBool takes 0, 1 and TRUE but not 2 or lowercase. Bit masks need '|' between names in both
// versions. An unknown enum or bit mask name is reported but the read still succeeds. An IS link
// outside a PROTO is reported and reads no value.
TEST(FieldRead, TextCases) {
    const ReadCase cases[] = {
        {"1.0 tilde", "number", "~", false, true, "0", "", YvField::kDefault | YvField::kIgnored},
        {"2.0 tilde", "number", "~", true, false, nullptr, "Couldn't read value for field \"number\"", 0},
        {"value then tilde", "number", "1.5 ~", false, true, "1.5", "", YvField::kIgnored},
        {"bool 1", "on", "1", true, true, "TRUE", "", 0},
        {"bool TRUE", "on", "TRUE", true, true, "TRUE", "", 0},
        {"bool 2", "on", "2", true, false, "FALSE", "Illegal value for SFBool field: 2 (must be 0 or 1)", 0},
        {"bool true", "on", "true", true, false, "FALSE", "Unknown value (\"true\") for SFBool field ", 0},
        {"bitmask or", "parts", "( SIDES | BOTTOM )", false, true, "", "", 0},
        {"bitmask or, 2.0, no blanks", "parts", "(SIDES|BOTTOM)", true, true, "", "", 0},
        {"bitmask no bar, 2.0", "parts", "(SIDES TOP)", true, false, nullptr, "Expected '|' or ')', got 'T' ", 0},
        {"bitmask no bar", "parts", "(SIDES TOP)", false, false, nullptr, "Expected '|' or ')', got 'T' ", 0},
        {"bitmask eof", "parts", "(SIDES |", false, false, nullptr, "EOF reached before ')' in SFBitMask value", 0},
        {"bitmask single", "parts", "ALL", false, true, "ALL", "", 0},
        {"bitmask unknown", "parts", "WINGS", false, true, "", "Unknown SFBitMask bit mask value \"WINGS\"", 0},
        {"enum known", "style", "DASHED", true, true, "DASHED", "", 0},
        {"enum unknown", "style", "DOTTED", true, true, "SOLID", "Unknown SFEnum enumeration value \"DOTTED\"", 0},
        // An IS link reads no value: the field stays at its default.
        {"IS outside PROTO", "number", "IS other", true, true, "0", "number IS other only allowed in PROTO definition",
         YvField::kDefault},
        {"IS without name", "number", "IS", true, false, nullptr, "Couldn't read IS source field/event field \"number\"",
         YvField::kDefault},
        {"vec3", "translation", "1 2 3", true, true, "1 2 3", "", 0},
        {"vec3 short", "translation", "1 2", true, false, nullptr, "Couldn't read value for field \"translation\"", 0},
    };
    for (const ReadCase& c : cases) {
        YvFieldFixtureNode node;
        YvTextReader in(c.text, c.vrml2);
        YvField* field = node.getField(c.field);
        ASSERT_NE(field, nullptr) << c.what;
        EXPECT_EQ(field->read(in.reader, c.field), c.ok) << c.what;
        EXPECT_EQ(in.sink.last(), c.message) << c.what;
        // Only the default and ignored bits are compared.
        EXPECT_EQ(field->getFlags() & (YvField::kDefault | YvField::kIgnored), c.flags) << c.what;
        if (c.expectGet) {
            YvString text;
            field->get(text);
            EXPECT_STREQ(text.getString(), c.expectGet) << c.what;
        }
    }
    YvFieldFixtureNode node;
    YvTextReader in("( SIDES | BOTTOM )", false);
    ASSERT_TRUE(node.parts.read(in.reader, "parts"));
    // SIDES is 1 and BOTTOM is 4, so their union is 5.
    EXPECT_EQ(node.parts.value, 5);
}

TEST(FieldStream, TildeMarkersRoundTrip) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    YvFieldFixtureNode node;
    {
        AStream out(file, AStream::kWrite);
        // A field still at its default is written as "~" alone; an ignored field is written as its
        // value and then "~".
        node.number.io(out, "number");  // default: "~"
        out.NewLine();
        node.translation.setValue(1, 2, 3);
        node.translation.setIgnored(true);
        node.translation.io(out, "translation");  // value, then "~"
        out.NewLine();
    }
    std::rewind(file);
    char text[64] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, file);
    EXPECT_EQ(std::string(text, n), "~\n1 2 3~\n");

    std::rewind(file);
    YvFieldFixtureNode back;
    back.number.setValue(9);
    {
        AStream in(file, AStream::kRead);
        EXPECT_EQ(back.number.io(in, "number"), 1);
        EXPECT_GT(back.translation.io(in, "translation"), 0);
    }
    EXPECT_EQ(back.number.getFlags() & 3u, YvField::kDefault | YvField::kIgnored);
    // Reading a tilde sets the flags but leaves the value the field already had.
    EXPECT_EQ(back.number.getValue(), 9.0f) << "a tilde leaves the value";
    EXPECT_EQ(back.translation.getFlags() & 3u, YvField::kIgnored);
    EXPECT_EQ(back.translation.z, 3.0f);
    std::fclose(file);
}

struct ListCase {
    const char* what;
    const char* text;
    bool vrml2;
    bool ok;
    std::vector<float> values;
    const char* message;
};

// Without brackets a single element is read, and the rest of the text is left. VRML 1.0 needs
// commas between elements. On failure, elements read before the bad one stay, later ones are
// untouched, and the count is left as it was.
TEST(FieldList, Grammar) {
    const ListCase cases[] = {
        {"bare value", "1 2 3", true, true, {1}, ""},
        {"brackets commas", "[1, 2, 3]", true, true, {1, 2, 3}, ""},
        {"brackets blanks", "[1 2 3]", true, true, {1, 2, 3}, ""},
        {"trailing comma", "[1, 2, 3, ]", true, true, {1, 2, 3}, ""},
        {"empty", "[ ]", false, true, {}, ""},
        {"1.0 needs commas", "[1 2 3]", false, false, {1, 7, 7, 7}, "Expected ',' or ']' but got '2' while reading value 1"},
        {"bad value", "[1, x]", true, false, {1, 7, 7, 7}, "::Couldn't read value 2 of field "},
    };
    for (const ListCase& c : cases) {
        YvFixtureMFFloat list;
        list.values = {7, 7, 7, 7};
        // Prefilled with 7s so each case shows which elements were overwritten; allocValues keeps
        // num_ in step with the four elements.
        list.allocValues(4);
        YvTextReader in(c.text, c.vrml2);
        EXPECT_EQ(list.readValue(in.reader), c.ok) << c.what;
        EXPECT_EQ(list.values, c.values) << c.what;
        EXPECT_EQ(in.sink.last(), c.message) << c.what;
    }
}

// No elements give "[]", several give a bracketed list joined by ", ", and one gives the bare
// value. Setting "[]" empties the list and marks it default again.
TEST(FieldList, PlainTextForms) {
    YvFixtureMFFloat list;
    YvString text;
    list.get(text);
    EXPECT_STREQ(text.getString(), "[]");
    EXPECT_EQ(list.set("[1, 2.5]"), 1);
    list.get(text);
    EXPECT_STREQ(text.getString(), "[1, 2.5]");
    EXPECT_FALSE(list.isDefault());
    list.set("4");
    list.get(text);
    EXPECT_STREQ(text.getString(), "4") << "one element has no brackets";
    EXPECT_EQ(list.set("[]"), 1);
    EXPECT_EQ(list.getNum(), 0);
    EXPECT_TRUE(list.isDefault());
}

TEST(FieldList, ReadValuesUntil) {
    YvFixtureMFFloat list;
    YvTextReader in("1 2, 3 }", true);
    // Elements may be split by blanks or commas. Reading stops at the '}' even though ']' was
    // asked for.
    EXPECT_TRUE(list.readValuesUntil(in.reader, ']'));
    EXPECT_EQ(list.values, (std::vector<float>{1, 2, 3}));
    char c = 0;
    EXPECT_TRUE(in.reader.readChar(c));
    EXPECT_EQ(c, '}') << "the closing brace stays in the input";

    YvFixtureMFFloat top;
    YvTextReader all("4 5", true);
    // -1 reads elements up to the end of the input.
    EXPECT_TRUE(top.readValuesUntil(all.reader, -1));
    EXPECT_EQ(top.values, (std::vector<float>{4, 5}));
}

}  // namespace
