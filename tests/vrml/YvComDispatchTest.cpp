// Late-bound calls on node and field objects: members by name, argument
// conversion and its failures, results through reference arguments, observers
// that are only dispatch objects, method eventIns and the browser interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Ymodel.h"
#include "vrml/YvComInterfaces.h"
#include "vrml/YvFieldFixture.h"

using namespace yvcom;
using platform::DispParams;
using platform::HRESULT;
using platform::S_FALSE;
using platform::S_OK;
using platform::Variant;

namespace {

// Resolves a single member name to its dispatch id, then invokes it as a method with the arguments
// in vector order. A failed lookup is returned as is, without invoking. argErr receives the
// zero-based position of a refused argument, counted in that same order.
HRESULT CallMember(IDispatch* object, const char16_t* name, std::vector<Variant> args, Variant* result = nullptr,
               uint32_t* argErr = nullptr) {
    int32_t id = 0;
    HRESULT hr = object->GetIDsOfNames(platform::IID_IDispatch, &name, 1, 0, &id);
    if (hr != S_OK) return hr;
    const DispParams params{args.data(), uint32_t(args.size())};
    return object->Invoke(id, platform::IID_IDispatch, 0, platform::kDispatchMethod, &params, result, nullptr,
                          argErr);
}

// Builds a wide-string variant from narrow text.
Variant Text(const char* text) { return Variant::fromString(platform::MultiByteToWide(text)); }

// Any variant that toString accepts comes back as narrow text, so numbers compare as digit
// strings. "?" marks a variant that could not be converted.
std::string Narrow(const Variant& v) {
    BStr text;
    return v.toString(text) ? platform::WideToMultiByte(text.c_str()) : "?";
}

// A client object known only by its dispatch interface: "callback" records the
// type of the eventOut it is given and the user data.
class LateObserver : public IDispatch {
public:
    // Answers only IUnknown and IDispatch, and adds a reference on success. refs therefore counts
    // what callers still hold, and the tests expect 0 once everything is given back.
    HRESULT QueryInterface(const Guid& iid, void** out) override {
        *out = nullptr;
        if (!(iid == platform::IID_IUnknown || iid == platform::IID_IDispatch)) return platform::E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    // Release never deletes the object, because each observer lives on the test's stack.
    uint32_t Release() override { return --refs; }
    // Only "callback" resolves, and it gets id 77. Any other name gets kDispIdUnknown and
    // DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(const Guid&, const char16_t** names, uint32_t, uint32_t, int32_t* ids) override {
        *ids = std::u16string(names[0]) == u"callback" ? 77 : platform::kDispIdUnknown;
        return *ids == 77 ? S_OK : platform::DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(int32_t id, const Guid&, uint32_t, uint16_t, const DispParams* params, Variant*, void*,
                   uint32_t*) override {
        // A callback must carry exactly three arguments. args[0] is the event out and args[2] is
        // the user data. args[1] is not read.
        if (id != 77 || params->count != 3) return platform::DISP_E_MEMBERNOTFOUND;
        IUnknown* eventOut = nullptr;
        params->args[0].toUnknown(eventOut);
        Variant type;
        // The observer reads the event out's type through a late-bound getType call too.
        CallMember(static_cast<IDispatch*>(static_cast<EventOut*>(eventOut)), u"getType", {}, &type);
        int32_t t = 0;
        type.toInt(t);
        types.push_back(t);
        IUnknown* data = nullptr;
        params->args[2].toUnknown(data);
        // Counts only the calls whose user data was non-null.
        withData += data != nullptr;
        return S_OK;
    }
    uint32_t refs = 0;
    std::vector<int32_t> types;
    int withData = 0;
};

// The provider is a plain function pointer, so it reaches the test's object through this global.
// The test sets the global before installing the provider.
IDispatch* gBrowserObject = nullptr;
IDispatch* BrowserObject(YBrowserServices*) {
    // The caller receives an owned reference. The BrowserInterface test checks that clearing its
    // result variant brings refs back to 0.
    gBrowserObject->AddRef();
    return gBrowserObject;
}

}  // namespace

TEST(YvComDispatch, NodeMembersByName) {
    YvRef<YvFieldFixtureNode> native(new YvFieldFixtureNode);
    Node* node = getNodeInterface(native.get());
    uint32_t count = 0;
    // The node interface reports one type info.
    EXPECT_EQ(node->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);

    Variant result;
    ASSERT_EQ(CallMember(node, u"GetType", {}, &result), S_OK);  // names match without regard to case
    EXPECT_EQ(Narrow(result), "FieldFixtureNode");
    EXPECT_EQ(CallMember(node, u"setName", {Text("Late")}), S_OK);
    EXPECT_STREQ(native->getName().getString(), "Late");

    // getEventOut returns the event out as an unknown, and its type is then read with another
    // late-bound call.
    ASSERT_EQ(CallMember(node, u"getEventOut", {Text("done")}, &result), S_OK);
    IUnknown* object = nullptr;
    ASSERT_TRUE(result.toUnknown(object) && object);
    Variant type;
    EXPECT_EQ(CallMember(static_cast<EventOut*>(object), u"getType", {}, &type), S_OK);
    EXPECT_EQ(Narrow(type), "3");
    result = Variant();
    // An unknown field name is not an error here: the call succeeds and leaves the result empty or
    // null.
    EXPECT_EQ(CallMember(node, u"getField", {Text("nothing")}, &result), S_OK);
    EXPECT_TRUE(result.isEmptyOrNull());

    // Several results come back through reference arguments.
    Variant kind, typeId, name;
    // Index 9 returns three values at once, each written through a reference variant.
    EXPECT_EQ(CallMember(node, u"getInterfaceElement",
                     {Variant::fromInt(9), Variant::refTo(&kind), Variant::refTo(&typeId), Variant::refTo(&name)}),
              S_OK);
    EXPECT_EQ(Narrow(kind) + " " + Narrow(typeId) + " " + Narrow(name), "3 3 fraction");
    // Index -1 is out of range and gives S_FALSE rather than a dispatch error.
    EXPECT_EQ(CallMember(node, u"getInterfaceElement",
                     {Variant::fromInt(-1), Variant::refTo(&kind), Variant::refTo(&typeId), Variant::refTo(&name)}),
              S_FALSE);
    uint32_t bad = 99;
    // The second argument is passed by value where a reference is required. The call fails with a
    // type mismatch, and argErr is set to 1, its position in the list as given.
    EXPECT_EQ(CallMember(node, u"getInterfaceElement",
                     {Variant::fromInt(0), Variant::fromInt(0), Variant::refTo(&typeId), Variant::refTo(&name)},
                     nullptr, &bad),
              platform::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad, 1u);

    // Failures: unknown names (the native pointer is not offered), parameter
    // names, argument counts, property writes.
    struct Miss {
        const char16_t* name;
        std::vector<Variant> args;
        HRESULT expected;
    };
    // These calls fail for different reasons. getNativeNode is not reachable by name, and getSize
    // is not a node member. getType is given one argument too many and getEventIn one too few.
    // setName refuses a null value.
    const Miss misses[] = {
        {u"getNativeNode", {}, platform::DISP_E_UNKNOWNNAME},
        {u"getSize", {}, platform::DISP_E_UNKNOWNNAME},
        {u"getType", {Variant::fromInt(1)}, platform::DISP_E_BADPARAMCOUNT},
        {u"getEventIn", {}, platform::DISP_E_BADPARAMCOUNT},
        {u"setName", {Variant::null()}, platform::DISP_E_TYPEMISMATCH},
    };
    for (const Miss& m : misses)
        EXPECT_EQ(CallMember(node, m.name, m.args), m.expected) << platform::WideToMultiByte(m.name);
    const char16_t* names[2] = {u"getEventIn", u"name"};
    int32_t ids[2] = {0, 0};
    // With two names, the first still resolves to a positive id, the second gets kDispIdUnknown,
    // and the call as a whole reports DISP_E_UNKNOWNNAME.
    EXPECT_EQ(node->GetIDsOfNames(platform::IID_IDispatch, names, 2, 0, ids), platform::DISP_E_UNKNOWNNAME);
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], platform::kDispIdUnknown);
    // Ids name methods only, so a property write to a valid id is refused as member not found.
    EXPECT_EQ(node->Invoke(ids[0], platform::IID_IDispatch, 0, platform::kDispatchPropertyPut, nullptr, nullptr,
                           nullptr, nullptr),
              platform::DISP_E_MEMBERNOTFOUND);

    // A method eventIn takes its value by name too.
    ASSERT_EQ(CallMember(node, u"getEventIn", {Text("set_pulse")}, &result), S_OK);
    ASSERT_TRUE(result.toUnknown(object) && object);
    auto* pulse = static_cast<EventIn*>(object);
    // "2.5" converts to a number and fires the eventIn. "soon" is refused before firing, so pulses
    // stays at 1.
    EXPECT_EQ(CallMember(pulse, u"setValue", {Text("2.5")}), S_OK);
    EXPECT_EQ(CallMember(pulse, u"setValue", {Text("soon")}), platform::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(native->pulses, 1);
    // Clearing result and type drops the references they held. After node->Release, only native's
    // own reference remains.
    result = Variant();
    type = Variant();
    node->Release();
    EXPECT_EQ(native->getRefCount(), 1);
}

TEST(YvComDispatch, FieldValuesConvert) {
    YvRef<YvFieldFixtureNode> node(new YvFieldFixtureNode);
    auto* number = static_cast<Field*>(getFieldInterface(&node->number, IID_Field));
    uint32_t bad = 9;
    // Here argErr is 0, because the refused text is the only argument.
    EXPECT_EQ(CallMember(number, u"setValue", {Text("abc")}, nullptr, &bad), platform::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(CallMember(number, u"setValue", {Text("2.5")}), S_OK);
    EXPECT_FLOAT_EQ(node->number.getValue(), 2.5f);
    Variant result;
    EXPECT_EQ(CallMember(number, u"toString", {}, &result), S_OK);
    EXPECT_EQ(Narrow(result), "2.5");
    // setValueFromString reports text it cannot parse with S_FALSE, not with a dispatch error
    // code.
    EXPECT_EQ(CallMember(number, u"setValueFromString", {Text("x")}), S_FALSE);
    number->Release();

    auto* on = static_cast<Field*>(getFieldInterface(&node->on, IID_Field));
    // An integer is accepted for the boolean field, and getValue returns a Bool variant.
    EXPECT_EQ(CallMember(on, u"setValue", {Variant::fromInt(5)}), S_OK);
    EXPECT_EQ(CallMember(on, u"getValue", {}, &result), S_OK);
    EXPECT_EQ(result.type(), Variant::Type::Bool);
    EXPECT_TRUE(node->on.getValue());
    on->Release();

    auto* place = static_cast<Field*>(getFieldInterface(&node->translation, IID_Field));
    std::vector<Variant> two = {Variant::fromInt(1), Variant::fromInt(2)};
    // Two elements are refused for the three-component translation. Once a third element is added
    // as the string "3.5", that string converts and reads back as "3.5".
    EXPECT_EQ(CallMember(place, u"setValue", {Variant::fromArray(two)}), platform::DISP_E_TYPEMISMATCH);
    two.push_back(Text("3.5"));
    EXPECT_EQ(CallMember(place, u"setValue", {Variant::fromArray(two)}), S_OK);
    EXPECT_EQ(CallMember(place, u"getValue", {}, &result), S_OK);
    ASSERT_EQ(result.array()->size(), 3u);
    EXPECT_EQ(Narrow((*result.array())[2]), "3.5");
    place->Release();

    // SFNode: a node interface sets, null clears; anything else is refused.
    auto* child = static_cast<Field*>(getFieldInterface(&node->child, IID_Field));
    YvRef<YvFieldFixtureNode> other(new YvFieldFixtureNode);
    // adoptDispatch gives the variant the reference returned by getNodeInterface, so no extra
    // release is needed.
    EXPECT_EQ(CallMember(child, u"setValue", {Variant::adoptDispatch(getNodeInterface(other.get()))}), S_OK);
    EXPECT_EQ(node->child.getValue(), other.get());
    // A field's dispatch object is not a node interface, so it is refused.
    EXPECT_EQ(CallMember(child, u"setValue", {Variant::fromDispatch(child)}), platform::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(CallMember(child, u"setValue", {Variant::null()}), S_OK);
    EXPECT_EQ(node->child.getValue(), nullptr);
    child->Release();
    // The count is back to 1: the child reference was cleared by null, and every interface has
    // been released.
    EXPECT_EQ(node->getRefCount(), 1);
}

TEST(YvComDispatch, ObserversKnownOnlyByDispatch) {
    YvRef<YvFieldFixtureNode> node(new YvFieldFixtureNode);
    auto* out = static_cast<EventOut*>(getFieldInterface(&node->number, IID_EventOut));
    LateObserver observer, data;
    // Advising a null observer returns S_FALSE and registers nothing.
    EXPECT_EQ(CallMember(out, u"advise", {Variant::null()}), S_FALSE);
    EXPECT_EQ(CallMember(out, u"advise", {Variant::fromDispatch(&observer)}), S_OK);
    // The second advise registers the same observer again, this time with user data. One setValue
    // then produces two callbacks, both typed kYvSFFloat, and only one of them carries data.
    EXPECT_EQ(CallMember(out, u"advise", {Variant::fromDispatch(&observer), Variant::fromDispatch(&data)}), S_OK);
    node->number.setValue(3);
    EXPECT_EQ(observer.types, (std::vector<int32_t>{kYvSFFloat, kYvSFFloat}));
    EXPECT_EQ(observer.withData, 1);
    // unAdvise removes one registration only, so the next change still produces one callback, for
    // a total of three.
    EXPECT_EQ(CallMember(out, u"unAdvise", {Variant::fromDispatch(&observer)}), S_OK);
    node->number.setValue(4);
    EXPECT_EQ(observer.types.size(), 3u);
    EXPECT_EQ(CallMember(out, u"unAdvise", {Variant::fromDispatch(&observer)}), S_OK);
    // Both registrations are gone, so a third unAdvise finds nothing and returns S_FALSE.
    EXPECT_EQ(CallMember(out, u"unAdvise", {Variant::fromDispatch(&observer)}), S_FALSE);
    // Zero counts show that every reference taken at advise, including the one on the user data,
    // was released by unAdvise.
    EXPECT_EQ(observer.refs, 0u);
    EXPECT_EQ(data.refs, 0u);
    out->Release();
}

TEST(YvComDispatch, BrowserInterface) {
    YvRef<YvFieldFixtureNode> native(new YvFieldFixtureNode);
    Node* node = getNodeInterface(native.get());
    LateObserver browserObject;  // any dispatch object stands in for the browser's
    gBrowserObject = &browserObject;
    // The out pointer is seeded with a non-null value so the test can see that getBrowser writes
    // nullptr when no browser is attached.
    IDispatch* browser = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(node->getBrowser(&browser), S_OK);
    EXPECT_EQ(browser, nullptr);  // no browser
    YvRef<YView> view{new YView()};
    native->setBrowser(view.get());
    EXPECT_EQ(node->getBrowser(&browser), S_OK);
    ASSERT_NE(browser, nullptr);  // the browser core's own automation object
    browser->Release();
    // Once a provider is installed, late-bound getBrowser returns the provider's object instead of
    // the core's own.
    setBrowserInterfaceProvider(&BrowserObject);
    Variant result;
    EXPECT_EQ(CallMember(node, u"getBrowser", {}, &result), S_OK);
    IUnknown* object = nullptr;
    EXPECT_TRUE(result.toUnknown(object));
    EXPECT_EQ(object, &browserObject);
    result = Variant();
    // Clearing result gives back the reference the provider added.
    EXPECT_EQ(browserObject.refs, 0u);
    // The provider and the browser are process-wide settings, so they are reset before the node is
    // released.
    setBrowserInterfaceProvider(nullptr);
    native->setBrowser(nullptr);
    node->Release();
}
