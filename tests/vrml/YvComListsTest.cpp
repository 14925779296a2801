// The typed automation interfaces of list and image fields, one table over
// the list types through late-bound calls, and the direct interfaces where
// their shape matters (scalar counts, strings, node references, image bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "vrml/YvComInterfaces.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFImage.h"

using namespace yvcom;
using platform::DispParams;
using platform::S_FALSE;
using platform::S_OK;
using platform::Variant;

namespace {

// A late-bound value as text: numbers %g, strings quoted, arrays in brackets,
// node interfaces by the node's name.
std::string Describe(const Variant& v) {
    // Arrays are described element by element. Dispatch or unknown objects are queried for
    // IID_Node, and the reference from that query is released after the name is read. Numbers are
    // printed with %g, so 1e9 prints as "1e+09".
    if (const auto* items = v.array()) {
        std::string out = "[";
        for (size_t i = 0; i < items->size(); ++i) out += (i ? " " : "") + Describe((*items)[i]);
        return out + "]";
    }
    platform::IUnknown* object = nullptr;
    if (v.type() == Variant::Type::Dispatch || v.type() == Variant::Type::Unknown) {
        v.toUnknown(object);
        void* node = nullptr;
        if (object->QueryInterface(IID_Node, &node) != S_OK) return "object";
        BStr name;
        static_cast<Node*>(node)->getName(&name);
        static_cast<Node*>(node)->Release();
        return "node:" + platform::WideToMultiByte(name.c_str());
    }
    if (v.type() == Variant::Type::String) {
        BStr text;
        v.toString(text);
        return "\"" + platform::WideToMultiByte(text.c_str()) + "\"";
    }
    if (v.isEmptyOrNull()) return "null";
    double d = 0;
    v.toDouble(d);
    char text[32];
    std::snprintf(text, sizeof text, "%g", d);
    return text;
}

// Calls member name of object with args; the result goes to *result.
platform::HRESULT Call(IDispatch* object, const char16_t* name, std::vector<Variant> args, Variant* result = nullptr) {
    int32_t id = 0;
    platform::HRESULT hr = object->GetIDsOfNames(platform::IID_IDispatch, &name, 1, 0, &id);
    if (hr != S_OK) return hr;
    const DispParams params{args.data(), uint32_t(args.size())};
    Variant ignored;
    return object->Invoke(id, platform::IID_IDispatch, 0, platform::kDispatchMethod, &params,
                          result ? result : &ignored, nullptr, nullptr);
}

Variant Floats(std::initializer_list<float> values) {
    std::vector<Variant> items;
    for (float f : values) items.push_back(Variant::fromFloat(f));
    return Variant::fromArray(std::move(items));
}

// Returns a new fixture node carrying the given name, with no references taken. The caller takes
// ownership, for example by wrapping it in a YvRef.
YvNode* Named(const char* name) {
    auto* node = new YvFieldFixtureNode;
    node->setName(YvAtom(name), true);
    return node;
}

}  // namespace

// The same script runs for every list type. For MFFloat: setValue gives [1.5 -2], and set1Value at
// index -1 is refused. Index 0 gives [-2 -2], index 3 grows the list to [-2 -2 0 1.5], and index 1
// gives [-2 1.5 0 1.5]. That is the expected description.
TEST(YvComLists, EveryListTypeLateBound) {
    YvRef<YvNode> nodeA(Named("A")), nodeB(Named("B"));
    Variant a = Variant::adoptDispatch(getNodeInterface(nodeA.get()));
    Variant b = Variant::adoptDispatch(getNodeInterface(nodeB.get()));
    struct Case {
        const char* name;
        std::function<YvField*()> make;
        int32_t type;
        Guid in, out;
        int32_t scalars;  // per element
        // flat feeds setValue. The MFInt32 row mixes the string "7" with a double to check
        // conversion of each element.
        Variant first, second, flat;
        const char* described;  // getValue after the steps below
    };
    const Case cases[] = {
        {"MFFloat", [] { return new YvMFFloat; }, kYvMFFloat, IID_EventInMFFloat, IID_EventOutMFFloat, 1,
         Variant::fromFloat(1.5f), Variant::fromFloat(-2), Floats({1.5f, -2}), "[-2 1.5 0 1.5]"},
        {"MFTime", [] { return new YvMFTime; }, kYvMFTime, IID_EventInMFTime, IID_EventOutMFTime, 1,
         Variant::fromDouble(0.125), Variant::fromDouble(1e9), Floats({0.125f, 1e9f}), "[1e+09 0.125 0 0.125]"},
        {"MFInt32", [] { return new YvMFInt32; }, kYvMFInt32, IID_EventInMFInt32, IID_EventOutMFInt32, 1,
         Variant::fromInt(7), Variant::fromInt(-8),
         Variant::fromArray({Variant::fromString(u"7"), Variant::fromDouble(-8)}), "[-8 7 0 7]"},
        {"MFColor", [] { return new YvMFColor; }, kYvMFColor, IID_EventInMFColor, IID_EventOutMFColor, 3,
         Floats({1, 0, 0}), Floats({0, 0.5f, 1}), Floats({1, 0, 0, 0, 0.5f, 1}),
         "[0 0.5 1 1 0 0 0 0 0 1 0 0]"},
        {"MFVec2f", [] { return new YvMFVec2f; }, kYvMFVec2f, IID_EventInMFVec2f, IID_EventOutMFVec2f, 2,
         Floats({1, 2}), Floats({3, 4}), Floats({1, 2, 3, 4}), "[3 4 1 2 0 0 1 2]"},
        {"MFVec3f", [] { return new YvMFVec3f; }, kYvMFVec3f, IID_EventInMFVec3f, IID_EventOutMFVec3f, 3,
         Floats({1, 2, 3}), Floats({4, 5, 6}), Floats({1, 2, 3, 4, 5, 6}), "[4 5 6 1 2 3 0 0 0 1 2 3]"},
        {"MFRotation", [] { return new YvMFRotation; }, kYvMFRotation, IID_EventInMFRotation,
         IID_EventOutMFRotation, 4, Floats({0, 1, 0, 1}), Floats({1, 0, 0, 2}),
         Floats({0, 1, 0, 1, 1, 0, 0, 2}), "[1 0 0 2 0 1 0 1 0 0 0 0 0 1 0 1]"},
        {"MFString", [] { return new YvMFString; }, kYvMFString, IID_EventInMFString, IID_EventOutMFString, 1,
         Variant::fromString(u"one"), Variant::fromString(u"\u00e9t\u00e9"),
         Variant::fromArray({Variant::fromString(u"one"), Variant::fromString(u"\u00e9t\u00e9")}),
         "[\"\u00e9t\u00e9\" \"one\" \"\" \"one\"]"},
        {"MFNode", [] { return new YvMFNode; }, kYvMFNode, IID_EventInMFNode, IID_EventOutMFNode, 1, a, b,
         Variant::fromArray({a, b}), "[node:B node:A null node:A]"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<YvField> field(c.make());
        auto* object = static_cast<Field*>(getFieldInterface(field.get(), IID_Field));
        ASSERT_NE(object, nullptr) << c.name;
        for (const Guid& iid : {c.in, c.out}) {
            void* typed = nullptr;
            ASSERT_EQ(object->QueryInterface(iid, &typed), S_OK) << c.name;
            static_cast<IUnknown*>(typed)->Release();
        }
        // One event per change, none for a refused one or a read.
        gEventLog.clear();
        field->addConnection(new YvRecordingConnection("event"));
        Variant result;
        // Counts passed to setValue and getValue are in scalars, so two elements of MFColor take
        // 6.
        const int32_t two = 2 * c.scalars;
        EXPECT_EQ(Call(object, u"setValue", {Variant::fromInt(two), c.flat}), S_OK) << c.name;
        EXPECT_EQ(Call(object, u"getSize", {}, &result), S_OK) << c.name;
        EXPECT_EQ(Describe(result), "2") << c.name;
        EXPECT_EQ(Call(object, u"get1Value", {Variant::fromInt(1)}, &result), S_OK) << c.name;
        EXPECT_EQ(Describe(result), Describe(c.second)) << c.name;
        for (int32_t outside : {2, -1}) {
            EXPECT_EQ(Call(object, u"get1Value", {Variant::fromInt(outside)}, &result), S_FALSE)
                << c.name << " index " << outside;
            EXPECT_TRUE(result.isEmptyOrNull()) << c.name;
        }
        EXPECT_EQ(Call(object, u"set1Value", {Variant::fromInt(-1), c.first}), S_FALSE) << c.name;
        EXPECT_EQ(Call(object, u"set1Value", {Variant::fromInt(0), c.second}), S_OK) << c.name;
        // Index 3 on a two-element list grows it to four. The gap at index 2 reads back as 0, as
        // the empty string or as null, depending on the type.
        EXPECT_EQ(Call(object, u"set1Value", {Variant::fromInt(3), c.first}), S_OK) << c.name;  // grows
        EXPECT_EQ(Call(object, u"set1Value", {Variant::fromInt(1), c.first}), S_OK) << c.name;
        EXPECT_EQ(Call(object, u"getValue", {Variant::fromInt(100)}, &result), S_OK) << c.name;
        EXPECT_EQ(Describe(result), c.described) << c.name;
        // The count caps the scalars returned: asking for c.scalars yields exactly one element.
        EXPECT_EQ(Call(object, u"getValue", {Variant::fromInt(c.scalars)}, &result), S_OK) << c.name;
        EXPECT_EQ(result.array()->size(), size_t(c.scalars)) << c.name;
        // Four events: one for setValue and one for each of the three accepted set1Value calls.
        // The refused set1Value and the reads add none.
        EXPECT_EQ(gEventLog.size(), 4u) << c.name;
        EXPECT_EQ(Call(object, u"getType", {}, &result), S_OK) << c.name;
        EXPECT_EQ(Describe(result), std::to_string(c.type)) << c.name;
        // A count beyond the array takes the array; a negative one is refused.
        EXPECT_EQ(Call(object, u"setValue", {Variant::fromInt(100), c.flat}), S_OK) << c.name;
        // A count of 100 is larger than flat, so only flat's scalars are taken, giving two
        // elements.
        EXPECT_EQ(static_cast<YvMField*>(field.get())->getNum(), 2) << c.name;
        EXPECT_EQ(Call(object, u"setValue", {Variant::fromInt(-1), c.flat}), S_FALSE) << c.name;
        EXPECT_EQ(static_cast<YvMField*>(field.get())->getNum(), 2) << c.name;
        object->Release();
    }
}

TEST(YvComLists, ListsOfNodesReleaseWhatTheyHeld) {
    YvRef<YvNode> nodeA(Named("A")), nodeB(Named("B"));
    {
        YvMFNode list;
        auto* object = static_cast<Field*>(getFieldInterface(&list, IID_Field));
        Variant a = Variant::adoptDispatch(getNodeInterface(nodeA.get()));
        Variant b = Variant::adoptDispatch(getNodeInterface(nodeB.get()));
        EXPECT_EQ(Call(object, u"setValue", {Variant::fromInt(3), Variant::fromArray({a, b, a})}), S_OK);
        EXPECT_EQ(Call(object, u"set1Value", {Variant::fromInt(1), a}), S_OK);
        // nodeA's count is its YvRef, variant a and three list entries. The list was [a b a], and
        // set1Value(1, a) replaced b, leaving a three times. nodeB keeps only its YvRef and
        // variant b.
        EXPECT_EQ(nodeA->getRefCount(), 1 + 1 + 3);
        EXPECT_EQ(nodeB->getRefCount(), 1 + 1);
        object->Release();
    }
    // Leaving the block destroys the list and both variants, so each node is back to its YvRef
    // alone.
    EXPECT_EQ(nodeA->getRefCount(), 1);
    EXPECT_EQ(nodeB->getRefCount(), 1);
}

TEST(YvComLists, ScalarCountsAndElementShapes) {
    YvMFColor colors;
    auto* in = static_cast<EventInMFVec3f*>(getFieldInterface(&colors, IID_EventInMFColor));
    auto* out = static_cast<EventOutMFVec3f*>(getFieldInterface(&colors, IID_EventOutMFColor));
    ASSERT_TRUE(in && out);
    const float seven[7] = {1, 2, 3, 4, 5, 6, 7};
    // Seven scalars make two whole colours. The trailing 7 is dropped, as the size of 2 shows.
    EXPECT_EQ(in->setValue(7, seven), S_OK);
    int32_t size = 0;
    out->getSize(&size);
    EXPECT_EQ(size, 2);  // 7 / 3
    float rgb[3] = {9, 9, 9};
    // Out-of-range reads return S_FALSE and leave the caller's buffer untouched, so rgb[0] is
    // still 9.
    EXPECT_EQ(out->get1Value(2, rgb), S_FALSE);
    EXPECT_EQ(out->get1Value(-1, rgb), S_FALSE);
    EXPECT_EQ(rgb[0], 9);
    const float blue[3] = {0, 0, 1};
    EXPECT_EQ(in->set1Value(-1, blue), S_FALSE);
    // Index 3 grows the list to four colours: [1 2 3] [4 5 6] [0 0 0] [0 0 1].
    EXPECT_EQ(in->set1Value(3, blue), S_OK);
    float all[12] = {};
    // With room for 5 scalars, only one whole colour (3 scalars) is written, so all[3] keeps its
    // 0. A count of 12 then writes all four colours, ending with blue's 1.
    EXPECT_EQ(out->getValue(5, all), S_OK);  // one whole colour fits in 5 scalars
    EXPECT_EQ(all[0], 1);
    EXPECT_EQ(all[3], 0);
    out->getValue(12, all);
    EXPECT_EQ(all[11], 1);
    in->Release();
    out->Release();

    YvMFString strings;
    auto* sin = static_cast<EventInMFString*>(getFieldInterface(&strings, IID_EventInMFString));
    auto* sout = static_cast<EventOutMFString*>(getFieldInterface(&strings, IID_EventOutMFString));
    const BStr texts[2] = {u"a", u"\u00fc"};
    sin->setValue(2, texts);
    // The wide "ü" is stored and read back as narrow text.
    EXPECT_STREQ(strings.getString(1), "\u00fc");
    BStr copy[3] = {u"x", u"x", u"x"};
    sout->getValue(3, copy);
    EXPECT_EQ(copy[1], u"\u00fc");
    EXPECT_EQ(copy[2], u"x");  // only num strings are written
    EXPECT_EQ(sin->set1Value(-2, &texts[0]), S_FALSE);
    EXPECT_EQ(sout->get1Value(-2, &copy[0]), S_FALSE);
    sin->Release();
    sout->Release();
}

TEST(YvComLists, NodeListsHoldReferencesAndHandOutInterfaces) {
    YvRef<YvNode> a(Named("A"));
    Node* face = getNodeInterface(a.get());
    YvMFNode list;
    auto* in = static_cast<EventInMFNode*>(getFieldInterface(&list, IID_EventInMFNode));
    auto* out = static_cast<EventOutMFNode*>(getFieldInterface(&list, IID_EventOutMFNode));
    ASSERT_TRUE(in && out);
    // The null entry is kept as a null node. Each non-null entry adds one reference to the node.
    IUnknown* items[3] = {face, nullptr, face};
    EXPECT_EQ(in->setValue(3, items), S_OK);
    EXPECT_EQ(a->getRefCount(), 1 + 1 + 2);  // ours, the interface, two entries
    IDispatch* got[3] = {};
    // Each interface handed out for a non-null entry raises the node's count, from 4 to 6. got[1]
    // stays null.
    out->getValue(3, got);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[1], nullptr);
    EXPECT_EQ(a->getRefCount(), 6);
    got[0]->Release();
    got[2]->Release();
    Node* one = reinterpret_cast<Node*>(1);
    EXPECT_EQ(out->get1Value(-1, &one), S_FALSE);
    // The sentinel value 1 is overwritten with null, so a null entry reads back as a null
    // interface with S_OK.
    EXPECT_EQ(out->get1Value(1, &one), S_OK);
    EXPECT_EQ(one, nullptr);
    EXPECT_EQ(in->set1Value(-1, face), S_FALSE);
    EXPECT_EQ(in->setValue(2, nullptr), S_OK);  // a null array empties the list
    EXPECT_EQ(list.getNum(), 0);
    // Emptying the list drops both entry references, leaving the YvRef and face.
    EXPECT_EQ(a->getRefCount(), 2);
    in->Release();
    out->Release();
    face->Release();
}

TEST(YvComImage, SizesBytesAndLimits) {
    YvSFImage image;
    auto* in = static_cast<EventInSFImage*>(getFieldInterface(&image, IID_EventInSFImage));
    auto* out = static_cast<EventOutSFImage*>(getFieldInterface(&image, IID_EventOutSFImage));
    ASSERT_TRUE(in && out);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Fewer bytes than the image holds: the rest stays zero.
    EXPECT_EQ(in->setValue(2, 1, 3, 4, bytes), S_OK);
    int32_t w = 0, h = 0, c = 0;
    out->getWidth(&w);
    out->getHeight(&h);
    out->getNumComponents(&c);
    // Packs width, height and components into one number: 2, 1 and 3 give 213.
    EXPECT_EQ(w * 100 + h * 10 + c, 213);
    uint8_t back[10];
    std::fill(std::begin(back), std::end(back), 0xEE);
    // A count beyond the image copies the image only.
    EXPECT_EQ(out->getPixels(10, back), S_OK);
    // The image holds 2 × 1 × 3 = 6 bytes: the four given and two zeros. The four bytes past the
    // image keep their 0xEE fill.
    const uint8_t expected[10] = {1, 2, 3, 4, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(std::equal(back, back + 10, expected));
    // More bytes than the image holds: only the image's size is taken.
    EXPECT_EQ(in->setValue(1, 1, 2, 8, bytes), S_OK);
    // A 1 × 1 image with 2 components takes 2 of the 8 bytes offered.
    EXPECT_EQ(image.byteCount(), 2u);
    EXPECT_EQ(image.pixels[1], 2);
    // Sizes the field cannot hold are refused and change nothing.
    for (auto [width, height, comps] : {std::tuple{-1, 2, 3}, std::tuple{2, 2, 5}, std::tuple{70000, 1, 1}, std::tuple{1, 1, 0}}) {
        EXPECT_EQ(in->setValue(width, height, comps, 8, bytes), S_FALSE) << width << "x" << height << "x" << comps;
        // After each refused size, the image is still 1 wide with 2 components (1 × 10 + 2 = 12).
        EXPECT_EQ(image.width * 10 + image.components, 12);
    }
    // A negative count still returns S_OK.
    EXPECT_EQ(out->getPixels(-5, back), S_OK);
    in->Release();
    out->Release();
}

TEST(YvComLists, ClassesSharingATypeIdStayUntyped) {
    // MFVec4f reports the MFVec3f id and MFLong has no typed faces: only the
    // three untyped interfaces, and late-bound list members are unknown.
    YvMFVec4f quads;
    YvMFLong longs;
    YvMFVec3f points;
    struct Case {
        const char* name;
        YvField* field;
        Guid typed;
        bool answers;
    };
    const Case cases[] = {
        {"MFVec4f", &quads, IID_EventInMFVec3f, false},
        {"MFLong", &longs, IID_EventInMFInt32, false},
        {"MFVec3f", &points, IID_EventInMFVec3f, true},
    };
    for (const Case& c : cases) {
        // Only MFVec3f yields a typed event-in, so only it answers getSize by name.
        void* typed = getFieldInterface(c.field, c.typed);
        EXPECT_EQ(typed != nullptr, c.answers) << c.name;
        if (typed) static_cast<IUnknown*>(typed)->Release();
        auto* out = static_cast<EventOut*>(getFieldInterface(c.field, IID_EventOut));
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_EQ(Call(out, u"getSize", {}), c.answers ? S_OK : platform::DISP_E_UNKNOWNNAME) << c.name;
        out->Release();
    }
}
