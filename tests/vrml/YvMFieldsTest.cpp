// Multi-value fields: the list grammar in both VRML versions, text forms,
// element access with indices from outside, and the node list's references.
#include <gtest/gtest.h>

#include <string>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvUnknownNode.h"

namespace {

template <class F>
std::string textOf(const F& field) {
    YvString text;
    field.get(text);
    return text.getString();
}

}  // namespace

TEST(YvMFields, ListGrammarOfBothVersions) {
    struct Case {
        const char* text;
        bool vrml2;
        bool ok;
        const char* value;  // get() after the read
    };
    const Case cases[] = {
        {"1 2 3", true, true, "1"},  // one value without brackets; "2 3" stay in the input
        {"[1 2, 3,]", true, true, "[1, 2, 3]"},
        {"[1, 2, 3]", false, true, "[1, 2, 3]"},
        {"[1 2]", false, false, "1"},  // VRML 1.0 needs the comma
        {"[]", true, true, "[]"},
        {"[1, x]", true, false, "[1, 0]"},  // the values read so far stay
        {"[1.5e3, -.25, 5.]", true, true, "[1500, -0.25, 5]"},
    };
    for (const Case& c : cases) {
        YvTextReader in(c.text, c.vrml2);
        YvMFFloat field;
        EXPECT_EQ(field.readValue(in.reader), c.ok) << c.text;
        EXPECT_EQ(textOf(field), c.value) << c.text;
    }
    YvTextReader in("[1 2 3, 4 5 6]", true);
    YvMFVec3f points;
    ASSERT_TRUE(points.readValue(in.reader));
    EXPECT_EQ(points.getNum(), 2);
    EXPECT_EQ(textOf(points), "[1 2 3, 4 5 6]");
}

TEST(YvMFields, LongListsEndWithExactStorage) {
    std::string text = "[";
    for (int i = 0; i < 5000; ++i) text += std::to_string(i) + " ";
    text += "]";
    YvTextReader in(text.c_str(), true);
    YvMFInt32 list;
    ASSERT_TRUE(list.readValue(in.reader));
    ASSERT_EQ(list.getNum(), 5000);
    EXPECT_EQ(list.values[4999], 4999);
    list.setNum(3);
    EXPECT_EQ(textOf(list), "[0, 1, 2]");
}

TEST(YvMFields, ElementFormsAndIds) {
    YvMFTime times;
    EXPECT_EQ(times.getNum(), 1);  // as made by its factory
    ASSERT_TRUE(times.set1("12.5", 0));
    EXPECT_EQ(times.values[0], 12.5);
    times.values[0] = 1.0 / 3.0;
    EXPECT_EQ(textOf(times), "0.3333333333333333");
    YvMFVec4f four;
    four.values[0] = Float4{{1, 2, 3, 4}};
    EXPECT_EQ(textOf(four), "1 2 3 4");
    EXPECT_EQ(four.getType(), kYvMFVec3f);
    YvMFColor colors(0);
    EXPECT_EQ(colors.setEventValue(7, std::vector<float>(7, 0.5f).data()), 0);
    EXPECT_EQ(colors.getNum(), 2);
    EXPECT_EQ(colors.get1Value(7).x, 0.5f);  // beyond the end: the last element
    YvMFVec2f empty(0);
    EXPECT_EQ(empty.get1Value(0).x, 0.0f);
    EXPECT_EQ(colors.get1Field(-1), nullptr);
}

// Indices from scripts and automation are checked: a negative index used to
// write before the array.
TEST(YvMFields, NegativeIndicesFromOutsideAreRefused) {
    YvMFFloat floats(2);
    EXPECT_EQ(floats.set1EventValue(-1, 1.0f), -1);
    EXPECT_FALSE(floats.set1Value(-1, 1.0f));
    EXPECT_EQ(floats.set1("3", -1), 0);
    EXPECT_EQ(floats.set1EventValue(4, 2.0f), 0);
    EXPECT_EQ(floats.getNum(), 5);
    YvMFString strings;
    EXPECT_EQ(strings.set1EventValue(-3, "x"), -1);
    EXPECT_FALSE(strings.set1Value(-1, YvString("x")));
    YvMFNode nodes;
    EXPECT_EQ(nodes.set1EventValue(-1, nullptr), -1);
    EXPECT_EQ(nodes.get1Value(-1), nullptr);
    EXPECT_FALSE(nodes.set1Value(-1, nullptr));
}

TEST(YvMFString, ShrinkingKeepsStringsWithinCapacity) {
    YvMFString list;
    const char* texts[] = {"a", "b", "c"};
    list.setValues(3, texts);
    list.setNum(1);
    list.setNum(3);
    EXPECT_STREQ(list.getString(2), "c");
    YvMFString other;
    other.setValues(1, texts);
    list = other;
    EXPECT_EQ(list.getNum(), 1);
    list.setNum(3);
    EXPECT_STREQ(list.getString(2), "c");  // within capacity the old text shows again
}

TEST(YvMFNode, ReferencesStayBalancedThroughListOperations) {
    YvNodeRef a(new YvUnknownNode(YvAtom("A")));
    YvNodeRef b(new YvUnknownNode(YvAtom("B")));
    YvNodeRef c(new YvUnknownNode(YvAtom("C")));
    {
        YvMFNode list;
        list.setNum(0);
        list.append(a.get());
        list.append(b.get());
        EXPECT_EQ(list.insert(1, c.get()), 1);
        EXPECT_EQ(list.insert(-1, c.get()), 0);
        EXPECT_EQ(list.insert(5, c.get()), 0);
        EXPECT_EQ(a->getRefCount(), 2);
        EXPECT_EQ(c->getRefCount(), 2);
        EXPECT_FALSE(list.add(a.get()));
        EXPECT_TRUE(list.removeAt(1));  // c
        EXPECT_EQ(c->getRefCount(), 1);
        list.set1Value(0, c.get());  // replaces a
        EXPECT_EQ(a->getRefCount(), 1);
        EXPECT_TRUE(list.removeAtUnordered(0));
        EXPECT_EQ(list.getNum(), 1);
        EXPECT_EQ(list.get1Value(0), b.get());
        YvMFNode copy;
        copy = list;
        EXPECT_EQ(b->getRefCount(), 3);
        list.setValues(copy.getNum(), copy.getValues());
        EXPECT_EQ(b->getRefCount(), 3);
    }
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(c->getRefCount(), 1);
}

TEST(YvMFNode, RemoveUnreferencedDropsNodesOnlyTheListHolds) {
    YvMFNode list;
    list.setNum(0);
    YvNodeRef kept(new YvUnknownNode(YvAtom("Kept")));
    list.append(new YvUnknownNode(YvAtom("Only")));
    list.append(kept.get());
    list.append(nullptr);
    EXPECT_EQ(list.removeUnreferenced(1), 2);
    ASSERT_EQ(list.getNum(), 1);
    EXPECT_EQ(list.get1Value(0), kept.get());
}

TEST(YvMFNode, SetFromTextReadsNodesAndEmptyIsDefault) {
    YvMFNode list;
    EXPECT_EQ(list.set("[ Shape { }, Group { } ]"), 1);
    EXPECT_EQ(list.getNum(), 2);
    EXPECT_EQ(list.set("[]"), 1);
    EXPECT_EQ(list.getNum(), 0);
    EXPECT_TRUE(list.isDefault());
}
