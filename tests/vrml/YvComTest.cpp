// The automation interfaces of nodes and fields: identity and references,
// typed values, observers, method eventIns and refused element indices.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vrml/YvComInterfaces.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFields.h"

using namespace yvcom;
using platform::S_FALSE;
using platform::S_OK;

namespace {

// Set by CountedNode's destructor, so a test can see when the last reference deletes the node.
// Each test that relies on it resets it first.
bool gDeleted = false;
class CountedNode : public YvFieldFixtureNode {
public:
    ~CountedNode() override { gDeleted = true; }
};

// Converts narrow text into a BStr for comparison with the strings that the interfaces return.
BStr W(const char* text) { return platform::MultiByteToWide(text); }

template <class I>
I* Get(YvField* field, const platform::Guid& iid) {
    return static_cast<I*>(getFieldInterface(field, iid));
}

// Lives on the stack and only counts references, so refs returning to 0 shows that every reference
// taken by advise was given back.
class Recorder : public EventOutObserver {
public:
    HRESULT QueryInterface(const platform::Guid&, void**) override { return platform::E_NOINTERFACE; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    HRESULT callback(EventOut* out, double, IDispatch*) override {
        // Records the type of each eventOut that calls back, so types.size() counts the callbacks.
        int32_t type = 0;
        out->getType(&type);
        types.push_back(type);
        return S_OK;
    }
    uint32_t refs = 0;
    std::vector<int32_t> types;
};

}  // namespace

TEST(YvComNode, IdentityReferencesAndInterface) {
    gDeleted = false;
    // The returned Node holds the reference that keeps the CountedNode alive until node->Release
    // below.
    Node* node = getNodeInterface(new CountedNode);
    YvNode* native = nullptr;
    ASSERT_EQ(node->getNativeNode(&native), S_OK);
    BStr type;
    node->getType(&type);
    EXPECT_EQ(type, W("FieldFixtureNode"));
    int32_t before = 0, after = 0;
    // AddRef raises the native reference count by one, and the following Release takes it back.
    node->getRefCount(&before);
    node->AddRef();
    node->getRefCount(&after);
    EXPECT_EQ(after, before + 1);
    node->Release();
    void* same = nullptr;
    // The node interface does not answer the EventIn id. A null out-pointer gives E_POINTER even
    // for the node's own id.
    EXPECT_EQ(node->QueryInterface(IID_EventIn, &same), platform::E_NOINTERFACE);
    EXPECT_EQ(node->QueryInterface(IID_Node, nullptr), platform::E_POINTER);

    int32_t kind = 0, typeId = 0;
    BStr name;
    // An index of -1 is refused with S_FALSE rather than an error code. Element 9 of the fixture's
    // interface is the SFTime element named fraction.
    EXPECT_EQ(node->getInterfaceElement(-1, &kind, &typeId, &name), S_FALSE);
    ASSERT_EQ(node->getInterfaceElement(9, &kind, &typeId, &name), S_OK);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(typeId, kYvSFTime);
    EXPECT_EQ(name, W("fraction"));
    // `name` is reused as the input. setName passes the new text through to the native node's
    // name.
    node->setName(&(name = W("Named")));
    EXPECT_STREQ(native->getName().getString(), "Named");

    // A field interface keeps the node alive; the last release deletes it.
    Field* field = nullptr;
    BStr fieldName = W("number");
    node->getField(&fieldName, &field);
    ASSERT_NE(field, nullptr);
    // After this Release, only the field interface still holds the node.
    node->Release();
    EXPECT_FALSE(gDeleted);
    field->Release();
    EXPECT_TRUE(gDeleted);
}

TEST(YvComField, TypedValuesAndEvents) {
    // The YvRef is the only reference that outlives the interfaces.
    YvRef<YvFieldFixtureNode> node(new YvFieldFixtureNode);
    auto* on = Get<EventOutSFBool>(&node->on, IID_EventOutSFBool);
    auto* setOn = Get<EventInSFBool>(&node->on, IID_EventInSFBool);
    ASSERT_TRUE(on && setOn);
    // Any nonzero value is stored as true and read back as -1, the automation value for true.
    setOn->setValue(7);
    VariantBool b = 0;
    on->getValue(&b);
    EXPECT_EQ(b, -1);
    on->Release();
    setOn->Release();
    EXPECT_EQ(node->getRefCount(), 1);  // releasing the field interfaces deletes nothing

    // The SFColor eventIn takes three floats, and element 1 becomes green.
    auto* color = Get<EventInFloats>(&node->color, IID_EventInSFColor);
    const float rgb[3] = {1, 0.5f, 0};
    color->setValue(rgb);
    EXPECT_FLOAT_EQ(node->color.green, 0.5f);
    color->Release();

    auto* child = Get<EventOutSFNode>(&node->child, IID_EventOutSFNode);
    // A non-null sentinel, so the check shows that getValue wrote null for an empty SFNode field.
    Node* value = reinterpret_cast<Node*>(1);
    child->getValue(&value);
    EXPECT_EQ(value, nullptr);
    auto* setChild = Get<EventInSFNode>(&node->child, IID_EventInSFNode);
    Node* other = getNodeInterface(new YvFieldFixtureNode);
    setChild->setValue(other);
    EXPECT_NE(node->child.getValue(), nullptr);
    int changes = node->changes;
    // Clearing the child through the interface counts as exactly one change on the node.
    setChild->setValue(nullptr);
    EXPECT_EQ(node->child.getValue(), nullptr);
    EXPECT_EQ(node->changes, changes + 1);
    other->Release();
    child->Release();
    setChild->Release();

    auto* text = Get<EventIn>(&node->number, IID_EventIn);
    BStr bad = W("abc"), good = W("2.5");
    // Text that does not parse as a number gives S_FALSE, while "2.5" is parsed and stored.
    EXPECT_EQ(text->setValueFromString(&bad), S_FALSE);
    EXPECT_EQ(text->setValueFromString(&good), S_OK);
    EXPECT_FLOAT_EQ(node->number.getValue(), 2.5f);
    text->Release();
}

TEST(YvComField, ObserversAdviseTwiceAndUnadviseOne) {
    YvRef<YvFieldFixtureNode> node(new YvFieldFixtureNode);
    auto* out = Get<EventOut>(&node->number, IID_EventOut);
    Recorder recorder;
    // A null observer is refused with S_FALSE.
    EXPECT_EQ(out->advise(nullptr, nullptr), S_FALSE);
    out->advise(&recorder, nullptr);
    // The same observer advised twice holds two entries, so a single setValue produces two
    // callbacks.
    out->advise(&recorder, nullptr);
    node->number.setValue(1);
    EXPECT_EQ(recorder.types.size(), 2u);
    // unAdvise removes one entry, so the next set calls back once, giving 3 in total.
    EXPECT_EQ(out->unAdvise(&recorder), S_OK);
    node->number.setValue(2);
    EXPECT_EQ(recorder.types.size(), 3u);
    EXPECT_EQ(out->unAdvise(&recorder), S_OK);
    // After both entries are gone, a third unAdvise finds nothing and gives S_FALSE.
    EXPECT_EQ(out->unAdvise(&recorder), S_FALSE);
    EXPECT_EQ(recorder.refs, 0u);
    out->Release();
}

TEST(YvComField, ToStringOfAList) {
    YvMFFloat list;
    list.setNum(2);
    list.set1Value(0, 1.0f);
    list.set1Value(1, 2.0f);
    auto* out = Get<EventOut>(&list, IID_EventOut);
    BStr* text = nullptr;
    // toString returns a newly allocated BStr, which the caller deletes.
    ASSERT_EQ(out->toString(&text), S_OK);
    EXPECT_EQ(*text, W("[1, 2]"));
    delete text;
    out->Release();
}

TEST(YvComField, NegativeElementIndicesAreRefused) {
    YvMFInt32 list;
    list.setNum(2);
    auto* in = Get<EventInMFInt32>(&list, IID_EventInMFInt32);
    auto* out = Get<EventOutMFInt32>(&list, IID_EventOutMFInt32);
    ASSERT_TRUE(in && out);
    int32_t value = 42;
    // Index -1 for set, and -1 or the size 2 for get, return S_FALSE and leave `value` at 42.
    EXPECT_EQ(in->set1Value(-1, 5), S_FALSE);
    EXPECT_EQ(out->get1Value(-1, &value), S_FALSE);
    EXPECT_EQ(out->get1Value(2, &value), S_FALSE);
    EXPECT_EQ(value, 42);
    // Setting index 3 of a two-element list grows it to 4 elements.
    EXPECT_EQ(in->set1Value(3, 9), S_OK);  // grows to index + 1
    int32_t size = 0;
    out->getSize(&size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(out->get1Value(3, &value), S_OK);
    EXPECT_EQ(value, 9);
    const int32_t values[] = {7, 8};
    in->setValue(2, values);
    int32_t copy[4] = {};
    // Only the first two elements are checked after setValue with a count of 2.
    out->getValue(4, copy);
    EXPECT_EQ(copy[0], 7);
    EXPECT_EQ(copy[1], 8);
    int32_t type = 0;
    out->getType(&type);
    EXPECT_EQ(type, 9);
    in->Release();
    out->Release();
}

TEST(YvComNode, MethodEventIns) {
    YvRef<YvFieldFixtureNode> native(new YvFieldFixtureNode);
    Node* node = getNodeInterface(native.get());
    EventIn* pulse = nullptr;
    BStr name = W("set_pulse");
    // set_pulse is a method eventIn, which the node interface finds by name.
    node->getEventIn(&name, &pulse);
    ASSERT_NE(pulse, nullptr);
    int32_t type = 0;
    pulse->getType(&type);
    EXPECT_EQ(type, 3);
    void* typed = nullptr;
    ASSERT_EQ(pulse->QueryInterface(IID_EventInSFTime, &typed), S_OK);
    // Setting an SFTime value through the typed interface calls the node's pulse method once.
    static_cast<EventInSFTime*>(typed)->setValue(2.5);
    EXPECT_EQ(native->pulses, 1);
    static_cast<EventInSFTime*>(typed)->Release();
    pulse->Release();
    // A non-null sentinel, so the check shows that an unknown name writes null.
    EventIn* none = reinterpret_cast<EventIn*>(1);
    BStr missing = W("nothing");
    node->getEventIn(&missing, &none);
    EXPECT_EQ(none, nullptr);
    node->Release();
    // Once every interface is released, only the YvRef still holds the native node.
    EXPECT_EQ(native->getRefCount(), 1);
}
