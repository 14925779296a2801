// Multi-value fields: the list grammar in both VRML versions, text forms,
// element access with indices from outside, and the node list's references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvUnknownNode.h"

namespace {

template <class F>
std::string textOf(const F& field) {
    YvString text;
    field.get(text);
    return text.getString();
}

// A loader-like stream over a text, refilled bufferSize bytes at a time, with
// room before the data for bytes put back.
class TextStream : public YvReaderStream {
public:
    TextStream(std::string text, size_t bufferSize)
        : text_(std::move(text)), size_(bufferSize), buffer_(kPad + bufferSize) {
        closed = 0;
        start = buffer_.data();
        next = end = buffer_.data() + kPad;
    }
    int Fill() override {
        if (offset_ >= text_.size()) {
            closed = 1;
            return -1;
        }
        size_t n = std::min(size_, text_.size() - offset_);
        std::memcpy(buffer_.data() + kPad, text_.data() + offset_, n);
        offset_ += n;
        next = buffer_.data() + kPad + 1;
        end = buffer_.data() + kPad + n;
        return buffer_[kPad];
    }

private:
    static constexpr size_t kPad = 16;
    std::string text_;
    size_t size_;
    std::vector<unsigned char> buffer_;
    size_t offset_ = 0;
};

// Everything a list read leaves behind: result, values, line, messages and the
// next word of the input.
struct ListOutcome {
    bool ok = false;
    std::vector<unsigned char> value;  // the elements' bytes
    int line = 0;
    std::vector<std::string> messages;
    std::string next;
};

// Reads field from text in memory (bufferSize 0) or through a stream. The
// field starts with prefill elements.
template <class F>
ListOutcome readList(const std::string& text, bool vrml2, size_t bufferSize, int prefill) {
    YvMessageSink sink;
    YvTokenReader reader;
    std::unique_ptr<TextStream> stream;
    if (bufferSize == 0) {
        reader.setBuffer(text.c_str(), false);
    } else {
        stream = std::make_unique<TextStream>(text, bufferSize);
        reader.setStream(stream.get());
        reader.setHeaderExpected(false);
    }
    reader.setVrml2(vrml2);
    reader.setVersion(vrml2 ? 2.0f : 1.0f);
    reader.setReporter(&sink);
    F field(prefill);
    for (int i = 0; i < prefill; ++i) field.set1("7 7 7", i);
    ListOutcome out;
    out.ok = field.readValue(reader);
    const auto* bytes = reinterpret_cast<const unsigned char*>(field.getValues());
    out.value.assign(bytes, bytes + sizeof(*field.getValues()) * size_t(field.getNum()));
    out.line = reader.getLine();
    out.messages = sink.messages;
    YvAtom word;
    out.next = reader.readName(word, true) ? word.getString() : "<none>";
    return out;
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

// Long lists are read in place in the loader's buffer; the result must be the
// one the character path gives for the same text from memory, whatever falls
// on a buffer boundary: values, failures, lines, messages and what is left.
TEST(YvMFields, ListsFromAStreamReadAsFromMemory) {
    struct Case {
        const char* name;
        std::string middle;  // between two runs inside the brackets
        bool vrml2;
        int prefill;
    };
    const Case cases[] = {
        {"plain", "", true, 0},
        {"comments and CR LF", "1 # a comment ] }\r\n2 3\r4\r\n\n5 6", true, 0},
        {"numbers for the character path",
         "1e3 -2.5E-2 +0.5 .5 5. 0 -0 007 0x1F 1234567890123456789 0.1234567890123456789012 9999999999", true, 0},
        {"runs of digits around eight",
         "9999999 12345678 -87654321 123456789 0.9999999 0.12345678 1234567.7654321 12345678.5 -0.00000001 00 0. -0. "
         "+.5 +7 -1234567",
         true, 0},
        {"signs and points alone", "1 - 2", true, 0},
        {"point alone", "1 . 2", true, 0},
        {"zero before a letter", "1 0x 2", true, 0},
        {"VRML 1.0 commas", "1, 2, 3,\t4 ,5", false, 0},
        {"VRML 1.0 missing comma", "1 2", false, 0},
        {"bad value keeps the old elements", "1 x", true, 400},
        {"brace ends the list", "1 2 } 3", true, 0},
        {"blanks VRML 1.0 knows", "1,\v2,\f3", false, 0},
    };
    for (const Case& c : cases) {
        for (int type = 0; type < 3; ++type) {
            // Enough plain values around the case to take the in-place path;
            // VRML 1.0 lists need commas between all values.
            std::string body;
            for (int i = 0; i < 150; ++i) {
                std::string n = std::to_string(i);
                body += type == 1 ? n + " -" + n + " 0" : n + " -" + n + ".25 0";
                body += c.vrml2 ? "\n " : ",\n ";
            }
            std::string text = "[" + body + c.middle + (c.vrml2 ? " " : ", ") + body + "] next";
            for (size_t bufferSize : {16384, 4096, 997, 70}) {
                ListOutcome expected, got;
                if (type == 0) {
                    expected = readList<YvMFFloat>(text, c.vrml2, 0, c.prefill);
                    got = readList<YvMFFloat>(text, c.vrml2, bufferSize, c.prefill);
                } else if (type == 1) {
                    expected = readList<YvMFInt32>(text, c.vrml2, 0, c.prefill);
                    got = readList<YvMFInt32>(text, c.vrml2, bufferSize, c.prefill);
                } else {
                    expected = readList<YvMFVec3f>(text, c.vrml2, 0, c.prefill);
                    got = readList<YvMFVec3f>(text, c.vrml2, bufferSize, c.prefill);
                }
                std::string label = std::string(c.name) + ", buffer " + std::to_string(bufferSize) + ", type " +
                                    std::to_string(type);
                EXPECT_EQ(got.ok, expected.ok) << label;
                EXPECT_EQ(got.value, expected.value) << label;
                EXPECT_EQ(got.line, expected.line) << label;
                EXPECT_EQ(got.messages, expected.messages) << label;
                EXPECT_EQ(got.next, expected.next) << label;
            }
        }
    }
}

// Lists that grow into blocks of several megabytes keep every value.
TEST(YvMFields, ListsPastSeveralMegabytesKeepEveryValue) {
    std::string text = "[";
    for (int i = 0; i < 700000; ++i) text += std::to_string(i) + " ";
    text += "]";
    YvTextReader in(text.c_str(), true);
    YvMFInt32 list;
    ASSERT_TRUE(list.readValue(in.reader));
    ASSERT_EQ(list.getNum(), 700000);
    for (int i = 0; i < 700000; ++i)
        if (list.values[i] != i) FAIL() << "element " << i << " is " << list.values[i];
    list.allocValues(800000);  // grows, keeps the values, zeroes the new ones
    EXPECT_EQ(list.values[699999], 699999);
    EXPECT_EQ(list.values[799999], 0);
}

// A list that fails keeps the old elements it did not reach; one that ends
// well has exactly the values read.
TEST(YvMFields, ListReadOverOldValues) {
    struct Case {
        const char* text;
        bool ok;
        const char* value;
    };
    const Case cases[] = {
        {"[1 2]", true, "[1, 2]"},
        {"[1 x]", false, "[1, 7, 7, 7]"},
        {"[1 2 3 4 5 x]", false, "[1, 2, 3, 4, 5, 0]"},
        {"[1, 2, 3, 4, 5 6]", true, "[1, 2, 3, 4, 5, 6]"},
    };
    for (const Case& c : cases) {
        YvTextReader in(c.text, true);
        YvMFFloat field(4);
        for (int i = 0; i < 4; ++i) field.values[i] = 7;
        EXPECT_EQ(field.readValue(in.reader), c.ok) << c.text;
        EXPECT_EQ(textOf(field), c.value) << c.text;
    }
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

// An element set from a single-value field of the element type.
TEST(YvMFields, Set1ValueFromSingleValueField) {
    YvMFVec2f flat(2);
    EXPECT_TRUE(flat.set1Value(1, YvSFVec2f(3, 4)));
    EXPECT_EQ(flat.get1Value(1), Point3(3, 4, 0));
    EXPECT_FALSE(flat.set1Value(2, YvSFVec2f(1, 1)));
    EXPECT_EQ(flat.getNum(), 2);
    YvMFVec3f points(1);
    EXPECT_TRUE(points.set1Value(0, YvSFVec3f(1, 2, 3)));
    EXPECT_EQ(points.get1Value(0), Point3(1, 2, 3));
    EXPECT_FALSE(points.set1Value(-1, YvSFVec3f(1, 2, 3)));
    YvMFVec4f quads(2);
    quads.setDefault(true);
    EXPECT_TRUE(quads.set1Value(1, YvSFVec4f(1, 2, 3, 4)));
    EXPECT_FALSE(quads.isDefault());
    EXPECT_EQ(quads.values[1][0], 1.0f);
    EXPECT_EQ(quads.values[1][3], 4.0f);
    EXPECT_FALSE(quads.set1Value(2, YvSFVec4f(5, 6, 7, 8)));
    EXPECT_EQ(quads.getNum(), 2);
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

// Lights go to the front on add; lights and proximity and visibility sensors
// after the first entry move to the front one after the other, so they end in
// reverse order; an element can be set from a single-node field.
TEST(YvMFNode, LightsAndSensorsMoveToTheFront) {
    auto make = [](const char* type) { return YvNodeRef(YvNode::createBuiltinNode(type, true)); };
    YvNodeRef l1 = make("DirectionalLight"), l2 = make("PointLight"), p = make("ProximitySensor");
    YvNodeRef v = make("VisibilitySensor"), a = make("Transform"), b = make("Group");
    ASSERT_TRUE(l1 && l2 && p && v && a && b);
    YvMFNode list;
    list.setNum(0);
    for (YvNode* node : {l1.get(), a.get(), l2.get(), p.get()}) list.append(node);
    EXPECT_TRUE(list.moveLightsAndSensorsFirst());
    EXPECT_EQ(std::vector<YvNode*>(list.getValues(), list.getValues() + 4),
              (std::vector<YvNode*>{p.get(), l2.get(), l1.get(), a.get()}));
    list.setNum(0);
    for (YvNode* node : {v.get(), a.get(), b.get()}) list.append(node);
    EXPECT_FALSE(list.moveLightsAndSensorsFirst());  // the first entry stays put
    list.setNum(0);
    EXPECT_TRUE(list.add(a.get()));
    EXPECT_TRUE(list.add(l1.get()));
    EXPECT_FALSE(list.add(l1.get()));
    EXPECT_EQ(list.get1Value(0), l1.get());
    YvSFNode single;
    single.setValue(b.get());
    EXPECT_TRUE(list.set1Value(1, single));
    EXPECT_EQ(list.get1Value(1), b.get());
    EXPECT_FALSE(list.set1Value(2, single));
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
