// The Node interface of every node, and the small eventIn objects for eventIns
// that a node class handles with a method. Both answer late-bound calls.
#include <string>
#include <type_traits>
#include <vector>

#include "base/Reporter.h"
#include "vrml/YvComDispatch.h"
#include "vrml/YvComInterfaces.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

namespace yvcom {

namespace {

BrowserInterfaceProvider gBrowserProvider = nullptr;

bool Answers(MemberSet members, int32_t id, uint16_t flags) {
    if (!(flags & (platform::kDispatchMethod | platform::kDispatchPropertyGet))) return false;
    return id > 0 && id < 64 && (members & (MemberSet(1) << id)) != 0;
}

// An eventIn that the node handles with a member function: each value goes into
// a temporary field of the type, which is handed to the handler.
template <class In, class F>
class YvMethodEventIn : public SelfCounted<In> {
public:
    YvMethodEventIn(YvNode* node, YvEventHandler handler, const Guid& iid, int32_t type)
        : node_(node), handler_(handler), iid_(iid), type_(type) {}

    HRESULT GetIDsOfNames(const Guid&, const char16_t** names, uint32_t count, uint32_t, int32_t* ids) override {
        return LookUpMembers(members(), names, count, ids);
    }
    HRESULT Invoke(int32_t id, const Guid&, uint32_t, uint16_t flags, const DispParams* params, Variant* result,
                   void*, uint32_t* argErr) override {
        DispCall call(params, result, argErr);
        if (!Answers(members(), id, flags)) return DISP_E_MEMBERNOTFOUND;
        if (id == kIdGetType) {
            if (!call.has(0)) return call.badCount();
            call.setResult(Variant::fromInt(type_));
            return S_OK;
        }
        if (id == kIdSetValueFromString) {
            BStr text;
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, text)) return call.mismatch();
            return setValueFromString(&text);
        }
        return dispatchTyped(id, call);
    }

    HRESULT getType(int32_t* type) override {
        if (!type) return E_POINTER;
        *type = type_;
        return S_OK;
    }
    HRESULT setValueFromString(const BStr* text) override {
        F value;
        HRESULT result = value.set(Narrow(text).c_str()) ? S_OK : S_FALSE;
        deliver(value);
        return result;
    }

protected:
    ~YvMethodEventIn() override = default;
    bool offers(const Guid& iid) const override { return iid == IID_EventIn || iid == iid_; }
    void deliver(F& value) { (node_.get()->*handler_)(&value); }
    virtual MemberSet members() const { return kEventInMembers | Bit(kIdSetValue); }
    // setValue (and set1Value) of the typed interface.
    virtual HRESULT dispatchTyped(int32_t id, DispCall& call) = 0;

private:
    YvNodeRef node_;
    YvEventHandler handler_;
    Guid iid_;
    int32_t type_;
};

// SFBool (an automation boolean), SFTime and SFInt32.
template <class F, class T>
class ScalarMethodEventIn : public YvMethodEventIn<EventInOf<T>, F> {
public:
    using YvMethodEventIn<EventInOf<T>, F>::YvMethodEventIn;
    HRESULT setValue(T v) override {
        F value;
        if constexpr (std::is_same_v<T, VariantBool>) value.setValue(v != 0);
        else value.setValue(v);
        this->deliver(value);
        return S_OK;
    }

protected:
    HRESULT dispatchTyped(int32_t, DispCall& call) override {
        T v{};
        if (!call.has(1)) return call.badCount();
        if (!call.get(0, v)) return call.mismatch();
        return setValue(v);
    }
};

class StringMethodEventIn : public YvMethodEventIn<EventInSFString, YvSFString> {
public:
    using YvMethodEventIn::YvMethodEventIn;
    HRESULT setValue(const BStr* text) override {
        YvSFString value;
        value.setValue(Narrow(text).c_str());
        deliver(value);
        return S_OK;
    }

protected:
    HRESULT dispatchTyped(int32_t, DispCall& call) override {
        BStr text;
        if (!call.has(1)) return call.badCount();
        if (!call.get(0, text)) return call.mismatch();
        return setValue(&text);
    }
};

class NodesMethodEventIn : public YvMethodEventIn<EventInMFNode, YvMFNode> {
public:
    using YvMethodEventIn::YvMethodEventIn;
    HRESULT setValue(int32_t count, IUnknown* const* nodes) override {
        if (count <= 0) return S_OK;
        if (!nodes) return E_POINTER;
        YvMFNode list;
        list.setNum(count);
        for (int32_t i = 0; i < count; ++i) list.set1Value(i, NativeNodeOf(nodes[i]));
        deliver(list);
        return S_OK;
    }
    HRESULT set1Value(int32_t, IUnknown* node) override {
        YvMFNode list;
        list.setNum(1);
        list.set1Value(0, NativeNodeOf(node));
        deliver(list);
        return S_OK;
    }

protected:
    MemberSet members() const override { return YvMethodEventIn::members() | Bit(kIdSet1Value); }
    // setValue(count, array of node interfaces); set1Value(index, node interface).
    HRESULT dispatchTyped(int32_t id, DispCall& call) override {
        int32_t n = 0;
        if (!call.has(2)) return call.badCount();
        if (!call.get(0, n)) return call.mismatch();
        if (id == kIdSet1Value) {
            IUnknown* object = nullptr;
            if (!call.get(1, object)) return call.mismatch();
            return set1Value(n, object);
        }
        if (n <= 0) return S_OK;
        std::vector<IUnknown*> objects;
        if (!call.getArray(1, objects, size_t(n))) return call.mismatch();
        return setValue(int32_t(objects.size()), objects.data());
    }
};

EventIn* newMethodEventIn(YvNode* node, const YvFieldEntry& entry) {
    EventIn* object = nullptr;
    switch (entry.typeId) {
        case kYvSFBool:
            object = new ScalarMethodEventIn<YvSFBool, VariantBool>(node, entry.handler, IID_EventInSFBool, kYvSFBool);
            break;
        case kYvSFTime:
            object = new ScalarMethodEventIn<YvSFTime, double>(node, entry.handler, IID_EventInSFTime, kYvSFTime);
            break;
        case kYvSFInt32:
            object =
                new ScalarMethodEventIn<YvSFInt32, int32_t>(node, entry.handler, IID_EventInSFInt32, kYvSFInt32);
            break;
        case kYvSFString:
            object = new StringMethodEventIn(node, entry.handler, IID_EventInSFString, kYvSFString);
            break;
        case kYvMFNode: object = new NodesMethodEventIn(node, entry.handler, IID_EventInMFNode, kYvMFNode); break;
        default:
            ReportWarning(theReporter, "Node::getEventIn need to implement node event in for %s \n",
                          entry.name.getString());
            return nullptr;
    }
    object->AddRef();
    return object;
}

constexpr MemberSet kNodeMembers =
    Bit(kIdGetType) | Bit(kIdGetEventIn) | Bit(kIdGetEventOut) | Bit(kIdGetField) | Bit(kIdGetFieldByName) |
    Bit(kIdGetBrowser) | Bit(kIdGetName) | Bit(kIdSetName) | Bit(kIdGetNumInterfaceElements) |
    Bit(kIdGetInterfaceElement) | Bit(kIdGetEffectiveNode) | Bit(kIdGetRefCount);

// The Node interface of one node; its references are the node's own.
class NodeObject final : public Node {
public:
    explicit NodeObject(YvNode* n) : node_(n) {}

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        static const RtType* const script = RtType::FindByName("YvScript");
        const bool scriptDispatch = iid == IID_ScriptNodeDispatch && script && node_->IsA(script);
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_Node || scriptDispatch)) return E_NOINTERFACE;
        *out = static_cast<Node*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override {
        ++count_;
        node_->ref();
        return uint32_t(node_->getRefCount());
    }
    uint32_t Release() override {
        YvNode* node = node_;
        uint32_t left = uint32_t(node->getRefCount() - 1);
        if (--count_ == 0) delete this;
        node->unref();
        return left;
    }

    HRESULT GetIDsOfNames(const Guid&, const char16_t** names, uint32_t count, uint32_t, int32_t* ids) override {
        return LookUpMembers(kNodeMembers, names, count, ids);
    }
    HRESULT Invoke(int32_t id, const Guid&, uint32_t, uint16_t flags, const DispParams* params, Variant* result,
                   void*, uint32_t* argErr) override;

    HRESULT getType(BStr* name) override { return put(name, node_->getTypeName()); }
    HRESULT getEventIn(const BStr* name, EventIn** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        YvFieldData* data = node_->getFieldData();
        if (!data) return S_OK;
        int32_t index = data->findEventIn(Narrow(name).c_str());
        if (index < 0) return S_OK;
        YvFieldEntry* entry = data->getEntry(index);
        if (entry->kind == kYvMethodEventIn) {
            *out = newMethodEventIn(node_, *entry);
            return S_OK;
        }
        if (YvField* field = node_->getField(index)) *out = static_cast<EventIn*>(getFieldInterface(field, IID_EventIn));
        return S_OK;
    }
    HRESULT getEventOut(const BStr* name, EventOut** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        YvFieldData* data = node_->getFieldData();
        int32_t index = data ? data->findEventOut(Narrow(name).c_str()) : -1;
        if (index < 0) return S_OK;
        if (YvField* field = node_->getField(index))
            *out = static_cast<EventOut*>(getFieldInterface(field, IID_EventOut));
        return S_OK;
    }
    HRESULT getField(const BStr* name, Field** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (YvField* field = node_->getField(Narrow(name).c_str()))
            *out = static_cast<Field*>(getFieldInterface(field, IID_Field));
        return S_OK;
    }
    HRESULT getFieldByName(const BStr* name, Field** out) override { return getField(name, out); }
    // Null for a node without a browser, and while the browser core offers no
    // automation object for its browsers.
    HRESULT getBrowser(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        YBrowserServices* browser = node_->getBrowser();
        if (browser && gBrowserProvider) *out = gBrowserProvider(browser);
        return S_OK;
    }
    // The browser node answers with its name field ("tovel"), not its node name.
    HRESULT getName(BStr* name) override {
        if (node_->GetType()->IsDerivedFrom(RtType::FindByName("YView")))
            if (auto* field = dynamic_cast<YvSFString*>(node_->getField("name"))) return put(name, field->getValue());
        return put(name, node_->getName().getString());
    }
    HRESULT setName(const BStr* name) override {
        node_->setName(YvAtom(Narrow(name).c_str()), true);
        return S_OK;
    }
    HRESULT getNumInterfaceElements(int32_t* count) override {
        if (!count) return E_POINTER;
        *count = node_->getNumFields();
        return S_OK;
    }
    HRESULT getInterfaceElement(int32_t index, int32_t* kind, int32_t* type, BStr* name) override {
        if (index < 0 || index >= node_->getNumFields()) return S_FALSE;
        YvFieldEntry* entry = node_->getFieldEntry(index);
        if (!entry) return S_FALSE;
        static const int32_t kKinds[] = {1, 2, 3, 4, 3};
        if (kind) *kind = entry->kind >= 0 && entry->kind <= 4 ? kKinds[entry->kind] : 0;
        if (type) *type = entry->typeId;
        if (name) *name = MultiByteToWide(entry->name.getString());
        return S_OK;
    }
    HRESULT getEffectiveNode(Node** out) override {
        if (!out) return E_POINTER;
        *out = getNodeInterface(node_->effectiveNode());
        return S_OK;
    }
    HRESULT getNativeNode(YvNode** out) override {
        if (!out) return E_POINTER;
        *out = node_;
        return S_OK;
    }
    HRESULT getRefCount(int32_t* count) override {
        if (!count) return E_POINTER;
        *count = node_->getRefCount();
        return S_OK;
    }

private:
    static HRESULT put(BStr* out, const char* text) {
        if (!out) return E_POINTER;
        *out = MultiByteToWide(text);
        return S_OK;
    }
    // Calls a lookup by name whose result is an interface.
    template <class I>
    HRESULT lookUp(DispCall& call, HRESULT (NodeObject::*method)(const BStr*, I**)) {
        BStr name;
        if (!call.has(1)) return call.badCount();
        if (!call.get(0, name)) return call.mismatch();
        I* out = nullptr;
        HRESULT hr = (this->*method)(&name, &out);
        call.setResult(Variant::adoptDispatch(out));
        return hr;
    }
    ~NodeObject() = default;
    YvNode* node_;
    uint32_t count_ = 0;
};

// getNativeNode hands out an address and is not offered to late-bound callers.
HRESULT NodeObject::Invoke(int32_t id, const Guid&, uint32_t, uint16_t flags, const DispParams* params,
                           Variant* result, void*, uint32_t* argErr) {
    DispCall call(params, result, argErr);
    if (!Answers(kNodeMembers, id, flags)) return DISP_E_MEMBERNOTFOUND;
    BStr text;
    int32_t number = 0;
    switch (id) {
        case kIdGetType:
        case kIdGetName:
            if (!call.has(0)) return call.badCount();
            // Through the interface's own operations, so that a late-bound caller
            // gets what a direct one gets (the browser answers with its name field).
            if (id == kIdGetType) getType(&text);
            else getName(&text);
            call.setResult(Variant::fromString(std::move(text)));
            return S_OK;
        case kIdGetEventIn: return lookUp(call, &NodeObject::getEventIn);
        case kIdGetEventOut: return lookUp(call, &NodeObject::getEventOut);
        case kIdGetField:
        case kIdGetFieldByName: return lookUp(call, &NodeObject::getField);
        case kIdGetBrowser: {
            if (!call.has(0)) return call.badCount();
            IDispatch* browser = nullptr;
            HRESULT hr = getBrowser(&browser);
            call.setResult(Variant::adoptDispatch(browser));
            return hr;
        }
        case kIdSetName:
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, text)) return call.mismatch();
            return setName(&text);
        case kIdGetNumInterfaceElements:
        case kIdGetRefCount:
            if (!call.has(0)) return call.badCount();
            if (id == kIdGetRefCount) getRefCount(&number);
            else getNumInterfaceElements(&number);
            call.setResult(Variant::fromInt(number));
            return S_OK;
        case kIdGetInterfaceElement: {
            // index, then three output places: kind, type, name.
            if (!call.has(4)) return call.badCount();
            if (!call.get(0, number)) return call.mismatch();
            int32_t kind = 0, type = 0;
            HRESULT hr = getInterfaceElement(number, &kind, &type, &text);
            if (hr != S_OK) return hr;
            if (!call.setOut(1, Variant::fromInt(kind)) || !call.setOut(2, Variant::fromInt(type)) ||
                !call.setOut(3, Variant::fromString(std::move(text))))
                return call.mismatch();
            return S_OK;
        }
        case kIdGetEffectiveNode: {
            if (!call.has(0)) return call.badCount();
            call.setResult(Variant::adoptDispatch(getNodeInterface(node_->effectiveNode())));
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

}  // namespace

Node* getNodeInterface(YvNode* node) {
    if (!node) return nullptr;
    auto* object = new NodeObject(node);
    object->AddRef();
    return object;
}

void setBrowserInterfaceProvider(BrowserInterfaceProvider provider) { gBrowserProvider = provider; }

}  // namespace yvcom
