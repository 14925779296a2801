// Automation objects of fields and nodes. A field's object is made on request;
// its references are references on the field's node, so a client keeps the
// whole node alive, and the object goes when its last client reference does.
#include <string>

#include "base/Reporter.h"
#include "vrml/YvComInterfaces.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvConnection.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"

namespace yvcom {

using platform::E_NOINTERFACE;
using platform::E_POINTER;
using platform::IID_IDispatch;
using platform::IID_IUnknown;
using platform::MultiByteToWide;
using platform::S_FALSE;
using platform::S_OK;
using platform::WideToMultiByte;

namespace {

std::string narrow(const BStr* text) { return text ? WideToMultiByte(text->c_str()) : std::string(); }

// Bridges a client's observer to the field's observer connection.
class ObserverBridge final : public YvEventOutObserver {
public:
    ObserverBridge(EventOutObserver* o, IDispatch* d) : observer(o), userData(d) {
        observer->AddRef();
        if (userData) userData->AddRef();
    }
    unsigned long AddRef() override { return ++count_; }
    unsigned long Release() override {
        unsigned long left = --count_;
        if (left == 0) {
            observer->Release();
            if (userData) userData->Release();
            delete this;
        }
        return left;
    }
    int callback(YvField* eventOut, double timeStamp, YvEventOutObserver*) override {
        auto* out = static_cast<EventOut*>(getFieldInterface(eventOut, IID_EventOut));
        observer->callback(out, timeStamp, userData);
        if (out) out->Release();
        return 1;
    }
    EventOutObserver* observer;
    IDispatch* userData;

private:
    ~ObserverBridge() = default;
    unsigned long count_ = 0;
};

template <class In, class Out>
class FieldObject : public Field, public In, public Out {
public:
    FieldObject(YvField* f, const Guid* inIid, const Guid* outIid) : field(f), inIid_(inIid), outIid_(outIid) {}
    virtual ~FieldObject() = default;

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (inIid_ && iid == *inIid_) *out = static_cast<In*>(this);
        else if (outIid_ && iid == *outIid_) *out = static_cast<Out*>(this);
        else if (iid == IID_Field || iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<Field*>(this);
        else if (iid == IID_EventIn) *out = static_cast<EventIn*>(static_cast<In*>(this));
        else if (iid == IID_EventOut) *out = static_cast<EventOut*>(static_cast<Out*>(this));
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // References count on the container node; a field without one answers 0.
    uint32_t AddRef() override {
        ++count_;
        YvNode* node = field->getContainer();
        if (!node) return 0;
        node->ref();
        return uint32_t(node->getRefCount());
    }
    uint32_t Release() override {
        YvNode* node = field->getContainer();
        uint32_t left = 0;
        bool last = --count_ == 0;
        if (last) delete this;  // before the node, which may take the field with it
        if (node) {
            left = uint32_t(node->getRefCount() - 1);
            node->unref();
        }
        return left;
    }

    HRESULT getType(int32_t* type) override {
        if (!type) return E_POINTER;
        *type = field->getType();
        return S_OK;
    }
    HRESULT setValueFromString(const BStr* text) override {
        return field->set(narrow(text).c_str()) ? S_OK : S_FALSE;
    }
    HRESULT advise(EventOutObserver* observer, IDispatch* userData) override {
        if (!observer) return S_FALSE;
        return field->advise(new ObserverBridge(observer, userData), nullptr) ? S_OK : S_FALSE;
    }
    HRESULT unAdvise(EventOutObserver* observer) override {
        if (!observer) return S_FALSE;
        for (YvConnection* c = field->getConnections(); c; c = c->next) {
            if (!c->IsA(&YvComEventOutObserverConnection::classType)) continue;
            auto* bridge = dynamic_cast<ObserverBridge*>(static_cast<YvComEventOutObserverConnection*>(c)->observer);
            if (bridge && bridge->observer == observer) return field->unAdvise(bridge) ? S_OK : S_FALSE;
        }
        return S_FALSE;
    }
    HRESULT toString(BStr** text) override {
        if (!text) return E_POINTER;
        YvString value;
        if (!field->get(value)) {
            *text = nullptr;
            return S_FALSE;
        }
        *text = new BStr(MultiByteToWide(value.getString()));
        return S_OK;
    }

    YvField* field;

private:
    const Guid* inIid_;
    const Guid* outIid_;
    uint32_t count_ = 0;
};

using UntypedObject = FieldObject<EventIn, EventOut>;

template <class F, class T>
class ScalarObject : public FieldObject<EventInOf<T>, EventOutOf<T>> {
public:
    using FieldObject<EventInOf<T>, EventOutOf<T>>::FieldObject;
    HRESULT setValue(T v) override {
        static_cast<F*>(this->field)->setValue(v);
        return S_OK;
    }
    HRESULT getValue(T* v) override {
        if (!v) return E_POINTER;
        *v = static_cast<F*>(this->field)->getValue();
        return S_OK;
    }
};

class BoolObject : public FieldObject<EventInSFBool, EventOutSFBool> {
public:
    using FieldObject::FieldObject;
    HRESULT setValue(VariantBool v) override {
        static_cast<YvSFBool*>(field)->setValue(v != 0);
        return S_OK;
    }
    HRESULT getValue(VariantBool* v) override {
        if (!v) return E_POINTER;
        *v = static_cast<YvSFBool*>(field)->getValue() ? platform::kVariantTrue : platform::kVariantFalse;
        return S_OK;
    }
};

// SFColor, SFVec2f, SFVec3f and SFRotation: N floats in the field's own order.
template <class F, int N>
class FloatsObject : public FieldObject<EventInFloats, EventOutFloats> {
public:
    using FieldObject::FieldObject;
    HRESULT setValue(const float* v) override {
        if (!v) return E_POINTER;
        auto* f = static_cast<F*>(field);
        if constexpr (N == 2) f->setValue(v[0], v[1]);
        else if constexpr (N == 3) f->setValue(v[0], v[1], v[2]);
        else f->setValue(v[0], v[1], v[2], v[3]);
        return S_OK;
    }
    HRESULT getValue(float* v) override {
        if (!v) return E_POINTER;
        const float* first = firstOf(*static_cast<F*>(field));
        for (int i = 0; i < N; ++i) v[i] = first[i];
        return S_OK;
    }

private:
    static const float* firstOf(const YvSFColor& c) { return &c.red; }
    template <class G>
    static const float* firstOf(const G& g) {
        return &g.x;
    }
};

class StringObject : public FieldObject<EventInSFString, EventOutSFString> {
public:
    using FieldObject::FieldObject;
    HRESULT setValue(const BStr* text) override {
        static_cast<YvSFString*>(field)->setValue(narrow(text).c_str());
        return S_OK;
    }
    HRESULT getValue(BStr** text) override {
        if (!text) return E_POINTER;
        *text = new BStr(MultiByteToWide(static_cast<YvSFString*>(field)->getValue()));
        return S_OK;
    }
};



class SFNodeObject : public FieldObject<EventInSFNode, EventOutSFNode> {
public:
    using FieldObject::FieldObject;
    HRESULT setValue(Node* node) override {
        YvNode* native = nullptr;
        if (node) node->getNativeNode(&native);
        static_cast<YvSFNode*>(field)->setValue(native);
        return S_OK;
    }
    HRESULT getValue(Node** node) override {
        if (!node) return E_POINTER;
        *node = getNodeInterface(static_cast<YvSFNode*>(field)->getValue());
        return S_OK;
    }
};

class MFInt32Object : public FieldObject<EventInMFInt32, EventOutMFInt32> {
public:
    using FieldObject::FieldObject;
    YvMFInt32* list() const { return static_cast<YvMFInt32*>(field); }
    HRESULT setValue(int32_t count, const int32_t* values) override {
        if (count > 0 && !values) return E_POINTER;
        YvMFInt32* l = list();
        if (count != l->getNum()) l->setNum(count < 0 ? 0 : count);
        return l->setEventValue(count < 0 ? 0 : count, values) == 0 ? S_OK : S_FALSE;
    }
    // A negative index is refused with S_FALSE rather than written before the list.
    HRESULT set1Value(int32_t index, int32_t value) override {
        return list()->set1EventValue(index, value) == 0 ? S_OK : S_FALSE;
    }
    HRESULT getSize(int32_t* count) override {
        if (!count) return E_POINTER;
        *count = list()->getNum();
        return S_OK;
    }
    HRESULT getValue(int32_t count, int32_t* values) override {
        if (count > 0 && !values) return E_POINTER;
        list()->getEventValue(count, values);
        return S_OK;
    }
    HRESULT get1Value(int32_t index, int32_t* value) override {
        if (!value) return E_POINTER;
        if (index < 0 || index >= list()->getNum()) return S_FALSE;
        *value = list()->getValues()[index];
        return S_OK;
    }
};

IUnknown* newFieldObject(YvField* field) {
    switch (field->getType()) {
        case kYvSFBool: return static_cast<Field*>(new BoolObject(field, &IID_EventInSFBool, &IID_EventOutSFBool));
        case kYvSFFloat:
            return static_cast<Field*>(
                new ScalarObject<YvSFFloat, float>(field, &IID_EventInSFFloat, &IID_EventOutSFFloat));
        case kYvSFTime:
            return static_cast<Field*>(
                new ScalarObject<YvSFTime, double>(field, &IID_EventInSFTime, &IID_EventOutSFTime));
        case kYvSFInt32:
            return static_cast<Field*>(
                new ScalarObject<YvSFLong, int32_t>(field, &IID_EventInSFInt32, &IID_EventOutSFInt32));
        case kYvSFColor:
            return static_cast<Field*>(
                new FloatsObject<YvSFColor, 3>(field, &IID_EventInSFColor, &IID_EventOutSFColor));
        case kYvSFVec2f:
            return static_cast<Field*>(
                new FloatsObject<YvSFVec2f, 2>(field, &IID_EventInSFVec2f, &IID_EventOutSFVec2f));
        case kYvSFVec3f:
            // SFVec4f shares the type id and has the untyped interfaces only.
            if (!field->IsA(&YvSFVec3f::classType)) break;
            return static_cast<Field*>(
                new FloatsObject<YvSFVec3f, 3>(field, &IID_EventInSFVec3f, &IID_EventOutSFVec3f));
        case kYvSFRotation:
            return static_cast<Field*>(
                new FloatsObject<YvSFRotation, 4>(field, &IID_EventInSFRotation, &IID_EventOutSFRotation));
        case kYvSFString:
            return static_cast<Field*>(new StringObject(field, &IID_EventInSFString, &IID_EventOutSFString));
        case kYvSFNode:
            return static_cast<Field*>(new SFNodeObject(field, &IID_EventInSFNode, &IID_EventOutSFNode));
        case kYvMFInt32:
            if (!field->IsA(&YvMFInt32::classType)) break;
            return static_cast<Field*>(new MFInt32Object(field, &IID_EventInMFInt32, &IID_EventOutMFInt32));
        default: break;
    }
    return static_cast<Field*>(new UntypedObject(field, nullptr, nullptr));
}


// An eventIn that the node handles with a member function: each value goes into
// a temporary field of the type, which is handed to the handler.
template <class In, class F>
class MethodEventIn : public In {
public:
    MethodEventIn(YvNode* node, YvEventHandler handler, const Guid& iid, int32_t type)
        : node_(node), handler_(handler), iid_(iid), type_(type) {}

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_EventIn || iid == iid_)) return E_NOINTERFACE;
        *out = static_cast<In*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT getType(int32_t* type) override {
        if (!type) return E_POINTER;
        *type = type_;
        return S_OK;
    }
    HRESULT setValueFromString(const BStr* text) override {
        F value;
        HRESULT result = value.set(narrow(text).c_str()) ? S_OK : S_FALSE;
        deliver(value);
        return result;
    }

protected:
    virtual ~MethodEventIn() = default;
    void deliver(F& value) { (node_.get()->*handler_)(&value); }

private:
    YvNodeRef node_;
    YvEventHandler handler_;
    Guid iid_;
    int32_t type_;
    uint32_t count_ = 0;
};

template <class F, class T>
class ScalarMethodEventIn : public MethodEventIn<EventInOf<T>, F> {
public:
    using MethodEventIn<EventInOf<T>, F>::MethodEventIn;
    HRESULT setValue(T v) override {
        F value;
        value.setValue(v);
        this->deliver(value);
        return S_OK;
    }
};

class BoolMethodEventIn : public MethodEventIn<EventInSFBool, YvSFBool> {
public:
    using MethodEventIn::MethodEventIn;
    HRESULT setValue(VariantBool v) override {
        YvSFBool value;
        value.setValue(v != 0);
        deliver(value);
        return S_OK;
    }
};

class StringMethodEventIn : public MethodEventIn<EventInSFString, YvSFString> {
public:
    using MethodEventIn::MethodEventIn;
    HRESULT setValue(const BStr* text) override {
        YvSFString value;
        value.setValue(narrow(text).c_str());
        deliver(value);
        return S_OK;
    }
};

class NodesMethodEventIn : public MethodEventIn<EventInMFNode, YvMFNode> {
public:
    using MethodEventIn::MethodEventIn;
    HRESULT setValue(int32_t count, IUnknown* const* nodes) override {
        if (count <= 0) return S_OK;
        if (!nodes) return E_POINTER;
        YvMFNode list;
        list.setNum(count);
        for (int32_t i = 0; i < count; ++i) list.set1Value(i, nativeOf(nodes[i]));
        deliver(list);
        return S_OK;
    }
    HRESULT set1Value(int32_t, IUnknown* node) override {
        YvMFNode list;
        list.setNum(1);
        list.set1Value(0, nativeOf(node));
        deliver(list);
        return S_OK;
    }

private:
    static YvNode* nativeOf(IUnknown* object) {
        if (!object) return nullptr;
        void* out = nullptr;
        if (object->QueryInterface(IID_Node, &out) != S_OK || !out) return nullptr;
        auto* node = static_cast<Node*>(out);
        YvNode* native = nullptr;
        node->getNativeNode(&native);
        node->Release();
        return native;
    }
};

EventIn* newMethodEventIn(YvNode* node, const YvFieldEntry& entry) {
    EventIn* object = nullptr;
    switch (entry.typeId) {
        case kYvSFBool: object = new BoolMethodEventIn(node, entry.handler, IID_EventInSFBool, kYvSFBool); break;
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

// The Node interface of one node; its references are the node's own.
class NodeObject final : public Node {
public:
    explicit NodeObject(YvNode* n) : node_(n) {}

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_Node)) return E_NOINTERFACE;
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

    HRESULT getType(BStr* name) override { return put(name, node_->getTypeName()); }
    HRESULT getEventIn(const BStr* name, EventIn** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        YvFieldData* data = node_->getFieldData();
        if (!data) return S_OK;
        int32_t index = data->findEventIn(narrow(name).c_str());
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
        int32_t index = data ? data->findEventOut(narrow(name).c_str()) : -1;
        if (index < 0) return S_OK;
        if (YvField* field = node_->getField(index))
            *out = static_cast<EventOut*>(getFieldInterface(field, IID_EventOut));
        return S_OK;
    }
    HRESULT getField(const BStr* name, Field** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (YvField* field = node_->getField(narrow(name).c_str()))
            *out = static_cast<Field*>(getFieldInterface(field, IID_Field));
        return S_OK;
    }
    HRESULT getFieldByName(const BStr* name, Field** out) override { return getField(name, out); }
    HRESULT getBrowser(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;  // the browser's automation object is not reachable from here yet
        return S_OK;
    }
    HRESULT getName(BStr* name) override { return put(name, node_->getName().getString()); }
    HRESULT setName(const BStr* name) override {
        node_->setName(YvAtom(narrow(name).c_str()), true);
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
    ~NodeObject() = default;
    YvNode* node_;
    uint32_t count_ = 0;
};

}  // namespace

void* getFieldInterface(YvField* field, const Guid& iid) {
    if (!field) return nullptr;
    IUnknown* object = newFieldObject(field);
    void* out = nullptr;
    if (object->QueryInterface(iid, &out) != S_OK) {
        // Nothing took a reference: the object goes at once.
        object->AddRef();
        object->Release();
        return nullptr;
    }
    return out;
}

Node* getNodeInterface(YvNode* node) {
    if (!node) return nullptr;
    auto* object = new NodeObject(node);
    object->AddRef();
    return object;
}

}  // namespace yvcom
