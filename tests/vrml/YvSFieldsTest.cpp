/*
 * Tests the single-value fields through their text forms and their events. A table of cases checks
 * what set returns for each type, how many events a connection receives and what get writes back
 * afterwards. Number text is checked with a comma-decimal locale active. The node field's
 * reference and parent bookkeeping is checked, as is its reading through the yvReaderHooks node
 * reader and from text. The remaining tests cover colour interpolation through HSV, bit mask text
 * that reads back in both VRML versions, and enums set by name and cloned.
 */
#include "vrml/YvSFields.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"

namespace {

// Counts the events a loose field sends.
class EventCounter : public YvConnection {
public:
    // Adds one to the counter that the test points count at, so count must be set before the field
    // can send.
    int OnTrigger(YvField*) override {
        ++*count;
        return 1;
    }
    int* count;
};

// Some failing sets still send an event: the int32 out of range, the colour with only two numbers
// and the unknown enum name all expect result 0 with one event.
struct TextCase {
    const char* what;
    std::function<YvField*()> make;
    const char* text;
    int result;
    int events;
    const char* after;  // get() afterwards
};

TEST(SingleFields, SetAndGetText) {
    // The colour lambda is shared so that both colour cases start from 0.5 grey: "1 0" fills red
    // and green but leaves blue, so get gives "1 0 0.5".
    auto color = [] { return new YvSFColor(0.5f, 0.5f, 0.5f); };
    const TextCase cases[] = {
        {"float", [] { return new YvSFFloat; }, "2.5", 1, 1, "2.5"},
        {"float no number", [] { return new YvSFFloat(1); }, "abc", 0, 0, "1"},
        {"time", [] { return new YvSFTime; }, "1234567890.123", 1, 1, "1234567890.123"},
        {"long", [] { return new YvSFLong; }, "-42", 1, 1, "-42"},
        {"int32 out of range", [] { return new YvSFInt32(3); }, "99999999999", 0, 1, "3"},
        {"color", color, "1 0 0.25", 1, 1, "1 0 0.25"},
        {"color two numbers", color, "1 0", 0, 1, "1 0 0.5"},
        {"vec2", [] { return new YvSFVec2f; }, "1 2", 1, 1, "1 2"},
        {"vec4 three shown", [] { return new YvSFVec4f; }, "1 2 3 4", 1, 1, "1 2 3"},
        {"rotation", [] { return new YvSFRotation; }, "0 1 0 1.5", 1, 1, "0 1 0 1.5"},
        {"bool exact", [] { return new YvSFBool; }, "TRUE", 1, 1, "TRUE"},
        {"bool lower", [] { return new YvSFBool; }, "true", 0, 0, "FALSE"},
        {"string", [] { return new YvSFString; }, "a \"b\"", 1, 1, "a \"b\""},
        {"matrix", [] { return new YvSFMatrix; }, "1 0 0 0 0 2 0 0 0 0 3 0 4 5 6 1", 1, 1,
         "1 0 0 0\t0 2 0 0\t0 0 3 0\t4 5 6 1\t"},
        {"enum unknown", [] { return new YvSFEnum(2); }, "NOPE", 0, 1, ""},
        {"node null", [] { return new YvSFNode; }, "NULL", 1, 1, "NULL"},
    };
    // The counter is never deleted here. Connections go with their field, as the Watch destructor
    // in NodeFieldParentRule shows when its node is released.
    for (const TextCase& c : cases) {
        std::unique_ptr<YvField> field(c.make());
        int events = 0;
        auto* counter = new EventCounter;
        counter->count = &events;
        field->addConnection(counter);
        EXPECT_EQ(field->set(c.text), c.result) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
        YvString text;
        field->get(text);
        EXPECT_STREQ(text.getString(), c.after) << c.what;
    }
}

// A locale such as de_DE writes 2.5 as 2,5, so the matching text shows that parsing and formatting
// do not follow LC_NUMERIC.
TEST(SingleFields, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "run scripts/deps.sh to generate it";
    YvSFFloat f;
    EXPECT_EQ(f.set("2.5"), 1);
    YvString text;
    f.get(text);
    // The saved locale is restored before the expectation, so a failing string check cannot leave
    // the process with the German number format.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(text.getString(), "2.5");
}

TEST(SingleFields, MatrixDefaultsAndClassification) {
    YvSFMatrix m;
    EXPECT_EQ(m.value.flags, Matrix4::kIdentity);
    YvString text;
    m.get(text);
    EXPECT_STREQ(text.getString(), "1 0 0 0\t0 1 0 0\t0 0 1 0\t0 0 0 1\t");
    // The values are those of the identity matrix, yet set leaves the flags at kUnknown: parsed
    // text is not classified.
    m.set("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    EXPECT_EQ(m.value.flags, Matrix4::kUnknown);
}

TEST(SingleFields, NodeFieldParentRule) {
    YvFieldFixtureNode holder;
    auto* node = new YvFieldFixtureNode;
    bool deleted = false;
    struct Watch : YvConnection {
        bool* flag;
        ~Watch() override { *flag = true; }
    };
    auto* watch = new Watch;
    watch->flag = &deleted;
    node->number.addConnection(watch);  // dies with the node

    // Setting the same node a second time adds neither a reference nor a parent, so the counts
    // below stay at 1.
    holder.child.setValue(node);
    holder.child.setValue(node);
    EXPECT_EQ(node->getRefCount(), 1);
    EXPECT_EQ(node->getNumParents(), 1);
    EXPECT_EQ(node->getParent(0), &holder);
    YvString text;
    EXPECT_EQ(holder.child.get(text), 0);
    EXPECT_STREQ(text.getString(), "FieldFixtureNode{ }");

    // "NULL" drops the field's only reference, which deletes the node and with it the Watch
    // connection that sets deleted.
    EXPECT_EQ(holder.child.set("NULL"), 1);
    EXPECT_TRUE(deleted) << "the last reference was released";
    EXPECT_EQ(holder.child.getValue(), nullptr);
}

// A stand-in node reader: "Fixture { }" makes a node; "Broken" makes one and fails.
bool readFixtureNode(YvTokenReader& reader, YvNode*& node) {
    // Reads a node name. NULL succeeds with no node, and any name other than Fixture or Broken
    // fails with no node. For those two names it allocates a node and consumes two characters, the
    // braces of the body. Broken returns false with the node still set, so the caller must release
    // it.
    YvAtom word;
    node = nullptr;
    if (!reader.readName(word, true)) return false;
    if (word == YvKeyNULL) return true;
    if (std::strcmp(word.getString(), "Fixture") != 0 && std::strcmp(word.getString(), "Broken") != 0) return false;
    node = new YvFieldFixtureNode;
    char c = 0;
    reader.readChar(c);
    reader.readChar(c);
    return std::strcmp(word.getString(), "Fixture") == 0;
}

TEST(SingleFields, NodeFieldReadsThroughTheNodeReader) {
    // The hooks are global, so they are saved here and put back at the end; otherwise later tests
    // would keep reading through readFixtureNode.
    YvReaderHooks saved = yvReaderHooks;
    yvReaderHooks.readNodeValue = &readFixtureNode;
    int browserStandIn = 0;
    // An int's address serves only as a distinct browser pointer. It is compared with getBrowser
    // and never used as a real browser.
    YBrowserServices* browser = reinterpret_cast<YBrowserServices*>(&browserStandIn);
    YvFieldFixtureNode holder;
    holder.setBrowser(browser);

    YvTextReader in("Fixture { }", true);
    ASSERT_TRUE(holder.child.read(in.reader, "child"));
    YvNode* read = holder.child.getValue();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getRefCount(), 1);
    EXPECT_EQ(read->getParent(0), &holder);
    EXPECT_EQ(read->getBrowser(), browser) << "a stored node without a browser takes the container's";

    YvTextReader broken("Broken { }", true);
    // The failed read keeps the node that was read before it.
    EXPECT_FALSE(holder.child.read(broken.reader, "child"));  // the half-read node is released (leak check)
    EXPECT_EQ(holder.child.getValue(), read);

    // set parses text through the same hook, so "Broken { }" fails there too and returns 0.
    EXPECT_EQ(holder.child.set("Fixture { }"), 1);
    EXPECT_NE(holder.child.getValue(), read);
    EXPECT_EQ(holder.child.set("Broken { }"), 0);
    yvReaderHooks = saved;
}

// Text set into a node field is read as a scene of its own: nested nodes get
// the container's browser and its DEF names do not leak into any other scope.
TEST(SingleFields, NodeFieldSetReadsTextAsATemporaryScene) {
    int browserStandIn = 0;
    YBrowserServices* browser = reinterpret_cast<YBrowserServices*>(&browserStandIn);
    YvFieldFixtureNode holder;
    holder.setBrowser(browser);
    ASSERT_EQ(holder.child.set("DEF OUTER Group { children [ DEF INNER Group { } ] }"), 1);
    YvNode* outer = holder.child.getValue();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getRefCount(), 1) << "only the field holds the node once the scene is gone";
    auto* kids = dynamic_cast<YvMFNode*>(outer->getField("children"));
    ASSERT_TRUE(kids && kids->getNum() == 1);
    EXPECT_EQ(kids->get1Value(0)->getBrowser(), browser) << "a nested node takes the browser too";

    // INNER was defined in the scope of the earlier set, which is gone, so the USE fails and the
    // field keeps outer.
    EXPECT_EQ(holder.child.set("USE INNER"), 0) << "names of an earlier set are gone";
    EXPECT_EQ(holder.child.getValue(), outer);
}

TEST(SingleFields, ColorInterpolatesThroughHue) {
    YvSFColor red(1, 0, 0), blue(0, 0, 1), mix;
    // Red has hue 0 and blue hue 2/3, so halfway is hue 1/3, pure green, rather than the RGB
    // midpoint of 0.5 red and 0.5 blue.
    EXPECT_EQ(mix.interpolateFrom(red, blue, 0.5f), 1);
    EXPECT_NEAR(mix.red, 0.0f, 1e-6);
    EXPECT_NEAR(mix.green, 1.0f, 1e-6);
    EXPECT_NEAR(mix.blue, 0.0f, 1e-6);
    YvSFFloat a, b, c;
    // An SFFloat does not interpolate, and interpolateFrom returns -1 for it.
    EXPECT_EQ(c.interpolateFrom(a, b, 0.5f), -1);

    float h, s, v, r, g, bl;
    const float rgb[][3] = {{0.2f, 0.4f, 0.6f}, {0.9f, 0.1f, 0.5f}, {0.3f, 0.3f, 0.3f}, {0.7f, 0.6f, 0.1f}};
    // The cases include grey 0.3 0.3 0.3, whose saturation is zero, and each value must survive
    // the round trip within 1e-5.
    for (const auto& in : rgb) {
        RgbToHsv(in[0], in[1], in[2], h, s, v);
        HsvToRgb(h, s, v, r, g, bl);
        EXPECT_NEAR(r, in[0], 1e-5);
        EXPECT_NEAR(g, in[1], 1e-5);
        EXPECT_NEAR(bl, in[2], 1e-5);
    }
    // Hue 1 is hue 0; a hue outside 0..1 (or not a number) leaves the output alone.
    HsvToRgb(1.0f, 1.0f, 1.0f, r, g, bl);
    EXPECT_EQ((std::vector<float>{r, g, bl}), (std::vector<float>{1, 0, 0}));
    for (float hue : {1.5f, -0.25f, std::nanf("")}) {
        r = g = bl = 0.25f;
        HsvToRgb(hue, 1.0f, 1.0f, r, g, bl);
        EXPECT_EQ((std::vector<float>{r, g, bl}), (std::vector<float>{0.25f, 0.25f, 0.25f})) << hue;
    }
}

TEST(SingleFields, BitMaskWriting) {
    YvFieldFixtureNode node;  // Parts: SIDES 1, TOP 2, BOTTOM 4, ALL 7
    struct Case {
        int32_t value;
        const char* text;
        bool complete;
    };
    // 5 is 1|4, written "(SIDES|BOTTOM)". 8 has no name, so nothing is written and the result is
    // incomplete. 9 is SIDES plus that unnamed 8: the name is written, but the result is still
    // incomplete.
    const Case cases[] = {{7, "ALL", true}, {5, "(SIDES|BOTTOM)", true}, {2, "TOP", true}, {8, "", false},
                          {9, "SIDES", false}};
    for (const Case& c : cases) {
        node.parts.value = c.value;
        YvString text;
        EXPECT_EQ(node.parts.formatValue(text), c.complete) << c.value;
        EXPECT_STREQ(text.getString(), c.text) << c.value;
    }
    node.parts.value = 5;
    YvString text;
    node.parts.formatValue(text);
    // In VRML 2.0 "|" and ")" are identifier characters: the names still end there.
    for (bool vrml2 : {false, true}) {
        // The trailing " }" lets the test check that the reader stops at ')' and leaves the brace
        // for readChar.
        YvTextReader in((std::string(text.getString()) + " }").c_str(), vrml2);
        YvFieldFixtureNode back;
        ASSERT_TRUE(back.parts.read(in.reader, "parts")) << vrml2 << " " << in.sink.last();
        EXPECT_EQ(back.parts.value, 5) << "the written form reads back, vrml2 " << vrml2;
        EXPECT_TRUE(in.sink.messages.empty()) << in.sink.last();
        char c = 0;
        EXPECT_TRUE(in.reader.readChar(c) && c == '}') << "the value ends at its parenthesis";
    }
    // The bit mask field is not a kind of SFEnum.
    EXPECT_FALSE(node.parts.IsA(&YvSFEnum::classType));
}

TEST(SingleFields, EnumByNameAndClone) {
    YvFieldFixtureNode node;
    int events = 0;
    auto* counter = new EventCounter;
    counter->count = &events;
    node.style.addConnection(counter);
    // DASHED sets value 1 and sends one event; DOTTED is not in the table, so setByName returns
    // false and sends nothing.
    EXPECT_TRUE(node.style.setByName("DASHED"));
    EXPECT_FALSE(node.style.setByName("DOTTED"));
    EXPECT_EQ(events, 1) << "an unknown name sends nothing";
    EXPECT_EQ(node.style.value, 1);
    // The clone keeps the value 1 but has no names, so get writes empty text.
    std::unique_ptr<YvField> copy(node.style.clone());
    EXPECT_EQ(static_cast<YvSFEnum*>(copy.get())->value, 1);
    YvString text;
    copy->get(text);
    EXPECT_STREQ(text.getString(), "") << "a clone has no name table";
}

}  // namespace
